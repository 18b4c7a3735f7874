/*
** The FTP service that serves this receiver's disk to the peer, and the
** transfers from the peer.
**
** Each receiver of the pair runs busybox's tcpsvd with its ftpd on TCP port
** 60 and fetches from the other with wget, both started through the shell.
** Three kinds of transfer use it: the peer's published catalogue (checksum
** first, the index only when it changed), a peer recording fetched into the
** buffer folder "/DataFiles/Duplink" and played while it arrives, and
** downloads into "/DataFiles/Incoming" that run on in the background.  The
** background transfers are watched through the receiver's process list and
** the size of the file being written, a few times a second at most.  A
** download arrives under a partial name and is given its own only once its
** wget has ended with the whole file: a transfer that the peer cut off
** never passes for a finished recording.
**
** The peer may be slow or hostile.  A fetch the program waits for (the
** catalogue, a recording's side files) is ended after a few seconds, so
** that a peer sending a byte now and then cannot hold the receiver; the
** catalogue may not grow past what the tables take in, nor a download past
** the size the catalogue gives, and what such a fetch left is removed.
**
** The peer's catalogue carries no lock flag, so the lock of a peer's
** recording is learned from its information file: fetched alone when the
** user picks the recording, and again with the buffered playback, whose
** recording is fetched only when the PIN was asked for a locked one.  The
** flags learned go into the catalogue's table of them (KeepPeerLock), for
** the lock marks of the peer's list.
**
** Every name and address that goes into a command line is quoted as one
** shell word: names come from the peer's catalogue and the address from a
** settings file.
*/
#include <stdlib.h>
#include <string.h>

#include "assets/assets.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"

static char dowget[4096];   /* the last wget command line */
static int ret;             /* exit status of the last shell command */
int process;                /* process number of the running buffer download; 0: none */
int lprocessnum;            /* downloads into "/DataFiles/Incoming" running */
static int lastlprocessnum; /* the same at the previous count */
dword extdownloadtick;      /* next count of the running downloads */
int startexternalplayback;  /* 1 while a peer recording is buffered before it plays */
dword downloadtick;         /* next buffer check, then the watchdog's grace time */
static char externalfilename[TAP_MAX_NAME]; /* the peer recording being buffered */
static int64_t externalsize;                /* its whole size, as the peer's catalogue gives it */
ListEntry externalitem;                     /* the peer's recording playing from the buffer */
static int externalresume;    /* 1: it resumes at externalitem's block once buffered */
static dword peerlisttick;    /* the peer's list is fetched again from this tick; 0: now */
static dword extchecksum;     /* checksum of the peer's catalogue just fetched */
static dword prevextchecksum; /* checksum of the peer's catalogue held; 0: none */
int pendingdownloads;         /* downloads whose recording has not got its name yet */

/* A download into "Incoming" until its recording has its name. */
typedef struct {
  char name[TAP_MAX_NAME]; /* the name it gets; it arrives as name + PARTIAL_SUFFIX; "": free */
  int64_t size;            /* the size the peer's catalogue gives */
} PendingDownload;

static PendingDownload downloads[DOWNLOADS_MAX]; /* the downloads not finished yet */
static int downloadfailed; /* 1 when one came short since the status box said "Finished" */

/* The name a peer recording's information file is fetched under into the
** External folder (with INF_SUFFIX) to read its lock flag. */
#define PEER_INF_NAME "Peer.rec"

#define BUFFER_CHECK_EVERY 10
#define FSIZE_BLOCK 512      /* the unit of the shell's file-size limit ("ulimit -f") */
#define FETCH_DEADLINE 5     /* seconds for a fetch that the program waits for */
#define NO_LIMIT (-1)        /* a fetch whose size is not limited */
#define PLAY_GRACE 300       /* the watchdog leaves a started buffer playback alone this long */
#define MONITOR_EVERY 500    /* the running downloads are counted every five seconds */
#define PEER_LIST_EVERY 6000 /* the peer's list is fetched at most once a minute */

/* Shows the text of the menu language. */
static void ShowText(const char *english, const char *german) {
  ShowLog(lang == LANG_GERMAN ? german : english);
}

