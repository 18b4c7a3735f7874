/*
** The rows of the settings page, which the list window shows in place of
** its lines while menuisActive is set.
**
** Each row is one option of settingsrows (base/options.cpp): its label
** on the left, the text of its current value on the right, and, on the
** selected row, the bar and the two arrows that say the left and right
** keys step it.  A row whose option has no effect in the current style is
** drawn grey.  The page shows WINDOW_LINES rows from offset on; the list
** window draws its title, scroll bar and footer around them.
*/
#include <assert.h>

#include "assets/assets.h"
#include "assets/images.h"
#include "base/base.h"
#include "osd/osd.h"

/* The value text of row for its option's current value; a row that shows
** the list's length has it formatted into number (size bytes). */
static const char *OptionValueText(const SettingsRow *row, char *number, int size) {
  if (row->showsLength) {
    TAP_SPrint(number, size, "%d", QuickStartLength());
    return number;
  }
  assert(row->max < ROW_VALUES);
  int v = *row->option;
  int text = v >= 0 && v <= row->max ? row->valueTexts[v] : row->otherText;
  return translations[text][lang];
}

void DrawSettingsRows(int selected) {
  for (int r = 0; r < WINDOW_LINES; r++) {
    int row = offset + r;
    if (row < 0 || row >= activeoptions) continue;
    const SettingsRow *settings = &settingsrows[row];
    const char *label = menuoptions[settings->label][lang];
    if (!label[0]) continue;
    char number[16];
    const char *value = OptionValueText(settings, number, sizeof number);
    if (row == selected) {
      TAP_Osd_PutGd(listregion, LIST_X, LIST_Y + LINE_PITCH * r, &_bluebarGd, 0);
      TAP_Osd_PutGd(listregion, 370, 106 + LINE_PITCH * r, &_pfeil_lGd, 0);
      TAP_Osd_PutGd(listregion, 640, 106 + LINE_PITCH * r, &_pfeil_rGd, 0);
    }
    dword colour = RowWithoutEffect(row) ? COLOR_Greyed : COLOR_Text;
    int y = 100 + LINE_PITCH * r + textoffset;
    FMA_PutString(listregion, 66, y, 370, label, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);
    FMA_PutString(listregion, 390, y, 654, value, colour, 0, &Arial_14, FIT_CUT, ALIGN_LEFT);
  }
}
