/*
** Folder positions, counts of the files and sub-folders directly in a
** folder, and the play-all list of a folder subtree.
**
** When the user goes up from a folder, the view of the parent opens with
** the folder just left selected: PosofFolder finds its line by listing the
** parent's sub-folders in the order the view shows them, ExtPosofFolder by
** counting the folder records of the peer's catalogue.
**
** The local counts enumerate the folder on the disk with the filter of its
** media area and leave out what a folder view never shows: the folder
** "Duplink", the file "__temprec__.ts" and, among the files, the ones a
** recording slot is writing now.  The catalogue twins count the records of
** FileinList as the last view (or the peer's catalogue) left them, where a
** recording being written is a record like any other.
**
** ReadFilesFromFolder walks a subtree into the catalogue and keeps its
** playable files in PlayList, in the order of the walk.
*/
#include <assert.h>
#include <string.h>
#include <strings.h>

#include "base/base.h"
#include "catalogue/catalogue.h"

PlayListEntry PlayList[PLAYLIST_MAX];                         /* the play-all list */
static char PlayListFolder[PLAYLIST_FOLDERS][LIST_PATH_SIZE]; /* folders of its entries */
static int playlistfolders;                                   /* paths of PlayListFolder in use */
int filesinfolder;                                            /* entries of PlayList in use */
int currentfile; /* the entry of PlayList to consider next */

#define SIBLINGS_MAX 6000 /* sub-folders PosofFolder looks at */
#define PLAYALL_LAST 1000 /* the list ends once it holds more entries than this */

int ReserveWorkBuffer(FolderScanQueue *q, const char *who) {
  memset(q, 0, sizeof *q);
  LogPrint("%s: %d\r\n", who, q->capacity);
  if (!Increase(&q->start, &q->capacity, &q->read, &q->write)) {
    ShowNoMemory();
    LogPrint("%s: Increase failed!\r\n", who);
    return 0;
  }
  LogPrint("%s: Increased: %d\r\n", who, q->capacity);
  return 1;
}

/* Counts the entries of attribute attr directly in path; name is the
** function's name for the log lines. */
static int CountEntries(const char *path, byte attr, const char *name) {
  LogPrint("\r\n%s(\"%s\")\r\n", name, path);
  if (attr == ATTR_NORMAL) GatherRecordingNames();

  /* The count needs no work buffer; taking one is kept as the check that
  ** memory is left, without which nothing is counted. */
  FolderScanQueue q;
  if (!ReserveWorkBuffer(&q, name)) return 0;
  ScanQueueRelease(&q);

  int area = FolderArea(path);
  if (area == AREA_NONE) return 0;
  if (!HDD_ChangeDir(path)) {
    ShowChangeDirFailed(name, path);
    return 0;
  }

  int count = 0;
  TYPE_FolderEntry entry;
  int more = TAP_Hdd_FindFirst(&entry, AreaFilter(area)) > 0;
  for (; more; more = TAP_Hdd_FindNext(&entry)) {
    if (entry.attr != attr) continue;
    if (attr == ATTR_FOLDER && strcmp(entry.name, BUFFER_NAME) == 0) continue;
    if (attr == ATTR_NORMAL &&
        (strcmp(entry.name, "__temprec__.ts") == 0 || IsRecordingName(entry.name)))
      continue;
    count++;
  }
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
  LogPrint("\r\nExtFilesinFolder(\"%s\")\r\n", path);
  return CountRecords(path, 0);
}

int ExtFoldersinFolder(const char *path) {
  LogPrint("\r\nExtFoldersinFolder(\"%s\")\r\n", path);
  return CountRecords(path, 1);
}

/* The name in slot i of a work buffer of names. */
static char *Slot(char *start, int i) { return start + (size_t)i * FILEENTRY_NAME_SIZE; }

int PosofFolder(const char *path) {
  LogPrint("\r\nPosofFolder(\"%s\")\r\n", path);
  /* The sibling names, one slot of FILEENTRY_NAME_SIZE bytes each. */
  FolderScanQueue q;
  if (!ReserveWorkBuffer(&q, "PosofFolder")) return 0;

  char parent[FILELIST_PATH_SIZE];
  if (strlen(path) >= sizeof parent || !ParentFolder(path, parent)) {
    ScanQueueRelease(&q);
    return 0;
  }
  int base = IsAreaRoot(parent) ? 0 : 1;
  int area = FolderArea(path);
  if (area == AREA_NONE) {
    ScanQueueRelease(&q);
    return 0;
  }
  if (!HDD_ChangeDir(parent)) {
    ShowChangeDirFailed("PosofFolder", parent);
    ScanQueueRelease(&q);
    return 0;
  }

  int count = 0, found = -1;
  TYPE_FolderEntry entry;
  int more = TAP_Hdd_FindFirst(&entry, AreaFilter(area)) > 0;
  for (; more && count < SIBLINGS_MAX; more = TAP_Hdd_FindNext(&entry)) {
    if (entry.attr != ATTR_FOLDER || strcmp(entry.name, BUFFER_NAME) == 0) continue;
    /* A folder whose line the view cannot hold has no line to count. */
    if (strnlen(entry.name, FILEENTRY_NAME_SIZE) + FOL_ENDING_LENGTH >= FILEENTRY_NAME_SIZE)
      continue;
    while ((count + 1) * FILEENTRY_NAME_SIZE > q.capacity)
      if (!Increase(&q.start, &q.capacity, 0, 0)) break;
    if ((count + 1) * FILEENTRY_NAME_SIZE > q.capacity) {
      ShowNoMemory();
      break;
    }
    strcpy(Slot(q.start, count), entry.name);
    char joined[FILELIST_PATH_SIZE + FILEENTRY_NAME_SIZE + 1];
    TAP_SPrint(joined, sizeof joined, "%s/%s", parent, entry.name);
    if (found < 0 && strcmp(joined, path) == 0) found = count;
    count++;
  }

  /* The same exchange sort as the view's sort by name, so that names
  ** equal but for case end up in the same order. */
  if (sortbydate == 0 && found >= 0) {
    char swap[FILEENTRY_NAME_SIZE];
    for (int i = 0; i < count - 1; i++)
      for (int j = i + 1; j < count; j++) {
        if (strcasecmp(Slot(q.start, i), Slot(q.start, j)) <= 0) continue;
        /* Whole slots: i and j differ, so the two never overlap. */
        char *a = Slot(q.start, i), *b = Slot(q.start, j);
        memcpy(swap, a, FILEENTRY_NAME_SIZE);
        memcpy(a, b, FILEENTRY_NAME_SIZE);
        memcpy(b, swap, FILEENTRY_NAME_SIZE);
        if (found == i)
          found = j;
        else if (found == j)
          found = i;
      }
  }
  ScanQueueRelease(&q);
  return found < 0 ? 0 : base + found;
}

