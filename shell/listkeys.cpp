/*
** The keys of the list window, its settings page and the PIN prompt.
**
** While the list window is shown the program owns the remote control.  The
** cursor keys move the selection (wrapping at both ends, nine lines a page
** with left and right), the list keys cycle through the quick-start list
** and the folder views of the media areas, OK opens folders and starts
** files so that they resume where they stopped, Play starts them from
** their beginning, and the other keys open the confirmation dialogs.  On
** the settings page the same cursor keys choose a row and step its option.
** Keys never start playback themselves: they set the start request
** (restart and its companions) and close the window, and the next idle
** event carries the start out.
**
** A locked item (cryptFlag 8 or more) asks for the receiver's PIN first;
** the digits are collected here while the prompt is shown, and after a
** wrong PIN further digits are refused for three seconds.  A recording of
** the peer has its lock flag learned from the peer first.
**
** The key blocks are examined in a fixed order and several may act on one
** key: an up or down key first closes an open delete question and then
** still moves the selection.  Deleting and moving are in
** media/fileops.cpp, downloading from the peer in link/remote.cpp.
*/
#include <assert.h>
#include <string.h>

#include "assets/assets.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "shell/shell.h"

static int pincode;   /* the PIN digits typed so far, as a decimal number */
static int pindigit;  /* how many PIN digits were typed, 0..4 */
static dword pintick; /* digits are refused until this tick after a wrong PIN; 0: off */

/* 1 while the PIN prompt was opened by Play, so that the item starts from
** its beginning once the PIN is right, as it would have without a lock. */
static int pinfromstart;

#define PIN_HOLD 300 /* three seconds without digits after a wrong PIN */
#define PAGE_STEP 9  /* lines a left or right key moves */

/* ---- Playlists ----------------------------------------------------------- */

/* Loads the playlist of the selected line and lets the play-list player
** start its entries from the next idle event on; 0 when it holds none. */
static int StartPlaylist(const ListEntry *e) {
  ReadM3UListe(e->folder, e->fileName);
  return BeginPlayList(PLAYMODE_MP3);
}

/* ---- Helpers ------------------------------------------------------------- */

/* 1 when line e is a file line. */
static int IsFile(const ListEntry *e) { return IsFileKind(e->kind); }

/* Requests the start of the selected line and closes the window; a line
** without inode is not started. */
static void RequestStart(const ListEntry *e) {
  int peer = filelistisActive == AREA_PEER || IsPeerLine(e);
  RequestStartOf((e->inode != 0 ? START_LINE : 0) | (peer ? START_PEER : 0));
  HideWindow();
  if (process != 0) Killit();
}

/* 1 while one of the list window's confirmations is open. */
static int IsDialogOpen(void) { return ListQuestion() >= 0; }

/* Closes the open confirmation and redraws the list under it. */
static void CloseDialog(void) {
  CloseQuestion(ListQuestion());
  DisplayWindow(selecteditem);
}

/* ---- PIN prompt ---------------------------------------------------------- */

void ParentalKey(dword key) {
  if (key < RKEY_0 || key > RKEY_0 + 9) {
    if (key == RKEY_Exit) {
      HideParentalWindow();
      pindigit = 0;
      pincode = 0;
      pinfromstart = 0;
    }
    return;
  }
  if (pintick) return;
  assert(pindigit >= 0 && pindigit < PIN_DIGITS);
  int weight = 1;
  for (int i = pindigit; i < PIN_DIGITS - 1; i++) weight *= 10;
  pincode += (int)(key - RKEY_0) * weight;
  pindigit++;
  if (pindigit < PIN_DIGITS) {
    DisplayParentalWindow(pindigit);
    return;
  }
  if (pincode == (int)devicepin) {
    HideParentalWindow();
    pindigit = 0;
    pincode = 0;
    if (pinfromstart) RequestStartOf(START_FROM_BEGINNING);
    pinfromstart = 0;
    ListEntry *e = SelectedLine(maxfiles);
    if (e) RequestStart(e);
    return;
  }
  pintick = TAP_GetTick() + PIN_HOLD;
  pincode = 0;
  pindigit = 0;
  DisplayParentalWindow(-1);
}

