/*
** The routing of a key through the program's windows and modes.
**
** A key passes fifteen stages in a fixed order.  Each stage either ends the
** routing with the result of the key event (the key itself to let the
** firmware act on it, 0 to consume it) or lets the key go on, sometimes
** after acting on it: a key may do something in several stages.  The order
** matters: the activation key and the one-second hold after the list
** window opened or closed come first, then the forced pause, then the test
** whether the program has any reason to look at the key at all (in plain
** view, with its list window shown, or with one of its prompts open);
** everything else goes straight back to the firmware.  After that come the
** PIN prompt and the extended information, which take every key, the keys
** of a running playback, the menu key, the list window opened during
** playback, and last the list window's own keys, which consume whatever
** they do not hand back explicitly.
**
** The stages hand their keys to the windows and modes they belong to
** (the PIN prompt, the extended information, the forced pause, the
** play-all list, the delete question over a playback, the list window).
*/
#include "assets/assets.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "shell/shell.h"

dword passstoptick; /* Stop goes on to the firmware while set; 0: off */

#define HOLD_AFTER_CLOSE 100 /* one second */

void PassStop(void) { passstoptick = TAP_GetTick() + HOLD_AFTER_CLOSE; }

/* ---- Playback keys ------------------------------------------------------- */

/* The keys noted in the firmware's own file list; they go on through the
** routing.  OK and play on a running playback take its thumbnail, and
** both end a running play-all list: the user picks what plays now.  The
** mark key sets the preview mark, which keeps the playback it starts out
** of the list. */
static void FileListKey(dword key) {
  if (key == RKEY_Ok || key == RKEY_Play) {
    if (IsPlaying(myplayinfo.playMode)) ThumbnailOnKey();
    if (playlisttick) EndPlayList();
  }
  if (key == RKEY_Mark) screenshottick = TAP_GetTick() + PREVIEW_HOLD;
}

/* Stop, pause and play on a running playback and the keys of a running
** play-all list; 1 when the key's routing ends there with *result.  Stop
** and OK in the list window take the thumbnail of a playback watched long
** enough; Stop does not while it is the key that offers the delete
** question.  Then the keys of the forced pause.  While a play-all list
** runs, Stop ends it (once the Stop hold is over) and still stops the
** playback; the skip keys go on to the next or the previous entry. */
static int PlaybackKeys(dword key, dword *result) {
  int playing = IsPlaying(myplayinfo.playMode);
  int stopAsks = deletedialog == 1 && passstoptick == 0;
  if (key == RKEY_Stop && playing && !stopAsks) ThumbnailOnKey();
  if (key == RKEY_Ok && playing && isActive && !menuisActive) ThumbnailOnKey();
  if (ForcedPauseKey(key)) {
    *result = 0;
    return 1;
  }
  if (playlisttick) {
    if (key == RKEY_Stop && (passstoptick == 0 || TAP_GetTick() > passstoptick)) {
      EndPlayList();
      *result = key;
      return 1;
    }
    if (key == RKEY_PlNext) PlayListSkip(0);
    if (key == RKEY_PlPrev) PlayListSkip(1);
  }
  return 0;
}

/* Closes the playback delete question and selects the first line. */
static void ClosePlaybackDialog(void) {
  CloseQuestion(QUESTION_PLAYBACK);
  SelectLine(0);
}

/* The delete question offered over a running playback, list window closed;
** returns the key's result.  The key that deletedialog names opens it for
** an identified file; while it is open it takes every key. */
static dword PlaybackDeleteKey(dword key) {
  if (!IsPlaying(myplayinfo.playMode)) return key;
  dword now = TAP_GetTick();
  if (!dialog_a_isActive) {
    if (deletedialog == 0 || process != 0) return key;
    int asks = (deletedialog == 1 && key == RKEY_Stop && passstoptick == 0) ||
               (deletedialog == 2 && key == RKEY_Blue) || (deletedialog == 3 && key == RKEY_Sat);
    if (asks && dowrite == 1) {
      AskQuestion(QUESTION_PLAYBACK);
      return 0;
    }
    if (key == RKEY_Stop && dialog_b_isActive && passstoptick) {
      CloseQuestion(QUESTION_FILE);
      passstoptick = now + HOLD_AFTER_CLOSE;
      return key;
    }
    return key;
  }
  if (key == RKEY_Left || key == RKEY_VolDown || key == RKEY_Right || key == RKEY_VolUp) {
    ToggleAnswer(QUESTION_PLAYBACK);
  } else if (key == RKEY_Stop) {
    CloseQuestion(QUESTION_PLAYBACK);
    passstoptick = now + HOLD_AFTER_CLOSE;
    return key;
  } else if (key == RKEY_Ok) {
    passstoptick = now + HOLD_AFTER_CLOSE;
    if (dialogtoggle == 1) {
      ArmPlaybackDelete(inode, fsize, DeleteFolder, DeleteFileName, 0);
      TMS_Hdd_StopTs();
    } else if (deletedialog == 1) {
      TMS_Hdd_StopTs();
    }
    ClosePlaybackDialog();
  } else if (key == RKEY_Archive) {
    /* The injected Stop must reach the firmware, also when Stop is the key
    ** that asks. */
    passstoptick = now + HOLD_AFTER_CLOSE;
    ArmPlaybackDelete(inode, fsize, DeleteFolder, DeleteFileName, 1);
    TMS_Hdd_StopTs();
    ClosePlaybackDialog();
  } else if (key == RKEY_Exit) {
    CloseQuestion(QUESTION_PLAYBACK);
  }
  return 0;
}

