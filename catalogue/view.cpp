/*
** Where the user stands in the lists: the current list (the quick-start
** list or the folder view of an area), its open folder, the selected line,
** and the selection and folder each list showed last, so that coming back
** to a list finds it as it was left.
**
** This is catalogue state, not the window's: the quick-start list's reading
** selects its first line, the folder views list what openfolder names, and
** the shell, the file operations and the link change lists and selections
** without a window being involved.  The list window (osd/listwindow.cpp)
** draws from it and keeps its own flags (shown, settings page, move mode,
** paging) itself.
*/
#include <assert.h>
#include <string.h>

#include "catalogue/catalogue.h"

int selecteditem;                           /* selected line; -1 for the waiting notice */
int prevselected;                           /* selection last shown in the quick-start list */
int filelistisActive;                       /* 0 quick-start list, 1..4 folder view of an area */
char openfolder[FOLDER_PATH_SIZE];          /* folder of the current folder view */
int prevfldataselected;                     /* selection last shown in area 1 */
int prevflmediaselected;                    /* selection last shown in area 2 */
int prevflmp3selected;                      /* selection last shown in area 3 */
int prevflextselected;                      /* selection last shown in area 4 */
char prevdataopenfolder[FOLDER_PATH_SIZE];  /* folder last shown in area 1 */
char prevmediaopenfolder[FOLDER_PATH_SIZE]; /* folder last shown in area 2 */
char prevmp3openfolder[FOLDER_PATH_SIZE];   /* folder last shown in area 3 */
char prevextopenfolder[FOLDER_PATH_SIZE];   /* folder last shown in area 4 */

void SelectLine(int n) { selecteditem = n; }

void OpenFolder(const char *folder) {
  /* A folder passed back in is already there; copying it onto itself
  ** would overlap. */
  if (folder == openfolder) return;
  size_t n = strnlen(folder, sizeof openfolder - 1);
  memcpy(openfolder, folder, n);
  openfolder[n] = 0;
}

void OpenArea(int area, const char *folder) {
  assert(area >= AREA_QUICKSTART && area <= AREA_PEER);
  filelistisActive = area;
  if (folder) OpenFolder(folder);
}

void RememberQuickStartLine(int sel) { prevselected = sel; }

void RememberSelection(int sel) {
  if (filelistisActive == AREA_RECORDINGS) {
    prevfldataselected = sel;
    strcpy(prevdataopenfolder, openfolder);
  } else if (filelistisActive == AREA_MEDIA) {
    prevflmediaselected = sel;
    strcpy(prevmediaopenfolder, openfolder);
  } else if (filelistisActive == AREA_MUSIC) {
    prevflmp3selected = sel;
    strcpy(prevmp3openfolder, openfolder);
  } else if (filelistisActive == AREA_PEER) {
    prevflextselected = sel;
    strcpy(prevextopenfolder, openfolder);
  } else {
    RememberQuickStartLine(sel);
  }
}

void ForgetAreaSelection(int area) {
  assert(area >= AREA_RECORDINGS && area <= AREA_PEER);
  if (area == AREA_RECORDINGS) prevfldataselected = 0;
  if (area == AREA_MEDIA) prevflmediaselected = 0;
  if (area == AREA_MUSIC) prevflmp3selected = 0;
  if (area == AREA_PEER) prevflextselected = 0;
}

ListEntry *SelectedLine(int lines) {
  assert(lines <= LIST_LINES);
  if (selecteditem < 0 || selecteditem >= lines) return 0;
  return &NewLastFiles[selecteditem];
}
