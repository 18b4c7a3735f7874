/*
** The receiver firmware's plug-in interface, as Kinolane uses it.
**
** These are the TAP operations the firmware exports to a resident plug-in
** and the records they fill.  On the receiver the firmware resolves them
** when it loads the plug-in; on a PC the simulated receiver (sim/) defines
** every one of them and resolves the plug-in's references the same way.
** Nothing here is implemented by the plug-in except the two entry points
** TAP_Main and TAP_EventHandler.
**
** Conventions: results are 1 for success and 0 for failure unless a
** declaration says otherwise.  Names are bare file names or paths relative
** to the current folder (see HDD_ChangeDir in kit.h).  Records that are
** only ever held in memory may carry pointers and so differ in size between
** the 32-bit receiver and a 64-bit host; nothing in this file is written to
** disk as it stands.
*/
#ifndef KINOLANE_PLATFORM_TAP_H
#define KINOLANE_PLATFORM_TAP_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t byte;
typedef uint16_t word;
typedef uint32_t dword;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Life cycle --------------------------------------------------------- */

/* Entry points the plug-in exports.  TAP_Main runs once; 1 keeps the plug-in
** resident.  TAP_EventHandler gets every event; for a key event (EVT_KEY)
** param1 is the key code and the result is the key to pass on, or 0 when the
** plug-in consumed it.  For other events the result is param1 unless the
** event says otherwise. */
#define TAP_EXPORT __attribute__((visibility("default")))
TAP_EXPORT int TAP_Main(void);
TAP_EXPORT dword TAP_EventHandler(word event, dword param1, dword param2);

#define EVT_IDLE 0x0000
#define EVT_KEY 0x0100
#define EVT_HIDE 0x0500
#define EVT_STOP 0x0900
#define EVT_TAPCMD 0x0B00

/* The resident plug-in that is told when a forced pause starts (1) and
** ends (0), by this event sent with HDD_TAP_SendEvent. */
#define RESIDENT_TAP_ID 0x80000107
#define EVT_PAUSE_NOTICE 0x802

/* Where the firmware mounts the internal disk, as absolute paths and the
** receiver's shell see it; the plug-in's own paths start below it. */
#define DISK_PREFIX "/mnt/hd"
#define DISK_PREFIX_LENGTH (sizeof DISK_PREFIX - 1)

/* The firmware's own folders on the disk, one for each kind of file. */
#define RECORDINGS_FOLDER "/DataFiles" /* recordings */
#define MEDIA_FOLDER "/MediaFiles"     /* video files for the media player */
#define MUSIC_FOLDER "/MP3Files"       /* music */
#define PROGRAM_FOLDER "/ProgramFiles" /* the plug-ins and the tools they run */
#define SETTINGS_BASE_NAME "Settings"  /* the plug-ins' settings, in PROGRAM_FOLDER */

/* Ends the plug-in: the firmware unloads it after the current event. */
void TAP_Exit(void);

/* Queues an event for the firmware.  TAP_GenerateEvent(EVT_KEY, key, key)
** presses a key; it reaches the plug-in first, before the next idle event,
** and the firmware after that when the plug-in hands it back. */
int TAP_GenerateEvent(word event, dword param1, dword param2);

/* ---- Disk --------------------------------------------------------------- */

#define ATTR_NORMAL 0xD0 /* a file */
#define ATTR_FOLDER 0xE0 /* a folder */

#define TAP_MAX_NAME 256 /* bytes of a name in a directory entry, with NUL */

/* An open file.  `name` is the file's bare name; the rest belongs to the
** firmware. */
typedef struct TYPE_File {
  char name[TAP_MAX_NAME];
  dword attr;
  void *handle;
} TYPE_File;

/* One entry of a folder listing.  `dateTime` orders entries by their time of
** last change when compared as an unsigned 32-bit number (the MJD in the top
** 16 bits, then hour, minute); `size` is the file size in bytes. */
typedef struct TYPE_FolderEntry {
  char name[TAP_MAX_NAME];
  byte attr; /* ATTR_NORMAL or ATTR_FOLDER */
  byte reserved[3];
  dword dateTime;
  uint64_t size;
} TYPE_FolderEntry;

int TAP_Hdd_Exist(const char *name);
/* Creates an empty file (ATTR_NORMAL) or a folder (ATTR_FOLDER); an
** existing file of that name is truncated. */
int TAP_Hdd_Create(const char *name, byte attr);
/* Deletes a file, or a folder that is empty; a folder that holds anything
** stays (0). */
int TAP_Hdd_Delete(const char *name);
int TAP_Hdd_Rename(const char *oldName, const char *newName);
/* Opens an existing regular file for reading and writing; 0 on failure.
** Anything else of that name (a folder, a FIFO, a device) fails as a
** missing file does. */
TYPE_File *TAP_Hdd_Fopen(const char *name);
void TAP_Hdd_Fclose(TYPE_File *file);
/* Reads or writes count blocks of size bytes; returns the number of whole
** blocks transferred, as fread does. */
dword TAP_Hdd_Fread(void *buf, dword size, dword count, TYPE_File *file);
dword TAP_Hdd_Fwrite(const void *buf, dword size, dword count, TYPE_File *file);
#define SEEK_SET_TAP 0
#define SEEK_CUR_TAP 1
#define SEEK_END_TAP 2
/* Moves the file position; returns the new position. */
dword TAP_Hdd_Fseek(TYPE_File *file, int32_t offset, int whence);
dword TAP_Hdd_Ftell(TYPE_File *file);
/* Length of the open file in bytes (files above 4 GB report the low 32
** bits; use HDD_GetFileSizeAndInode for the whole size). */
dword TAP_Hdd_Flen(TYPE_File *file);