void ParentalTimer(void) {
  if (!pintick || TAP_GetTick() < pintick) return;
  pintick = 0;
  if (parentalisActive) DisplayParentalWindow(0);
}

/* A recording of the peer's list, or of the peer's in the quick-start
** list, has its lock flag learned from the peer before it is started, and
** the line shows it; other lines are left. */
static void LearnLock(ListEntry *e) {
  if (filelistisActive != AREA_PEER && !IsPeerLine(e)) return;
  word before = e->cryptFlag;
  if (LearnPeerLock(e) != before) DisplayWindow(selecteditem);
}

/* Asks for the PIN of the selected line; fromStart 1 when Play asked. */
static void AskPin(int fromStart) {
  pinfromstart = fromStart;
  DisplayParentalWindow(0);
}

/* ---- Settings page ------------------------------------------------------- */

/* Steps the option of the selected row by step (-1 or 1), as its row in
** settingsrows says. */
static void StepOption(int step) {
  assert(step == -1 || step == 1);
  int row = selecteditem;
  if (row < 0 || row >= activeoptions) return;
  StepSettingsRow(row, step);
  if (row == ROW_DOMEDIA && domedia == 0 && filelistisActive == AREA_MEDIA)
    OpenArea(AREA_QUICKSTART, 0);
  if (row == ROW_DATAONEND) firsttimedatafiles = dataonend;
  /* The link's option lives in its settings file, which an older program
  ** reads without harm. */
  if (row == ROW_CONTINUE && HDD_ChangeDir(SETTINGS_FOLDER)) SaveINI();
  DisplayWindow(selecteditem);
}

void MenuKey(void) {
  if (!menuisActive) {
    OpenSettingsPage(1);
    return;
  }
  CloseSettingsPage();
  /* The folder views reopen at their area's root folder. */
  LoadCurrentList(ViewRoot(filelistisActive), 1);
  if (filelistisActive == AREA_QUICKSTART) SelectLine(0);
  DisplayWindow(selecteditem);
  SaveOptions();
}

/* ---- List window --------------------------------------------------------- */

/* 1 for the key up, down, left or right, or the key that acts as it. */
static int IsUp(dword key) { return key == RKEY_Up || key == RKEY_ChUp; }
static int IsDown(dword key) { return key == RKEY_Down || key == RKEY_ChDown; }
static int IsLeft(dword key) { return key == RKEY_Left || key == RKEY_VolDown; }
static int IsRight(dword key) { return key == RKEY_Right || key == RKEY_VolUp; }

/* Next or previous list: the quick-start list and the areas 1 to 3, and
** the peer's recordings while a link is set up and the peer answers or can
** be switched on. */
static void SwitchList(int step) {
  ChooseMoveTarget(0);
  if (connectisActive) HideConnectWindow();
  PageToTop();
  int last = ipaddress[0] && (connected || blasteripaddress[0]) ? AREA_PEER : AREA_MUSIC;
  int area = filelistisActive + step;
  if (area > last) area = 0;
  if (area < 0) area = last;
  OpenArea(area, 0);
  LogPrint("\r\nChange to: %s\r\n", AreaName(area));
  const char *remembered = area == AREA_RECORDINGS ? prevdataopenfolder
                           : area == AREA_MEDIA    ? prevmediaopenfolder
                           : area == AREA_MUSIC    ? prevmp3openfolder
                                                   : prevextopenfolder;
  LoadCurrentList(remembered, 1);
  if (area == AREA_QUICKSTART) SelectLine(prevselected);
  DisplayWindow(selecteditem);
  TAP_Osd_Sync();
}

