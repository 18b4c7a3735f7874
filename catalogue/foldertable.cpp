/*
** Folder tables: up to FILELIST_FOLDERS folder paths, each held as the
** index of its parent folder in the same table and its own name.
**
** A walk adds every folder below one that it added before, so a table of
** its 500 folders holds the first path whole and one listed name (at most
** TAP_MAX_NAME bytes with its terminator) for each other one: the names
** always fit, with every path up to FILELIST_PATH_SIZE - 1 bytes, in a
** quarter of what 500 whole paths would take.  A path whose parent is not
** in the table (a folder view's own folder, a playlist's folder, the
** peer's catalogue) is held whole; only a table filled that way from long
** unrelated paths can run out of names, and such a folder then reads as
** "", a path no record can name.
**
** The names are packed in the order of the folders: folder f's name ends
** where folder f + 1's begins, so setting folder f forgets every folder
** behind it and the table needs no count of its own.
*/
#include <assert.h>
#include <string.h>

#include "catalogue/catalogue.h"

/* The first byte of the names behind the first index folders. */
static int32_t NamesEnd(const FolderTable *t, int index) {
  if (index == 0) return 0;
  const char *last = t->names + t->name[index - 1];
  return t->name[index - 1] + (int32_t)strlen(last) + 1;
}

/* 1 when the first length bytes of path are folder f's path. */
static int PrefixIs(const FolderTable *t, int f, const char *path, size_t length) {
  for (;;) {
    if (t->length[f] != length) return 0;
    const char *own = t->names + t->name[f];
    if (t->parent[f] < 0) return memcmp(own, path, length) == 0;
    size_t n = strlen(own);
    if (n + 1 > length || path[length - n - 1] != '/') return 0;
    if (memcmp(own, path + length - n, n) != 0) return 0;
    length -= n + 1;
    f = t->parent[f];
  }
}

/* The folder among the first index folders whose path is the first length
** bytes of path; -1 when there is none.  A walk adds the sub-folders of
** each folder in turn, so the search starts at the parent found last. */
static int FindParent(FolderTable *t, int index, const char *path, size_t length) {
  int from = t->hint >= 0 && t->hint < index ? t->hint : 0;
  for (int k = 0; k < index; k++) {
    int f = (from + k) % index;
    if (PrefixIs(t, f, path, length)) {
      t->hint = (int16_t)f;
      return f;
    }
  }
  return -1;
}

int SetTableFolder(FolderTable *t, int index, const char *path) {
  assert(index >= 0 && index < FILELIST_FOLDERS);
  size_t length = strlen(path);
  int32_t at = NamesEnd(t, index);
  t->name[index] = at;
  t->parent[index] = -1;
  t->length[index] = 0;
  t->names[at] = 0;
  if (length >= FILELIST_PATH_SIZE) return 0;

  const char *slash = strrchr(path, '/');
  int parent = slash && slash > path ? FindParent(t, index, path, (size_t)(slash - path)) : -1;
  const char *own = parent >= 0 ? slash + 1 : path;
  size_t n = strlen(own);
  if ((size_t)at + n + 1 > sizeof t->names) return 0;
  memcpy(t->names + at, own, n + 1);
  t->parent[index] = (int16_t)parent;
  t->length[index] = (uint16_t)length;
  return 1;
}

char *TableFolder(const FolderTable *t, int index, char *path) {
  assert(index >= 0 && index < FILELIST_FOLDERS);
  size_t end = t->length[index];
  path[end] = 0;
  for (int f = index; f >= 0; f = t->parent[f]) {
    const char *own = t->names + t->name[f];
    size_t n = t->parent[f] < 0 ? end : strlen(own);
    memcpy(path + end - n, own, n);
    end -= n;
    if (t->parent[f] >= 0) path[--end] = '/';
  }
  return path;
}

int IsTableFolder(const FolderTable *t, int index, const char *path) {
  assert(index >= 0 && index < FILELIST_FOLDERS);
  return PrefixIs(t, index, path, strlen(path));
}
