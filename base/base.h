/*
** The base of the plug-in: what every subsystem needs and no subsystem
** owns.  The paths of the plug-in's files, the user options of
** "Kinolane.ini" and the link settings of "Duplink.ini", the state fixed at
** start (language, debug log, recording slots), what every event samples,
** the message line and the debug log, text drawing and the string helpers,
** whole-file replacement, and the receiver's 64-bit division.
**
** Layers, lowest first: platform assets base catalogue osd media link shell
** A file includes headers of its own folder and of the layers below it
** only (tools/layers.sh checks this).  A lower layer never calls up: it
** returns what happened, and the layer above decides.
**
** Files: base/options.cpp (the options, their file and the state fixed at
** start), base/linksettings.cpp ("Duplink.ini" and "Farshelf.ini"),
** base/sample.cpp (the event sample), base/paths.cpp (names of the
** plug-in's files), base/log.cpp (message line and debug log),
** base/text.cpp (text drawing and strings), base/safefile.cpp (whole-file
** replacement), base/longarith.cpp (64-bit division).
*/
#ifndef KINOLANE_BASE_BASE_H
#define KINOLANE_BASE_BASE_H

#include <stdint.h>

#include "platform/kit.h"
#include "platform/tap.h"

#define SETTINGS_NAME "Kinolane" /* this plug-in's, in SETTINGS_BASE_NAME */

/* The plug-in's own folder; "Kinolane.ini", "Kinolane.lst" and the
** sub-folders Thumbs, External and Logs live here. */
#define SETTINGS_FOLDER PROGRAM_FOLDER "/" SETTINGS_BASE_NAME "/" SETTINGS_NAME
#define THUMBS_NAME "Thumbs" /* the thumbnails and the pause picture */
#define THUMBS_FOLDER SETTINGS_FOLDER "/" THUMBS_NAME
#define LOGS_NAME "Logs" /* the debug log; its presence at start turns debug on */

/* The program's name and version, as the loader and the list window's
** title show it. */
#define PROGRAM_TITLE "Kinolane V4.94"

/* ---- Options (options.cpp) ---------------------------------------------- */

/* The user options.  Values outside their ranges (a damaged options file)
** are kept as they are; each reader decides what they mean. */
extern int style;            /* 0 simple, 1 extended list window */
extern int klactivate;       /* which press of the activation key opens the list */
extern int activelist;       /* list opened on activation: 0 previous, 1 quick-start, 2 files */
extern int storeshortplayed; /* 1: a playback counts after 101 ticks, 0: after 3000 */
extern int domedia;          /* 1: the quick-start list holds media files too */
extern int showpreplayed;    /* 0..4: how items played before are marked */
extern int deletedialog;     /* key offering delete during playback: 0 off, 1 Stop, 2 blue, 3 SAT */
extern int klplayactivate;   /* 1: the activation key opens the list during playback */
extern int playprogress;     /* 0..3: how the list shows progress */
extern int deleteprogress;   /* 1: progress bar in the delete confirmation */
extern int forcepause;       /* 1: forced pause with a still picture */
extern int mp3screensaver;   /* 0 off, 1 simple, 2 extended */
extern int dataonend;        /* 1: the recordings list opens on its last line */
extern int sortbydate;       /* file lists sorted 0 by name, 1 by date */
extern int activeoptions; /* rows of the settings page: SETTINGS_ROWS with a peer, else one less */

/* The quick-start list's length for the current showfiles: 10 * showfiles
** + 10 lines. */
int QuickStartLength(void);

/* The options file: one signed byte per option, the rest zero. */
typedef struct OptionsFile {
  int8_t showfiles;
  int8_t deletedialog;
  int8_t forcepause;
  int8_t klactivate;
  int8_t klplayactivate;
  int8_t playprogress;
  int8_t deleteprogress;
  int8_t style;
  int8_t domedia;
  int8_t storeshortplayed;
  int8_t showpreplayed;
  int8_t activelist;
  int8_t mp3screensaver;
  int8_t sortbydate;
  int8_t dataonend;
  uint8_t reserved[497];
} OptionsFile;

/* Reads "Kinolane.ini" of the settings folder into the options.  A missing
** file is written with the current values instead (SaveOptions); a file
** shorter than 512 bytes leaves the options as they are.  Returns 1 when
** the options were read from the file. */
int LoadOptions(void);

/* Writes the options to "Kinolane.ini" of the settings folder, replacing
** it whole.  Returns 1 when written; 0, with the old file kept, the options
** only in memory and the failure shown, when it cannot be written. */
int SaveOptions(void);

