/*
** The on-screen display: what every window of the plug-in shares.
**
** Each window owns one OSD region from the moment it is shown until it is
** hidden; the handles are kept here so that any window can tell what else is
** on the screen.  A small window that opens over the shown list window first
** saves the list pixels it covers (savedregion) and puts them back when it
** closes; OpenRegion and CloseRegion do that part of every window's life
** cycle.  All text goes through FMA_PutString (base/text.cpp), which
** converts UTF-8 names to the fonts' ISO-8859-1 code page.  Colours are
** 32-bit ARGB, always opaque.
**
** Files: osd/region.cpp (regions and the window life cycle),
** osd/listwindow.cpp (the list window), osd/infopanel.cpp (its
** information panel), osd/settingspage.cpp (the rows of its settings
** page), osd/footer.cpp (its key hints), osd/pause.cpp (the pause
** display), osd/thumbs.cpp (thumbnails and captured pictures),
** osd/screensaver.cpp (the MP3 screensaver).  The small windows are in
** osd/windows.h.
*/
#ifndef KINOLANE_OSD_OSD_H
#define KINOLANE_OSD_OSD_H

#include "base/base.h"
#include "platform/kit.h"
#include "platform/tap.h"

struct ListLine; /* a line of the list window (catalogue/catalogue.h) */

/* ---- Palette ------------------------------------------------------------ */

#define COLOR_Background 0xff101010u /* window background, dark lines, cleared areas */
#define COLOR_ListBack 0xff1e1e1eu   /* list area, inside of the thumbnail frame */
#define COLOR_Edge 0xff464646u       /* both edges of every framed box */
#define COLOR_TitleFill 0xff202020u  /* fill of a window's title box */
#define COLOR_BodyFill 0xff282828u   /* fill of a window's body box */
#define COLOR_Title 0xffe89211u      /* title text of small windows (orange) */
#define COLOR_Body 0xffc0c0c0u       /* body text of small windows (light grey) */
#define COLOR_Text 0xffe6e6fau       /* list rows and information lines */
#define COLOR_Recording 0xff00e600u  /* entry that is a recording in progress */
#define COLOR_Disabled 0xff787878u   /* entry that cannot be chosen as a move target */
#define COLOR_Greyed 0xff646478u     /* settings row without effect in the current style */
#define COLOR_Frame 0xff808080u      /* thumbnail frame, footer separator */
#define COLOR_ButtonBack 0xff242424u /* unselected dialog button, selected button text */
#define COLOR_White 0xffffffffu      /* unselected button text, PIN digits, extended info */
#define COLOR_Dark 0xff040404u       /* near black: screensaver, captured black pixels */

/* ---- Regions (region.cpp) ----------------------------------------------- */

extern word listregion;     /* list window and settings page, 0,0 720x576 */
extern word dialogregion;   /* confirmation dialog, 180,212 360x155 */
extern word playinforegion; /* buffering notice, 180,212 360x155 */
extern word extinforegion;  /* extended information, 90,73 540x435 */
extern word copyregion;     /* move progress, 470,40 200x30 */
extern word pauseregion;    /* pause display, 0,0 720x576 */
extern word mp3region;      /* MP3 screensaver, 0,0 720x576 */
extern word parentalregion; /* PIN prompt, 180,212 360x155 */
extern word connectregion;  /* link status box, 520,40 150x30 */

/* Vertical offset added to the y of every text in the windows; always 1. */
extern const int textoffset;

/* Creates the region of a window that covers (x, y, w, h) of the screen.
** While the list window is shown and savedregion is free, the list pixels
** under it are saved in savedregion first (when no block can be had,
** savedregion stays 0 and the window opens all the same).  Returns the
** region, 0 when the firmware made none; drawing into 0 does nothing. */
word OpenRegion(dword x, dword y, dword w, dword h);

/* Deletes rgn, a region that OpenRegion made for (x, y, w, h).  When
** savedregion holds the pixels of that rectangle, they are written back
** into listregion while the list window is shown, and freed in any case;
** savedregion is 0 afterwards.  The caller clears its region variable, its
** flag and its timers, and syncs. */
void CloseRegion(word rgn, dword x, dword y, dword w, dword h);

/* Frees the list pixels in savedregion, if any, without putting them
** back: the program stops, and nothing will. */
void FreeSavedRegion(void);

/* ---- Firmware elements and captured pixels (pause.cpp, thumbs.cpp) ---- */

/* Replaces, in place, every one of width * height ARGB pixels whose red,
** green and blue are all below 4 by COLOR_Dark, so that no captured
** picture holds black. */
void FixBlackPixelBug(dword *pixels, dword width, dword height);

