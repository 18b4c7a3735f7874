/*
** The main list window: the quick-start list and the folder views in one
** full-screen region, and the frame of the settings page.
**
** DisplayWindow draws the whole window from the lines in NewLastFiles
** after every change; it is cheap enough for that because only the ten
** lines of the page are drawn.  The window clears only its title box
** between two displays unless paintfull asks for a clean start (the
** waiting notice sets it), since the list area, the panel and the footer
** are painted over completely anyway.  A display that finds the page as
** the last one drew it, with only the selection moved (a cursor key within
** the page), paints just the rows of the old and the new selection again,
** besides the scroll bar and the footer: the result is the same picture,
** pixel for pixel, at a fifth of the lines' cost.
**
** The lines are drawn from what the catalogue holds and list no folder on
** the disk: the sub-folders that number a view's files were counted when
** the catalogue built the view (viewfolders).  Only the information panel
** asks the disk (osd/infopanel.cpp).  After such a move it is drawn at the
** next idle event (DrawPendingPanel), so that a key that moves the cursor
** reads nothing and keys that come faster than idle events (a held key on
** a busy receiver) read only the panel of the line they end on.  Before a
** small window saves the list pixels under it, the waiting panel is drawn
** (OpenRegion), so that what it puts back when it closes is the panel of
** the selected line.
**
** Two styles: the simple one gives the lines the full width and shows the
** progress of each item as a percentage or a bar; the extended one gives
** the left 300 pixels to the information panel about the selected line
** (osd/infopanel.cpp) and marks items played before.  In the extended style
** a selected name too wide for its column scrolls: ScrollSelectedName, run
** by the idle processing, moves it one pixel per step and redraws only that
** line's strip.
**
** While menuisActive is set the window shows the settings page: its title,
** scroll bar and footer are drawn here, the option rows in place of the
** lines by osd/settingspage.cpp, and the page has neither panel nor
** thumbnail.  The key hints of the footer are drawn by osd/footer.cpp.
*/
#include <assert.h>
#include <string.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "base/base.h"
#include "catalogue/catalogue.h"
#include "osd/osd.h"

int isActive;         /* 1 while the list window is shown */
int menuisActive;     /* 1 while it shows the settings page */
int offset;           /* first line shown */
int moveisActive;     /* 1 while a move target is picked */
static int paintfull; /* 1: the next display clears everything */
int folderselected;   /* the selected line is a folder or the parent */
int foldercount;      /* folder lines before the first file line */
dword scrolltick;     /* when scrolling (re)starts; 0: none */
dword scrollwaittick; /* the next scroll step runs after it */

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

/* The page as the last display of a list drew it: what decides the
** pixels of its rows besides the selection.  A display that finds all of
** it unchanged redraws only the rows whose selection changed. */
typedef struct ShownLine {
  int32_t inode;       /* which file; 0: the row shows no line */
  int32_t resumeBlock; /* what its progress and played mark show */
  int32_t totalBlocks;
  int32_t kind;
  uint16_t cryptFlag;
  int32_t peer; /* 1: the peer's line, shown with its mark */
} ShownLine;
static int shownvalid;                     /* 1: the page below is on the screen */
static int shownselected;                  /* its selected line */
static int shownoffset;                    /* its first line */
static int shownmaxfiles;                  /* maxfiles then */
static int shownarea;                      /* filelistisActive then */
static int shownmove;                      /* moveisActive then */
static int shownlang;                      /* lang then (the title) */
static int shownoptions;                   /* style, playprogress, showpreplayed then */
static int shownfoldercount;               /* foldercount then (the line numbers) */
static dword shownview;                    /* folderviewsread then: a new view, new lines */
static ShownLine shownlines[WINDOW_LINES]; /* its rows */
static int panelpending;                   /* 1: the page's panel waits for DrawPendingPanel */

#define LIST_W 600
#define LIST_H 368
#define LINE_HEIGHT 35
#define TITLE_X 53
#define TITLE_Y 45
#define TITLE_MAXX 500
#define SCROLLBAR_X 660
#define SCROLL_TRACK 340 /* slider positions of the scroll bar */
#define NAME_X 356       /* name column of the extended style */
#define NAME_MAXX 624
#define NAME_WIDTH (NAME_MAXX - NAME_X) /* a wider name scrolls */
#define SCROLL_DELAY 100                /* a name rests one second before it scrolls */

