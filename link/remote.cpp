/*
** The FTP service that serves this receiver's disk to the peer, and the
** transfers from the peer: the buffer download that a peer recording plays
** from while it arrives, and the downloads into "/DataFiles/Incoming".
**
** So far only the state the idle processing looks at lives here, with the
** watchdog of the buffer download; the service and the transfers come with
** the downloads.  Until then the link never starts its FTP service, no
** download is ever started, and process and lprocessnum stay 0.
*/
#include <string.h>

#include "link/link.h"
#include "shell/shell.h"

int process;               /* process number of the running buffer download; 0: none */
int lprocessnum;           /* downloads into "/DataFiles/Incoming" running */
dword extdownloadtick;     /* next count of the running downloads */
dword downloadtick;        /* next buffer check, then the watchdog's grace time */
int startexternalplayback; /* 1 while a peer recording is buffered before it plays */
dword prevextchecksum;     /* checksum of the peer's catalogue held; 0: none */

#define PLAYMODE_RECORDING 2

void StartLink(void) {}

void Killit(void) {}

/* The fetch of the peer's catalogue comes with the downloads; until then
** the copy in the "External" folder is whatever is there. */
int TMSGet(const char *address) {
  (void)address;
  return 1;
}

void DownloadMonitor(void) {}

void BufferCheck(void) {}

void BufferWatchdog(void) {
  /* A peer recording that plays from the buffer keeps its download. */
  if (myplayinfo.playMode == PLAYMODE_RECORDING && strcmp(DeleteFolder, "/DataFiles/Duplink") == 0)
    return;
  if (process && !startexternalplayback && TAP_GetTick() > downloadtick) Killit();
}
