/*
** The pause display: the still picture of a forced pause with the
** playback's progress.
**
** Only the state that the exit work reads lives here so far; the display
** comes with the forced pause.
*/
#include "osd/osd.h"

int pauseisActive; /* 1 while the pause display is shown */
int volume;        /* volume saved when the pause began; above 127 flagged with 128 */
int osdalpha;      /* OSD transparency saved when the pause began */
