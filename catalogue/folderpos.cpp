/*
** Counts of the files and sub-folders directly in a folder, for the folder
** lines of the list window.
**
** The local counts enumerate the folder on the disk with the filter of its
** media area and leave out what a folder view never shows: the folder
** "Duplink", the file "__temprec__.ts" and, among the files, the ones a
** recording slot is writing now.  The catalogue twins count the records of
** FileinList as the last view (or the peer's catalogue) left them, where a
** recording being written is a record like any other.
*/
#include <string.h>

#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "shell/shell.h"

/* Counts the entries of attribute attr directly in path; name is the
** function's name for the log lines. */
static int CountEntries(const char *path, byte attr, const char *name) {
  if (debug) {
    TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "\r\n%s(\"%s\")\r\n", name, path);
    WriteLog(WriteBuffer, 0);
  }
  if (attr == ATTR_NORMAL) GatherRecordingNames();

  FolderScanQueue q;
  memset(&q, 0, sizeof q);
  if (debug) {
    TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "%s: %d\r\n", name, q.capacity);
    WriteLog(WriteBuffer, 0);
  }
  if (!Increase(&q.start, &q.capacity, &q.read, &q.write)) {
    ShowLog(lang == LANG_GERMAN ? "Es konnte nicht gen\xfcgend Speicher reserviert werden\n"
                                : "Failed to reserve memory for the directory list\n");
    if (debug) {
      TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "%s: Increase failed!\r\n", name);
      WriteLog(WriteBuffer, 0);
    }
    return 0;
  }
  if (debug) {
    TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "%s: Increased: %d\r\n", name, q.capacity);
    WriteLog(WriteBuffer, 0);
  }

  int area = FolderArea(path);
  if (area == 0) {
    ScanQueueRelease(&q);
    return 0;
  }
  if (!HDD_ChangeDir(path)) {
    ShowChangeDirFailed(name, path);
    ScanQueueRelease(&q);
    return 0;
  }

  int count = 0;
  TYPE_FolderEntry entry;
  int more = TAP_Hdd_FindFirst(&entry, AreaFilter(area)) > 0;
  for (; more; more = TAP_Hdd_FindNext(&entry)) {
    if (entry.attr != attr) continue;
    if (attr == ATTR_FOLDER && strcmp(entry.name, "Duplink") == 0) continue;
    if (attr == ATTR_NORMAL &&
        (strcmp(entry.name, "__temprec__.ts") == 0 || IsRecordingName(entry.name)))
      continue;
    count++;
  }
  ScanQueueRelease(&q);
  return count;
}

int FilesinFolder(const char *path) { return CountEntries(path, ATTR_NORMAL, "FilesinFolder"); }

int FoldersinFolder(const char *path) { return CountEntries(path, ATTR_FOLDER, "FoldersinFolder"); }

/* Counts the catalogue records in folder path that are folders (folders
** 1) or files (folders 0). */
static int CountRecords(const char *path, int folders) {
  int count = 0;
  for (int i = 0; i < fccount && i < FILELIST_MAX; i++) {
    const FileEntry *r = &FileinList[i];
    if (r->folderIndex < 0 || r->folderIndex >= FILELIST_FOLDERS) continue;
    if ((r->kind == ENTRY_FOLDER) != (folders == 1)) continue;
    if (strcmp(FileinListFolder[r->folderIndex], path) == 0) count++;
  }
  return count;
}

int ExtFilesinFolder(const char *path) {
  if (debug) {
    TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "\r\nExtFilesinFolder(\"%s\")\r\n", path);
    WriteLog(WriteBuffer, 0);
  }
  return CountRecords(path, 0);
}

int ExtFoldersinFolder(const char *path) {
  if (debug) {
    TAP_SPrint(WriteBuffer, sizeof WriteBuffer, "\r\nExtFoldersinFolder(\"%s\")\r\n", path);
    WriteLog(WriteBuffer, 0);
  }
  return CountRecords(path, 1);
}
