/*
** The main list window: the quick-start list, the folder views and the
** settings page in one full-screen region.
**
** DisplayWindow draws the whole window from the lines in NewLastFiles after
** every change; it is cheap enough for that because only the ten lines of
** the page are drawn.  The window clears only its title box between two
** displays unless paintfull asks for a clean start (the waiting notice sets
** it), since the list area, the panel and the footer are painted over
** completely anyway.
**
** Two styles: the simple one gives the lines the full width and shows the
** progress of each item as a percentage or a bar; the extended one gives
** the left 300 pixels to an information panel about the selected line and
** marks items played before.  In the extended style a selected name too
** wide for its column scrolls: ScrollSelectedName, run by the idle
** processing, moves it one pixel per step and redraws only that line's
** strip.
**
** The settings page is drawn by the same function: while menuisActive is
** set, the option rows with their labels and current values stand in place
** of the lines, and the page has neither panel nor thumbnail.
**
** The key hints of the footer are drawn by osd/footer.cpp.
*/
#include <string.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"

int isActive;                               /* 1 while the list window is shown */
int menuisActive;                           /* 1 while it shows the settings page */
int selecteditem;                           /* selected line */
int prevselected;                           /* selection last shown in the quick-start list */
int offset;                                 /* first line shown */
int moveisActive;                           /* 1 while a move target is picked */
int filelistisActive;                       /* 0 quick-start list, 1..4 folder view of an area */
int paintfull;                              /* 1: the next display clears everything */
int folderselected;                         /* the selected line is a folder or the parent */
int foldercount;                            /* folder lines before the first file line */
int tracewait;                              /* the selected folder holds 31 or more files */
char openfolder[FOLDER_PATH_SIZE];          /* folder of the current folder view */
int prevfldataselected;                     /* selection last shown in area 1 */
int prevflmediaselected;                    /* selection last shown in area 2 */
int prevflmp3selected;                      /* selection last shown in area 3 */
int prevflextselected;                      /* selection last shown in area 4 */
char prevdataopenfolder[FOLDER_PATH_SIZE];  /* folder last shown in area 1 */
char prevmediaopenfolder[FOLDER_PATH_SIZE]; /* folder last shown in area 2 */
char prevmp3openfolder[FOLDER_PATH_SIZE];   /* folder last shown in area 3 */
char prevextopenfolder[FOLDER_PATH_SIZE];   /* folder last shown in area 4 */
dword scrolltick;                           /* when scrolling (re)starts; 0: none */
dword scrollwaittick;                       /* the next scroll step runs after it */

/* The selected line while its name scrolls: what ScrollSelectedName needs
** to redraw that line's strip without the list. */
#define SCROLL_TEXT_SIZE 256
static char scrolltext[SCROLL_TEXT_SIZE];    /* the display name that scrolls */
static char scrollnum[10];                   /* its line number text */
static int scrolloffset;                     /* its row on the page, 0..9 */
static int scrollcolor;                      /* 1: drawn green (recording in progress) */
static word scrollcrypt;                     /* its encryption flag */
static int scrollfolder;                     /* 1: a folder or the parent line */
static int scrollpreplayed;                  /* selected played mark: 4, 1, 2, 3 or 0 none */
static int scrolldigit;                      /* characters scrolled out at the left */
static int scrolly;                          /* pixels the first character has moved out */
static int scrollwidth;                      /* width of the current first character */
static char newscrolltext[SCROLL_TEXT_SIZE]; /* the name from scrolldigit on */
static char firstdigit[SCROLL_TEXT_SIZE];    /* its first character */

#define PROGRAM_TITLE "Kinolane V4.94"

#define LIST_X 60
#define LIST_Y 96
#define LIST_W 600
#define LIST_H 368
#define ROW_PITCH 37 /* a line of 35 pixels and its separator */
#define ROW_HEIGHT 35
#define TITLE_X 53
#define TITLE_Y 45
#define TITLE_MAXX 500
#define SCROLLBAR_X 660
#define SCROLL_TRACK 340 /* slider positions of the scroll bar */
#define PANEL_W 300      /* left part of the extended style */
#define NAME_X 356       /* name column of the extended style */
#define NAME_MAXX 624
#define NAME_WIDTH (NAME_MAXX - NAME_X) /* a wider name scrolls */
#define SCROLL_DELAY 100                /* a name rests one second before it scrolls */
#define NEVER_PLAYED (-5)               /* percentage of a line never played: no text, empty bar */