/* 1 while the firmware's own OSD element (0 info box, 1 playback bar, 2
** volume bar, 3 service status) is shown; 0 when it is hidden, for any other
** number, and while the firmware's control word cannot be found. */
int TAP_GetSysOsdControl(int element);

/* ---- List window (listwindow.cpp) --------------------------------------- */

#define WINDOW_LINES 10 /* lines the list window shows at once */

extern int isActive;       /* 1 while the list window is shown */
extern int menuisActive;   /* 1 while it shows the settings page */
extern int offset;         /* first line shown */
extern int moveisActive;   /* 1 while the target folder of a move is picked */
extern int folderselected; /* 1 while the selected line is a folder or the parent line */
extern int foldercount;    /* folder lines (parent line included) before the first file */

extern dword scrolltick;     /* when the selected name (re)starts scrolling; 0: it does not */
extern dword scrollwaittick; /* the next scroll step runs after this tick */

/* Draws the list window with line sel selected, creating its region when
** it is not shown; sel -1 draws the waiting notice instead of the lines.
** A sel at or beyond the last line selects the last line (selecteditem
** becomes maxfiles - 1, -1 for an empty list).  Remembers the selection and
** the folder of the current list, pages so that sel is on the page, sets
** isActive and folderselected, arms the scrolling of a selected
** name too wide for its column (extended style) and syncs.  Leaves the
** firmware's normal screen handling (TAP_ExitNormal).  While menuisActive
** is set it draws the settings page instead: ten of the option rows with
** their labels and current values, row sel marked and on the page, without
** the information panel; the selection is then neither limited nor
** remembered.  When only the selection moved on the page shown, the
** information panel is left to DrawPendingPanel. */
void DisplayWindow(int sel);

/* Draws the information panel that the last DisplayWindow left waiting,
** for the line it selected, when the window still shows that page; run by
** the idle processing and before a small window covers the list.  Returns
** 1 when it drew (the caller syncs), 0 when nothing waited. */
int DrawPendingPanel(void);

/* Shows the settings page in the list window at its first row: sets
** menuisActive, pages to the top, selects row 0 and draws it (when the
** window is not shown, it opens).  clean 1 clears the whole window first,
** as after the lines of a list. */
void OpenSettingsPage(int clean);

/* Leaves the settings page for the lines: clears menuisActive, pages to
** the top and has the next display clear the whole window.  Draws
** nothing; the caller reads the list and displays it. */
void CloseSettingsPage(void);

/* on 1: the list window picks the target folder of a move (moveisActive),
** greying the file lines; 0 ends that.  Draws nothing. */
void ChooseMoveTarget(int on);

/* Makes the next display page from the first line (offset 0), as for a
** list that changed from its top.  Draws nothing. */
void PageToTop(void);

/* Closes the list window: deletes its region, clears isActive,
** menuisActive, moveisActive, offset and the scrolling, syncs and gives the
** screen back to the firmware (TAP_EnterNormal).  Harmless when the window
** is not shown. */
void HideWindow(void);

/* One step of the scrolling of the selected name: the name moves one pixel
** to the left; once it has left its column completely it is drawn at rest
** again and starts over one second later.  The idle processing calls it
** when scrolltick and scrollwaittick have passed; syncs. */
void ScrollSelectedName(void);

/* The list area and its lines, which the panel and the settings page share
** with the list window. */
#define LIST_X 60
#define LIST_Y 96
#define LINE_PITCH 37     /* a line of 35 pixels and its separator */
#define PANEL_W 300       /* left part of the extended style: the panel */
#define NEVER_PLAYED (-5) /* Percentage of a line never played: no text, empty bar */

/* 1 when e is a folder line or the parent line, else 0. */
int IsFolderLine(const ListLine *e);

/* The share of line e seen, in percent (0 to 100), of its resume block as
** ClampedResume gives it.  A line with resume block 0 counts as seen to the
** end, unless its total is 1, which marks an item never played
** (NEVER_PLAYED).  A line without any length (a damaged record, total
** below 1) has no share to show: it counts as never played instead of
** dividing by 0. */
int Percentage(const ListLine *e);

/* Looks the file name up in the recording slots, reading each into *rec.
** 1 when a slot records it, with that slot's record left in *rec: *p is
** the share of the planned duration recorded so far, *bar the value for
** the bar, which is empty (NEVER_PLAYED) while nothing is recorded yet or
** the slot plans no duration.  0 and *p, *bar unchanged when no slot
** records that name. */
int RecordedShare(const char *name, int *p, int *bar, TYPE_RecInfo *rec);

