/*
** The keys of the extended information window: the info key opens it over
** a recording's line and pages on, down and up page, Exit closes it.  The
** information file is read again for every page, since breaking the text
** into lines splits it in place.
*/
#include <string.h>

#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "shell/shell.h"

static int moreinfo; /* the page value DisplayExtInfo returned last */

/* Reads the selected line's information and shows the page at first. */
static void ShowPage(int first) {
  static char service[INFO_TEXT_SIZE], title[INFO_TEXT_SIZE], description[INFO_TEXT_SIZE];
  static char durationText[INFO_TEXT_SIZE], dateText[INFO_TEXT_SIZE], extText[EXTINFO_TEXT_SIZE];
  const ListEntry *e = SelectedLine(maxfiles);
  if (!e) return;
  ReadExtInfo(e->folder, e->fileName, service, title, description, durationText, dateText, extText);
  char when[2 * INFO_TEXT_SIZE];
  TAP_SPrint(when, sizeof when, "%s  %s", dateText, durationText);
  moreinfo = DisplayExtInfo(first, extText, title, description, service, when);
}

void OpenExtInfo(void) { ShowPage(0); }

void ExtInfoKey(dword key) {
  int m = moreinfo;
  switch (key) {
    case RKEY_Info:
      if (m == 0 || m >= LAST_PAGE)
        HideExtInfo();
      else
        ShowPage(m);
      break;
    case RKEY_Down:
      ShowPage(m >= LAST_PAGE ? m - LAST_PAGE : m);
      break;
    case RKEY_Up:
      if (m >= LAST_PAGE)
        ShowPage(m - showlines - LAST_PAGE);
      else if (m <= showlines)
        ShowPage(0);
      else
        ShowPage(m - 2 * showlines);
      break;
    case RKEY_Exit:
      HideExtInfo();
      break;
    default:
      break;
  }
}