#define COLOR_PlayedLine 0xff505050u
#define COLOR_PlayedEarly 0xff50a050u /* less than 30 % seen */
#define COLOR_PlayedLate 0xffa05050u  /* more than 79 % seen */
#define COLOR_PlayedMiddle 0xffb4b450u

static int IsFolderLine(const ListEntry *e) { return e->kind == 0 || e->kind == 99; }

static int QuickStartLength(void) { return 10 * showfiles + 10; }

/* Copies fileName without its ending into out (SCROLL_TEXT_SIZE bytes): a
** "." fourth or fifth from the end starts the ending ("Film.rec", "a.divx",
** a folder line's ".fol", the parent line's "...fol"); other names stay. */
static void DisplayName(const char *fileName, char *out) {
  size_t n = strnlen(fileName, LIST_NAME_SIZE - 1);
  if (n >= SCROLL_TEXT_SIZE) n = SCROLL_TEXT_SIZE - 1;
  if (n >= 4 && fileName[n - 4] == '.')
    n -= 4;
  else if (n >= 5 && fileName[n - 5] == '.')
    n -= 5;
  memcpy(out, fileName, n);
  out[n] = 0;
}

/* The share of the line seen, in percent, in unsigned arithmetic.  A line
** with resume block 0 counts as seen to the end, unless its total is 1,
** which marks an item never played.  A line without any length (a damaged
** record) has no share to show: it counts as never played instead of
** dividing by 0. */
static int Percentage(const ListEntry *e) {
  if (e->totalBlocks == 0) return NEVER_PLAYED;
  if (e->resumeBlock == 0) return e->totalBlocks == 1 ? NEVER_PLAYED : 100;
  return (int)((dword)e->resumeBlock * 100 / (dword)e->totalBlocks);
}

/* The share seen without the special cases, for the played markings; 0
** for a line without length. */
static int PlayedShare(const ListEntry *e) {
  if (e->totalBlocks == 0) return 0;
  return (int)((dword)e->resumeBlock * 100 / (dword)e->totalBlocks);
}

/* Looks the file name up in the recording slots (myrecinfo holds the slot
** read last).  1 when a slot records it: *p is the share of the planned
** duration recorded so far, *bar the value for the bar, which is empty
** while nothing is recorded yet (or the slot plans no duration).  0 and the
** outputs unchanged when no slot records that name. */
static int RecordedShare(const char *name, int *p, int *bar) {
  int slots = fourrecs == 1 ? 4 : 2;
  for (int slot = 0; slot < slots; slot++) {
    TAP_Hdd_GetRecInfo((byte)slot, &myrecinfo);
    if (myrecinfo.recType != RECTYPE_NORMAL || strcmp(myrecinfo.fileName, name) != 0) continue;
    if (myrecinfo.recordedSec == 0 || myrecinfo.duration == 0) {
      *p = 0;
      *bar = NEVER_PLAYED;
    } else {
      *p = (int)((myrecinfo.recordedSec / 6 * 10) / myrecinfo.duration);
      *bar = *p;
    }
    return 1;
  }
  return 0;
}

static void DrawProgressSegments(int rightX, int y, int p) {
  /* The frame holds 20 segments; a value below -5 (a damaged record) would
  ** otherwise spill segments over the name. */
  int n = p / 5 < 20 ? 19 - p / 5 : 0;
  if (n > 20) n = 20;
  for (int j = 0; j < n; j++) TAP_Osd_PutGd(listregion, rightX - 7 * j, y, &_prg_barGd, 0);
}

/* The encryption symbol of a recording line at row top y. */
static void DrawCryptSymbol(word crypt, int y) {
  if (crypt == 1) TAP_Osd_PutGd(listregion, 640, y + 10, &_crypt1Gd, 0);
  if (crypt == 2) TAP_Osd_PutGd(listregion, 640, y + 10, &_crypt2Gd, 0);
  if (crypt == 3) TAP_Osd_PutGd(listregion, 640, y + 10, &_crypt3Gd, 0);
  if (crypt >= 8) TAP_Osd_PutGd(listregion, 634, y + 9, &_blockedGd, 0);
}

