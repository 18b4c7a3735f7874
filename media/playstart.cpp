/*
** Playback start: the request carried out at an idle event, the players by
** kind, the firmware's media player, and the jump to where the item stopped.
**
** The firmware plays everything itself; the program only picks the player
** for the kind of the item and, once the firmware reports the playback, moves
** it back to where it stopped.  Keys never start anything: they set restart
** (and restartexternal or restartrunningrecording for the peer's recordings
** and for recordings still being made) and the next idle event starts the
** selected line of NewLastFiles here.
**
** The media player of video files has no TAP operation.  PlayMediafile
** reaches it through firmware routines looked up by their symbol names; a
** routine once found is kept for the program's lifetime, one not found is
** looked up again at the next call.
**
** The resume jump waits for a play mode that can be positioned: a recording
** at once, the media player only once it reports a position and a length.
** It restarts a little before the stored position and not at all when the
** item was almost finished, so that such an item plays from its beginning.
*/
#include <string.h>

#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/firmware.h"
#include "platform/keys.h"
#include "platform/kit.h"

#define INFOBOX_HIDE 100 /* the firmware's info box stays hidden for a second */

static dword infoboxtick;           /* when the hidden firmware info box comes back; 0: off */
static int restart;                 /* 1: start the selected line at the next idle event */
static int restartexternal;         /* 1: the requested line is a recording of the peer */
static int restartrunningrecording; /* 1: the requested line is still being recorded */
static int resume = 1;              /* 1: the next start resumes; 0: once from the beginning */
dword resumetick;                   /* tick of the start whose resume jump is pending; 0: none */
static dword resumecurrent;         /* position last seen for the pending jump */
static dword resumetotal;           /* length last seen for the pending jump */

#define TUNE_DELAY 50          /* half a second for the tuner after a channel start */
#define REC_MARGIN 300         /* a recording restarts this many blocks early */
#define MEDIA_MARGIN 6000      /* a media file restarts this many units early */
#define REC_MIN_REST 1200      /* blocks that must remain for a recording to resume */
#define MEDIA_MIN_REST 18000   /* units that must remain for a media file to resume */
#define SYMBOL_MISSING_FIRST 2 /* result of PlayMediafile for its first missing routine */

int PlayMediafile(const char *name) {
  static Appl_StartPlaybackMedia_t Appl_StartPlaybackMedia;     /* 0 until found */
  static ApplHdd_SaveWorkFolder_t ApplHdd_SaveWorkFolder;       /* 0 until found */
  static ApplHdd_RestoreWorkFolder_t ApplHdd_RestoreWorkFolder; /* 0 until found */
  static ApplHdd_SetWorkFolder_t ApplHdd_SetWorkFolder;         /* 0 until found */
  static ApplHdd_SelectFolder_t ApplHdd_SelectFolder;           /* 0 until found */
  static void **_hddDivxFolder; /* the firmware's pointer to its folder record */

  if (!Appl_StartPlaybackMedia)
    Appl_StartPlaybackMedia = (Appl_StartPlaybackMedia_t)TryResolve(SYM_Appl_StartPlaybackMedia);
  if (!Appl_StartPlaybackMedia) return SYMBOL_MISSING_FIRST;
  if (!ApplHdd_SaveWorkFolder)
    ApplHdd_SaveWorkFolder = (ApplHdd_SaveWorkFolder_t)TryResolve(SYM_ApplHdd_SaveWorkFolder);
  if (!ApplHdd_SaveWorkFolder) return SYMBOL_MISSING_FIRST + 1;
  if (!ApplHdd_RestoreWorkFolder)
    ApplHdd_RestoreWorkFolder =
        (ApplHdd_RestoreWorkFolder_t)TryResolve(SYM_ApplHdd_RestoreWorkFolder);
  if (!ApplHdd_RestoreWorkFolder) return SYMBOL_MISSING_FIRST + 2;
  if (!ApplHdd_SetWorkFolder)
    ApplHdd_SetWorkFolder = (ApplHdd_SetWorkFolder_t)TryResolve(SYM_ApplHdd_SetWorkFolder);
  if (!ApplHdd_SetWorkFolder) return SYMBOL_MISSING_FIRST + 3;
  if (!ApplHdd_SelectFolder)
    ApplHdd_SelectFolder = (ApplHdd_SelectFolder_t)TryResolve(SYM_ApplHdd_SelectFolder);
  if (!ApplHdd_SelectFolder) return SYMBOL_MISSING_FIRST + 4;
  if (!_hddDivxFolder) _hddDivxFolder = (void **)TryResolve(SYM_hddDivxFolder);
  if (!_hddDivxFolder) return SYMBOL_MISSING_FIRST + 5;

  ApplHdd_SaveWorkFolder();

  /* The firmware wants the folder without the leading "/" of the disk root:
  ** "mnt/hd/MediaFiles/Movies". */
  char current[KIT_PATH_SIZE];
  char path[KIT_PATH_SIZE + 8];
  current[0] = 0;
  HDD_TAP_GetCurrentDir(current);
  TAP_SPrint(path, sizeof path, "mnt/hd%s", current);

  dword record[FOLDER_RECORD_SIZE / 4];
  TAP_MemSet(record, 0, sizeof record);
  record[0] = FOLDER_RECORD_MAGIC;

  int r = (int)ApplHdd_SelectFolder(record, path);
  if (r == 0) {
    ApplHdd_SetWorkFolder(record);
    if (*_hddDivxFolder) TAP_MemCpy(*_hddDivxFolder, record, FOLDER_RECORD_SIZE);
    r = (int)Appl_StartPlaybackMedia(name, 0, true, false);
  }
  ApplHdd_RestoreWorkFolder();
  return r;
}