/* ---- Settings rows (options.cpp) ---------------------------------------- */

/* The rows of the settings page, top to bottom. */
#define ROW_SHOWFILES 0
#define ROW_STYLE 1
#define ROW_KLACTIVATE 2
#define ROW_ACTIVELIST 3
#define ROW_STORESHORTPLAYED 4
#define ROW_DOMEDIA 5
#define ROW_SHOWPREPLAYED 6
#define ROW_DELETEDIALOG 7
#define ROW_KLPLAYACTIVATE 8
#define ROW_PLAYPROGRESS 9
#define ROW_DELETEPROGRESS 10
#define ROW_FORCEPAUSE 11
#define ROW_MP3SCREENSAVER 12
#define ROW_DATAONEND 13
#define ROW_CONTINUE 14 /* shown only with a peer configured; kept in "Duplink.ini" */
#define SETTINGS_ROWS 15

#define ROW_VALUES 5 /* value texts a row can list */

/* What one settings row is: the option it steps and how, what the page
** shows for it, and where the options file keeps it.  The left and right
** keys step the option between 0 and max; a value the row does not list (a
** damaged options file) shows otherText. */
typedef struct SettingsRow {
  int *option;                /* the option of the row */
  int max;                    /* its largest value; the smallest is 0 */
  int clamps;                 /* 1: stepping stops at 0 and max; 0: it wraps around */
  int extendedOnly;           /* 1: without effect in the simple style (RowWithoutEffect) */
  int label;                  /* its label: a row of menuoptions (LABEL_...) */
  int showsLength;            /* 1: the value shows as the quick-start list's length */
  int valueTexts[ROW_VALUES]; /* the text row (TEXT_...) of each value 0..max */
  int otherText;              /* the text row of any other value */
  int fileOffset;             /* its byte in the options file; -1: kept elsewhere */
} SettingsRow;

/* The rows of the settings page, indexed by ROW_... */
extern const SettingsRow settingsrows[SETTINGS_ROWS];

/* Steps the option of settings row (0 .. SETTINGS_ROWS - 1) by step (1 or
** -1) between 0 and the row's max: a clamping row stops at its ends, any
** other wraps around. */
void StepSettingsRow(int row, int step);

/* Switches the file lists' order between by name and by date
** (sortbydate). */
void ToggleSortByDate(void);

/* 1 when row's option has no effect in the current style: the page greys
** the row and the cursor passes over it.  0 for every other row. */
int RowWithoutEffect(int row);

/* ---- State fixed at start (options.cpp) --------------------------------- */

extern int lang;               /* text column: 2 German, 0 English */
#define LANG_GERMAN 2          /* the value of lang for German */
extern int debug;              /* 1 when the folder Logs exists at start */
extern int fourrecs;           /* 1 on a receiver with four recording slots */
extern dword RKEY_Norm_White;  /* the activation key: plain press */
extern dword RKEY_Short_White; /* the same key reported as a short press */
extern dword RKEY_Long_White;  /* the same key reported as a long press */
extern word devicepin;         /* the receiver's parental PIN */

/* Sets lang from the receiver's menu language (system variable 1). */
void ReadLanguage(void);

/* Sets the three activation key codes by the receiver's model name. */
void SetActivationKeys(void);

/* Sets debug: 1 when the folder "Logs" is in the current folder (the
** settings folder), else 0. */
void ReadDebugSwitch(void);

/* Sets fourrecs from the receiver's number of recording slots. */
void ReadRecordingSlots(void);

/* Sets devicepin to the receiver's parental PIN. */
void ReadDevicePin(void);

#define LINK_NAME "Duplink" /* the link's name: its area, settings file and buffer */
/* The folder in RECORDINGS_FOLDER a peer recording is buffered in. */
#define BUFFER_NAME LINK_NAME
#define BUFFER_FOLDER RECORDINGS_FOLDER "/" BUFFER_NAME
#define EXTERNAL_NAME "External" /* the peer's fetched catalogue, in SETTINGS_FOLDER */
#define EXTERNAL_FOLDER SETTINGS_FOLDER "/" EXTERNAL_NAME
#define INCOMING_NAME "Incoming" /* the downloads from the peer, in RECORDINGS_FOLDER */
#define INCOMING_FOLDER RECORDINGS_FOLDER "/" INCOMING_NAME
#define LINK_FILE LINK_NAME ".ini" /* the link settings */
#define NAS_FOLDER "Farshelf"      /* the NAS tool's, in the plug-ins' settings */
#define NAS_FILE NAS_FOLDER ".ini" /* its settings, with the NAS folder */

#define REC_SLOTS_MAX 4 /* recording slots of the largest receivers */