/* Draws the segments of a progress bar for the share p (percent), which
** cover what is left to see: 19 - p / 5 of them, at most the frame's 20,
** 7 pixels apart leftwards from rightX at y; none from 100 on. */
void DrawProgressSegments(int rightX, int y, int p);

/* ---- Information panel (infopanel.cpp) ---------------------------------- */

/* Gathers the panel's texts for the selected line sel, reading what they
** tell from the disk: the recording's information, a playlist's entries,
** a folder's files. */
void GatherPanel(const ListLine *sel);

/* Draws the information panel of the extended style, left of the lines,
** about the selected line sel (0 when the list has none), from the texts
** GatherPanel gathered: the thumbnail, the receiver's picture or the logo
** in the frame, the texts, the progress and the disk's free space.  The
** disk's sizes are asked for when newPage is 1; 0 (only the selection
** moved on the page) shows the sizes asked for last. */
void DrawInfoPanel(const ListLine *sel, int newPage);

/* ---- Settings page (settingspage.cpp) ----------------------------------- */

/* Draws the WINDOW_LINES rows of the settings page from offset on, each
** with its label and the text of its option's current value, row selected
** marked with the bar and the arrows; rows without effect in the current
** style are grey. */
void DrawSettingsRows(int selected);

/* ---- Footer (footer.cpp) ------------------------------------------------ */

/* Draws the footer of the list window: the separator, the logo and the key
** hints for the current list and its selected line (selecteditem) in the
** current language. */
void DrawFooter(void);

/* ---- Pause display (pause.cpp) ------------------------------------------ */

extern int pauseisActive;   /* 1 while the pause display is shown */
extern int volume;          /* volume to put back; it may carry MUTE_FLAG */
extern int osdalpha;        /* OSD transparency to put back */
extern int PauseBlock;      /* position at which the forced pause began */
extern int showplaysymbol;  /* 1: the play symbol is on the pause panel */
extern char pausename[128]; /* the name the pause display shows, for its redraws */

/* A forced pause begins at block: keeps it in PauseBlock, the position the
** display's redraws show, and the receiver's volume in volume to put back
** when the display ends.  Paused again while the still picture of the last
** pause is still shown, the sound is still turned down by that pause: the
** volume it saved is the one to put back, and stays. */
void PauseAt(int block);

/* Keeps the OSD transparency in osdalpha to put back when the display
** ends and makes the OSD opaque meanwhile (system variable 0, written). */
void SaveOsdAlpha(void);

/* Shows the pause display for the playback in myplayinfo: the still
** picture over the whole screen and the panel with name (the playing
** file's name without its extension), the position of position in total
** and a bar.  mode 0 takes a new picture of the screen and keeps it in
** "klfps.bin" of the Thumbs folder; 1 builds the display again from that
** file; 2 only draws the panel again over what is shown.  Without a
** picture (capture failed, file missing) the screen is dark with the large
** pause image.  Mode 0 keeps name in pausename for the redraws, which pass
** pausename.  Modes 0 and 1 hide the firmware's own OSD elements that are
** shown.  For play mode 4 the panel shows the time behind the live end of
** the recording slot of the current service.  Sets pauseisActive; syncs. */
void DisplayPause(const char *name, dword total, dword position, int mode);

/* The numbers of the pause panel for a position of total (blocks): its
** percentage and progress bar, and for the live recording (recplay 1, with
** the slot's recorded seconds and planned seconds) the recorded share as
** the bar and the offset of the pause marker.  The results are those of
** the panel's single-precision formulas, computed without floating point. */
typedef struct {
  uint64_t percent100; /* the percentage in hundredths, rounded as "%.2f" does */
  int whole;           /* its integer part (recplay only; else 0) */
  int bar;             /* columns of the progress bar */
  int marker;          /* offset of the pause marker on the bar; -1: none */
} PauseFigure;
void PauseFigures(dword total, dword position, int recplay, dword recorded, dword planned, int four,
                  PauseFigure *f);

/* Puts the play symbol (the recording symbol for play mode 4) over the
** panel's pause symbol once the playback goes on; sets showplaysymbol;
** syncs. */
void DisplayPauseStatusSymbol(void);

/* Rebuilds the pause display from its stored picture after a window that
** lay over it closed, with the play symbol again when the playback goes
** on already; syncs. */
void RedrawPause(void);

