/*
** The recording index: the catalogue of a whole media area, walked folder
** by folder.
**
** FilesToArray walks a subtree breadth first into FileinList and
** FileinListFolder with the same entry rules as a folder view: the start
** folder is folder 0 and its entries come first, each sub-folder is queued
** when it is met and gets the next folder index when its turn comes.  The
** walk of "/DataFiles" is the catalogue that the peer receiver fetches; the
** walk of any subtree is the source of the play-all list.  At its end the
** walk sums the catalogue up in checksum, so that an unchanged catalogue
** need not be published again.
**
** On the way, a recording whose name carries the "(DEC)" mark of a
** decrypted copy takes its name without the mark, together with its side
** files, as long as no file of that name exists.
*/
#include <string.h>

#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "shell/shell.h"

dword keepupdated;  /* tick of the next catalogue walk; 0 while none is due */
dword checksum;     /* checksum of the catalogue of the last walk; 0 until one ends */
dword prevchecksum; /* checksum of the index published last; 0: none yet */

#define WALK_FOLDERS FILELIST_FOLDERS /* folders of one walk */
#define WALK_RECORDS FILELIST_MAX     /* the catalogue is full one record before this */
#define DEC_MARK "(DEC)"
#define DEC_MARK_LENGTH 5
#define EXTENSION_LENGTH 4 /* ".rec", ".mpg" */

/* The root folder of a local area; 0 for any other area. */
static const char *WalkRoot(int area) {
  if (area == AREA_RECORDINGS) return "/DataFiles";
  if (area == AREA_MEDIA) return "/MediaFiles";
  if (area == AREA_MUSIC) return "/MP3Files";
  return 0;
}

/* Renames the side file of a recording, name plus ending, along with it;
** a side file that does not exist is left alone. */
static void RenameSideFile(const char *from, const char *to, const char *ending) {
  char oldName[TAP_MAX_NAME + 8], newName[TAP_MAX_NAME + 8];
  TAP_SPrint(oldName, sizeof oldName, "%s%s", from, ending);
  TAP_SPrint(newName, sizeof newName, "%s%s", to, ending);
  if (TAP_Hdd_Exist(oldName)) TAP_Hdd_Rename(oldName, newName);
}

/* A recording named "Film(DEC).rec" in folder path becomes "Film.rec",
** with its ".nav" and ".inf" files, unless "Film.rec" exists already; the
** record r takes the new name.  When the recording itself cannot be
** renamed its side files keep their names too, so that they still belong
** to it. */
static void DropDecMark(FileEntry *r, const char *path) {
  size_t length = strlen(r->name);
  if (length < DEC_MARK_LENGTH + EXTENSION_LENGTH) return;
  size_t stem = length - EXTENSION_LENGTH;
  if (strncmp(r->name + stem - DEC_MARK_LENGTH, DEC_MARK, DEC_MARK_LENGTH) != 0) return;

  char newName[FILEENTRY_NAME_SIZE];
  memcpy(newName, r->name, stem - DEC_MARK_LENGTH);
  memcpy(newName + stem - DEC_MARK_LENGTH, r->name + stem, EXTENSION_LENGTH + 1);
  if (!HDD_ChangeDir(path) || TAP_Hdd_Exist(newName)) return;
  if (!TAP_Hdd_Rename(r->name, newName)) return;
  RenameSideFile(r->name, newName, ".nav");
  RenameSideFile(r->name, newName, ".inf");
  strcpy(r->name, newName);
}

/* 1 for a file record whose date key is a recording's start time: a name
** ending in ".rec", or in ".mpg" under "/DataFiles". */
static int IsRecordingRecord(const FileEntry *r, const char *path) {
  if (r->kind == ENTRY_FOLDER) return 0;
  return TMS_StrEndsWith(r->name, ".rec") ||
         (TMS_StrEndsWith(r->name, ".mpg") && TMS_StrStartsWith(path, "/DataFiles"));
}