#define COLOR_PlayedLine 0xff505050u
#define COLOR_PlayedEarly 0xff50a050u /* less than 30 % seen */
#define COLOR_PlayedLate 0xffa05050u  /* more than 79 % seen */
#define COLOR_PlayedMiddle 0xffb4b450u

int IsFolderLine(const ListLine *e) { return e->kind == ENTRY_FOLDER || e->kind == ENTRY_PARENT; }

/* Puts the link's name before the name of a line of the peer's. */
static void MarkPeerName(char *name) {
  char marked[SCROLL_TEXT_SIZE];
  TAP_SPrint(marked, sizeof marked, LINK_NAME ": %s", name);
  strcpy(name, marked);
}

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

/* The share seen without the special cases, for the played markings; 0
** for a line without length.  0 to 100 whatever the line holds: the
** product is taken in 64 bits, of a block inside the line's length. */
static int PlayedShare(const ListLine *e) {
  if (e->totalBlocks < 1) return 0;
  int share = (int)((uint64_t)ClampedResume(e->resumeBlock, e->totalBlocks) * 100 /
                    (uint64_t)e->totalBlocks);
  assert(share >= 0 && share <= 100);
  return share;
}

int Percentage(const ListLine *e) {
  if (e->totalBlocks < 1) return NEVER_PLAYED;
  if (e->resumeBlock == 0) return e->totalBlocks == 1 ? NEVER_PLAYED : 100;
  return PlayedShare(e);
}

int RecordedShare(const char *name, int *p, int *bar, TYPE_RecInfo *rec) {
  int slots = RecordingSlots();
  for (int slot = 0; slot < slots; slot++) {
    TAP_Hdd_GetRecInfo((byte)slot, rec);
    if (rec->recType != RECTYPE_NORMAL || strcmp(rec->fileName, name) != 0) continue;
    if (rec->recordedSec == 0 || rec->duration == 0) {
      *p = 0;
      *bar = NEVER_PLAYED;
    } else {
      *p = (int)((rec->recordedSec / 6 * 10) / rec->duration);
      *bar = *p;
    }
    return 1;
  }
  return 0;
}

void DrawProgressSegments(int rightX, int y, int p) {
  /* A value below -5 (a damaged record) would otherwise spill segments
  ** over the name. */
  int n = p / 5 < 20 ? 19 - p / 5 : 0;
  if (n > 20) n = 20;
  word region = listregion;
  for (int j = 0, x = rightX; j < n; j++, x -= 7) TAP_Osd_PutGd(region, x, y, &_prg_barGd, 0);
}

/* The encryption symbol of a recording line at row top y. */
static void DrawCryptSymbol(word crypt, int y) {
  if (crypt == 1) TAP_Osd_PutGd(listregion, 640, y + 10, &_crypt1Gd, 0);
  if (crypt == 2) TAP_Osd_PutGd(listregion, 640, y + 10, &_crypt2Gd, 0);
  if (crypt == 3) TAP_Osd_PutGd(listregion, 640, y + 10, &_crypt3Gd, 0);
  if (crypt >= LOCKED_CRYPTFLAG) TAP_Osd_PutGd(listregion, 634, y + 9, &_blockedGd, 0);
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
                  filelistisActive == AREA_PEER ? &_kl_connectlogoGd : &_kl_listlogoGd, 0);
  }
  TAP_Osd_Draw3dBoxFill(listregion, 180, 212, 360, 36, COLOR_Edge, COLOR_Edge, COLOR_TitleFill);
  FMA_PutString(listregion, 180, 217 + textoffset, 540, translations[TEXT_NOTICE][lang],
                COLOR_Title, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);
  TAP_Osd_Draw3dBoxFill(listregion, 180, 246, 360, 121, COLOR_Edge, COLOR_Edge, COLOR_BodyFill);
  FMA_PutString(listregion, 180, 287 + textoffset, 540, translations[TEXT_PLEASE_WAIT][lang],
                COLOR_Body, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);
  paintfull = 1;
}

