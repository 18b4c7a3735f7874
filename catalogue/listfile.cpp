/*
** The quick-start list and its file "Kinolane.lst".
**
** The file holds 100 records of 1440 bytes (a ListEntry each), newest
** first, records in use before empty ones; no header, no checksum.  Every
** operation reads it whole into LastFiles, builds the new image in memory
** and writes it whole as a new file that then takes the old one's place
** (safefile.cpp), so a crash never leaves a torn list and the file is
** never kept open between events.  A shorter file is read as far as it
** goes, and the missing records count as empty; a file that fails to read
** is never written over, since what could not be read would be lost.
**
** Two matching rules are used and must not be mixed up.  The same item has
** equal inode and equal size (resume look-up, thumbnail deletion on
** removal).  A clashing record has an equal inode or an equal size; writing
** or removing an item takes every clashing record out of the list, since
** the firmware reuses inodes and a recording's size is nearly unique.
** When the list is read, a file still at a record's folder and name with its
** size is that record's item too, whatever its inode: a copied disk (a
** backup restored, a disk cloned, a file uploaded again) gives every file a
** new inode, which the record then takes, with its thumbnail.
**
** Texts read from the file are cut at their last byte before anything
** reads them, so that a damaged record cannot lead a copy or a folder
** change past the end of its field.
**
** With continueon set the list follows the viewer across the link.  A
** peer's recording played here from the buffer is written as a record
** marked as the peer's (LIST_PEER_MARK), with the peer's inode, size, name
** and folder; such records are never looked for on this disk.  While the
** peer answers, ReadListe also reads the peer's own list file, which the
** caller had the link fetch, and only reads it: the peer's recordings among its
** records join the window lines, marked, merged with this receiver's by
** the time they were last watched (one line an item, the later position);
** and a record the peer marked as ours hands its position to our record of
** that item when it is newer.  Whatever the peer's file holds, this
** receiver's own lines are what they would be without it.
*/
#include <assert.h>
#include <string.h>

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "platform/kit.h"

ListEntry LastFiles[LIST_RECORDS];            /* the list file as last read */
static ListEntry TempLastFiles[LIST_RECORDS]; /* the new list file being built */
ListEntry NewLastFiles[LIST_LINES];           /* the lines of the list window */
int maxfiles;                                 /* lines of NewLastFiles in use */
int restore = 1;                              /* 1: ReadListe selects the first line */
static int findincomplete;                    /* 1: the last FindFile could not look everywhere */

void CopyText(char *field, const char *text, size_t size) {
  size_t length = strlen(text);
  if (length >= size) length = size - 1;
  memcpy(field, text, length);
  field[length] = 0;
}

/* Changes to the settings folder and opens the list file there; 0 when
** either fails. */
static TYPE_File *OpenListFile(void) {
  if (!HDD_ChangeDir(SETTINGS_FOLDER)) return 0;
  return TAP_Hdd_Fopen(LIST_FILE);
}

/* Reads the open list file f into the 100 records of table as far as it
** goes; what is missing reads as empty records, and every text ends inside
** its field.  1 when the file's bytes (up to 144000) were all read; 0 on a
** failing read. */
static int ReadRecords(TYPE_File *f, ListEntry *table) {
  memset(table, 0, LIST_FILE_SIZE);
  dword length = TAP_Hdd_Flen(f);
  if (length > LIST_FILE_SIZE) length = LIST_FILE_SIZE;
  int whole = TAP_Hdd_Fread(table, 1, LIST_FILE_SIZE, f) >= length;
  for (int i = 0; i < LIST_RECORDS; i++) {
    table[i].dateText[LIST_DATE_SIZE - 1] = 0;
    table[i].fileName[LIST_NAME_SIZE - 1] = 0;
    table[i].folder[LIST_PATH_SIZE - 1] = 0;
  }
  return whole;
}

int IsPeerLine(const ListEntry *e) {
  return memcmp(e->reserved1, LIST_PEER_MARK, LIST_PEER_MARK_SIZE) == 0;
}

int LoadListFile(void) {
  TYPE_File *f = OpenListFile();
  if (!f) return 0;
  int whole = ReadRecords(f, LastFiles);
  TAP_Hdd_Fclose(f);
  return whole;
}

