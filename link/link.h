/*
** The network link between two receivers that both run the program, and
** the settings it is configured with.
**
** Files: link/settings.cpp (the settings files "Duplink.ini" and
** "Farshelf.ini"), link/udp.cpp (the UDP message channel), link/remote.cpp
** (the FTP service and the transfers from the peer).
*/
#ifndef KINOLANE_LINK_LINK_H
#define KINOLANE_LINK_LINK_H

#include "platform/tap.h"

/* ---- Link settings (settings.cpp) --------------------------------------- */

#define ADDRESS_SIZE 20    /* bytes of an address text, with NUL */
#define NASFOLDER_SIZE 128 /* bytes of NASFolder, with NUL */

extern char ipaddress[ADDRESS_SIZE];        /* the peer; empty: no link */
extern int buffersize;                      /* MB buffered before remote playback, 30..300 */
extern char blasteripaddress[ADDRESS_SIZE]; /* the infrared blaster; empty: none */
extern int blasterremote;                   /* the blaster's remote code, 1..5 */
extern char NASFolder[NASFOLDER_SIZE];      /* where a network disk is mounted; empty: none */

/* Reads "Duplink.ini" into the four link settings, clamped into their
** ranges, and writes them back, so that the file always holds all four and
** valid values.  A file found nowhere is created in the current folder with
** the defaults.  Returns 1 when the file existed, 0 otherwise. */
int LoadINI(void);

/* Writes the four link settings into "Duplink.ini" where it was found, or
** into the current folder when there is none, keeping every other line.
** Returns 1 when written; 0, and the file untouched, when it cannot be
** read or written. */
int SaveINI(void);

/* Reads the folder name of the NAS tool's "Farshelf.ini" into NASFolder.
** Returns 1 when the file was found. */
int LoadNAS(void);

/* ---- UDP message channel (udp.cpp) -------------------------------------- */

extern int autoshutdown; /* 1: switch the peer off too when the program stops */

/* Sends length bytes to the peer; 1 when all were sent. */
int NetworkSend(const char *data, int length);

/* Closes the channel; 1 when one was open. */
int NetworkClose(void);

/* ---- FTP service and transfers (remote.cpp) ----------------------------- */

extern int process; /* process number of the running buffer download; 0: none */

/* Starts the link at program start: the FTP service, the UDP channel and the
** removal of stale catalogue files. */
void StartLink(void);

/* Ends the buffer download and removes the buffer folder. */
void Killit(void);

#endif