/* Shows "Could not load File (%d)" with the shell's exit status. */
static void ShowLoadFailed(int status) {
  char message[LOGBUFFER_SIZE];
  TAP_SPrint(
      message, sizeof message,
      lang == LANG_GERMAN ? "Datei konnte nicht geladen werden (%d)" : "Could not load File (%d)",
      status);
  ShowLog(message);
}

/* Appends text to dowget; 0 when it does not fit. */
static int Append(const char *text) {
  size_t used = strlen(dowget), n = strlen(text);
  if (used + n >= sizeof dowget) return 0;
  memcpy(dowget + used, text, n + 1);
  return 1;
}

/* Writes "ftp://address:60" and the path remote to url (size bytes), each
** byte of the path other than letters, digits, "/", "-", "_", "." and "~"
** as "%XX": a "#", "?" or ";" in a name would otherwise end the path for
** wget, which then fetches another file.  0 when it does not fit. */
static int BuildUrl(char *url, int size, const char *address, const char *remote) {
  TAP_SPrint(url, size, "ftp://%s:%d", address, LINK_PORT);
  int n = (int)strlen(url);
  for (const unsigned char *p = (const unsigned char *)remote; *p; p++) {
    int plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                strchr("/-_.~", *p) != 0;
    if (n + (plain ? 1 : 3) >= size) return 0;
    if (plain)
      url[n++] = (char)*p;
    else
      n += TAP_SPrint(url + n, size - n, "%%%02X", *p);
  }
  url[n] = 0;
  return 1;
}

/* Builds in dowget the wget command that fetches "ftp://address:60" +
** remote to the local path target (both under /mnt/hd).  A limit of 0 or
** more is the most the file may grow to, in bytes (NO_LIMIT: none): the
** shell's file-size limit, which counts in whole blocks, stops wget at the
** first block past it.
**
** A deadline above 0 makes the shell wait for wget at most that many
** seconds and then end it, however slowly the peer keeps sending (wget's
** own time-out only limits each wait for data).  The shell sleeps for the
** deadline while a subshell runs wget: whichever ends first ends the
** other, so that nothing of the command outlives it, and the exit status
** is wget's, or 143 (ended) at the deadline.  A deadline of 0 lets the
** shell return at once, wget running on in the background.  0 when the
** line does not fit. */
static int BuildWget(const char *address, const char *remote, const char *target, int64_t limit,
                     int deadline) {
  char url[3 * (1024 + 2 * TAP_MAX_NAME)], number[48];
  if (!BuildUrl(url, sizeof url, address, remote)) return 0;
  TAP_SPrint(dowget, sizeof dowget, "cd " DISK_PREFIX PROGRAM_FOLDER "; ");
  if (deadline > 0) {
    TAP_SPrint(number, sizeof number, "sleep %d & s=$!; ", deadline);
    if (!Append(number)) return 0;
  }
  if (!Append("(")) return 0;
  if (limit >= 0) {
    TAP_SPrint(number, sizeof number, "ulimit -f %lld; ", (long long)(limit / FSIZE_BLOCK + 1));
    if (!Append(number)) return 0;
  }
  if (!Append(deadline > 0 ? "trap 'kill $p; wait $p; exit 143' TERM; " : "exec ") ||
      !Append("./wget -t 1 --timeout=10 ") || !AppendShellQuoted(dowget, sizeof dowget, url) ||
      !Append(" -O ") || !AppendShellQuoted(dowget, sizeof dowget, target))
    return 0;
  if (deadline <= 0) return Append(") > /dev/null 2>&1 &");
  return Append(
      " & p=$!; wait $p 2> /dev/null; r=$?; kill $s 2> /dev/null; exit $r) & w=$!; "
      "wait $s 2> /dev/null && kill $w; wait $w; exit $?");
}

/* Runs dowget; the exit status goes to ret and is returned (-1 when the
** line could not be built). */
static int RunWget(int built) {
  if (!built) return ret = -1;
  int status = system(dowget);
  ret = ShellExitCode(status);
  return ret;
}