/* Line e of NewLastFiles at page row r in the simple style. */
static void DrawSimpleLine(int r, const ListLine *e, int isSelected, const char *name,
                           const char *num, dword colour, int p, int bar) {
  int y = LIST_Y + LINE_PITCH * r;
  int ty = 100 + LINE_PITCH * r + textoffset;
  int folder = IsFolderLine(e);
  if (isSelected) TAP_Osd_PutGd(listregion, LIST_X, y, &_bluebarGd, 0);
  if (folder)
    TAP_Osd_PutGd(listregion, 66, 106 + LINE_PITCH * r, isSelected ? &_folder_selGd : &_folderGd,
                  0);
  else
    FMA_PutString(listregion, 66, ty, 96, num, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);

  /* Music and the peer's recordings have no stored position to show. */
  int progress = filelistisActive <= AREA_MEDIA ? playprogress : 0;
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
      TAP_Osd_PutGd(listregion, 500, 103 + LINE_PITCH * r,
                    progress == 2 ? &_prg_backGd : &_prg_back_mcGd, 0);
      DrawProgressSegments(636, 105 + LINE_PITCH * r, bar);
    }
  } else {
    FMA_PutString(listregion, 106, ty, 654, name, colour, 0, &Arial_14, FIT_DOTS, ALIGN_LEFT);
  }
}

/* Line e at page row r in the extended style; arms the scrolling of a
** selected name too wide for its column. */
static void DrawExtendedLine(int r, const ListLine *e, int isSelected, const char *name,
                             const char *num, dword colour) {
  int y = LIST_Y + LINE_PITCH * r;
  int ty = 100 + LINE_PITCH * r + textoffset;
  int folder = IsFolderLine(e);

  int mark = 0; /* symbol mark: 4 plain, 1..3 by share */
  if ((filelistisActive == AREA_RECORDINGS || filelistisActive == AREA_MEDIA) &&
      showpreplayed != 0 && e->resumeBlock != 0) {
    int q = PlayedShare(e);
    int band = q < 30 ? 1 : q > 79 ? 3 : 2;
    if (showpreplayed == 1 && !isSelected)
      TAP_Osd_FillBox(listregion, LIST_X, y, LIST_W, LINE_HEIGHT, COLOR_PlayedLine);
    if (showpreplayed == 2 && !isSelected)
      TAP_Osd_FillBox(listregion, LIST_X, y, LIST_W, LINE_HEIGHT,
                      band == 1   ? COLOR_PlayedEarly
                      : band == 3 ? COLOR_PlayedLate
                                  : COLOR_PlayedMiddle);
    if (showpreplayed == 3) mark = 4;
    if (showpreplayed == 4) mark = band;
  }

  if (isSelected) TAP_Osd_PutGd(listregion, PANEL_W, y, &_bluebar_shortGd, 0);
  if (folder)
    TAP_Osd_PutGd(listregion, 306, 106 + LINE_PITCH * r, isSelected ? &_folder_selGd : &_folderGd,
                  0);
  else
    FMA_PutString(listregion, 306, ty, 346, num, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);
  FMA_PutString(listregion, NAME_X, ty, NAME_MAXX, name, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);

  if (isSelected) {
    assert(mark >= 0 && mark <= 4);
    scrollpreplayed = mark;
    DrawSelectedPlayedMark(mark, y);
  } else if (mark) {
    const TYPE_GrData *gd = mark == 4   ? &_playedGd
                            : mark == 1 ? &_played_1Gd
                            : mark == 3 ? &_played_3Gd
                                        : &_played_2Gd;
    TAP_Osd_PutGd(listregion, 336, 104 + LINE_PITCH * r, gd, 0);
  }
  if (filelistisActive == AREA_MUSIC && TMS_StrEndsWith(e->fileName, ".m3u"))
    TAP_Osd_PutGd(listregion, 640, 104 + LINE_PITCH * r, &_m3uGd, 0);
  if (e->kind == ENTRY_RECORDING || e->kind == ENTRY_RECORDING_NOW)
    DrawCryptSymbol(e->cryptFlag, y);

  if (isSelected && !(moveisActive && !folder) &&
      FM_GetStringWidth(name, &Arial_14) > (dword)NAME_WIDTH) {
    strcpy(scrolltext, name);
    strcpy(scrollnum, num);
    assert(r >= 0 && r < WINDOW_LINES);
    scrolloffset = r;
    scrollcolor = e->kind == ENTRY_RECORDING_NOW ? 1 : 0;
    scrollfolder = filelistisActive != 0 && folder ? 1 : 0;
    scrollcrypt = e->cryptFlag;
    scrolltick = TAP_GetTick() + SCROLL_DELAY;
  }
}

