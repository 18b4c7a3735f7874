/*
** Whole-file replacement that a crash or a power cut cannot tear.
**
** Every file the plug-in writes is written as a new file beside the old
** one ("Kinolane.lst.new"), every write checked, and only then put in the
** old one's place.  The firmware's rename never replaces an existing file,
** so the old file first steps aside under a second name
** ("Kinolane.lst.old"), the new one takes the name, and the kept copy is
** deleted last.  At every moment one whole file can therefore be found:
**
**   name         .new          .old
**   old          (partial)     -         before and while writing
**   old          whole         -         written, not yet in place
**   -            whole         old       old one stepped aside
**   new          -             old       new one in place
**   new          -             -         done
**
** RecoverFile, run at start-up, finishes a replacement that was cut
** short: a missing file gets its kept copy back, and whatever ".new" and
** ".old" files are left over are deleted.
**
** DeletePlainFile is the one way the plug-in deletes a file whose name it
** made up itself (a side file, a thumbnail, a left-over download): only a
** plain file of that name goes, never a folder that happens to carry it.
*/
#include <string.h>

#include "base/base.h"

#define NEW_ENDING ".new"
#define OLD_ENDING ".old"
#define ENDING_LENGTH 4

/* name with ending appended into out (SAFEFILE_NAME_SIZE bytes); 0 when it
** does not fit. */
static int NameWith(char *out, const char *name, const char *ending) {
  size_t length = strlen(name);
  if (length + ENDING_LENGTH >= SAFEFILE_NAME_SIZE) return 0;
  memcpy(out, name, length);
  memcpy(out + length, ending, ENDING_LENGTH + 1);
  return 1;
}

/* 1 when name is a file (not a folder) of the current folder. */
static int IsFile(const char *name) {
  if (!TAP_Hdd_Exist(name)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(name);
  if (!f) return 0;
  TAP_Hdd_Fclose(f);
  return 1;
}

int IsPlainFile(const char *name) {
  /* The kit answers for plain files only; it looks without opening, so a
  ** file that cannot be read counts as well. */
  char folder[KIT_PATH_SIZE];
  HDD_TAP_GetCurrentDir(folder);
  dword inode = 0;
  int64_t size = 0;
  return HDD_GetFileSizeAndInode(folder, name, &inode, &size);
}

int DeletePlainFile(const char *name) { return IsPlainFile(name) && TAP_Hdd_Delete(name); }

int IsInTheWay(const char *folder, const char *name) {
  HDD_TAP_PushDir();
  int there = HDD_ChangeDir(folder) && TAP_Hdd_Exist(name) && !IsPlainFile(name);
  HDD_TAP_PopDir();
  return there;
}

/* Writes the parts one after another as the file name, created or
** truncated; 1 when every byte was written. */
static int WriteWhole(const char *name, const SafeFilePart *parts, int count) {
  if (!TAP_Hdd_Create(name, ATTR_NORMAL)) return 0;
  TYPE_File *f = TAP_Hdd_Fopen(name);
  if (!f) return 0;
  int whole = 1;
  for (int i = 0; i < count && whole; i++)
    if (parts[i].size > 0) whole = TAP_Hdd_Fwrite(parts[i].data, parts[i].size, 1, f) == 1;
  TAP_Hdd_Fclose(f);
  return whole;
}

int ReplaceFile(const char *name, const char *newName) {
  char oldName[SAFEFILE_NAME_SIZE];
  if (!NameWith(oldName, name, OLD_ENDING)) return 0;
  int stepped = 0;
  if (TAP_Hdd_Exist(name)) {
    /* A folder of that name is nothing to replace, and deleting it would
    ** take everything inside with it. */
    if (!IsFile(name)) return 0;
    /* A kept copy beside a whole file is stale: a replacement that ended
    ** before it was deleted. */
    if (TAP_Hdd_Exist(oldName) && (!IsFile(oldName) || !TAP_Hdd_Delete(oldName))) return 0;
    if (!TAP_Hdd_Rename(name, oldName)) return 0;
    stepped = 1;
  }
  if (!TAP_Hdd_Rename(newName, name)) {
    /* If this fails too, start-up gives the kept copy its name back. */
    if (stepped) TAP_Hdd_Rename(oldName, name);
    return 0;
  }
  if (IsFile(oldName)) TAP_Hdd_Delete(oldName);
  return 1;
}

int SafeWriteParts(const char *name, const SafeFilePart *parts, int count) {
  char newName[SAFEFILE_NAME_SIZE] = "";
  int done = NameWith(newName, name, NEW_ENDING) && WriteWhole(newName, parts, count) &&
             ReplaceFile(name, newName);
  if (!done) {
    if (newName[0] && IsFile(newName)) TAP_Hdd_Delete(newName);
    ShowWriteFailed(name);
  }
  return done;
}

int SafeWriteFile(const char *name, const void *data, dword size) {
  SafeFilePart part = {data, size};
  return SafeWriteParts(name, &part, 1);
}

void RecoverFile(const char *name) {
  char newName[SAFEFILE_NAME_SIZE], oldName[SAFEFILE_NAME_SIZE];
  if (!NameWith(newName, name, NEW_ENDING) || !NameWith(oldName, name, OLD_ENDING)) return;
  if (IsFile(oldName)) {
    if (!TAP_Hdd_Exist(name))
      TAP_Hdd_Rename(oldName, name);
    else
      TAP_Hdd_Delete(oldName);
  }
  /* A new file that never took its place may be torn. */
  if (IsFile(newName)) TAP_Hdd_Delete(newName);
}

/* 1 when name ends in ending. */
static int EndsIn(const char *name, const char *ending) {
  size_t length = strlen(name);
  return length > ENDING_LENGTH && strcmp(name + length - ENDING_LENGTH, ending) == 0;
}

void RecoverFolder(void) {
  /* Each pass settles one left-over file, which then is gone; a listing is
  ** never walked on while the folder changes under it.  A file that cannot
  ** be settled ends the work rather than being tried for ever. */
  for (;;) {
    TYPE_FolderEntry entry;
    char name[SAFEFILE_NAME_SIZE];
    int found = 0;
    int more = TAP_Hdd_FindFirst(&entry, "new|old") > 0;
    for (; more; more = TAP_Hdd_FindNext(&entry)) {
      if (entry.attr != ATTR_NORMAL) continue;
      if (!EndsIn(entry.name, NEW_ENDING) && !EndsIn(entry.name, OLD_ENDING)) continue;
      size_t length = strlen(entry.name) - ENDING_LENGTH;
      if (length >= sizeof name) continue;
      memcpy(name, entry.name, length);
      name[length] = 0;
      found = 1;
      break;
    }
    if (!found) return;
    RecoverFile(name);
    if (TAP_Hdd_Exist(entry.name)) return;
  }
}
