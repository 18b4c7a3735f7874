/*
** The FTP service that serves this receiver's disk to the peer, and the
** transfers from the peer.
**
** Only what start-up and exit call lives here so far; it is filled in with
** the link.  Until then the link never starts, no download ever runs and
** process stays 0.
*/
#include "link/link.h"

int process; /* process number of the running buffer download; 0: none */

void StartLink(void) {}

void Killit(void) {}