/* Play: the selected file from its beginning, or a folder of areas 1 to 3
** as a play-all list. */
static void PlayKey(void) {
  ListEntry *e = SelectedLine(maxfiles);
  if (!e) return;
  if (pauseisActive) {
    CurrentState = 0;
    HidePause();
  }
  if (IsFile(e)) {
    ClearPlayList();
    LearnLock(e);
    if (e->cryptFlag >= LOCKED_CRYPTFLAG) {
      AskPin(1);
    } else {
      if (e->inode != 0) RequestStartOf(START_FROM_BEGINNING);
      RequestStart(e);
    }
  } else if (e->kind == ENTRY_FOLDER && filelistisActive >= AREA_RECORDINGS &&
             filelistisActive <= AREA_MUSIC) {
    char path[FOLDER_PATH_SIZE];
    FolderOfLine(e, path, sizeof path);
    PlayAllFolder(path, filelistisActive);
    HideWindow();
  }
}

/* OK on a line: answers an open confirmation, starts a file so that it
** resumes, opens a folder, or goes up to the parent folder. */
static void OkKey(void) {
  /* The shutdown question is about the peer, not about a line: it is
  ** answered also while the peer's list is empty. */
  if (dialog_d_isActive) {
    if (dialogtoggle == 1) SendPeerShutdown();
    CloseDialog();
    return;
  }
  ListEntry *e = SelectedLine(maxfiles);
  if (!e) return;
  if (dialog_b_isActive) {
    if (dialogtoggle == 1 && !StopToDelete(e)) DeleteSelectedFile();
    CloseDialog();
  } else if (dialog_c_isActive) {
    if (dialogtoggle == 1) {
      RemovefromListe(e->inode, e->size);
      KeepSelectionOnce();
      ReadQuickStartList();
    }
    CloseDialog();
  } else if (!menuisActive) {
    if (pauseisActive) {
      CurrentState = 0;
      HidePause();
    }
    if (IsFile(e)) {
      ClearPlayList();
      LearnLock(e);
      if (e->kind == ENTRY_MUSIC && TMS_StrEndsWith(e->fileName, ".m3u")) {
        StartPlaylist(e);
      } else if (e->cryptFlag >= LOCKED_CRYPTFLAG) {
        AskPin(0);
      } else {
        if (e->kind == ENTRY_RECORDING_NOW) RequestStartOf(START_RUNNING);
        RequestStart(e);
      }
    } else if (e->kind == ENTRY_FOLDER) {
      char path[FOLDER_PATH_SIZE];
      FolderOfLine(e, path, sizeof path);
      OpenFolder(path);
      SelectLine(0);
      ReadFolderView(openfolder);
      DisplayWindow(selecteditem);
    } else {
      char left[FOLDER_PATH_SIZE];
      strcpy(left, openfolder);
      OpenFolder(e->folder);
      SelectLine(filelistisActive == AREA_PEER ? ExtPosofFolder(left) : PosofFolder(left));
      ReadFolderView(openfolder);
      DisplayWindow(selecteditem);
    }
  }
}

/* The move key: the delete question of a quick-start line, a move in the
** folder views, a download from the peer. */
static void MoveOrDeleteEntryKey(void) {
  ListEntry *e = SelectedLine(maxfiles);
  if (!e) return;
  if (filelistisActive == AREA_QUICKSTART) {
    /* A line of the peer's is the peer's list's, which is only read. */
    if (menuisActive || IsPeerLine(e)) return;
    AskQuestion(QUESTION_ENTRY);
  } else if (filelistisActive <= AREA_MUSIC) {
    if (e->kind != ENTRY_RECORDING_NOW) MoveKey();
  } else if (filelistisActive == AREA_PEER && !folderselected) {
    Download(ipaddress, e->folder, e->fileName, e->size);
    DisplayWindow(selecteditem);
  }
}

/* The sort key in a folder view: name order and date order swap. */
static void SortKey(void) {
  ToggleSortByDate();
  SaveOptions();
  SelectLine(0);
  PageToTop();
  for (int area = AREA_RECORDINGS; area <= AREA_PEER; area++) ForgetAreaSelection(area);
  ReadFolderView(openfolder);
  DisplayWindow(0);
}

/* Up: selects the line or settings row before the selected one, from the
** first the last, passing over a row without effect; redraws. */
static void UpKey(void) {
  int s = selecteditem - 1;
  if (menuisActive) {
    if (s < 0) s = activeoptions - 1;
    if (RowWithoutEffect(s)) s--;
  } else if (s < 0) {
    s = moveisActive ? foldercount - 1 : maxfiles - 1;
  }
  SelectLine(s < 0 ? 0 : s);
  DisplayWindow(selecteditem);
}

