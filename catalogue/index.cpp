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
**
** When a peer is configured and the catalogue of "/DataFiles" has changed,
** it is published in the settings folder for the peer to fetch:
**
**   "DataFiles.idx"  the header "%04d%03d" of the record count N and the
**                    last folder index L in 10 bytes, N records and one
**                    zeroed record more, then L + 1 folder paths of 1024
**                    bytes each;
**   "DataFiles.crc"  the 4 bytes of the checksum.
**
** The index goes first and the checksum after it, so that a checksum on
** the disk never announces an index that is not there yet.
**
** The peer's copy of that index (its "External" folder) is loaded back
** into the same tables for area 4.  It comes from another machine, so
** nothing of it is believed: the header is cut to the tables, a file that
** ends early gives what it held whole, and records whose name or folder
** no table slot or file name can hold are left out.
*/
#include <assert.h>
#include <string.h>

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "platform/kit.h"

dword keepupdated;         /* tick of the next catalogue walk; 0 while none is due */
static dword checksum;     /* checksum of the catalogue of the last walk; 0 until one ends */
static dword prevchecksum; /* checksum of the index published last; 0: none yet */

#define WALK_FOLDERS FILELIST_FOLDERS /* folders of one walk */
#define WALK_RECORDS FILELIST_MAX     /* the catalogue is full one record before this */
#define DEC_MARK "(DEC)"
#define DEC_MARK_LENGTH 5
#define EXTENSION_LENGTH 4 /* ".rec", ".mpg" */

#define INDEX_COUNT_DIGITS 4 /* the record count's characters of the header */

/* Renames the side file of a recording, name plus ending, along with it;
** a side file that does not exist, or a folder of its name, is left alone. */
static void RenameSideFile(const char *from, const char *to, const char *ending) {
  char oldName[TAP_MAX_NAME + 8], newName[TAP_MAX_NAME + 8];
  TAP_SPrint(oldName, sizeof oldName, "%s%s", from, ending);
  TAP_SPrint(newName, sizeof newName, "%s%s", to, ending);
  if (IsPlainFile(oldName)) TAP_Hdd_Rename(oldName, newName);
}

/* A recording named "Film(DEC).rec" in folder path becomes "Film.rec",
** with its ".nav" and ".inf" files, unless "Film.rec" exists already; the
** record r takes the new name.  When the recording itself cannot be
** renamed its side files keep their names too, so that they still belong
** to it.  A name that is nothing but the mark and the extension keeps it:
** without the mark it would be the bare ".rec", a hidden file with no name
** left to show. */
static void DropDecMark(FileEntry *r, const char *path) {
  size_t length = strlen(r->name);
  if (length <= DEC_MARK_LENGTH + EXTENSION_LENGTH) return;
  size_t stem = length - EXTENSION_LENGTH;
  if (strncmp(r->name + stem - DEC_MARK_LENGTH, DEC_MARK, DEC_MARK_LENGTH) != 0) return;

  char newName[FILEENTRY_NAME_SIZE];
  memcpy(newName, r->name, stem - DEC_MARK_LENGTH);
  memcpy(newName + stem - DEC_MARK_LENGTH, r->name + stem, EXTENSION_LENGTH + 1);
  if (!HDD_ChangeDir(path) || TAP_Hdd_Exist(newName)) return;
  if (!TAP_Hdd_Rename(r->name, newName)) return;
  RenameSideFile(r->name, newName, NAV_SUFFIX);
  RenameSideFile(r->name, newName, INF_SUFFIX);
  strcpy(r->name, newName);
}

/* 1 for a file record of folder path that is a recording (IsRecording). */
static int IsRecordingRecord(const FileEntry *r, const char *path) {
  return r->kind != ENTRY_FOLDER && IsRecording(path, r->name);
}

/* Queues sub-folder name of path, growing the queue as needed; 0 when it
** cannot grow. */
static int QueueFolder(FolderScanQueue *q, const char *path, const char *name) {
  char sub[FILELIST_PATH_SIZE + FILEENTRY_NAME_SIZE + 1];
  TAP_SPrint(sub, sizeof sub, "%s/%s", path, name);
  int length = (int)strlen(sub);
  while (!ScanQueueFits(q, length)) {
    LogPrint(" (FilesToArray Size: %d)\r\n", q->capacity);
    if (!Increase(&q->start, &q->capacity, &q->read, &q->write)) {
      WriteLog("Can't allocate Memory\r\n", 0);
      WriteLog("FilesToArray: Increase failed!\r\n", 0);
      return 0;
    }
    LogPrint(" (Size: %d)\r\n", q->capacity);
  }
  ScanQueuePush(q, sub);
  return 1;
}

