/*
** The two windows that inform without asking: the buffering notice with
** its block bar, shown while a recording of the linked receiver is fetched
** before it plays, and the extended information window with the long
** description of a recording, broken into lines and paged nine lines at a
** time.
*/
#include <string.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "osd/osd.h"
#include "osd/windows.h"

static int infoisActive;                  /* 1 while the buffering notice is shown */
static char lines[TEXT_LINES][LINE_SIZE]; /* the broken extended text */
int showlines = 9;                        /* lines on a page of the extended information */
int fullinfo;                             /* 1 while the extended information is shown */

#define NOTICE_X 180
#define NOTICE_Y 212
#define NOTICE_W 360
#define NOTICE_H 155

#define EXT_X 90
#define EXT_Y 73
#define EXT_W 540
#define EXT_H 435

#define LINE_WIDTH 486 /* a line stays narrower than this, in Arial_12B pixels */
#define COLOR_TextField 0xff5b5b5bu
#define COLOR_Header 0xffaaaaaau
#define COLOR_PageCounter 0xff98fb98u
#define COLOR_BarFrame 0xfffafafau

void DisplayInfoWindow(int percent) {
  TAP_ExitNormal();
  if (!infoisActive) playinforegion = OpenRegion(NOTICE_X, NOTICE_Y, NOTICE_W, NOTICE_H);
  TAP_Osd_Draw3dBoxFill(playinforegion, 0, 0, NOTICE_W, 36, COLOR_Edge, COLOR_Edge,
                        COLOR_TitleFill);
  FMA_PutString(playinforegion, 0, 5 + textoffset, NOTICE_W, translations[TEXT_NOTICE][lang],
                COLOR_Title, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);
  TAP_Osd_Draw3dBoxFill(playinforegion, 0, 34, NOTICE_W, 121, COLOR_Edge, COLOR_Edge,
                        COLOR_BodyFill);
  FMA_PutString(playinforegion, 0, 50 + textoffset, NOTICE_W, translations[TEXT_BUFFERING][lang],
                COLOR_Body, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);
  TAP_Osd_Draw3dBoxFill(playinforegion, 28, 100, 302, 24, COLOR_Edge, COLOR_Edge, COLOR_BarFrame);
  /* The frame holds 100 blocks; more would draw over its edge. */
  if (percent > 100) percent = 100;
  for (int i = 0; i < percent; i++) TAP_Osd_PutGd(playinforegion, 30 + 3 * i, 102, &_progressGd, 0);
  infoisActive = 1;
  TAP_Osd_Sync();
}

void HideInfoWindow(void) {
  CloseRegion(playinforegion, NOTICE_X, NOTICE_Y, NOTICE_W, NOTICE_H);
  playinforegion = 0;
  TAP_Osd_Sync();
  TAP_EnterNormal();
  infoisActive = 0;
}

/* Appends word to line, after a blank unless the line is empty; a line
** holds LINE_SIZE - 1 characters and a longer one is cut there. */
static void AppendWord(char *line, const char *word) {
  size_t used = strlen(line);
  if (used && used + 1 < LINE_SIZE) line[used++] = ' ';
  size_t n = strlen(word);
  if (used + n >= LINE_SIZE) n = LINE_SIZE - 1 - used;
  memcpy(line + used, word, n);
  line[used + n] = 0;
}

int texttolines(char *text) {
  int i = 0;
  dword w = 0;
  lines[0][0] = 0;
  char *p = text;
  while (i < TEXT_LINES) {
    while (*p == ' ') p++;
    if (!*p) break;
    char *word = p;
    while (*p && *p != ' ') p++;
    if (*p) *p++ = 0; /* the text is split in place */
    size_t length = strlen(word);
    dword ww = FM_GetStringWidth(word, &Arial_12B);
    if (ww + w < LINE_WIDTH) {
      AppendWord(lines[i], word);
      w = FM_GetStringWidth(lines[i], &Arial_12B);
    } else {
      if (i + 1 >= TEXT_LINES) break; /* a 221st line is not started */
      i++;
      lines[i][0] = 0;
      AppendWord(lines[i], word);
      w = ww;
    }
    if (word[length - 1] == '\n') {
      if (i + 1 >= TEXT_LINES) break;
      i++;
      lines[i][0] = 0;
      w = 0;
    }
  }
  for (int k = i + 1; k < TEXT_LINES; k++) lines[k][0] = 0;
  return i;
}

int DisplayExtInfo(int first, char *text, const char *title, const char *subtitle,
                   const char *line3, const char *line4) {
  if (!fullinfo) extinforegion = OpenRegion(EXT_X, EXT_Y, EXT_W, EXT_H);
  TAP_Osd_Draw3dBoxFill(extinforegion, 0, 0, EXT_W, 36, COLOR_Edge, COLOR_Edge, COLOR_TitleFill);
  TAP_Osd_Draw3dBoxFill(extinforegion, 0, 34, EXT_W, 401, COLOR_Edge, COLOR_Edge, COLOR_BodyFill);
  TAP_Osd_FillBox(extinforegion, 10, 202, 520, 224, COLOR_TextField);
  FMA_PutString(extinforegion, 11, 7, 515, title, COLOR_Title, 0, &Arial_14, FIT_DOTS, ALIGN_LEFT);
  FMA_PutString(extinforegion, 11, 44, 515, subtitle, COLOR_Text, 0, &Arial_14, FIT_DOTS,
                ALIGN_LEFT);
  FMA_PutString(extinforegion, 16, 72, 515, line3, COLOR_Header, 0, &Arial_12B, FIT_DOTS,
                ALIGN_LEFT);
  FMA_PutString(extinforegion, 11, 95, 515, line4, COLOR_Header, 0, &Arial_12B, FIT_DOTS,
                ALIGN_LEFT);

  int n = 0, drawn = 0;
  if (strlen(text) < 2) {
    FMA_PutString(extinforegion, 25, 212, 515, translations[TEXT_NO_EXTENDED_INFO][lang],
                  COLOR_White, 0, &Arial_12B, FIT_CUT, ALIGN_LEFT);
  } else {
    n = texttolines(text);
    for (int k = first; k >= 0 && k <= n && drawn < showlines; k++, drawn++)
      FMA_PutString(extinforegion, 25, 212 + 23 * drawn, 515, lines[k], COLOR_White, 0, &Arial_12B,
                    FIT_CUT, ALIGN_LEFT);
  }

  char counter[32];
  TAP_SPrint(counter, sizeof counter, "%d/%d", first / showlines + 1, n / showlines + 1);
  FMA_PutString(extinforegion, 480, 7, 530, counter, COLOR_PageCounter, 0, &Arial_14, FIT_CUT,
                ALIGN_RIGHT);
  TAP_Osd_Sync();
  fullinfo = 1;
  if (n < showlines) return 0;
  if (n < first + showlines) return first + LAST_PAGE;
  return first + drawn;
}

void HideExtInfo(void) {
  CloseRegion(extinforegion, EXT_X, EXT_Y, EXT_W, EXT_H);
  extinforegion = 0;
  TAP_Osd_Sync();
  fullinfo = 0;
}
