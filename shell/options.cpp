/*
** The user options, their file "Kinolane.ini" and the state that start-up
** fixes for the program's lifetime.
**
** The options live in memory; the file changes only through SaveOptions,
** which the settings page calls when it is left and the sort key calls
** when it toggles the order, and which replaces it whole (safefile.cpp).  The file is 512 bytes,
*one signed byte per
** option and zeros after them, read and written whole; there is no header
** and no checksum.  A file too short to hold the 512 bytes is left alone and
** the initial values apply, so that a damaged file is not made worse.
*/
#include <stddef.h>
#include <string.h>

#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "shell/shell.h"

int showfiles = 1;            /* length of the quick-start list, in tens beyond ten */
int style = 1;                /* layout of the list window */
int klactivate = 1;           /* long press opens the list, short press starts */
int activelist = 0;           /* list opened on activation */
int storeshortplayed = 0;     /* minimum run time of a watched playback */
int domedia = 1;              /* media files in the quick-start list */
int showpreplayed = 0;        /* marking of items played before */
int deletedialog = 2;         /* key that offers delete during playback */
int klplayactivate = 1;       /* activation key works during playback */
int playprogress = 3;         /* progress display in the list */
int deleteprogress = 1;       /* progress bar in the delete confirmation */
int forcepause = 1;           /* forced pause */
int mp3screensaver = 2;       /* MP3 screensaver */
int dataonend = 0;            /* recordings list opens on its last line */
int sortbydate = 1;           /* file lists sorted by date */
int firsttimedatafiles = 1;   /* the recordings list was not opened at its end yet */
const int activeoptions = 14; /* rows of the settings page */

int lang;               /* text column of translations and menuoptions */
int debug;              /* debug log on */
int fourrecs;           /* four recording slots */
dword RKEY_Norm_White;  /* activation key, plain press */
dword RKEY_Short_White; /* activation key, short press */
dword RKEY_Long_White;  /* activation key, long press */
word devicepin;         /* parental PIN */

static_assert(sizeof(OptionsFile) == 512, "the options file is 512 bytes");
static_assert(offsetof(OptionsFile, showfiles) == 0, "options file layout");
static_assert(offsetof(OptionsFile, style) == 7, "options file layout");
static_assert(offsetof(OptionsFile, activelist) == 11, "options file layout");
static_assert(offsetof(OptionsFile, dataonend) == 14, "options file layout");
static_assert(offsetof(OptionsFile, reserved) == 15, "options file layout");

#define OPTIONS_FILE "Kinolane.ini"

int LoadOptions(void) {
  if (!HDD_ChangeDir(SETTINGS_FOLDER)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(OPTIONS_FILE);
  if (!f) {
    SaveOptions();
    return 0;
  }
  OptionsFile rec;
  int ok = TAP_Hdd_Fread(&rec, sizeof rec, 1, f) == 1;
  TAP_Hdd_Fclose(f);
  if (!ok) return 0;
  showfiles = rec.showfiles;
  deletedialog = rec.deletedialog;
  forcepause = rec.forcepause;
  klactivate = rec.klactivate;
  klplayactivate = rec.klplayactivate;
  playprogress = rec.playprogress;
  deleteprogress = rec.deleteprogress;
  style = rec.style;
  domedia = rec.domedia;
  storeshortplayed = rec.storeshortplayed;
  showpreplayed = rec.showpreplayed;
  activelist = rec.activelist;
  mp3screensaver = rec.mp3screensaver;
  sortbydate = rec.sortbydate;
  dataonend = rec.dataonend;
  return 1;
}

int SaveOptions(void) {
  /* Without the settings folder the file would land in whatever folder is
  ** current. */
  if (!HDD_ChangeDir(SETTINGS_FOLDER)) {
    ShowWriteFailed(OPTIONS_FILE);
    return 0;
  }
  OptionsFile rec;
  memset(&rec, 0, sizeof rec);
  rec.showfiles = (int8_t)showfiles;
  rec.deletedialog = (int8_t)deletedialog;
  rec.forcepause = (int8_t)forcepause;
  rec.klactivate = (int8_t)klactivate;
  rec.klplayactivate = (int8_t)klplayactivate;
  rec.playprogress = (int8_t)playprogress;
  rec.deleteprogress = (int8_t)deleteprogress;
  rec.style = (int8_t)style;
  rec.domedia = (int8_t)domedia;
  rec.storeshortplayed = (int8_t)storeshortplayed;
  rec.showpreplayed = (int8_t)showpreplayed;
  rec.activelist = (int8_t)activelist;
  rec.mp3screensaver = (int8_t)mp3screensaver;
  rec.sortbydate = (int8_t)sortbydate;
  rec.dataonend = (int8_t)dataonend;
  return SafeWriteFile(OPTIONS_FILE, &rec, sizeof rec);
}

void ReadLanguage(void) { lang = TAP_GetSystemVar(SYSVAR_OsdLan) == 2 ? 2 : 0; }

void SetActivationKeys(void) {
  const char *model = GetToppyString(GetSysID());
  if (model && strcmp(model, CIPLUS_MODEL) == 0) {
    RKEY_Norm_White = RKEY_White_CIPlus;
  } else {
    RKEY_Norm_White = RKEY_White;
  }
  RKEY_Short_White = RKEY_SHORT_PRESS | RKEY_Norm_White;
  RKEY_Long_White = RKEY_LONG_PRESS | RKEY_Norm_White;
}