/* Folder listing of the current folder.  filter is a list of extensions
** without dots, separated by "|" ("rec|mpg"); sub-folders are returned
** whatever their name; an empty or null filter returns everything.
** TAP_Hdd_FindFirst fills entry with the first match and returns the number
** of matching entries (0: none, entry untouched).  TAP_Hdd_FindNext fills the
** next one and returns 1, or 0 after the last. */
dword TAP_Hdd_FindFirst(TYPE_FolderEntry *entry, const char *filter);
dword TAP_Hdd_FindNext(TYPE_FolderEntry *entry);

/* Size of the disk's file system and its free space, in MB. */
dword TAP_Hdd_TotalSize(void);
dword TAP_Hdd_FreeSize(void);

/* ---- Playback ----------------------------------------------------------- */

#define PLAYMODE_NONE 0
#define PLAYMODE_PLAYING 2 /* a recording */
#define PLAYMODE_RECPLAY 4 /* the recording a slot is making of this service */
#define PLAYMODE_MP3 5     /* music */
#define PLAYMODE_MEDIA 6   /* the media player; 6 and above */

#define TRICKMODE_NORMAL 0
#define TRICKMODE_PAUSE 4

/* What plays.  Positions count blocks of 9024 bytes for recordings and
** milliseconds for the music and media players. */
typedef struct TYPE_PlayInfo {
  byte playMode;
  byte trickMode;
  byte speed;
  byte reserved;
  dword currentBlock;
  dword totalBlock;
  dword duration;  /* seconds of the whole playback, 0 when unknown */
  TYPE_File *file; /* the playing file; 0 when nothing plays */
} TYPE_PlayInfo;

/* Starts the recording player or the music player on a file of the current
** folder. */
int TAP_Hdd_PlayTs(const char *name);
int TAP_Hdd_PlayMp3(const char *name);
int TAP_Hdd_GetPlayInfo(TYPE_PlayInfo *info);
/* Jumps the running playback to block; with nothing playing while a slot
** records the current service it plays that recording from block. */
int TAP_Hdd_ChangePlaybackPos(dword block);

#define RECTYPE_NONE 0
#define RECTYPE_NORMAL 1
#define RECTYPE_TIMESHIFT 3

/* One recording slot.  A slot records while recType is 1 (or 3) and
** `handle` is not 0. */
typedef struct TYPE_RecInfo {
  byte recType; /* 0: idle, 1: recording, 3: time-shift buffer */
  byte tuner;   /* tuner the slot receives from */
  byte svcType; /* service type of the recorded service */
  byte reserved;
  word svcNum;                 /* service number */
  word duration;               /* planned length in minutes */
  dword startTime;             /* MJD << 16 | hour << 8 | minute */
  dword endTime;               /* the same, planned end */
  dword handle;                /* nonzero while the slot writes its file */
  dword recordedSec;           /* seconds recorded so far */
  char fileName[TAP_MAX_NAME]; /* bare name of the file being written */
} TYPE_RecInfo;

int TAP_Hdd_GetRecInfo(byte slot, TYPE_RecInfo *info);

/* ---- Screen ------------------------------------------------------------- */

#define OSD_WIDTH 720
#define OSD_HEIGHT 576

/* Images in the platform's graphics format.  In a file or a table the
** descriptor is 16 bytes: version 1, reserved 0, pixel type, compression
** method 2, the 32-bit address of the compressed data, the unpacked size,
** width and height.  In memory the address is a pointer, so on a 64-bit host
** the descriptor is larger. */
#define OSD_8888 1 /* 32-bit ARGB */
#define OSD_1555 0 /* 16-bit ARGB1555 */

typedef struct TYPE_GrData {
  byte version;
  byte reserved;
  byte psFormat; /* OSD_1555 or OSD_8888 */
  byte compress; /* 2: see sim/gd.h for the method */
  const byte *data;
  dword size; /* unpacked bytes: width * height * 2 or 4 */
  word width;
  word height;
} TYPE_GrData;

/* A captured picture: the firmware allocates `pixels` (width * height
** 32-bit ARGB, row by row) and the caller releases them with TAP_MemFree. */
typedef struct TYPE_VideoBank {
  dword *pixels;
  dword type; /* OSD_8888 */
  dword width;
  dword height;
} TYPE_VideoBank;