/* Queues sub-folder name of path, growing the queue as needed; 0 when it
** cannot grow. */
static int QueueFolder(FolderScanQueue *q, const char *path, const char *name) {
  char sub[FILELIST_PATH_SIZE + FILEENTRY_NAME_SIZE + 1];
  TAP_SPrint(sub, sizeof sub, "%s/%s", path, name);
  int length = (int)strlen(sub);
  while (!ScanQueueFits(q, length)) {
    if (debug) {
      TAP_SPrint(WriteBuffer, sizeof WriteBuffer, " (FilesToArray Size: %d)\r\n", q->capacity);
      WriteLog(WriteBuffer, 0);
    }
    if (!Increase(&q->start, &q->capacity, &q->read, &q->write)) {
      if (debug) {
        WriteLog("Can't allocate Memory\r\n", 0);
        WriteLog("FilesToArray: Increase failed!\r\n", 0);
      }
      return 0;
    }
    if (debug) {
      TAP_SPrint(WriteBuffer, sizeof WriteBuffer, " (Size: %d)\r\n", q->capacity);
      WriteLog(WriteBuffer, 0);
    }
  }
  ScanQueuePush(q, sub);
  return 1;
}

/* Walks one local area from startFolder; the result of FilesToArray. */
static int WalkArea(int area, const char *startFolder) {
  GatherRecordingNames();

  FolderScanQueue q;
  if (!ReserveWorkBuffer(&q, "FilesToArray")) return 0;

  const char *first = startFolder[0] ? startFolder : WalkRoot(area);
  int length = (int)strlen(first);
  /* A start folder that no path of the folder table can hold is not
  ** walked: its records would name another folder. */
  if (length < FILELIST_PATH_SIZE && ScanQueueFits(&q, length)) ScanQueuePush(&q, first);

  char path[FILELIST_PATH_SIZE];
  int grown = 1;
  while (grown && folnum + 1 < WALK_FOLDERS && ScanQueueTake(&q, path, sizeof path)) {
    folnum++;
    strcpy(FileinListFolder[folnum], path);
    if (debug) {
      TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "%d - > %s\r\n", folnum, path);
      WriteLog(WriteBuffer, 0);
    }
    if (!HDD_ChangeDir(path)) {
      ShowChangeDirFailed("FilesToArray", path);
      ScanQueueRelease(&q);
      return 0;
    }

    TYPE_FolderEntry entry;
    int more = TAP_Hdd_FindFirst(&entry, AreaFilter(area)) > 0;
    for (; more; more = TAP_Hdd_FindNext(&entry)) {
      if (entry.attr == ATTR_FOLDER && strcmp(entry.name, "Duplink") != 0 &&
          !QueueFolder(&q, path, entry.name)) {
        grown = 0;
        break;
      }
      if (AddEntry(&entry, FileinListFolder[folnum], folnum, area)) {
        FileEntry *r = &FileinList[fccount - 1];
        if (IsRecordingRecord(r, path)) DropDecMark(r, path);
      }
      if (fccount + 1 >= WALK_RECORDS) {
        ScanQueueRelease(&q);
        return 1;
      }
    }
  }
  ScanQueueRelease(&q);

  checksum = CRC32(0xFFFFFFFF, FileinList, (dword)fccount * (dword)sizeof(FileEntry));
  /* Here comes the publishing of "DataFiles.crc" and "DataFiles.idx" for
  ** the peer receiver when the catalogue of area 1 changed. */
  return 1;
}

int FilesToArray(int area, const char *startFolder) {
  checksum = 0;
  if (debug) {
    TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "\r\nFilesToArray(%d)\r\n", area);
    WriteLog(WriteBuffer, 0);
  }
  /* Here comes the loading of the peer's fetched index for area 4; until
  ** then the peer's catalogue is empty. */
  if (!WalkRoot(area)) return 1;
  return WalkArea(area, startFolder ? startFolder : "");
}