/* Fetches the peer's file remoteFolder/name to localFolder/localName, with
** the size limit and deadline of BuildWget; the exit status of wget. */
static int Fetch(const char *address, const char *remoteFolder, const char *name,
                 const char *localFolder, const char *localName, int64_t limit, int deadline) {
  /* wget would wait for ever to write into a FIFO of the target's name:
  ** anything but a file in the way fails like a line that cannot be built. */
  if (IsInTheWay(localFolder, localName)) return RunWget(0);
  char remote[1024 + TAP_MAX_NAME], target[1024 + TAP_MAX_NAME];
  TAP_SPrint(remote, sizeof remote, "%s/%s", remoteFolder, name);
  TAP_SPrint(target, sizeof target, DISK_PREFIX "%s/%s", localFolder, localName);
  return RunWget(BuildWget(address, remote, target, limit, deadline));
}

/* Deletes name in folder when it is a file; a folder of that name stays. */
static void DeleteFile(const char *folder, const char *name) {
  if (HDD_ChangeDir(folder)) DeletePlainFile(name);
}

/* Removes the side files localName + ".nav" and ".inf" of localFolder,
** which belong to nothing without their recording, and shows the failure
** status of the fetch that left them. */
static void DropSideFiles(const char *localFolder, const char *localName, int status) {
  char localSide[TAP_MAX_NAME + 8];
  TAP_SPrint(localSide, sizeof localSide, "%s" INF_SUFFIX, localName);
  DeleteFile(localFolder, localSide);
  TAP_SPrint(localSide, sizeof localSide, "%s" NAV_SUFFIX, localName);
  DeleteFile(localFolder, localSide);
  if (status) ShowLoadFailed(status);
}

/* Fetches the side files of the peer recording folder/name to
** localFolder/localName + ".nav" and ".inf"; 1 when the information file
** arrived.  On failure no side file of it is left. */
static int FetchSideFiles(const char *address, const char *folder, const char *name,
                          const char *localFolder, const char *localName) {
  char remoteSide[TAP_MAX_NAME + 8], localSide[TAP_MAX_NAME + 8];
  /* A recording without navigation file still plays; the empty file that
  ** wget leaves would pass for one and is removed. */
  TAP_SPrint(remoteSide, sizeof remoteSide, "%s" NAV_SUFFIX, name);
  TAP_SPrint(localSide, sizeof localSide, "%s" NAV_SUFFIX, localName);
  if (Fetch(address, folder, remoteSide, localFolder, localSide, NO_LIMIT, FETCH_DEADLINE) != 0)
    DeleteFile(localFolder, localSide);
  TAP_SPrint(remoteSide, sizeof remoteSide, "%s" INF_SUFFIX, name);
  TAP_SPrint(localSide, sizeof localSide, "%s" INF_SUFFIX, localName);
  if (Fetch(address, folder, remoteSide, localFolder, localSide, NO_LIMIT, FETCH_DEADLINE) != 0) {
    DropSideFiles(localFolder, localName, ret);
    return 0;
  }
  return 1;
}

/* Starts the background fetch of the peer recording folder/name to
** localFolder/recordingName, stopped when it grows past recordingLimit
** bytes (NO_LIMIT: never), its side files already there as localName +
** ".nav" and ".inf"; 1 when started.  On failure they go. */
static int FetchInBackground(const char *address, const char *folder, const char *name,
                             const char *localFolder, const char *localName,
                             const char *recordingName, int64_t recordingLimit) {
  if (Fetch(address, folder, name, localFolder, recordingName, recordingLimit, 0) == 0) return 1;
  DropSideFiles(localFolder, localName, ret);
  return 0;
}

/* Fetches the side files of the peer recording folder/name to
** localFolder/localName + ".nav" and ".inf" and starts the background
** fetch of the recording to localFolder/recordingName, stopped when it
** grows past recordingLimit bytes (NO_LIMIT: never); 1 when started.  On
** failure no side file of it is left. */
static int FetchRecording(const char *address, const char *folder, const char *name,
                          const char *localFolder, const char *localName, const char *recordingName,
                          int64_t recordingLimit) {
  return FetchSideFiles(address, folder, name, localFolder, localName) &&
         FetchInBackground(address, folder, name, localFolder, localName, recordingName,
                           recordingLimit);
}

