/*
** The user options, their file "Kinolane.ini", the rows of the settings
** page that show and step them, and the state that start-up fixes for the
** program's lifetime.
**
** The options live in memory; the file changes only through SaveOptions,
** which the settings page calls when it is left and the sort key calls
** when it toggles the order, and which replaces it whole (safefile.cpp).
** The file is 512 bytes, one signed byte per option and zeros after them,
** read and written whole; there is no header and no checksum.  A file too
** short to hold the 512 bytes is left alone and the initial values apply,
** so that a damaged file is not made worse.
**
** settingsrows is the one description of the settings page's rows: the
** keys step an option by its row (shell/listkeys.cpp), the page draws the
** row's label and value text from it (osd/settingspage.cpp), and the file
** keeps each row's option at the row's byte.  The sort order is an option
** without a row.
*/
#include <assert.h>
#include <stddef.h>
#include <string.h>

#include "assets/assets.h"
#include "base/base.h"
#include "platform/keys.h"
#include "platform/kit.h"

static int showfiles = 1;              /* length of the quick-start list, in tens beyond ten */
int style = 1;                         /* layout of the list window */
int klactivate = 1;                    /* long press opens the list, short press starts */
int activelist = 0;                    /* list opened on activation */
int storeshortplayed = 0;              /* minimum run time of a watched playback */
int domedia = 1;                       /* media files in the quick-start list */
int showpreplayed = 0;                 /* marking of items played before */
int deletedialog = 2;                  /* key that offers delete during playback */
int klplayactivate = 1;                /* activation key works during playback */
int playprogress = 3;                  /* progress display in the list */
int deleteprogress = 1;                /* progress bar in the delete confirmation */
int forcepause = 1;                    /* forced pause */
int mp3screensaver = 2;                /* MP3 screensaver */
int dataonend = 0;                     /* recordings list opens on its last line */
int sortbydate = 1;                    /* file lists sorted by date */
int activeoptions = SETTINGS_ROWS - 1; /* rows of the settings page */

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
static_assert(MENUOPTION_ROWS == SETTINGS_ROWS, "one label per settings row");

#define OPTIONS_FILE "Kinolane.ini"

#define BYTE_OF(option) (int)offsetof(OptionsFile, option)

