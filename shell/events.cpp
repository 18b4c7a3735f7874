/*
** What the event handler does at every event before it routes the event:
** the sampling of the receiver, and the two events that speak to the
** program itself.
**
** The plug-in has no thread of its own, so every event first refreshes
** what the rest of the call acts on: the menu language, the current
** service, what plays (myplayinfo) and the firmware's state.  Event 0x500
** asks the program to take its list window off the screen for a moment and
** to put it back; event 0xB00 carries a numbered command.
*/
#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"

static dword fwstate;    /* firmware state of this event */
static dword fwsubstate; /* firmware sub-state of this event */
int plainview;           /* live picture without firmware menus */
int firmwarefilelist;    /* the firmware's file list is open */

static int _isConv;     /* 1 while the list window is away for event 0x500 */
static int _isSelected; /* the selection to restore it with */

#define FILELIST_HOLD 300 /* ticks a media start still counts as from the file list */

void SampleFirmwareState(void) {
  TAP_GetState(&fwstate, &fwsubstate);
  plainview = fwstate == STATE_Normal && fwsubstate == SUBSTATE_Normal && !TAP_Channel_IsStarted(0);
  firmwarefilelist = fwstate == STATE_FileList;
  if (firmwarefilelist) {
    filelisttick = TAP_GetTick() + FILELIST_HOLD;
    WalkCatalogueAt(TAP_GetTick());
  }
}

void HideOrRestoreList(dword param2) {
  if (param2 == 0) {
    if (isActive) {
      _isSelected = selecteditem;
      _isConv = 1;
    }
    HideWindow();
  } else if (param2 == 1 && _isConv) {
    _isConv = 0;
    DisplayWindow(_isSelected);
  }
}

dword TapCommand(dword cmd) {
  switch (cmd) {
    case 1:
      TAP_Exit();
      return 1;
    case 2:
      OpenSettingsPage(0);
      return 1;
    case 3:
      return 0x1000003;
    case 5:
    case 6:
      return 1;
    default: /* 0, 4 and every unknown command */
      return 0;
  }
}
