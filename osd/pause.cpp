/*
** The pause display: a still picture of the paused frame over the whole
** screen with the program's own playback panel on it (name, position and a
** progress bar), shown during the forced pause while the hidden playback
** goes on behind it.
**
** The firmware's own OSD elements are hidden while the display is up and
** shown again when it ends, exactly those that were shown.  The still
** picture is also kept in the file "klfps.bin" of the Thumbs folder, in the
** picture file format of the thumbnails, so that the display can be built
** again from it after another window lay over it; the file exists only
** while the display does.
**
** For the live recording of the current service (play mode 4) the panel
** shows how far the pause lies behind the live end instead of a
** percentage, and which service the recording slot records.
*/
#include <assert.h>
#include <stdint.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "platform/firmware.h"
#include "platform/keys.h"

int pauseisActive;        /* 1 while the pause display is shown */
int volume;               /* volume saved when the pause began; it may carry MUTE_FLAG */
int osdalpha;             /* OSD transparency saved when the pause began */
static int iboxpos;       /* vertical shift of the panel, from system variable 16 */
static int InfoBox;       /* 1: the display hid the firmware's info box */
static int PvrInfo;       /* 1: the display hid the firmware's playback bar */
static int VolumeBar;     /* 1: the display hid the firmware's volume bar */
static int ServiceStatus; /* 1: the display hid the firmware's service status */
int PauseBlock;           /* position at which the forced pause began */
int showplaysymbol;       /* 1: the play symbol is on the pause panel */
char pausename[128];      /* the name the pause display shows, for its redraws */

#define PICTURE_FILE "klfps.bin"
#define BAR_RED 0xfffa0000u
#define MARKER_RED 0xffff1010u

/* ---- Single-precision figures in integer arithmetic --------------------
** The panel's percentage, bar and marker are defined by single-precision
** formulas.  The receiver need not have a floating-point unit, so each
** operation is done here on a non-negative value m * 2^e with a 24-bit m
** (m = 0 for zero) and rounded to nearest, ties to even, after every step
** as single precision rounds; the results are those of the float formulas
** for every input. */
typedef struct {
  uint32_t m; /* 0, or 2^23 <= m < 2^24 */
  int e;
} Single;

#define SINGLE_BITS 24
#define SINGLE_MIN (1u << (SINGLE_BITS - 1))

/* Pixels of the progress bar per percent, two- and four-slot layouts: the
** single-precision values of 2.27 and 2.61. */
static const Single twoSlotScale = {9521070, -22};
static const Single fourSlotScale = {10947133, -22};

/* The value (q + rest / den) * 2^e, with rest < den, rounded to 24 bits. */
static Single RoundSingle(uint64_t q, uint64_t rest, uint64_t den, int e) {
  Single r = {0, 0};
  if (q == 0) return r;
  /* The bits shifted out join the fraction; den stays below 2^27 for the
  ** operands below (24-bit mantissas, 32-bit integers). */
  while (q >> SINGLE_BITS) {
    rest += (q & 1) * den;
    den *= 2;
    q >>= 1;
    e++;
  }
  if (2 * rest > den || (2 * rest == den && (q & 1))) {
    q++;
    if (q >> SINGLE_BITS) {
      q >>= 1;
      e++;
    }
  }
  assert(q >= SINGLE_MIN);
  r.m = (uint32_t)q;
  r.e = e;
  return r;
}

/* n as a single-precision value. */
static Single SingleOf(uint64_t n) {
  int e = 0;
  while (n && n < SINGLE_MIN) {
    n <<= 1;
    e--;
  }
  return RoundSingle(n, 0, 1, e);
}

/* The product a * b, rounded. */
static Single MulSingle(Single a, Single b) {
  return RoundSingle((uint64_t)a.m * b.m, 0, 1, a.e + b.e);
}

/* The quotient a / b, rounded; 0 when either is 0. */
static Single DivSingle(Single a, Single b) {
  if (a.m == 0 || b.m == 0) return SingleOf(0);
  /* a.m / b.m lies between 1/2 and 2: 25 more bits give at least 24 bits
  ** of quotient; the remainder is the fraction that decides the rounding. */
  uint64_t n = (uint64_t)a.m << (SINGLE_BITS + 1);
  return RoundSingle(n / b.m, n % b.m, b.m, a.e - b.e - SINGLE_BITS - 1);
}

