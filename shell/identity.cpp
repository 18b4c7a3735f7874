/*
** Kinolane's identity: the record the receiver's plug-in loader reads from
** the file before it calls TAP_Main (layout in platform/identity.h).  Every
** value of it is here; only the build date comes from the build, which
** passes KINOLANE_BUILD_DATE.
**
** The record is referenced by nothing, so it is marked used and kept in its
** own section whatever the linker does with unreferenced data.
*/
#include "platform/identity.h"

#include "shell/shell.h"

#ifndef KINOLANE_BUILD_DATE
#define KINOLANE_BUILD_DATE "unknown"
#endif

/* Kinolane's application id; 0x80000107 belongs to the other resident
** program that the forced pause notifies. */
#define KINOLANE_APP_ID 0x814B4C01

extern "C" __attribute__((used, retain, section(TAP_IDENTITY_SECTION)))
const TapIdentity kinolane_identity = {
    {'T', 'F', 'A', 'P', 'M', 'I', 'P', 'S'},
    TAP_IDENTITY_LAYOUT,
    KINOLANE_APP_ID,
    PROGRAM_TITLE,
    "The Kinolane project",
    "Quick-start list and media browser with a link to a second receiver",
    KINOLANE_BUILD_DATE,
};
