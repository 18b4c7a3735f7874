/*
** Folder views: one folder of a media area turned into window lines.
**
** FolderToArray lists the sub-folders and media files of one folder into
** the catalogue FileinList, SortArray (sortarray.cpp) orders the catalogue
** by name or by date, and ReadFileListe builds the window lines in NewLastFiles from it:
** the parent line, the folder lines, then the file lines, where a file
** that is in the quick-start list takes its resume position, date text,
** name and folder from the list file.
**
** The catalogue is rebuilt from scratch for every view and stays filled
** afterwards, so that the folder counts and the event handler can read it.
** A view holds at most 511 catalogue records and 501 lines.
**
** Names that a catalogue record cannot hold (128 bytes with the
** terminator) are left out, and so are folder lines whose name with the
** ".fol" ending does not fit a window line: a cut name would lead the
** player or the folder change to a file that is not there.
*/
#include <assert.h>
#include <string.h>

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "platform/kit.h"

FileEntry FileinList[FILELIST_MAX]; /* the catalogue */
FolderTable FileinListFolder;       /* folder paths of the records */
int fccount;                        /* records of FileinList in use */
int folnum = -1;                    /* index of the last path in FileinListFolder; -1: none */
dword folderviewsread;              /* folder views built by ReadFileListe so far */
int viewfolders;                    /* sub-folders of the folder of the view built last */

/* Sub-folders that the last FolderToArray met in its folder, "Duplink"
** excepted, as FoldersinFolder counts them. */
static int listedfolders;

#define VIEW_RECORDS 511 /* catalogue records of one listed folder */
#define VIEW_LINES 501   /* lines of one folder view */

/* The names of the files the recording slots write now; "" for an idle
** slot. */
static char recordingNames[REC_SLOTS_MAX][TAP_MAX_NAME];

int IsFileKind(int kind) { return kind >= ENTRY_FIRST_FILE_KIND && kind <= ENTRY_LAST_FILE_KIND; }

int FolderArea(const char *path) {
  if (TMS_StrStartsWith(path, RECORDINGS_FOLDER)) return AREA_RECORDINGS;
  if (TMS_StrStartsWith(path, MEDIA_FOLDER)) return AREA_MEDIA;
  if (TMS_StrStartsWith(path, MUSIC_FOLDER)) return AREA_MUSIC;
  return AREA_NONE;
}

const char *AreaRoot(int area) {
  if (area == AREA_RECORDINGS) return RECORDINGS_FOLDER;
  if (area == AREA_MEDIA) return MEDIA_FOLDER;
  if (area == AREA_MUSIC) return MUSIC_FOLDER;
  return 0;
}

const char *AreaFilter(int area) {
  if (area == AREA_RECORDINGS) return "rec|mpg";
  if (area == AREA_MEDIA) return "mpg|avi|mkv|ts|m2ts|mp4|divx|vob|flv";
  if (area == AREA_MUSIC) return "mp3|m3u";
  return 0;
}

int IsAreaRoot(const char *path) {
  for (int area = AREA_RECORDINGS; area <= AREA_MUSIC; area++)
    if (strcmp(path, AreaRoot(area)) == 0) return 1;
  return 0;
}

void GatherRecordingNames(void) {
  int slots = RecordingSlots();
  for (int s = 0; s < REC_SLOTS_MAX; s++) {
    recordingNames[s][0] = 0;
    if (s >= slots) continue;
    TYPE_RecInfo rec;
    memset(&rec, 0, sizeof rec);
    if (!TAP_Hdd_GetRecInfo((byte)s, &rec)) continue;
    if (((const byte *)&rec)[0] == 0) continue;
    size_t length = strnlen(rec.fileName, TAP_MAX_NAME - 1);
    memcpy(recordingNames[s], rec.fileName, length);
    recordingNames[s][length] = 0;
  }
}

int IsRecordingName(const char *name) {
  for (int s = 0; s < REC_SLOTS_MAX; s++)
    if (recordingNames[s][0] && strcmp(recordingNames[s], name) == 0) return 1;
  return 0;
}

/* Appends a record to the catalogue; 0 when it is full. */
static int AppendRecord(int inode, int64_t size, const char *name, int folderIndex, dword kind,
                        dword dateKey) {
  if (fccount >= FILELIST_MAX) return 0;
  FileEntry *r = &FileinList[fccount++];
  memset(r, 0, sizeof *r);
  r->inode = inode;
  r->size = size;
  strcpy(r->name, name); /* the callers checked that it fits */
  r->folderIndex = folderIndex;
  r->kind = kind;
  r->dateKey = dateKey;
  return 1;
}