/* The integer part of a non-negative value, as a cast to int takes it. */
static uint64_t TruncSingle(Single a) {
  if (a.e >= 0) return (uint64_t)a.m << a.e;
  return a.e <= -SINGLE_BITS ? 0 : a.m >> -a.e;
}

/* The value in hundredths, rounded as "%.2f" rounds: to nearest, ties to
** even. */
static uint64_t HundredthsSingle(Single a) {
  uint64_t v = (uint64_t)a.m * 100;
  if (a.e >= 0) return v << a.e;
  if (a.e < -40) return 0; /* below 2^31 * 2^-40 < 1/2 */
  uint64_t q = v >> -a.e, rest = v & ((1ull << -a.e) - 1), half = 1ull << (-a.e - 1);
  if (rest > half || (rest == half && (q & 1))) q++;
  return q;
}

void PauseFigures(dword total, dword position, int recplay, dword recorded, dword planned, int four,
                  PauseFigure *f) {
  Single k = four ? fourSlotScale : twoSlotScale;
  Single hundred = SingleOf(100);
  Single percent =
      total > 0 ? DivSingle(MulSingle(SingleOf(position), hundred), SingleOf(total)) : SingleOf(0);
  Single E = percent;
  f->percent100 = HundredthsSingle(percent);
  f->whole = 0;
  f->marker = -1;
  if (recplay) {
    /* Without a planned length the recording counts as complete so far. */
    E = planned ? DivSingle(SingleOf(recorded * 10000 / planned), hundred) : hundred;
    f->whole = (int)TruncSingle(percent);
    f->marker = (int)TruncSingle(
        DivSingle(MulSingle(E, MulSingle(SingleOf((uint32_t)f->whole), k)), hundred));
  }
  f->bar = (int)TruncSingle(MulSingle(E, k));
}

int CurrentServiceSlot(int svcType, int svcNum, TYPE_RecInfo *rec) {
  TAP_Hdd_GetRecInfo(0, rec);
  if (rec->svcNum == svcNum && rec->svcType == svcType) return 0;
  if (RecordingSlots() < REC_SLOTS_MAX) {
    TAP_Hdd_GetRecInfo(1, rec);
    return 1;
  }
  for (int slot = 1; slot <= 2; slot++) {
    TAP_Hdd_GetRecInfo((byte)slot, rec);
    if (rec->svcNum == svcNum && rec->svcType == svcType) return slot;
  }
  TAP_Hdd_GetRecInfo(3, rec);
  return 3;
}

/* Hides the firmware's element when it is shown and notes that in *flag.
** A display built again over itself (again 1) keeps what the first one
** noted: the elements it hid are hidden now and must still come back. */
static void HideFirmwareElement(int element, int *flag, int again) {
  if (TAP_GetSysOsdControl(element) == 1) {
    TAP_SysOsdControl(element, 0);
    *flag = 1;
  } else if (!again) {
    *flag = 0;
  }
}

/* Takes the still picture of the screen, keeps it in the picture file and
** draws it.  0 when no picture could be taken. */
static int DrawNewPicture(void) {
  TYPE_VideoBank bank;
  if (!CapturePicture(&bank, OSD_WIDTH, OSD_HEIGHT, CAPTURE_FULL)) return 0;
  /* Without the Thumbs folder no file is kept; the picture is drawn from
  ** memory all the same. */
  WritePictureFile(PICTURE_FILE, &bank);
  TAP_Osd_DrawPixmap(pauseregion, 0, 0, OSD_WIDTH, OSD_HEIGHT, bank.pixels, 0, OSD_8888);
  TAP_MemFree(bank.pixels);
  return 1;
}