/* The folder lines before the first file line of the view on screen: the
** sub-folders that the catalogue counted when it built the view, which
** stay with its lines even when the disk changes under it. */
static int FolderLines(void) {
  if (filelistisActive == 0 || !IsFolderLine(&NewLastFiles[0])) return 0;
  return viewfolders + (NewLastFiles[0].kind == ENTRY_PARENT ? 1 : 0);
}

/* The line at page row r, with selected selected, over what the row shows
** (the list area's colour, or a row painted before when clear is 1, which
** the row is then cleared of).  Returns the line when it is drawn, else
** 0; the selected line also sets folderselected. */
static const ListLine *DrawLine(int r, int selected, int clear) {
  int e = offset + r;
  if (clear)
    TAP_Osd_FillBox(listregion, LIST_X, LIST_Y + LINE_PITCH * r, LIST_W, LINE_HEIGHT,
                    COLOR_ListBack);
  if (e < 0 || e >= maxfiles || e >= LIST_LINES || NewLastFiles[e].inode == 0) return 0;
  const ListLine *line = &NewLastFiles[e];
  int isSelected = e == selected;
  int folder = IsFolderLine(line);

  char name[SCROLL_TEXT_SIZE];
  DisplayName(line->fileName, name);
  if (IsPeerLine(line)) MarkPeerName(name);
  char num[10];
  TAP_SPrint(num, sizeof num, "%02d", e - foldercount + 1);

  dword colour = line->kind == ENTRY_RECORDING_NOW ? COLOR_Recording : COLOR_Text;
  if (moveisActive && style == 1 && !folder) colour = COLOR_Disabled;

  if (style == 1) {
    DrawExtendedLine(r, line, isSelected, name, num, colour);
  } else {
    /* A recording in progress shows what its slot has recorded; once no
    ** slot records it any more, the line's own values stand. */
    int p = Percentage(line);
    int bar = p;
    if (line->kind == ENTRY_RECORDING_NOW) {
      TYPE_RecInfo rec;
      RecordedShare(line->fileName, &p, &bar, &rec);
    }
    DrawSimpleLine(r, line, isSelected, name, num, colour, p, bar);
  }
  if (isSelected) folderselected = folder;
  return line;
}

/* The options that decide how the rows look, as one number. */
static int LineOptions(void) { return style * 100 + playprogress * 10 + showpreplayed; }

/* 1 when the screen shows the page from offset on as the last display of a
** list drew it, so that only the rows whose selection changes need drawing
** again; 0 when anything else on the page may differ. */
static int PageShown(void) {
  if (!shownvalid || paintfull || menuisActive || shownoffset != offset ||
      shownmaxfiles != maxfiles || shownarea != filelistisActive || shownmove != moveisActive ||
      shownlang != lang || shownoptions != LineOptions() || shownfoldercount != foldercount ||
      shownview != folderviewsread)
    return 0;
  int rows = maxfiles - offset < WINDOW_LINES ? maxfiles - offset : WINDOW_LINES;
  assert(rows >= 0 && offset + rows <= LIST_LINES);
  for (int r = rows; r < WINDOW_LINES; r++)
    if (shownlines[r].inode != 0) return 0;
  for (int r = 0; r < rows; r++) {
    const ShownLine *s = &shownlines[r];
    const ListLine *l = &NewLastFiles[offset + r];
    if (s->inode != l->inode || s->resumeBlock != l->resumeBlock ||
        s->totalBlocks != l->totalBlocks || s->kind != l->kind || s->cryptFlag != l->cryptFlag ||
        s->peer != IsPeerLine(l))
      return 0;
  }
  return 1;
}

