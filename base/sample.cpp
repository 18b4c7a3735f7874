/*
** What the event handler samples of the receiver at every event: the
** language, the current service and what plays.  Every subsystem reads the
** sample; only SampleEvent writes it.
*/
#include "base/base.h"

TYPE_PlayInfo myplayinfo; /* the firmware's play information of this event */
int svctype;              /* service type of the current service */
int svcnum;               /* service number of the current service */

void SampleEvent(void) {
  ReadLanguage();
  TAP_Channel_GetCurrent(&svctype, &svcnum);
  TAP_Hdd_GetPlayInfo(&myplayinfo);
}