/* Runs a command whose result nobody acts on. */
static void Run(const char *command) { ret = system(command); }

void StartLink(void) {
  int ok = 0;
  if (HDD_ChangeDir(PROGRAM_FOLDER) && !TAP_Hdd_Exist("wget")) {
    ShowText("File wget is missing!", "Datei wget fehlt!");
  } else if (system("cd " DISK_PREFIX PROGRAM_FOLDER "; chmod 555 wget") != 0) {
    ShowText("Can't set the rights for wget!", "Rechte f\xfcr wget konnten nicht gesetzt werden!");
  } else if (!TAP_Hdd_Exist("busybox")) {
    ShowText("File busybox is missing!", "Datei busybox fehlt!");
  } else {
    Run("ln -s " DISK_PREFIX PROGRAM_FOLDER "/busybox /bin/ftpd");
    Run("ln -s " DISK_PREFIX PROGRAM_FOLDER "/busybox /bin/tcpsvd");
    /* The service answers only the peer: each connection first compares
    ** the caller's address, which tcpsvd hands on in TCPREMOTEIP, with the
    ** configured one (passed as an argument, never as part of the
    ** script).  The local name is given so that tcpsvd looks none up. */
    char command[256] =
        "/bin/tcpsvd -v -l receiver 0.0.0.0 60 sh -c "
        "'test \"$TCPREMOTEIP\" = \"$0\" && exec /bin/ftpd " DISK_PREFIX "' ";
    if (AppendShellQuoted(command, sizeof command, ipaddress) &&
        strlen(command) + 32 < sizeof command) {
      strcat(command, " > /dev/null 2>&1 &");
      Run(command);
      ok = 1;
      NetworkOpen(ipaddress, LINK_PORT);
    }
  }
  Run("cd " DISK_PREFIX SETTINGS_FOLDER "; rm *" INDEX_EXT " -f");
  Run("cd " DISK_PREFIX SETTINGS_FOLDER "; rm *" CHECKSUM_EXT " -f");
  Run("cd " DISK_PREFIX SETTINGS_FOLDER "; rm *.num -f");
  Run("cd " DISK_PREFIX EXTERNAL_FOLDER "; rm *" INDEX_EXT " -f");
  Run("cd " DISK_PREFIX EXTERNAL_FOLDER "; rm *" CHECKSUM_EXT " -f");
  Run("cd " DISK_PREFIX EXTERNAL_FOLDER "; rm *.num -f");
  /* The first walk follows soon. */
  WalkCatalogueAt(TAP_GetTick());
  if (!ok) connected = 0;
  NotePeerConnected(connected);
}

void ForgetPeerCatalogue(void) { prevextchecksum = 0; }

/* Fetches the peer's catalogue file name, of at most limit bytes, into the
** External folder.  A file larger than that is stopped as it arrives; what
** came of it, or of any failed fetch, is removed and the failure shown.
** 1 when fetched. */
static int FetchCatalogueFile(const char *address, const char *name, int64_t limit) {
  if (Fetch(address, SETTINGS_FOLDER, name, EXTERNAL_FOLDER, name, limit, FETCH_DEADLINE) == 0)
    return 1;
  int status = ret;
  DeleteFile(EXTERNAL_FOLDER, name);
  ShowLoadFailed(status);
  return 0;
}

