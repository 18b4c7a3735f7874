/*
** The idle event: the program's clock.
**
** The firmware sends idle events many times a second; each one runs the
** periodic work in a fixed order and never waits.  The order is part of
** the behaviour: the activation key is acted on only after the recording
** slots were looked at, so that a recording that just began already moves
** the cursor of the recordings list to its end; and the selected name
** scrolls only after everything that may have closed or redrawn the list
** window.  The steps belong to the subsystems that arm their timers; the
** places of those still to come are marked below.
**
** A timer holds the tick at which it acts, 0 while it is off.  A timer has
** "passed" when the tick count is greater than it and is "reached" when the
** tick count is greater or equal; all comparisons are unsigned.
*/
#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"

TYPE_RecInfo myrecinfo;                        /* the recording slot read last */
int reca, recb, recc, recd;                    /* slots 0..3 recording at this idle event */
static int prereca, prerecb, prerecc, prerecd; /* the same at the previous idle event */

#define PREVIEW_HOLD 100 /* the preview mark outlasts a recording by a second */

/* Looks at the recording slots.  A recording that begins while the list
** window is closed makes the next opening of the recordings list (with
** dataonend) start on its last line, where the new recording is. */
static void WatchRecordingSlots(void) {
  int *now[4] = {&reca, &recb, &recc, &recd};
  int *before[4] = {&prereca, &prerecb, &prerecc, &prerecd};
  int slots = fourrecs == 1 ? 4 : 2;
  for (int slot = 0; slot < 4; slot++) {
    *now[slot] = 0;
    if (slot >= slots) continue;
    TAP_Hdd_GetRecInfo((byte)slot, &myrecinfo);
    if ((myrecinfo.recType == RECTYPE_NORMAL || myrecinfo.recType == RECTYPE_TIMESHIFT) &&
        myrecinfo.handle != 0)
      *now[slot] = 1;
  }
  for (int slot = 0; slot < 4; slot++) {
    if (*now[slot] && !*before[slot] && !isActive && dataonend == 1) firsttimedatafiles = 1;
    *before[slot] = *now[slot];
  }
}

dword IdleEvent(dword param1) {
  dword now = TAP_GetTick();

  /* Here come the link's messages and timers. */

  /* The PIN prompt takes digits again three seconds after a wrong PIN. */
  ParentalTimer();

  /* Here come the lost presence, the link status box, the infrared command
  ** and the catalogue refresh. */

  /* The message line's ten seconds. */
  if (debugtick && now >= debugtick) HideLog();

  /* The holds of the Stop key and of the keys after activation. */
  if (passstoptick && now >= passstoptick) passstoptick = 0;
  if (nowhitetick && now >= nowhitetick) nowhitetick = 0;

  /* Here comes the download monitor. */

  /* The preview mark lasts while a recording plays and a second after. */
  if (screenshottick) {
    if (myplayinfo.playMode == PLAYMODE_PLAYING)
      screenshottick = now + PREVIEW_HOLD;
    else if (now >= screenshottick)
      screenshottick = 0;
  }

  /* Here come the forced pause, the buffer watchdog and the play-all list
  ** with the screensaver. */

  /* A background move is looked at once a second. */
  if (copytick && now > copytick) MoveProgress();

  PlaybackSample();

  WatchRecordingSlots();

  ActivationStep();

  StartSequence();

  /* Here comes the buffer check of a peer recording. */

  ResumeJump();

  /* A file that began to play and cannot be examined ends the idle event. */
  if (!PlaybackChange()) return 0;

  /* Not over the delete confirmations or the extended information. */
  if (scrolltick && now > scrolltick && now > scrollwaittick && isActive && !dialog_b_isActive &&
      !dialog_c_isActive && !fullinfo)
    ScrollSelectedName();

  /* The file whose playback was stopped for deleting goes two seconds later. */
  if (deletetick && now > deletetick) DelayedDelete();

  PlaybackRemember();
  return param1;
}
