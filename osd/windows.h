/*
** The small windows over the picture or the list window: the confirmation
** dialog with its two buttons, the PIN prompt before a locked recording
** plays, the box that shows the progress of a background move, the two
** windows that inform without asking (the buffering notice and the
** extended information), and the link status box.  The shell and the link
** open, redraw and close them and handle their keys; what is drawn here
** depends only on the arguments and on the state they keep (the flags of
** the dialog's questions and of each window, the options, the play
** information, the count of downloads).  Each window's flag is written
** only by its own functions.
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

/* The questions the dialog asks, each with its flag, 1 while it is open. */
#define QUESTION_PLAYBACK 0   /* "Delete File?" over a running playback */
#define QUESTION_FILE 1       /* "Delete File?" over a file line of a folder view */
#define QUESTION_ENTRY 2      /* "Delete Entry?" over a quick-start line */
#define QUESTION_PEER 3       /* shutdown question for the linked receiver */
extern int dialog_a_isActive; /* "Delete File?" over a running playback */
extern int dialog_b_isActive; /* "Delete File?" over a file line of a folder view */
extern int dialog_c_isActive; /* "Delete Entry?" over a quick-start line */
extern int dialog_d_isActive; /* shutdown question for the linked receiver */
extern int dialogtoggle;      /* marked answer of the open confirmation: 1 yes, 0 no */

/* Shows the dialog with title and question, or redraws it when it is
** shown; yesSelected 1 marks "Yes" as the selected button, any other value
** "No".  The question asked over a running playback (dialog_a_isActive)
** shows how far the playback has come as a bar at the top of its body when
** deleteprogress is 1; the play information is fetched for it.  Leaves
** the firmware's normal screen handling; syncs. */
void DisplayDialogWindow(int yesSelected, const char *title, const char *question);

/* Closes the dialog, puts back the list pixels it covered, clears
** dialogtoggle and dialogisActive, syncs and gives the screen back to the
** firmware. */
void HideDialogWindow(void);

/* Asks question (QUESTION_...): sets its flag and shows the dialog with
** the question's title and text and the answer dialogtoggle marked, or
** redraws it when it is shown.  dialogtoggle is both what the dialog marks
** and what OK carries out: 1 "Yes", 0 "No", so that every question opens
** on "No". */
void AskQuestion(int question);

/* Swaps the marked answer (dialogtoggle) of the open question and draws
** it again. */
void ToggleAnswer(int question);

/* The question open over the list window: QUESTION_FILE, QUESTION_ENTRY
** or QUESTION_PEER, the first of them whose flag is set; -1 when none is
** open.  The playback's question does not count. */
int ListQuestion(void);

/* Clears the flag of question and closes the dialog (HideDialogWindow); a
** number that names no question clears no flag. */
void CloseQuestion(int question);

/* ---- PIN prompt (parental.cpp) ------------------------------------------ */

#define PIN_DIGITS 4 /* digits of a PIN */

extern int parentalisActive; /* 1 while the PIN prompt is shown */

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

extern int copyisActive; /* 1 while the move progress box is shown */

/* Shows the move box, or redraws it when it is shown: "File will be moved"
** over a bar of percent (0..99), or "Finished" for 100 and more.  Sets
** copyisActive; syncs. */
void DisplayCopyWindow(dword percent);

/* Deletes the move box, syncs and clears copyisActive. */
void HideCopyWindow(void);

/* ---- Information windows (infowindow.cpp) ------------------------------- */

#define TEXT_LINES 220 /* lines of the broken extended text */
#define LINE_SIZE 100  /* bytes of one line, with its NUL */

extern int showlines; /* lines on a page of the extended information, 9 */
extern int fullinfo;  /* 1 while the extended information is shown */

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
#define STATUS_DOWNLOADS 2    /* the running downloads (peerdownloads) */
#define STATUS_FINISHED 3     /* "Finished" */
#define STATUS_WAIT 4         /* "Please wait..." */
#define STATUS_BLASTER 5      /* "Send Blaster Signal" */
#define STATUS_BOX_HOLD 300   /* the box stays three seconds when shown for a while */

extern int peerdownloads; /* downloads from the peer running, as the link last counted */

/* The link notes here how many downloads from the peer run, whenever it
** counts them; the status box and the information panel show that. */
void NoteDownloads(int running);

extern int connectisActive; /* 1 while the link status box is shown */

/* Shows the link status box in the upper right corner, or redraws it,
** saying what kind (STATUS_...) names; any other kind shows an empty box.
** Sets connectisActive; syncs. */
void DisplayConnectWindow(int kind);

/* Closes the link status box if it is shown, puts back the list pixels it
** covered, syncs, clears connectisActive and the timer that closes it. */
void HideConnectWindow(void);

/* Shows the link status box saying kind, as DisplayConnectWindow, and
** arms its closing STATUS_BOX_HOLD ticks after the tick from. */
void DisplayConnectWindowAWhile(int kind, dword from);

/* The idle step of the box: closes it once the tick count now has passed
** the closing armed by DisplayConnectWindowAWhile, and disarms that. */
void ConnectWindowTimer(dword now);

#endif