// clang-format off
const SettingsRow settingsrows[SETTINGS_ROWS] = {
    /* option, max, clamps, extendedOnly, label, showsLength,
    ** valueTexts, otherText, fileOffset */
    {&showfiles, 4, 1, 0, LABEL_MAX_ENTRIES, 1,
     {0}, 0, BYTE_OF(showfiles)},
    {&style, 1, 0, 0, LABEL_STYLE, 0,
     {TEXT_SIMPLE, TEXT_EXTENDED}, TEXT_UNKNOWN, BYTE_OF(style)},
    {&klactivate, 1, 0, 0, LABEL_ACTIVATE, 0,
     {TEXT_HOLD_PUSH, TEXT_PUSH_HOLD}, TEXT_UNKNOWN, BYTE_OF(klactivate)},
    {&activelist, 2, 0, 0, LABEL_LIST_ON_ACTIVATION, 0,
     {TEXT_PREVIOUS_LIST, TEXT_QUICKSTARTLIST, TEXT_FILELIST}, TEXT_UNKNOWN, BYTE_OF(activelist)},
    {&storeshortplayed, 1, 0, 0, LABEL_SAMPLE_PLAYBACKS, 0,
     {TEXT_IGNORE, TEXT_STORE}, TEXT_IGNORE, BYTE_OF(storeshortplayed)},
    {&domedia, 1, 0, 0, LABEL_DISPLAY_MEDIAFILES, 0,
     {TEXT_DISABLED, TEXT_ENABLED}, TEXT_DISABLED, BYTE_OF(domedia)},
    {&showpreplayed, 4, 0, 1, LABEL_MARK_PLAYED, 0,
     {TEXT_DISABLED, TEXT_HIGHLIGHT_LINE, TEXT_HIGHLIGHT_IN_COLOR, TEXT_DISPLAY_SYMBOL,
      TEXT_SYMBOL_IN_COLOR}, TEXT_UNKNOWN, BYTE_OF(showpreplayed)},
    {&deletedialog, 3, 0, 0, LABEL_DELETE_DIALOG, 0,
     {TEXT_DISABLED, TEXT_STOP_KEY, TEXT_BLUE_KEY, TEXT_SAT_KEY}, TEXT_UNKNOWN,
     BYTE_OF(deletedialog)},
    {&klplayactivate, 1, 0, 0, LABEL_ACTIVATION_WHILE_PLAYBACK, 0,
     {TEXT_DISABLED, TEXT_ENABLED}, TEXT_DISABLED, BYTE_OF(klplayactivate)},
    {&playprogress, 3, 0, 0, LABEL_DISPLAY_PROGRESS, 0,
     {TEXT_DISABLED, TEXT_PERCENTAGE, TEXT_PROGRESSBAR_UNICOLOR, TEXT_PROGRESSBAR_MULTICOLOR},
     TEXT_UNKNOWN, BYTE_OF(playprogress)},
    {&deleteprogress, 1, 0, 0, LABEL_DELETE_PROGRESS, 0,
     {TEXT_DISABLED, TEXT_ENABLED}, TEXT_DISABLED, BYTE_OF(deleteprogress)},
    {&forcepause, 1, 0, 0, LABEL_FORCE_PAUSE, 0,
     {TEXT_DISABLED, TEXT_ENABLED}, TEXT_DISABLED, BYTE_OF(forcepause)},
    {&mp3screensaver, 2, 0, 0, LABEL_MP3_SCREENSAVER, 0,
     {TEXT_DISABLED, TEXT_SIMPLE, TEXT_EXTENDED}, TEXT_DISABLED, BYTE_OF(mp3screensaver)},
    {&dataonend, 1, 0, 0, LABEL_CURSOR_AT_END, 0,
     {TEXT_NO, TEXT_YES}, TEXT_NO, BYTE_OF(dataonend)},
    {&continueon, 1, 0, 0, LABEL_CONTINUE_ON_PEER, 0,
     {TEXT_DISABLED, TEXT_ENABLED}, TEXT_DISABLED, -1},
};
// clang-format on

int QuickStartLength(void) { return 10 * showfiles + 10; }

int RecordingSlots(void) { return fourrecs == 1 ? REC_SLOTS_MAX : 2; }

void StepSettingsRow(int row, int step) {
  assert(row >= 0 && row < SETTINGS_ROWS);
  const SettingsRow *r = &settingsrows[row];
  int v = *r->option + step;
  if (r->clamps) {
    if (v < 0) v = 0;
    if (v > r->max) v = r->max;
  } else if (v > r->max) {
    v = 0;
  } else if (v < 0) {
    v = r->max;
  }
  assert(v >= 0 && v <= r->max);
  *r->option = v;
}

void ToggleSortByDate(void) { sortbydate = sortbydate == 0 ? 1 : 0; }

int RowWithoutEffect(int row) {
  assert(row >= 0 && row < SETTINGS_ROWS);
  return settingsrows[row].extendedOnly && style == 0;
}

int LoadOptions(void) {
  /* The last row, an option of the link, is there only with a peer; the
  ** link settings are read before the options. */
  activeoptions = ipaddress[0] ? SETTINGS_ROWS : ROW_CONTINUE;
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
  const int8_t *bytes = (const int8_t *)&rec;
  for (int row = 0; row < SETTINGS_ROWS; row++)
    if (settingsrows[row].fileOffset >= 0)
      *settingsrows[row].option = bytes[settingsrows[row].fileOffset];
  sortbydate = rec.sortbydate;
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
  int8_t *bytes = (int8_t *)&rec;
  for (int row = 0; row < SETTINGS_ROWS; row++)
    if (settingsrows[row].fileOffset >= 0)
      bytes[settingsrows[row].fileOffset] = (int8_t)*settingsrows[row].option;
  rec.sortbydate = (int8_t)sortbydate;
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

void ReadDebugSwitch(void) { debug = TAP_Hdd_Exist(LOGS_NAME) ? 1 : 0; }

void ReadRecordingSlots(void) { fourrecs = HDD_NumberOfRECSlots() == 4 ? 1 : 0; }

void ReadDevicePin(void) { devicepin = GetEEPROMPin(); }
