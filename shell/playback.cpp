/*
** Tracking of the playing item: which file plays, where, and since when,
** so that its position can be stored in the quick-start list.
**
** Only the state lives here so far; the sampling at idle events comes with
** the playback tracking.  Until then nothing is ever identified, inode and
** fsize stay 0, and the exit work stores no position.
*/
#include "shell/shell.h"

int inode;                /* inode of the playing file; 0 until identified */
int64_t fsize;            /* size of the playing file; 0 until identified */
int templastblock;        /* position sampled at the previous idle event */
int writetotalblock;      /* total length for the next list write */
int tempplaymode;         /* play mode sampled at the previous idle event */
dword filelisttick;       /* a media start before it counts as from the file list */
char DeleteFolder[1024];  /* folder of the playing file; "" when not on the disk */
char DeleteFileName[128]; /* name of the playing file; "" when not on the disk */
