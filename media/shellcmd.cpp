/*
** Commands for the receiver's shell: quoting, the background job of a
** move, and the search of the receiver's process list.
**
** Every path handed to the shell is one single-quoted word with each quote
** written as '\'', so that no character of a file or folder name means
** anything to the shell.  The process list is written by "ps" into a file
** of the settings folder, read back and deleted.
*/
#include <assert.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "platform/kit.h"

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

/* Command lines are built here: the move job names six paths of up to
** 1296 bytes once each, every byte of which may take four when it is a
** quote. */
static char shellcommand[6 * 4 * (KIT_PATH_SIZE + TAP_MAX_NAME + 16) + 1024];

/* Appends text to shellcommand; 0 when it does not fit. */
static int AppendText(const char *text) {
  size_t used = strlen(shellcommand), n = strlen(text);
  if (used + n >= sizeof shellcommand) return 0;
  memcpy(shellcommand + used, text, n + 1);
  return 1;
}

/* Appends "variable=" and the shell path of name in folder as one word,
** then "; "; 0 when it does not fit. */
static int AppendPathVariable(const char *variable, const char *folder, const char *name) {
  char path[KIT_PATH_SIZE + TAP_MAX_NAME + 16];
  ShellPath(path, sizeof path, folder, name);
  return AppendText(variable) && AppendText("=") &&
         AppendShellQuoted(shellcommand, sizeof shellcommand, path) && AppendText("; ");
}

int ShellMoveJob(const char *fromFolder, const char *fromName, const char *toFolder,
                 const char *toName, const char *const sideFrom[], const char *const sideTo[],
                 int sides) {
  assert(sides >= 0 && sides <= MOVE_SIDES);
  /* The paths go into variables, so that each is written once: s and t
  ** the file, a and b, c and d the side files. */
  static const char *const from[MOVE_SIDES] = {"a", "c"}, *const to[MOVE_SIDES] = {"b", "d"};
  char word[64];
  shellcommand[0] = 0;
  int fits = AppendText("{ ") && AppendPathVariable("s", fromFolder, fromName) &&
             AppendPathVariable("t", toFolder, toName);
  for (int i = 0; i < sides && fits; i++)
    fits = AppendPathVariable(from[i], fromFolder, sideFrom[i]) &&
           AppendPathVariable(to[i], toFolder, sideTo[i]);
  /* The side files reach the target first, linked where it is the same
  ** disk; they leave the source only once the file has arrived.  When
  ** anything fails while the file is still in its source, what reached
  ** the target goes: a partial file, or side files without it. */
  fits = fits && AppendText("job() { ");
  for (int i = 0; i < sides && fits; i++) {
    TAP_SPrint(word, sizeof word, "{ ln \"$%s\" \"$%s\" || cp -p \"$%s\" \"$%s\"; } && ", from[i],
               to[i], from[i], to[i]);
    fits = AppendText(word);
  }
  fits = fits && AppendText("mv \"$s\" \"$t\"");
  for (int i = 0; i < sides && fits; i++) {
    TAP_SPrint(word, sizeof word, i == 0 ? " && rm -f \"$%s\"" : " \"$%s\"", from[i]);
    fits = AppendText(word);
  }
  fits = fits && AppendText(" || { [ -e \"$s\" ] && rm -f \"$t\"");
  for (int i = 0; i < sides && fits; i++) {
    TAP_SPrint(word, sizeof word, " \"$%s\"", to[i]);
    fits = AppendText(word);
  }
  /* A file that can be linked into the target is on the same disk, where
  ** the whole job is renames and links: it is done before the shell
  ** returns.  Only a copy to another disk runs on in the background.  The
  ** shell's status then says only whether it could run the job. */
  fits = fits && AppendText("; }; true > ") &&
         AppendShellQuoted(shellcommand, sizeof shellcommand,
                           DISK_PREFIX SETTINGS_FOLDER "/" MOVE_END_FILE) &&
         AppendText(
             "; }; if ln \"$s\" \"$t\"; then rm -f \"$t\"; job; else job & fi; } "
             "> /dev/null 2>&1; :");
  return fits && system(shellcommand) == 0;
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
    char message[LOGBUFFER_SIZE];
    TAP_SPrint(message, sizeof message,
               lang == LANG_GERMAN ? "Prozessliste konnten nicht gelesen werden: %d"
                                   : "Could not read processlist: %d",
               ShellExitCode(status));
    ShowLog(message);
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
