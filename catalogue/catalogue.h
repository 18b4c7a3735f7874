/*
** The media catalogue: the quick-start list and its file, the folder
** views, the recording index published for the peer receiver, and what the
** program reads from the recordings' information files and from playlists.
**
** The quick-start list remembers the last items played, newest first, with
** the block where each one stopped.  It lives in the fixed-size file
** "Kinolane.lst" of the settings folder, which is always read whole and
** written whole.  The list window draws the lines that ReadListe leaves in
** NewLastFiles; folder views put their own lines into the same table.
**
** Files: catalogue/listfile.cpp (the quick-start list and its file),
** catalogue/scanqueue.cpp (the work list of breadth-first folder walks),
** catalogue/peerlocks.cpp (the lock flags learned of the peer's recordings),
** catalogue/folderview.cpp (the folder views and their catalogue),
** catalogue/foldertable.cpp (the tables of folder paths),
** catalogue/sortarray.cpp (the catalogue's sort),
** catalogue/folderpos.cpp (folder positions and counts, the play-all
** list), catalogue/index.cpp (the recording index and its walk),
** catalogue/recinfo.cpp (the recordings' information files),
** catalogue/id3.cpp (the tags of music files), catalogue/m3u.cpp (playlist
** files), catalogue/view.cpp (where the user stands in the lists).
*/
#ifndef KINOLANE_CATALOGUE_CATALOGUE_H
#define KINOLANE_CATALOGUE_CATALOGUE_H

#include <stddef.h>
#include <stdint.h>

#include "base/base.h"
#include "platform/tap.h"

/* ---- Quick-start list (listfile.cpp) ------------------------------------ */

#define LIST_FILE "Kinolane.lst"
#define LIST_RECORDS 100    /* records of the list file */
#define LIST_LINES 512      /* lines of the list window */
#define LIST_DATE_SIZE 256  /* bytes of ListEntry.dateText */
#define LIST_NAME_SIZE 128  /* bytes of ListEntry.fileName */
#define LIST_PATH_SIZE 1024 /* bytes of ListEntry.folder */

/* One record of the list file (the window shows it as a ListLine).  An item is
** identified by inode and size together; inode 0 marks an empty record.
** Stored in the file exactly as laid out here, little-endian, texts
** NUL-terminated. */
typedef struct ListEntry {
  int32_t inode;
  uint8_t reserved1[4];
  int64_t size;        /* bytes of the file when it was listed */
  int32_t resumeBlock; /* block where playback stopped; 0: from the start */
  int32_t totalBlocks; /* blocks of the file at that time */
  int32_t kind;        /* list records: play mode 2 or 6 and above; lines: an entry kind */
  char dateText[LIST_DATE_SIZE]; /* "dd/mm/yyyy hh:mm" of writing; "-" on lines without record */
  char fileName[LIST_NAME_SIZE]; /* name without path */
  char folder[LIST_PATH_SIZE];   /* absolute folder, "/DataFiles/Movies" */
  uint16_t cryptFlag;            /* lines only: encryption and lock flag; 0 in the file */
  uint8_t reserved2[2];
} ListEntry;

static_assert(sizeof(ListEntry) == 1440, "ListEntry is one 1440-byte record");
static_assert(offsetof(ListEntry, inode) == 0, "ListEntry layout");
static_assert(offsetof(ListEntry, reserved1) == 4, "ListEntry layout");
static_assert(offsetof(ListEntry, size) == 8, "ListEntry layout");
static_assert(offsetof(ListEntry, resumeBlock) == 16, "ListEntry layout");
static_assert(offsetof(ListEntry, totalBlocks) == 20, "ListEntry layout");
static_assert(offsetof(ListEntry, kind) == 24, "ListEntry layout");
static_assert(offsetof(ListEntry, dateText) == 28, "ListEntry layout");
static_assert(offsetof(ListEntry, fileName) == 284, "ListEntry layout");
static_assert(offsetof(ListEntry, folder) == 412, "ListEntry layout");
static_assert(offsetof(ListEntry, cryptFlag) == 1436, "ListEntry layout");
static_assert(offsetof(ListEntry, reserved2) == 1438, "ListEntry layout");

#define LIST_FILE_SIZE (LIST_RECORDS * (dword)sizeof(ListEntry)) /* 144000 */

/* One line of the list window: a quick-start record as the list shows
** it, or an entry of a folder view.  Its date text and folder are held in
** LineDates and LineFolders, by index; a zeroed line names their empty
** text 0. */
typedef struct ListLine {
  int32_t inode;
  int32_t kind; /* an entry kind */
  int64_t size;
  int32_t resumeBlock;
  int32_t totalBlocks;
  char fileName[LIST_NAME_SIZE];
  int16_t dateIndex;   /* its date text: 0 "", else LineDates[dateIndex - 1] */
  int16_t folderIndex; /* its folder: 0 "", else LineFolders[folderIndex - 1] */
  uint16_t cryptFlag;  /* encryption and lock flag */
  uint8_t peer;        /* 1 on a line of the peer's recordings (LIST_PEER_MARK) */
} ListLine;