/* Writes the 100 records as the list file of the settings folder; 0, with
** the old file kept, when that fails. */
static int StoreList(const ListEntry *records) {
  if (!HDD_ChangeDir(SETTINGS_FOLDER)) {
    ShowWriteFailed(LIST_FILE);
    return 0;
  }
  return SafeWriteFile(LIST_FILE, records, LIST_FILE_SIZE);
}

/* The message for a list file that cannot be opened or read. */
static void ShowListMissing(void) {
  ShowLog(lang == LANG_GERMAN ? LIST_FILE " nicht gefunden" : "Can't find " LIST_FILE);
}

void DeleteThumbnail(int inode, int64_t size) {
  char name[THUMB_NAME_SIZE];
  ThumbnailName(name, sizeof name, inode, size);
  if (HDD_ChangeDir(THUMBS_FOLDER)) DeletePlainFile(name);
}

/* 1 with the inode and size of the file name in folder; 0 when there is
** none. */
static int SizeAndInodeAt(const char *folder, const char *name, dword *inode, int64_t *size) {
  return HDD_ChangeDir(folder) && TAP_Hdd_Exist(name) &&
         HDD_GetFileSizeAndInode(folder, name, inode, size);
}

/* Gives the thumbnail of the item oldInode and size the name of the item
** newInode and size; a picture under the new name gives way to it. */
static void RenameThumbnail(int oldInode, int newInode, int64_t size) {
  char from[THUMB_NAME_SIZE], to[THUMB_NAME_SIZE];
  ThumbnailName(from, sizeof from, oldInode, size);
  ThumbnailName(to, sizeof to, newInode, size);
  if (!HDD_ChangeDir(THUMBS_FOLDER) || !TAP_Hdd_Exist(from)) return;
  if (TAP_Hdd_Exist(to)) TAP_Hdd_Delete(to);
  TAP_Hdd_Rename(from, to);
}

/* 1 when the record's folder and name hold a file of the record's size,
** with that file's inode in *inode. */
static int IsItemAtItsPlace(const ListEntry *r, dword *inode) {
  int64_t size = 0;
  return SizeAndInodeAt(r->folder, r->fileName, inode, &size) && size == r->size && *inode != 0;
}

/* A record as the file stores it: the slot of the crypt flag and the
** reserved bytes are 0. */
static void StoreRecord(ListEntry *to, const ListEntry *from) {
  *to = *from;
  if (!IsPeerLine(from)) memset(to->reserved1, 0, sizeof to->reserved1);
  to->cryptFlag = 0;
  memset(to->reserved2, 0, sizeof to->reserved2);
}

void InitListe(void) {
  if (HDD_ChangeDir(SETTINGS_FOLDER)) {
    if (TAP_Hdd_Exist(LIST_FILE)) {
      TYPE_File *probe = TAP_Hdd_Fopen(LIST_FILE);
      if (probe) {
        TAP_Hdd_Fclose(probe);
        ReadListe();
      }
    } else {
      memset(LastFiles, 0, sizeof LastFiles);
      SafeWriteFile(LIST_FILE, LastFiles, LIST_FILE_SIZE);
    }
  }
  for (int i = maxfiles; i < LIST_RECORDS; i++) memset(&NewLastFiles[i], 0, sizeof NewLastFiles[i]);
}

/* 1 when a record of this kind is shown with the current domedia. */
static int ShownKind(int kind) {
  if (domedia == 0) return kind == PLAYMODE_PLAYING;
  return domedia == 1;
}

/* ---- The peer's items --------------------------------------------------- */

/* Where the peer's items gather while ReadListe runs: window lines that
** neither this receiver's lines nor the merge use. */
#define PEER_LINES (2 * LIST_RECORDS)
#define MERGED_LINES LIST_RECORDS
static_assert(PEER_LINES + 2 * LIST_RECORDS <= LIST_LINES, "room for the peer's items");

/* With continueon set, a record's seconds follow the terminator of its
** date text as two digits: a program that reads only the text never sees
** them, and the time of two records within one minute still tells which
** is later. */
#define DATE_LENGTH 16 /* "dd/mm/yyyy hh:mm" */
#define DATE_SECONDS_AT (DATE_LENGTH + 1)

/* 1 when the date text d carries its seconds behind its terminator. */
static int HasSeconds(const char *d) {
  return strlen(d) == DATE_LENGTH && d[DATE_SECONDS_AT] >= '0' && d[DATE_SECONDS_AT] <= '5' &&
         d[DATE_SECONDS_AT + 1] >= '0' && d[DATE_SECONDS_AT + 1] <= '9' &&
         d[DATE_SECONDS_AT + 2] == 0;
}

