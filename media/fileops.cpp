/*
** Deleting and moving files.
**
** A delete takes a recording's side files (".inf", ".nav") and its
** thumbnail with it.  The file that is playing cannot be deleted at once:
** its playback is stopped and the delete runs two seconds later at an idle
** event, once the firmware has let go of the file.
**
** A move runs "mv" in a background job of the receiver's shell, so that a
** recording copied to another disk does not hold up the receiver; the idle
** event looks once a second whether the job has ended and how far the
** target has grown, and shows that in the move box.  Within one disk a
** move is a rename and usually done before the first look.  A recording
** is never apart from its information file, which holds its lock: the
** side files reach the target before the recording and leave the source
** only after it.  A job that ends with the file still in its source has
** failed (a full target disk): it has removed what reached the target,
** and the message line says so.
**
** The job's command line is built and run by media/shellcmd.cpp.
*/
#include <stdlib.h>
#include <string.h>

#include "assets/assets.h"
#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "platform/kit.h"

dword copytick;                           /* next progress check of a background move; 0: none */
dword deletetick;                         /* when the delayed delete runs; 0: none pending */
static int sendarchivkey;                 /* 1: the delayed delete hands on the archive key once */
static char MoveFolder[FOLDER_PATH_SIZE]; /* folder of the file being moved */
static char MoveFileName[LIST_NAME_SIZE]; /* name of the file being moved */
static char MoveToFolder[FOLDER_PATH_SIZE];  /* target folder of the move */
static char NewMoveToFileName[TAP_MAX_NAME]; /* the file's name in the target folder */
static int64_t FromFileSize;                 /* its size when the move was chosen */
static int moveitem;                         /* its line, selected again when the move ends */

/* Inode and size of the file that the delayed delete removes, for its
** thumbnail, taken when the delete is armed: by the time it runs the
** playback is over and the list lines may show other files. */
static int deleteinode;
static int64_t deletesize;
static char deletefolder[LIST_PATH_SIZE]; /* folder of the file the delayed delete deletes */
static char deletename[LIST_NAME_SIZE];   /* its name */

#define DELETE_DELAY 200 /* the firmware releases a stopped file within two seconds */
#define CHECK_PERIOD 100 /* one progress check a second */
#define FINISHED_SHOWN 100
#define MOVE_DONE 101 /* the move box's share that shows "Finished" */

/* The name of a recording's side file (side ".inf" or ".nav"), built from
** the name's components so that an index and a ".del" ending stay where
** the receiver puts them: Film-2.rec.inf, Film.rec.inf.del. */
static void SideFileName(char *out, int size, const char *name, const char *side) {
  char base[TAP_MAX_NAME], ext[TAP_MAX_NAME];
  int index = 0, isRec = 0, isDel = 0;
  SeparateFileNameComponents(name, base, ext, &index, &isRec, &isDel);
  if (index)
    TAP_SPrint(out, size, "%s-%d%s%s%s", base, index, ext, side, isDel ? ".del" : "");
  else
    TAP_SPrint(out, size, "%s%s%s%s", base, ext, side, isDel ? ".del" : "");
}

/* 1 when name is a recording's name (".rec", also with an index or a
** ".del" ending), by the kit's reading of its components. */
static int IsRecordingFile(const char *name) {
  char base[TAP_MAX_NAME], ext[TAP_MAX_NAME];
  int index = 0, isRec = 0, isDel = 0;
  SeparateFileNameComponents(name, base, ext, &index, &isRec, &isDel);
  return isRec;
}

/* ---- Delete -------------------------------------------------------------- */

int TMS_Hdd_Delete(const char *name) {
  char side[TAP_MAX_NAME + 8];
  DeletePlainFile(name);
  TAP_SPrint(side, sizeof side, "%s" INF_SUFFIX, name);
  DeletePlainFile(side);
  TAP_SPrint(side, sizeof side, "%s" NAV_SUFFIX, name);
  DeletePlainFile(side);
  return !TAP_Hdd_Exist(name);
}

/* Shows on the message line that name could not be deleted; uses
** LogBuffer. */
static void ShowNotDeleted(const char *name) {
  char message[LOGBUFFER_SIZE];
  TAP_SPrint(message, sizeof message,
             "%s konnte nicht gel\xf6"
             "scht werden",
             name);
  ShowLog(message);
}