/* Down: selects the line or settings row after the selected one, after the
** last the first, passing over a row without effect; redraws. */
static void DownKey(void) {
  int s = selecteditem + 1;
  if (menuisActive) {
    if (s >= activeoptions) s = 0;
    if (RowWithoutEffect(s)) s++;
  } else if (s >= (moveisActive ? foldercount : maxfiles)) {
    s = 0;
  }
  SelectLine(s);
  DisplayWindow(selecteditem);
}

/* Left and right: step the option, swap the marked answer, or page. */
static void SideKey(int step) {
  if (menuisActive) {
    StepOption(step);
  } else if (IsDialogOpen()) {
    ToggleAnswer(ListQuestion());
  } else if (step < 0) {
    SelectLine(selecteditem - PAGE_STEP < 0 ? 0 : selecteditem - PAGE_STEP);
    DisplayWindow(selecteditem);
  } else {
    int s = selecteditem + PAGE_STEP;
    if (moveisActive && s > foldercount - 1) s = foldercount - 1;
    SelectLine(s);
    DisplayWindow(selecteditem);
  }
}

/* The keys an open confirmation answers to.  Every other key would change
** the list or the line under the question, and OK would then answer it for
** another line than the one asked about. */
static int IsDialogKey(dword key) {
  return IsUp(key) || IsDown(key) || IsLeft(key) || IsRight(key) || key == RKEY_Ok ||
         key == RKEY_Archive;
}

int ListWindowKeys(dword key) {
  assert(filelistisActive >= AREA_QUICKSTART && filelistisActive <= AREA_PEER);
  assert(maxfiles >= 0 && maxfiles <= LIST_LINES);
  if (IsDialogOpen() && !IsDialogKey(key)) return 0;
  ListEntry *e = SelectedLine(maxfiles);

  if ((IsUp(key) || IsDown(key)) && (dialog_b_isActive || dialog_c_isActive)) CloseDialog();

  if (key == RKEY_Archive) {
    /* The shutdown question too: it would stay on the screen over the
    ** firmware's file list, with no key left that reaches it. */
    if (IsDialogOpen()) CloseDialog();
    HideWindow();
    TAP_Osd_Sync();
    return 1;
  }

  if (key == RKEY_NextList) SwitchList(1);
  if (key == RKEY_PrevList) SwitchList(-1);

  if (key == RKEY_Play && !menuisActive) PlayKey();

  if (key == RKEY_Info && e && e->kind == ENTRY_RECORDING && !menuisActive &&
      filelistisActive != AREA_PEER && !fullinfo)
    OpenExtInfo();

  if (key == RKEY_Ok) OkKey();

  if (key == RKEY_Move) MoveOrDeleteEntryKey();

  if (key == RKEY_Reset &&
      (filelistisActive == AREA_RECORDINGS || filelistisActive == AREA_MEDIA) && e &&
      e->kind != ENTRY_RECORDING_NOW) {
    RemovefromListe(e->inode, e->size);
    KeepSelectionOnce();
    ReadFolderView(openfolder);
    DisplayWindow(selecteditem);
  }

  if (key == RKEY_Blue) {
    if (filelistisActive == AREA_PEER) {
      RequestPeerRefresh();
    } else if (e && IsFile(e) && e->kind != ENTRY_RECORDING_NOW && !menuisActive &&
               !IsPeerLine(e)) {
      AskQuestion(QUESTION_FILE);
    }
  }

  if (key == RKEY_Sat && filelistisActive == AREA_PEER) {
    if (connected) {
      AskQuestion(QUESTION_PEER);
    } else if (ipaddress[0] && blasteripaddress[0]) {
      RequestPeerPower();
    }
  }

  if (key == RKEY_Sort && filelistisActive != AREA_QUICKSTART) SortKey();

  if (IsUp(key)) UpKey();
  if (IsDown(key)) DownKey();
  if (IsLeft(key)) SideKey(-1);
  if (IsRight(key)) SideKey(1);
  return 0;
}
