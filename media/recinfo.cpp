/*
** The recordings' information files.
**
** The firmware writes an information file beside every recording (Film.rec
** has Film.rec.inf) with the service, the programme's texts, start time,
** duration and an encryption and lock flag.  The readers here take only the
** fields they need, at fixed offsets, and report nothing on screen: a
** missing or short file simply gives the empty result.
*/
#include <string.h>

#include "media/media.h"
#include "osd/osd.h"
#include "platform/kit.h"

#define INF_CRYPT_OFFSET 16 /* encryption and lock flag */

/* 1 when name in folder is a recording and so has an information file. */
static int IsRecording(const char *folder, const char *name) {
  return TMS_StrEndsWith(name, ".rec") ||
         (TMS_StrEndsWith(name, ".mpg") && TMS_StrStartsWith(folder, "/DataFiles"));
}

word ReadCrypt(const char *folder, const char *name) {
  if (!folder || !name || !IsRecording(folder, name)) return 0;
  /* Looking for the information file in whatever folder is current would
  ** read another recording's flag. */
  if (!HDD_ChangeDir(folder)) return 0;
  char inf[TAP_MAX_NAME + 4];
  if (strlen(name) + 5 > sizeof inf) return 0; /* no such file can exist */
  TAP_SPrint(inf, sizeof inf, "%s.inf", name);
  if (!TAP_Hdd_Exist(inf)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(inf);
  if (!f) return 0;
  int8_t flag = 0;
  TAP_Hdd_Fseek(f, INF_CRYPT_OFFSET, SEEK_SET_TAP);
  dword got = TAP_Hdd_Fread(&flag, 1, 1, f);
  TAP_Hdd_Fclose(f);
  return got == 1 ? (word)(int16_t)flag : 0;
}