/* Notes the page just drawn with selected selected as the one on screen. */
static void NotePage(int selected) {
  shownvalid = 1;
  shownselected = selected;
  shownoffset = offset;
  shownmaxfiles = maxfiles;
  shownarea = filelistisActive;
  shownmove = moveisActive;
  shownlang = lang;
  shownoptions = LineOptions();
  shownfoldercount = foldercount;
  shownview = folderviewsread;
  for (int r = 0; r < WINDOW_LINES; r++) {
    int e = offset + r;
    ShownLine *s = &shownlines[r];
    if (e >= maxfiles || e >= LIST_LINES) {
      s->inode = 0;
      continue;
    }
    const ListLine *l = &NewLastFiles[e];
    s->inode = l->inode;
    s->resumeBlock = l->resumeBlock;
    s->totalBlocks = l->totalBlocks;
    s->kind = l->kind;
    s->cryptFlag = l->cryptFlag;
    s->peer = IsPeerLine(l);
  }
}

/* The lines of the page from offset on, with selected selected: all ten
** when all is 1, else only the rows of the selection shown before and of
** selected, and in the simple style those of recordings in progress, whose
** share grows while they are shown.  Returns the selected line, or 0 when
** it is not on the page. */
static const ListLine *DrawLines(int selected, int all) {
  const ListLine *sel = 0;
  if (all) {
    for (int r = 0; r < WINDOW_LINES; r++) {
      const ListLine *line = DrawLine(r, selected, 0);
      if (line && offset + r == selected) sel = line;
    }
    return sel;
  }
  assert(shownselected >= offset && shownselected < offset + WINDOW_LINES);
  if (shownselected != selected) DrawLine(shownselected - offset, selected, 1);
  sel = DrawLine(selected - offset, selected, 1);
  if (style == 0)
    for (int e = offset; e < offset + WINDOW_LINES && e < maxfiles; e++)
      if (e != selected && e != shownselected && NewLastFiles[e].kind == ENTRY_RECORDING_NOW)
        DrawLine(e - offset, selected, 1);
  return sel;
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

/* The window's title: the settings page, the move's target, or the list. */
static void DrawTitle(void) {
  char title[2 * TEXT_SIZE];
  if (menuisActive)
    TAP_SPrint(title, sizeof title, "%s %s", PROGRAM_TITLE, translations[TEXT_SETTINGS][lang]);
  else if (moveisActive)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_CHOOSE_TARGET][lang]);
  else if (filelistisActive == AREA_RECORDINGS)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_RECORDED_PROGRAMS][lang]);
  else if (filelistisActive == AREA_MEDIA)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_MEDIAFILES][lang]);
  else if (filelistisActive == AREA_MUSIC)
    TAP_SPrint(title, sizeof title, "%s", "MP3 Player");
  else if (filelistisActive == AREA_PEER)
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_DUPLINK][lang]);
  else
    TAP_SPrint(title, sizeof title, "%s", translations[TEXT_PLAYLIST_TITLE][lang]);
  FMA_PutString(listregion, TITLE_X, TITLE_Y, TITLE_MAXX, title, COLOR_Text, 0, &Arial_18B, FIT_CUT,
                ALIGN_LEFT);
}