/* The played mark of the selected line (scrollpreplayed) at row top y. */
static void DrawSelectedPlayedMark(int mark, int y) {
  const TYPE_GrData *gd = 0;
  if (mark == 4) gd = &_played_selGd;
  if (mark == 1) gd = &_played_1_selGd;
  if (mark == 2) gd = &_played_2_selGd;
  if (mark == 3) gd = &_played_3_selGd;
  if (gd) TAP_Osd_PutGd(listregion, 336, y + 8, gd, 0);
}

/* The waiting notice that stands for the lines while a list is read. */
static void DrawWaitingNotice(void) {
  if (style == 1) {
    TAP_Osd_Draw3dBoxFill(listregion, 0, 90, PANEL_W, 376, COLOR_Background, COLOR_Background,
                          COLOR_Background);
    TAP_Osd_Draw3dBoxFill(listregion, 75, 95, 200, 160, COLOR_Frame, COLOR_Frame, COLOR_ListBack);
    TAP_Osd_PutGd(listregion, 132, 141,
                  filelistisActive == 4 ? &_kl_connectlogoGd : &_kl_listlogoGd, 0);
  }
  TAP_Osd_Draw3dBoxFill(listregion, 180, 212, 360, 36, COLOR_Edge, COLOR_Edge, COLOR_TitleFill);
  FMA_PutString(listregion, 180, 217 + textoffset, 540, translations[TEXT_NOTICE][lang],
                COLOR_Title, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);
  TAP_Osd_Draw3dBoxFill(listregion, 180, 246, 360, 121, COLOR_Edge, COLOR_Edge, COLOR_BodyFill);
  FMA_PutString(listregion, 180, 287 + textoffset, 540, translations[TEXT_PLEASE_WAIT][lang],
                COLOR_Body, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);
  paintfull = 1;
}

/* ---- Information panel ---------------------------------------------------- */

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

/* Gathers the panel's texts for the selected line sel.  Returns the number
** of files of a selected folder, which is counted in the extended style
** and for the peer's recordings in either style, else 0. */
static int GatherPanel(const ListEntry *sel) {
  int n = 0;
  int folder = IsFolderLine(sel);
  T1[0] = T2[0] = T3[0] = T4[0] = T5[0] = 0;
  infominutes = 0;

  int64_t s = sel->size;
  if (s > 0xFFFFF)
    TAP_SPrint(sizetext, sizeof sizetext, "%d MB", (int)(s >> 20));
  else if (s > 1023)
    TAP_SPrint(sizetext, sizeof sizetext, "%d KB", (int)(s >> 10));
  else
    TAP_SPrint(sizetext, sizeof sizetext, "%d B", (int)s);

  if (filelistisActive == 4) {
    if (folder) {
      TAP_SPrint(T1, sizeof T1, "%s", translations[TEXT_FOLDER][lang]);
    } else {
      TAP_SPrint(T1, sizeof T1, "%s", translations[TEXT_RECORDED_PROGRAM][lang]);
    }
    if (sel->kind == ENTRY_PARENT) {
      TAP_SPrint(T2, sizeof T2, "%s", translations[TEXT_PARENT_FOLDER][lang]);
    } else if (folder) {
      char path[FOLDER_PATH_SIZE];
      FolderOfLine(sel, path, sizeof path);
      n = ExtFilesinFolder(path);
      TAP_SPrint(T2, sizeof T2, "%d %s", n,
                 translations[n == 1 ? TEXT_RECORDED_PROGRAM : TEXT_RECORDED_PROGRAMS][lang]);
    } else {
      TAP_SPrint(T2, sizeof T2, "%s", sizetext);
    }
  } else if (style == 1 && !folder) {
    ReadInfo(sel->folder, sel->fileName, T1, T2, T3, T4, T5, &infominutes);
    if (TMS_StrEndsWith(sel->fileName, ".m3u")) {
      /* Only counted: reading it into PlayList would disturb a list that
      ** is playing. */
      int valid = 0, invalid = 0;
      CountM3UListe(sel->folder, sel->fileName, &valid, &invalid);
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
      char path[FOLDER_PATH_SIZE];
      FolderOfLine(sel, path, sizeof path);
      n = FilesinFolder(path);
      int text = filelistisActive <= 1 ? (n == 1 ? 31 : 28) : (n == 1 ? 24 : 29);
      TAP_SPrint(T2, sizeof T2, "%d %s", n, translations[text][lang]);
    }
  }

  BreakDescription();
  TAP_SPrint(thumbnailname, sizeof thumbnailname, "%d%lld.bin", sel->inode, (long long)sel->size);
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
             sel->dateText);
  return n;
}