/* The folder paths of the index, folders 0..folnum of FileinListFolder in
** FILELIST_PATH_SIZE zeroed bytes each, in memory from TAP_MemAlloc (the
** caller frees it); 0, shown, when no memory is left. */
static char *IndexPaths(void) {
  dword size = (dword)FILELIST_PATH_SIZE * (dword)(folnum + 1);
  char *paths = (char *)TAP_MemAlloc(size);
  if (!paths) {
    WriteLog("Can't allocate Memory\r\n", 0);
    ShowNoMemory();
    return 0;
  }
  memset(paths, 0, size);
  for (int i = 0; i <= folnum; i++)
    TableFolder(&FileinListFolder, i, paths + i * FILELIST_PATH_SIZE);
  return paths;
}

/* Writes the catalogue of the walk just ended as the index and its
** checksum into the settings folder, each replacing its old file whole:
** the index first, then the checksum, so that a peer fetching them finds
** an older or a newer pair but never a torn file.  prevchecksum takes the
** new checksum only when both files were written whole; otherwise (also
** without memory for the folder paths) the next walk tries again. */
static void PublishIndex(void) {
  /* A full catalogue is never published: the record after it exists. */
  assert(fccount >= 0 && fccount + 1 < FILELIST_MAX && folnum < FILELIST_FOLDERS);
  if (!HDD_ChangeDir(SETTINGS_FOLDER)) {
    ShowWriteFailed(INDEX_FILE);
    return;
  }

  char header[INDEX_HEADER_SIZE];
  memset(header, 0, sizeof header);
  TAP_SPrint(header, sizeof header, "%04d%03d", fccount, folnum);
  /* The record after the catalogue is written too and means nothing. */
  memset(&FileinList[fccount], 0, sizeof FileinList[fccount]);
  char *paths = IndexPaths();
  if (!paths) return;
  SafeFilePart parts[] = {
      {header, sizeof header},
      {FileinList, (dword)sizeof(FileEntry) * (dword)(fccount + 1)},
      {paths, (dword)FILELIST_PATH_SIZE * (dword)(folnum + 1)},
  };
  int written = SafeWriteParts(INDEX_FILE, parts, sizeof parts / sizeof parts[0]);
  TAP_MemFree(paths);
  if (!written) return;
  if (SafeWriteFile(CHECKSUM_FILE, &checksum, sizeof checksum)) prevchecksum = checksum;
}

/* Reads a number of the index header: digits, after an optional "-", and
** nothing else.  0 when the text is no such number. */
static int HeaderNumber(const char *text, int length, int *value) {
  int i = 0, negative = 0, number = 0;
  if (length > 0 && text[0] == '-') {
    negative = 1;
    i = 1;
  }
  if (i >= length) return 0;
  for (; i < length; i++) {
    if (text[i] < '0' || text[i] > '9') return 0;
    number = number * 10 + (text[i] - '0');
  }
  *value = negative ? -number : number;
  return 1;
}

/* 1 when the length bytes of text hold a control character (below 32, or
** 127).  Such a name would reach the peer's FTP service inside the
** transfer's command and break its line into two commands. */
static int HasControlCharacter(const char *text, size_t length) {
  for (size_t i = 0; i < length; i++)
    if ((unsigned char)text[i] < 32 || (unsigned char)text[i] == 127) return 1;
  return 0;
}

/* 1 when a loaded record can be shown and fetched: a terminated name that
** is a plain file name without control characters, in a folder of the
** loaded folder table. */
static int UsableRecord(const FileEntry *r) {
  if (r->folderIndex < 0 || r->folderIndex > folnum) return 0;
  if (FileinListFolder.length[r->folderIndex] == 0) return 0; /* emptied: no path */
  size_t length = strnlen(r->name, FILEENTRY_NAME_SIZE);
  if (length == 0 || length >= FILEENTRY_NAME_SIZE) return 0;
  if (memchr(r->name, '/', length) || HasControlCharacter(r->name, length)) return 0;
  return strcmp(r->name, ".") != 0 && strcmp(r->name, "..") != 0;
}

