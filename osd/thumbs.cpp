/*
** Thumbnails of the playing item, and the pictures of the screen that
** they and the pause display are made of.
**
** While an item plays, the playback tracking takes a reduced copy of the
** screen at a few moments (near the end, on Stop and OK, when the list
** window opens) and stores it as the item's thumbnail, a file named
** after the item (ThumbnailName) in the Thumbs folder.  The list window's
** information panel shows it for the item's line.  Each picture replaces
** the one taken before, so an item keeps the picture taken last.
**
** A picture file is a 16-byte header of four little-endian 32-bit words
** (the pixel address at capture, meaningless in the file; the pixel type 1;
** width; height) and then width * height 32-bit ARGB pixels row by row from
** the top, with no pure black left in them.
**
** A recording without a thumbnail may still have a picture: the receiver
** keeps a 196 x 156 picture of its own in the recording's information
** file, which ReadScreenshot draws into the list window's thumbnail frame.
*/
#include <stdint.h>
#include <string.h>

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "osd/osd.h"

#define THUMB_WIDTH 195
#define THUMB_HEIGHT 155

#define INF_PICTURE_OFFSET 10332 /* the receiver's picture in an information file */
#define INF_PICTURE_WIDTH 196
#define INF_PICTURE_HEIGHT 156
#define INF_PICTURE_BYTES (INF_PICTURE_WIDTH * INF_PICTURE_HEIGHT * 4)
#define THUMB_X 77 /* the picture's place inside the thumbnail frame */
#define THUMB_Y 97
#define THUMB_MAX_WIDTH 198 /* inside of the 200 x 160 frame from THUMB_X on */
#define THUMB_MAX_HEIGHT 158

int WritePictureFile(const char *name, const TYPE_VideoBank *bank) {
  /* A folder that cannot be entered takes no file: it would land in
  ** whatever folder is current. */
  if (!HDD_ChangeDir(THUMBS_FOLDER)) {
    ShowWriteFailed(name);
    return 0;
  }
  dword header[PICTURE_HEADER_WORDS] = {(dword)(uintptr_t)bank->pixels, bank->type, bank->width,
                                        bank->height};
  SafeFilePart parts[] = {{header, sizeof header},
                          {bank->pixels, (dword)(bank->width * bank->height * 4)}};
  return SafeWriteParts(name, parts, 2);
}

int CapturePicture(TYPE_VideoBank *bank, dword width, dword height, int mode) {
  TAP_MemSet(bank, 0, sizeof *bank);
  bank->type = OSD_8888;
  bank->width = width;
  bank->height = height;
  if (TAP_CaptureScreen(1, bank, mode) != 0) return 0;
  FixBlackPixelBug(bank->pixels, bank->width, bank->height);
  return 1;
}

int CaptureThumbScreen(const char *name) {
  if (strcmp(name, NO_THUMB) == 0) return 0;

  TYPE_VideoBank bank;
  if (!CapturePicture(&bank, THUMB_WIDTH, THUMB_HEIGHT, CAPTURE_REDUCED)) return 0;
  WritePictureFile(name, &bank);
  TAP_MemFree(bank.pixels);
  return 1;
}

int ReadScreenshot(const char *folder, const char *name) {
  if (!IsRecording(folder, name)) return 0;
  if (!HDD_ChangeDir(folder)) return 0;
  char inf[TAP_MAX_NAME + 8];
  TAP_SPrint(inf, sizeof inf, "%s.inf", name);
  if (!TAP_Hdd_Exist(inf)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(inf);
  if (!f) return 0;
  if (TAP_Hdd_Flen(f) <= INF_WITH_PICTURE) {
    TAP_Hdd_Fclose(f);
    return 0;
  }
  byte *pixels = (byte *)TAP_MemAlloc(INF_PICTURE_BYTES);
  if (pixels) {
    TAP_Hdd_Fseek(f, INF_PICTURE_OFFSET, SEEK_SET_TAP);
    dword got = TAP_Hdd_Fread(pixels, 1, INF_PICTURE_BYTES, f);
    /* A file that ends inside the picture leaves no stale memory on the
    ** screen. */
    if (got < INF_PICTURE_BYTES) TAP_MemSet(pixels + got, 0, INF_PICTURE_BYTES - got);
    FixBlackPixelBug((dword *)pixels, INF_PICTURE_WIDTH, INF_PICTURE_HEIGHT);
    TAP_Osd_RestoreBox(listregion, THUMB_X, THUMB_Y, INF_PICTURE_WIDTH, INF_PICTURE_HEIGHT, pixels);
    TAP_Osd_Sync();
    TAP_MemFree(pixels);
  }
  TAP_Hdd_Fclose(f);
  return 1;
}

int DrawThumbnail(const char *thumbName) {
  if (!HDD_ChangeDir(THUMBS_FOLDER)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(thumbName);
  if (!f) return 0;
  dword header[PICTURE_HEADER_WORDS];
  dword got = TAP_Hdd_Fread(header, 1, sizeof header, f);
  dword w = header[2], h = header[3];
  /* A damaged header must neither make the picture spill over the frame
  ** nor let the pixel count wrap; such a file counts as missing. */
  if (got != sizeof header || w == 0 || h == 0 || w > THUMB_MAX_WIDTH || h > THUMB_MAX_HEIGHT) {
    TAP_Hdd_Fclose(f);
    return 0;
  }
  dword bytes = w * h * 4;
  byte *pixels = (byte *)TAP_MemAlloc(bytes);
  if (pixels) {
    got = TAP_Hdd_Fread(pixels, 1, bytes, f);
    if (got < bytes) TAP_MemSet(pixels + got, 0, bytes - got);
    TAP_Osd_DrawPixmap(listregion, THUMB_X, THUMB_Y, w, h, pixels, 0, (byte)(header[1] & 0xff));
    TAP_MemFree(pixels);
  }
  TAP_Hdd_Fclose(f);
  return 1;
}

void FixBlackPixelBug(dword *pixels, dword width, dword height) {
  if (!pixels) return;
  dword n = width * height;
  /* Red, green and blue each below 4: none of their upper six bits set. */
  for (dword i = 0; i < n; i++)
    if ((pixels[i] & 0x00FCFCFCu) == 0) pixels[i] = COLOR_Dark;
}
