/*
** The link settings files: "Duplink.ini", which the user edits to connect
** two receivers, and "Farshelf.ini" of a NAS mounting tool, of which only
** the mount folder's name is read.
**
** Both are key=value text handled by the kit's INI routines, which find a
** file in the current folder first and then in the usual settings folders.
** "Duplink.ini" is written back after reading whenever that changes its
** text, so that values out of range are corrected on disk, missing keys
** appear and every line the program does not know stays as it was.  The
** kit saves a file by deleting and creating it again, which a power cut
** could leave empty; so the text is saved as "Duplink.ini.new", compared
** with the file and only when it differs put in its place (safefile.cpp).
** The keys are written in a fixed order, "IP-Address" before "Blaster
** IP-Address": the kit finds a key
** anywhere in the text, also as the tail of a longer key, so the shorter
** one must come first.
*/
#include <assert.h>
#include <string.h>

#include "base/base.h"
#include "platform/kit.h"

char ipaddress[ADDRESS_SIZE];        /* the peer's address */
int buffersize = BUFFER_MB_DEFAULT;  /* MB to buffer before remote playback */
char blasteripaddress[ADDRESS_SIZE]; /* the infrared blaster's address */
int blasterremote = BLASTER_REMOTES; /* the blaster's remote code */
char NASFolder[NASFOLDER_SIZE];      /* mount folder of a network disk */
int continueon;                      /* 1: the peer's items join the quick-start list */

#define LINK_NEW_FILE LINK_FILE ".new" /* the text being saved */
#define COMPARE_CHUNK 256              /* bytes compared at a time */

#define KEY_IP "IP-Address"
#define KEY_BUFFER "Buffer in MB"
#define KEY_BLASTER "Blaster IP-Address"
#define KEY_REMOTE "Blaster Remotecode"

/* The folder where the kit keeps a file of place (INISaveFile); current
** is the folder that was current at INIOpenFile. */
static const char *PlaceFolder(int place, const char *current) {
  if (place == INILOCATION_AtCurrentDir) return current;
  if (place == INILOCATION_AtAppDir) return SETTINGS_FOLDER;
  if (place == INILOCATION_AtSettingsDir) return PROGRAM_FOLDER "/" SETTINGS_BASE_NAME;
  return PROGRAM_FOLDER;
}

/* Finishes an interrupted replacement of the link file in the folders
** where the kit looks for it besides the current one, which start-up has
** seen to.  The current folder stays. */
static void RecoverPlaces(void) {
  static const int places[] = {INILOCATION_AtAppDir, INILOCATION_AtSettingsDir,
                               INILOCATION_AtProgramsDir};
  char current[KIT_PATH_SIZE];
  HDD_TAP_GetCurrentDir(current);
  for (unsigned i = 0; i < sizeof places / sizeof places[0]; i++)
    if (HDD_ChangeDir(PlaceFolder(places[i], current))) RecoverFile(LINK_FILE);
  HDD_ChangeDir(current);
}

/* 1 when the files a and b of the current folder hold the same bytes; 0
** when they differ or either cannot be read. */
static int SameContent(const char *a, const char *b) {
  TYPE_File *fa = TAP_Hdd_Fopen(a);
  if (!fa) return 0;
  TYPE_File *fb = TAP_Hdd_Fopen(b);
  if (!fb) {
    TAP_Hdd_Fclose(fa);
    return 0;
  }
  dword left = TAP_Hdd_Flen(fa);
  int same = left == TAP_Hdd_Flen(fb);
  while (same && left > 0) {
    char ca[COMPARE_CHUNK], cb[COMPARE_CHUNK];
    dword n = left < COMPARE_CHUNK ? left : COMPARE_CHUNK;
    same = TAP_Hdd_Fread(ca, n, 1, fa) == 1 && TAP_Hdd_Fread(cb, n, 1, fb) == 1 &&
           memcmp(ca, cb, n) == 0;
    left -= n;
  }
  TAP_Hdd_Fclose(fb);
  TAP_Hdd_Fclose(fa);
  return same;
}

int LoadINI(void) {
  RecoverPlaces();
  int place = INIOpenFile(LINK_FILE, SETTINGS_NAME);
  if (place == INILOCATION_Failed) {
    /* Unreadable: the defaults apply, and the file is not rewritten from
    ** them, which would lose what it holds. */
    INICloseFile();
    ShowReadFailed(LINK_FILE);
    return 0;
  }
  if (place == INILOCATION_NotFound) {
    INICloseFile();
    SaveINI();
    return 0;
  }
  INIGetString(KEY_IP, ipaddress, "", ADDRESS_SIZE - 1);
  buffersize = INIGetInt(KEY_BUFFER, BUFFER_MB_DEFAULT, BUFFER_MB_MIN, BUFFER_MB_MAX);
  INIGetString(KEY_BLASTER, blasteripaddress, "", ADDRESS_SIZE - 1);
  blasterremote = INIGetInt(KEY_REMOTE, BLASTER_REMOTES, 1, BLASTER_REMOTES);
  continueon = INIGetInt(KEY_CONTINUE, 0, 0, 1);
  assert(buffersize >= BUFFER_MB_MIN && buffersize <= BUFFER_MB_MAX);
  assert(blasterremote >= 1 && blasterremote <= BLASTER_REMOTES);
  assert(continueon == 0 || continueon == 1);
  INICloseFile();
  SaveINI();
  return 1;
}

int SaveINI(void) {
  int place = INIOpenFile(LINK_FILE, SETTINGS_NAME);
  if (place == INILOCATION_Failed) {
    INICloseFile();
    return 0;
  }
  INISetString(KEY_IP, ipaddress);
  INISetInt(KEY_BUFFER, buffersize);
  INISetString(KEY_BLASTER, blasteripaddress);
  INISetInt(KEY_REMOTE, blasterremote);
  /* A file that never had the key keeps its four lines while it is off;
  ** a program that does not know the key leaves the line alone. */
  if (continueon || INIGetInt(KEY_CONTINUE, -1, 0, 1) >= 0) INISetInt(KEY_CONTINUE, continueon);
  if (place == INILOCATION_NotFound) place = INILOCATION_AtCurrentDir;
  char current[KIT_PATH_SIZE];
  HDD_TAP_GetCurrentDir(current);
  int ok = INISaveFile(LINK_NEW_FILE, place, SETTINGS_NAME);
  INICloseFile();
  /* The kit made the folder of the place when it was missing. */
  if (HDD_ChangeDir(PlaceFolder(place, current))) {
    if (ok && SameContent(LINK_FILE, LINK_NEW_FILE))
      TAP_Hdd_Delete(LINK_NEW_FILE);
    else if (ok)
      ok = ReplaceFile(LINK_FILE, LINK_NEW_FILE);
    if (!ok) DeletePlainFile(LINK_NEW_FILE);
  } else {
    ok = 0;
  }
  if (!ok) ShowWriteFailed(LINK_FILE);
  HDD_ChangeDir(current);
  return ok;
}

int LoadNAS(void) {
  int place = INIOpenFile(NAS_FILE, NAS_FOLDER);
  if (place == INILOCATION_Failed || place == INILOCATION_NotFound) {
    INICloseFile();
    if (place == INILOCATION_Failed) ShowReadFailed(NAS_FILE);
    return 0;
  }
  INIGetString("Local Folder Name", NASFolder, "", NASFOLDER_SIZE - 1);
  INICloseFile();
  return 1;
}