static void PanelText(int y, int maxX, const char *text, dword colour, byte fit) {
  FMA_PutString(listregion, PANEL_TEXT_X, y + textoffset, maxX, text, colour, 0, &Arial_10B, fit,
                ALIGN_LEFT);
}

/* The progress part of the panel for file line sel: the percentage or the
** bar with what is left to see; for a recording in progress the bar with
** what its slot has recorded of the planned time. */
static void DrawPanelProgress(const ListEntry *sel) {
  int p = Percentage(sel);
  if (sel->kind == ENTRY_RECORDING_NOW) {
    TAP_Osd_PutGd(listregion, 60, 415, playprogress == 2 ? &_prg_backGd : &_prg_back_mcGd, 0);
    int share = p, bar = p;
    if (RecordedShare(sel->fileName, &share, &bar)) {
      /* myrecinfo holds the slot that records the line */
      if (myrecinfo.recordedSec != 0) {
        char text[64];
        TAP_SPrint(text, sizeof text, "%d / %d Min", (int)(myrecinfo.recordedSec / 60),
                   (int)myrecinfo.duration);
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
  if (filelistisActive > 2) return;
  if (playprogress == 1) {
    PanelText(423, PANEL_MAXX, progresstext, COLOR_Text, FIT_CUT);
  } else if (playprogress == 2 || playprogress == 3) {
    TAP_Osd_PutGd(listregion, 60, 415, playprogress == 2 ? &_prg_backGd : &_prg_back_mcGd, 0);
    DrawProgressSegments(196, 417, p);
    if (filelistisActive <= 1 && sel->kind == ENTRY_RECORDING && p != NEVER_PLAYED) {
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

/* The information panel of the extended style, left of the lines, about
** the selected line sel (0 when the list has none), from the texts
** GatherPanel gathered: the thumbnail, the receiver's picture or the logo
** in the frame, the texts, the progress and the disk's free space. */
static void DrawInfoPanel(const ListEntry *sel) {
  TAP_Osd_FillBox(listregion, 0, 90, PANEL_W, 388, COLOR_Background);
  TAP_Osd_Draw3dBoxFill(listregion, 75, 95, 200, 160, COLOR_Frame, COLOR_Frame, COLOR_ListBack);
  int folder = sel ? IsFolderLine(sel) : 0;

  if (filelistisActive == 4) {
    TAP_Osd_PutGd(listregion, 132, 141, &_kl_connectlogoGd, 0);
  } else if (!sel || !DrawThumbnail(thumbnailname)) {
    if (!sel || folder || !ReadScreenshot(sel->folder, sel->fileName))
      TAP_Osd_PutGd(listregion, 132, 141, &_kl_listlogoGd, 0);
  }

  if (filelistisActive == 4) {
    if (sel) {
      PanelText(265, PANEL_T1_MAXX, T1, COLOR_Text, FIT_DOTS);
      PanelText(290, PANEL_MAXX, T2, COLOR_PanelT2, FIT_DOTS);
      if (lprocessnum > 0) {
        char text[INFO_TEXT_SIZE];
        TAP_SPrint(text, sizeof text, "%s: %d", translations[TEXT_ACTIVE_DOWNLOADS][lang],
                   lprocessnum);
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

  char disk[128];
  TAP_SPrint(disk, sizeof disk, "%d GB %s / %d GB", (int)(TAP_Hdd_FreeSize() >> 10),
             translations[TEXT_FREE][lang], (int)(TAP_Hdd_TotalSize() >> 10));
  PanelText(458, PANEL_MAXX, disk, COLOR_Text, FIT_DOTS);
}

/* Line e of NewLastFiles at page row r in the simple style. */
static void DrawSimpleLine(int r, const ListEntry *e, int isSelected, const char *name,
                           const char *num, dword colour, int p, int bar) {
  int y = LIST_Y + ROW_PITCH * r;
  int ty = 100 + ROW_PITCH * r + textoffset;
  int folder = IsFolderLine(e);
  if (isSelected) TAP_Osd_PutGd(listregion, LIST_X, y, &_bluebarGd, 0);
  if (folder)
    TAP_Osd_PutGd(listregion, 66, 106 + ROW_PITCH * r, isSelected ? &_folder_selGd : &_folderGd, 0);
  else
    FMA_PutString(listregion, 66, ty, 96, num, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);

  /* Music and the peer's recordings have no stored position to show. */
  int progress = filelistisActive <= 2 ? playprogress : 0;
  if (progress == 1) {
    FMA_PutString(listregion, 106, ty, 584, name, colour, 0, &Arial_14, FIT_DOTS, ALIGN_LEFT);
    if (!folder && p >= 1) {
      char percent[16];
      TAP_SPrint(percent, sizeof percent, "%d %s", p, "%");
      FMA_PutString(listregion, 586, ty, 634, percent, COLOR_Text, 0, &Arial_14, FIT_CUT,
                    ALIGN_RIGHT);
    }
  } else if (progress == 2 || progress == 3) {
    FMA_PutString(listregion, 106, ty, 498, name, colour, 0, &Arial_14, FIT_DOTS, ALIGN_LEFT);
    if (!folder) {
      TAP_Osd_PutGd(listregion, 500, 103 + ROW_PITCH * r,
                    progress == 2 ? &_prg_backGd : &_prg_back_mcGd, 0);
      DrawProgressSegments(636, 105 + ROW_PITCH * r, bar);
    }
  } else {
    FMA_PutString(listregion, 106, ty, 654, name, colour, 0, &Arial_14, FIT_DOTS, ALIGN_LEFT);
  }
}

/* Line e at page row r in the extended style; arms the scrolling of a
** selected name too wide for its column. */
static void DrawExtendedLine(int r, const ListEntry *e, int isSelected, const char *name,
                             const char *num, dword colour) {
  int y = LIST_Y + ROW_PITCH * r;
  int ty = 100 + ROW_PITCH * r + textoffset;
  int folder = IsFolderLine(e);

  int mark = 0; /* symbol mark: 4 plain, 1..3 by share */
  if ((filelistisActive == 1 || filelistisActive == 2) && showpreplayed != 0 &&
      e->resumeBlock != 0) {
    int q = PlayedShare(e);
    int band = q < 30 ? 1 : q > 79 ? 3 : 2;
    if (showpreplayed == 1 && !isSelected)
      TAP_Osd_FillBox(listregion, LIST_X, y, LIST_W, ROW_HEIGHT, COLOR_PlayedLine);
    if (showpreplayed == 2 && !isSelected)
      TAP_Osd_FillBox(listregion, LIST_X, y, LIST_W, ROW_HEIGHT,
                      band == 1   ? COLOR_PlayedEarly
                      : band == 3 ? COLOR_PlayedLate
                                  : COLOR_PlayedMiddle);
    if (showpreplayed == 3) mark = 4;
    if (showpreplayed == 4) mark = band;
  }

  if (isSelected) TAP_Osd_PutGd(listregion, PANEL_W, y, &_bluebar_shortGd, 0);
  if (folder)
    TAP_Osd_PutGd(listregion, 306, 106 + ROW_PITCH * r, isSelected ? &_folder_selGd : &_folderGd,
                  0);
  else
    FMA_PutString(listregion, 306, ty, 346, num, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);
  FMA_PutString(listregion, NAME_X, ty, NAME_MAXX, name, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);

  if (isSelected) {
    scrollpreplayed = mark;
    DrawSelectedPlayedMark(mark, y);
  } else if (mark) {
    const TYPE_GrData *gd = mark == 4   ? &_playedGd
                            : mark == 1 ? &_played_1Gd
                            : mark == 3 ? &_played_3Gd
                                        : &_played_2Gd;
    TAP_Osd_PutGd(listregion, 336, 104 + ROW_PITCH * r, gd, 0);
  }
  if (filelistisActive == 3 && TMS_StrEndsWith(e->fileName, ".m3u"))
    TAP_Osd_PutGd(listregion, 640, 104 + ROW_PITCH * r, &_m3uGd, 0);
  if (e->kind == 2 || e->kind == 3) DrawCryptSymbol(e->cryptFlag, y);

  if (isSelected && !(moveisActive && !folder) &&
      FM_GetStringWidth(name, &Arial_14) > (dword)NAME_WIDTH) {
    strcpy(scrolltext, name);
    strcpy(scrollnum, num);
    scrolloffset = r;
    scrollcolor = e->kind == 3 ? 1 : 0;
    scrollfolder = filelistisActive != 0 && folder ? 1 : 0;
    scrollcrypt = e->cryptFlag;
    scrolltick = TAP_GetTick() + SCROLL_DELAY;
  }
}

/* The ten lines of the page from offset on, with selected selected.  Sets
** folderselected from the selected line when it is drawn, and returns that
** line, or 0 when it is not on the page. */
static const ListEntry *DrawLines(int selected) {
  const ListEntry *sel = 0;
  if (filelistisActive != 0 && IsFolderLine(&NewLastFiles[0])) {
    foldercount =
        filelistisActive == 4 ? ExtFoldersinFolder(openfolder) : FoldersinFolder(openfolder);
    if (NewLastFiles[0].kind == 99) foldercount++;
  }
  for (int r = 0; r < WINDOW_LINES; r++) {
    int e = offset + r;
    if (e < 0 || e >= maxfiles || e >= LIST_LINES || NewLastFiles[e].inode == 0) continue;
    const ListEntry *line = &NewLastFiles[e];
    int isSelected = e == selected;
    int folder = IsFolderLine(line);

    char name[SCROLL_TEXT_SIZE];
    DisplayName(line->fileName, name);
    char num[10];
    TAP_SPrint(num, sizeof num, "%02d", e - foldercount + 1);

    dword colour = line->kind == 3 ? COLOR_Recording : COLOR_Text;
    if (moveisActive && style == 1 && !folder) colour = COLOR_Disabled;

    if (style == 1) {
      DrawExtendedLine(r, line, isSelected, name, num, colour);
    } else {
      /* A recording in progress shows what its slot has recorded; once no
      ** slot records it any more, the line's own values stand. */
      int p = Percentage(line);
      int bar = p;
      if (line->kind == 3) RecordedShare(line->fileName, &p, &bar);
      DrawSimpleLine(r, line, isSelected, name, num, colour, p, bar);
    }
    if (isSelected) {
      folderselected = folder;
      sel = line;
    }
  }
  return sel;
}

/* The text row of value v on a settings row that lists n values. */
static int ListedText(const int *texts, int n, int v) {
  return v >= 0 && v < n ? texts[v] : TEXT_UNKNOWN;
}

/* The value text of settings row row for the option's current value;
** row 0 is formatted into number (size bytes).  A value the row does not
** list (a damaged options file) shows the text the row gives for all other
** values, or "unknown" on the rows that have none. */
static const char *OptionValueText(int row, char *number, int size) {
  static const int styleText[] = {16, 17};
  static const int activateText[] = {10, 11};
  static const int listText[] = {39, 35, 36};
  static const int markText[] = {3, 37, 40, 38, 41};
  static const int deleteText[] = {3, 8, 9, 12};
  static const int progressText[] = {3, 13, 14, 21};
  int t;
  switch (row) {
    case 0:
      TAP_SPrint(number, size, "%d", 10 * showfiles + 10);
      return number;
    case 1:
      t = ListedText(styleText, 2, style);
      break;
    case 2:
      t = ListedText(activateText, 2, klactivate);
      break;
    case 3:
      t = ListedText(listText, 3, activelist);
      break;
    case 4:
      t = storeshortplayed == 1 ? 32 : 33;
      break;
    case 5:
      t = domedia == 1 ? 2 : 3;
      break;
    case 6:
      t = ListedText(markText, 5, showpreplayed);
      break;
    case 7:
      t = ListedText(deleteText, 4, deletedialog);
      break;
    case 8:
      t = klplayactivate == 1 ? 2 : 3;
      break;
    case 9:
      t = ListedText(progressText, 4, playprogress);
      break;
    case 10:
      t = deleteprogress == 1 ? 2 : 3;
      break;
    case 11:
      t = forcepause == 1 ? 2 : 3;
      break;
    case 12:
      t = mp3screensaver == 1 ? 16 : mp3screensaver == 2 ? 17 : 3;
      break;
    case 13:
      t = dataonend == 1 ? 4 : 5;
      break;
    default:
      return "";
  }
  return translations[t][lang];
}

/* The ten option rows of the settings page from offset on, with row
** selected selected. */
static void DrawOptionRows(int selected) {
  for (int r = 0; r < WINDOW_LINES; r++) {
    int row = offset + r;
    if (row < 0 || row >= activeoptions || row >= MENUOPTION_ROWS) continue;
    const char *label = menuoptions[row][lang];
    if (!label[0]) continue;
    char number[16];
    const char *value = OptionValueText(row, number, sizeof number);
    if (row == selected) {
      TAP_Osd_PutGd(listregion, LIST_X, LIST_Y + ROW_PITCH * r, &_bluebarGd, 0);
      TAP_Osd_PutGd(listregion, 370, 106 + ROW_PITCH * r, &_pfeil_lGd, 0);
      TAP_Osd_PutGd(listregion, 640, 106 + ROW_PITCH * r, &_pfeil_rGd, 0);
    }
    /* The played marks exist only in the extended style. */
    dword colour = row == 6 && style == 0 ? COLOR_Greyed : COLOR_Text;
    int y = 100 + ROW_PITCH * r + textoffset;
    FMA_PutString(listregion, 66, y, 370, label, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);
    FMA_PutString(listregion, 390, y, 654, value, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);
  }
}

/* The scroll bar for count entries with selected selected; only a list
** longer than one page has one. */
static void DrawScrollBar(int count, int selected) {
  if (count <= WINDOW_LINES) return;
  TAP_Osd_PutGd(listregion, SCROLLBAR_X, LIST_Y, &_pbarGd, 0);
  int h = SCROLL_TRACK / count;
  int top = 109 + selected * SCROLL_TRACK / count;
  for (int i = 0; i < h; i++) TAP_Osd_PutGd(listregion, 662, top + i, &_schieberGd, 0);
}

/* Stores sel as the remembered selection of the current list, with the
** folder of a folder view. */
static void RememberSelection(int sel) {
  if (filelistisActive == 1) {
    prevfldataselected = sel;
    strcpy(prevdataopenfolder, openfolder);
  } else if (filelistisActive == 2) {
    prevflmediaselected = sel;
    strcpy(prevmediaopenfolder, openfolder);
  } else if (filelistisActive == 3) {
    prevflmp3selected = sel;
    strcpy(prevmp3openfolder, openfolder);
  } else if (filelistisActive == 4) {
    prevflextselected = sel;
    strcpy(prevextopenfolder, openfolder);
  } else {
    prevselected = sel;
  }
}

void DisplayWindow(int selected) {
  TAP_ExitNormal();
  scrolldigit = 0;
  scrolly = 0;
  scrolltick = 0;
  scrollpreplayed = 0;
  scrollfolder = 0;
  foldercount = 0;

  if (!menuisActive && selected >= maxfiles) {
    selecteditem = maxfiles - 1;
    selected = maxfiles - 1 > 0 ? maxfiles - 1 : 0;
  }
  if (!menuisActive && selected != -1) RememberSelection(selected);

  char title[2 * TEXT_SIZE];
  if (menuisActive)
    TAP_SPrint(title, sizeof title, "%s %s", PROGRAM_TITLE, translations[TEXT_SETTINGS][lang]);
  else if (moveisActive)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_CHOOSE_TARGET][lang]);
  else if (filelistisActive == 1)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_RECORDED_PROGRAMS][lang]);
  else if (filelistisActive == 2)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_MEDIAFILES][lang]);
  else if (filelistisActive == 3)
    TAP_SPrint(title, sizeof title, "%s", "MP3 Player");
  else if (filelistisActive == 4)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_DUPLINK][lang]);
  else
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_PLAYLIST_TITLE][lang]);

  int count = menuisActive                    ? activeoptions
              : filelistisActive              ? maxfiles
              : maxfiles < QuickStartLength() ? maxfiles
                                              : QuickStartLength();

  if (!isActive) {
    listregion = TAP_Osd_Create(0, 0, OSD_WIDTH, OSD_HEIGHT, 0, 2);
    TAP_Osd_FillBox(listregion, 0, 0, OSD_WIDTH, OSD_HEIGHT, COLOR_Background);
  } else {
    if (paintfull == 1) {
      TAP_Osd_FillBox(listregion, 0, 0, OSD_WIDTH, OSD_HEIGHT, COLOR_Background);
      paintfull = 0;
    } else {
      TAP_Osd_FillBox(listregion, TITLE_X, TITLE_Y, TITLE_MAXX, 60, COLOR_Background);
    }
    if (count <= WINDOW_LINES)
      TAP_Osd_FillBox(listregion, SCROLLBAR_X, LIST_Y, 20, LIST_H, COLOR_Background);
  }
  TAP_Osd_FillBox(listregion, LIST_X, LIST_Y, LIST_W, LIST_H, COLOR_ListBack);
  FMA_PutString(listregion, TITLE_X, TITLE_Y, TITLE_MAXX, title, COLOR_Text, 0, &Arial_18B, FIT_CUT,
                ALIGN_LEFT);
  for (int k = 0; k < WINDOW_LINES; k++)
    TAP_Osd_DrawRectangle(listregion, LIST_X, 131 + ROW_PITCH * k, LIST_W, 2, 1, COLOR_Background);

  /* The waiting notice has no line to page to; paging to -1 would put a
  ** line before the first one on the page. */
  if (selected >= 0) {
    if (offset + 9 < selected) offset = selected - 9;
    if (selected < offset) offset = selected;
  }

  int files = 0; /* files in the selected folder, as the panel counted them */
  const ListEntry *sel = 0;
  if (selected < 0 && !menuisActive) {
    DrawWaitingNotice();
  } else {
    if (menuisActive) {
      DrawOptionRows(selected);
    } else {
      sel = DrawLines(selected);
      if (sel && (style == 1 || filelistisActive == 4)) files = GatherPanel(sel);
      if (style == 1) DrawInfoPanel(sel);
    }
    DrawScrollBar(count, selected);
  }
  DrawFooter();

  TAP_Osd_Sync();
  isActive = 1;
  tracewait = sel && sel->kind == 0 && files >= 31 ? 1 : 0;
}

