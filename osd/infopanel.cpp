/*
** The information panel of the extended style: the left 300 pixels of the
** list window, about the selected line.
**
** In its frame the panel shows the line's thumbnail, else the receiver's
** own picture of a recording, else the logo; below it the texts of the
** line (for a recording those of its information file: service, title, a
** description broken into three lines, duration and date), the size, what
** was seen of it and when, and at the bottom the disk's free space.
** Folders show how many files they hold, playlists how many entries, and
** the peer's recordings the texts of their own.
**
** The texts are gathered into this file's buffers first (GatherPanel) and
** drawn afterwards (DrawInfoPanel).  What the panel tells is read at every
** display of it: the information file, the thumbnail and a selected
** folder's files (counted in the catalogue, FolderLineFiles) can change
** while the view stays, and only the disk knows.  A cursor key leaves the
** panel to the next idle event (DisplayWindow), so the key itself asks
** the disk nothing.
*/
#include <string.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "base/base.h"
#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "osd/windows.h"

#define PANEL_LINE 35     /* characters of a line of the short description */
#define PANEL_LASTLINE 32 /* a longer third line is cut there and gets "..." */
#define PANEL_TEXT_X 60
#define PANEL_MAXX 290
#define PANEL_T1_MAXX 270
#define COLOR_PanelT2 0xffdfe7dau
#define COLOR_PanelT3a 0xffcdea91u
#define COLOR_PanelT3b 0xffbeed53u
#define COLOR_PanelT3c 0xffafe715u

/* What the panel shows about the selected line, gathered for each display:
** the five texts of the recording information (service, title, short
** description, duration, date; other kinds give their own), or the
** panel's texts for folders, playlists and the peer's recordings. */
static char T1[INFO_TEXT_SIZE];                 /* first text row */
static char T2[INFO_TEXT_SIZE];                 /* second text row */
static char T3[INFO_TEXT_SIZE];                 /* description, shown in up to three lines */
static char T4[INFO_TEXT_SIZE];                 /* duration text, after the size */
static char T5[INFO_TEXT_SIZE];                 /* date text */
static int infominutes;                         /* the recording's duration, minutes */
static char t3line[3][INFO_TEXT_SIZE];          /* T3 broken into lines */
static char sizetext[2 * INFO_TEXT_SIZE];       /* the size, and T4 after it */
static char lastviewedtext[2 * INFO_TEXT_SIZE]; /* "Last viewed: " and the date text */
static char progresstext[64];                   /* "Progress: 45 %", or "" */
static char thumbnailname[100];                 /* the line's thumbnail file */
static int nopicture;                           /* 1: its information file holds no picture */
static dword diskfree;                          /* TAP_Hdd_FreeSize when the page was drawn */
static dword disktotal;                         /* TAP_Hdd_TotalSize then */

/* Copies the first line of text (at most PANEL_LINE characters) into out
** and returns where the rest starts: after the last space at positions 1
** to PANEL_LINE, or, with no space there, right after the first
** PANEL_LINE characters; 0 when the whole text fits. */
static const char *BreakLine(const char *text, char *out) {
  size_t n = strlen(text);
  if (n <= PANEL_LINE) {
    strcpy(out, text);
    return 0;
  }
  int cut = PANEL_LINE;
  while (cut > 0 && text[cut] != ' ') cut--;
  if (cut == 0) {
    memcpy(out, text, PANEL_LINE);
    out[PANEL_LINE] = 0;
    return text + PANEL_LINE;
  }
  memcpy(out, text, (size_t)cut);
  out[cut] = 0;
  return text + cut + 1;
}

/* Breaks the description T3 into the three lines of t3line; a third line
** longer than PANEL_LASTLINE is cut and ends in "...". */
static void BreakDescription(void) {
  t3line[0][0] = t3line[1][0] = t3line[2][0] = 0;
  const char *rest = BreakLine(T3, t3line[0]);
  if (rest) rest = BreakLine(rest, t3line[1]);
  if (rest) {
    size_t n = strlen(rest);
    if (n > PANEL_LASTLINE) {
      memcpy(t3line[2], rest, PANEL_LASTLINE);
      strcpy(t3line[2] + PANEL_LASTLINE, "...");
    } else {
      strcpy(t3line[2], rest);
    }
  }
}

