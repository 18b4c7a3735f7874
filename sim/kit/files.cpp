// The kit's folder and file-name routines.
//
// The current folder itself belongs to the disk (sim/disk.cpp); the kit
// changes it, keeps a small stack of saved folders, and builds the names the
// plug-in needs: repaired names, free names for a copy or a move, and the
// components from which the side files of a recording are named ("%s-%d%s.inf%s"
// from base, index, extension and ".del").  Name work goes through the
// TAP_Hdd_ operations, as it does on the receiver.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kit.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/faults.h"

namespace {

const int kDirStackDepth = 16;

// Folders saved by HDD_TAP_PushDir; a push onto a full stack is ignored and
// a pop from an empty one does nothing.
char g_dirStack[kDirStackDepth][KIT_PATH_SIZE];
int g_dirDepth = 0;

bool endsWithNoCase(const char *s, size_t len, const char *tail) {
  size_t n = std::strlen(tail);
  return len >= n && ::strncasecmp(s + len - n, tail, n) == 0;
}

void copyText(char *dest, const char *src, size_t len) {
  if (!dest) return;
  if (len >= TAP_MAX_NAME) len = TAP_MAX_NAME - 1;
  std::memcpy(dest, src, len);
  dest[len] = 0;
}

}  // namespace

extern "C" {

int HDD_ChangeDir(const char *dir) {
  if (!sim::faults::diskOp() || !dir || !*dir) return 0;
  return sim::disk::setCwd(dir);
}

void HDD_TAP_PushDir(void) {
  if (g_dirDepth >= kDirStackDepth) return;
  HDD_TAP_GetCurrentDir(g_dirStack[g_dirDepth]);
  g_dirDepth++;
}

void HDD_TAP_PopDir(void) {
  if (g_dirDepth == 0) return;
  g_dirDepth--;
  HDD_ChangeDir(g_dirStack[g_dirDepth]);
}

int HDD_TAP_GetCurrentDir(char *path) {
  if (!path) return 0;
  return std::snprintf(path, KIT_PATH_SIZE, "%s", sim::disk::cwd().c_str());
}

int HDD_GetFileSizeAndInode(const char *dir, const char *name, dword *inode, int64_t *size) {
  if (!name || !*name) return 0;
  // The folder and the name are normalised as one path: the folder's own
  // climb above the root fails it just the same.
  uint64_t fileInode;
  int64_t fileSize;
  if (!sim::disk::fileSizeAndInode(dir, name, &fileInode, &fileSize)) return 0;
  if (inode) *inode = static_cast<dword>(fileInode);
  if (size) *size = fileSize;
  return 1;
}

int HDD_GetAbsolutePathByTypeFile(const TYPE_File *file, char *path) {
  if (!path) return 0;
  std::string p = sim::disk::pathOf(file);
  if (p.empty()) {
    path[0] = 0;
    return 0;
  }
  std::snprintf(path, KIT_PATH_SIZE, DISK_PREFIX "%s", p.c_str());
  return 1;
}

void SeparateFileNameComponents(const char *name, char *base, char *ext, int *index, int *isRec,
                                int *isDel) {
  if (!name) name = "";
  size_t len = std::strlen(name);
  int del = endsWithNoCase(name, len, ".del");
  if (del) len -= 4;

  // The extension starts at the last dot of what is left.
  size_t dot = len;
  while (dot > 0 && name[dot - 1] != '.') dot--;
  size_t baseLen = dot > 0 ? dot - 1 : len;
  size_t extLen = dot > 0 ? len - baseLen : 0;

  // A trailing "-N" of one digit 1 to 9 is the index of an earlier copy; a
  // name that is nothing but "-N" keeps it as its base.
  int idx = 0;
  if (baseLen >= 3 && name[baseLen - 2] == '-' && name[baseLen - 1] >= '1' &&
      name[baseLen - 1] <= '9') {
    idx = name[baseLen - 1] - '0';
    baseLen -= 2;
  }

  copyText(base, name, baseLen);
  copyText(ext, name + baseLen + (idx ? 2 : 0), extLen);
  if (index) *index = idx;
  if (isRec)
    *isRec = extLen == 4 && (::strncasecmp(name + len - 4, ".rec", 4) == 0 ||
                             ::strncasecmp(name + len - 4, ".mpg", 4) == 0);
  if (isDel) *isDel = del;
}

void MakeUniqueFileName(char *name) {
  if (!name || !*name || !TAP_Hdd_Exist(name)) return;
  char base[TAP_MAX_NAME], ext[TAP_MAX_NAME], candidate[TAP_MAX_NAME * 3];
  int index, isRec, isDel;
  SeparateFileNameComponents(name, base, ext, &index, &isRec, &isDel);
  const char *del = isDel ? name + std::strlen(name) - 4 : "";
  // An index already in the name is replaced, not extended: a copy of
  // "Film-2.rec" becomes "Film-3.rec", never "Film-2-2.rec".
  for (int n = 2; n < 100000; n++) {
    char suffix[32];
    int suffixLen = std::snprintf(suffix, sizeof suffix, "-%d", n);
    // The base is shortened when the whole name would not fit.
    int room = TAP_MAX_NAME - 1 - suffixLen - static_cast<int>(std::strlen(ext) + std::strlen(del));
    if (room <= 0) return;
    std::snprintf(candidate, sizeof candidate, "%.*s%s%s%s", room, base, suffix, ext, del);
    if (!TAP_Hdd_Exist(candidate)) {
      std::memcpy(name, candidate, std::strlen(candidate) + 1);
      return;
    }
  }
}

char *FixInvalidFileName(char *name) {
  if (!name) return name;
  // Only the part a name can hold counts; a name without a control
  // character, the usual one, is left as it is without a copy.
  const size_t length = ::strnlen(name, TAP_MAX_NAME - 1);
  auto control = [](char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
  };
  if (std::none_of(name, name + length, control)) return name;
  char fixed[TAP_MAX_NAME];
  std::memcpy(fixed, name, length);
  fixed[length] = 0;
  for (char *p = fixed; *p; p++)
    if (control(*p)) *p = '_';
  MakeUniqueFileName(fixed);
  // The name is rewritten only when the file now has it, so that it always
  // names the file on disk.
  if (TAP_Hdd_Rename(name, fixed)) std::snprintf(name, TAP_MAX_NAME, "%s", fixed);
  return name;
}

}  // extern "C"
