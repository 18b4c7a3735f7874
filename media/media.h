/*
** Media information and file operations: what the program reads from the
** recordings' information files, the tags of music files and playlists,
** playback start, deleting and moving.
**
** A file counts as a recording when its name ends in ".rec", or ends in
** ".mpg" in a folder under "/DataFiles".  Only recordings have an
** information file: the recording's name with ".inf" appended, beside it.
**
** Files: media/recinfo.cpp (the recordings' information files).
*/
#ifndef KINOLANE_MEDIA_MEDIA_H
#define KINOLANE_MEDIA_MEDIA_H

#include "platform/tap.h"

/* ---- Recording information (recinfo.cpp) -------------------------------- */

/* The encryption and lock flag of recording name in folder: 0 clear, 1 to
** 3 the encryption states, 8 and above locked (the PIN is asked before it
** plays).  The byte is widened with its sign, so 0x80..0xFF give
** 0xFF80..0xFFFF, which count as locked.  0 for anything that is not a
** recording or whose information file cannot be read.  Changes the current
** folder to folder. */
word ReadCrypt(const char *folder, const char *name);

#endif