/* Texts of LineFolders and of LineDates besides the empty one (index 0):
** one of each for the lines of this receiver's records and for those of
** the peer's items (a folder view needs fewer: its folder, its parent,
** "-" and those of the list file's records), and the one of the line
** WriteListe puts on top (index LINE_TEXT_TOP). */
#define LINE_TEXTS (2 * LIST_RECORDS + 1)
#define LINE_TEXT_TOP LINE_TEXTS

extern ListEntry LastFiles[LIST_RECORDS]; /* the list file as last read */
extern ListLine NewLastFiles[LIST_LINES]; /* the lines of the list window */
extern int maxfiles;                      /* lines of NewLastFiles in use */

/* The folder and the date text of line e. */
const char *LineFolder(const ListLine *e);
const char *LineDate(const ListLine *e);

/* Forgets the texts of every line but the empty one, before the lines are
** built anew. */
void ClearLineTexts(void);

/* A new text of LineFolders (AddLineFolder) or of LineDates (AddLineDate,
** with the seconds a date text may carry behind its terminator) for a
** line: its index.  The tables hold what the lines of one ReadListe or of
** one view can name. */
int16_t AddLineFolder(const char *folder);
int16_t AddLineDate(const char *date);

/* The record that line e stands for, as the list file would hold it
** before StoreRecord: every field and text whole, the peer's mark. */
void RecordOfLine(ListEntry *r, const ListLine *e);

/* Prepares the quick-start list at start, after the options are loaded:
** reads an existing list file with ReadListe, or creates one of 100 empty
** records when there is none.  Clears the window lines from maxfiles to 99. */
void InitListe(void);

/* Rebuilds the window lines from the list file: up to 10 * showfiles + 10
** items whose files still exist (only recordings while domedia is 0), each
** found again by FindFile when it was moved or renamed.  Vanished items lose
** their thumbnail; when anything moved or vanished the file is rewritten to
** hold exactly the lines shown, except while items on the NAS are missing.
** An item that could not be looked for everywhere (no memory, a folder
** that cannot be entered) is not shown and keeps its record, and the file
** is then not rewritten.  With continueon set, records of the peer's
** recordings are kept and never looked for here, and while the peer
** answers (PeerListWanted) its list file, as the caller had the link
** fetch it (FetchPeerList) into the External folder, is read: its newer
** positions of our items are taken into our records, and the
** peer's items join the lines, marked, by the time they were last
** watched.  Sets maxfiles and the selection by restore.
** Returns 1, or 0 with a message when the list file cannot be opened or
** read. */
int ReadListe(void);

/* Makes the next ReadListe keep the selection (and the remembered one of
** the quick-start list) instead of selecting the first line; the reading
** after it selects the first line again. */
void KeepSelectionOnce(void);

/* Leaves the window without lines (maxfiles 0), the lines themselves
** untouched: the peer's list while the peer is away, or the list that is
** still to be read under the waiting notice. */
void EmptyLines(void);

extern int peerconnected; /* 1 while the link counts the peer as connected */

/* The link notes here whether the peer counts as connected (present 1),
** whenever that changes; the quick-start list and the drawings go by it. */
void NotePeerConnected(int present);

/* 1 while the quick-start list shows the peer's items: continueon is set
** and the peer answers (peerconnected). */
int PeerListWanted(void);

/* Reads the list file of the settings folder into LastFiles as far as it
** goes; what is missing reads as empty records, and every text ends inside
** its field.  1 when the file's bytes (up to 144000) were all read; 0 when
** it does not open (LastFiles then as it was) or a read fails. */
int LoadListFile(void);

/* Deletes the thumbnail of the item of this inode and size from
** THUMBS_FOLDER, if it has one (a plain file of that name). */
void DeleteThumbnail(int inode, int64_t size);

/* Copies text into a field of size bytes, always terminated. */
void CopyText(char *field, const char *text, size_t size);

/* The resume block of a record as a block inside the item's totalBlocks:
** a block before the start (negative) gives 0, one beyond the end gives
** totalBlocks, and an item without a length (totalBlocks below 1) gives
** 0.  A damaged list file can hold any numbers; what is computed from
** them is computed from this. */
int ClampedResume(int resumeBlock, int totalBlocks);

/* Puts the item that was just played on top of the list file with the
** block where it stopped and the current date, under name in folder.
** Every other record with the same inode or the same size leaves the
** list; of a full list the oldest record drops off and loses its
** thumbnail.  While nothing plays the first window line
** shows the new record too.  Writes nothing when the file cannot be opened
** or read; a failed write keeps the old file and is shown;
** sets currentlist to 0. */
void WriteListe(int inode, int64_t size, int resumeBlock, int totalBlocks, int playMode,
                const char *name, const char *folder);

/* ---- The peer's items in the quick-start list (continueon) ------------- */