/* Ends the pause display: puts back the volume (a volume flagged with MUTE_FLAG
** also gives the mute key back to the firmware) and the OSD transparency,
** deletes the region and "klfps.bin", shows again the firmware elements
** the display hid, tells the resident plug-in 0x80000107 (event 0x802 with
** 0) and clears pauseisActive; syncs. */
void HidePause(void);

/* Ends the pause display for good: HidePause, and the play symbol is
** forgotten (showplaysymbol 0), so that the next display's redraws show
** its pause symbol.  HidePause alone keeps showplaysymbol. */
void EndPause(void);

/* The recording slot that records the current service (svcType, svcNum),
** its record read into rec: slot 0 when it matches; else with two slots
** slot 1, with four the first of slots 1 and 2 that matches, else slot 3. */
int CurrentServiceSlot(int svcType, int svcNum, TYPE_RecInfo *rec);

/* ---- Thumbnails and pictures (thumbs.cpp) ------------------------------- */

#define PICTURE_HEADER_WORDS 4 /* 32-bit words before the pixels of a picture file */
#define CAPTURE_FULL 0         /* TAP_CaptureScreen: the whole screen at the record's size */
#define CAPTURE_REDUCED 1      /* TAP_CaptureScreen: a copy scaled to the record's size */

/* Takes a picture of the screen into bank: width x height ARGB pixels by
** mode (CAPTURE_FULL, CAPTURE_REDUCED), with no pure black left in them
** (FixBlackPixelBug).  1 when taken, and the caller frees bank->pixels;
** 0 when the firmware gave no picture. */
int CapturePicture(TYPE_VideoBank *bank, dword width, dword height, int mode);

#define NO_THUMB "noname" /* the thumbnail name of an item that has none */

/* Stores a 195 x 155 copy of the current picture as the thumbnail name
** (the playing item's) in the Thumbs folder, replacing an older one.  0
** when name is NO_THUMB or the picture could not be taken, else 1 (also
** when the file could not be written). */
int CaptureThumbScreen(const char *name);

/* Writes the captured picture bank as the picture file name in the Thumbs
** folder, replacing it whole: the 16-byte header, then width x height
** pixels.  1 when written; 0, with the old file kept and the failure
** shown, when the folder cannot be entered or the file not written. */
int WritePictureFile(const char *name, const TYPE_VideoBank *bank);

/* Draws the receiver's own 196 x 156 picture of recording name in folder
** (a name ending in ".rec", or in ".mpg" under "/DataFiles") from its
** information file into the list window's thumbnail frame, and syncs.  1
** when the file holds a picture (also when no memory was left to draw
** it); 0 when the name is no recording or the information file is
** missing, cannot be opened or is too short.  Changes the current folder
** to folder. */
int ReadScreenshot(const char *folder, const char *name);

/* Draws the thumbnail file thumbName of the Thumbs folder into the list
** window's thumbnail frame at its header's size and pixel type.  1 when
** the file opened with a header that fits the frame (the frame stays
** empty when no memory was left for the pixels); 0 when it is missing or
** its header is damaged.  Changes the current folder. */
int DrawThumbnail(const char *thumbName);

/* ---- MP3 screensaver (screensaver.cpp) ---------------------------------- */

extern dword scrsavertick; /* no fade step before this tick; 0: none */
extern int mp3isActive;    /* 1 while the MP3 screensaver is shown */
extern int mp3update;      /* 1: the started music file's tag is to be shown, 2: done */

/* Shows the dark screen over everything with three lines of text, and the
** logo when line1 is not empty; hides the firmware's playback bar and
** service status.  Sets mp3isActive; syncs. */
void DisplayMP3Screensaver(const char *line1, const char *line2, const char *line3);

/* Ends the screensaver and shows the firmware's two elements again; clears
** mp3isActive, mp3update and scrsavertick. */
void HideMP3Screensaver(void);

/* Starts the screensaver for a track that began to play: by mp3screensaver
** the simple screen with title, artist and album, or the dark screen on
** which title and artist fade in ten seconds later.  Keeps title and
** artist in mp3titel and mp3artist. */
void StartMP3Screensaver(const char *title, const char *artist, const char *album);

/* A music track of a play-all list began with the screensaver on: its
** tag is to be shown (mp3update 1). */
void ExpectMP3Tag(void);

/* Keeps title and artist of the track that began in mp3titel and
** mp3artist without showing the screensaver (the firmware's file list is
** open); the tag counts as shown (mp3update 2). */
void KeepMP3Tag(const char *title, const char *artist);

/* One step of the fading text of the extended screensaver; the idle
** processing calls it once scrsavertick has passed while mp3update is 0. */
void MP3ScreensaverFade(void);

#endif