/* Draws the picture kept in the picture file; without a usable file the
** dark screen with the large pause image and the logo. */
static void DrawStoredPicture(void) {
  TYPE_File *f = HDD_ChangeDir(THUMBS_FOLDER) ? TAP_Hdd_Fopen(PICTURE_FILE) : 0;
  dword header[PICTURE_HEADER_WORDS] = {0, 0, 0, 0};
  /* A header larger than the screen is no picture of this display; its
  ** size must not reach the allocation. */
  if (f && (TAP_Hdd_Fread(header, sizeof header, 1, f) != 1 || header[2] == 0 || header[3] == 0 ||
            header[2] > OSD_WIDTH || header[3] > OSD_HEIGHT)) {
    TAP_Hdd_Fclose(f);
    f = 0;
  }
  if (!f) {
    TAP_Osd_FillBox(pauseregion, 0, 0, OSD_WIDTH, OSD_HEIGHT, COLOR_Background);
    TAP_Osd_PutGd(pauseregion, 247, 138, &_pauseGd, 0);
    TAP_Osd_PutGd(pauseregion, 493, 486, &_kllogoGd, 0);
    return;
  }
  dword bytes = header[2] * header[3] * 4;
  void *pixels = TAP_MemAlloc(bytes);
  if (pixels) {
    if (TAP_Hdd_Fread(pixels, bytes, 1, f) == 1)
      TAP_Osd_DrawPixmap(pauseregion, 0, 0, header[2], header[3], pixels, 0, (byte)header[1]);
    TAP_MemFree(pixels);
  }
  TAP_Hdd_Fclose(f);
}

void PauseAt(int block) {
  PauseBlock = block;
  if (!pauseisActive) volume = TAP_GetSystemVar(SYSVAR_Vol);
}

void SaveOsdAlpha(void) {
  osdalpha = TAP_GetSystemVar(SYSVAR_OsdAlpha);
  TAP_SetSystemVar(SYSVAR_OsdAlpha, 0);
  TAP_WriteSystemVar();
}

void DisplayPause(const char *name, dword total, dword position, int mode) {
  /* The redraws pass pausename itself. */
  if (mode == 0) TAP_SPrint(pausename, sizeof pausename, "%s", name ? name : "");
  int v = TAP_GetSystemVar(SYSVAR_IBoxPos);
  iboxpos = v > 0 ? 0 : -8 * v;
  int type = 0, num = 0;
  TYPE_TapChInfo service;
  TAP_MemSet(&service, 0, sizeof service);
  TAP_Channel_GetCurrent(&type, &num);
  TAP_Channel_GetInfo(type, num, &service);
  service.chName[sizeof service.chName - 1] = 0;

  if (mode != 2) {
    int again = pauseisActive;
    HideFirmwareElement(SYSOSD_VOLUMEBAR, &VolumeBar, again);
    HideFirmwareElement(SYSOSD_PVRINFO, &PvrInfo, again);
    HideFirmwareElement(SYSOSD_INFOBOX, &InfoBox, again);
    HideFirmwareElement(SYSOSD_SERVICESTATUS, &ServiceStatus, again);
    if (!pauseregion) pauseregion = TAP_Osd_Create(0, 0, OSD_WIDTH, OSD_HEIGHT, 0, 2);
    if (mode != 0 || !DrawNewPicture()) DrawStoredPicture();
  }

  int four = fourrecs == 1;
  int y = iboxpos;
  TAP_Osd_PutGd(pauseregion, four ? 376 : 386, y + 34,
                four ? &_pvrinfo_pause_4Gd : &_pvrinfo_pauseGd, 1);
  byte playMode = myplayinfo.playMode;
  if (playMode == PLAYMODE_RECPLAY) {
    if (four)
      TAP_Osd_PutGd(pauseregion, 649, y + 44, &_rec_pause_4Gd, 1);
    else
      TAP_Osd_PutGd(pauseregion, 648, y + 56, &_rec_pauseGd, 1);
  }

  PauseFigure fig = {0, 0, 0, -1}; /* any other mode: no bar, no marker */
  char value[32] = "";
  char title[128] = "";
  if (IsPlaying(playMode)) {
    PauseFigures(total, position, 0, 0, 0, four, &fig);
    TAP_SPrint(value, sizeof value, "%llu.%02u %s", (unsigned long long)(fig.percent100 / 100),
               (unsigned)(fig.percent100 % 100), "%");
    TAP_SPrint(title, sizeof title, "%s", name ? name : "");
  } else if (playMode == PLAYMODE_RECPLAY) {
    TYPE_RecInfo rec;
    TAP_MemSet(&rec, 0, sizeof rec);
    CurrentServiceSlot(type, num, &rec);
    dword S = rec.recordedSec;
    PauseFigures(total, position, 1, S, (dword)rec.duration * 60, four, &fig);
    dword L = S - S * (dword)fig.whole / 100;
    TAP_SPrint(value, sizeof value, "- %02d:%02d", (int)(L / 60), (int)(L % 60));
    TAP_SPrint(title, sizeof title, "%d. %s", rec.svcNum + 1, service.chName);
  }
  int n = fig.bar, marker = fig.marker;
  if (four) {
    if (n > 0) TAP_Osd_FillBox(pauseregion, 380, y + 63, n, 4, BAR_RED);
    if (marker >= 0) TAP_Osd_FillBox(pauseregion, 380 + marker, y + 63, 1, 4, COLOR_White);
    FMA_PutString(pauseregion, 382, y + 37, 640, title, COLOR_White, 0, &Arial_8B, FIT_CUT,
                  ALIGN_LEFT);
    FMA_PutString(pauseregion, 500, y + 49, 640, value, COLOR_White, 0, &Arial_8B, FIT_CUT,
                  ALIGN_RIGHT);
  } else {
    for (int i = 0; i < n; i++)
      TAP_Osd_PutGd(pauseregion, 395 + i, y + 70, &_pvrinfo_progressGd, 0);
    if (marker >= 0) TAP_Osd_DrawRectangle(pauseregion, 395 + marker, y + 70, 1, 16, 1, MARKER_RED);
    FMA_PutString(pauseregion, 426, y + 42, 616, title, COLOR_White, 0, &Arial_10B, FIT_CUT,
                  ALIGN_LEFT);
    FMA_PutString(pauseregion, 396, y + 70, 613, value, COLOR_White, 0, &Arial_10B, FIT_CUT,
                  ALIGN_CENTER);
  }
  TAP_Osd_Sync();
  pauseisActive = 1;
}

