/*
** The forced pause: the program pauses some playbacks itself instead of
** letting the firmware do it.
**
** The firmware's pause is of no use for a recording without navigation
** file, for an encrypted one, and for the live recording of the current
** service; with the option forcepause the pause key is then consumed.  The
** playback goes on behind the still picture of the pause display, muted
** and kept away from its end; when the user resumes, it jumps back to
** where it was paused, less an estimate of two seconds of playback, and
** the still picture stays until the firmware shows a live picture again
** (at most three seconds).  The estimate comes from sampling the position
** once a second while the playback runs normally.
**
** CurrentState: 0 nothing plays, 1 playing, 2 paused by the firmware, 3
** forced pause.  The keys reach this file through the key routing, the
** idle work through ForcedPauseIdle and the speed sample through the
** playback tracking.
*/
#include <assert.h>
#include <string.h>

#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/kit.h"
#include "shell/shell.h"

int CurrentState;               /* 0 no playback, 1 playing, 2 paused by the firmware, 3 forced */
static word pausecrypt;         /* encryption flag read at the pause key */
int bpt;                        /* position at the last speed sample */
dword bpta;                     /* estimated advance of the playback per second */
dword bpttick;                  /* next speed sample; 0: none taken yet */
static dword forcedtick;        /* now + 100 at every idle event of a forced pause */
static dword unhidepausetick;   /* end of the after-pause phase; 0: not in it */
static dword rechecktick;       /* next picture probe of the after-pause phase */
static int dounhide;            /* 1: the probe saw a live picture */
static dword pvrinfoupdatetick; /* next panel redraw for the live recording */

#define PLAYING_NORMALLY 1
#define FIRMWARE_PAUSE 2
#define FIRST_JUMP_BACK 300 /* blocks back when no speed is known */
#define AFTER_PAUSE 300     /* ticks the still picture waits for a live picture */
#define PROBE_INTERVAL 20   /* ticks between picture probes */
#define FORCED_HOLD 100     /* forcedtick: a second */
#define PANEL_INTERVAL 100  /* ticks between panel redraws of the live recording */
#define SAMPLE_INTERVAL 100 /* ticks between speed samples */
#define NEAR_END_RECORDING 300
#define NEAR_END_MEDIA 3000
#define MAX_STEP_RECORDING 499 /* larger steps are jumps or fast motion */
#define MAX_STEP_MEDIA 1500

/* 1 when the navigation file of the recording name in folder is missing
** or its encryption flag asks for the program's pause; sets pausecrypt. */
static int RecordingWantsForcedPause(const char *folder, const char *name) {
  if (HDD_ChangeDir(folder)) {
    char nav[TAP_MAX_NAME + 8];
    TAP_SPrint(nav, sizeof nav, "%s" NAV_SUFFIX, name);
    if (!TAP_Hdd_Exist(nav)) return 1;
  }
  pausecrypt = ReadCrypt(folder, name);
  return pausecrypt != 0 && pausecrypt != 2;
}

/* The pause key on a normally running playback: 1 when the program pauses
** it itself. */
static int ForcedPauseWanted(void) {
  char name[128];
  if (myplayinfo.playMode == PLAYMODE_PLAYING) {
    TAP_SPrint(name, sizeof name, "%s", myplayinfo.file ? myplayinfo.file->name : "");
    size_t length = strlen(name);
    name[length >= 4 ? length - 4 : 0] = 0;
    return RecordingWantsForcedPause(DeleteFolder, name);
  }
  if (myplayinfo.playMode == PLAYMODE_RECPLAY) {
    TYPE_RecInfo rec;
    TAP_MemSet(&rec, 0, sizeof rec);
    CurrentServiceSlot(svctype, svcnum, &rec);
    rec.fileName[sizeof rec.fileName - 1] = 0;
    pausecrypt = ReadCrypt(RECORDINGS_FOLDER, rec.fileName);
    return pausecrypt != 0;
  }
  return 0;
}