void GatherPanel(const ListLine *sel) {
  int folder = IsFolderLine(sel);
  int files = sel->kind == ENTRY_FOLDER ? FolderLineFiles(sel) : 0;
  T1[0] = T2[0] = T3[0] = T4[0] = T5[0] = 0;
  infominutes = 0;
  nopicture = 0;

  int64_t s = sel->size;
  if (s > 0xFFFFF)
    TAP_SPrint(sizetext, sizeof sizetext, "%d MB", (int)(s >> 20));
  else if (s > 1023)
    TAP_SPrint(sizetext, sizeof sizetext, "%d KB", (int)(s >> 10));
  else
    TAP_SPrint(sizetext, sizeof sizetext, "%d B", (int)s);

  if (filelistisActive == AREA_PEER) {
    if (folder) {
      TAP_SPrint(T1, sizeof T1, "%s", translations[TEXT_FOLDER][lang]);
    } else {
      TAP_SPrint(T1, sizeof T1, "%s", translations[TEXT_RECORDED_PROGRAM][lang]);
    }
    if (sel->kind == ENTRY_PARENT) {
      TAP_SPrint(T2, sizeof T2, "%s", translations[TEXT_PARENT_FOLDER][lang]);
    } else if (folder) {
      TAP_SPrint(T2, sizeof T2, "%d %s", files,
                 translations[files == 1 ? TEXT_RECORDED_PROGRAM : TEXT_RECORDED_PROGRAMS][lang]);
    } else {
      TAP_SPrint(T2, sizeof T2, "%s", sizetext);
    }
  } else if (style == 1 && !folder) {
    /* The receiver's picture lies in the information file just read: one
    ** too short to hold it need not be opened again to look. */
    nopicture = ReadInfo(LineFolder(sel), sel->fileName, T1, T2, T3, T4, T5, &infominutes) &&
                infolength <= INF_WITH_PICTURE;
    if (TMS_StrEndsWith(sel->fileName, ".m3u")) {
      /* Only counted: reading it into PlayList would disturb a list that
      ** is playing. */
      int valid = 0, invalid = 0;
      CountM3UListe(LineFolder(sel), sel->fileName, &valid, &invalid);
      TAP_SPrint(T2, sizeof T2, "%s: %d %s", translations[TEXT_ENTRIES][lang], valid + invalid,
                 translations[TEXT_MP3_FILES][lang]);
      if (invalid > 0)
        TAP_SPrint(T3, sizeof T3, "%s: %d %s", translations[TEXT_INVALID][lang], invalid,
                   translations[TEXT_ENTRIES][lang]);
    }
  } else if (style == 1) {
    TAP_SPrint(T1, sizeof T1, "%s", translations[TEXT_FOLDER][lang]);
    if (sel->kind == ENTRY_PARENT) {
      TAP_SPrint(T2, sizeof T2, "%s", translations[TEXT_PARENT_FOLDER][lang]);
    } else {
      int text = filelistisActive <= AREA_RECORDINGS
                     ? (files == 1 ? TEXT_RECORDED_PROGRAM : TEXT_RECORDED_PROGRAMS)
                     : (files == 1 ? TEXT_MEDIAFILE : TEXT_MEDIAFILES);
      TAP_SPrint(T2, sizeof T2, "%d %s", files, translations[text][lang]);
    }
  }

  BreakDescription();
  ThumbnailName(thumbnailname, sizeof thumbnailname, sel->inode, sel->size);
  int p = Percentage(sel);
  if (p >= 1)
    TAP_SPrint(progresstext, sizeof progresstext, "%s: %d %s", translations[TEXT_PROGRESS][lang], p,
               "%");
  else
    progresstext[0] = 0;
  if (sel->kind != ENTRY_MUSIC) {
    char plain[INFO_TEXT_SIZE];
    strcpy(plain, sizetext);
    TAP_SPrint(sizetext, sizeof sizetext, "%s %s", plain, T4);
  }
  TAP_SPrint(lastviewedtext, sizeof lastviewedtext, "%s: %s", translations[TEXT_LAST_VIEWED][lang],
             LineDate(sel));
}

/* Draws text in the panel's column at row top y up to maxX, fitted by
** fit; an empty text draws nothing. */
static void PanelText(int y, int maxX, const char *text, dword colour, byte fit) {
  if (!text[0]) return; /* most panels leave several rows empty */
  FMA_PutString(listregion, PANEL_TEXT_X, y + textoffset, maxX, text, colour, 0, &Arial_10B, fit,
                ALIGN_LEFT);
}