/* The lock flags learned of the peer's recordings (peerlocks.cpp), which
** its catalogue does not carry. */

/* Keeps flag as the lock flag learned for the peer's recording of this
** inode and size, in place of the one learned before or, of a full table,
** of the oldest. */
void KeepPeerLock(int inode, int64_t size, word flag);

/* 1 with *crypt the lock flag last learned for the peer's recording of this
** inode and size; 0, *crypt untouched, when none was learned. */
int KnownPeerLock(int inode, int64_t size, word *crypt);

/* The four reserved bytes after the inode of a record, or of a window line,
** that holds one of the peer's recordings: the peer's inode and size, its
** name and the peer's folder.  Such a record only clashes with another one
** of the peer; a program that does not know the mark finds no such file
** and drops the record. */
#define LIST_PEER_MARK "DLNK"
#define LIST_PEER_MARK_SIZE 4

/* 1 when the record or line e is one of the peer's recordings. */
int IsPeerLine(const ListEntry *e);
int IsPeerLine(const ListLine *e);

/* Puts the peer's recording item (inode, size, name and the peer's folder
** as a line of the peer's list shows it) on top of the list file, marked
** as the peer's, with the block where it stopped; every other record of
** the peer's with the same inode or size leaves, this receiver's records
** stay.  Writes nothing when the file cannot be read. */
void WritePeerListe(const ListEntry *item, int resumeBlock, int totalBlocks);

/* Takes every record with this inode or this size out of the list file;
** only the record of this very item (both equal) loses its thumbnail.
** Writes nothing when the file cannot be opened or read; a failed write
** keeps the old file, with its thumbnail, and is shown. */
void RemovefromListe(int inode, int64_t size);

/* Looks the item (inode and size) up in the list file.  1 with its resume
** and total blocks in the outputs; 0 and the outputs untouched when it is
** not listed, or with a message when the file cannot be opened. */
int FindResume(int inode, int64_t size, int *resumeBlock, int *totalBlocks);

/* Finds the file with this inode and size: at folder/fileName, or else
** anywhere in the media area that folder lies in ("/DataFiles",
** "/MediaFiles", "/MP3Files"; sub-folders "Duplink" excepted), breadth
** first.  1 with its folder and name written to foundFolder (1024 bytes)
** and foundName (128 bytes); 0 otherwise, with a message when memory or a
** folder could not be had.  A file whose folder or name does not fit those
** buffers is never reported.  findincomplete is set to 1 when the result 0
** is not sure (memory, a folder or a file that could not be looked at),
** else to 0.  The current folder is changed. */
int FindFile(int inode, int64_t size, const char *folder, const char *fileName, char *foundFolder,
             char *foundName);

/* ---- Folder walks (scanqueue.cpp) --------------------------------------- */

/* The work list of a breadth-first folder walk: NUL-terminated paths one
** after another in one zeroed buffer, ended by an empty string. */
typedef struct FolderScanQueue {
  char *start;  /* the buffer; 0 before the first Increase */
  int capacity; /* bytes of the buffer; 0 before the first Increase */
  char *read;   /* the path to visit next */
  char *write;  /* where the next path goes */
} FolderScanQueue;

/* Creates (capacity 0: 1024 zeroed bytes) or doubles the buffer of a
** queue, copying its bytes and moving each given cursor that is set along.
** The cursor arguments may be 0.  Returns 1; 0 when start or capacity is
** missing or no memory is left, the old buffer then unchanged. */
int Increase(char **start, int *capacity, char **readCursor, char **writeCursor);

/* 1 when a path of length bytes can be appended without growing: room for
** it, its terminator and the closing empty string. */
int ScanQueueFits(const FolderScanQueue *q, int length);

/* Appends path behind the last one; the caller made room (ScanQueueFits).
** The first path also sets the read cursor. */
void ScanQueuePush(FolderScanQueue *q, const char *path);

/* Copies the next path to visit into path (size bytes) and moves the read
** cursor behind it.  A queued path that does not fit is passed over.
** Returns 0 when the walk is done. */
int ScanQueueTake(FolderScanQueue *q, char *path, int size);

/* Releases the buffer; the queue is empty afterwards. */
void ScanQueueRelease(FolderScanQueue *q);

/* Sets up an empty queue with its first buffer as the work buffer of the
** operation who (named in the debug log).  0, with the message that no
** memory could be had, when it cannot be reserved.  (folderpos.cpp) */
int ReserveWorkBuffer(FolderScanQueue *q, const char *who);

/* ---- Folder views (folderview.cpp) -------------------------------------- */

#define FILELIST_MAX 6000       /* records of FileinList */
#define FILELIST_FOLDERS 500    /* paths of FileinListFolder */
#define FILELIST_PATH_SIZE 1024 /* bytes of one path of FileinListFolder */
#define FILEENTRY_NAME_SIZE 128 /* bytes of FileEntry.name */

