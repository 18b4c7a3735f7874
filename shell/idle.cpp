/*
** The idle event: the program's clock.
**
** The firmware sends idle events many times a second; each one runs the
** periodic work in a fixed order and never waits.  The order is part of
** the behaviour: the activation key is acted on only after the recording
** slots were looked at, so that a recording that just began already moves
** the cursor of the recordings list to its end; and the information panel
** of a line the cursor moved to is drawn, and the selected name scrolls,
** only after everything that may have closed or redrawn the list window.
** The steps belong to the subsystems that arm their timers.
**
** A timer holds the tick at which it acts, 0 while it is off.  A timer has
** "passed" when the tick count is greater than it and is "reached" when the
** tick count is greater or equal; all comparisons are unsigned.
*/
#include <assert.h>
#include <string.h>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "shell/shell.h"

static int recording[REC_SLOTS_MAX]; /* slot recorded at the last idle event */

#define CATALOGUE_PERIOD 30000 /* five minutes between walks of the recordings */

/* Looks at the recording slots.  A recording that begins while the list
** window is closed makes the next opening of the recordings list (with
** dataonend) start on its last line, where the new recording is.  Slots
** the receiver lacks stay 0. */
static void WatchRecordingSlots(void) {
  int slots = RecordingSlots();
  assert(slots >= 0 && slots <= REC_SLOTS_MAX);
  for (int slot = 0; slot < slots; slot++) {
    TYPE_RecInfo rec;
    TAP_Hdd_GetRecInfo((byte)slot, &rec);
    int on = (rec.recType == RECTYPE_NORMAL || rec.recType == RECTYPE_TIMESHIFT) && rec.handle != 0;
    if (on && !recording[slot] && !isActive && dataonend == 1) firsttimedatafiles = 1;
    recording[slot] = on;
  }
}

/* 1 while the list window shows the peer's catalogue. */
static int PeerShown(void) { return isActive && filelistisActive == AREA_PEER; }

/* Opens "/DataFiles" of the peer's catalogue again at its first line,
** fetched anew. */
static void ReloadPeerView(void) {
  ForgetPeerCatalogue();
  OpenFolder(RECORDINGS_FOLDER);
  ReadFolderView(openfolder);
  SelectLine(0);
  ForgetAreaSelection(AREA_PEER);
}

/* The peer wants a fresh catalogue: rebuild it even when nothing changed,
** so that the index is written again, and say so. */
static void WalkForPeer(void) {
  OpenFolder(RECORDINGS_FOLDER);
  if (isActive) HideWindow();
  OpenArea(AREA_RECORDINGS, 0);
  WalkRecordings(1);
  SelectLine(prevfldataselected);
  AnswerPeerRefresh();
}

/* Acts on what the link's receive step reported, in the order the kinds
** of message are taken. */
static void OnLinkReport(int happened) {
  if (happened & LINK_PEER_CAME) {
    if (PeerShown()) {
      ReloadPeerView();
      DisplayWindow(selecteditem);
    } else {
      DisplayConnectWindowAWhile(STATUS_CONNECTED, TAP_GetTick());
    }
  }
  if (happened & LINK_WALK_ASKED) WalkForPeer();
  if (happened & LINK_PEER_REFRESHED) {
    ReloadPeerView();
    HideConnectWindow();
    DisplayWindow(selecteditem);
  }
  if (happened & LINK_KEEP_AWAKE) TAP_GenerateEvent(EVT_KEY, RKEY_Activity, RKEY_Activity);
  if (happened & LINK_SWITCH_OFF) Shutdown(SHUTDOWN_STANDBY);
}

/* The peer has just been lost: its shutdown question closes, its
** catalogue view empties and the status box says so. */
static void OnPeerLost(void) {
  dword now = TAP_GetTick();
  if (dialog_d_isActive) CloseQuestion(QUESTION_PEER);
  if (PeerShown()) {
    EmptyLines();
    SelectLine(0);
    DisplayWindow(selecteditem);
  }
  DisplayConnectWindowAWhile(STATUS_DISCONNECTED, now);
}

dword IdleEvent(dword param1) {
  dword now = TAP_GetTick();

  /* One message of the peer, then the messages to it. */
  OnLinkReport(NetworkReceiveStep(PeerShown()));
  NetworkSendStep();

  /* The PIN prompt takes digits again three seconds after a wrong PIN. */
  ParentalTimer();

  if (PresenceLostStep()) OnPeerLost();

  ConnectWindowTimer(now);

  BlasterStep(now);

  /* The catalogue of the recordings is walked again five minutes after the
  ** last walk, and as soon as the firmware's file list, where recordings
  ** may have been renamed or deleted, is left; never under the list
  ** window, whose view the walk would overwrite. */
  if (keepupdated && now > keepupdated && !isActive && !firmwarefilelist) {
    WalkRecordings(0);
    WalkCatalogueAt(now + CATALOGUE_PERIOD);
  }

  /* The message line's ten seconds. */
  if (debugtick && now >= debugtick) HideLog();

  /* The holds of the Stop key and of the keys after activation. */
  if (passstoptick && now >= passstoptick) passstoptick = 0;
  if (nowhitetick && now >= nowhitetick) nowhitetick = 0;

  if ((lprocessnum > 0 || pendingdownloads > 0) && now > extdownloadtick) DownloadMonitor();

  /* The preview mark lasts while a recording plays and a second after. */
  if (screenshottick) {
    if (myplayinfo.playMode == PLAYMODE_PLAYING)
      screenshottick = now + PREVIEW_HOLD;
    else if (now >= screenshottick)
      screenshottick = 0;
  }

  ForcedPauseIdle();

  BufferWatchdog(myplayinfo.playMode == PLAYMODE_PLAYING &&
                 strcmp(DeleteFolder, BUFFER_FOLDER) == 0);

  /* The play-all list; the screensaver lasts only while one plays. */
  if (playlisttick && now > playlisttick) PlayListStep();
  if (playlisttick == 0 && mp3isActive) HideMP3Screensaver();

  if (scrsavertick && now > scrsavertick && !mp3update) MP3ScreensaverFade();

  /* A background move is looked at once a second. */
  if (copytick && now > copytick) MoveProgress();

  PlaybackSample();

  WatchRecordingSlots();

  ActivationStep();

  /* A recording of the peer starts over the link; StartSequence then
  ** ends the start request.  Keys wait a second after a start. */
  ListLine *peer = PeerStartLine();
  if (peer) StartPeerRecording(peer);
  if (StartSequence()) HoldKeys(KEYS_HOLD_AFTER_START);

  if (startexternalplayback == 1 && now > downloadtick) BufferCheck();

  ResumeJump();

  /* A file that began to play and cannot be examined ends the idle event. */
  if (!PlaybackChange()) return 0;

  /* The panel of a line the cursor moved to, once the keys are done. */
  if (DrawPendingPanel()) TAP_Osd_Sync();

  /* Not over the delete confirmations or the extended information. */
  if (scrolltick && now > scrolltick && now > scrollwaittick && isActive && !dialog_b_isActive &&
      !dialog_c_isActive && !fullinfo)
    ScrollSelectedName();

  /* The file whose playback was stopped for deleting goes two seconds later. */
  if (deletetick && now > deletetick) DelayedDelete();

  PlaybackRemember();
  return param1;
}
