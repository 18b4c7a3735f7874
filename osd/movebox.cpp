/*
** The move progress box: while a file is moved in the background a small
** box in the upper right corner shows "File will be moved" over a thin
** bar, and "Finished" at the end.  It leaves the picture and the
** firmware's displays alone and may stand over the list window or not.
*/
#include "assets/assets.h"
#include "osd/osd.h"
#include "osd/windows.h"

int copyisActive; /* 1 while the move progress box is shown */

#define COPY_W 200
#define COPY_H 30

#define BAR_X 20
#define BAR_Y 21
#define BAR_W 160
#define BAR_H 3
#define COLOR_MoveBar 0xffd8720fu /* the filled part of the bar */

void DisplayCopyWindow(dword percent) {
  /* Nothing under it is saved: the box stays until the move ends, and the
  ** list window repaints itself whole. */
  if (!copyisActive) copyregion = TAP_Osd_Create(470, 40, COPY_W, COPY_H, 0, 2);

  TAP_Osd_Draw3dBoxFill(copyregion, 0, 0, COPY_W, COPY_H, COLOR_Edge, COLOR_Edge, COLOR_TitleFill);
  if (percent >= 100) {
    FMA_PutString(copyregion, 0, 5 + textoffset, COPY_W, translations[TEXT_FINISHED][lang],
                  COLOR_Body, 0, &Arial_10B, FIT_CUT, ALIGN_CENTER);
  } else {
    TAP_Osd_FillBox(copyregion, BAR_X, BAR_Y, BAR_W, BAR_H, COLOR_Edge);
    FMA_PutString(copyregion, 0, 2 + textoffset, COPY_W,
                  translations[TEXT_FILE_WILL_BE_MOVED][lang], COLOR_Body, 0, &Arial_10B, FIT_CUT,
                  ALIGN_CENTER);
    /* (percent + 1) * 1.6 truncated, in integers: 1 % shows 3 pixels, 99 %
    ** the whole track.  No floating point: the receiver may have no FPU. */
    if (percent != 0) {
      dword w = (percent + 1) * 16 / 10;
      TAP_Osd_FillBox(copyregion, BAR_X, BAR_Y, w, BAR_H, COLOR_MoveBar);
    }
  }

  copyisActive = 1;
  TAP_Osd_Sync();
}

void HideCopyWindow(void) {
  TAP_Osd_Delete(copyregion);
  copyregion = 0;
  TAP_Osd_Sync();
  copyisActive = 0;
}
