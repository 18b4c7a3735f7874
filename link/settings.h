/*
** The link's settings and the names of its folders and files on the disk:
** what the rest of the program may read of the link without depending on
** its workings (link/link.h).  The settings are read and written in
** link/settings.cpp.
*/
#ifndef KINOLANE_LINK_SETTINGS_H
#define KINOLANE_LINK_SETTINGS_H

#include "platform/tap.h"

#define LINK_NAME "Duplink" /* the link's name: its area, settings file and buffer */
/* The folder in RECORDINGS_FOLDER a peer recording is buffered in. */
#define BUFFER_NAME LINK_NAME
#define BUFFER_FOLDER RECORDINGS_FOLDER "/" BUFFER_NAME
#define EXTERNAL_NAME "External" /* the peer's fetched catalogue, in SETTINGS_FOLDER */
#define EXTERNAL_FOLDER SETTINGS_FOLDER "/" EXTERNAL_NAME
#define INCOMING_NAME "Incoming" /* the downloads from the peer, in RECORDINGS_FOLDER */
#define INCOMING_FOLDER RECORDINGS_FOLDER "/" INCOMING_NAME
#define LINK_FILE LINK_NAME ".ini" /* the link settings */
#define NAS_FOLDER "Farshelf"      /* the NAS tool's, in the plug-ins' settings */
#define NAS_FILE NAS_FOLDER ".ini" /* its settings, with the NAS folder */

/* ---- Link settings (settings.cpp) --------------------------------------- */

#define ADDRESS_SIZE 20      /* bytes of an address text, with NUL */
#define NASFOLDER_SIZE 128   /* bytes of NASFolder, with NUL */
#define BUFFER_MB_DEFAULT 50 /* buffersize when the settings give none */
#define BUFFER_MB_MIN 30
#define BUFFER_MB_MAX 300
#define BLASTER_REMOTES 5 /* remote codes 1..5; the last one is the default */

extern char ipaddress[ADDRESS_SIZE];        /* the peer; empty: no link */
extern int buffersize;                      /* MB buffered before remote playback, 30..300 */
extern char blasteripaddress[ADDRESS_SIZE]; /* the infrared blaster; empty: none */
extern int blasterremote;                   /* the blaster's remote code, 1..5 */
extern char NASFolder[NASFOLDER_SIZE];      /* where a network disk is mounted; empty: none */
extern int continueon; /* 1: the quick-start list follows the viewer across the link */
#define KEY_CONTINUE "Continue on Peer" /* its key in "Duplink.ini"; written once set */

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

#endif
