/*
** Commands for the receiver's shell: quoting, the command lines of a move,
** and the search of the receiver's process list.
**
** Every path handed to the shell is one single-quoted word with each quote
** written as '\'', so that no character of a file or folder name means
** anything to the shell.  The process list is written by "ps" into a file
** of the settings folder, read back and deleted.
*/
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "shell/shell.h"

#define PS_FILE "ps.txt"
#define PS_COMMAND_COLUMN 34 /* the command column starts at least this far into a line */

/* ---- Quoting and command lines ------------------------------------------ */

int AppendShellQuoted(char *command, int size, const char *text) {
  int n = (int)strlen(command);
  if (n + 2 >= size) return 0;
  command[n++] = '\'';
  for (const char *p = text; *p; p++) {
    if (*p == '\'') {
      if (n + 4 >= size) return 0;
      memcpy(command + n, "'\\''", 4);
      n += 4;
    } else {
      if (n + 1 >= size) return 0;
      command[n++] = *p;
    }
  }
  if (n + 1 >= size) return 0;
  command[n++] = '\'';
  command[n] = 0;
  return 1;
}

void ShellPath(char *path, int size, const char *folder, const char *name) {
  size_t len = strlen(folder);
  TAP_SPrint(path, size, "%s%s%s%s%s", DISK_PREFIX, folder[0] == '/' ? "" : "/", folder,
             len && folder[len - 1] == '/' ? "" : "/", name);
}

/* Command lines are built here: two quoted paths of up to 1300 bytes, each
** byte of which may take four when it is a quote. */
static char shellcommand[12 * 1024];

int ShellMove(const char *fromFolder, const char *fromName, const char *toFolder,
              const char *toName, int background) {
  char path[KIT_PATH_SIZE + TAP_MAX_NAME + 16];
  strcpy(shellcommand, "mv ");
  ShellPath(path, sizeof path, fromFolder, fromName);
  if (!AppendShellQuoted(shellcommand, sizeof shellcommand, path)) return 0;
  strcat(shellcommand, " ");
  ShellPath(path, sizeof path, toFolder, toName);
  if (!AppendShellQuoted(shellcommand, sizeof shellcommand, path)) return 0;
  if (background) strcat(shellcommand, " &");
  system(shellcommand);
  return 1;
}

/* ---- Processes ----------------------------------------------------------- */

int ShellExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : status; }

/* The message for a process list that cannot be read back. */
static void ShowProcessFileFailed(void) {
  ShowLog(lang == LANG_GERMAN ? "Prozesslistendatei konnten nicht gelesen werden"
                              : "Could not read processlist file");
}

int getprocess(const char *pattern, int *pid, int *count, int mode, int wait) {
  if (wait) TAP_Delay(100);
  if (IsInTheWay(SETTINGS_FOLDER, PS_FILE)) {
    ShowProcessFileFailed();
    return 0;
  }
  int status = system("ps > " DISK_PREFIX SETTINGS_FOLDER "/" PS_FILE);
  if (status != 0) {
    TAP_SPrint(LogBuffer, LOGBUFFER_SIZE,
               lang == LANG_GERMAN ? "Prozessliste konnten nicht gelesen werden: %d"
                                   : "Could not read processlist: %d",
               ShellExitCode(status));
    ShowLog(LogBuffer);
    return 0;
  }

  HDD_TAP_PushDir();
  TYPE_File *f = HDD_ChangeDir(SETTINGS_FOLDER) ? TAP_Hdd_Fopen(PS_FILE) : 0;
  dword length = f ? TAP_Hdd_Flen(f) : 0;
  char *list = f ? (char *)TAP_MemAlloc(length + 1) : 0;
  if (!list) {
    if (f) TAP_Hdd_Fclose(f);
    HDD_TAP_PopDir();
    ShowProcessFileFailed();
    return 0;
  }
  dword got = TAP_Hdd_Fread(list, 1, length, f);
  list[got <= length ? got : 0] = 0;
  TAP_Hdd_Fclose(f);
  TAP_Hdd_Delete(PS_FILE);
  HDD_TAP_PopDir();

  /* Matches may overlap: the search goes on one character after the start
  ** of each match. */
  int matches = 0;
  for (char *at = list; *at && (at = strstr(at, pattern)) != 0; at++) {
    matches++;
    if (mode == 0 || (mode == 1 && matches == 1)) {
      char *line = at - list >= PS_COMMAND_COLUMN ? at - PS_COMMAND_COLUMN : list;
      while (line > list && line[-1] != '\n') line--;
      while (*line == ' ') line++;
      *pid = atoi(line);
    }
  }
  *count = matches;
  TAP_MemFree(list);
  return 1;
}

int killprocess(int pid) {
  char command[32];
  TAP_SPrint(command, sizeof command, "kill -15 %d", pid);
  return system(command) == 0;
}
