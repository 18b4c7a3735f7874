/*
** The plug-in's built-in images: symbols, bars, panels, logos and the key
** hints of the list window's footer.
**
** Each image is a descriptor (TYPE_GrData, platform/tap.h) named _nameGd
** and its compressed pixels _nameCpm, drawn with TAP_Osd_PutGd.  Both are
** generated into the build by tools/imagegen.cpp, which draws every image
** from its own description; sizes and pixel types are fixed by where the
** windows put the images, the artwork is the generator's.  Images marked
** 32-bit use pixel type 1 (ARGB8888), all others pixel type 0 (ARGB1555,
** whose background pixels have alpha 0 and are left out by TAP_Osd_PutGd
** with flag 0).  Symbols and hints are drawn for the background they sit
** on: their soft edges are mixed into that colour, so they show no halo
** there.
*/
#ifndef KINOLANE_ASSETS_IMAGES_H
#define KINOLANE_ASSETS_IMAGES_H

#include "platform/tap.h"

/* Logos: the program logo of the full-screen windows (166 x 43, 32-bit),
** and the thumbnail area's stand-ins for the own list and the linked
** receiver's list (89 x 72 each). */
extern const TYPE_GrData _kllogoGd, _kl_listlogoGd, _kl_connectlogoGd;

/* Selection bars of a list row: full width (600 x 35), extended style
** (360 x 35), and the 20 x 35 piece that masks both ends of a scrolling
** name.  The piece matches the bars' inside, column for column. */
extern const TYPE_GrData _bluebarGd, _bluebar_shortGd, _bluebar_coverGd;

/* Left and right arrow on the selected settings row (9 x 15 each). */
extern const TYPE_GrData _pfeil_lGd, _pfeil_rGd;

/* Scroll bar: the track (15 x 368) and one line of the slider (13 x 1). */
extern const TYPE_GrData _pbarGd, _schieberGd;

/* Folder symbol (22 x 16), normal and on the selection bar. */
extern const TYPE_GrData _folderGd, _folder_selGd;

/* Played marks (16 x 16): plain, and by progress below 30 %, 30 % to 79 %
** and 80 % and more; each also for the selection bar. */
extern const TYPE_GrData _playedGd, _played_selGd, _played_1Gd, _played_1_selGd, _played_2Gd,
    _played_2_selGd, _played_3Gd, _played_3_selGd;

/* Encryption states 1, 2 and 3 of a recording (16 x 16 each), the blocked
** recording that needs the PIN (22 x 18) and the playlist mark of the MP3
** list (13 x 16). */
extern const TYPE_GrData _crypt1Gd, _crypt2Gd, _crypt3Gd, _blockedGd, _m3uGd;

/* Progress bar of a list row: frame with the whole bar filled, one-colour
** and multicolour (147 x 21 each), and the 7 x 17 segment that covers it
** from the right; segments sit 7 pixels apart from 3 pixels into the
** frame.  The "Notice" window's bar block (3 x 20). */
extern const TYPE_GrData _prg_backGd, _prg_back_mcGd, _prg_barGd, _progressGd;

/* Pause display: the playback information panels (300 x 59 and, for four
** recording slots, 300 x 36; 32-bit and semi-transparent, drawn blended),
** one column of the panel's progress bar (1 x 16), the status symbols that
** replace the panel's pause symbol (recording 18 x 18 and 20 x 19, playback
** 18 x 17, recording while paused 18 x 17; two- and four-slot layouts) and
** the large pause picture (225 x 300) for when no still picture exists. */
extern const TYPE_GrData _pvrinfo_pauseGd, _pvrinfo_pause_4Gd, _pvrinfo_progressGd;
extern const TYPE_GrData _recGd, _rec_4Gd, _playGd, _play_4Gd, _rec_pauseGd, _rec_pause_4Gd;
extern const TYPE_GrData _pauseGd;

/* The selected button of a confirmation dialog (100 x 25). */
extern const TYPE_GrData _selectGd;

/* Footer key hints, first line (18 rows): English _en and German _de
** variants; _resetGd and the two sort hints are 32-bit. */
extern const TYPE_GrData _del_enGd, _del_deGd, _del_short_enGd, _del_short_deGd, _sort_enGd,
    _sort_deGd, _move_enGd, _move_deGd, _move_to_enGd, _move_to_deGd, _resetGd;

/* Footer key hints that read the same in both languages: information and
** shutdown (20 rows, beside the second line), download, refresh (18 rows)
** and the infrared command (20 rows). */
extern const TYPE_GrData _infoGd, _downloadGd, _refreshGd, _shutdownGd, _blasterGd;

/* Second footer line (22 rows) for a selected file, folder and MP3 folder,
** and the settings page's footer (_submenuGd is the German one). */
extern const TYPE_GrData _menu_file_enGd, _menu_file_deGd, _menu_folder_enGd, _menu_folder_deGd,
    _menu_foldermp3_enGd, _menu_foldermp3_deGd, _submenu_enGd, _submenuGd;

#endif
