/*
** The UDP message channel to the peer receiver.
**
** Only what the exit work calls lives here so far; the channel itself comes
** with the link.  Until then no socket is ever opened, so there is nothing
** to send and nothing to close.
*/
#include "link/link.h"

int autoshutdown; /* switch the peer off at program exit */

int NetworkSend(const char *data, int length) {
  (void)data;
  (void)length;
  return 0;
}

int NetworkClose(void) { return 0; }