/* Regions are handles of 1 and above; 0 means no region (a failed create),
** and drawing into it does nothing.  Coordinates are relative to the region
** and every operation clips to it. */
word TAP_Osd_Create(dword x, dword y, dword w, dword h, byte lutIdx, int flag);
int TAP_Osd_Delete(word rgn);
int TAP_Osd_FillBox(word rgn, dword x, dword y, dword w, dword h, dword color);
int TAP_Osd_DrawRectangle(word rgn, dword x, dword y, dword w, dword h, dword thick, dword color);
/* A filled box with a one-pixel frame: c1 top and left, c2 bottom and right. */
int TAP_Osd_Draw3dBoxFill(word rgn, dword x, dword y, dword w, dword h, dword c1, dword c2,
                          dword fill);
int TAP_Osd_PutPixel(word rgn, dword x, dword y, dword color);
/* Draws an image.  flag 0 copies its pixels (pixels with alpha 0 are left
** out); flag 1 blends them over what is there by their alpha. */
int TAP_Osd_PutGd(word rgn, int x, int y, const TYPE_GrData *gd, int flag);
/* Draws w * h 32-bit ARGB pixels. */
int TAP_Osd_DrawPixmap(word rgn, dword x, dword y, dword w, dword h, const void *pixels, int sprite,
                       byte type);
/* Copies a box of the region into a block from the plug-in's memory (free
** it with TAP_MemFree); 0 when no memory is left.  RestoreBox writes such a
** block, or any w * h 32-bit pixels, back. */
byte *TAP_Osd_SaveBox(word rgn, dword x, dword y, dword w, dword h);
int TAP_Osd_RestoreBox(word rgn, dword x, dword y, dword w, dword h, const void *data);
/* Text in the firmware's own font.  fntSize 0 small, 1 medium, 2 large;
** align 0 from x, 1 centred between x and maxX, 2 ending at maxX. */
int TAP_Osd_PutS(word rgn, dword x, dword y, dword maxX, const char *str, dword fcolor,
                 dword bcolor, byte fntType, byte fntSize, byte bDot, byte align);
/* Makes what was drawn visible. */
int TAP_Osd_Sync(void);

/* Grabs the picture under the OSD, scaled to the record's width and
** height; mode 0 the full screen, 1 a reduced copy.  0 on success. */
int TAP_CaptureScreen(int mainSub, TYPE_VideoBank *bank, int mode);

/* The firmware's own OSD elements. */
#define SYSOSD_INFOBOX 0
#define SYSOSD_PVRINFO 1
#define SYSOSD_VOLUMEBAR 2
#define SYSOSD_SERVICESTATUS 3
int TAP_SysOsdControl(int element, int show);
/* Leave and return to the firmware's normal screen handling. */
void TAP_ExitNormal(void);
void TAP_EnterNormal(void);

/* ---- System ------------------------------------------------------------- */

/* Ticks since the receiver started, 100 per second. */
dword TAP_GetTick(void);
/* Waits ticks hundredths of a second; the firmware's clock goes on. */
void TAP_Delay(dword ticks);

/* Local date and time.  The date is a Modified Julian Day. */
int TAP_GetTime(word *mjd, byte *hour, byte *min, byte *sec);
dword TAP_MakeMjd(word year, byte month, byte day);
int TAP_ExtractMjd(word mjd, word *year, byte *month, byte *day, byte *weekDay);

#define SYSVAR_Vol 0
#define MUTE_FLAG 128 /* added to SYSVAR_Vol while the sound is muted */
#define SYSVAR_OsdLan 1
#define SYSVAR_OsdAlpha 14
#define SYSVAR_IBoxPos 16
int TAP_GetSystemVar(int var);
int TAP_SetSystemVar(int var, int value);
/* Stores the system variables permanently. */
int TAP_WriteSystemVar(void);

#define STATE_Normal 0
#define STATE_FileList 6
#define SUBSTATE_Normal 0x1F
int TAP_GetState(dword *state, dword *subState);

#define SVC_TYPE_Tv 0
#define SVC_TYPE_Radio 1
typedef struct TYPE_TapChInfo {
  char chName[64];
  word svcNum;
  byte svcType;
  byte reserved;
} TYPE_TapChInfo;
int TAP_Channel_GetCurrent(int *svcType, int *svcNum);
int TAP_Channel_Start(int mainSub, int svcType, int svcNum);
/* 1 while the firmware is still switching the picture of mainSub (0 main,
** 1 picture-in-picture) to a new service, else 0. */
int TAP_Channel_IsStarted(int mainSub);
int TAP_Channel_GetInfo(int svcType, int svcNum, TYPE_TapChInfo *info);

/* The plug-in's memory.  TAP_MemAlloc gives 0 when none is left. */
void *TAP_MemAlloc(dword size);
int TAP_MemFree(void *addr);
void TAP_MemSet(void *dest, byte value, dword count);
void TAP_MemCpy(void *dest, const void *src, dword count);

/* Formats into s like snprintf into a buffer of size bytes; the result is
** always terminated.  Returns the length written. */
int TAP_SPrint(char *s, dword size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