/* The media areas, by the prefix of a folder path; as filelistisActive
** (0..AREA_PEER) the area whose lines the list window shows. */
#define AREA_NONE 0       /* outside the media areas */
#define AREA_QUICKSTART 0 /* filelistisActive: the quick-start list */
#define AREA_RECORDINGS 1 /* RECORDINGS_FOLDER */
#define AREA_MEDIA 2      /* MEDIA_FOLDER */
#define AREA_MUSIC 3      /* MUSIC_FOLDER */

/* Kinds of catalogue records and window lines; the file kinds are the
** play modes that play them. */
#define ENTRY_FOLDER 0
#define ENTRY_FIRST_FILE_KIND 1
#define ENTRY_RECORDING PLAYMODE_PLAYING
#define ENTRY_RECORDING_NOW 3 /* a recording that a slot is writing now */
#define ENTRY_MUSIC PLAYMODE_MP3
#define ENTRY_MEDIA PLAYMODE_MEDIA
#define ENTRY_PARENT 99        /* the parent line of a view */
#define ENTRY_LAST_FILE_KIND 9 /* kinds 1..9 are files */

/* 1 for the kinds of files (ENTRY_FIRST_FILE_KIND..ENTRY_LAST_FILE_KIND). */
int IsFileKind(int kind);

/* One catalogue record: a sub-folder or a media file of a listed folder.
** The recording index stores these records unchanged, little-endian. */
typedef struct FileEntry {
  int32_t inode; /* 1 for a folder */
  uint8_t reserved1[4];
  int64_t size;                   /* bytes; 0 for a folder */
  char name[FILEENTRY_NAME_SIZE]; /* name without path */
  int32_t folderIndex;            /* its folder's path in FileinListFolder */
  uint32_t kind;                  /* ENTRY_FOLDER or a file kind */
  uint32_t dateKey;               /* date sort key; a folder's 1-based catalogue position */
  uint8_t reserved2[4];
} FileEntry;

static_assert(sizeof(FileEntry) == 160, "FileEntry is one 160-byte record");
static_assert(offsetof(FileEntry, inode) == 0, "FileEntry layout");
static_assert(offsetof(FileEntry, reserved1) == 4, "FileEntry layout");
static_assert(offsetof(FileEntry, size) == 8, "FileEntry layout");
static_assert(offsetof(FileEntry, name) == 16, "FileEntry layout");
static_assert(offsetof(FileEntry, folderIndex) == 144, "FileEntry layout");
static_assert(offsetof(FileEntry, kind) == 148, "FileEntry layout");
static_assert(offsetof(FileEntry, dateKey) == 152, "FileEntry layout");
static_assert(offsetof(FileEntry, reserved2) == 156, "FileEntry layout");

/* Bytes of the names of a folder table: one whole path, and one name of a
** folder listing with its terminator for each other folder. */
#define FOLDER_NAMES_SIZE (FILELIST_PATH_SIZE + (FILELIST_FOLDERS - 1) * TAP_MAX_NAME)

/* Up to FILELIST_FOLDERS folder paths, each held as its parent's index in
** the table and its own name, or whole when its parent is not in the
** table (foldertable.cpp). */
typedef struct FolderTable {
  int16_t parent[FILELIST_FOLDERS];  /* the parent folder; -1: the name is the whole path */
  uint16_t length[FILELIST_FOLDERS]; /* bytes of the whole path */
  int32_t name[FILELIST_FOLDERS];    /* where its name starts in names */
  int16_t hint;                      /* the parent found last */
  char names[FOLDER_NAMES_SIZE];     /* the names, terminated, in the order of the folders */
} FolderTable;

/* Sets folder index of t (0..FILELIST_FOLDERS - 1) to path, below the
** folder of the table that is its parent when there is one; the folders
** from index + 1 on are forgotten.  1; 0 when path has FILELIST_PATH_SIZE
** bytes or more, or the names are full: the folder then reads as "". */
int SetTableFolder(FolderTable *t, int index, const char *path);

/* Writes the path of folder index of t to path (FILELIST_PATH_SIZE bytes)
** and returns path. */
char *TableFolder(const FolderTable *t, int index, char *path);

/* 1 when folder index of t is path. */
int IsTableFolder(const FolderTable *t, int index, const char *path);

extern FileEntry FileinList[FILELIST_MAX]; /* the catalogue of the last view */
extern FolderTable FileinListFolder;       /* folders of its records, 0..folnum */
extern int fccount;                        /* records of FileinList in use */
extern int folnum;            /* index of the last path of FileinListFolder; -1: none */
extern dword folderviewsread; /* folder views built so far: a new value, a new view */
/* Sub-folders of the folder of the view built last, as FoldersinFolder
** (the peer's: ExtFoldersinFolder) counted them then, lines or not; the
** list window numbers the view's files after them. */
extern int viewfolders;

/* Appends path to FileinListFolder as folder folnum + 1 and counts it in
** folnum: the new index, or -1 when the table is full.  A path that the
** table cannot hold (SetTableFolder) still takes its index, and reads as
** "". */
int AddCatalogueFolder(const char *path);

