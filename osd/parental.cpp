/*
** The PIN prompt asked before a locked recording plays.  The event handler
** keeps the digits and compares them with the receiver's PIN; this window
** only shows how many have been typed, or that the PIN was wrong.  Unlike
** every other window it draws its texts in the firmware's own font, so
** that it looks like the firmware's own PIN requests.
*/
#include <assert.h>

#include "assets/assets.h"
#include "osd/osd.h"
#include "osd/windows.h"

int parentalisActive; /* 1 while the PIN prompt is shown */

#define PARENTAL_X 180
#define PARENTAL_Y 212
#define PARENTAL_W 360
#define PARENTAL_H 155

/* Firmware font sizes used here. */
#define FONT_SMALL 0
#define FONT_MEDIUM 1

/* A text of the prompt in the firmware's font: back colour 0, font type 0,
** no dots. */
static void PutText(dword x, dword y, dword maxX, const char *text, dword colour, byte size,
                    byte align) {
  TAP_Osd_PutS(parentalregion, x, y, maxX, text, colour, 0, 0, size, 0, align);
}

void DisplayParentalWindow(int entered) {
  assert(entered <= PIN_DIGITS);
  TAP_ExitNormal();
  if (!parentalisActive)
    parentalregion = OpenRegion(PARENTAL_X, PARENTAL_Y, PARENTAL_W, PARENTAL_H);

  TAP_Osd_Draw3dBoxFill(parentalregion, 0, 0, PARENTAL_W, 36, COLOR_Edge, COLOR_Edge,
                        COLOR_TitleFill);
  PutText(0, 7, PARENTAL_W, translations[TEXT_PIN_REQUIRED][lang], COLOR_Title, FONT_MEDIUM,
          ALIGN_CENTER);
  TAP_Osd_Draw3dBoxFill(parentalregion, 0, 34, PARENTAL_W, 121, COLOR_Edge, COLOR_Edge,
                        COLOR_BodyFill);
  PutText(0, 55, PARENTAL_W, translations[TEXT_ENTER_PIN][lang], COLOR_Body, FONT_SMALL,
          ALIGN_CENTER);

  if (entered < 0) {
    PutText(0, 90, PARENTAL_W, translations[TEXT_PIN_WRONG][lang], COLOR_Body, FONT_SMALL,
            ALIGN_CENTER);
  } else {
    for (int i = 0; i < PIN_DIGITS; i++)
      PutText(115 + 40 * i, 110, 300, i < entered ? "*" : "_", COLOR_White, FONT_MEDIUM,
              ALIGN_LEFT);
  }

  parentalisActive = 1;
  TAP_Osd_Sync();
}

void HideParentalWindow(void) {
  CloseRegion(parentalregion, PARENTAL_X, PARENTAL_Y, PARENTAL_W, PARENTAL_H);
  parentalregion = 0;
  TAP_Osd_Sync();
  TAP_EnterNormal();
  parentalisActive = 0;
}
