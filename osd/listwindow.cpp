/*
** The main list window: the quick-start list, the folder views and the
** settings page in one full-screen region.
**
** Only the window's state and its two entry points live here so far; the
** drawing comes with the list window itself.  Until then the window never
** opens: DisplayWindow and HideWindow leave the screen as it is.
*/
#include "osd/osd.h"

int isActive;     /* 1 while the list window is shown */
int menuisActive; /* 1 while it shows the settings page */
int selecteditem; /* selected line */
int offset;       /* first line shown */

void DisplayWindow(int sel) { (void)sel; }

void HideWindow(void) {}
