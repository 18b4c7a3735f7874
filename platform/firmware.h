/*
** Firmware routines and variables that the plug-in finds by symbol name
** with TryResolve (kit.h) instead of through the TAP interface.  The names
** are the firmware's own (C++ mangled where the firmware is C++).
*/
#ifndef KINOLANE_PLATFORM_FIRMWARE_H
#define KINOLANE_PLATFORM_FIRMWARE_H

#include "platform/tap.h"

#define SYM_Appl_StartPlaybackMedia "_Z23Appl_StartPlaybackMediaPKcjbb"
#define SYM_ApplHdd_SelectFolder "_Z20ApplHdd_SelectFolderPvPKc"
#define SYM_ApplHdd_SetWorkFolder "_Z21ApplHdd_SetWorkFolderPv"
#define SYM_ApplHdd_SaveWorkFolder "_Z22ApplHdd_SaveWorkFolderv"
#define SYM_ApplHdd_RestoreWorkFolder "_Z25ApplHdd_RestoreWorkFolderv"
#define SYM_hddDivxFolder "_hddDivxFolder"
#define SYM_tapSysOsdCtrl "_tapSysOsdCtrl"

/* The magic first word of a firmware folder record (16 bytes). */
#define FOLDER_RECORD_MAGIC 0xBACAED31u
#define FOLDER_RECORD_SIZE 16

/* Starts the media player on a file of the work folder. */
typedef dword (*Appl_StartPlaybackMedia_t)(const char *name, unsigned int pos, bool show,
                                           bool loop);
/* Fills a folder record for a path such as "mnt/hd/MediaFiles"; 0 on
** success. */
typedef dword (*ApplHdd_SelectFolder_t)(void *folderRecord, const char *path);
typedef void (*ApplHdd_SetWorkFolder_t)(void *folderRecord);
typedef void (*ApplHdd_SaveWorkFolder_t)(void);
typedef void (*ApplHdd_RestoreWorkFolder_t)(void);

/* "_hddDivxFolder" is a variable holding a pointer to the media player's
** folder record; "_tapSysOsdCtrl" is the 32-bit control word of the
** firmware's OSD elements: bit 0 info box, bit 8 playback bar, bit 16
** volume bar, bit 24 service status, each set while the element shows. */

#endif
