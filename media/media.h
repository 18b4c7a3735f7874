/*
** Media: playback start, the play-all list's player, deleting and moving,
** and the receiver's shell.  (The recordings' information files, the tags
** of music files and the playlist files are read by the catalogue.)
**
** Files: media/playstart.cpp (starting playback and the resume jump),
** media/playlist.cpp (the player of the play-all list),
** media/fileops.cpp (deleting and moving files), media/shellcmd.cpp
** (the receiver's shell: quoting, command lines, the process list),
** media/listdisplay.cpp (the list window's display).
*/
#ifndef KINOLANE_MEDIA_MEDIA_H
#define KINOLANE_MEDIA_MEDIA_H

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "platform/tap.h"

/* ---- Playback start (playstart.cpp) ------------------------------------- */

extern dword resumetick; /* nonzero while a resume jump is pending */

/* The start requests RequestStartOf can set, set by the keys and carried
** out at the next idle event on line selecteditem of NewLastFiles. */
#define START_LINE 1           /* restart 1: start the selected line */
#define START_PEER 2           /* restartexternal 1: it is a recording of the peer */
#define START_RUNNING 4        /* restartrunningrecording 1: it is still being recorded */
#define START_FROM_BEGINNING 8 /* resume 0: once from its beginning */

/* Sets the start requests that what names (START_..., or-ed) for the
** next idle event, which StartSequence carries out; the others stay as
** they are. */
void RequestStartOf(int what);

/* 1 when the start being carried out resumes, 0 when it was asked to play
** from the beginning; the next start resumes again. */
int TakeResume(void);

/* Lets the resume jump move the playback that has just begun to the
** selected line's position, as after a start of the list's own items. */
void ArmResumeJump(void);

/* Starts the firmware's media player on the file name of the current
** folder, through firmware routines found by their symbol names.  Returns 2
** to 7 when the firmware lacks, in this order, the playback start, the
** saving, restoring and setting of the work folder, the folder selection or
** the media player's folder record (nothing is started then); otherwise the
** folder selection's failure or the playback start's result.  The firmware's
** work folder is restored on every path after it was saved. */
int PlayMediafile(const char *name);

/* Presses Stop for the firmware, which then stops the running playback. */
int TMS_Hdd_StopTs(void);

/* Starts name of the current folder with the player of kind: 2 recording,
** 5 music, 6 and above the media player.  0 when kind names no player or
** the player refused the file. */
int StartByKind(int kind, const char *name);

/* The selected line when the start request (restart) is for a recording
** of the linked receiver (restartexternal, not a running recording): the
** caller starts it over the link before StartSequence.  0 otherwise. */
struct ListLine *PeerStartLine(void);

/* Starts the next part of a multi-part media file: the name with the last
** character before its extension counted up by one (Film1.avi: Film2.avi)
** in folder, with the media player, hiding the firmware's info box for a
** second (infoboxtick).  1 when that file exists and was started; 0 when it
** does not, or the name has no "." after its first character.  Changes the
** current folder. */
int StartNext(const char *folder, const char *fileName);

/* At every event: once the second after StartNext has passed, shows the
** firmware's info box again and clears infoboxtick. */
void InfoBoxTimer(void);

/* The start request of the idle event: while restart is 1 starts the
** selected line (a running recording by tuning to its slot's service, any
** other line from its folder by its kind; a peer recording was started by
** the caller, PeerStartLine), arms the resume jump unless resume was 0,
** and clears the request.  A line whose file is missing starts nothing and
** leaves resume as it is.  1 when a start was requested (whether it
** started or not), else 0. */
int StartSequence(void);

/* The resume jump of the idle event: once the firmware reports a playback
** that can be positioned, moves it to the selected line's stored position
** less a margin, unless too little would remain; then clears resumetick. */
void ResumeJump(void);

/* Where an item stored at resumeBlock of totalBlocks resumes: 300 blocks
** earlier for a recording (recording 1), 6000 units earlier otherwise.  0
** when it is to play from its beginning: nothing stored, the target below 1,
** or fewer than 1200 blocks (kind 2) or 18000 units (kind 6 and above)
** would remain after it.  resumeBlock counts as ClampedResume gives it, so
** the target always lies inside the item. */
int ResumeTarget(int kind, int resumeBlock, int totalBlocks, int recording, dword *target);

/* Moves the running playback to position, leaving the firmware's normal
** screen around the jump unless the list window or the playback delete
** dialog is shown. */
void JumpTo(dword position);

/* ---- Play-all list player (playlist.cpp) ------------------------------- */

extern dword playlisttick; /* 0: no list plays; else no step before this tick */

/* Forgets the play-all list: no list plays any more. */
void ClearPlayList(void);

/* Ends a running play-all list and reads the quick-start list again. */
void EndPlayList(void);

/* Starts playing PlayList from currentfile with the player of playMode (2
** recordings, 5 music, 6 media files) at the next idle event; 0, and
** nothing started, when the list is empty. */
int BeginPlayList(int playMode);