int AddEntry(const TYPE_FolderEntry *entry, const char *path, int f, int area) {
  LogPrint("(%d/%d) %s/%s -> ", f, fccount, path, entry->name);
  if (strnlen(entry->name, FILEENTRY_NAME_SIZE) >= FILEENTRY_NAME_SIZE) return 0;
  if (entry->attr == ATTR_FOLDER) {
    /* The link's buffer folder holds the peer's files, never shown here. */
    if (strcmp(entry->name, BUFFER_NAME) == 0) return 0;
    return AppendRecord(1, 0, entry->name, f, ENTRY_FOLDER, (dword)fccount + 1);
  }
  if (entry->attr != ATTR_NORMAL) return 0;

  dword inode = 0;
  int64_t size = 0;
  if (!HDD_GetFileSizeAndInode(path, entry->name, &inode, &size)) {
    WriteLog("GetiNode: FAILED\r\n", 0);
    return 0;
  }
  if (strcmp(entry->name, "__temprec__.ts") == 0) {
    WriteLog("Ignored\r\n", 0);
    return 0;
  }
  char name[TAP_MAX_NAME];
  strcpy(name, entry->name);
  int recording = IsRecordingName(name);
  if (!recording) {
    FixInvalidFileName(name);
    if (strnlen(name, FILEENTRY_NAME_SIZE) >= FILEENTRY_NAME_SIZE) return 0;
  }

  dword kind = ENTRY_MEDIA;
  if (area == AREA_RECORDINGS) kind = recording ? ENTRY_RECORDING_NOW : ENTRY_RECORDING;
  if (area == AREA_MUSIC) kind = ENTRY_MUSIC;
  dword dateKey = entry->dateTime;
  if (IsRecording(path, name)) dateKey = ListFileTime(name, inode, size);
  if (!AppendRecord((int)inode, size, name, f, kind, dateKey)) return 0;
  WriteLog("Added\r\n", 0);
  return 1;
}

void ShowNoMemory(void) {
  ShowLog(lang == LANG_GERMAN ? "Es konnte nicht gen\xfcgend Speicher reserviert werden\n"
                              : "Failed to reserve memory for the directory list\n");
}

int AddCatalogueFolder(const char *path) {
  if (folnum + 1 >= FILELIST_FOLDERS) return -1;
  folnum++;
  SetTableFolder(&FileinListFolder, folnum, path);
  return folnum;
}

char *CatalogueFolder(int f, char *path) {
  if (f >= 0 && f <= folnum) return TableFolder(&FileinListFolder, f, path);
  path[0] = 0;
  return path;
}

int OpenAreaFolder(const char *path, int area, const char *who, TYPE_FolderEntry *entry) {
  LogPrint("%d - > %s\r\n", folnum, path);
  if (!HDD_ChangeDir(path)) {
    ShowChangeDirFailed(who, path);
    return -1;
  }
  return TAP_Hdd_FindFirst(entry, AreaFilter(area)) > 0;
}

int FolderToArray(const char *folder) {
  LogPrint("\r\nFolderToArray(\"%s\")\r\n", folder);
  GatherRecordingNames();
  NewInfoListing();
  listedfolders = 0;

  /* One folder is listed without a walk; its work buffer is still taken
  ** as the check that memory is left, without which nothing is listed. */
  FolderScanQueue q;
  if (!ReserveWorkBuffer(&q, "FolderToArray")) return 0;
  ScanQueueRelease(&q);
  size_t length = strlen(folder);

  /* Only the three media areas are listed; a path that no record's folder
  ** can hold is not either. */
  int area = FolderArea(folder);
  if (area == AREA_NONE || length >= FILELIST_PATH_SIZE) return 0;
  if (AddCatalogueFolder(folder) < 0) return 1; /* full: folnum stays its last path */

  TYPE_FolderEntry entry;
  int more = OpenAreaFolder(folder, area, "FolderToArray", &entry);
  if (more < 0) return 0;
  /* The view numbers its files after the count of all sub-folders, also
  ** those it has no line for: once the view is full the listing goes on
  ** only to count them, so that the folder is never listed twice. */
  int full = 0;
  for (; more; more = TAP_Hdd_FindNext(&entry)) {
    if (entry.attr == ATTR_FOLDER && strcmp(entry.name, BUFFER_NAME) != 0) listedfolders++;
    if (full) continue;
    AddEntry(&entry, folder, folnum, area);
    if (fccount + 1 >= VIEW_RECORDS + 1) full = 1;
  }
  return 1;
}

int ParentFolder(const char *path, char *parent) {
  size_t length = strlen(path);
  if (length < 2) {
    memcpy(parent, path, length + 1);
    return 0;
  }
  size_t cut = 0;
  for (size_t i = 1; i < length; i++)
    if (path[i] == '/') cut = i;
  memcpy(parent, path, cut);
  parent[cut] = 0;
  return 1;
}

/* 1 when catalogue record r lies in folder; an index outside the table
** (a damaged peer catalogue) names the folder "". */
static int InFolder(const FileEntry *r, const char *folder) {
  if (r->folderIndex < 0 || r->folderIndex > folnum) return folder[0] == 0;
  return IsTableFolder(&FileinListFolder, r->folderIndex, folder);
}