void ArmPlaybackDelete(int inode, int64_t size, const char *folder, const char *name, int archive) {
  deletetick = TAP_GetTick() + DELETE_DELAY;
  deleteinode = inode;
  deletesize = size;
  CopyText(deletefolder, folder, sizeof deletefolder);
  CopyText(deletename, name, sizeof deletename);
  if (archive) sendarchivkey = 1;
}

void DeleteSelectedFile(void) {
  const ListLine *e = SelectedLine(maxfiles);
  if (!e) return;
  if (!HDD_ChangeDir(LineFolder(e))) {
    ShowNotDeleted(e->fileName);
    return;
  }
  /* A file that stays (a read-only disk) keeps its thumbnail, and says so. */
  if (TMS_Hdd_Delete(e->fileName)) {
    DeleteThumbnail(e->inode, e->size);
  } else {
    ShowNotDeleted(e->fileName);
  }
  if (filelistisActive == AREA_QUICKSTART) {
    KeepSelectionOnce();
    ReadListe();
  } else {
    ReadFileListe(openfolder);
    RememberQuickStartLine(0);
  }
}

void DelayedDelete(void) {
  const char *folder = deletefolder, *name = deletename;
  deletetick = 0;
  WriteLog("----------------------------------------------------\r\n", 0);
  LogPrint("Delete: %s/%s\r\n", folder, name);
  if (!name[0]) return;
  LogPrint("Move into Folder: %s\r\n", folder);
  if (!HDD_ChangeDir(folder)) {
    ShowNotDeleted(name);
    return;
  }
  if (TMS_Hdd_Delete(name)) {
    LogPrint("File deleted: %s\r\n", name);
    char thumb[THUMB_NAME_SIZE];
    ThumbnailName(thumb, sizeof thumb, deleteinode, deletesize);
    LogPrint("Delete Thumbnail: %s\r\n", thumb);
    DeleteThumbnail(deleteinode, deletesize);
  } else {
    ShowNotDeleted(name);
  }

  if (!isActive) {
    ReadListe();
    if (sendarchivkey == 1) {
      TAP_GenerateEvent(EVT_KEY, RKEY_Archive, RKEY_Archive);
      sendarchivkey = 0;
    }
    return;
  }
  if (filelistisActive == AREA_QUICKSTART) {
    ReadListe();
    SelectLine(prevselected);
  } else {
    ReadFileListe(openfolder);
  }
  DisplayWindow(selecteditem);
}

/* ---- Move ---------------------------------------------------------------- */

/* 1 when the move job's end is there, with the settings folder current
** then. */
static int MoveJobEnded(void) {
  return HDD_ChangeDir(SETTINGS_FOLDER) && TAP_Hdd_Exist(MOVE_END_FILE);
}

int HDD_BGMove(const char *name, const char *fromFolder, const char *toFolder) {
  HDD_TAP_PushDir();
  if (!HDD_ChangeDir(fromFolder) || !TAP_Hdd_Exist(name)) {
    HDD_TAP_PopDir();
    return 0;
  }
  HDD_TAP_PushDir();
  /* The unique name is made in the target folder; made anywhere else it
  ** could be the name of a file there, which the move would replace. */
  if (!HDD_ChangeDir(toFolder)) {
    HDD_TAP_PopDir();
    HDD_TAP_PopDir();
    return 0;
  }
  TAP_SPrint(NewMoveToFileName, sizeof NewMoveToFileName, "%s", name);
  MakeUniqueFileName(NewMoveToFileName);
  HDD_TAP_PopDir();

  char from[MOVE_SIDES][TAP_MAX_NAME + 16], to[MOVE_SIDES][TAP_MAX_NAME + 16];
  const char *sideFrom[MOVE_SIDES], *sideTo[MOVE_SIDES];
  int sides = 0;
  if (IsRecordingFile(name)) {
    static const char *const suffixes[MOVE_SIDES] = {INF_SUFFIX, NAV_SUFFIX};
    for (int i = 0; i < MOVE_SIDES; i++) {
      SideFileName(from[sides], sizeof from[sides], name, suffixes[i]);
      if (!TAP_Hdd_Exist(from[sides])) continue; /* a recording may have no navigation file */
      SideFileName(to[sides], sizeof to[sides], NewMoveToFileName, suffixes[i]);
      sideFrom[sides] = from[sides];
      sideTo[sides] = to[sides];
      sides++;
    }
  }
  /* The end of an earlier job that nobody watched would pass for this
  ** one's. */
  int started =
      (!MoveJobEnded() || TAP_Hdd_Delete(MOVE_END_FILE)) &&
      ShellMoveJob(fromFolder, name, toFolder, NewMoveToFileName, sideFrom, sideTo, sides);
  HDD_TAP_PopDir();
  return started;
}

