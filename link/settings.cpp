/*
** The link settings files: "Duplink.ini", which the user edits to connect
** two receivers, and "Farshelf.ini" of a NAS mounting tool, of which only
** the mount folder's name is read.
**
** Both are key=value text handled by the kit's INI routines, which find a
** file in the current folder first and then in the usual settings folders.
** "Duplink.ini" is always written back after reading, so that values out
** of range are corrected on disk, missing keys appear and every line the
** program does not know stays as it was.  The keys are written in a fixed
** order, "IP-Address" before "Blaster IP-Address": the kit finds a key
** anywhere in the text, also as the tail of a longer key, so the shorter
** one must come first.
*/
#include "link/link.h"
#include "platform/kit.h"

char ipaddress[ADDRESS_SIZE];        /* the peer's address */
int buffersize = 50;                 /* MB to buffer before remote playback */
char blasteripaddress[ADDRESS_SIZE]; /* the infrared blaster's address */
int blasterremote = 5;               /* the blaster's remote code */
char NASFolder[NASFOLDER_SIZE];      /* mount folder of a network disk */

#define LINK_FILE "Duplink.ini"
#define LINK_FOLDER "Kinolane"
#define NAS_FILE "Farshelf.ini"
#define NAS_FOLDER "Farshelf"

#define KEY_IP "IP-Address"
#define KEY_BUFFER "Buffer in MB"
#define KEY_BLASTER "Blaster IP-Address"
#define KEY_REMOTE "Blaster Remotecode"

int LoadINI(void) {
  int place = INIOpenFile(LINK_FILE, LINK_FOLDER);
  if (place == INILOCATION_Failed) {
    /* Unreadable: the defaults apply, and the file is not rewritten from
    ** them, which would lose what it holds. */
    INICloseFile();
    return 0;
  }
  if (place == INILOCATION_NotFound) {
    INICloseFile();
    SaveINI();
    return 0;
  }
  INIGetString(KEY_IP, ipaddress, "", ADDRESS_SIZE - 1);
  buffersize = INIGetInt(KEY_BUFFER, 50, 30, 300);
  INIGetString(KEY_BLASTER, blasteripaddress, "", ADDRESS_SIZE - 1);
  blasterremote = INIGetInt(KEY_REMOTE, 5, 1, 5);
  INICloseFile();
  SaveINI();
  return 1;
}

int SaveINI(void) {
  int place = INIOpenFile(LINK_FILE, LINK_FOLDER);
  if (place == INILOCATION_Failed) {
    INICloseFile();
    return 0;
  }
  INISetString(KEY_IP, ipaddress);
  INISetInt(KEY_BUFFER, buffersize);
  INISetString(KEY_BLASTER, blasteripaddress);
  INISetInt(KEY_REMOTE, blasterremote);
  if (place == INILOCATION_NotFound) place = INILOCATION_AtCurrentDir;
  int ok = INISaveFile(LINK_FILE, place, LINK_FOLDER);
  INICloseFile();
  return ok;
}

int LoadNAS(void) {
  int place = INIOpenFile(NAS_FILE, NAS_FOLDER);
  if (place == INILOCATION_Failed || place == INILOCATION_NotFound) {
    INICloseFile();
    return 0;
  }
  INIGetString("Local Folder Name", NASFolder, "", NASFOLDER_SIZE - 1);
  INICloseFile();
  return 1;
}
