/*
** The application shell, the top layer: start-up, the event handler, the
** routing of keys, the idle event, and the tracking of what plays.  The
** layers below report what happened; the shell decides what follows and
** what is drawn.
**
** Files: shell/main.cpp (TAP_Main, TAP_EventHandler and the exit work),
** shell/events.cpp (the firmware state of every event, the hide and
** restore event, the commands of event 0xB00), shell/keys.cpp (the routing
** of a key through the windows and modes), shell/listkeys.cpp (the keys of
** the list window, its settings page and the PIN prompt), shell/activation.cpp (the
** activation key and the opening of the list window), shell/idle.cpp (the
** idle event), shell/playback.cpp (tracking of the playing item),
** shell/forcepause.cpp (the forced pause).
*/
#ifndef KINOLANE_SHELL_SHELL_H
#define KINOLANE_SHELL_SHELL_H

#include <stdint.h>

#include "base/base.h"
#include "platform/keys.h"
#include "platform/tap.h"

/* ---- Firmware state (events.cpp) ---------------------------------------- */

extern int plainview;        /* 1: live picture, no firmware menu */
extern int firmwarefilelist; /* 1: the firmware's own file list is open */

/* Reads the firmware state into fwstate, plainview and firmwarefilelist;
** in the firmware's file list also re-arms filelisttick and keepupdated. */
void SampleFirmwareState(void);

/* The hide and restore event (0x500): second parameter 0 closes the list
** window, remembering it when it was shown; 1 reopens a window closed so. */
void HideOrRestoreList(dword param2);

/* Carries out command cmd of event 0xB00 and returns its result. */
dword TapCommand(dword cmd);

/* ---- Key routing (keys.cpp) -------------------------------------------- */

#define PREVIEW_HOLD 100 /* the preview mark lasts a second after its key or recording */

/* The key codes are the receiver's (platform/keys.h); the activation
** key's codes depend on the model (base/options.cpp). */

/* The windows a key may meet keep their flags themselves (osd/osd.h,
** osd/windows.h). */
extern dword passstoptick; /* while set, Stop in the list window goes on to the firmware */

/* Lets Stop go on to the firmware for the next second (passstoptick): the
** Stop the program injects to end a playback is not taken for a key of
** its own. */
void PassStop(void);

/* Routes key through the windows and modes in their fixed order and
** returns it for the firmware to act on, or 0 when the program consumed
** it.  A key may act in several stages before one ends the routing. */
dword KeyEvent(dword key);

/* ---- List window keys (listkeys.cpp) ------------------------------------ */

/* A key while the PIN prompt is shown: digits build the PIN, the fourth
** compares it with devicepin and on a match closes the prompt and requests
** the start of the selected line (closing the list window); a wrong PIN
** shows its message and refuses digits for three seconds.  Exit closes the
** prompt; every other key is ignored. */
void ParentalKey(dword key);

/* Idle step: once the three seconds after a wrong PIN have passed, clears
** pintick and shows the empty prompt again. */
void ParentalTimer(void);

/* The menu key with the list window shown: opens the settings page, or
** leaves it, reloading the current list and saving the options. */
void MenuKey(void);

/* The keys of the open list window besides closing it (Exit and the
** activation key) and Stop: selection and paging, the lists and areas,
** folders, starting, the confirmations, sorting and the settings rows.
** Returns 1 when the key goes back to the firmware (the archive key). */
int ListWindowKeys(dword key);

/* ---- Extended information keys (infokeys.cpp) -------------------------- */

/* The info key on a recording's line: shows the first page of its
** extended information. */
void OpenExtInfo(void);

/* A key while the extended information is shown: info pages on and closes
** after the last page, down and up page, Exit closes; the others do
** nothing. */
void ExtInfoKey(dword key);

/* ---- Activation (activation.cpp) ---------------------------------------- */

/* The pending press of the activation key (whitekey). */
#define WHITE_NONE 0
#define WHITE_LONG 1
#define WHITE_SHORT 2

/* The press that opens the list window (klactivate); the other one starts
** the first quick-start item. */
#define KLACTIVATE_SHORT 0
#define KLACTIVATE_LONG 1

/* The list the list window opens at (activelist). */
#define ACTIVELIST_PREVIOUS 0   /* the one shown last */
#define ACTIVELIST_QUICKSTART 1 /* the quick-start list */
#define ACTIVELIST_RECORDINGS 2 /* the recordings */

extern int whitekey;           /* pending press: WHITE_NONE, WHITE_LONG, WHITE_SHORT */
extern int firsttimedatafiles; /* 1 until the recordings list was opened at its end */
extern dword nowhitetick;      /* while set, keys are held back and activation ignored */

#define KEYS_HOLD_AFTER_START 100 /* keys held back after a start: one second */

/* Holds keys back (nowhitetick) for at least ticks from now; a longer hold
** that runs already, such as the five seconds after the quick start of
** the activation key, is not shortened. */
void HoldKeys(dword ticks);

/* The activation step of the idle event: acts on a pending press of the
** activation key (whitekey) and clears it.  By klactivate the press opens
** the list window, by activelist on the quick-start list, the previous
** list or the recordings, or requests the start of the first quick-start
** item (the PIN prompt first when it is locked). */
void ActivationStep(void);

/* The selection last shown in the folder view of area (AREA_RECORDINGS
** to AREA_PEER). */
int AreaSelection(int area);

/* The name of area (AREA_QUICKSTART to AREA_PEER) in the debug log:
** "Playlist", the root folder's name of a media area, or the link's. */
const char *AreaName(int area);

/* The folder a view of area opens at when none is remembered: the area's
** root, RECORDINGS_FOLDER for the peer's recordings. */
const char *ViewRoot(int area);