int TMSGet(const char *address) {
  HDD_ChangeDir(PROGRAM_FOLDER);
  if (!FetchCatalogueFile(address, CHECKSUM_FILE, CHECKSUM_FILE_SIZE)) return 0;
  int haveIndex = 0, haveChecksum = 0;
  if (HDD_ChangeDir(EXTERNAL_FOLDER)) {
    haveIndex = TAP_Hdd_Exist(INDEX_FILE);
    TYPE_File *f = TAP_Hdd_Exist(CHECKSUM_FILE) ? TAP_Hdd_Fopen(CHECKSUM_FILE) : 0;
    if (f) {
      byte b[CHECKSUM_FILE_SIZE];
      if (TAP_Hdd_Fread(b, 1, sizeof b, f) == sizeof b) {
        extchecksum = (dword)b[0] | (dword)b[1] << 8 | (dword)b[2] << 16 | (dword)b[3] << 24;
        haveChecksum = 1;
      }
      TAP_Hdd_Fclose(f);
    }
  }
  LogPrint("Extchecksum: %d -> Old Checksum: %d\r\n", (int)extchecksum, (int)prevextchecksum);
  if (haveChecksum && extchecksum == prevextchecksum && haveIndex) return 1;
  if (haveChecksum) prevextchecksum = extchecksum;
  return FetchCatalogueFile(address, INDEX_FILE, INDEX_FILE_MAX);
}

int FetchPeerList(void) {
  if (!PeerListWanted()) return 0;
  dword now = TAP_GetTick();
  if (peerlisttick && now < peerlisttick) {
    return HDD_ChangeDir(EXTERNAL_FOLDER) && TAP_Hdd_Exist(LIST_FILE);
  }
  peerlisttick = now + PEER_LIST_EVERY;
  if (!peerlisttick) peerlisttick = 1;
  HDD_ChangeDir(PROGRAM_FOLDER);
  /* A peer without a list, or one that cannot be reached, has no items:
  ** nothing is shown of it, and no message. */
  if (Fetch(ipaddress, SETTINGS_FOLDER, LIST_FILE, EXTERNAL_FOLDER, LIST_FILE, LIST_FILE_SIZE,
            FETCH_DEADLINE) == 0)
    return 1;
  DeleteFile(EXTERNAL_FOLDER, LIST_FILE);
  return 0;
}

int TMSConnect(const char *address, const char *folder, const char *name, word *lock) {
  HDD_ChangeDir(PROGRAM_FOLDER);
  if (!FetchSideFiles(address, folder, name, BUFFER_FOLDER, name)) return 0;
  /* The lock holds across the link: the information file that has just
  ** arrived decides, whatever was known of it before. */
  int pinGiven = *lock >= LOCKED_CRYPTFLAG;
  *lock = ReadCrypt(BUFFER_FOLDER, name);
  if (*lock >= LOCKED_CRYPTFLAG && !pinGiven) {
    DropSideFiles(BUFFER_FOLDER, name, 0);
    return CONNECT_LOCKED;
  }
  if (!FetchInBackground(address, folder, name, BUFFER_FOLDER, name, name, NO_LIMIT)) return 0;
  TAP_Delay(100);
  /* The process list shows the command as it was given, URL and all. */
  char remote[1024 + TAP_MAX_NAME], url[3 * (1024 + TAP_MAX_NAME) + 64];
  char pattern[sizeof url + 32];
  TAP_SPrint(remote, sizeof remote, "%s/%s", folder, name);
  if (!BuildUrl(url, sizeof url, address, remote)) return 1;
  TAP_SPrint(pattern, sizeof pattern, "wget -t 1 --timeout=10 %s", url);
  int lines = 0; /* the count is not needed: the process number is */
  getprocess(pattern, &process, &lines, 0, 0);
  return 1;
}

/* Counts the downloads into "Incoming" that are running. */
static void CountDownloads(void) {
  int pid = 0; /* any of them; only the count is needed */
  getprocess("mnt/hd" INCOMING_FOLDER "/", &pid, &lprocessnum, 0, 0);
  NoteDownloads(lprocessnum);
}

/* Makes target, a name in the current folder, free for a download: no
** file and no partial download of that name.  A name whose partial
** download exists stands in for a moment as an empty file, so that
** MakeUniqueFileName goes on to the next free one. */
static void FreeDownloadName(char *target) {
  char partial[TAP_MAX_NAME + sizeof PARTIAL_SUFFIX];
  MakeUniqueFileName(target);
  for (int i = 0; i < DOWNLOADS_MAX + 1; i++) {
    TAP_SPrint(partial, sizeof partial, "%s" PARTIAL_SUFFIX, target);
    if (!TAP_Hdd_Exist(partial) || !TAP_Hdd_Create(target, ATTR_NORMAL)) return;
    char next[TAP_MAX_NAME];
    TAP_SPrint(next, sizeof next, "%s", target);
    MakeUniqueFileName(next);
    TAP_Hdd_Delete(target);
    TAP_SPrint(target, TAP_MAX_NAME, "%s", next);
  }
}

