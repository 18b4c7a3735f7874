/*
** The small windows over the picture or the list window: the confirmation
** dialog with its two buttons, the PIN prompt before a locked recording
** plays, the box that shows the progress of a background move, the two
** windows that inform without asking (the buffering notice and the
** extended information), and the link status box.  The shell and the link
** open, redraw and close them and handle their keys; what is drawn here
** depends only on the arguments and on the state they keep (the
** dialog_x_isActive flags, the options, the play information, the count
** of downloads).
**
** All but the move box lie over the list window when it is shown and put
** its pixels back when they close (OpenRegion, CloseRegion); the move box
** saves nothing, since it is redrawn until it is closed and the list
** window repaints what it covered.
**
** Files: osd/dialog.cpp (the dialog), osd/parental.cpp (the PIN prompt),
** osd/movebox.cpp (the move box), osd/infowindow.cpp (the buffering notice
** and the extended information), osd/connectbox.cpp (the link status box).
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

#define PIN_DIGITS 4 /* digits of a PIN */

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

/* ---- Information windows (infowindow.cpp) ------------------------------- */

#define TEXT_LINES 220 /* lines of the broken extended text */
#define LINE_SIZE 100  /* bytes of one line, with its NUL */

extern int infoisActive;                  /* 1 while the buffering notice is shown */
extern char lines[TEXT_LINES][LINE_SIZE]; /* the broken extended text */
extern int showlines;                     /* lines on a page of the extended information, 9 */

/* Shows the buffering notice, or redraws it, with percent (0..100) blocks
** of its bar.  Leaves the firmware's normal screen handling; syncs. */
void DisplayInfoWindow(int percent);

/* Closes the buffering notice, puts back the list pixels it covered, syncs
** and gives the screen back to the firmware. */
void HideInfoWindow(void);

/* Breaks text at its blanks into lines narrower than 486 Arial_12B pixels;
** a word ending in a line feed ends its line.  At most TEXT_LINES lines;
** the words after them are dropped.  Overwrites the blanks of text.
** Returns the index of the last line used. */
int texttolines(char *text);

/* Shows the extended information window, or redraws it, with the four
** header texts and the page of text that starts at line first.  Breaks
** text with texttolines.  Returns 0 when the whole text fits on one page,
** first + LAST_PAGE when this page is its last, else the first line of the
** next page.  Sets fullinfo; syncs. */
#define LAST_PAGE 1000 /* added to a page value when that page is the last */
int DisplayExtInfo(int first, char *text, const char *title, const char *subtitle,
                   const char *line3, const char *line4);

/* Closes the extended information window, puts back the list pixels it
** covered, syncs and clears fullinfo. */
void HideExtInfo(void);

/* ---- Link status box (connectbox.cpp) ----------------------------------- */

/* What the link status box says. */
#define STATUS_CONNECTED 0    /* "Connected" */
#define STATUS_DISCONNECTED 1 /* "Disconnected" */
#define STATUS_DOWNLOADS 2    /* the running downloads (lprocessnum) */
#define STATUS_FINISHED 3     /* "Finished" */
#define STATUS_WAIT 4         /* "Please wait..." */
#define STATUS_BLASTER 5      /* "Send Blaster Signal" */

/* Shows the link status box in the upper right corner, or redraws it,
** saying what kind (STATUS_...) names; any other kind shows an empty box.
** Sets connectisActive; syncs. */
void DisplayConnectWindow(int kind);

/* Closes the link status box if it is shown, puts back the list pixels it
** covered, syncs, clears connectisActive and hideconnecttick. */
void HideConnectWindow(void);

#endif
