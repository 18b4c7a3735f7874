/*
** The activation key: opening the list window, or starting the item
** watched last at once.
**
** The key routing only records a press of the activation key (whitekey: 1
** long, 2 short); the next idle event acts on it here, so that the key
** event itself stays short.  klactivate says which press opens the list
** window; the other one starts the first item of the quick-start list.
** activelist says which list opens: the one shown last, the quick-start
** list or the recordings.  After opening, nowhitetick holds every key back
** for a second, so that the rest of a held press cannot close the window
** again at once.
**
** While something plays, the plain activation key opens the list window
** directly from the key routing, after storing where the playback stands.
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

int whitekey;               /* pending press of the activation key: 0 none, 1 long, 2 short */
dword nowhitetick;          /* keys are held back until this tick; 0: off */
int firsttimedatafiles = 1; /* the recordings list was not opened at its end yet */

void HoldKeys(dword ticks) {
  dword hold = TAP_GetTick() + ticks;
  if (nowhitetick < hold) nowhitetick = hold;
}

#define HOLD_AFTER_OPEN 100     /* one second */
#define NOWHITE_AFTER_START 500 /* the activation key rests five seconds after a start */

int AreaSelection(int area) {
  assert(area >= AREA_RECORDINGS && area <= AREA_PEER);
  if (area == AREA_RECORDINGS) return prevfldataselected;
  if (area == AREA_MEDIA) return prevflmediaselected;
  if (area == AREA_MUSIC) return prevflmp3selected;
  return prevflextselected;
}

const char *ViewRoot(int area) {
  const char *root = AreaRoot(area);
  return root ? root : RECORDINGS_FOLDER;
}

int ReadQuickStartList(void) {
  FetchPeerList();
  return ReadListe();
}

void ReadFolderView(const char *folder) {
  if (filelistisActive == AREA_PEER) TMSGet(ipaddress);
  ReadFileListe(folder);
}

void ReadAreaList(void) {
  ReadFolderView(openfolder);
  if (filelistisActive == AREA_RECORDINGS && firsttimedatafiles == 1 && dataonend == 1) {
    firsttimedatafiles = 0;
    SelectLine(maxfiles); /* DisplayWindow makes it the last line */
  } else {
    SelectLine(AreaSelection(filelistisActive));
  }
}

int LoadCurrentList(const char *folder, int guard) {
  int area = filelistisActive;
  if (area == AREA_QUICKSTART) return ReadQuickStartList();
  if (folder) OpenFolder(folder[0] ? folder : ViewRoot(area));
  if (guard && area == AREA_PEER && !connected) {
    EmptyLines();
    SelectLine(0);
    return 1;
  }
  if (!openfolder[0]) OpenFolder(RECORDINGS_FOLDER);
  ReadAreaList();
  return 1;
}

/* The recordings list in the folder shown there last. */
static void OpenRecordings(void) {
  LogPrint("\r\nOpen: %s\r\n", AreaName(AREA_RECORDINGS));
  OpenArea(AREA_RECORDINGS, prevdataopenfolder[0] ? prevdataopenfolder : RECORDINGS_FOLDER);
  ReadAreaList();
}

const char *AreaName(int area) {
  assert(area >= AREA_QUICKSTART && area <= AREA_PEER);
  if (area == AREA_PEER) return LINK_NAME;
  const char *root = AreaRoot(area);
  return root ? root + 1 : "Playlist";
}

/* Notes in the debug log which list the window opens with. */
static void LogOpening(void) { LogPrint("\r\nOpen: %s\r\n", AreaName(filelistisActive)); }

/* Opens the list window at the list that activelist names. */
static void OpenList(void) {
  if (activelist == ACTIVELIST_PREVIOUS) {
    SelectLine(-1);
    EmptyLines();
    DisplayWindow(-1);
    LogOpening();
    /* An unreadable list file shows as an empty list, with the message
    ** ReadListe gave, instead of the waiting notice; without the peer
    ** there is no catalogue to show. */
    if (!LoadCurrentList(0, 1)) SelectLine(0);
  } else if (activelist == ACTIVELIST_QUICKSTART) {
    LogPrint("\r\nOpen: %s\r\n", AreaName(AREA_QUICKSTART));
    ReadQuickStartList();
    OpenArea(AREA_QUICKSTART, 0);
    SelectLine(prevselected);
  } else if (activelist == ACTIVELIST_RECORDINGS) {
    OpenRecordings();
  }
  DisplayWindow(selecteditem);
  nowhitetick = TAP_GetTick() + HOLD_AFTER_OPEN;
  whitekey = WHITE_NONE;
}

/* Requests the start of the first quick-start item, or asks for the PIN
** first when it is locked. */
static void QuickStart(void) {
  int read = ReadQuickStartList();
  SelectLine(0);
  /* When the list file cannot be read the lines are those of an earlier
  ** list, and none of them is the first quick-start item. */
  if (read && maxfiles > 0 && NewLastFiles[0].inode != 0) {
    if (NewLastFiles[0].cryptFlag < LOCKED_CRYPTFLAG) {
      RequestStartOf(START_LINE);
      nowhitetick = TAP_GetTick() + NOWHITE_AFTER_START;
    } else {
      DisplayParentalWindow(0);
    }
  }
  whitekey = WHITE_NONE;
}

void ActivationStep(void) {
  assert(whitekey >= WHITE_NONE && whitekey <= WHITE_SHORT);
  if (!whitekey) return;
  if ((whitekey == WHITE_LONG && klactivate == KLACTIVATE_LONG) ||
      (whitekey == WHITE_SHORT && klactivate == KLACTIVATE_SHORT))
    OpenList();
  else
    QuickStart();
}

/* Rereads the lines of the open list window by activelist. */
static void RereadList(void) {
  if (activelist == ACTIVELIST_PREVIOUS) {
    /* Without the guard: the peer's list is read even while the peer is
    ** away, as it always was here. */
    LoadCurrentList(0, 0);
  } else if (activelist == ACTIVELIST_QUICKSTART) {
    SelectLine(prevselected);
    OpenArea(AREA_QUICKSTART, 0);
    ReadQuickStartList();
  } else if (activelist == ACTIVELIST_RECORDINGS) {
    OpenRecordings();
  }
}

void ReloadListWindow(void) {
  RereadList();
  DisplayWindow(selecteditem);
}

void OpenListDuringPlayback(void) {
  StoreRunningPlayback();
  DisplayWindow(-1);
  RereadList();
  DisplayWindow(selecteditem);
}
