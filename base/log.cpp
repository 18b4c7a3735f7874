/*
** The message line and the debug log.
**
** ShowLog puts one line of text across the top of the screen for ten
** seconds; the idle processing hides it when debugtick is reached.  While it
** shows, the firmware's playback bar, which would sit over it, is hidden.
**
** WriteLog appends to "kl.log" in the folder "Logs" of the settings folder.
** The user switches the log on by creating that folder; the plug-in never
** creates it, and writes nothing while debug is 0.  Texts are appended
** exactly as given: callers bring their own line breaks.
*/
#include <string.h>

#include "assets/assets.h"
#include "base/base.h"

static char LogBuffer[LOGBUFFER_SIZE]; /* the failure messages are formatted here */
char WriteBuffer[WRITEBUFFER_SIZE];    /* LogLine formats log lines here */
static word inforegion;                /* the message line's region */
static int inforeg;                    /* 1 while the message line is shown */
dword debugtick;                       /* tick at which the line hides; 0: none */

#define INFO_X 30
#define INFO_Y 65
#define INFO_W 660
#define INFO_H 30
#define MESSAGE_TICKS 1000 /* ten seconds */
#define LOG_FILE "kl.log"  /* in the folder LOGS_NAME of the settings folder */

void WriteLog(const char *text, int unused) {
  (void)unused;
  if (!debug || !text) return;
  /* Callers log in the middle of their own work in some folder; they must
  ** find themselves there again. */
  HDD_TAP_PushDir();
  if (HDD_ChangeDir(SETTINGS_FOLDER) && HDD_ChangeDir(LOGS_NAME)) {
    if (!TAP_Hdd_Exist(LOG_FILE)) TAP_Hdd_Create(LOG_FILE, ATTR_NORMAL);
    TYPE_File *f = TAP_Hdd_Fopen(LOG_FILE);
    if (f) {
      TAP_Hdd_Fseek(f, (int32_t)TAP_Hdd_Flen(f), SEEK_SET_TAP);
      dword n = strlen(text);
      if (n) TAP_Hdd_Fwrite(text, n, 1, f);
      TAP_Hdd_Fclose(f);
    }
  }
  HDD_TAP_PopDir();
}

void ShowLog(const char *text) {
  TAP_SysOsdControl(SYSOSD_PVRINFO, 0);
  if (!inforeg) inforegion = TAP_Osd_Create(INFO_X, INFO_Y, INFO_W, INFO_H, 0, 2);
  TAP_Osd_Draw3dBoxFill(inforegion, 0, 0, INFO_W, INFO_H, 0xff7f7f7f, 0xff7f7f7f, 0xff181818);
  FMA_PutString(inforegion, 3, 6, INFO_W - 3, text, 0xffffffe0, 0, &Arial_10B, FIT_CUT,
                ALIGN_CENTER);
  inforeg = 1;
  debugtick = TAP_GetTick() + MESSAGE_TICKS;
  TAP_Osd_Sync();
}

void HideLog(void) {
  TAP_Osd_Delete(inforegion);
  inforegion = 0;
  debugtick = 0;
  TAP_Osd_Sync();
  inforeg = 0;
  TAP_SysOsdControl(SYSOSD_PVRINFO, 1);
}

void ShowChangeDirFailed(const char *who, const char *path) {
  TAP_SPrint(LogBuffer, sizeof LogBuffer,
             lang == LANG_GERMAN ? "Konnte nicht nach '%s' wechseln" : "Failed to change to '%s'\n",
             path);
  ShowLog(LogBuffer);
  LogPrint("%s: Konnte nicht nach '%s' wechseln\r\n", who, path);
}

void ShowWriteFailed(const char *name) {
  TAP_SPrint(LogBuffer, sizeof LogBuffer, translations[TEXT_WRITE_FAILED][lang], name);
  ShowLog(LogBuffer);
  LogPrint("Could not write '%s'\r\n", name);
}

void ShowReadFailed(const char *name) {
  TAP_SPrint(LogBuffer, sizeof LogBuffer, translations[TEXT_READ_FAILED][lang], name);
  ShowLog(LogBuffer);
  LogPrint("Could not read '%s'\r\n", name);
}
