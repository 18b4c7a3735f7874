/*
** The plug-in's built-in assets: the six bitmap fonts and the two tables
** of user-interface texts.
**
** The fonts are generated into the build from TrueType outlines (one
** KitFont per size, see platform/kit.h); the text tables live in
** assets/texts.cpp.  Every text is ISO-8859-1, the code page of the fonts.
** A text is chosen by its row and by `lang` (shell/shell.h): column 0 holds
** English, column 2 German, column 1 is empty in every row.
*/
#ifndef KINOLANE_ASSETS_ASSETS_H
#define KINOLANE_ASSETS_ASSETS_H

#include "platform/kit.h"

/* The fonts, by line height: 14, 16, 19, 22, 55 and 29 pixels. */
extern const KitFont Arial_8B, Arial_10B, Arial_12B, Arial_14, Title_30B, Arial_18B;

#define TEXT_COLUMNS 3      /* English, unused, German */
#define TEXT_SIZE 256       /* bytes of one column, with its NUL */
#define TRANSLATION_ROWS 69 /* rows of translations */
#define MENUOPTION_ROWS 14  /* rows of menuoptions: one per settings row */

/* Every language-dependent text of the windows; "text N" is
** translations[N][lang]. */
extern const char translations[TRANSLATION_ROWS][TEXT_COLUMNS][TEXT_SIZE];

/* The rows of translations, by what they say. */
#define TEXT_PLAYLIST_TITLE 0 /* the title of the play list view */
#define TEXT_SETTINGS 1       /* the settings page's title */
#define TEXT_ENABLED 2
#define TEXT_DISABLED 3
#define TEXT_YES 4
#define TEXT_NO 5
#define TEXT_DELETE_FILE 6 /* "Delete File?" */
#define TEXT_ARE_YOU_SURE 7
#define TEXT_STOP_KEY 8
#define TEXT_BLUE_KEY 9
#define TEXT_HOLD_PUSH 10
#define TEXT_PUSH_HOLD 11
#define TEXT_SAT_KEY 12
#define TEXT_PERCENTAGE 13
#define TEXT_PROGRESSBAR_UNICOLOR 14
#define TEXT_DELETE_ENTRY 15 /* "Delete Entry?" */
#define TEXT_SIMPLE 16
#define TEXT_EXTENDED 17
#define TEXT_UNKNOWN 18
#define TEXT_PROGRESS 19
#define TEXT_LAST_VIEWED 20
#define TEXT_PROGRESSBAR_MULTICOLOR 21
#define TEXT_MIN 22
#define TEXT_SEC 23
#define TEXT_MEDIAFILE 24
#define TEXT_FILETYPE 25
#define TEXT_RESOLUTION 26
#define TEXT_FOLDER 27
#define TEXT_RECORDED_PROGRAMS 28 /* plural; the English wording is the singular's */
#define TEXT_MEDIAFILES 29
#define TEXT_PARENT_FOLDER 30
#define TEXT_RECORDED_PROGRAM 31
#define TEXT_STORE 32
#define TEXT_IGNORE 33
#define TEXT_CHOOSE_TARGET 34
#define TEXT_QUICKSTARTLIST 35
#define TEXT_FILELIST 36
#define TEXT_HIGHLIGHT_LINE 37
#define TEXT_DISPLAY_SYMBOL 38
#define TEXT_PREVIOUS_LIST 39
#define TEXT_HIGHLIGHT_IN_COLOR 40
#define TEXT_SYMBOL_IN_COLOR 41
#define TEXT_PLAYLIST 42 /* a music play list; the English wording is the title's */
#define TEXT_ENTRIES 43
#define TEXT_MP3_FILES 44
#define TEXT_INVALID 45
#define TEXT_NOTICE 46
#define TEXT_PLEASE_WAIT 47
#define TEXT_FILE_WILL_BE_MOVED 48
#define TEXT_FINISHED 49
#define TEXT_NO_EXTENDED_INFO 50
#define TEXT_DUPLINK 51
#define TEXT_BUFFERING 52
#define TEXT_PLAYLIST_DENIED 53
#define TEXT_TO_SAVE_CIPLUS 54 /* the second line of "Playlist denied" */
#define TEXT_CONNECTED 55
#define TEXT_DISCONNECTED 56
#define TEXT_ACTIVE_DOWNLOADS 57
#define TEXT_SHUTDOWN_PEER 58
#define TEXT_NOT_CONNECTED 59
#define TEXT_SEND_BLASTER 60
#define TEXT_PIN_REQUIRED 61
#define TEXT_ENTER_PIN 62
#define TEXT_PIN_WRONG 63
#define TEXT_FREE 64
#define TEXT_WRITE_FAILED 65    /* a file could not be written; "%s" is its name */
#define TEXT_DOWNLOAD_FAILED 66 /* a download that ended short; "%s" is its name */
#define TEXT_READ_FAILED 67     /* a settings file could not be read; "%s" is its name */
#define TEXT_MOVE_FAILED 68     /* a move that did not reach its target; "%s" is the file */

/* The labels of the settings page; "option label N" is
** menuoptions[N][lang]. */
extern const char menuoptions[MENUOPTION_ROWS][TEXT_COLUMNS][TEXT_SIZE];

/* The rows of menuoptions, by the option they name. */
#define LABEL_MAX_ENTRIES 0 /* "Maximum number of entries" */
#define LABEL_STYLE 1
#define LABEL_ACTIVATE 2 /* "Activate List / Quickstart" */
#define LABEL_LIST_ON_ACTIVATION 3
#define LABEL_SAMPLE_PLAYBACKS 4
#define LABEL_DISPLAY_MEDIAFILES 5
#define LABEL_MARK_PLAYED 6
#define LABEL_DELETE_DIALOG 7
#define LABEL_ACTIVATION_WHILE_PLAYBACK 8
#define LABEL_DISPLAY_PROGRESS 9
#define LABEL_DELETE_PROGRESS 10
#define LABEL_FORCE_PAUSE 11
#define LABEL_MP3_SCREENSAVER 12
#define LABEL_CURSOR_AT_END 13

#endif