/* Writes the path of folder f of FileinListFolder to path
** (FILELIST_PATH_SIZE bytes), "" for an index outside 0..folnum; returns
** path. */
char *CatalogueFolder(int f, char *path);

/* The area of a folder path by its prefix (AREA_...); AREA_NONE outside
** them. */
int FolderArea(const char *path);

/* The root folder of area AREA_RECORDINGS to AREA_MUSIC; 0 for any other
** area. */
const char *AreaRoot(int area);

/* The folder listing filter of an area; 0 for no area. */
const char *AreaFilter(int area);

/* 1 when path is the root of one of the three media areas. */
int IsAreaRoot(const char *path);

/* Reads the names of the files that the recording slots write now (slots
** 0 and 1, 2 and 3 as well with fourrecs) for IsRecordingName. */
void GatherRecordingNames(void);

/* 1 when name is that of a file being recorded, as last gathered. */
int IsRecordingName(const char *name);

/* Shows that no memory for a directory list could be had. */
void ShowNoMemory(void);

/* Applies the catalogue's entry rules to one directory entry of folder
** path, which is entry f of FileinListFolder and lies in area: appends a
** record for a sub-folder (not "Duplink") or a media file, or nothing.
** path is the current folder, where a recording's information file is
** read (ListFileTime).  Returns 1 when a record was appended. */
int AddEntry(const TYPE_FolderEntry *entry, const char *path, int f, int area);

/* Enters folder path, the last one of FileinListFolder (folnum), to list
** it by the filter of area, and logs it: 1 with its first entry in *entry,
** 0 when it has none, -1 with the message of who (ShowChangeDirFailed)
** when the folder cannot be entered. */
int OpenAreaFolder(const char *path, int area, const char *who, TYPE_FolderEntry *entry);

/* Appends the sub-folders (except "Duplink") and the media files of the
** area's filter in folder to FileinList, and folder to FileinListFolder;
** the caller resets fccount to 0 and folnum to -1 first.  Appends at most
** 511 records; the listing goes on past them only to count the
** sub-folders (except "Duplink"), all of them, for ReadFileListe.
** Recordings being written get kind 3; a file's name is repaired by
** FixInvalidFileName; "__temprec__.ts" and files without inode and size
** are left out.  Returns 1 when the folder was listed (also when cut
** short, or when the folder table is full), 0 with a message when no
** memory could be had or the folder cannot be entered, and 0 for a folder
** outside the media areas. */
int FolderToArray(const char *folder);

/* Sorts the first fccount records of FileinList ascending into the order
** of an exchange sort (each record against every later one, swapped when
** the later one is smaller): mode 1 by dateKey, where equal keys are
** swapped too, 0 by name ignoring case; other modes leave the order.  The
** order made last is kept and used again for records with the same keys.
** Without working memory the exchange sort itself runs. */
void SortArray(int mode);

/* Builds the view of folder in NewLastFiles: the parent line (kind 99,
** "...fol", outside the area roots), a line "name.fol" per sub-folder and
** a line per file, in sorted catalogue order, at most 501 lines.  A file
** that the list file holds (same inode and size) takes its resume and
** total blocks, date text, name and folder from there; every other one
** shows "-", block 0 of 1.  Sets maxfiles and viewfolders,
** counts the view in folderviewsread; returns 1. */
int ReadFileListe(const char *folder);

/* Empties the catalogue (fccount 0, folnum -1), as a walk or a listing
** into it expects to find it. */
void EmptyCatalogue(void);

/* Writes to path (size bytes) the folder that the folder line e stands
** for: its folder and its name joined by "/", without the ".fol" ending of
** the name. */
void FolderOfLine(const ListLine *e, char *path, int size);

/* The files of the folder that folder line e stands for (FolderOfLine):
** counted on the disk (FilesinFolder) in the local areas, in the peer's
** catalogue (ExtFilesinFolder) in its view. */
int FolderLineFiles(const ListLine *e);

/* The ending of a folder line's name ("name.fol", the parent line's
** "...fol"), and its characters. */
#define FOL_ENDING ".fol"
#define FOL_ENDING_LENGTH ((int)sizeof FOL_ENDING - 1)

/* Writes the parent of path to parent (as many bytes as path): path cut
** before its last "/" after the first character, or "" when there is
** none.  0 with a copy of path when path is shorter than 2 characters. */
int ParentFolder(const char *path, char *parent);

/* ---- Folder positions, counts and the play-all list (folderpos.cpp) ----- */

#define PLAYLIST_MAX 1024 /* entries of PlayList */
/* Folders that PlayList's entries can name: those of one catalogue walk,
** or the one folder of a playlist file. */
#define PLAYLIST_FOLDERS FILELIST_FOLDERS