/* Copies the date text from into to, with its seconds when it has them. */
static void CopyDate(char *to, const char *from) {
  CopyText(to, from, LIST_DATE_SIZE);
  if (HasSeconds(from)) memcpy(to + DATE_SECONDS_AT, from + DATE_SECONDS_AT, 2);
}

/* The time a record was written, as yyyymmddhhmmss (seconds 0 when it has
** none); 0 for a date text that is not "dd/mm/yyyy hh:mm". */
static int64_t WatchedAt(const ListEntry *e) {
  static const char shape[] = "00/00/0000 00:00";
  const char *d = e->dateText;
  for (int i = 0; shape[i]; i++) {
    int digit = d[i] >= '0' && d[i] <= '9';
    if (shape[i] == '0' ? !digit : d[i] != shape[i]) return 0;
  }
  int64_t t = 0;
  static const int order[] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15};
  for (unsigned i = 0; i < sizeof order / sizeof order[0]; i++) t = t * 10 + (d[order[i]] - '0');
  t *= 100;
  if (HasSeconds(d)) t += (d[DATE_SECONDS_AT] - '0') * 10 + (d[DATE_SECONDS_AT + 1] - '0');
  return t;
}

/* 1 when the record r can stand for a peer's recording: an item, played as
** a recording, whose name is one name and whose folder is a path.  The
** name becomes a file of the buffer folder, so none may lead out of it. */
static int UsablePeerRecord(const ListEntry *r) {
  return r->inode != 0 && r->size > 0 && r->kind == PLAYMODE_PLAYING && r->folder[0] == '/' &&
         r->fileName[0] && !strchr(r->fileName, '/') && strcmp(r->fileName, ".") != 0 &&
         strcmp(r->fileName, "..") != 0;
}

/* The position of r within its length: a block outside it counts as
** from the start. */
static void TakePosition(ListEntry *to, const ListEntry *r) {
  int inside = r->totalBlocks > 0 && r->resumeBlock > 0 && r->resumeBlock <= r->totalBlocks;
  to->resumeBlock = inside ? r->resumeBlock : 0;
  to->totalBlocks = r->totalBlocks > 0 ? r->totalBlocks : 0;
  CopyDate(to->dateText, r->dateText);
}