void DisplayWindow(int selected) {
  assert(lang == 0 || lang == LANG_GERMAN);
  assert(filelistisActive >= 0 && filelistisActive <= AREA_PEER);
  TAP_ExitNormal();
  scrolldigit = 0;
  scrolly = 0;
  scrolltick = 0;
  scrollpreplayed = 0;
  scrollfolder = 0;
  foldercount = 0;

  if (!menuisActive && selected >= maxfiles) {
    SelectLine(maxfiles - 1);
    selected = maxfiles - 1 > 0 ? maxfiles - 1 : 0;
  }
  if (!menuisActive && selected != -1) RememberSelection(selected);

  int count = menuisActive                    ? activeoptions
              : filelistisActive              ? maxfiles
              : maxfiles < QuickStartLength() ? maxfiles
                                              : QuickStartLength();

  /* The waiting notice has no line to page to; paging to -1 would put a
  ** line before the first one on the page. */
  if (selected >= 0) {
    if (offset + WINDOW_LINES - 1 < selected) offset = selected - (WINDOW_LINES - 1);
    if (selected < offset) offset = selected;
  }
  assert(offset >= 0 && (selected < 0 || (offset <= selected && selected < offset + WINDOW_LINES)));

  int lines = selected >= 0 && !menuisActive; /* the lines of a list are drawn */
  if (lines) foldercount = FolderLines();
  /* Only the selection moved within the page on screen: its title, the
  ** separators and the other rows stay as they are. */
  int moved = lines && isActive && PageShown();
  panelpending = 0;

  if (!isActive) {
    listregion = TAP_Osd_Create(0, 0, OSD_WIDTH, OSD_HEIGHT, 0, 2);
    TAP_Osd_FillBox(listregion, 0, 0, OSD_WIDTH, OSD_HEIGHT, COLOR_Background);
  } else if (!moved) {
    if (paintfull == 1) {
      TAP_Osd_FillBox(listregion, 0, 0, OSD_WIDTH, OSD_HEIGHT, COLOR_Background);
      paintfull = 0;
    } else {
      TAP_Osd_FillBox(listregion, TITLE_X, TITLE_Y, TITLE_MAXX, 60, COLOR_Background);
    }
    if (count <= WINDOW_LINES)
      TAP_Osd_FillBox(listregion, SCROLLBAR_X, LIST_Y, 20, LIST_H, COLOR_Background);
  }
  if (!moved) {
    TAP_Osd_FillBox(listregion, LIST_X, LIST_Y, LIST_W, LIST_H, COLOR_ListBack);
    DrawTitle();
    for (int k = 0; k < WINDOW_LINES; k++)
      TAP_Osd_DrawRectangle(listregion, LIST_X, 131 + LINE_PITCH * k, LIST_W, 2, 1,
                            COLOR_Background);
  }

  const ListLine *sel = 0;
  if (selected < 0 && !menuisActive) {
    DrawWaitingNotice();
  } else {
    if (menuisActive) {
      DrawSettingsRows(selected);
    } else {
      sel = DrawLines(selected, !moved);
      if (moved && style == 1) {
        panelpending = 1;
      } else {
        if (sel && (style == 1 || filelistisActive == AREA_PEER)) GatherPanel(sel);
        if (style == 1) DrawInfoPanel(sel, !moved);
      }
    }
    DrawScrollBar(count, selected);
  }
  DrawFooter();
  if (moved)
    shownselected = selected;
  else if (lines)
    NotePage(selected);
  else
    shownvalid = 0;

  TAP_Osd_Sync();
  isActive = 1;
}

int DrawPendingPanel(void) {
  if (!panelpending) return 0;
  panelpending = 0;
  /* Whatever displayed the window since drew its panel or left it waiting
  ** anew; a page that no longer matches the lines waits for the display
  ** that will follow the change. */
  if (!isActive || !PageShown()) return 0;
  assert(style == 1 && shownselected >= offset && shownselected < offset + WINDOW_LINES);
  /* As DrawLines found it: the selected row shows no line in an empty list. */
  const ListLine *sel = 0;
  if (shownselected < maxfiles && shownselected < LIST_LINES && NewLastFiles[shownselected].inode)
    sel = &NewLastFiles[shownselected];
  if (sel) GatherPanel(sel);
  DrawInfoPanel(sel, 0);
  return 1;
}

void OpenSettingsPage(int clean) {
  if (clean) paintfull = 1;
  menuisActive = 1;
  offset = 0;
  SelectLine(0);
  DisplayWindow(0);
}

void CloseSettingsPage(void) {
  menuisActive = 0;
  offset = 0;
  paintfull = 1;
}

void ChooseMoveTarget(int on) { moveisActive = on; }

void PageToTop(void) { offset = 0; }

void HideWindow(void) {
  TAP_Osd_Delete(listregion);
  listregion = 0;
  isActive = 0;
  shownvalid = 0;
  panelpending = 0;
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
  assert(scrolloffset >= 0 && scrolloffset < WINDOW_LINES);
  int y = LIST_Y + LINE_PITCH * scrolloffset;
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