/* One file of the play-all list, or one entry of a playlist file.  Its
** folder is held once for all its files, in the play-all list's folder
** table. */
typedef struct PlayListEntry {
  char fileName[LIST_NAME_SIZE]; /* name; for playlist entries relative to folder */
  int16_t folder;                /* its folder in the play-all list's folder table */
  uint16_t kind;                 /* EntryKind of the file: 2 or 3, 5, 6 */
} PlayListEntry;

extern PlayListEntry PlayList[PLAYLIST_MAX]; /* the play-all list */
extern int filesinfolder;                    /* entries of PlayList in use */
extern int currentfile;                      /* the entry to consider next */

/* Empties the play-all list: no entries, the first one considered next. */
void EmptyPlayList(void);

/* Makes entry n of PlayList the one to consider next (currentfile); an n
** below 0 makes it the last entry, filesinfolder - 1. */
void ConsiderEntry(int n);

/* Empties the play-all list's folder table; the entries of PlayList are then unusable until
** filesinfolder is set anew. */
void ClearPlayListFolders(void);

/* Appends folder to the play-all list's folder table: its index, or -1 when the table is
** full. */
int AddPlayListFolder(const char *folder);

/* Writes the folder path of entry e to path (LIST_PATH_SIZE bytes);
** returns path. */
char *PlayListFolderOf(const PlayListEntry *e, char *path);

/* The 0-based line of folder path in the view of its parent folder on the
** local disk: after the parent line (outside the area roots), among the
** parent's sub-folders in the order of the view (by name with sortbydate
** 0, else as listed).  0 when path is not among them, or with a message
** when no memory could be had or the parent cannot be entered. */
int PosofFolder(const char *path);

/* The same line in the view of the peer's catalogue, from the folder
** records of FileinList in their current order; the line after the
** parent's last folder line when path is not among them. */
int ExtPosofFolder(const char *path);

/* Fills PlayList with the playable files of the subtree path of area, in
** the order of the catalogue walk (the folder's own files first, then its
** sub-folders breadth first): recordings that need no PIN, media files and
** music files by their endings; at most 1001 entries.  Resets currentfile.
** Leaves the catalogue of the walk in FileinList.  Returns 1. */
int ReadFilesFromFolder(const char *path, int area);

/* Files directly in path, by the area's filter: "__temprec__.ts" and the
** files being recorded do not count.  0, with a message, when no memory
** could be had or path cannot be entered; 0 outside the media areas. */
int FilesinFolder(const char *path);

/* Sub-folders directly in path, "Duplink" excepted; failures as
** FilesinFolder. */
int FoldersinFolder(const char *path);

/* The catalogue records of files (any kind but 0) / of folders (kind 0)
** whose folder is path, as FileinList was last filled. */
int ExtFilesinFolder(const char *path);
int ExtFoldersinFolder(const char *path);

/* ---- Recording index (index.cpp) ---------------------------------------- */

#define AREA_PEER 4 /* the peer receiver's catalogue */

/* The published catalogue in the settings folder, and its checksum, the
** peer's cue to fetch it again; the peer's copy goes to EXTERNAL_FOLDER. */
#define INDEX_EXT ".idx"
#define CHECKSUM_EXT ".crc"
#define INDEX_FILE "DataFiles" INDEX_EXT
#define CHECKSUM_FILE "DataFiles" CHECKSUM_EXT
#define CHECKSUM_FILE_SIZE 4 /* bytes of CHECKSUM_FILE: the checksum */
#define INDEX_HEADER_SIZE 10 /* "%04d%03d", its terminator and two zero bytes */
/* The most of an index the tables take in: the header, FILELIST_MAX
** records and FILELIST_FOLDERS paths. */
#define INDEX_FILE_MAX                                             \
  (INDEX_HEADER_SIZE + FILELIST_MAX * (int32_t)sizeof(FileEntry) + \
   FILELIST_FOLDERS * FILELIST_PATH_SIZE)

/* Tick of the next catalogue walk of "/DataFiles"; 0 while none is due. */
extern dword keepupdated;

/* Makes the next catalogue walk of "/DataFiles" due after tick
** (keepupdated); 0 leaves none due. */
void WalkCatalogueAt(dword tick);

/* Walks the subtree startFolder (the area's root when empty) of area 1 to
** 3 breadth first into FileinList and FileinListFolder: the start folder
** is folder 0 and its entries come first, every sub-folder gets the next
** folder index when it is visited.  Recordings named "...(DEC).rec" lose
** the "(DEC)", with their side files, unless that name is taken.  Stops
** after 500 folders; a full catalogue (5999 records) ends the walk at once
** without a checksum.  A walk of area 1 with a peer address (ipaddress)
** whose checksum differs from prevchecksum publishes the catalogue as
** "DataFiles.idx" and "DataFiles.crc" in the settings folder.
**
** Area 4 loads the copy of the peer's catalogue in the settings folder's
** "External" folder instead (the caller has the link fetch it, TMSGet),
** startFolder unused: the
** records and folder paths its header announces, cut to the tables and to
** what the file holds, without the records whose folder index, folder path
** or name is unusable.  No copy, or a header that cannot be read, leaves
** the catalogue empty.
**
** The caller sets fccount to 0 and folnum to -1 first.  Returns 1 when the
** walk or load ended normally or at a limit; 0, with a message, when no
** memory could be had or a folder cannot be entered. */
int FilesToArray(int area, const char *startFolder);