/* Reads the held copy of the peer's list file into TempLastFiles; 0, the
** table empty, when there is none. */
static int LoadPeerList(void) {
  memset(TempLastFiles, 0, sizeof TempLastFiles);
  if (!HDD_ChangeDir(EXTERNAL_FOLDER) || !TAP_Hdd_Exist(LIST_FILE)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(LIST_FILE);
  if (!f) return 0;
  ReadRecords(f, TempLastFiles);
  TAP_Hdd_Fclose(f);
  return 1;
}

/* Takes from the peer's records (TempLastFiles) that it marked as ours the
** positions newer than our records of the same items; such a record moves
** up among ours to its time.  1 when LastFiles changed. */
static int TakeBackPositions(void) {
  int taken = 0;
  for (int p = 0; p < LIST_RECORDS; p++) {
    const ListEntry *r = &TempLastFiles[p];
    if (!IsPeerLine(r) || !UsablePeerRecord(r)) continue;
    int64_t when = WatchedAt(r);
    for (int i = 0; i < LIST_RECORDS; i++) {
      ListEntry *own = &LastFiles[i];
      if (own->inode != r->inode || own->size != r->size || IsPeerLine(own)) continue;
      if (when <= WatchedAt(own)) break;
      ListEntry moved = *own;
      TakePosition(&moved, r);
      int to = 0;
      while (to < i && WatchedAt(&LastFiles[to]) > when) to++;
      memmove(&LastFiles[to + 1], &LastFiles[to], (size_t)(i - to) * sizeof LastFiles[0]);
      LastFiles[to] = moved;
      taken = 1;
      break;
    }
  }
  return taken;
}

/* Adds r as a line of the peer's items at PEER_LINES, or gives its later
** position to the line of the same item there; count is the number of
** lines so far. */
static void AddPeerLine(const ListEntry *r, int *count) {
  if (!UsablePeerRecord(r)) return;
  for (int k = 0; k < *count; k++) {
    ListEntry *line = &NewLastFiles[PEER_LINES + k];
    if (line->inode == r->inode && line->size == r->size) {
      if (WatchedAt(r) > WatchedAt(line)) TakePosition(line, r);
      return;
    }
  }
  if (*count >= LIST_RECORDS) return;
  ListEntry *line = &NewLastFiles[PEER_LINES + (*count)++];
  memset(line, 0, sizeof *line);
  memcpy(line->reserved1, LIST_PEER_MARK, LIST_PEER_MARK_SIZE);
  line->inode = r->inode;
  line->size = r->size;
  line->kind = PLAYMODE_PLAYING;
  TakePosition(line, r);
  CopyText(line->fileName, r->fileName, sizeof line->fileName);
  CopyText(line->folder, r->folder, sizeof line->folder);
  KnownPeerLock(line->inode, line->size, &line->cryptFlag); /* as far as the link learned it */
}

/* Gathers the peer's items at PEER_LINES: its own records from its list
** (TempLastFiles) and ours of its recordings (LastFiles); the count. */
static int GatherPeerLines(void) {
  int count = 0;
  for (int p = 0; p < LIST_RECORDS; p++)
    if (!IsPeerLine(&TempLastFiles[p])) AddPeerLine(&TempLastFiles[p], &count);
  for (int i = 0; i < LIST_RECORDS; i++)
    if (IsPeerLine(&LastFiles[i])) AddPeerLine(&LastFiles[i], &count);
  return count;
}

/* Merges the count peer's lines at PEER_LINES into the maxfiles lines, by
** the time they were last watched, newest first (ours first at the same
** time), at most lines of them. */
static void MergePeerLines(int count, int lines) {
  if (count == 0) return;
  int order[2 * LIST_RECORDS];
  int n = 0;
  for (int i = 0; i < maxfiles && i < LIST_RECORDS; i++) order[n++] = i;
  for (int k = 0; k < count; k++) order[n++] = PEER_LINES + k;
  for (int i = 1; i < n; i++) {
    int v = order[i], j = i;
    int64_t t = WatchedAt(&NewLastFiles[v]);
    for (; j > 0 && WatchedAt(&NewLastFiles[order[j - 1]]) < t; j--) order[j] = order[j - 1];
    order[j] = v;
  }
  if (n > lines) n = lines;
  if (n > LIST_RECORDS) n = LIST_RECORDS;
  for (int i = 0; i < n; i++) NewLastFiles[MERGED_LINES + i] = NewLastFiles[order[i]];
  for (int i = 0; i < n; i++) NewLastFiles[i] = NewLastFiles[MERGED_LINES + i];
  maxfiles = n;
}

void KeepSelectionOnce(void) { restore = 0; }

void EmptyLines(void) { maxfiles = 0; }

int peerconnected; /* 1 while the link counts the peer as connected */

void NotePeerConnected(int present) { peerconnected = present; }

int PeerListWanted(void) { return continueon && peerconnected && ipaddress[0]; }

int ReadListe(void) {
  WriteLog("\r\nReadListe\r\n", 0);
  maxfiles = 0;
  if (!LoadListFile()) {
    ShowListMissing();
    return 0;
  }

  int changed = 0;
  /* A record whose file could not be looked for everywhere (no memory, a
  ** folder that cannot be entered) may still exist: it stays in the file,
  ** which is then not rewritten in this pass. */
  int unsure = 0;
  /* Once one item on the network disk is missing, the disk is taken to be
  ** away: nothing missing in this pass counts as gone, and a rewrite that
  ** earlier records asked for is called off. */
  int nasGone = 0;
  /* A record that took its file's new inode; with nothing else changed the
  ** file is written again with every record where it was. */
  int renewed = 0;
  int peerlines = 0;
  if (PeerListWanted()) {
    if (LoadPeerList() && TakeBackPositions()) renewed = 1;
    peerlines = GatherPeerLines();
  }
  int lines = QuickStartLength();
  for (int i = 0; i < LIST_RECORDS && maxfiles < lines; i++) {
    ListEntry *r = &LastFiles[i];
    if (r->inode == 0 || r->size == 0) continue;
    if (!ShownKind(r->kind)) continue;
    /* The peer's recordings are not on this disk. */
    if (continueon && IsPeerLine(r)) continue;

    char foundFolder[LIST_PATH_SIZE], foundName[LIST_NAME_SIZE];
    dword placeInode = 0;
    int found = IsItemAtItsPlace(r, &placeInode);
    if (found) {
      if ((int)placeInode != r->inode) {
        RenameThumbnail(r->inode, (int)placeInode, r->size);
        r->inode = (int)placeInode;
        renewed = 1;
      }
      CopyText(foundFolder, r->folder, sizeof foundFolder);
      CopyText(foundName, r->fileName, sizeof foundName);
    } else {
      found = FindFile(r->inode, r->size, r->folder, r->fileName, foundFolder, foundName);
    }
    if (found) {
      ListEntry *line = &NewLastFiles[maxfiles];
      memset(line, 0, sizeof *line);
      line->inode = r->inode;
      line->size = r->size;
      line->resumeBlock = r->resumeBlock;
      line->totalBlocks = r->totalBlocks;
      line->kind = r->kind;
      CopyDate(line->dateText, r->dateText);
      CopyText(line->fileName, foundName, sizeof line->fileName);
      CopyText(line->folder, foundFolder, sizeof line->folder);
      /* Only recordings (made or being made) carry the
      ** flag that asks for the PIN. */
      line->cryptFlag = r->kind == ENTRY_RECORDING || r->kind == ENTRY_RECORDING_NOW
                            ? ReadCrypt(foundFolder, foundName)
                            : 0;
      if (strcmp(foundFolder, r->folder) != 0 || strcmp(foundName, r->fileName) != 0) {
        CopyText(r->folder, foundFolder, sizeof r->folder);
        CopyText(r->fileName, foundName, sizeof r->fileName);
        changed = 1;
      }
      maxfiles++;
    } else if (findincomplete) {
      unsure = 1;
    } else if ((NASFolder[0] && strstr(r->folder, NASFolder)) || nasGone) {
      nasGone = 1;
      changed = 0;
    } else {
      DeleteThumbnail(r->inode, r->size);
      changed = 1;
    }
  }

  if (changed && !unsure) {
    /* The file then holds exactly the lines shown, and the records of the
    ** peer's recordings behind them. */
    int kept = 0;
    if (continueon)
      for (int i = 0; i < LIST_RECORDS; i++)
        if (IsPeerLine(&LastFiles[i])) TempLastFiles[kept++] = LastFiles[i];
    memset(LastFiles, 0, sizeof LastFiles);
    int n = 0;
    for (; n < maxfiles && n < LIST_RECORDS; n++) StoreRecord(&LastFiles[n], &NewLastFiles[n]);
    for (int k = 0; k < kept && n < LIST_RECORDS; k++)
      StoreRecord(&LastFiles[n++], &TempLastFiles[k]);
    WriteLog("List change, rewrite!\r\n", 0);
    StoreList(LastFiles);
  } else if (renewed) {
    for (int i = 0; i < LIST_RECORDS; i++) StoreRecord(&TempLastFiles[i], &LastFiles[i]);
    StoreList(TempLastFiles);
  }
  MergePeerLines(peerlines, lines);

  assert(maxfiles >= 0 && maxfiles <= LIST_RECORDS);
  if (restore == 1) {
    SelectLine(0);
    RememberQuickStartLine(0);
  } else {
    restore = 1;
  }
  return 1;
}

/* Rebuilds the list file without the records that clash with the item
** inode and size (equal inode or equal size): the other records in use in
** their order, behind top when it is given, as many as fit.  *listed tells
** whether the item itself (both equal) was listed, *droppedOff the last
** record that found no room (-1: none).  The new image stays in
** TempLastFiles.  1 when it was written; 0 when the file could not be read
** (nothing written) or the write failed (the old file kept). */
static int RewriteList(const ListEntry *top, int inode, int64_t size, int *listed,
                       int *droppedOff) {
  if (!LoadListFile()) return 0;
  memset(TempLastFiles, 0, sizeof TempLastFiles);
  int kept = top ? 1 : 0;
  *listed = 0;
  *droppedOff = -1;
  /* The peer's inodes and sizes are of another disk: a record clashes only
  ** with one of its own side. */
  int peer = top && IsPeerLine(top);
  for (int i = 0; i < LIST_RECORDS; i++) {
    const ListEntry *r = &LastFiles[i];
    if (r->inode == 0) continue;
    int sameSide = IsPeerLine(r) == peer;
    if (sameSide && r->inode == inode && r->size == size) *listed = 1;
    if (sameSide && (r->inode == inode || r->size == size)) continue;
    if (kept < LIST_RECORDS)
      StoreRecord(&TempLastFiles[kept++], r);
    else
      *droppedOff = i;
  }
  if (top) TempLastFiles[0] = *top;
  return StoreList(TempLastFiles);
}

/* A new record of the item inode and size, stopped at resumeBlock of
** totalBlocks and played with playMode, dated now, named name in folder. */
static void MakeRecord(ListEntry *top, int inode, int64_t size, int resumeBlock, int totalBlocks,
                       int playMode, const char *name, const char *folder) {
  word mjd = 0, year = 0;
  byte hour = 0, minute = 0, second = 0, month = 0, day = 0, weekDay = 0;
  TAP_GetTime(&mjd, &hour, &minute, &second);
  TAP_ExtractMjd(mjd, &year, &month, &day, &weekDay);
  char date[LIST_DATE_SIZE];
  memset(date, 0, sizeof date);
  TAP_SPrint(date, sizeof date, "%02d/%02d/%04d %02d:%02d", day, month, year, hour, minute);
  if (continueon && strlen(date) == DATE_LENGTH)
    TAP_SPrint(date + DATE_SECONDS_AT, 3, "%02d", second % 60);

  memset(top, 0, sizeof *top);
  top->inode = inode;
  top->size = size;
  top->resumeBlock = resumeBlock;
  top->totalBlocks = totalBlocks;
  top->kind = playMode;
  CopyDate(top->dateText, date);
  CopyText(top->fileName, name, sizeof top->fileName);
  CopyText(top->folder, folder, sizeof top->folder);
}

/* Puts top on the list file as WriteListe describes. */
static void WriteTop(const ListEntry *top) {
  /* The old records follow the new one in their order; of a full list
  ** without a clashing record the last one has no room left. */
  int listed = 0, droppedOff = -1;
  if (RewriteList(top, top->inode, top->size, &listed, &droppedOff)) {
    /* With nothing playing the window may show the list right now; its
    ** first line is the item just stopped.  The line keeps its encryption
    ** flag. */
    if (myplayinfo.playMode != PLAYMODE_PLAYING && myplayinfo.playMode < PLAYMODE_MEDIA) {
      word crypt = NewLastFiles[0].cryptFlag;
      NewLastFiles[0] = *top;
      NewLastFiles[0].cryptFlag = crypt;
    }
    if (droppedOff >= 0) DeleteThumbnail(LastFiles[droppedOff].inode, LastFiles[droppedOff].size);
  }
}

void WriteListe(int inode, int64_t size, int resumeBlock, int totalBlocks, int playMode,
                const char *name, const char *folder) {
  ListEntry top;
  MakeRecord(&top, inode, size, resumeBlock, totalBlocks, playMode, name, folder);
  WriteTop(&top);
}

void WritePeerListe(const ListEntry *item, int resumeBlock, int totalBlocks) {
  ListEntry top;
  MakeRecord(&top, item->inode, item->size, resumeBlock, totalBlocks, PLAYMODE_PLAYING,
             item->fileName, item->folder);
  memcpy(top.reserved1, LIST_PEER_MARK, LIST_PEER_MARK_SIZE);
  WriteTop(&top);
}

void RemovefromListe(int inode, int64_t size) {
  int listed = 0, droppedOff = -1;
  /* The thumbnail goes only with the record, not when the record stays. */
  if (RewriteList(0, inode, size, &listed, &droppedOff) && listed) DeleteThumbnail(inode, size);
}

int FindResume(int inode, int64_t size, int *resumeBlock, int *totalBlocks) {
  if (!LoadListFile()) {
    ShowListMissing();
    return 0;
  }
  for (int i = 0; i < LIST_RECORDS; i++) {
    const ListEntry *r = &LastFiles[i];
    /* An empty record is no item, whatever is asked for. */
    if (r->inode != 0 && r->inode == inode && r->size == size) {
      *resumeBlock = r->resumeBlock;
      *totalBlocks = r->totalBlocks;
      return 1;
    }
  }
  return 0;
}

/* 1 when name in folder is the file inode and size. */
static int IsFileAt(const char *folder, const char *name, int inode, int64_t size) {
  dword foundInode = 0;
  int64_t foundSize = 0;
  return SizeAndInodeAt(folder, name, &foundInode, &foundSize) && (int)foundInode == inode &&
         foundSize == size;
}

/* Grows the queue until a path of length bytes fits; 0 when memory ran
** out. */
static int MakeRoom(FolderScanQueue *q, int length) {
  while (!ScanQueueFits(q, length)) {
    if (!Increase(&q->start, &q->capacity, &q->read, &q->write)) {
      WriteLog("Can't allocate Memory\r\n", 0);
      WriteLog("FindFile: Increase failed!\r\n", 0);
      return 0;
    }
    LogPrint("FindFile: Increased: %d\r\n (FindFile Size: %d)\r\n (Size: %d)\r\n", q->capacity,
             (int)(q->write - q->start), length);
  }
  return 1;
}

int FindFile(int inode, int64_t size, const char *folder, const char *fileName, char *foundFolder,
             char *foundName) {
  findincomplete = 0;
  if (IsFileAt(folder, fileName, inode, size) && strlen(folder) < LIST_PATH_SIZE &&
      strlen(fileName) < LIST_NAME_SIZE) {
    CopyText(foundFolder, folder, LIST_PATH_SIZE);
    CopyText(foundName, fileName, LIST_NAME_SIZE);
    return 1;
  }

  FolderScanQueue q = {0, 0, 0, 0};
  LogPrint("FindFile: %d\r\n", q.capacity);
  if (!Increase(&q.start, &q.capacity, &q.read, &q.write)) {
    findincomplete = 1;
    ShowNoMemory();
    WriteLog("FindFile: Increase failed!\r\n", 0);
    return 0;
  }

  int area = FolderArea(folder);
  if (area == AREA_NONE) {
    ScanQueueRelease(&q);
    return 0;
  }
  const char *filter = AreaFilter(area);
  ScanQueuePush(&q, AreaRoot(area));

  char path[LIST_PATH_SIZE];
  while (ScanQueueTake(&q, path, sizeof path)) {
    if (!HDD_ChangeDir(path)) {
      findincomplete = 1;
      ShowChangeDirFailed("FindFile", path);
      ScanQueueRelease(&q);
      return 0;
    }

    size_t pathLength = strlen(path);
    TYPE_FolderEntry entry;
    int more = TAP_Hdd_FindFirst(&entry, filter) > 0;
    for (; more; more = TAP_Hdd_FindNext(&entry)) {
      size_t nameLength = strlen(entry.name);
      if (entry.attr == ATTR_FOLDER) {
        /* The link's buffer folder holds copies of peer recordings, never
        ** an item of this receiver.  A folder whose path no record can hold
        ** is not entered; one that cannot be queued for want of memory is
        ** passed over, and the files beside it are still looked at. */
        if (strcmp(entry.name, BUFFER_NAME) == 0) continue;
        if (pathLength + 1 + nameLength >= LIST_PATH_SIZE) continue;
        int length = (int)(pathLength + 1 + nameLength);
        if (!MakeRoom(&q, length)) {
          findincomplete = 1;
          continue;
        }
        char sub[LIST_PATH_SIZE];
        TAP_SPrint(sub, sizeof sub, "%s/%s", path, entry.name);
        ScanQueuePush(&q, sub);
      } else if (entry.attr == ATTR_NORMAL) {
        dword foundInode = 0;
        int64_t foundSize = 0;
        if (nameLength >= LIST_NAME_SIZE) continue;
        if (!HDD_GetFileSizeAndInode(path, entry.name, &foundInode, &foundSize)) {
          /* A file of the right size that cannot be asked may be the one. */
          if ((int64_t)entry.size == size) findincomplete = 1;
          continue;
        }
        if ((int)foundInode == inode && foundSize == size) {
          CopyText(foundFolder, path, LIST_PATH_SIZE);
          CopyText(foundName, entry.name, LIST_NAME_SIZE);
          ScanQueueRelease(&q);
          return 1;
        }
      }
    }
  }
  ScanQueueRelease(&q);
  return 0;
}

int ClampedResume(int resumeBlock, int totalBlocks) {
  if (totalBlocks < 1 || resumeBlock < 0) return 0;
  return resumeBlock < totalBlocks ? resumeBlock : totalBlocks;
}
