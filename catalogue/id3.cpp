/*
** The tag texts of music files: title, artist, album, year and genre, from
** the ID3 frames at the start of the file.  A frame is found by its four
** letters anywhere in the first 30000 bytes; only the lowest byte of its
** size is used, and only plain ASCII of its text is kept, so UTF-16 texts
** keep their letters.  The tag header, its version and an ID3v1 tag at the
** end are not looked at.
*/
#include <string.h>

#include "catalogue/catalogue.h"
#include "platform/kit.h"

#define TAG_READ 30000 /* bytes of the file searched for frames */

int ReadMP3Tag(const byte *data, const char *identifier, char *text) {
  for (int i = 0; i + 4 <= TAG_READ; i++) {
    /* The first letter is compared inline: most bytes differ there, and a
    ** call per byte of the block would cost more than the search. */
    if (data[i] != (byte)identifier[0] || memcmp(data + i, identifier, 4) != 0) continue;
    /* A frame cut by the end of the block has no size to read. */
    int size = i + 7 < TAG_READ ? (signed char)data[i + 7] : 0;
    int n = 0;
    /* The encoding byte at i + 10 is skipped; the frame's text ends where
    ** the block does. */
    for (int k = i + 11; k <= i + 10 + size - 1 && k < TAG_READ && n < INFO_TEXT_SIZE - 1; k++)
      if (data[k] >= 1 && data[k] <= 127) text[n++] = (char)data[k];
    text[n] = 0;
    return 1;
  }
  return 0;
}

int ReadID3Tag(const char *folder, const char *name, char *title, char *artist, char *album,
               char *year, char *genre) {
  title[0] = artist[0] = album[0] = year[0] = genre[0] = 0;
  if (!HDD_ChangeDir(folder) || !TAP_Hdd_Exist(name)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(name);
  if (!f) return 0;
  if (TAP_Hdd_Flen(f) <= TAG_READ) {
    TAP_Hdd_Fclose(f);
    return 0;
  }
  byte *data = (byte *)TAP_MemAlloc(TAG_READ);
  if (!data) {
    TAP_Hdd_Fclose(f);
    return 0;
  }
  dword got = TAP_Hdd_Fread(data, 1, TAG_READ, f);
  TAP_Hdd_Fclose(f);
  /* A short read leaves no stale bytes to be taken for a frame. */
  if (got < TAG_READ) memset(data + got, 0, TAG_READ - got);
  ReadMP3Tag(data, "TALB", album);
  ReadMP3Tag(data, "TPE1", artist);
  ReadMP3Tag(data, "TIT2", title);
  ReadMP3Tag(data, "TYER", year);
  ReadMP3Tag(data, "TCON", genre);
  TAP_MemFree(data);
  return 1;
}