int TMS_Hdd_StopTs(void) { return TAP_GenerateEvent(EVT_KEY, RKEY_Stop, RKEY_Stop); }

int StartByKind(int kind, const char *name) {
  if (kind == PLAYMODE_PLAYING) return TAP_Hdd_PlayTs(name);
  if (kind == PLAYMODE_MP3) return TAP_Hdd_PlayMp3(name);
  if (kind >= PLAYMODE_MEDIA) {
    PlayMediafile(name);
    return 1;
  }
  return 0;
}

/* Tunes to the service a slot records into fileName and plays that
** recording from its beginning. */
static void StartRunningRecording(const char *fileName) {
  TYPE_RecInfo rec;
  int slots = RecordingSlots();
  for (int slot = 0; slot < slots; slot++) {
    TAP_MemSet(&rec, 0, sizeof rec);
    if (!TAP_Hdd_GetRecInfo((byte)slot, &rec)) continue;
    rec.fileName[sizeof rec.fileName - 1] = 0;
    if (rec.recType != RECTYPE_NORMAL || strcmp(rec.fileName, fileName) != 0) continue;
    TunerSet(rec.tuner);
    TAP_Channel_Start(1, rec.svcType, rec.svcNum);
    TAP_ExitNormal();
    TAP_Delay(TUNE_DELAY);
    TAP_Hdd_ChangePlaybackPos(0);
    TAP_EnterNormal();
    return;
  }
}

void RequestStartOf(int what) {
  if (what & START_LINE) restart = 1;
  if (what & START_PEER) restartexternal = 1;
  if (what & START_RUNNING) restartrunningrecording = 1;
  if (what & START_FROM_BEGINNING) resume = 0;
}

ListLine *PeerStartLine(void) {
  if (!restart || restartrunningrecording || !restartexternal) return 0;
  return SelectedLine(LIST_LINES); /* bounded as in StartSequence */
}

int StartSequence(void) {
  if (!restart) return 0;
  /* Bounded by the table, not by maxfiles, as the start has always been:
  ** a selection beyond the lines in use still names a line of the table. */
  ListLine *e = SelectedLine(LIST_LINES);
  if (e) {
    if (restartrunningrecording) {
      StartRunningRecording(e->fileName);
    } else if (restartexternal) {
      /* Started over the link by the caller (PeerStartLine). */
    } else if (HDD_ChangeDir(LineFolder(e)) && TAP_Hdd_Exist(e->fileName)) {
      StartByKind(e->kind, e->fileName);
      if (resume == 1) resumetick = TAP_GetTick();
      resume = 1;
    }
  }
  restartexternal = 0;
  restartrunningrecording = 0;
  restart = 0;
  return 1;
}

int TakeResume(void) {
  int r = resume == 1;
  resume = 1;
  return r;
}

void ArmResumeJump(void) {
  resumetick = TAP_GetTick();
  if (!resumetick) resumetick = 1;
}

void JumpTo(dword position) {
  int leave = !isActive && !dialog_a_isActive;
  if (leave) TAP_ExitNormal();
  TAP_Hdd_ChangePlaybackPos(position);
  if (leave) TAP_EnterNormal();
}

int ResumeTarget(int kind, int resumeBlock, int totalBlocks, int recording, dword *target) {
  /* A stored block outside the item would jump past its end, or wrap. */
  int stored = ClampedResume(resumeBlock, totalBlocks);
  int margin = recording ? REC_MARGIN : MEDIA_MARGIN;
  if (stored <= margin) return 0;
  int t = stored - margin;
  dword rest = (dword)totalBlocks - (dword)t;
  if (kind == PLAYMODE_PLAYING && rest < REC_MIN_REST) return 0;
  if (kind >= PLAYMODE_MEDIA && rest < MEDIA_MIN_REST) return 0;
  *target = (dword)t;
  return 1;
}

void ResumeJump(void) {
  byte mode = myplayinfo.playMode;
  if (mode == PLAYMODE_PLAYING) {
    resumecurrent = 1;
    resumetotal = 1;
  } else if (mode >= PLAYMODE_MEDIA) {
    resumecurrent = myplayinfo.currentBlock;
    resumetotal = myplayinfo.totalBlock;
  } else {
    return;
  }
  if (!resumetick || resumecurrent == 0 || resumetotal == 0) return;
  ListLine *e = SelectedLine(LIST_LINES); /* bounded as in StartSequence */
  dword target;
  if (e && ResumeTarget(e->kind, e->resumeBlock, e->totalBlocks, mode == PLAYMODE_PLAYING, &target))
    JumpTo(target);
  resumetick = 0;
}

int StartNext(const char *folder, const char *fileName) {
  /* The extension starts at the last "." after the first character. */
  size_t length = strlen(fileName);
  size_t dot = 0;
  for (size_t i = length; i > 1; i--) {
    if (fileName[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  }
  if (dot == 0) return 0;

  /* The part number is the last character of the stem, counted up by one
  ** code point without carry: 1 gives 2, 9 gives ":". */
  char next[LIST_NAME_SIZE];
  if (length >= sizeof next) return 0;
  memcpy(next, fileName, length + 1);
  next[dot - 1] = (char)(next[dot - 1] + 1);

  if (!HDD_ChangeDir(folder) || !TAP_Hdd_Exist(next)) return 0;
  TAP_SysOsdControl(SYSOSD_INFOBOX, 0);
  PlayMediafile(next);
  infoboxtick = TAP_GetTick() + INFOBOX_HIDE;
  return 1;
}

void InfoBoxTimer(void) {
  if (infoboxtick && TAP_GetTick() > infoboxtick) {
    TAP_SysOsdControl(SYSOSD_INFOBOX, 1);
    infoboxtick = 0;
  }
}