/* Walks "/DataFiles" into a fresh catalogue (fccount 0 and folnum -1
** first), as FilesToArray of area 1; republish 1 publishes the index even
** when nothing changed since it was published last.  The result of
** FilesToArray. */
int WalkRecordings(int republish);

/* Arms the next catalogue walk (keepupdated) for tick; a tick of 0, which
** would leave the walk off, counts as 1. */
void WalkCatalogueAt(dword tick);

/* ---- Recording information (recinfo.cpp) -------------------------------- */

/* A file counts as a recording when its name ends in ".rec", or ends in
** ".mpg" in a folder under "/DataFiles".  Only recordings have an
** information file: the recording's name with ".inf" appended, beside it. */

/* The endings of a recording's side files, appended to its name. */
#define INF_SUFFIX ".inf" /* the information file */
#define NAV_SUFFIX ".nav" /* the navigation file */

/* 1 when name in folder is a recording, and so has an information file: it
** ends in ".rec", or in ".mpg" and folder lies under RECORDINGS_FOLDER
** (exact case both). */
int IsRecording(const char *folder, const char *name);

/* The encryption and lock flag of recording name in folder: 0 clear, 1 to
** 3 the encryption states, 8 and above locked (the PIN is asked before it
** plays).  The byte is widened with its sign, so 0x80..0xFF give
** 0xFF80..0xFFFF, which count as locked.  0 for anything that is not a
** recording, has no information file or one too short to hold the flag;
** 8 (locked) for an information file that exists but cannot be read.
** Changes the current folder to folder. */
word ReadCrypt(const char *folder, const char *name);

#define INFO_TEXT_SIZE 256     /* bytes of each short text buffer of the readers */
#define EXTINFO_TEXT_SIZE 2048 /* bytes of the extended text buffer of ReadExtInfo */
#define FILEDATE_MAX 6000      /* records of FileDateTime */
#define LOCKED_CRYPTFLAG 8     /* cryptFlag from which a recording asks for the PIN */

/* One cached start time: a recording identified by inode and size. */
typedef struct FileDate {
  int64_t size;
  uint32_t inode;
  uint32_t startTime; /* minute, hour and MJD of the start as ReadFileTime gives them */
} FileDate;
static_assert(sizeof(FileDate) == 16, "FileDate is 16 bytes in memory");

/* The texts of the information panel for name in folder, into five buffers
** of INFO_TEXT_SIZE bytes, all emptied first.  A recording gives T1 service,
** T2 title, T3 short description, T4 duration "(90 Min. 05 Sec.)", T5 start
** "24/12/2012 20:15" and *D its minutes; the result is 1 when its
** information file was read.  A playlist gives T1 "Playlist"; any other
** media file T1 "Mediafile" and T2 its type from the extension, and an AVI
** file whose header can be read its codec in T2 and its picture size and
** aspect class in T3.  These and music files give 0; *D is set only when a
** recording's information file was read.  Changes the current folder to
** folder. */
int ReadInfo(const char *folder, const char *name, char *T1, char *T2, char *T3, char *T4, char *T5,
             int *D);

/* Information files longer than this hold the receiver's picture of the
** recording. */
#define INF_WITH_PICTURE 132634
extern dword infolength; /* bytes of the information file ReadInfo read last */

/* The texts of the extended information window for recording name in
** folder: service, title, description, durationText and dateText as for
** ReadInfo (INFO_TEXT_SIZE bytes each) and extText (EXTINFO_TEXT_SIZE bytes),
** the extended description as "item: text" lines, every line after the
** first indented by one blank; it is cut to fit its buffer.  All six are
** emptied first.  1 when the information file was read; 0 for anything that
** is not a recording or has none.  Changes the current folder to folder. */
int ReadExtInfo(const char *folder, const char *name, char *service, char *title, char *description,
                char *durationText, char *dateText, char *extText);

/* The start of recording name in folder, the bytes 8 to 11 of its
** information file as one little-endian number (minute lowest, MJD highest),
** so that it grows with time.  A recording of this inode and size that was
** asked before is answered from FileDateTime without reading the disk; a
** new one is read by ListFileTime and cached while the table has room.
** 0, and nothing cached, when the file is missing, cannot be opened or is
** shorter than 12 bytes.  May change the current folder to folder. */
dword ReadFileTime(const char *folder, const char *name, dword inode, int64_t size);

/* Starts a new folder listing: the flags that ListFileTime read before
** are no longer given by ListedCrypt. */
void NewInfoListing(void);

