/*
** The OSD regions of the windows and the part of their life cycle that all
** windows share.
**
** A window creates its region when it is shown and deletes it when it is
** hidden; nothing else owns a region.  The firmware composes all regions
** into one screen, so a small window drawn over the list window destroys
** the list pixels under it.  That is why such a window saves those pixels
** first and writes them back when it closes.  There is a single slot for
** them, savedregion: windows over the list open one after the other, and
** while it is taken a second window saves nothing.
*/
#include "osd/osd.h"

word listregion;          /* list window and settings page */
word dialogregion;        /* confirmation dialog */
word playinforegion;      /* buffering notice */
word extinforegion;       /* extended information */
word copyregion;          /* move progress box */
word pauseregion;         /* pause display */
word mp3region;           /* MP3 screensaver */
word parentalregion;      /* PIN prompt */
word connectregion;       /* link status box */
const int textoffset = 1; /* added to the y of every window text */
static byte *savedregion; /* list pixels under the open small window */

/* The rectangle whose pixels savedregion holds: only the window that saved
** them may put them back, since a block is exactly w * h pixels. */
static dword savedx, savedy, savedw, savedh;

word OpenRegion(dword x, dword y, dword w, dword h) {
  /* The list region covers the whole screen from 0,0, so screen and list
  ** coordinates are the same. */
  /* The pixels put back when the window closes must show the panel of the
  ** selected line, not the one a cursor key left waiting. */
  DrawPendingPanel();
  if (isActive && !savedregion) {
    savedregion = TAP_Osd_SaveBox(listregion, x, y, w, h);
    savedx = x;
    savedy = y;
    savedw = w;
    savedh = h;
  }
  return TAP_Osd_Create(x, y, w, h, 0, 2);
}

void CloseRegion(word rgn, dword x, dword y, dword w, dword h) {
  TAP_Osd_Delete(rgn);
  if (!savedregion || x != savedx || y != savedy || w != savedw || h != savedh) return;
  if (isActive) TAP_Osd_RestoreBox(listregion, x, y, w, h, savedregion);
  /* Freed even when the list window closed meanwhile: the pixels are of no
  ** use then, and the block would be lost. */
  TAP_MemFree(savedregion);
  savedregion = 0;
}

void FreeSavedRegion(void) {
  if (!savedregion) return;
  TAP_MemFree(savedregion);
  savedregion = 0;
}
