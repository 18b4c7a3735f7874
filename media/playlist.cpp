/*
** The player of the play-all list: PlayList played one entry after another
** at idle events.
**
** A folder played as a whole (or a playlist file) fills PlayList; the
** player then starts its entries one by one with the player of the list's
** kind.  It looks again only three seconds after each start, so that the
** firmware has begun to play, and starts the next entry at the first step
** at which nothing plays any more.  The user ends the list by starting
** something of another kind, by Stop, or from the firmware's file list;
** the skip keys make the next step start another entry at once.
*/
#include <assert.h>

#include "base/base.h"
#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "platform/kit.h"

dword playlisttick;              /* 0: no list plays; else the tick before which no step acts */
static int playlistplaymode;     /* kind the list plays: 2 recordings, 5 music, 6 media; 0 none */
static int playlisttempplaymode; /* play mode at the last step, 6 for 6 and above */
static int dootherfile;          /* 1: the next step starts the next entry even while one plays */

#define STEP_HOLD 300 /* ticks after a start before the player looks again */

void ClearPlayList(void) {
  EmptyPlayList();
  playlistplaymode = 0;
  playlisttick = 0;
}

void EndPlayList(void) {
  ClearPlayList();
  ReadListe();
}

int BeginPlayList(int playMode) {
  assert(playMode == PLAYMODE_PLAYING || playMode == PLAYMODE_MP3 || playMode == PLAYMODE_MEDIA);
  if (filesinfolder <= 0) return 0;
  playlistplaymode = playMode;
  playlisttick = TAP_GetTick();
  dootherfile = 1;
  return 1;
}

int PlayAllFolder(const char *path, int area) {
  assert(area >= AREA_RECORDINGS && area <= AREA_MUSIC);
  ReadFilesFromFolder(path, area);
  int mode = area == AREA_RECORDINGS ? PLAYMODE_PLAYING
             : area == AREA_MEDIA    ? PLAYMODE_MEDIA
                                     : PLAYMODE_MP3;
  return BeginPlayList(mode);
}

/* 1 when entry e is of the kind the list plays; a list of media files
** plays whatever it holds. */
static int Fits(const PlayListEntry *e) {
  if (playlistplaymode == PLAYMODE_MP3) return e->kind == ENTRY_MUSIC;
  if (playlistplaymode == PLAYMODE_PLAYING) return e->kind == ENTRY_RECORDING;
  return playlistplaymode == PLAYMODE_MEDIA;
}

void PlayListStep(void) {
  int mode = myplayinfo.playMode;
  playlisttempplaymode = mode >= PLAYMODE_MEDIA ? PLAYMODE_MEDIA : mode;

  if (mode != PLAYMODE_NONE && playlisttempplaymode != playlistplaymode && dootherfile == 0) {
    EndPlayList();
    return;
  }
  if (mode == PLAYMODE_NONE || dootherfile == 1) {
    dootherfile = 0;
    int next = currentfile < 0 ? 0 : currentfile;
    while (next < filesinfolder && next < PLAYLIST_MAX && !Fits(&PlayList[next])) next++;
    if (next >= filesinfolder || next >= PLAYLIST_MAX) {
      EndPlayList();
      return;
    }
    const PlayListEntry *e = &PlayList[next];
    /* An entry whose folder has gone starts nothing; the next step, three
    ** seconds on, finds nothing playing and goes on with the next one. */
    if (HDD_ChangeDir(PlayListFolderOf(e))) {
      if (playlistplaymode == PLAYMODE_MP3 && mp3screensaver) ExpectMP3Tag();
      StartByKind(playlistplaymode, e->fileName);
    }
    if (!isActive) {
      TAP_ExitNormal();
      TAP_EnterNormal();
    }
    playlisttick = TAP_GetTick() + STEP_HOLD;
    ConsiderEntry(next + 1);
    return;
  }
  if (mode == PLAYMODE_MP3 && mp3update == 1 && currentfile >= 1 && currentfile <= filesinfolder) {
    /* The screensaver shows the tag of the track just started, but not
    ** over the firmware's own file list. */
    static char title[INFO_TEXT_SIZE], artist[INFO_TEXT_SIZE], album[INFO_TEXT_SIZE];
    static char year[INFO_TEXT_SIZE], genre[INFO_TEXT_SIZE];
    const PlayListEntry *e = &PlayList[currentfile - 1];
    ReadID3Tag(PlayListFolderOf(e), e->fileName, title, artist, album, year, genre);
    dword state = 0, subState = 0;
    TAP_GetState(&state, &subState);
    if (state != STATE_FileList) {
      StartMP3Screensaver(title, artist, album);
    } else {
      KeepMP3Tag(title, artist);
    }
  }
}

void PlayListSkip(int back) {
  dootherfile = 1;
  playlisttick = TAP_GetTick();
  if (!back) return;
  ConsiderEntry(currentfile - 2);
}