int ForcedPauseKey(dword key) {
  assert(CurrentState >= 0 && CurrentState <= FORCED_PAUSE);
  /* The option may have been switched off on the settings page while the
  ** playback ran: the firmware pauses then. */
  if (key == RKEY_Pause && CurrentState == PLAYING_NORMALLY && forcepause != 0) {
    if (!ForcedPauseWanted()) {
      CurrentState = FIRMWARE_PAUSE;
      return 0;
    }
    PauseAt((int)myplayinfo.currentBlock);
    CurrentState = FORCED_PAUSE;
    HDD_TAP_SendEvent(RESIDENT_TAP_ID, 0, EVT_PAUSE_NOTICE, 1, 0);
    return 1;
  }
  if ((key == RKEY_Pause || key == RKEY_Play) && CurrentState == FORCED_PAUSE) {
    CurrentState = PLAYING_NORMALLY;
    return 1;
  }
  if (key == RKEY_Stop && CurrentState == FORCED_PAUSE &&
      !(deletedialog == 1 && passstoptick == 0)) {
    HidePause();
    CurrentState = 0;
  }
  return 0;
}

/* The name the pause panel shows: the playing file's name without its
** extension (Film.rec.inf gives Film, Movie.m2ts gives Movie). */
static void PauseName(void) {
  TAP_SPrint(filename, sizeof filename, "%s", myplayinfo.file ? myplayinfo.file->name : "");
  size_t length = strlen(filename);
  if (TMS_StrEndsWith(filename, INF_SUFFIX)) length -= strlen(INF_SUFFIX);
  length = length >= 4 ? length - 4 : 0;
  if (length > 0 && filename[length - 1] == '.') length--;
  filename[length] = 0;
}

/* Moves the hidden playback to block, out of the firmware's normal screen
** handling unless one of the program's windows holds the screen anyway. */
static void JumpHidden(dword block) {
  int free = !isActive && !dialog_a_isActive;
  if (free) TAP_ExitNormal();
  TAP_Hdd_ChangePlaybackPos(block);
  if (free) TAP_EnterNormal();
}

/* The pause was resumed, or its playback ended: jump back to the pause
** position less two seconds of playback and wait for a live picture. */
static void EndForcedPause(dword now) {
  byte mode = myplayinfo.playMode;
  TAP_ExitNormal();
  if (mode == PLAYMODE_PLAYING || mode == PLAYMODE_RECPLAY) {
    bpta = bpta == 0 ? FIRST_JUMP_BACK : 2 * bpta;
    dword pause = (dword)PauseBlock;
    TAP_Hdd_ChangePlaybackPos(pause < bpta ? 0 : pause - bpta);
    bpta = 0;
    bpt = 0;
    bpttick = 0;
  } else if (mode >= PLAYMODE_MEDIA) {
    TAP_Hdd_ChangePlaybackPos((dword)PauseBlock);
  }
  unhidepausetick = now + AFTER_PAUSE;
  TAP_EnterNormal();
}

/* Every idle event of the forced pause: the display at the first, then the
** hidden playback kept muted and away from its end. */
static void HoldForcedPause(dword now) {
  byte mode = myplayinfo.playMode;
  dword total = myplayinfo.totalBlock, current = myplayinfo.currentBlock;
  if (!pauseisActive) {
    /* filename is sampled again at every idle event; the display keeps
    ** the name it began with for its later redraws. */
    if (mode != PLAYMODE_RECPLAY) PauseName();
    SaveOsdAlpha();
    DisplayPause(filename, total, current, 0);
    if (WatchedLongEnough()) CaptureThumbScreen(thumbname);
    TAP_ExitNormal();
    TAP_EnterNormal();
  }
  if ((mode == PLAYMODE_PLAYING && total <= current + NEAR_END_RECORDING) ||
      (mode >= PLAYMODE_MEDIA && total <= current + NEAR_END_MEDIA))
    JumpHidden(0);
  forcedtick = now + FORCED_HOLD;
  TAP_SetSystemVar(SYSVAR_Vol, 0);
  TAP_WriteSystemVar();
  if (mode == PLAYMODE_RECPLAY && pauseisActive && unhidepausetick == 0 &&
      now > pvrinfoupdatetick) {
    DisplayPause(pausename, total, (dword)PauseBlock, 2);
    pvrinfoupdatetick = now + PANEL_INTERVAL;
  }
}