/* ---- The list window's closing keys -------------------------------------- */

/* Exit or the activation key in the list window: steps back out of the
** settings page, an open confirmation or the move-target mode, or closes
** the window; then holds keys back for a second. */
static void CloseByKey(void) {
  if (menuisActive) {
    SelectLine(0);
    SaveOptions();
    HideWindow();
    TAP_Osd_Sync();
  } else if (ListQuestion() >= 0) {
    CloseQuestion(ListQuestion());
    DisplayWindow(selecteditem);
  } else if (moveisActive) {
    ChooseMoveTarget(0);
    DisplayWindow(selecteditem);
  } else {
    HideWindow();
    TAP_Osd_Sync();
  }
  nowhitetick = TAP_GetTick() + HOLD_AFTER_CLOSE;
}

/* A key while the list window is open: Exit and the activation key close
** it, the list keys act, Stop during a passed-on stop goes to the firmware.
** Returns the key to hand on to the firmware, 0 when it was consumed. */
static dword ListWindowKey(dword key) {
  if (key == RKEY_Exit || (key == RKEY_Norm_White && nowhitetick == 0)) {
    CloseByKey();
    return 0;
  }
  if (ListWindowKeys(key)) return key;
  if (key == RKEY_Stop && passstoptick) {
    TAP_EnterNormal();
    return key;
  }
  return 0;
}

/* ---- The routing --------------------------------------------------------- */

dword KeyEvent(dword key) {
  int playing = myplayinfo.playMode != PLAYMODE_NONE;

  /* 1: any key ends the screensaver and still acts. */
  if (mp3isActive) HideMP3Screensaver();

  /* 2: the activation key and the hold after opening or closing. */
  if (plainview || isActive) {
    if (nowhitetick) {
      whitekey = WHITE_NONE;
      return 0;
    }
    if (key == RKEY_Short_White && !playing && !isActive) {
      whitekey = WHITE_SHORT;
      return 0;
    }
    if (key == RKEY_Long_White && !playing && !isActive) {
      whitekey = WHITE_LONG;
      return 0;
    }
    if (whitekey && key != RKEY_Norm_White) whitekey = WHITE_NONE;
  }

  /* 3: outside plain view only the activation key itself is held. */
  if (!plainview && !isActive && key == RKEY_Norm_White && nowhitetick) return 0;

  /* 4: no activation while a move runs. */
  if (copytick) whitekey = WHITE_NONE;

  /* 5: a forced pause lets only its own keys through. */
  if (CurrentState == FORCED_PAUSE && key != RKEY_Stop && key != RKEY_Pause && key != RKEY_Play)
    return 0;

  /* 6 */
  if (firmwarefilelist) FileListKey(key);

  /* 7: keys the program has no reason to look at. */
  if (!plainview && !isActive && !dialog_a_isActive && !dialog_b_isActive && !dialog_c_isActive &&
      !parentalisActive)
    return key;

  /* 8: mute stays the firmware's, whatever is shown. */
  if (key == RKEY_Mute) return key;

  /* 9, 10: these windows take every key. */
  if (parentalisActive) {
    ParentalKey(key);
    return 0;
  }
  if (fullinfo) {
    ExtInfoKey(key);
    return 0;
  }

  /* 11 */
  dword result;
  if (PlaybackKeys(key, &result)) return result;

  /* 12, except while a confirmation waits for its answer. */
  if (key == RKEY_Menu && isActive && !dialog_b_isActive && !dialog_c_isActive &&
      !dialog_d_isActive)
    MenuKey();

  /* 13: the activation key opens the list during playback. */
  if (key == RKEY_Norm_White && playing && !isActive && klplayactivate == 1 && nowhitetick == 0 &&
      copyisActive == 0) {
    OpenListDuringPlayback();
    return 0;
  }

  /* 14 */
  if (!isActive) return PlaybackDeleteKey(key);

  /* 15 */
  return ListWindowKey(key);
}
