/*
** Tracking of the playing item: which file plays, where, and since when,
** so that its position can be stored in the quick-start list.
**
** The list is fed by watching what the firmware plays, whoever started it:
** the program, the firmware's own file list or the user's keys.  Every idle
** event samples the play information (PlaybackSample) and remembers it for
** the next one (PlaybackRemember).  In between, PlaybackChange notices the
** end of a playback, or another file taking its place, and writes the
** position sampled last into the list file; and it notices the begin of a
** playback and, half a second later, identifies the playing file on the
** disk (folder, name, inode and size).  Only a file identified on the
** internal disk is ever written, and only when it was watched long enough;
** with continueon set, also a peer's recording played from the buffer,
** under the peer's inode, size, name and folder.
**
** For a recording the firmware's record of the playing file names the
** recording's information file (the recording's name and ".inf"); the
** recording's own name is that without its last four characters.  For a
** media file the record names the file itself.
*/
#include <string.h>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/kit.h"
#include "shell/shell.h"

char filename[128];             /* name of the playing file at this idle event; "" when none */
static int totalblock;          /* length sampled at this idle event; 0 when nothing plays */
static int lastblock;           /* position sampled at this idle event */
static int playmode;            /* play mode sampled at this idle event; 0 when nothing plays */
int writetotalblock;            /* total length for the next list write */
static char tempfilename[128];  /* name of the playing file at the previous idle event */
static int temptotalblock;      /* length sampled at the previous idle event */
int templastblock;              /* position sampled at the previous idle event */
int tempplaymode;               /* play mode sampled at the previous idle event */
static int lastPlaymode;        /* the firmware's play mode at the previous idle event */
static dword runtimetick;       /* tick at which the current playback began; 0 after it ended */
static dword readinodetick;     /* when to identify the file that began to play; 0: done */
int inode;                      /* inode of the playing file; 0 until identified */
int64_t fsize;                  /* size of the playing file; 0 until identified */
char DeleteFolder[1024];        /* folder of the playing file; "" when not on the disk */
char DeleteFileName[128];       /* name of the playing file; "" when not on the disk */
int dowrite;                    /* 1: the playing file is known on the disk and may be listed */
char thumbname[100] = NO_THUMB; /* thumbnail file of the playing item; "noname" while none */
dword screenshottick;           /* preview mark: while set, the end of a playback is not listed */
dword filelisttick;             /* a media start before it counts as from the file list */

#define NEAR_END 300      /* units before the end that count as the end */
#define IDENTIFY_DELAY 50 /* ticks from the begin to the identification */
#define SHORT_RUN 101     /* ticks watched that count with storeshortplayed 1 */
#define LONG_RUN 3000     /* ticks that must be exceeded with storeshortplayed 0 */

/* 1 when the play mode counts as playing a recording or a media file. */
int WatchedLongEnough(void) {
  dword t = TAP_GetTick() - runtimetick;
  if (storeshortplayed == 1) return t >= SHORT_RUN;
  if (storeshortplayed == 0) return t > LONG_RUN;
  return 0;
}

void StoreRunningPlayback(void) {
  if (!WatchedLongEnough()) return;
  if (inode != 0 && fsize != 0 && dowrite == 1 && process == 0)
    WriteListe(inode, fsize, lastblock, writetotalblock, playmode, DeleteFileName, DeleteFolder);
  if (CurrentState != FORCED_PAUSE && process == 0) CaptureThumbScreen(thumbname);
}

int StopToDelete(const ListLine *e) {
  if (!e || !IsPlaying(myplayinfo.playMode) || inode != e->inode || fsize != e->size) return 0;
  ArmPlaybackDelete(inode, fsize, DeleteFolder, DeleteFileName, 0);
  PassStop();
  TMS_Hdd_StopTs();
  return 1;
}

void ThumbnailOnKey(void) {
  if (!WatchedLongEnough() || strcmp(thumbname, NO_THUMB) == 0) return;
  /* The picture of a forced pause is the still picture; the hidden
  ** playback goes back to where the user paused instead. */
  if (CurrentState == FORCED_PAUSE)
    TAP_Hdd_ChangePlaybackPos((dword)PauseBlock);
  else if (process == 0)
    CaptureThumbScreen(thumbname);
}

void PlaybackSample(void) {
  byte mode = myplayinfo.playMode;
  if (IsPlaying(mode) && myplayinfo.totalBlock != 0) {
    writetotalblock = totalblock = (int)myplayinfo.totalBlock;
    lastblock = (int)myplayinfo.currentBlock;
    playmode = mode;
    TAP_SPrint(filename, sizeof filename, "%s", myplayinfo.file ? myplayinfo.file->name : "");
    if (mode == PLAYMODE_PLAYING) {
      size_t length = strlen(filename);
      filename[length >= 4 ? length - 4 : 0] = 0;
    }
    ForcedPauseSpeedSample();
    if (myplayinfo.totalBlock <= myplayinfo.currentBlock + NEAR_END) {
      if (process == 0) CaptureThumbScreen(thumbname);
      if (mode >= PLAYMODE_MEDIA && playlisttick == 0) StartNext(DeleteFolder, DeleteFileName);
    }
  } else {
    totalblock = 0;
    temptotalblock = 0;
    playmode = 0;
    strcpy(thumbname, NO_THUMB);
    filename[0] = 0;
    if (dialog_a_isActive) CloseQuestion(QUESTION_PLAYBACK);
  }
}