void HideWindow(void) {
  TAP_Osd_Delete(listregion);
  listregion = 0;
  isActive = 0;
  menuisActive = 0;
  moveisActive = 0;
  offset = 0;
  scrolltick = 0;
  scrolly = 0;
  scrolldigit = 0;
  /* The pause display lies under the list window: its picture fills the
  ** screen again. */
  if (pauseisActive) RedrawPause();
  TAP_Osd_Sync();
  TAP_EnterNormal();
}

void ScrollSelectedName(void) {
  int y = LIST_Y + ROW_PITCH * scrolloffset;
  int ty = y + 4 + textoffset;
  dword colour = scrollcolor == 1 ? COLOR_Recording : COLOR_Text;

  TAP_Osd_PutGd(listregion, PANEL_W, y, &_bluebar_shortGd, 0);
  if (scrolly == 0) {
    strcpy(newscrolltext, scrolltext + scrolldigit);
    firstdigit[0] = newscrolltext[0];
    firstdigit[1] = 0;
    scrollwidth = (int)FM_GetStringWidth(firstdigit, &Arial_14);
  }
  FMA_PutString(listregion, NAME_X - scrolly, ty, 644, newscrolltext, colour, 0, &Arial_14, FIT_CUT,
                ALIGN_LEFT);
  /* The name may run under both ends of its column; pieces of the bar
  ** hide it there. */
  TAP_Osd_PutGd(listregion, 336, y, &_bluebar_coverGd, 0);
  TAP_Osd_PutGd(listregion, NAME_MAXX, y, &_bluebar_coverGd, 0);
  DrawCryptSymbol(scrollcrypt, y);
  DrawSelectedPlayedMark(scrollpreplayed, y);

  /* A character without a glyph is 0 wide; >= lets it leave at once
  ** instead of holding the name forever. */
  scrolly++;
  if (scrolly >= scrollwidth) {
    scrolly = 0;
    scrolldigit++;
  }
  if (scrolldigit >= (int)strlen(scrolltext)) {
    scrolldigit = 0;
    scrolltick = TAP_GetTick() + SCROLL_DELAY;
    TAP_Osd_PutGd(listregion, PANEL_W, y, &_bluebar_shortGd, 0);
    FMA_PutString(listregion, NAME_X, ty, NAME_MAXX, scrolltext, colour, 0, &Arial_14, FIT_CUT,
                  ALIGN_LEFT);
    DrawCryptSymbol(scrollcrypt, y);
    DrawSelectedPlayedMark(scrollpreplayed, y);
  }

  if (scrollfolder == 1)
    TAP_Osd_PutGd(listregion, 306, y + 10, &_folder_selGd, 0);
  else
    FMA_PutString(listregion, 306, ty, 346, scrollnum, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);
  TAP_Osd_Sync();
  scrollwaittick = TAP_GetTick() + 1;
}
