/*
** The recordings' information files.
**
** The firmware writes an information file beside every recording (Film.rec
** has Film.rec.inf) with the service, the programme's texts, start time,
** duration and an encryption and lock flag.  The readers here take only the
** fields they need, at fixed offsets, and report nothing on screen: a
** missing or short file simply gives the empty result.
**
** Other media files get comparable texts: their type from the extension,
** and for AVI files the codec, picture size and aspect class from the
** header.  Start times, the sort key of the catalogue walks, are read once
** per recording and kept in FileDateTime for as long as the program runs;
** a folder listing takes the lock flag from the same read.
*/
#include <string.h>

#include "assets/assets.h"
#include "base/base.h"
#include "catalogue/catalogue.h"
#include "platform/kit.h"

dword infolength; /* bytes of the information file ReadInfo read last */

#define INF_CRYPT_OFFSET 16 /* encryption and lock flag */
#define CRYPT_UNREADABLE 8  /* the flag of an information file that does not read: locked */

int IsRecording(const char *folder, const char *name) {
  return TMS_StrEndsWith(name, ".rec") ||
         (TMS_StrEndsWith(name, ".mpg") && TMS_StrStartsWith(folder, RECORDINGS_FOLDER));
}

word ReadCrypt(const char *folder, const char *name) {
  if (!folder || !name || !IsRecording(folder, name)) return 0;
  /* Looking for the information file in whatever folder is current would
  ** read another recording's flag. */
  if (!HDD_ChangeDir(folder)) return 0;
  char inf[TAP_MAX_NAME + 4];
  if (strlen(name) + sizeof INF_SUFFIX > sizeof inf) return 0; /* no such file can exist */
  TAP_SPrint(inf, sizeof inf, "%s" INF_SUFFIX, name);
  if (!TAP_Hdd_Exist(inf)) return 0;
  /* An information file that is there but cannot be read may hold a lock:
  ** the recording then counts as locked, so that a failing disk never lets
  ** a locked recording play without the PIN.  A file too short to hold the
  ** flag has none. */
  TYPE_File *f = TAP_Hdd_Fopen(inf);
  if (!f) return CRYPT_UNREADABLE;
  int8_t flag = 0;
  dword length = TAP_Hdd_Flen(f);
  dword got = TAP_Hdd_Fseek(f, INF_CRYPT_OFFSET, SEEK_SET_TAP) == INF_CRYPT_OFFSET
                  ? TAP_Hdd_Fread(&flag, 1, 1, f)
                  : 0;
  TAP_Hdd_Fclose(f);
  if (got == 1) return (word)(int16_t)flag;
  return length > INF_CRYPT_OFFSET ? CRYPT_UNREADABLE : 0;
}

/* ---- Field offsets of the information file ------------------------------ */

#define INF_START_OFFSET 8     /* minute, hour, MJD: the start time as one number */
#define INF_MINUTES_OFFSET 12  /* duration, whole minutes */
#define INF_SECONDS_OFFSET 14  /* duration, seconds part; 0 not shown */
#define INF_SERVICE_OFFSET 42  /* service name */
#define INF_SERVICE_SIZE 24    /* its field, NUL-terminated unless full */
#define INF_TITLELEN_OFFSET 85 /* length of the title inside the programme text */
#define INF_TEXT_OFFSET 87     /* programme text: title, then short description */
#define INF_TEXT_SIZE 256      /* most bytes of the programme text */
#define INF_EXTLEN_OFFSET 362  /* length of the extended description */
#define INF_EXT_OFFSET 368     /* extended description */
#define INF_INFO_READ 512      /* bytes ReadInfo reads */
#define INF_EXT_READ 4096      /* bytes ReadExtInfo reads */

#define AVI_HEADER_SIZE 256    /* bytes of an AVI file that are read */
#define AVI_WIDTH_OFFSET 64    /* main header's frame width */
#define AVI_HEIGHT_OFFSET 68   /* main header's frame height */
#define AVI_CODEC_OFFSET 112   /* video stream's handler code */
#define AVI_VERSION_OFFSET 190 /* last two characters of the compression code */

/* Character-table marker of broadcast texts, never shown. */
#define CHARTABLE_MARK 0x05
/* Line break of broadcast texts. */
#define BROADCAST_NEWLINE '\x8a'

