/*
** The confirmation dialog: a title, a question and the buttons "Yes" and
** "No" in a small window in the middle of the screen.  It asks before a
** file, a quick-start entry or the linked receiver is done away with; the
** event handler moves the selection by redrawing it.  Asked over a running
** playback it can also show how far that playback has come, so that the
** user sees what part of the file would be lost.
*/
#include "assets/assets.h"
#include "assets/images.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "shell/shell.h"

static int dialogisActive; /* 1 while the confirmation dialog is shown */

#define DIALOG_X 180
#define DIALOG_Y 212
#define DIALOG_W 360
#define DIALOG_H 155

#define PROGRESS_W 358 /* pixels of the full playback bar */

/* The shaded bar, one colour per row from its top (y 35) down. */
static const dword progressShade[7] = {0xff787878, 0xffc0c0c0, 0xffffffff, 0xffe6e6e6,
                                       0xffc0c0c0, 0xffc0c0c0, 0xff787878};

/* The strip at the top of the body box with the playback's position. */
static void DrawPlaybackProgress(void) {
  TAP_Osd_Draw3dBoxFill(dialogregion, 0, 34, DIALOG_W, 9, COLOR_Edge, COLOR_Edge, COLOR_Background);
  TAP_Hdd_GetPlayInfo(&myplayinfo);
  dword position = myplayinfo.currentBlock;
  dword total = myplayinfo.totalBlock;
  int playing = IsPlaying(myplayinfo.playMode);
  if (!playing || position == 0 || total == 0) return;
  /* 64 bits, since the block count times the bar width passes 32 bits for
  ** long recordings; a position past the end fills the strip and no more. */
  uint64_t n = (uint64_t)position * PROGRESS_W / total;
  if (n > PROGRESS_W) n = PROGRESS_W;
  for (dword x = 1; x <= n; x++)
    for (int row = 0; row < 7; row++)
      TAP_Osd_PutPixel(dialogregion, x, 35 + row, progressShade[row]);
}

void DisplayDialogWindow(int yesSelected, const char *title, const char *question) {
  TAP_ExitNormal();
  if (!dialogisActive) dialogregion = OpenRegion(DIALOG_X, DIALOG_Y, DIALOG_W, DIALOG_H);

  TAP_Osd_Draw3dBoxFill(dialogregion, 0, 0, DIALOG_W, 36, COLOR_Edge, COLOR_Edge, COLOR_TitleFill);
  FMA_PutString(dialogregion, 0, 5 + textoffset, DIALOG_W, title, COLOR_Title, 0, &Arial_14,
                FIT_CUT, ALIGN_CENTER);
  TAP_Osd_Draw3dBoxFill(dialogregion, 0, 34, DIALOG_W, 121, COLOR_Edge, COLOR_Edge, COLOR_BodyFill);
  FMA_PutString(dialogregion, 0, 65 + textoffset, DIALOG_W, question, COLOR_Body, 0, &Arial_14,
                FIT_CUT, ALIGN_CENTER);

  if (deleteprogress == 1 && dialog_a_isActive == 1) DrawPlaybackProgress();

  int yes = yesSelected == 1;
  TAP_Osd_PutGd(dialogregion, yes ? 60 : 200, 120, &_selectGd, 0);
  TAP_Osd_FillBox(dialogregion, yes ? 200 : 60, 120, 100, 25, COLOR_ButtonBack);
  FMA_PutString(dialogregion, 60, 120 + textoffset, 160, translations[TEXT_YES][lang],
                yes ? COLOR_ButtonBack : COLOR_White, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);
  FMA_PutString(dialogregion, 200, 120 + textoffset, 300, translations[TEXT_NO][lang],
                yes ? COLOR_White : COLOR_ButtonBack, 0, &Arial_14, FIT_CUT, ALIGN_CENTER);

  dialogisActive = 1;
  TAP_Osd_Sync();
}

void HideDialogWindow(void) {
  CloseRegion(dialogregion, DIALOG_X, DIALOG_Y, DIALOG_W, DIALOG_H);
  dialogregion = 0;
  /* The pause display under the dialog: its picture fills the hole again. */
  if (pauseisActive) RedrawPause();
  TAP_Osd_Sync();
  TAP_EnterNormal();
  dialogtoggle = 0;
  dialogisActive = 0;
}
