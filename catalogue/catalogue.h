/*
** The media catalogue: the quick-start list and its file, the folder
** views, the recording index published for the peer receiver.
**
** Files: catalogue/listfile.cpp (the quick-start list file),
** catalogue/index.cpp (the recording index).
*/
#ifndef KINOLANE_CATALOGUE_CATALOGUE_H
#define KINOLANE_CATALOGUE_CATALOGUE_H

#include <stdint.h>

#include "platform/tap.h"

/* ---- Quick-start list (listfile.cpp) ------------------------------------ */

/* Prepares the quick-start list at start, after the options are loaded. */
void InitListe(void);

/* Puts the item that was just played on top of the quick-start list file
** with the block where it stopped. */
void WriteListe(int inode, int64_t size, int resumeBlock, int totalBlocks, int playMode);

/* ---- Recording index (index.cpp) ---------------------------------------- */

/* Tick of the next catalogue walk of "/DataFiles"; 0 while none is due. */
extern dword keepupdated;

#endif