/* The next free window line, emptied and preset as a line without a
** quick-start record; 0 when the view is full. */
static ListLine *NewLine(int inode, int64_t size, int kind, const char *name, int16_t folder,
                         int16_t dash) {
  if (maxfiles >= VIEW_LINES) return 0;
  ListLine *e = &NewLastFiles[maxfiles++];
  memset(e, 0, sizeof *e);
  e->inode = inode;
  e->size = size;
  e->resumeBlock = 0;
  e->totalBlocks = 1;
  e->kind = kind;
  e->dateIndex = dash;
  CopyText(e->fileName, name, LIST_NAME_SIZE);
  e->folderIndex = folder;
  return e;
}

void EmptyCatalogue(void) {
  fccount = 0;
  folnum = -1;
}

int ReadFileListe(const char *folder) {
  LogPrint("\r\nReadFileListe(\"%s\")\r\n", folder);
  EmptyCatalogue();
  if (filelistisActive >= AREA_PEER) {
    FilesToArray(filelistisActive, "");
    viewfolders = ExtFoldersinFolder(folder);
  } else {
    FolderToArray(folder);
    viewfolders = listedfolders;
  }
  SortArray(sortbydate);

  maxfiles = 0;
  ClearLineTexts();
  LoadListFile();

  /* The lines share the texts they have in common; a record of the list
  ** file gives its own once, to the lines of its file. */
  int16_t dash = AddLineDate("-");
  char parent[LIST_PATH_SIZE];
  if (strlen(folder) < sizeof parent && ParentFolder(folder, parent) && !IsAreaRoot(folder))
    NewLine(1, 1, ENTRY_PARENT, ".." FOL_ENDING, AddLineFolder(parent), dash);
  int16_t viewFolder = AddLineFolder(folder);
  int16_t recordFolder[LIST_RECORDS], recordDate[LIST_RECORDS];
  for (int k = 0; k < LIST_RECORDS; k++) recordFolder[k] = recordDate[k] = -1;

  for (int i = 0; i < fccount; i++) {
    const FileEntry *r = &FileinList[i];
    if (r->kind != ENTRY_FOLDER || !InFolder(r, folder)) continue;
    if (strlen(r->name) + FOL_ENDING_LENGTH >= LIST_NAME_SIZE) continue;
    char name[LIST_NAME_SIZE];
    TAP_SPrint(name, sizeof name, "%s" FOL_ENDING, r->name);
    NewLine(1, 1, ENTRY_FOLDER, name, viewFolder, dash);
  }

  for (int i = 0; i < fccount; i++) {
    const FileEntry *r = &FileinList[i];
    if (r->kind == ENTRY_FOLDER || !InFolder(r, folder)) continue;
    ListLine *e = NewLine(r->inode, r->size, (int)r->kind, r->name, viewFolder, dash);
    if (!e) break;
    /* The listing read the flag along with the start time, unless the
    ** time came from the cache. */
    if (filelistisActive == AREA_PEER)
      KnownPeerLock(r->inode, r->size, &e->cryptFlag); /* as far as the link learned it */
    else if ((r->kind == ENTRY_RECORDING || r->kind == ENTRY_RECORDING_NOW) &&
             !ListedCrypt((dword)r->inode, r->size, &e->cryptFlag))
      e->cryptFlag = ReadCrypt(folder, r->name);
    for (int k = 0; k < LIST_RECORDS; k++) {
      const ListEntry *l = &LastFiles[k];
      if (l->inode == 0 || l->size == 0 || l->inode != e->inode || l->size != e->size) continue;
      e->resumeBlock = l->resumeBlock;
      e->totalBlocks = l->totalBlocks;
      if (recordDate[k] < 0) {
        recordDate[k] = AddLineDate(l->dateText);
        recordFolder[k] = AddLineFolder(l->folder);
      }
      e->dateIndex = recordDate[k];
      memcpy(e->fileName, l->fileName, LIST_NAME_SIZE);
      e->folderIndex = recordFolder[k];
    }
  }

  assert(maxfiles >= 0 && maxfiles <= VIEW_LINES);
  assert(fccount >= 0 && fccount <= FILELIST_MAX && folnum < FILELIST_FOLDERS);
  folderviewsread++;
  return 1;
}

void FolderOfLine(const ListLine *e, char *path, int size) {
  TAP_SPrint(path, size, "%s/%s", LineFolder(e), e->fileName);
  int n = (int)strlen(path);
  if (n >= FOL_ENDING_LENGTH) path[n - FOL_ENDING_LENGTH] = 0;
}

int FolderLineFiles(const ListLine *e) {
  char path[FOLDER_PATH_SIZE];
  FolderOfLine(e, path, sizeof path);
  return filelistisActive == AREA_PEER ? ExtFilesinFolder(path) : FilesinFolder(path);
}
