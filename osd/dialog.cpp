/*
** The confirmation dialog: a title, a question and the buttons "Yes" and
** "No" in a small window in the middle of the screen.  It asks before a
** file, a quick-start entry or the linked receiver is done away with; the
** event handler moves the selection by redrawing it.  Asked over a running
** playback it can also show how far that playback has come, so that the
** user sees what part of the file would be lost.
*/
#include <assert.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "osd/osd.h"
#include "osd/windows.h"

static int dialogisActive; /* 1 while the confirmation dialog is shown */
int dialog_a_isActive;     /* delete question over a running playback */
int dialog_b_isActive;     /* delete question over a file line of a folder view */
int dialog_c_isActive;     /* delete question over a quick-start line */
int dialog_d_isActive;     /* shutdown question for the linked receiver */
int dialogtoggle;          /* marked answer of the open confirmation: 1 yes */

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
  TYPE_PlayInfo info;
  TAP_Hdd_GetPlayInfo(&info);
  dword position = info.currentBlock;
  dword total = info.totalBlock;
  int playing = IsPlaying(info.playMode);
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

/* The flag of question, 0 for a number that names none. */
static int *QuestionFlag(int question) {
  switch (question) {
    case QUESTION_PLAYBACK:
      return &dialog_a_isActive;
    case QUESTION_FILE:
      return &dialog_b_isActive;
    case QUESTION_ENTRY:
      return &dialog_c_isActive;
    case QUESTION_PEER:
      return &dialog_d_isActive;
    default:
      return 0;
  }
}

/* Draws question with the marked answer dialogtoggle. */
static void DrawQuestion(int question) {
  assert(lang == 0 || lang == LANG_GERMAN);
  int title = TEXT_DELETE_FILE, text = TEXT_ARE_YOU_SURE;
  if (question == QUESTION_ENTRY) title = TEXT_DELETE_ENTRY;
  if (question == QUESTION_PEER) {
    title = TEXT_DUPLINK;
    text = TEXT_SHUTDOWN_PEER;
  }
  DisplayDialogWindow(dialogtoggle, translations[title][lang], translations[text][lang]);
}

void AskQuestion(int question) {
  int *flag = QuestionFlag(question);
  assert(flag);
  *flag = 1;
  DrawQuestion(question);
}

void ToggleAnswer(int question) {
  dialogtoggle = dialogtoggle == 0 ? 1 : 0;
  DrawQuestion(question);
}

int ListQuestion(void) {
  if (dialog_b_isActive) return QUESTION_FILE;
  if (dialog_c_isActive) return QUESTION_ENTRY;
  if (dialog_d_isActive) return QUESTION_PEER;
  return -1;
}

void CloseQuestion(int question) {
  int *flag = QuestionFlag(question);
  if (flag) *flag = 0;
  HideDialogWindow();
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