/* Shows that the download of name came short. */
static void ShowDownloadFailed(const char *name) {
  char message[LOGBUFFER_SIZE];
  TAP_SPrint(message, sizeof message, translations[TEXT_DOWNLOAD_FAILED][lang], name);
  ShowLog(message);
}

int Download(const char *address, const char *folder, const char *name, int64_t size) {
  if (!HDD_ChangeDir(RECORDINGS_FOLDER)) return 0;
  if (!TAP_Hdd_Exist(INCOMING_NAME)) TAP_Hdd_Create(INCOMING_NAME, ATTR_FOLDER);
  if (!HDD_ChangeDir(INCOMING_FOLDER)) return 0;
  PendingDownload *slot = 0;
  for (int i = 0; i < DOWNLOADS_MAX && !slot; i++)
    if (!downloads[i].name[0]) slot = &downloads[i];
  char target[TAP_MAX_NAME], partial[TAP_MAX_NAME + sizeof PARTIAL_SUFFIX];
  TAP_SPrint(target, sizeof target, "%s", name);
  FreeDownloadName(target);
  /* Without a free slot, a size or room for the partial name the file
  ** could never be checked. */
  if (!slot || size < 0 || strlen(target) + strlen(PARTIAL_SUFFIX) >= TAP_MAX_NAME) {
    ShowDownloadFailed(name);
    return 0;
  }
  TAP_SPrint(partial, sizeof partial, "%s" PARTIAL_SUFFIX, target);
  DisplayConnectWindow(STATUS_WAIT);
  int started = FetchRecording(address, folder, name, INCOMING_FOLDER, target, partial, size);
  HideConnectWindow();
  if (!started) return 0;
  TAP_SPrint(slot->name, sizeof slot->name, "%s", target);
  slot->size = size;
  pendingdownloads++;
  CountDownloads();
  extdownloadtick = TAP_GetTick() + MONITOR_EVERY;
  lastlprocessnum = lprocessnum;
  return 1;
}

/* Deletes the partial file and the side files of the download that was
** to be named name in "Incoming"; folders of those names stay. */
static void RemoveDownload(const char *name) {
  static const char *const endings[] = {PARTIAL_SUFFIX, INF_SUFFIX, NAV_SUFFIX};
  char file[TAP_MAX_NAME + sizeof PARTIAL_SUFFIX];
  for (int k = 0; k < 3; k++) {
    TAP_SPrint(file, sizeof file, "%s%s", name, endings[k]);
    DeleteFile(INCOMING_FOLDER, file);
  }
}

void RemoveUnfinishedDownloads(void) {
  TYPE_FolderEntry entry;
  size_t suffix = strlen(PARTIAL_SUFFIX);
  char name[TAP_MAX_NAME], partial[TAP_MAX_NAME];
  /* Deleting changes the listing: start again after each download, until
  ** none is left or one cannot be deleted. */
  HDD_TAP_PushDir();
  while (HDD_ChangeDir(INCOMING_FOLDER)) {
    name[0] = 0;
    /* The listing's filter is the ending without its dot. */
    if (TAP_Hdd_FindFirst(&entry, &PARTIAL_SUFFIX[1])) {
      do {
        size_t length = strlen(entry.name);
        if (entry.attr == ATTR_NORMAL && length > suffix &&
            strcmp(entry.name + length - suffix, PARTIAL_SUFFIX) == 0) {
          TAP_SPrint(partial, sizeof partial, "%s", entry.name);
          TAP_SPrint(name, sizeof name, "%.*s", (int)(length - suffix), entry.name);
          break;
        }
      } while (TAP_Hdd_FindNext(&entry));
    }
    if (!name[0]) break;
    RemoveDownload(name);
    if (!HDD_ChangeDir(INCOMING_FOLDER) || TAP_Hdd_Exist(partial)) break;
  }
  HDD_TAP_PopDir();
}