/* The progress part of the panel for file line sel: the percentage or the
** bar with what is left to see; for a recording in progress the bar with
** what its slot has recorded of the planned time. */
static void DrawPanelProgress(const ListLine *sel) {
  int p = Percentage(sel);
  if (sel->kind == ENTRY_RECORDING_NOW) {
    TAP_Osd_PutGd(listregion, 60, 415, playprogress == 2 ? &_prg_backGd : &_prg_back_mcGd, 0);
    int share = p, bar = p;
    TYPE_RecInfo rec; /* the slot that records the line */
    if (RecordedShare(sel->fileName, &share, &bar, &rec)) {
      if (rec.recordedSec != 0) {
        char text[64];
        TAP_SPrint(text, sizeof text, "%d / %d Min", (int)(rec.recordedSec / 60),
                   (int)rec.duration);
        PanelText(395, PANEL_MAXX, text, COLOR_Text, FIT_CUT);
        TAP_SPrint(text, sizeof text, "%d %s", share, "%");
        FMA_PutString(listregion, 215, 417 + textoffset, PANEL_MAXX, text, COLOR_Text, 0,
                      &Arial_10B, FIT_CUT, ALIGN_LEFT);
      }
      p = bar;
    }
    DrawProgressSegments(196, 417, p);
    return;
  }
  if (filelistisActive > AREA_MEDIA) return;
  if (playprogress == 1) {
    PanelText(423, PANEL_MAXX, progresstext, COLOR_Text, FIT_CUT);
  } else if (playprogress == 2 || playprogress == 3) {
    TAP_Osd_PutGd(listregion, 60, 415, playprogress == 2 ? &_prg_backGd : &_prg_back_mcGd, 0);
    DrawProgressSegments(196, 417, p);
    if (filelistisActive <= AREA_RECORDINGS && sel->kind == ENTRY_RECORDING && p != NEVER_PLAYED) {
      int w = p * infominutes / 100 + 1;
      if (w > infominutes) w = infominutes;
      if (w >= 1) {
        char text[64];
        TAP_SPrint(text, sizeof text, "%d %s", w, translations[TEXT_MIN][lang]);
        FMA_PutString(listregion, 215, 417 + textoffset, PANEL_MAXX, text, COLOR_Text, 0,
                      &Arial_10B, FIT_CUT, ALIGN_LEFT);
      }
    }
  }
  PanelText(438, PANEL_MAXX, lastviewedtext, COLOR_Text, FIT_CUT);
}

void DrawInfoPanel(const ListLine *sel, int newPage) {
  TAP_Osd_FillBox(listregion, 0, 90, PANEL_W, 388, COLOR_Background);
  TAP_Osd_Draw3dBoxFill(listregion, 75, 95, 200, 160, COLOR_Frame, COLOR_Frame, COLOR_ListBack);
  int folder = sel ? IsFolderLine(sel) : 0;

  if (filelistisActive == AREA_PEER) {
    TAP_Osd_PutGd(listregion, 132, 141, &_kl_connectlogoGd, 0);
  } else if (!sel || !DrawThumbnail(thumbnailname)) {
    if (!sel || folder || nopicture || !ReadScreenshot(LineFolder(sel), sel->fileName))
      TAP_Osd_PutGd(listregion, 132, 141, &_kl_listlogoGd, 0);
  }

  if (filelistisActive == AREA_PEER) {
    if (sel) {
      PanelText(265, PANEL_T1_MAXX, T1, COLOR_Text, FIT_DOTS);
      PanelText(290, PANEL_MAXX, T2, COLOR_PanelT2, FIT_DOTS);
      if (peerdownloads > 0) {
        char text[INFO_TEXT_SIZE];
        TAP_SPrint(text, sizeof text, "%s: %d", translations[TEXT_ACTIVE_DOWNLOADS][lang],
                   peerdownloads);
        PanelText(325, PANEL_T1_MAXX, text, COLOR_PanelT2, FIT_DOTS);
      }
    } else {
      PanelText(265, PANEL_T1_MAXX, translations[TEXT_NOT_CONNECTED][lang], COLOR_Text, FIT_DOTS);
    }
  } else if (sel) {
    PanelText(265, PANEL_T1_MAXX, T1, COLOR_Text, FIT_DOTS);
    PanelText(290, PANEL_MAXX, T2, COLOR_PanelT2, FIT_DOTS);
    if (strcmp(T3, T2) != 0) {
      PanelText(310, PANEL_MAXX, t3line[0], COLOR_PanelT3a, FIT_CUT);
      PanelText(330, PANEL_MAXX, t3line[1], COLOR_PanelT3b, FIT_CUT);
      PanelText(350, PANEL_MAXX, t3line[2], COLOR_PanelT3c, FIT_CUT);
    }
    if (!folder) {
      if (sel->kind == ENTRY_MUSIC) {
        int twoLines = t3line[1][0] != 0;
        PanelText(twoLines ? 355 : 335, PANEL_MAXX, T5, COLOR_Text, FIT_CUT);
        PanelText(twoLines ? 375 : 355, PANEL_MAXX, T4, COLOR_Text, FIT_CUT);
      } else {
        PanelText(375, PANEL_MAXX, T5, COLOR_Text, FIT_CUT);
      }
      if (sel->kind != ENTRY_RECORDING_NOW)
        PanelText(395, PANEL_MAXX, sizetext, COLOR_Text, FIT_CUT);
      DrawPanelProgress(sel);
    }
  }

  /* Asking the disk costs system calls; a key that only moves the
  ** selection shows what the page's display read, whole gigabytes that
  ** seldom change while one page is looked at. */
  if (newPage) {
    diskfree = TAP_Hdd_FreeSize();
    disktotal = TAP_Hdd_TotalSize();
  }
  char disk[128];
  TAP_SPrint(disk, sizeof disk, "%d GB %s / %d GB", (int)(diskfree >> 10),
             translations[TEXT_FREE][lang], (int)(disktotal >> 10));
  PanelText(458, PANEL_MAXX, disk, COLOR_Text, FIT_DOTS);
}