int ExtPosofFolder(const char *path) {
  LogPrint("\r\nExtPosofFolder(\"%s\")\r\n", path);
  char parent[FILELIST_PATH_SIZE];
  if (strlen(path) >= sizeof parent || !ParentFolder(path, parent)) return 0;
  int line = IsAreaRoot(parent) ? 0 : 1;
  for (int i = 0; i < fccount && i < FILELIST_MAX; i++) {
    const FileEntry *r = &FileinList[i];
    if (r->kind != ENTRY_FOLDER || r->folderIndex < 0 || r->folderIndex >= FILELIST_FOLDERS)
      continue;
    if (strcmp(FileinListFolder[r->folderIndex], parent) != 0) continue;
    char joined[FILELIST_PATH_SIZE + FILEENTRY_NAME_SIZE + 1];
    TAP_SPrint(joined, sizeof joined, "%s/%s", parent, r->name);
    if (strcmp(joined, path) == 0) return line;
    line++;
  }
  return line;
}

/* 1 when the upper-case name ends in one of the endings. */
static int EndsWithOneOf(const char *upper, const char *const *endings) {
  for (; *endings; endings++)
    if (TMS_StrEndsWith(upper, *endings)) return 1;
  return 0;
}

/* 1 when folder lies in the subtree path: path itself or below it. */
static int InSubtree(const char *folder, const char *path) {
  size_t length = strlen(path);
  return strncmp(folder, path, length) == 0 && (folder[length] == 0 || folder[length] == '/');
}

void ClearPlayListFolders(void) { playlistfolders = 0; }

int AddPlayListFolder(const char *folder) {
  if (playlistfolders >= PLAYLIST_FOLDERS) return -1;
  CopyText(PlayListFolder[playlistfolders], folder, sizeof PlayListFolder[0]);
  return playlistfolders++;
}

const char *PlayListFolderOf(const PlayListEntry *e) {
  assert(e->folder >= 0 && e->folder < playlistfolders);
  return PlayListFolder[e->folder];
}

void EmptyPlayList(void) {
  currentfile = 0;
  filesinfolder = 0;
}

void ConsiderEntry(int n) { currentfile = n < 0 ? filesinfolder - 1 : n; }

int ReadFilesFromFolder(const char *path, int area) {
  static const char *const recordings[] = {".REC", ".MPG", 0};
  static const char *const media[] = {".MPG", ".AVI",  ".MKV", ".TS",  ".M2TS",
                                      ".MP4", ".DIVX", ".FLV", ".VOB", 0};
  static const char *const music[] = {".MP3", 0};

  EmptyCatalogue();
  EmptyPlayList();
  FilesToArray(area, path);

  /* Each folder of the catalogue goes into PlayListFolder with its first
  ** file; there are no more of them than the table holds. */
  int16_t listed[FILELIST_FOLDERS];
  for (int f = 0; f < FILELIST_FOLDERS; f++) listed[f] = -1;
  ClearPlayListFolders();

  for (int i = 0; i < fccount && i < FILELIST_MAX && filesinfolder <= PLAYALL_LAST; i++) {
    const FileEntry *r = &FileinList[i];
    if (r->folderIndex < 0 || r->folderIndex >= FILELIST_FOLDERS) continue;
    const char *folder = FileinListFolder[r->folderIndex];
    if (!InSubtree(folder, path)) continue;
    char upper[FILEENTRY_NAME_SIZE];
    memcpy(upper, r->name, sizeof upper);
    upper[sizeof upper - 1] = 0;
    TMS_StrtoUpper(upper);
    int add = 0;
    if (r->kind == ENTRY_RECORDING || r->kind == ENTRY_RECORDING_NOW)
      add = EndsWithOneOf(upper, recordings) && ReadCrypt(folder, r->name) < LOCKED_CRYPTFLAG;
    else if (r->kind >= ENTRY_MEDIA)
      add = EndsWithOneOf(upper, media);
    else if (r->kind == ENTRY_MUSIC)
      add = EndsWithOneOf(upper, music);
    if (!add) continue;
    if (listed[r->folderIndex] < 0) listed[r->folderIndex] = (int16_t)AddPlayListFolder(folder);
    assert(listed[r->folderIndex] >= 0);
    PlayListEntry *e = &PlayList[filesinfolder++];
    e->kind = r->kind;
    CopyText(e->fileName, r->name, sizeof e->fileName);
    e->folder = listed[r->folderIndex];
  }
  assert(filesinfolder <= PLAYLIST_MAX);
  return 1;
}