static FileDate FileDateTime[FILEDATE_MAX]; /* start times of recordings seen, by inode and size */
static int filedatecount;                   /* records of FileDateTime in use */

/* The little-endian 16-bit number at b. */
static word Get16(const byte *b) { return (word)(b[0] | (b[1] << 8)); }

/* The little-endian 32-bit number at b. */
static dword Get32(const byte *b) {
  return (dword)b[0] | ((dword)b[1] << 8) | ((dword)b[2] << 16) | ((dword)b[3] << 24);
}

/* Opens the information file of name in the current folder; 0 when it is
** missing, cannot be opened or its name would not fit. */
static TYPE_File *OpenInf(const char *name) {
  char inf[TAP_MAX_NAME + 4];
  if (strlen(name) + 5 > sizeof inf) return 0;
  TAP_SPrint(inf, sizeof inf, "%s" INF_SUFFIX, name);
  if (!TAP_Hdd_Exist(inf)) return 0;
  return TAP_Hdd_Fopen(inf);
}

/* Reads up to size bytes from the start of f into buf, zeroing the rest,
** so that a short file reads as one whose missing bytes are 0.  Returns
** the bytes read. */
static dword ReadHead(TYPE_File *f, byte *buf, dword size) {
  dword got = TAP_Hdd_Fread(buf, 1, size, f);
  /* Only the bytes not read are zeroed; a count beyond size is a failure,
  ** which leaves nothing of the file. */
  dword kept = got <= size ? got : 0;
  memset(buf + kept, 0, size - kept);
  return got;
}

/* The texts that ReadInfo and ReadExtInfo both make from the first got of
** the want bytes requested from an information file (buf holds want bytes,
** zero past got); each text buffer holds INFO_TEXT_SIZE bytes. */
static void InfTexts(const byte *buf, dword got, dword want, char *service, char *title,
                     char *description, char *durationText, char *dateText) {
  if (got >= want) {
    int i = 0;
    for (; i < INF_SERVICE_SIZE && buf[INF_SERVICE_OFFSET + i]; i++)
      service[i] = (char)buf[INF_SERVICE_OFFSET + i];
    service[i] = 0;
  }

  /* A length byte of 128 or more is negative: no title at all. */
  int titlelen = (int8_t)buf[INF_TITLELEN_OFFSET];
  int nt = 0, nd = 0;
  for (int i = 0; i < INF_TEXT_SIZE; i++) {
    byte c = buf[INF_TEXT_OFFSET + i];
    if (!c) break;
    if (c == CHARTABLE_MARK) continue;
    /* A programme text of 256 bytes without a NUL still leaves room for
    ** the terminator. */
    if (i < titlelen) {
      if (nt < INFO_TEXT_SIZE - 1) title[nt++] = (char)c;
    } else if (nd < INFO_TEXT_SIZE - 1) {
      description[nd++] = (char)c;
    }
  }
  title[nt] = 0;
  description[nd] = 0;

  int minutes = Get16(buf + INF_MINUTES_OFFSET);
  int seconds = (int8_t)buf[INF_SECONDS_OFFSET];
  if (seconds == 0)
    TAP_SPrint(durationText, INFO_TEXT_SIZE, "(%d %s.)", minutes, translations[TEXT_MIN][lang]);
  else
    TAP_SPrint(durationText, INFO_TEXT_SIZE, "(%d %s. %02d %s.)", minutes,
               translations[TEXT_MIN][lang], seconds, translations[TEXT_SEC][lang]);

  word year = 0;
  byte month = 0, day = 0, weekday = 0;
  char date[16];
  TAP_ExtractMjd(Get16(buf + INF_START_OFFSET + 2), &year, &month, &day, &weekday);
  TAP_SPrint(date, sizeof date, "%02d/%02d/%04d", day, month, year);
  TAP_SPrint(dateText, INFO_TEXT_SIZE, "%s %02d:%02d", date, buf[INF_START_OFFSET + 1],
             buf[INF_START_OFFSET]);
}

/* The aspect class of a picture whose width is ratio percent of its
** height. */
static const char *AspectText(dword ratio) {
  if (ratio >= 200) return "(2.35:1)";
  if (ratio >= 182) return "(1.85:1)";
  if (ratio >= 151) return "(16:9)";
  if (ratio >= 120) return "(4:3)";
  return "(1:1)";
}