/* After the resume: the still picture stays, with the play symbol, until
** the firmware shows a live picture or three seconds have passed. */
static void AfterPause(dword now) {
  if (showplaysymbol == 0) DisplayPauseStatusSymbol();
  if (now < unhidepausetick && now > rechecktick) {
    TYPE_VideoBank probe;
    TAP_MemSet(&probe, 0, sizeof probe);
    probe.type = OSD_8888;
    probe.width = 1;
    probe.height = 1;
    if (TAP_CaptureScreen(1, &probe, 0) == 0) {
      dounhide = 1;
      if (probe.pixels) TAP_MemFree(probe.pixels);
    } else {
      dounhide = 0;
      rechecktick = now + PROBE_INTERVAL;
    }
  }
  if (dounhide == 1 || now > unhidepausetick) {
    EndPause();
    dounhide = 0;
    unhidepausetick = 0;
    TAP_ExitNormal();
    TAP_EnterNormal();
  }
}

void ForcedPauseIdle(void) {
  assert(CurrentState >= 0 && CurrentState <= FORCED_PAUSE);
  dword now = TAP_GetTick();
  byte mode = myplayinfo.playMode;
  if (forcepause != 0) {
    if (CurrentState != FORCED_PAUSE && pauseisActive && unhidepausetick == 0) EndForcedPause(now);
    if (CurrentState == 0 &&
        (mode == PLAYMODE_PLAYING || mode == PLAYMODE_RECPLAY || mode >= PLAYMODE_MEDIA))
      CurrentState = PLAYING_NORMALLY;
    else if (CurrentState == FIRMWARE_PAUSE && myplayinfo.trickMode != TRICKMODE_PAUSE)
      CurrentState = PLAYING_NORMALLY;
    else if (CurrentState == FORCED_PAUSE)
      HoldForcedPause(now);
  }
  if (unhidepausetick) AfterPause(now);
}

void ForcedPauseSpeedSample(void) {
  dword now = TAP_GetTick();
  if (forcepause == 0 || CurrentState != PLAYING_NORMALLY || !(now > bpttick)) return;
  dword c = myplayinfo.currentBlock;
  if (c == 0) return;
  if (bpttick != 0) {
    dword d = c - (dword)bpt;
    dword limit = myplayinfo.playMode == PLAYMODE_PLAYING ? MAX_STEP_RECORDING : MAX_STEP_MEDIA - 1;
    if (c != (dword)bpt && d <= limit) bpta = (3 * bpta + d) / 4;
  }
  bpttick = now + SAMPLE_INTERVAL;
  bpt = (int)c;
}

void ForcedPauseFileChanged(void) {
  bpttick = 0;
  bpt = 0;
  bpta = 0;
  if (CurrentState == FORCED_PAUSE) {
    EndPause();
    CurrentState = PLAYING_NORMALLY;
    unhidepausetick = 0;
    dounhide = 0;
  }
}

void ForcedPausePlaybackEnded(void) {
  /* A forced pause shown within the last second: the pause position is
  ** where the user left, not the position the hidden playback reached. */
  if (TAP_GetTick() < forcedtick) {
    forcedtick = 0;
    templastblock = PauseBlock;
  }
}

void ForcedPauseExit(void) {
  if (CurrentState == FORCED_PAUSE) templastblock = PauseBlock;
}