/* Loads the open index f of the peer into FileinList and
** FileinListFolder: as many records and folder paths as its header
** announces, cut to the tables, and as far as the file holds them whole.
** A folder path that does not start with "/", has no terminator in its
** slot or holds a control character is emptied, and so is one that the
** folder table has no room for; then the records that UsableRecord
** refuses are dropped.  The paths are read into memory from TAP_MemAlloc;
** 0, shown, with the catalogue empty, when there is none; else 1.  A
** header that is no "%04d%03d" text gives an empty catalogue. */
static int LoadPeerIndex(TYPE_File *f) {
  char header[INDEX_HEADER_SIZE];
  if (TAP_Hdd_Fread(header, sizeof header, 1, f) != 1) return 1;
  const char *end = (const char *)memchr(header, 0, sizeof header);
  if (!end || end - header <= INDEX_COUNT_DIGITS) return 1;
  int announced = 0, last = 0;
  if (!HeaderNumber(header, INDEX_COUNT_DIGITS, &announced) ||
      !HeaderNumber(header + INDEX_COUNT_DIGITS, (int)(end - header) - INDEX_COUNT_DIGITS, &last))
    return 1;
  if (announced < 0 || last < -1) return 1;

  int records = announced < FILELIST_MAX - 1 ? announced : FILELIST_MAX - 1;
  int slots = last < FILELIST_FOLDERS - 1 ? last + 1 : FILELIST_FOLDERS;
  dword got = TAP_Hdd_Fread(FileinList, sizeof(FileEntry), (dword)records + 1, f);
  if ((int)got < records) records = (int)got;

  /* The folder paths follow the records that the header announced, also
  ** when not all of them fitted the table. */
  int32_t pathsAt = INDEX_HEADER_SIZE + (announced + 1) * (int32_t)sizeof(FileEntry);
  folnum = -1;
  if (slots > 0 && TAP_Hdd_Fseek(f, pathsAt, SEEK_SET_TAP) == (dword)pathsAt) {
    char *paths = (char *)TAP_MemAlloc((dword)slots * FILELIST_PATH_SIZE);
    if (!paths) {
      WriteLog("Can't allocate Memory\r\n", 0);
      ShowNoMemory();
      return 0;
    }
    int got = (int)TAP_Hdd_Fread(paths, FILELIST_PATH_SIZE, (dword)slots, f);
    for (int i = 0; i < got; i++) {
      char *path = paths + i * FILELIST_PATH_SIZE;
      if (path[0] != '/' || !memchr(path, 0, FILELIST_PATH_SIZE) ||
          HasControlCharacter(path, strlen(path)))
        path[0] = 0;
      AddCatalogueFolder(path);
    }
    TAP_MemFree(paths);
  }

  fccount = 0;
  for (int i = 0; i < records; i++) {
    if (!UsableRecord(&FileinList[i])) continue;
    if (fccount != i) FileinList[fccount] = FileinList[i];
    fccount++;
  }
  assert(fccount < FILELIST_MAX && folnum < FILELIST_FOLDERS);
  return 1;
}

/* Loads the copy of the peer's catalogue that the link fetched; the
** result of FilesToArray for area 4.  The catalogue stays empty when there
** is no copy. */
static int LoadPeer(void) {
  EmptyCatalogue();
  if (!HDD_ChangeDir(EXTERNAL_FOLDER) || !TAP_Hdd_Exist(INDEX_FILE)) return 1;
  TYPE_File *f = TAP_Hdd_Fopen(INDEX_FILE);
  if (!f) return 1;
  int loaded = LoadPeerIndex(f);
  TAP_Hdd_Fclose(f);
  return loaded;
}

/* Walks one local area from startFolder; the result of FilesToArray. */
static int WalkArea(int area, const char *startFolder) {
  GatherRecordingNames();

  FolderScanQueue q;
  if (!ReserveWorkBuffer(&q, "FilesToArray")) return 0;

  const char *first = startFolder[0] ? startFolder : AreaRoot(area);
  int length = (int)strlen(first);
  /* A start folder that no path of the folder table can hold is not
  ** walked: its records would name another folder. */
  if (length < FILELIST_PATH_SIZE && ScanQueueFits(&q, length)) ScanQueuePush(&q, first);

  char path[FILELIST_PATH_SIZE];
  int grown = 1;
  while (grown && folnum + 1 < WALK_FOLDERS && ScanQueueTake(&q, path, sizeof path)) {
    AddCatalogueFolder(path);
    TYPE_FolderEntry entry;
    int more = OpenAreaFolder(path, area, "FilesToArray", &entry);
    if (more < 0) {
      ScanQueueRelease(&q);
      return 0;
    }
    for (; more; more = TAP_Hdd_FindNext(&entry)) {
      if (entry.attr == ATTR_FOLDER && strcmp(entry.name, BUFFER_NAME) != 0 &&
          !QueueFolder(&q, path, entry.name)) {
        grown = 0;
        break;
      }
      if (AddEntry(&entry, path, folnum, area)) {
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
  /* Only the whole area is the peer's catalogue; the walk of a sub-folder
  ** for a play-all list is not published, nor a walk that could not queue
  ** every folder, which would tell the peer of recordings gone that are
  ** there. */
  if (grown && area == AREA_RECORDINGS && ipaddress[0] && strcmp(first, AreaRoot(area)) == 0 &&
      checksum != prevchecksum)
    PublishIndex();
  return 1;
}

int WalkRecordings(int republish) {
  EmptyCatalogue();
  if (republish) prevchecksum = 0;
  return FilesToArray(AREA_RECORDINGS, "");
}

void WalkCatalogueAt(dword tick) { keepupdated = tick ? tick : 1; }

int FilesToArray(int area, const char *startFolder) {
  checksum = 0;
  LogPrint("\r\nFilesToArray(%d)\r\n", area);
  if (area == AREA_PEER) return LoadPeer();
  if (!AreaRoot(area)) return 1;
  return WalkArea(area, startFolder ? startFolder : "");
}
