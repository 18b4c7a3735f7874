/*
** The identity a plug-in file carries for the receiver's plug-in loader.
**
** The loader reads it from the file before it loads anything: the record
** lies in a section of its own (TAP_IDENTITY_SECTION) and has the same
** layout on the 32-bit receiver and on a 64-bit host, so one reader serves
** both kinds of file.  Texts are NUL-terminated inside their fields; the
** numbers are little-endian like the files themselves.  The values of
** Kinolane's own identity are defined in shell/identity.cpp.
*/
#ifndef KINOLANE_PLATFORM_IDENTITY_H
#define KINOLANE_PLATFORM_IDENTITY_H

#include <stddef.h>
#include <stdint.h>

#define TAP_IDENTITY_SECTION ".tapid"
#define TAP_IDENTITY_MAGIC "TFAPMIPS" /* 8 characters, no NUL in the file */
#define TAP_IDENTITY_LAYOUT 1         /* the layout below */

typedef struct {
  char magic[8];   /* TAP_IDENTITY_MAGIC */
  uint32_t layout; /* TAP_IDENTITY_LAYOUT */
  uint32_t appId;  /* the program's own 32-bit application id */
  char name[32];   /* program name with its version */
  char author[32];
  char description[128]; /* one line */
  char buildDate[16];    /* "YYYY-MM-DD" */
} TapIdentity;

static_assert(sizeof(TapIdentity) == 224, "the identity record is 224 bytes");
static_assert(offsetof(TapIdentity, appId) == 12, "layout of the identity record");
static_assert(offsetof(TapIdentity, name) == 16, "layout of the identity record");
static_assert(offsetof(TapIdentity, author) == 48, "layout of the identity record");
static_assert(offsetof(TapIdentity, description) == 80, "layout of the identity record");
static_assert(offsetof(TapIdentity, buildDate) == 208, "layout of the identity record");

#endif