/* Reads the quick-start list (ReadListe, its result); while the peer's
** items are wanted, the peer's list is fetched over the link first
** (FetchPeerList). */
int ReadQuickStartList(void);

/* Reads the folder view of folder for the current area (ReadFileListe);
** the peer's catalogue is fetched over the link first (TMSGet). */
void ReadFolderView(const char *folder);

/* Reads the folder view of openfolder for the current area and selects the
** area's remembered line; the recordings open on their last line once
** after a recording began (or at the first opening) when dataonend asks
** for it.  The selection maxfiles stands for the last line: DisplayWindow
** limits it. */
void ReadAreaList(void);

/* Reads the lines of the current list: the quick-start list (ReadListe,
** whose result is returned), or the folder view of the current area by
** ReadAreaList, after making folder its open folder (the area's root when
** folder is empty; 0 keeps openfolder, RECORDINGS_FOLDER when it is
** empty).  With guard 1 the peer's recordings stay without lines, the
** first one selected, while the peer is not connected, so that no
** catalogue is fetched; guard 0 reads them all the same.  Returns 1 for a
** folder view.  Draws nothing. */
int LoadCurrentList(const char *folder, int guard);

/* Reloads the open list window after a playback ended, by activelist: the
** current list, the quick-start list, or the recordings; then redraws it. */
void ReloadListWindow(void);

/* Opens the list window while something plays (the plain activation key
** during playback), by activelist, after storing the running playback. */
void OpenListDuringPlayback(void);

/* ---- Idle event (idle.cpp) ---------------------------------------------- */

/* The periodic work of one idle event; returns the event's result. */
dword IdleEvent(dword param1);

/* ---- Playback tracking (playback.cpp) ----------------------------------- */

extern char filename[128];  /* name of the playing file; "" when none */
extern int writetotalblock; /* total length for the next list write */
extern int templastblock;   /* position at the previous idle event */
extern int tempplaymode;    /* play mode at the previous idle event */
extern int inode;           /* identity of the playing file, 0 until found */
extern int64_t fsize;
extern char DeleteFolder[1024];  /* folder of the playing file, for the list write */
extern char DeleteFileName[128]; /* name of the playing file, for the list write */
extern int dowrite;              /* 1: the playing file is known and may be listed */
extern char thumbname[100];      /* "%d%lld.bin" of inode and fsize; NO_THUMB while none */
extern dword screenshottick;     /* preview mark: the playback's end is not listed */
extern dword filelisttick;       /* while the firmware file list is open: now + 300 */

/* The run-time test: 1 when the playback began long enough ago to be
** listed, by storeshortplayed (1: 101 ticks or more, 0: more than 3000). */
int WatchedLongEnough(void);

/* Writes the running playback's position to the list file without ending
** its tracking (the list window opened during playback), and takes its
** thumbnail; nothing when it has not run long enough. */
void StoreRunningPlayback(void);

/* When line e is the file that plays, stops its playback and arms its
** delete two seconds later (ArmPlaybackDelete), letting the injected Stop
** go on to the firmware; 1 then.  0 for any other line and for none. */
int StopToDelete(const struct ListEntry *e);

/* The thumbnail that Stop and OK take of a playback watched long enough. */
void ThumbnailOnKey(void);

/* Idle step: samples what plays; near the end of a media file starts its
** next part.  Resets the sample and closes the playback delete dialog while
** nothing plays. */
void PlaybackSample(void);

/* Starts the peer's recording e over the link (StartExternalPlayback);
** once its buffering began, the playback to come is the buffer folder's
** (DeleteFolder), which keeps the buffer's download.  1 when it began. */
int StartPeerRecording(struct ListEntry *e);

/* Idle step: the end of a playback (or another file in its place) with the
** list write and the reload of an open list window, and the begin of one
** with the identification of its file half a second later.  0 when the
** playing file could not be examined: the idle event ends then. */
int PlaybackChange(void);

/* Idle step: remembers this idle event's sample for the next one. */
void PlaybackRemember(void);

/* ---- Forced pause (forcepause.cpp) -------------------------------------- */

/* 0 nothing plays, 1 playing, 2 paused by the firmware, 3 forced pause. */
extern int CurrentState;
#define FORCED_PAUSE 3 /* CurrentState of a forced pause */
extern int bpt;        /* position at the last speed sample */
extern dword bpta;     /* estimated advance of the playback per second */
extern dword bpttick;  /* next speed sample; 0: none taken yet */

/* The forced pause's keys on a running playback.  Pause on a normally
** running playback, while forcepause is on, starts the forced pause (1)
** for a recording without
** navigation file or with an encryption flag other than 0 and 2, and for
** the live recording of the current service when its flag is not 0;
** otherwise it marks the firmware's pause (CurrentState 2) and goes on.
** Pause or play during the forced pause resumes it (1).  Stop during it
** ends the display (unless Stop asks the delete question) and goes on.
** 1 when the key is consumed. */
int ForcedPauseKey(dword key);

/* Idle step: the end of a forced pause with the jump back, the state
** changes, the display and hold of the forced pause (all only with
** forcepause), and the still picture after the pause until a live picture
** shows. */
void ForcedPauseIdle(void);

/* Idle step of the playback sample: once a second, while a playback runs
** normally, the estimate of its advance per second. */
void ForcedPauseSpeedSample(void);

/* Another file plays: the speed estimate starts again and a forced pause
** still shown ends. */
void ForcedPauseFileChanged(void);

/* A playback ended: when a forced pause was shown within the last second,
** its position replaces the hidden playback's in templastblock. */
void ForcedPausePlaybackEnded(void);

/* The program stops: during a forced pause the pause position, not where
** the hidden playback has got to, goes into templastblock to be stored. */
void ForcedPauseExit(void);

#endif
