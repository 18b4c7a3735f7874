/*
** The plug-in's entry points.  The firmware calls TAP_Main once when it
** loads Kinolane and then hands every event to TAP_EventHandler.
**
** TAP_Main prepares the settings folders, clears what a previous run left,
** reads the stored settings in a fixed order (the link settings, the NAS
** folder, the options, the quick-start list), starts the link when a peer
** is configured and fixes what depends on the receiver: the number of
** recording slots, the activation key codes and the parental PIN.
**
** TAP_EventHandler samples the receiver at every event and then routes the
** event.  When the firmware stops the program (0x900) it stores where the
** playing item stands and ends the link's processes; the options are not
** written then, since they are stored whenever they change.
*/
#include <stdlib.h>
#include <string.h>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "shell/shell.h"

/* Enters the folder name below the current folder, creating it first when
** it is missing.  1 when the folder is the current one afterwards. */
static int EnterFolder(const char *name) {
  if (!TAP_Hdd_Exist(name)) TAP_Hdd_Create(name, ATTR_FOLDER);
  return HDD_ChangeDir(name);
}

/* Readies the disk at start: removes the link's buffer, makes the settings
** folders, finishes interrupted replacements, sets debug from the log
** file and deletes files that nothing reads any more. */
static void PrepareFolders(void) {
  /* The link's buffer folder holds the part of a peer recording that was
  ** being played; it is of no use after a restart. */
  RemoveBuffer();

  /* A step that fails stops the chain, so that no folder of the chain is
  ** made in the wrong place. */
  if (HDD_ChangeDir(PROGRAM_FOLDER) && EnterFolder(SETTINGS_BASE_NAME) &&
      EnterFolder(SETTINGS_NAME)) {
    if (!TAP_Hdd_Exist(THUMBS_NAME)) TAP_Hdd_Create(THUMBS_NAME, ATTR_FOLDER);
    if (!TAP_Hdd_Exist(EXTERNAL_NAME)) TAP_Hdd_Create(EXTERNAL_NAME, ATTR_FOLDER);
  }

  /* A replacement of a settings file or a picture that a power cut
  ** interrupted is finished before anything reads them. */
  if (HDD_ChangeDir(THUMBS_FOLDER)) RecoverFolder();
  if (HDD_ChangeDir(SETTINGS_FOLDER)) {
    RecoverFolder();
    ReadDebugSwitch();
    /* Files of earlier versions that nothing reads any more. */
    DeletePlainFile(SETTINGS_NAME ".fil");
    DeletePlainFile(SETTINGS_NAME ".fol");
    /* The end of a move job that no program watched any more. */
    DeletePlainFile(MOVE_END_FILE);
  }
}

extern "C" int TAP_Main(void) {
  ReadLanguage();
  PrepareFolders();
  WriteLog("\r\nKinolane started\r\n", 0);

  /* The kit looks for "Duplink.ini" in the current folder first: the
  ** settings folder, where a new one is also created.  Without that folder
  ** the defaults apply and no file is made in whatever folder is current. */
  if (HDD_ChangeDir(SETTINGS_FOLDER)) LoadINI();
  if (HDD_ChangeDir(PROGRAM_FOLDER)) HDD_ChangeDir(SETTINGS_BASE_NAME "/" NAS_FOLDER);
  if (TAP_Hdd_Exist(NAS_FILE)) LoadNAS();

  LoadOptions();
  InitListe();
  /* Downloads cut off by the last stop never get their names. */
  RemoveUnfinishedDownloads();
  if (ipaddress[0]) StartLink();

  ReadRecordingSlots();
  KeyTranslate(1, TAP_EventHandler);
  SetActivationKeys();
  ReadDevicePin();
  return 1;
}

/* The work of the stop event: tell the peer, close the link, give the
** screen back when the pause display holds it, store the position of the
** tracked item, end a download and the FTP service. */
static void ExitWork(void) {
  if (autoshutdown == 1) SendPeerShutdown();
  NetworkClose();

  if (pauseisActive) {
    /* A volume that carries the mute flag of the pause goes back without
    ** it; the receiver must keep the volume itself. */
    TAP_SetSystemVar(SYSVAR_Vol, volume >= MUTE_FLAG ? volume - MUTE_FLAG : volume);
    TAP_SetSystemVar(SYSVAR_OsdAlpha, osdalpha);
    HDD_TAP_SendEvent(RESIDENT_TAP_ID, 0, EVT_PAUSE_NOTICE, 0, 0);
    TAP_WriteSystemVar();
    TAP_EnterNormal();
  }

  ForcedPauseExit();
  if (inode != 0 && fsize != 0 && process == 0)
    WriteListe(inode, fsize, templastblock, writetotalblock, tempplaymode, DeleteFileName,
               DeleteFolder);
  if (process != 0) Killit();
  system("killall tcpsvd");

  /* A small window still open over the list holds the list pixels under
  ** it; nothing will put them back now, and the block would be lost. */
  FreeSavedRegion();
}

extern "C" dword TAP_EventHandler(word event, dword param1, dword param2) {
  /* The language is read first, so that whatever this event draws, the
  ** settings page of command 2 included, follows the menu language. */
  SampleEvent();

  if (event == EVT_HIDE) HideOrRestoreList(param2);
  if (event == EVT_TAPCMD) return param1 > 6 ? 0 : TapCommand(param1);
  if (event == EVT_STOP) ExitWork();

  SampleFirmwareState();
  InfoBoxTimer();
  if (forcepause && myplayinfo.playMode != PLAYMODE_PLAYING &&
      myplayinfo.playMode != PLAYMODE_RECPLAY && myplayinfo.playMode < PLAYMODE_MEDIA)
    CurrentState = 0;

  if (event == EVT_KEY) return KeyEvent(param1);
  if (event == EVT_IDLE) return IdleEvent(param1);
  return param1;
}