/* 1 when the file being moved (MoveFileName in MoveFolder) is no longer
** in its old folder. */
static int MovedFileGone(void) {
  dword ino;
  int64_t size;
  return !HDD_GetFileSizeAndInode(MoveFolder, MoveFileName, &ino, &size);
}

/* Shows the folder the file was moved from again, on the file's line. */
static void ReopenMoveFolder(void) {
  ChooseMoveTarget(0);
  OpenFolder(MoveFolder);
  ReadFileListe(openfolder);
  SelectLine(moveitem);
  DisplayWindow(selecteditem);
}

/* Shows on the message line that the file could not be moved. */
static void ShowMoveFailed(void) {
  char message[LOGBUFFER_SIZE];
  TAP_SPrint(message, sizeof message, translations[TEXT_MOVE_FAILED][lang], MoveFileName);
  ShowLog(message);
}

void MoveKey(void) {
  const ListLine *e = SelectedLine(maxfiles);
  if (!e) return;
  int file = IsFileKind(e->kind);

  if (!moveisActive) {
    if (!file) return;
    TAP_SPrint(MoveFolder, sizeof MoveFolder, "%s", LineFolder(e));
    TAP_SPrint(MoveFileName, sizeof MoveFileName, "%s", e->fileName);
    moveitem = selecteditem;
    FromFileSize = e->size;
    ChooseMoveTarget(1);
    SelectLine(0);
    DisplayWindow(selecteditem);
    return;
  }

  if (e->kind == ENTRY_FOLDER) {
    FolderOfLine(e, MoveToFolder, sizeof MoveToFolder);
  } else if (e->kind == ENTRY_PARENT) {
    TAP_SPrint(MoveToFolder, sizeof MoveToFolder, "%s", LineFolder(e));
  } else {
    return;
  }
  if (strcmp(MoveToFolder, MoveFolder) == 0) return;

  if (!HDD_BGMove(MoveFileName, MoveFolder, MoveToFolder)) {
    ReopenMoveFolder();
    ShowMoveFailed();
    return;
  }
  if (MoveJobEnded()) {
    TAP_Hdd_Delete(MOVE_END_FILE);
    ReopenMoveFolder();
    if (!MovedFileGone()) ShowMoveFailed();
    return;
  }
  HideWindow();
  DisplayCopyWindow(0);
  copytick = TAP_GetTick();
}

void MoveProgress(void) {
  /* The job has ended: the file has gone from its source with its side
  ** files, or it failed and is still there, nothing of it in the target. */
  if (MoveJobEnded()) {
    TAP_Hdd_Delete(MOVE_END_FILE);
    copytick = 0;
    if (!MovedFileGone()) {
      HideCopyWindow();
      ReopenMoveFolder();
      ShowMoveFailed();
      return;
    }
    DisplayCopyWindow(MOVE_DONE);
    TAP_Delay(FINISHED_SHOWN);
    HideCopyWindow();
    ReopenMoveFolder();
    return;
  }
  copytick = TAP_GetTick() + CHECK_PERIOD;
  dword ino;
  int64_t size;
  if (!HDD_GetFileSizeAndInode(MoveToFolder, NewMoveToFileName, &ino, &size)) return;
  /* A file that was empty when chosen has no share to show. */
  DisplayCopyWindow(size == 0 || FromFileSize <= 0 ? 0 : (dword)(size * 100 / FromFileSize));
}