/* T2 and T3 of an AVI file from its first bytes: codec (with the DivX
** version) and picture size with aspect class.  A header that gives no
** height has no picture size, so T3 stays empty then. */
static void AviTexts(const byte *hdr, char *T2, char *T3) {
  dword w = Get32(hdr + AVI_WIDTH_OFFSET);
  dword h = Get32(hdr + AVI_HEIGHT_OFFSET);
  if (h != 0)
    TAP_SPrint(T3, INFO_TEXT_SIZE, "%s: %d x %d Pixel %s", translations[TEXT_RESOLUTION][lang],
               (int)w, (int)h, AspectText(w * 100 / h));

  char codec[5];
  memcpy(codec, hdr + AVI_CODEC_OFFSET, 4);
  codec[4] = 0;
  TMS_StrtoUpper(codec);
  TAP_SPrint(T2, INFO_TEXT_SIZE, "%s: %s", translations[TEXT_FILETYPE][lang], codec);
  if (strcmp(codec, "DIVX") == 0) {
    char version[4] = {(char)hdr[AVI_VERSION_OFFSET], '.', (char)hdr[AVI_VERSION_OFFSET + 1], 0};
    char type[INFO_TEXT_SIZE];
    TAP_SPrint(type, sizeof type, "%s %s", T2, version);
    TAP_SPrint(T2, INFO_TEXT_SIZE, "%s", type);
  }
}

