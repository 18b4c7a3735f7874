/*
** The platform's utility kit, as Kinolane calls it.
**
** The kit sits between the plug-in and the firmware: folder handling with
** the firmware's notion of a current folder, file-name helpers, CRC-32, the
** key=value settings files, text drawing with the plug-in's bitmap fonts,
** key translation, look-up of firmware symbols by name, and a few facts about
** the receiver.  Like the TAP operations these are resolved from the host
** when the plug-in is loaded; the simulated receiver provides them.
*/
#ifndef KINOLANE_PLATFORM_KIT_H
#define KINOLANE_PLATFORM_KIT_H

#include "platform/tap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Folders and files ------------------------------------------------- */

#define KIT_PATH_SIZE 1024 /* buffer for a folder path, with NUL */

/* Changes the current folder.  An absolute path starts at the disk root
** ("/DataFiles/Movies"); any other path is taken from the current folder
** ("Settings/Kinolane", ".."). 1 on success; on failure the current folder
** stays. */
int HDD_ChangeDir(const char *dir);
/* Saves and restores the current folder on a small stack (16 levels). */
void HDD_TAP_PushDir(void);
void HDD_TAP_PopDir(void);
/* Writes the current folder, starting with "/", into a buffer of
** KIT_PATH_SIZE bytes; returns its length. */
int HDD_TAP_GetCurrentDir(char *path);
/* Inode number and 64-bit size of the file "/mnt/hd" + dir + "/" + name.
** 1 on success, 0 (outputs untouched) when it does not exist. */
int HDD_GetFileSizeAndInode(const char *dir, const char *name, dword *inode, int64_t *size);
/* Writes the absolute path of an open or playing file, starting with
** "/mnt/hd" for the internal disk, into a buffer of KIT_PATH_SIZE bytes.
** 1 on success; 0 and "" for a record the firmware does not know. */
int HDD_GetAbsolutePathByTypeFile(const TYPE_File *file, char *path);

/* Repairs a name of the current folder that holds control characters
** (bytes below 0x20 and 0x7F): each such byte becomes "_", the file is
** renamed on disk (to a unique name) and name, a buffer of TAP_MAX_NAME
** bytes, is rewritten when the rename worked.  Returns name. */
char *FixInvalidFileName(char *name);
/* Rewrites name (a buffer of TAP_MAX_NAME bytes) to a name that is free in
** the current folder: unchanged when free, else base-2, base-3, ... before
** the extension, a trailing ".del" staying at the end. */
void MakeUniqueFileName(char *name);
/* Splits a name into its base (without a trailing "-N" index), the index N
** (1 to 9, 0 when there is none), the extension from the last "." (with the
** dot, ".del" set aside), whether it is a recording (".rec" or ".mpg") and
** whether it ends in ".del".  base and ext are buffers of TAP_MAX_NAME. */
void SeparateFileNameComponents(const char *name, char *base, char *ext, int *index, int *isRec,
                                int *isDel);

/* CRC-32, most significant bit first, polynomial 0x04C11DB7, no reflection
** and no final inversion; crc is the start value. */
dword CRC32(dword crc, const void *data, dword length);

/* ---- Settings files (key=value text) ----------------------------------- */

/* Where INIOpenFile found the file: */
#define INILOCATION_Failed 0
#define INILOCATION_NotFound 1 /* nowhere; an empty text was started */
#define INILOCATION_AtCurrentDir 2
#define INILOCATION_AtAppDir 3      /* /ProgramFiles/Settings/<folder> */
#define INILOCATION_AtSettingsDir 4 /* /ProgramFiles/Settings */
#define INILOCATION_AtProgramsDir 5 /* /ProgramFiles */

/* One file is open at a time; its text lives in the kit until
** INICloseFile.  A file of more than INI_FILE_MAX bytes is not read
** (INILOCATION_Failed). */
#define INI_FILE_MAX 65536
int INIOpenFile(const char *fileName, const char *folderName);
/* Writes the text as fileName of location, replacing a file of that name;
** 0 when anything but a file has that name there. */
int INISaveFile(const char *fileName, int location, const char *folderName);
void INICloseFile(void);
/* Copies the value of key (at most limit characters, always terminated)
** into dest, or defaultValue when the key is missing or empty.  1 when the
** key was found with a value. */
int INIGetString(const char *key, char *dest, const char *defaultValue, dword limit);
int32_t INIGetInt(const char *key, int32_t defaultValue, int32_t minValue, int32_t maxValue);
void INISetString(const char *key, const char *value);
void INISetInt(const char *key, int32_t value);

/* ---- Text drawing with bitmap fonts ------------------------------------ */

/* A proportional bitmap font: 191 glyphs for the ISO-8859-1 codes 0x20..0x7E
** (index code - 0x20) and 0xA0..0xFF (index code - 0x41); each glyph is
** width * height coverage bytes at `offset` in `bitmap`, 0 background, 255
** text colour. */
#define FONT_GLYPHS 191
typedef struct KitGlyph {
  dword width;
  dword height;
  dword offset;
} KitGlyph;
typedef struct KitFont {
  KitGlyph glyph[FONT_GLYPHS];
  const byte *bitmap;
} KitFont;

#define ALIGN_LEFT 0
#define ALIGN_CENTER 1
#define ALIGN_RIGHT 2
#define FIT_CUT 0      /* drop characters at the end */
#define FIT_DOTS 1     /* drop characters at the end, append "..." */
#define FIT_DOTSLEFT 2 /* drop characters at the start, put "..." first */

/* Draws an ISO-8859-1 text with its top at y between x and maxX.  A
** backColor with a nonzero alpha fills x..maxX, one pixel taller than the
** line, first; backColor 0 mixes the glyphs into what is there. */
void FM_PutString(word rgn, dword x, dword y, dword maxX, const char *str, dword textColor,
                  dword backColor, const KitFont *font, byte fit, byte align);
dword FM_GetStringWidth(const char *str, const KitFont *font);
dword FM_GetStringHeight(const char *str, const KitFont *font);

/* ---- Keys, firmware, receiver ------------------------------------------ */

typedef dword (*TapEventHandler)(word event, dword param1, dword param2);
/* With enable 1, key events reach handler with the codes of one remote
** layout, whatever remote the receiver uses. */
void KeyTranslate(int enable, TapEventHandler handler);

/* Address of a firmware routine or variable by its symbol name; 0 when the
** firmware has none of that name. */
void *TryResolve(const char *symbolName);

dword GetSysID(void);
/* The model name of a system id, "" for an unknown one. */
const char *GetToppyString(dword sysID);
/* Number of recording slots: 2 or 4. */
int HDD_NumberOfRECSlots(void);
/* The parental PIN; 0 when the firmware record is missing. */
word GetEEPROMPin(void);
/* Selects the tuner for the next channel start. */
void TunerSet(byte tuner);
/* Switches the receiver off (SHUTDOWN_STANDBY: standby). */
#define SHUTDOWN_STANDBY 0xEF00
void Shutdown(dword code);
/* Sends an event to the plug-in with the id tapID; 0 when none is
** loaded. */
int HDD_TAP_SendEvent(dword tapID, int allowParamInterception, word event, dword param1,
                      dword param2);
/* Writes a diagnostic line to the first open remote terminal. */
void PrintNet(const char *text);

#ifdef __cplusplus
}
#endif

#endif
