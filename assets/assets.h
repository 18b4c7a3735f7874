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
#define TRANSLATION_ROWS 66 /* rows of translations */
#define MENUOPTION_ROWS 14  /* rows of menuoptions: one per settings row */

/* Every language-dependent text of the windows; "text N" is
** translations[N][lang]. */
extern const char translations[TRANSLATION_ROWS][TEXT_COLUMNS][TEXT_SIZE];

#define TEXT_WRITE_FAILED 65 /* a file could not be written; "%s" is its name */

/* The labels of the settings page; "option label N" is
** menuoptions[N][lang]. */
extern const char menuoptions[MENUOPTION_ROWS][TEXT_COLUMNS][TEXT_SIZE];

#endif
