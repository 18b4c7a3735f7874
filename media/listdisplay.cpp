/*
** The list window's display: what it tells about the disk counted, then
** drawn.
**
** The drawing (osd/listwindow.cpp) reads only what the catalogue holds.
** One thing it shows comes from the disk at every display: the files of a
** selected folder line, which the information panel tells.  DisplayWindow
** counts them in the catalogue first, afresh for every display, so that a
** folder that gains or loses files while its line is shown says so at the
** next display, and hands the count to the drawing.  It lives here, above
** the drawing and the catalogue, because the file operations and the link
** display the window as well as the shell.
*/
#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"

void DisplayWindow(int sel) {
  int line = PanelFolderLine(sel);
  int files = 0;
  if (line >= 0) {
    char path[FOLDER_PATH_SIZE];
    FolderOfLine(&NewLastFiles[line], path, sizeof path);
    files = filelistisActive == AREA_PEER ? ExtFilesinFolder(path) : FilesinFolder(path);
  }
  DrawListWindow(sel, files);
}