/* ReadFileTime for recording name in the current folder, without changing
** it: a start time not cached yet comes from one read of the information
** file's first bytes, which also gives the encryption and lock flag;
** ListedCrypt gives that flag until the next NewInfoListing, as long as
** the time could be cached. */
dword ListFileTime(const char *name, dword inode, int64_t size);

/* 1 with *crypt the flag (as ReadCrypt gives it) of the recording of this
** inode and size when ListFileTime read its information file since the
** last NewInfoListing; 0 otherwise. */
int ListedCrypt(dword inode, int64_t size, word *crypt);

/* Replaces every occurrence of pattern in text by replacement, left to
** right, without rescanning what was inserted; text's buffer must hold the
** longer result.  1 when something was replaced; 0 when an argument is
** missing, text or pattern is empty, pattern does not occur, or no memory
** could be had for a longer result (text is unchanged then). */
int strReplace(char *text, const char *pattern, const char *replacement);

/* ---- Music tags (id3.cpp) ---------------------------------------------- */

/* Copies the text of the first frame identifier (four letters) in the
** 30000-byte block data into text (INFO_TEXT_SIZE bytes): the bytes after
** the encoding byte, as many as the frame's lowest size byte says less
** one, keeping only 1..127; a size byte of 128 or more gives "".  Returns
** 1 when the frame was found; text is left alone otherwise. */
int ReadMP3Tag(const byte *data, const char *identifier, char *text);

/* Fills title, artist, album, year and genre (INFO_TEXT_SIZE bytes each)
** from the frames TIT2, TPE1, TALB, TYER and TCON of the music file in
** folder; all are emptied first.  Returns 1 when the file was read; 0 when
** it is missing, cannot be opened or is 30000 bytes or shorter.  Changes
** the current folder to folder. */
int ReadID3Tag(const char *folder, const char *name, char *title, char *artist, char *album,
               char *year, char *genre);

/* ---- Playlist files (m3u.cpp) ------------------------------------------ */

/* Reads playlist name of folder into PlayList: one music entry (kind 5,
** the name as written in the line, relative to folder, "\" taken as "/")
** per line that names an existing ".mp3" file.  Sets filesinfolder to the
** entries and currentfile to 0.  1 when the file was read; 0, and
** filesinfolder 0, when the folder cannot be entered, the file cannot be
** opened or no memory is left.  Changes the current folder to folder. */
int ReadM3UListe(const char *folder, const char *name);

/* Counts the entries of playlist name of folder as ReadM3UListe would
** store them into *valid, the invalid lines into *invalid, leaving
** PlayList and its counters alone.  Results as ReadM3UListe. */
int CountM3UListe(const char *folder, const char *name, int *valid, int *invalid);

/* ---- Where the user stands in the lists (view.cpp) ---------------------- */

#define FOLDER_PATH_SIZE 1024 /* bytes of openfolder and the remembered folders */

extern int selecteditem;     /* selected line; -1 for the waiting notice */
extern int prevselected;     /* selection last shown in the quick-start list */
extern int filelistisActive; /* the lines: 0 quick-start list, 1..4 a folder view of that area */
extern char openfolder[FOLDER_PATH_SIZE]; /* folder of the current folder view */
/* The selection and the folder last shown in each area: 1 /DataFiles,
** 2 /MediaFiles, 3 /MP3Files, 4 the peer's recordings. */
extern int prevfldataselected, prevflmediaselected, prevflmp3selected, prevflextselected;
extern char prevdataopenfolder[FOLDER_PATH_SIZE], prevmediaopenfolder[FOLDER_PATH_SIZE];
extern char prevmp3openfolder[FOLDER_PATH_SIZE], prevextopenfolder[FOLDER_PATH_SIZE];

/* Selects line n (selecteditem); -1 stands for the waiting notice.  Nothing
** is drawn: the caller displays the window when it is shown. */
void SelectLine(int n);

/* Makes folder the open folder of the current list (openfolder), cut to
** FOLDER_PATH_SIZE - 1 bytes; openfolder itself may be passed. */
void OpenFolder(const char *folder);

/* Makes area (AREA_QUICKSTART to AREA_PEER) the current list
** (filelistisActive) and, when folder is not 0, folder its open folder as
** OpenFolder does.  Neither the lines nor the selection change: the caller
** reads the list it opened. */
void OpenArea(int area, const char *folder);

/* Remembers sel as the selection of the quick-start list (prevselected),
** whatever the current list is. */
void RememberQuickStartLine(int sel);

/* Remembers sel as the selection of the current list, and in a folder view
** openfolder as the area's folder, for the next time the list opens. */
void RememberSelection(int sel);

/* Forgets the remembered selection of the folder view of area
** (AREA_RECORDINGS to AREA_PEER): it opens on its first line next time.
** Its remembered folder stays. */
void ForgetAreaSelection(int area);

/* The selected line of NewLastFiles when it is one of the first lines
** lines (at most LIST_LINES), else 0.  The list window and its keys pass
** maxfiles, the lines in use. */
ListLine *SelectedLine(int lines);

#endif