/* Forgets the identity of the playing file. */
static void ForgetFile(void) {
  DeleteFolder[0] = 0;
  DeleteFileName[0] = 0;
  dowrite = 0;
}

/* Looks the file that began to play up on the disk.  0 when it lies on the
** internal disk but cannot be examined: the message has been shown then. */
static int IdentifyPlayingFile(void) {
  char path[KIT_PATH_SIZE];
  path[0] = 0;
  HDD_GetAbsolutePathByTypeFile(myplayinfo.file, path);
  path[sizeof path - 1] = 0;

  /* The path names the information file of a recording: cut the name, its
  ** ".inf" and the "/" before it.  The path is in ISO-8859-1, so the name is
  ** measured converted. */
  size_t length = strlen(path);
  size_t named = strlen(filename);
  size_t n = strlen(UTFtoANSI(filename));
  if (myplayinfo.playMode == PLAYMODE_PLAYING) {
    if (length > named + 4 && length >= n + 5) path[length - (n + 5)] = 0;
  } else {
    if (length > named && length >= n + 1) path[length - (n + 1)] = 0;
  }

  if (TMS_StrStartsWith(path, DISK_PREFIX BUFFER_FOLDER)) {
    TAP_SPrint(DeleteFolder, sizeof DeleteFolder, "%s", path + DISK_PREFIX_LENGTH);
    TAP_SPrint(DeleteFileName, sizeof DeleteFileName, "%s", filename);
    return 1;
  }
  if (!TMS_StrStartsWith(path, DISK_PREFIX)) {
    ForgetFile();
    return 1;
  }

  const char *folder = path + DISK_PREFIX_LENGTH;
  dword foundInode = 0;
  int64_t foundSize = 0;
  if (!HDD_GetFileSizeAndInode(folder, filename, &foundInode, &foundSize)) {
    char message[LOGBUFFER_SIZE];
    TAP_SPrint(message, sizeof message,
               lang == LANG_GERMAN ? "Fehler beim Lesen von %s/%s" : "Error reading %s/%s", folder,
               filename);
    ShowLog(message);
    ForgetFile();
    return 0;
  }
  inode = (int)foundInode;
  fsize = foundSize;
  ThumbnailName(thumbname, sizeof thumbname, inode, fsize);

  /* A media file started from the firmware's file list resumes here: the
  ** firmware's media player has no resume of its own. */
  if (myplayinfo.playMode >= PLAYMODE_MEDIA && filelisttick && TAP_GetTick() <= filelisttick) {
    filelisttick = 0;
    int block = 0, total = 0;
    dword target;
    if (FindResume(inode, fsize, &block, &total) &&
        ResumeTarget(PLAYMODE_MEDIA, block, total, 0, &target))
      JumpTo(target);
  }
  TAP_SPrint(DeleteFolder, sizeof DeleteFolder, "%s", folder);
  TAP_SPrint(DeleteFileName, sizeof DeleteFileName, "%s", filename);
  dowrite = 1;
  return 1;
}

int StartPeerRecording(ListLine *e) {
  if (!StartExternalPlayback(e)) return 0;
  strcpy(DeleteFolder, BUFFER_FOLDER);
  return 1;
}

/* 1 when what played was the peer's recording started from a line, from
** the buffer folder. */
static int IsPeerItemPlaying(void) {
  return externalitem.inode != 0 && strcmp(DeleteFolder, BUFFER_FOLDER) == 0 &&
         strcmp(DeleteFileName, externalitem.fileName) == 0;
}

int PlaybackChange(void) {
  dword now = TAP_GetTick();
  byte mode = myplayinfo.playMode;

  int changed =
      temptotalblock != 0 && (temptotalblock != totalblock || strcmp(tempfilename, filename) != 0);
  if (changed) {
    writetotalblock = temptotalblock;
    ForcedPauseFileChanged();
  }

  if ((mode != lastPlaymode && IsPlaying(lastPlaymode)) || changed) {
    ForcedPausePlaybackEnded();
    if (dowrite == 1 && strcmp(DeleteFolder, BUFFER_FOLDER) != 0 && WatchedLongEnough() &&
        screenshottick == 0) {
      WriteListe(inode, fsize, templastblock, writetotalblock, tempplaymode, DeleteFileName,
                 DeleteFolder);
      PageToTop();
    } else if (continueon && IsPeerItemPlaying() && WatchedLongEnough() && screenshottick == 0) {
      RememberPeerItem(templastblock, writetotalblock);
      PageToTop();
    }
    fsize = 0;
    runtimetick = 0;
    bpttick = 0;
    inode = 0;
    bpt = 0;
    bpta = 0;
    if (isActive) ReloadListWindow();
  }

  if (IsPlaying(mode) && (mode != lastPlaymode || changed)) {
    readinodetick = now + IDENTIFY_DELAY;
    runtimetick = now;
  }
  if (IsPlaying(mode) && totalblock != 0 && readinodetick && now > readinodetick &&
      resumetick == 0) {
    readinodetick = 0;
    if (!IdentifyPlayingFile()) return 0;
  }
  return 1;
}

void PlaybackRemember(void) {
  if (IsPlaying(myplayinfo.playMode) && totalblock != 0) {
    templastblock = lastblock;
    tempplaymode = playmode;
    temptotalblock = totalblock;
    strcpy(tempfilename, filename);
  }
  lastPlaymode = myplayinfo.playMode;
}