/* Plays the files of the subtree path of area 1 to 3 one after another
** (ReadFilesFromFolder); 0 when it holds none. */
int PlayAllFolder(const char *path, int area);

/* The player step of an idle event while a list plays and playlisttick has
** passed: ends the list when the user started something of another kind;
** once nothing plays (or a skip asked for it) starts the next entry that
** fits the list, at least three seconds after the previous start, and ends
** the list when none is left. */
void PlayListStep(void);

/* The skip keys of a running list: the next entry, or (back 1) the entry
** before the one playing, from the last entry after the first; the step
** follows at once. */
void PlayListSkip(int back);

/* ---- Delete and move (fileops.cpp) ------------------------------------- */

extern dword copytick;   /* next progress check of a move; 0: none runs */
extern dword deletetick; /* when the delayed delete runs; 0: none pending */

/* In the current folder, deletes the file name when it exists, then its
** information file ("%s.inf") and its navigation file ("%s.nav") when they
** exist.  1 when name is gone afterwards. */
int TMS_Hdd_Delete(const char *name);

/* Deletes the file of the selected line (after "Delete File?"), with its
** side files and thumbnail, and reloads the list.  The caller stops the
** file that is playing instead (ArmPlaybackDelete).  A folder that cannot
** be entered shows a message and deletes nothing. */
void DeleteSelectedFile(void);

/* Arms the delayed delete of the playing file, name in folder, of this
** inode and size (its thumbnail), two seconds from now, for its playback is
** being stopped; with archive 1 the archive key is handed on to the
** firmware after it.  The file is kept as it is named now: one that begins
** to play meanwhile is not the one to delete. */
void ArmPlaybackDelete(int inode, int64_t size, const char *folder, const char *name, int archive);

/* Idle step, once deletetick has passed: deletes the file armed, its side
** files and its thumbnail, then reloads the list (and injects the archive
** key when asked) or redraws the open list window. */
void DelayedDelete(void);

/* Moves file name from folder fromFolder to toFolder, with a recording's
** side files, in a background job of the shell (ShellMoveJob).  In the
** target it gets a free name, stored in NewMoveToFileName.  0, and nothing
** run, when either folder cannot be entered or the file is not there; 0
** too when the job could not be started.  Leaves the current folder as it
** was. */
int HDD_BGMove(const char *name, const char *fromFolder, const char *toFolder);

/* The move key in a folder view of areas 1 to 3: on a file line it starts
** the choice of the target (moveisActive); on a folder or parent line then
** it moves the file there.  A move that is done at once shows the source
** folder again; one that runs hides the list window and shows the move
** box, watched by MoveProgress.  A move that cannot be started, or failed
** at once, shows its failure on the message line. */
void MoveKey(void);

/* Idle step, once copytick has passed: the move box shows how far the
** target has grown, once a second; when the move job has ended it shows
** "Finished" for a second, or, when the file is still in its source, the
** move's failure on the message line, closes and shows the source folder
** again. */
void MoveProgress(void);

/* ---- Shell commands (shellcmd.cpp) ------------------------------------- */

/* Appends text to the command line in command (a buffer of size bytes) as
** one shell word: in single quotes, each quote written as '\'', so that no
** character of it is interpreted.  0 when it does not fit. */
int AppendShellQuoted(char *command, int size, const char *text);

/* The shell's path of name in folder: "/mnt/hd", the folder with one "/"
** before and after it, then the name; cut to fit path's size bytes. */
void ShellPath(char *path, int size, const char *folder, const char *name);

#define MOVE_SIDES 2             /* side files a move takes along */
#define MOVE_END_FILE "move.end" /* made in the settings folder when a move job has ended */

/* Starts the shell job that moves fromName of fromFolder to toName in
** toFolder with its side files: sideFrom[i] of fromFolder to sideTo[i] of
** toFolder, sides of them (0 to MOVE_SIDES).  The side files are linked or
** copied into the target first, the file is moved with "mv", and only once
** it has arrived do the side files leave the source; when anything fails
** while the file is still in its source, whatever of it reached the target
** is removed.  Whatever the outcome, the
** job ends by creating MOVE_END_FILE in the settings folder.  Within one
** disk it is done when the shell returns; a copy to another disk runs on
** in the background.  1 when the shell started it; 0 when the command line
** does not fit (nothing is run) or the shell could not start it. */
int ShellMoveJob(const char *fromFolder, const char *fromName, const char *toFolder,
                 const char *toName, const char *const sideFrom[], const char *const sideTo[],
                 int sides);

/* The exit code of a shell's wait status; other statuses as they are. */
int ShellExitCode(int status);

/* Lists the receiver's processes and counts the occurrences of pattern in
** the list (overlapping ones too) into *count.  *pid gets the process
** number of the line of each match in turn (mode 0, so the last one) or of
** the first (mode 1); other modes leave it.  wait 1 waits a second first.
** 0, with a message, when the list cannot be made or read. */
int getprocess(const char *pattern, int *pid, int *count, int mode, int wait);

/* Asks process pid to end (SIGTERM); 1 when the shell reported success. */
int killprocess(int pid);

#endif