/* The recording slots of this receiver: REC_SLOTS_MAX with fourrecs, else
** two. */
int RecordingSlots(void);

/* Writes to name (size bytes) the file name in THUMBS_FOLDER of the
** thumbnail of the item of this inode and size: "%d%lld.bin". */
void ThumbnailName(char *name, int size, int inode, int64_t itemSize);
#define THUMB_NAME_SIZE 48 /* bytes that every name of ThumbnailName fits in */

/* 1 for the play modes of a recording (2) and of the media player (6 on).
** In the header: every idle event asks it several times. */
static inline int IsPlaying(int mode) { return mode == PLAYMODE_PLAYING || mode >= PLAYMODE_MEDIA; }

/* n / d, and n % d into *rem unless rem is 0, with 32-bit operations only
** (base/longarith.cpp): the receiver's 64-bit division.  d is not 0. */
uint64_t UDivMod64(uint64_t n, uint64_t d, uint64_t *rem);

/* ---- Sampled at every event (sample.cpp) ------------------------------- */

extern TYPE_PlayInfo myplayinfo; /* what plays */
extern int svctype, svcnum;      /* the current service */

/* Samples the language, the current service and myplayinfo. */
void SampleEvent(void);

/* ---- Link settings (linksettings.cpp) ----------------------------------- */

#define ADDRESS_SIZE 20      /* bytes of an address text, with NUL */
#define NASFOLDER_SIZE 128   /* bytes of NASFolder, with NUL */
#define BUFFER_MB_DEFAULT 50 /* buffersize when the settings give none */
#define BUFFER_MB_MIN 30
#define BUFFER_MB_MAX 300
#define BLASTER_REMOTES 5 /* remote codes 1..5; the last one is the default */

extern char ipaddress[ADDRESS_SIZE];        /* the peer; empty: no link */
extern int buffersize;                      /* MB buffered before remote playback, 30..300 */
extern char blasteripaddress[ADDRESS_SIZE]; /* the infrared blaster; empty: none */
extern int blasterremote;                   /* the blaster's remote code, 1..5 */
extern char NASFolder[NASFOLDER_SIZE];      /* where a network disk is mounted; empty: none */
extern int continueon; /* 1: the quick-start list follows the viewer across the link */
#define KEY_CONTINUE "Continue on Peer" /* its key in "Duplink.ini"; written once set */

/* Reads "Duplink.ini" into the four link settings, clamped into their
** ranges, and writes them back, so that the file always holds all four and
** valid values.  A file found nowhere is created in the current folder with
** the defaults.  Returns 1 when the file existed, 0 otherwise. */
int LoadINI(void);

/* Writes the four link settings into "Duplink.ini" where it was found, or
** into the current folder when there is none, keeping every other line.
** Returns 1 when written; 0, and the file untouched, when it cannot be
** read or written. */
int SaveINI(void);

/* Reads the folder name of the NAS tool's "Farshelf.ini" into NASFolder.
** Returns 1 when the file was found. */
int LoadNAS(void);

/* ---- Text drawing and strings (text.cpp) -------------------------------- */

#define ANSI_SIZE 1024 /* bytes of AnsiText */

/* Draws text with a plug-in font between x and maxX of region with its top
** at y, after converting it with UTFtoANSI.  fit: 0 cut at the end, 1 cut
** at the end with "...", 2 cut at the start with "..." in front, any other
** value draws nothing that does not fit.  align: 0 from x, 1 centred, 2
** ending at maxX.  backColour 0 mixes the glyphs into the region; an opaque
** colour fills x..maxX first.  Nothing is drawn for a null or empty text or
** when x is not left of maxX; at most 256 bytes of a text are drawn. */
void FMA_PutString(word region, dword x, dword y, dword maxX, const char *text, dword textColour,
                   dword backColour, const KitFont *font, byte fit, byte align);

/* Returns AnsiText holding text in ISO-8859-1, or 0 for a null text.  A
** text whose high bytes all begin valid UTF-8 sequences is converted: each
** two-byte sequence becomes its ISO-8859-1 character, each longer one (no
** such character exists) a "?".  Any other text is copied unchanged.  Only
** the first ANSI_SIZE - 1 bytes take part; text itself is never changed. */
char *UTFtoANSI(const char *text);

/* Upper-cases text in place: the bytes 0x61..0x7B (a..z and "{") lose 0x20,
** every other byte stays. */
void TMS_StrtoUpper(char *text);

