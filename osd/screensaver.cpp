/*
** The MP3 screensaver: while a play-all list of music runs, a dark screen
** replaces the picture.  In the simple mode it shows title, artist and
** album of the track with the logo; in the extended mode the screen stays
** empty and the title and the artist fade in and out one after the other,
** each at a random place, with five seconds of darkness between them, so
** that nothing burns into the screen.
*/
#include <stdlib.h>
#include <string.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "osd/osd.h"

static char mp3titel[256];  /* title of the playing track */
static char mp3artist[256]; /* artist of the playing track */
dword scrsavertick;         /* no fade step before this tick; 0: none */
int mp3isActive;            /* 1 while the MP3 screensaver is shown */
int mp3update;              /* 1: the tag of the music file started is to be shown; 2: done */

static int color;              /* grey level of the fading text */
static int dir;                /* 0 fading in, 1 fading out */
static int swap;               /* 0 the title fades, 1 the artist */
static int fadeposx, fadeposy; /* where the fading text stands */
static int x_max, y_max;       /* ranges of the random position */

#define EXTENDED 2 /* mp3screensaver of the fading texts */
#define TEXT_LINE_HEIGHT 55
#define FIRST_PAUSE 1000 /* ten seconds before the first title fades in */
#define DARK_PAUSE 500   /* five seconds between the texts */
#define FADE_STEP 2
#define FADED_IN 230
#define FADED_OUT 5

void DisplayMP3Screensaver(const char *line1, const char *line2, const char *line3) {
  TAP_SysOsdControl(SYSOSD_PVRINFO, 0);
  TAP_SysOsdControl(SYSOSD_SERVICESTATUS, 0);
  if (!mp3isActive) mp3region = TAP_Osd_Create(0, 0, OSD_WIDTH, OSD_HEIGHT, 0, 2);
  TAP_Osd_FillBox(mp3region, 0, 0, OSD_WIDTH, OSD_HEIGHT, COLOR_Dark);
  FMA_PutString(mp3region, 50, 50, 680, line1, COLOR_Text, 0, &Title_30B, FIT_DOTS, ALIGN_LEFT);
  FMA_PutString(mp3region, 50, 100, 680, line2, COLOR_Text, 0, &Title_30B, FIT_DOTS, ALIGN_LEFT);
  FMA_PutString(mp3region, 50, 150, 680, line3, COLOR_Text, 0, &Title_30B, FIT_DOTS, ALIGN_LEFT);
  if (line1[0]) TAP_Osd_PutGd(mp3region, 493, 486, &_kllogoGd, 0);
  TAP_Osd_Sync();
  mp3isActive = 1;
}

void HideMP3Screensaver(void) {
  TAP_Osd_Delete(mp3region);
  mp3region = 0;
  TAP_SysOsdControl(SYSOSD_PVRINFO, 1);
  TAP_SysOsdControl(SYSOSD_SERVICESTATUS, 1);
  TAP_Osd_Sync();
  mp3isActive = 0;
  mp3update = 0;
  scrsavertick = 0;
}

/* A random place from 20 on within range; 20 when there is no range. */
static int RandomPlace(int range) { return range <= 0 ? 20 : rand() % range + 20; }

void ExpectMP3Tag(void) { mp3update = 1; }

void KeepMP3Tag(const char *title, const char *artist) {
  TAP_SPrint(mp3titel, sizeof mp3titel, "%s", title);
  TAP_SPrint(mp3artist, sizeof mp3artist, "%s", artist);
  mp3update = 2;
}

void StartMP3Screensaver(const char *title, const char *artist, const char *album) {
  KeepMP3Tag(title, artist);
  if (mp3screensaver != EXTENDED) {
    DisplayMP3Screensaver(title, artist, album);
    mp3update = 2;
    return;
  }
  DisplayMP3Screensaver("", "", "");
  mp3update = 0;
  color = 4;
  dir = 0;
  swap = 0;
  x_max = 680 - (int)FM_GetStringWidth(mp3titel, &Title_30B);
  fadeposx = RandomPlace(x_max);
  fadeposy = 260;
  scrsavertick = TAP_GetTick() + FIRST_PAUSE;
}

void MP3ScreensaverFade(void) {
  if (!mp3isActive || mp3screensaver != EXTENDED) return;
  color += dir == 0 ? FADE_STEP : -FADE_STEP;
  dword grey = 0xff000000u | (dword)color << 16 | (dword)color << 8 | (dword)color;
  FMA_PutString(mp3region, fadeposx, fadeposy, 700, swap == 0 ? mp3titel : mp3artist, grey,
                COLOR_Dark, &Title_30B, FIT_DOTS, ALIGN_LEFT);
  TAP_Osd_Sync();
  if (dir == 0 && color >= FADED_IN) dir = 1;
  if (dir == 1 && color < FADED_OUT) {
    dir = 0;
    swap = !swap;
    scrsavertick = TAP_GetTick() + DARK_PAUSE;
    word mjd;
    byte hour, min, sec;
    TAP_GetTime(&mjd, &hour, &min, &sec);
    srand((unsigned)mjd * 86400u + hour * 3600u + min * 60u + sec);
    const char *next = swap == 0 ? mp3titel : mp3artist;
    x_max = 680 - (int)FM_GetStringWidth(next, &Title_30B);
    y_max = 536 - TEXT_LINE_HEIGHT;
    fadeposx = RandomPlace(x_max);
    fadeposy = RandomPlace(y_max);
  }
}
