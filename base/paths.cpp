/*
** Names of the plug-in's own files that several subsystems build.
*/
#include "base/base.h"

void ThumbnailName(char *name, int size, int inode, int64_t itemSize) {
  TAP_SPrint(name, size, "%d%lld.bin", inode, (long long)itemSize);
}