/* 1 when text ends (starts) with suffix (prefix), byte for byte, else 0; an
** empty suffix (prefix) gives 1, a text shorter than it 0. */
int TMS_StrEndsWith(const char *text, const char *suffix);
int TMS_StrStartsWith(const char *text, const char *prefix);

/* ---- Message line and debug log (log.cpp) ------------------------------- */

#define LOGBUFFER_SIZE 256
#define WRITEBUFFER_SIZE 10000

extern char WriteBuffer[WRITEBUFFER_SIZE]; /* LogLine formats log lines here */
extern dword debugtick;                    /* tick at which it hides, 0 for none */

/* Appends text unchanged to "kl.log" in the folder "Logs" of the settings
** folder, creating the file when the folder exists.  Does nothing while
** debug is 0 or when the folder is missing.  The current folder is the same
** afterwards.  Every caller passes 0 as the second argument. */
void WriteLog(const char *text, int unused);

/* Never called: LogPrint hands its format and arguments to it in an
** unevaluated sizeof, so that the compiler checks them as it checks
** TAP_SPrint's. */
int LogFormatCheck(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Formats a log line into WriteBuffer with TAP_SPrint's format and
** arguments and appends it as WriteLog does.  A template, because the
** platform's formatting has no form that takes a va_list. */
template <typename... Args>
void LogLine(const char *format, Args... args) {
  TAP_SPrint(WriteBuffer, sizeof WriteBuffer, format, args...);
  WriteLog(WriteBuffer, 0);
}

/* LogLine while debug is 1.  While debug is 0 nothing is formatted: the
** arguments are not even evaluated. */
#define LogPrint(...)                            \
  do {                                           \
    if (debug) {                                 \
      (void)sizeof(LogFormatCheck(__VA_ARGS__)); \
      LogLine(__VA_ARGS__);                      \
    }                                            \
  } while (0)

/* Shows text on the one-line message line for ten seconds, replacing what
** it showed; the firmware's playback bar is hidden meanwhile. */
void ShowLog(const char *text);

/* Removes the message line and shows the firmware's playback bar again. */
void HideLog(void);

/* Shows that folder path cannot be entered and, while debugging, logs it
** under the name of the operation that tried ("FindFile"). */
void ShowChangeDirFailed(const char *who, const char *path);

/* Shows that the file name could not be written (its old content is kept)
** and, while debugging, logs it. */
void ShowWriteFailed(const char *name);

/* Shows that the settings file name is there but could not be read (it is
** no file, too large for a settings file, or unreadable) and, while
** debugging, logs it. */
void ShowReadFailed(const char *name);

/* ---- Whole-file replacement (safefile.cpp) ------------------------------- */

#define SAFEFILE_NAME_SIZE TAP_MAX_NAME /* bytes of a name with its ".new" or ".old" */

/* One piece of a file's content. */
typedef struct SafeFilePart {
  const void *data;
  dword size;
} SafeFilePart;

/* Writes the parts, one after another, as the whole new content of the file
** name in the current folder, so that a crash at any moment leaves the old
** or the new content whole (the new file "name.new" is written and checked,
** then takes the old one's place).  1 on success; 0 when anything failed,
** with the old file kept, the new one deleted and the failure shown on the
** message line. */
int SafeWriteParts(const char *name, const SafeFilePart *parts, int count);

/* SafeWriteParts with one part. */
int SafeWriteFile(const char *name, const void *data, dword size);

/* Puts the whole file newName of the current folder in the place of name,
** which need not exist; the old file stays under "name.old" until the new
** one has its place.  1 on success; 0 with the old file still at name (or,
** after a second failure, under "name.old" for RecoverFile). */
int ReplaceFile(const char *name, const char *newName);

/* Finishes a replacement of name in the current folder that was cut
** short: a missing file gets its kept copy back; left-over "name.new" and
** "name.old" files are deleted. */
void RecoverFile(const char *name);

/* RecoverFile for every file of the current folder that has a left-over
** ".new" or ".old" file. */
void RecoverFolder(void);

/* 1 when name in the current folder is a plain file: not a folder, a FIFO
** or anything else that only carries a file's name. */
int IsPlainFile(const char *name);

/* Deletes name of the current folder when it is a plain file (IsPlainFile);
** 1 when it was deleted.  Every file the plug-in deletes by a name it made
** up (a side file, a thumbnail, a left-over) goes this way, so that a folder
** of that name is never taken for it. */
int DeletePlainFile(const char *name);

/* 1 when something other than a plain file has the name in folder (a disk
** path): a command of the shell that is to write a file of that name must
** not run, since a FIFO there would hold it, and the receiver with it, for
** ever.  The current folder stays. */
int IsInTheWay(const char *folder, const char *name);

#endif