int ReadInfo(const char *folder, const char *name, char *T1, char *T2, char *T3, char *T4, char *T5,
             int *D) {
  T1[0] = T2[0] = T3[0] = T4[0] = T5[0] = 0;
  if (!folder || !name) return 0;
  if (IsRecording(folder, name)) {
    if (!HDD_ChangeDir(folder)) return 0;
    TYPE_File *f = OpenInf(name);
    if (!f) return 0;
    infolength = TAP_Hdd_Flen(f);
    byte *buf = (byte *)TAP_MemAlloc(INF_INFO_READ);
    if (!buf) {
      TAP_Hdd_Fclose(f);
      return 0;
    }
    dword got = ReadHead(f, buf, INF_INFO_READ);
    TAP_Hdd_Fclose(f);
    InfTexts(buf, got, INF_INFO_READ, T1, T2, T3, T4, T5);
    *D = Get16(buf + INF_MINUTES_OFFSET);
    TAP_MemFree(buf);
    return 1;
  }

  char upper[TAP_MAX_NAME];
  TAP_SPrint(upper, sizeof upper, "%s", name);
  TMS_StrtoUpper(upper);

  if (TMS_StrEndsWith(upper, ".MP3")) {
    ReadID3Tag(folder, name, T1, T2, T3, T4, T5);
    return 0;
  }

  if (TMS_StrEndsWith(upper, ".M3U")) {
    TAP_SPrint(T1, INFO_TEXT_SIZE, "%s", translations[TEXT_PLAYLIST][lang]);
    return 0;
  }

  /* A name without a dot shows all but its first character as its type. */
  const char *dot = strrchr(upper, '.');
  const char *ext = dot ? dot + 1 : upper + (upper[0] ? 1 : 0);
  TAP_SPrint(T1, INFO_TEXT_SIZE, "%s", translations[TEXT_MEDIAFILE][lang]);
  TAP_SPrint(T2, INFO_TEXT_SIZE, "%s: %s", translations[TEXT_FILETYPE][lang], ext);
  if (!HDD_ChangeDir(folder) || !TAP_Hdd_Exist(name)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(name);
  if (!f) return 0;
  if (TMS_StrEndsWith(upper, ".AVI")) {
    byte hdr[AVI_HEADER_SIZE];
    if (ReadHead(f, hdr, sizeof hdr) == sizeof hdr) AviTexts(hdr, T2, T3);
  }
  TAP_Hdd_Fclose(f);
  return 0;
}

/* Working room for the extended text: the raw text is cut at half of it,
** so that indenting every line (which at most doubles it) still fits. */
#define EXT_WORK_SIZE 16384

/* Builds the extended text from the extended description of an
** information file (buf, INF_EXT_READ bytes) into work: the alternating
** item names and item texts joined with ": " and line breaks, every line
** break followed by a blank. */
static void ExtText(const byte *buf, char *work) {
  int x = Get16(buf + INF_EXTLEN_OFFSET);
  /* A length beyond the bytes read would run off the buffer. */
  if (x > INF_EXT_READ - INF_EXT_OFFSET - 1) x = INF_EXT_READ - INF_EXT_OFFSET - 1;
  int n = 0, afterName = 1;
  for (int m = 0; m <= x && n < EXT_WORK_SIZE / 2 - 3; m++) {
    char c = (char)buf[INF_EXT_OFFSET + m];
    if (m == x) {
      if (c) work[n++] = c;
    } else if (c == 0) {
      if (afterName) {
        work[n++] = ':';
        work[n++] = ' ';
      } else {
        work[n++] = BROADCAST_NEWLINE;
      }
      afterName = !afterName;
    } else if (c != CHARTABLE_MARK) {
      work[n++] = c;
    }
  }
  work[n] = 0;
  strReplace(work, "\n", "\n ");
  char broadcastNewline[2] = {BROADCAST_NEWLINE, 0};
  strReplace(work, broadcastNewline, "\n ");
}

int ReadExtInfo(const char *folder, const char *name, char *service, char *title, char *description,
                char *durationText, char *dateText, char *extText) {
  service[0] = title[0] = description[0] = durationText[0] = dateText[0] = extText[0] = 0;
  if (!folder || !name || !IsRecording(folder, name)) return 0;
  if (!HDD_ChangeDir(folder)) return 0;
  TYPE_File *f = OpenInf(name);
  if (!f) return 0;
  byte *buf = (byte *)TAP_MemAlloc(INF_EXT_READ);
  char *work = (char *)TAP_MemAlloc(EXT_WORK_SIZE);
  if (!buf || !work) {
    if (buf) TAP_MemFree(buf);
    if (work) TAP_MemFree(work);
    TAP_Hdd_Fclose(f);
    return 0;
  }
  dword got = ReadHead(f, buf, INF_EXT_READ);
  TAP_Hdd_Fclose(f);
  InfTexts(buf, got, INF_EXT_READ, service, title, description, durationText, dateText);
  ExtText(buf, work);
  TAP_SPrint(extText, EXTINFO_TEXT_SIZE, "%s", work);
  TAP_MemFree(work);
  TAP_MemFree(buf);
  return 1;
}

/* ---- The start-time cache ----------------------------------------------- */

/* FileDateTime is found by a hash of inode and size: dateSlots holds 1 +
** the record index of each cached recording, 0 for an empty slot, and
** covers the first dateIndexed records.  Records added are taken in at
** the next lookup. */
#define DATE_SLOTS 8192 /* a power of two, well above FILEDATE_MAX */
static word dateSlots[DATE_SLOTS];
static int dateIndexed;
static_assert(FILEDATE_MAX < DATE_SLOTS && FILEDATE_MAX <= 65535, "the slots index FileDateTime");

/* The flags that ListFileTime read with the start times, by record of
** FileDateTime: valid while dateListing equals infoListing. */
static word dateCrypt[FILEDATE_MAX];
static word dateListing[FILEDATE_MAX];
static word infoListing = 1;

/* The first slot of dateSlots to look at for this inode and size. */
static int DateSlot(dword inode, int64_t size) {
  uint64_t h = ((uint64_t)inode << 32 ^ (uint64_t)size) * 0x9E3779B97F4A7C15ull;
  return (int)(h >> 51) & (DATE_SLOTS - 1);
}

/* Takes the records of FileDateTime that are not in the slots yet. */
static void IndexFileDates(void) {
  if (dateIndexed > filedatecount) {
    memset(dateSlots, 0, sizeof dateSlots);
    dateIndexed = 0;
  }
  for (; dateIndexed < filedatecount && dateIndexed < FILEDATE_MAX; dateIndexed++) {
    const FileDate *d = &FileDateTime[dateIndexed];
    int s = DateSlot(d->inode, d->size);
    while (dateSlots[s]) s = (s + 1) & (DATE_SLOTS - 1);
    dateSlots[s] = (word)(dateIndexed + 1);
  }
}

/* The record of FileDateTime of this recording; -1 when none. */
static int FindFileDate(dword inode, int64_t size) {
  IndexFileDates();
  for (int s = DateSlot(inode, size); dateSlots[s]; s = (s + 1) & (DATE_SLOTS - 1)) {
    const FileDate *d = &FileDateTime[dateSlots[s] - 1];
    if (d->inode == inode && d->size == size) return dateSlots[s] - 1;
  }
  return -1;
}

/* Caches a start time while the table has room; the record, or -1. */
static int CacheFileDate(dword inode, int64_t size, dword start) {
  if (filedatecount >= FILEDATE_MAX) return -1;
  FileDate *d = &FileDateTime[filedatecount++];
  d->inode = inode;
  d->size = size;
  d->startTime = start;
  return filedatecount - 1;
}

/* The start time and the flag from one read of the first bytes of the
** open information file f; 0 when it holds fewer than 12 bytes.  A file
** too short for the flag gives flag 0. */
static int ReadInfHead(TYPE_File *f, dword *start, word *crypt) {
  byte head[INF_CRYPT_OFFSET + 1];
  dword got = TAP_Hdd_Fread(head, 1, sizeof head, f);
  if (got < INF_START_OFFSET + 4) return 0;
  *start = Get32(head + INF_START_OFFSET);
  *crypt = got == sizeof head ? (word)(int16_t)(int8_t)head[INF_CRYPT_OFFSET] : 0;
  return 1;
}

dword ReadFileTime(const char *folder, const char *name, dword inode, int64_t size) {
  /* A cached time is given without entering the folder. */
  int cached = FindFileDate(inode, size);
  if (cached >= 0) return FileDateTime[cached].startTime;
  if (!folder || !name || !HDD_ChangeDir(folder)) return 0;
  return ListFileTime(name, inode, size);
}

void NewInfoListing(void) {
  if (++infoListing == 0) {
    memset(dateListing, 0, sizeof dateListing);
    infoListing = 1;
  }
}

dword ListFileTime(const char *name, dword inode, int64_t size) {
  int cached = FindFileDate(inode, size);
  if (cached >= 0) return FileDateTime[cached].startTime;
  char inf[TAP_MAX_NAME + 4];
  size_t length = name ? strlen(name) : sizeof inf;
  if (length + sizeof INF_SUFFIX > sizeof inf) return 0;
  memcpy(inf, name, length);
  memcpy(inf + length, INF_SUFFIX, sizeof INF_SUFFIX);
  /* Opening fails for a missing file just as the existence test would. */
  TYPE_File *f = TAP_Hdd_Fopen(inf);
  if (!f) return 0;
  dword start = 0;
  word crypt = 0;
  int read = ReadInfHead(f, &start, &crypt);
  TAP_Hdd_Fclose(f);
  if (!read) return 0;
  /* A full table still gives the time; only the caching stops. */
  int d = CacheFileDate(inode, size, start);
  if (d >= 0) {
    dateCrypt[d] = crypt;
    dateListing[d] = infoListing;
  }
  return start;
}

int ListedCrypt(dword inode, int64_t size, word *crypt) {
  int d = FindFileDate(inode, size);
  if (d < 0 || dateListing[d] != infoListing) return 0;
  *crypt = dateCrypt[d];
  return 1;
}

int strReplace(char *text, const char *pattern, const char *replacement) {
  if (!text || !pattern || !replacement || !text[0] || !pattern[0]) return 0;
  size_t p = strlen(pattern), r = strlen(replacement);
  char *hit = strstr(text, pattern);
  if (!hit) return 0;

  if (r <= p) {
    while (hit) {
      memcpy(hit, replacement, r);
      memmove(hit + r, hit + p, strlen(hit + p) + 1);
      hit = strstr(hit + r, pattern);
    }
    return 1;
  }

  size_t k = 0;
  for (char *s = hit; s; s = strstr(s + p, pattern)) k++;
  size_t len = strlen(text);
  char *out = (char *)TAP_MemAlloc((dword)(len + (r - p) * k + 1));
  if (!out) return 0;
  char *o = out;
  const char *from = text;
  for (const char *s = hit; s; from = s + p, s = strstr(from, pattern)) {
    memcpy(o, from, (size_t)(s - from));
    o += s - from;
    memcpy(o, replacement, r);
    o += r;
  }
  strcpy(o, from);
  TAP_MemCpy(text, out, (dword)(o - out + strlen(o) + 1));
  TAP_MemFree(out);
  return 1;
}
