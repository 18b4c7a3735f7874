/*
** Three small windows over the picture or the list window: the
** confirmation dialog with its two buttons, the PIN prompt before a locked
** recording plays, and the box that shows the progress of a background
** move.  The event handler opens, redraws and closes them and handles
** their keys; what is drawn here depends only on the arguments and on the
** state the handler keeps (the dialog_x_isActive flags, the options and
** the play information).
**
** The dialog and the PIN prompt lie over the list window when it is shown
** and put its pixels back when they close (OpenRegion, CloseRegion); the
** move box saves nothing, since it is redrawn until it is closed and the
** list window repaints what it covered.
**
** Files: osd/dialog.cpp, osd/parental.cpp, osd/movebox.cpp,
** osd/connectbox.cpp.
*/
#ifndef KINOLANE_OSD_WINDOWS_H
#define KINOLANE_OSD_WINDOWS_H

#include "platform/tap.h"

/* ---- Confirmation dialog (dialog.cpp) ----------------------------------- */

extern int dialogisActive; /* 1 while the confirmation dialog is shown */

/* Shows the dialog with title and question, or redraws it when it is
** shown; yesSelected 1 marks "Yes" as the selected button, any other value
** "No".  The question asked over a running playback (dialog_a_isActive)
** shows how far the playback has come as a bar at the top of its body when
** deleteprogress is 1; the play information is fetched into myplayinfo for
** it.  Leaves the firmware's normal screen handling; syncs. */
void DisplayDialogWindow(int yesSelected, const char *title, const char *question);

/* Closes the dialog, puts back the list pixels it covered, clears
** dialogtoggle and dialogisActive, syncs and gives the screen back to the
** firmware. */
void HideDialogWindow(void);

/* ---- PIN prompt (parental.cpp) ------------------------------------------ */

/* Shows the PIN prompt, or redraws it when it is shown, in the firmware's
** own font: one mark per digit place, "*" for the entered digits (0..4)
** and "_" for the others; a negative entered shows the wrong-PIN message
** instead of the marks.  Sets parentalisActive, leaves the firmware's
** normal screen handling; syncs. */
void DisplayParentalWindow(int entered);

/* Closes the PIN prompt, puts back the list pixels it covered, syncs,
** gives the screen back to the firmware and clears parentalisActive. */
void HideParentalWindow(void);

/* ---- Move progress box (movebox.cpp) ------------------------------------ */

extern dword copytracepercentage; /* progress of the running move in percent */

/* Shows the move box, or redraws it when it is shown: "File will be moved"
** over a bar of percent (0..99), or "Finished" for 100 and more.  Sets
** copyisActive; syncs. */
void DisplayCopyWindow(dword percent);

/* Deletes the move box, syncs and clears copyisActive and
** copytracepercentage. */
void HideCopyWindow(void);

/* ---- Link status box (connectbox.cpp) ---------------------------------- */

/* Shows the link status box in the upper right corner, or redraws it: kind
** 0 "Connected", 1 "Disconnected", 2 the running downloads (lprocessnum),
** 3 "Finished", 4 "Please wait...", 5 "Send Blaster Signal", any other an
** empty box.  Sets connectisActive; syncs. */
void DisplayConnectWindow(int kind);

/* Closes the link status box if it is shown, puts back the list pixels it
** covered, syncs, clears connectisActive and hideconnecttick. */
void HideConnectWindow(void);

#endif