/* Gives every download whose wget has ended its name when the whole
** recording arrived, and otherwise removes the partial file and the side
** files and says so.  A download whose process cannot be looked up is
** tried again at the next count.  Returns the number that came short. */
static int FinishDownloads(void) {
  int failed = 0;
  for (int i = 0; i < DOWNLOADS_MAX; i++) {
    PendingDownload *d = &downloads[i];
    if (!d->name[0]) continue;
    char partial[TAP_MAX_NAME + sizeof PARTIAL_SUFFIX];
    char pattern[sizeof partial + sizeof DISK_PREFIX INCOMING_FOLDER];
    TAP_SPrint(partial, sizeof partial, "%s" PARTIAL_SUFFIX, d->name);
    TAP_SPrint(pattern, sizeof pattern, "mnt/hd" INCOMING_FOLDER "/%s", partial);
    int pid = 0, running = 0;
    if (!getprocess(pattern, &pid, &running, 0, 0) || running > 0) continue;
    if (!HDD_ChangeDir(INCOMING_FOLDER)) continue;
    int64_t size = -1;
    dword inode = 0;
    if (!HDD_GetFileSizeAndInode(INCOMING_FOLDER, partial, &inode, &size)) size = -1;
    if (size != d->size) {
      RemoveDownload(d->name);
      ShowDownloadFailed(d->name);
      failed++;
    } else if (TAP_Hdd_Exist(d->name) || !TAP_Hdd_Rename(partial, d->name)) {
      /* Whole, but its name was taken meanwhile: it stays under the
      ** partial name rather than being lost. */
      ShowDownloadFailed(d->name);
      failed++;
    }
    d->name[0] = 0;
    pendingdownloads--;
  }
  return failed;
}

word LearnPeerLock(struct ListLine *e) {
  if (e->kind != ENTRY_RECORDING && e->kind != ENTRY_RECORDING_NOW) return e->cryptFlag;
  char remote[TAP_MAX_NAME + 8];
  TAP_SPrint(remote, sizeof remote, "%s" INF_SUFFIX, e->fileName);
  HDD_ChangeDir(PROGRAM_FOLDER);
  /* Without its information file nothing says the recording is free to
  ** play: with a PIN set, it is asked. */
  word flag = devicepin != 0 ? LOCKED_CRYPTFLAG : 0;
  if (Fetch(ipaddress, LineFolder(e), remote, EXTERNAL_FOLDER, PEER_INF_NAME INF_SUFFIX, NO_LIMIT,
            FETCH_DEADLINE) == 0)
    flag = ReadCrypt(EXTERNAL_FOLDER, PEER_INF_NAME);
  DeleteFile(EXTERNAL_FOLDER, PEER_INF_NAME INF_SUFFIX);
  e->cryptFlag = flag;
  KeepPeerLock(e->inode, e->size, flag);
  return flag;
}

int StartExternalPlayback(struct ListLine *e) {
  if (!HDD_ChangeDir(RECORDINGS_FOLDER)) return 0;
  if (!TAP_Hdd_Exist(BUFFER_NAME)) TAP_Hdd_Create(BUFFER_NAME, ATTR_FOLDER);
  DisplayInfoWindow(0);
  word lock = e->cryptFlag;
  int started = TMSConnect(ipaddress, LineFolder(e), e->fileName, &lock);
  if (started) {
    e->cryptFlag = lock;
    KeepPeerLock(e->inode, e->size, lock);
  }
  if (started != 1) {
    HideInfoWindow();
    /* Asked as before a local locked recording; the right PIN requests
    ** this start again, now with the flag it was asked for. */
    if (started == CONNECT_LOCKED) DisplayParentalWindow(0);
    return 0;
  }
  startexternalplayback = 1;
  autoshutdown = 1;
  NetworkSend(MSG_KEEPAWAKE, sizeof MSG_KEEPAWAKE);
  keepalivetick = TAP_GetTick() + KEEPALIVE_EVERY;
  TAP_SPrint(externalfilename, sizeof externalfilename, "%s", e->fileName);
  externalsize = e->size;
  /* A peer's item of the quick-start list is written back into the list
  ** when it stops, and resumes like the list's own items. */
  RecordOfLine(&externalitem, e);
  /* The start takes the "once from the beginning" of a Play key, as a
  ** local start does, so that it does not carry over to the next start. */
  int resumes = TakeResume();
  externalresume = 0;
  if (filelistisActive == AREA_QUICKSTART && IsPeerLine(e)) {
    externalresume = resumes && e->resumeBlock > 0;
  }
  return 1;
}

