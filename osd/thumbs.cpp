/*
** Thumbnails of the playing item.
**
** While an item plays, the playback tracking takes a reduced copy of the
** screen at a few moments (near the end, on Stop and OK, when the list
** window opens) and stores it as the item's thumbnail, the file thumbname
** of the Thumbs folder.  The list window's information panel shows it for
** the item's line.  Each picture replaces the one taken before, so an item
** keeps the picture taken last.
**
** A picture file is a 16-byte header of four little-endian 32-bit words
** (the pixel address at capture, meaningless in the file; the pixel type 1;
** width; height) and then width * height 32-bit ARGB pixels row by row from
** the top, with no pure black left in them.
*/
#include <stdint.h>
#include <string.h>

#include "osd/osd.h"
#include "shell/shell.h"

#define THUMB_WIDTH 195
#define THUMB_HEIGHT 155
#define THUMB_HEADER_WORDS 4
#define CAPTURE_REDUCED 1 /* the firmware scales the picture to the record's size */

int CaptureThumbScreen(void) {
  if (strcmp(thumbname, "noname") == 0) return 0;

  TYPE_VideoBank bank;
  TAP_MemSet(&bank, 0, sizeof bank);
  bank.type = OSD_8888;
  bank.width = THUMB_WIDTH;
  bank.height = THUMB_HEIGHT;
  if (TAP_CaptureScreen(1, &bank, CAPTURE_REDUCED) != 0) return 0;

  /* A folder that cannot be entered takes no file: it would land in
  ** whatever folder is current. */
  if (HDD_ChangeDir(SETTINGS_FOLDER "/Thumbs")) {
    TAP_Hdd_Create(thumbname, ATTR_NORMAL);
    TYPE_File *f = TAP_Hdd_Fopen(thumbname);
    if (f) {
      FixBlackPixelBug(bank.pixels, bank.width, bank.height);
      dword header[THUMB_HEADER_WORDS] = {(dword)(uintptr_t)bank.pixels, bank.type, bank.width,
                                          bank.height};
      TAP_Hdd_Fwrite(header, sizeof header, 1, f);
      TAP_Hdd_Fwrite(bank.pixels, bank.width * bank.height * 4, 1, f);
      TAP_Hdd_Fclose(f);
    }
  }
  TAP_MemFree(bank.pixels);
  return 1;
}
