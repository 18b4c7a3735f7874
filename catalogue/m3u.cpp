/*
** Playlist files (".m3u") of the music area.
**
** A playlist is read whole.  Its lines end with CR LF; the character
** before each LF is dropped without looking at it.  Lines starting with "#"
** (the header and the extended information) are skipped; every other line
** names a music file relative to the playlist's folder, with "\" standing
** for "/".  A line that names no existing ".mp3" file counts as invalid,
** empty lines too.  A last line without its line end is not taken.
**
** Reading fills PlayList for the play-list player.  The information panel
** of the list window only counts the entries, so that showing a playlist
** never disturbs a list that is playing.
*/
#include <assert.h>
#include <string.h>

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "platform/kit.h"

#define M3U_LINE_SIZE 256 /* bytes of one playlist line */

/* Counts, and with store 1 appends to PlayList from *valid on, the entries
** of the playlist data (size bytes), each in folder 0 of PlayListFolder.  An entry that cannot be
** kept (a line too long for the line buffer or for an entry's name, or
** more entries than PlayList holds) counts as invalid. */
static void ScanLines(const byte *data, dword size, int store, int *valid, int *invalid) {
  char line[M3U_LINE_SIZE];
  int n = 0;
  int overlong = 0;
  for (dword i = 0; i < size; i++) {
    byte c = data[i];
    if (c != '\n') {
      if (n < M3U_LINE_SIZE - 1)
        line[n++] = c == '\\' ? '/' : (char)c;
      else
        overlong = 1;
      continue;
    }
    if (n > 0) n--; /* the CR of the line end */
    line[n] = 0;
    if (line[0] != '#') {
      char upper[M3U_LINE_SIZE];
      strcpy(upper, line);
      TMS_StrtoUpper(upper);
      if (!overlong && n < LIST_NAME_SIZE && *valid < PLAYLIST_MAX &&
          TMS_StrEndsWith(upper, ".MP3") && TAP_Hdd_Exist(line)) {
        if (store) {
          PlayListEntry *e = &PlayList[*valid];
          e->kind = ENTRY_MUSIC;
          strcpy(e->fileName, line);
          e->folder = 0;
        }
        (*valid)++;
      } else {
        (*invalid)++;
      }
    }
    n = 0;
    overlong = 0;
  }
}

/* Reads playlist name of folder and scans it; 0 when the folder cannot be
** entered, the file cannot be opened or no memory is left. */
static int ScanM3U(const char *folder, const char *name, int store, int *valid, int *invalid) {
  *valid = 0;
  *invalid = 0;
  if (!HDD_ChangeDir(folder)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(name);
  if (!f) return 0;
  dword size = TAP_Hdd_Flen(f);
  byte *data = size ? (byte *)TAP_MemAlloc(size) : 0;
  if (size && !data) {
    TAP_Hdd_Fclose(f);
    return 0;
  }
  dword got = size ? TAP_Hdd_Fread(data, 1, size, f) : 0;
  TAP_Hdd_Fclose(f);
  ScanLines(data, got, store, valid, invalid);
  if (data) TAP_MemFree(data);
  return 1;
}

int ReadM3UListe(const char *folder, const char *name) {
  currentfile = 0;
  /* Every entry lies in the playlist's folder, folder 0. */
  ClearPlayListFolders();
  AddPlayListFolder(folder);
  int invalid = 0; /* counted for the panel only, which asks CountM3UListe */
  int ok = ScanM3U(folder, name, 1, &filesinfolder, &invalid);
  if (!ok) filesinfolder = 0;
  assert(filesinfolder >= 0 && filesinfolder <= PLAYLIST_MAX);
  return ok;
}

int CountM3UListe(const char *folder, const char *name, int *valid, int *invalid) {
  return ScanM3U(folder, name, 0, valid, invalid);
}