void RememberPeerItem(int resumeBlock, int totalBlocks) {
  WritePeerListe(&externalitem, resumeBlock, totalBlocks);
}

void BufferCheck(void) {
  int64_t size = 0;
  dword inode = 0;
  if (!HDD_GetFileSizeAndInode(BUFFER_FOLDER, externalfilename, &inode, &size)) return;
  int64_t kb = size / 1000;
  int64_t wanted = 1000 * (int64_t)buffersize;
  dword now = TAP_GetTick();
  /* A resumed item waits until the buffer also holds what lies before
  ** its position. */
  if (externalresume && externalitem.totalBlocks > 0 &&
      externalitem.resumeBlock <= externalitem.totalBlocks)
    wanted += externalsize / 1000 * externalitem.resumeBlock / externalitem.totalBlocks;
  if (kb > wanted || size == externalsize) {
    HideInfoWindow();
    HDD_ChangeDir(BUFFER_FOLDER);
    TAP_Hdd_PlayTs(externalfilename);
    downloadtick = now + PLAY_GRACE;
    startexternalplayback = 0;
    if (externalresume) ArmResumeJump();
    externalresume = 0;
    return;
  }
  DisplayInfoWindow(wanted > 0 ? (int)(kb * 100 / wanted) : 0);
  downloadtick = now + BUFFER_CHECK_EVERY;
}

void BufferWatchdog(int bufferPlays) {
  /* A peer recording that plays from the buffer keeps its download. */
  if (bufferPlays) return;
  if (process && !startexternalplayback && TAP_GetTick() > downloadtick) Killit();
}

void Killit(void) {
  killprocess(process);
  TAP_Delay(100);
  process = 0;
  RemoveBuffer();
}

void RemoveBuffer(void) {
  if (!HDD_ChangeDir(BUFFER_FOLDER)) return;
  TYPE_FolderEntry entry;
  /* Deleting changes the listing: start again after each file.  The
  ** firmware deletes only an empty folder, so the files go first. */
  while (TAP_Hdd_FindFirst(&entry, "") > 0) {
    int deleted = 0;
    do {
      if (entry.attr == ATTR_NORMAL) {
        deleted = TAP_Hdd_Delete(entry.name);
        break;
      }
    } while (TAP_Hdd_FindNext(&entry));
    if (!deleted) break;
  }
  if (HDD_ChangeDir(RECORDINGS_FOLDER)) TAP_Hdd_Delete(BUFFER_NAME);
}

void DownloadMonitor(void) {
  CountDownloads();
  if (FinishDownloads() > 0) downloadfailed = 1;
  if (isActive && filelistisActive == AREA_PEER) {
    if (lprocessnum != lastlprocessnum) DisplayWindow(selecteditem);
  } else if (!isActive) {
    if (lprocessnum > 0) {
      DisplayConnectWindow(STATUS_DOWNLOADS);
    } else if (downloadfailed) {
      /* Not "Finished": the message line says which came short. */
      HideConnectWindow();
    } else {
      DisplayConnectWindowAWhile(STATUS_FINISHED, TAP_GetTick());
    }
  }
  if (lprocessnum == 0 && pendingdownloads == 0) downloadfailed = 0;
  extdownloadtick = TAP_GetTick() + MONITOR_EVERY;
  lastlprocessnum = lprocessnum;
}
