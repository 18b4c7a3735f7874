/*
** The footer of the list window: a separator, the program's logo and the
** key hints, which are images with English and German wording.
**
** The hints follow what the keys can do at the moment: the settings page
** has its own; a quick-start line can be deleted from the list; a folder
** view can be sorted, and its file lines deleted, moved and reset, or, in
** the peer's list, downloaded and refreshed; while a move target is picked
** a folder line takes the file.  The second line names the keys of the
** selected line, a folder or a file.  German images are wider, so several
** of them sit further right.
*/
#include "assets/images.h"
#include "base/base.h"
#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "osd/windows.h"

#define FIRST_ROW 486
#define SECOND_ROW 511
#define SIDE_ROW 512 /* the smaller images beside the second row's image */

/* Puts the English or the German image of a hint at its language's x. */
static void Hint(int xEnglish, int xGerman, int y, const TYPE_GrData *english,
                 const TYPE_GrData *german) {
  if (lang == 2)
    TAP_Osd_PutGd(listregion, xGerman, y, german, 0);
  else
    TAP_Osd_PutGd(listregion, xEnglish, y, english, 0);
}

void DrawFooter(void) {
  TAP_Osd_DrawRectangle(listregion, 51, 480, 613, 2, 1, COLOR_Frame);
  TAP_Osd_PutGd(listregion, 493, 486, &_kllogoGd, 0);
  TAP_Osd_FillBox(listregion, 0, 482, 480, 50, COLOR_Background);

  if (menuisActive) {
    Hint(55, 55, FIRST_ROW, &_submenu_enGd, &_submenuGd);
    return;
  }
  /* A selection outside the lines (the waiting notice) has no line to
  ** offer keys for. */
  const ListEntry *e = SelectedLine(maxfiles);
  if (!e) {
    if (filelistisActive == AREA_PEER && blasteripaddress[0] && !peerconnected)
      TAP_Osd_PutGd(listregion, 55, FIRST_ROW, &_blasterGd, 0);
    return;
  }
  int area = filelistisActive;
  int folder = IsFolderLine(e);
  if (area == 0) {
    Hint(55, 55, FIRST_ROW, &_del_enGd, &_del_deGd);
  } else {
    Hint(55, 55, FIRST_ROW, &_sort_enGd, &_sort_deGd);
    if (!folder && e->kind != ENTRY_RECORDING_NOW && area <= AREA_MUSIC) {
      Hint(113, 155, FIRST_ROW, &_del_short_enGd, &_del_short_deGd);
      if (!moveisActive) {
        Hint(216, 277, FIRST_ROW, &_move_enGd, &_move_deGd);
        if (area <= AREA_MEDIA) Hint(282, 388, FIRST_ROW, &_resetGd, &_resetGd);
      }
    } else if (!folder && area == AREA_PEER) {
      Hint(113, 155, FIRST_ROW, &_downloadGd, &_downloadGd);
      Hint(209, 251, FIRST_ROW, &_refreshGd, &_refreshGd);
    } else if (folder && moveisActive) {
      Hint(113, 155, FIRST_ROW, &_move_to_enGd, &_move_to_deGd);
    }
  }

  if (folder) {
    if (area == AREA_MUSIC && e->kind == ENTRY_FOLDER)
      Hint(55, 55, SECOND_ROW, &_menu_foldermp3_enGd, &_menu_foldermp3_deGd);
    else
      Hint(55, 55, SECOND_ROW, &_menu_folder_enGd, &_menu_folder_deGd);
    if (area == AREA_PEER) {
      Hint(304, 368, SIDE_ROW, &_shutdownGd, &_shutdownGd);
      Hint(113, 155, FIRST_ROW, &_refreshGd, &_refreshGd);
    }
  } else {
    Hint(55, 55, SECOND_ROW, &_menu_file_enGd, &_menu_file_deGd);
    if (area == AREA_PEER)
      Hint(290, 373, SIDE_ROW, &_shutdownGd, &_shutdownGd);
    else if (e->kind == ENTRY_RECORDING)
      Hint(290, 373, SIDE_ROW, &_infoGd, &_infoGd);
  }
}