void RedrawPause(void) {
  DisplayPause(pausename, myplayinfo.totalBlock, (dword)PauseBlock, 1);
  /* Rebuilt, the panel shows the pause symbol again; while the playback
  ** goes on already the play symbol belongs over it. */
  if (showplaysymbol) DisplayPauseStatusSymbol();
}

void DisplayPauseStatusSymbol(void) {
  int rec = myplayinfo.playMode == PLAYMODE_RECPLAY;
  if (fourrecs == 1)
    TAP_Osd_PutGd(pauseregion, rec ? 648 : 649, iboxpos + 43, rec ? &_rec_4Gd : &_play_4Gd, 0);
  else
    TAP_Osd_PutGd(pauseregion, 648, iboxpos + (rec ? 55 : 56), rec ? &_recGd : &_playGd, 0);
  TAP_Osd_Sync();
  showplaysymbol = 1;
}

void HidePause(void) {
  if (volume >= MUTE_FLAG) {
    volume -= MUTE_FLAG;
    TAP_GenerateEvent(EVT_KEY, RKEY_Mute, RKEY_Mute);
  }
  TAP_SetSystemVar(SYSVAR_Vol, volume);
  TAP_SetSystemVar(SYSVAR_OsdAlpha, osdalpha);
  TAP_WriteSystemVar();

  TAP_Osd_Delete(pauseregion);
  pauseregion = 0;
  if (HDD_ChangeDir(THUMBS_FOLDER)) DeletePlainFile(PICTURE_FILE);

  if (PvrInfo == 1) TAP_SysOsdControl(SYSOSD_PVRINFO, 1);
  if (VolumeBar == 1) TAP_SysOsdControl(SYSOSD_VOLUMEBAR, 1);
  if (InfoBox == 1) TAP_SysOsdControl(SYSOSD_INFOBOX, 1);
  if (ServiceStatus == 1) TAP_SysOsdControl(SYSOSD_SERVICESTATUS, 1);
  PvrInfo = VolumeBar = InfoBox = ServiceStatus = 0;

  TAP_Osd_Sync();
  HDD_TAP_SendEvent(RESIDENT_TAP_ID, 0, EVT_PAUSE_NOTICE, 0, 0);
  pauseisActive = 0;
}

void EndPause(void) {
  HidePause();
  showplaysymbol = 0;
}

/* The firmware's OSD control word, found by name on first use; 0 while the
** lookup has not succeeded, so that a failed lookup is tried again. */
static dword *sysosdctrl;

int TAP_GetSysOsdControl(int element) {
  if (element < 0 || element > 3) return 0;
  if (!sysosdctrl) sysosdctrl = (dword *)TryResolve(SYM_tapSysOsdCtrl);
  if (!sysosdctrl) return 0;
  return (*sysosdctrl >> (8 * element)) & 1;
}
