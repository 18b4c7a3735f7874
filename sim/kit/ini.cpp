// The kit's settings files: key=value text without sections or quoting.
//
// One file is open at a time.  Its whole text lives in one buffer of the
// plug-in's memory (sim::pluginAlloc, so a failing allocation reaches the
// kit as on the receiver), NUL-terminated, and every read and change works
// on that text: a key is found anywhere in it, case-insensitively, where the
// key is directly followed by "=" and not directly preceded by "#" or ";".
// Files are found, read and written through HDD_ChangeDir and the TAP_Hdd_
// operations, and the current folder is always put back afterwards.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kit.h"
#include "sim/core.h"
#include "sim/disk.h"

namespace {

const dword kKeyMax = 78;       // characters of a key that take part
const dword kBufferStep = 512;  // the buffer is a multiple of this
const dword kGrowStep = 1024;   // room added once when a change needs it

char *g_text = nullptr;  // the open file's text, NUL-terminated; null when none is open
dword g_len = 0;         // bytes of text, without the NUL
dword g_cap = 0;         // bytes of the buffer

dword keyLength(const char *key) {
  size_t n = std::strlen(key);
  return n > kKeyMax ? kKeyMax : static_cast<dword>(n);
}

// Position of the first usable occurrence of key=, or -1.
long findKey(const char *key, dword klen) {
  if (!g_text || klen == 0 || g_len <= klen) return -1;
  for (dword p = 0; p + klen < g_len; p++) {
    if (g_text[p + klen] != '=' || ::strncasecmp(g_text + p, key, klen) != 0) continue;
    if (p > 0 && (g_text[p - 1] == '#' || g_text[p - 1] == ';')) continue;
    return static_cast<long>(p);
  }
  return -1;
}

// End of the value that starts at v: the next LF, less a CR just before it;
// a CR on its own belongs to the value unless the text ends there.
dword valueEnd(dword v) {
  dword e = v;
  while (e < g_len && g_text[e] != '\n') e++;
  if (e > v && g_text[e - 1] == '\r') e--;
  return e;
}

// Replaces the bytes [from, to) of the text by n bytes of piece.  The buffer
// grows by one step when needed; false, and the text unchanged, when the
// result would not fit even then or the memory is not there.
bool replaceText(dword from, dword to, const char *piece, dword n) {
  uint64_t newLen = static_cast<uint64_t>(g_len) - (to - from) + n;
  if (newLen + 1 > g_cap) {
    if (newLen + 1 > static_cast<uint64_t>(g_cap) + kGrowStep) return false;
    char *bigger = static_cast<char *>(sim::pluginAlloc(g_cap + kGrowStep));
    if (!bigger) return false;
    std::memcpy(bigger, g_text, g_len + 1);
    sim::pluginFree(g_text);
    g_text = bigger;
    g_cap += kGrowStep;
  }
  std::memmove(g_text + from + n, g_text + to, g_len - to + 1);
  std::memcpy(g_text + from, piece, n);
  g_len = static_cast<dword>(newLen);
  return true;
}

// Finds the value of key; false when the key is missing.
bool findValue(const char *key, dword &start, dword &end) {
  if (!key) return false;
  long p = findKey(key, keyLength(key));
  if (p < 0) return false;
  start = static_cast<dword>(p) + keyLength(key) + 1;
  end = valueEnd(start);
  return true;
}

// Enters a folder below the current one, creating it when missing.
bool enterOrCreate(const char *name) {
  if (HDD_ChangeDir(name)) return true;
  return TAP_Hdd_Create(name, ATTR_FOLDER) && HDD_ChangeDir(name);
}

// Enters "/ProgramFiles/Settings" and then the folders of folderName, each
// created when missing.
bool enterSettingsFolder(const char *folderName) {
  if (!HDD_ChangeDir(PROGRAM_FOLDER) || !enterOrCreate(SETTINGS_BASE_NAME)) return false;
  if (!folderName) return true;
  std::string rest = folderName;
  size_t i = 0;
  while (i < rest.size()) {
    size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    if (j > i && !enterOrCreate(rest.substr(i, j - i).c_str())) return false;
    i = j + 1;
  }
  return true;
}

// Reads the open-able file name of the current folder into a new text; a
// file above INI_FILE_MAX bytes is not read.  Its whole length counts, not
// the low 32 bits that TAP_Hdd_Flen gives, and the buffer's size is reckoned
// from it only below that limit, where it cannot wrap.
int loadText(const char *fileName) {
  TYPE_File *f = TAP_Hdd_Fopen(fileName);
  if (!f) return 0;
  const int64_t length = sim::disk::length(f);
  if (length < 0 || length > INI_FILE_MAX) {
    TAP_Hdd_Fclose(f);
    return 0;
  }
  dword len = static_cast<dword>(length);
  dword cap = (len / kBufferStep + 2) * kBufferStep;
  char *text = static_cast<char *>(sim::pluginAlloc(cap));
  if (!text || (len > 0 && TAP_Hdd_Fread(text, len, 1, f) != 1)) {
    sim::pluginFree(text);
    TAP_Hdd_Fclose(f);
    return 0;
  }
  TAP_Hdd_Fclose(f);
  // A last line without its end gets one, so that an appended key starts a
  // line of its own; the buffer has at least 1024 bytes to spare.
  if (len == 0 || (text[len - 1] != '\r' && text[len - 1] != '\n')) {
    text[len++] = '\r';
    text[len++] = '\n';
  }
  text[len] = 0;
  g_text = text;
  g_len = len;
  g_cap = cap;
  return 1;
}

}  // namespace

extern "C" {

int INIOpenFile(const char *fileName, const char *folderName) {
  INICloseFile();
  if (!fileName || !*fileName) return INILOCATION_Failed;
  char saved[KIT_PATH_SIZE];
  HDD_TAP_GetCurrentDir(saved);

  char appDir[KIT_PATH_SIZE];
  std::snprintf(appDir, sizeof appDir, PROGRAM_FOLDER "/" SETTINGS_BASE_NAME "/%s",
                folderName ? folderName : "");
  int location = INILOCATION_NotFound;
  if (TAP_Hdd_Exist(fileName))
    location = INILOCATION_AtCurrentDir;
  else if (folderName && *folderName && HDD_ChangeDir(appDir) && TAP_Hdd_Exist(fileName))
    location = INILOCATION_AtAppDir;
  else if (HDD_ChangeDir(PROGRAM_FOLDER "/" SETTINGS_BASE_NAME) && TAP_Hdd_Exist(fileName))
    location = INILOCATION_AtSettingsDir;
  else if (HDD_ChangeDir(PROGRAM_FOLDER) && TAP_Hdd_Exist(fileName))
    location = INILOCATION_AtProgramsDir;

  if (location == INILOCATION_NotFound) {
    g_text = static_cast<char *>(sim::pluginAlloc(2 * kBufferStep));
    if (g_text) {
      g_text[0] = 0;
      g_len = 0;
      g_cap = 2 * kBufferStep;
    }
  } else if (!loadText(fileName)) {
    location = INILOCATION_Failed;
  }
  if (!g_text) location = INILOCATION_Failed;
  HDD_ChangeDir(saved);
  return location;
}

int INISaveFile(const char *fileName, int location, const char *folderName) {
  if (!g_text || !fileName || !*fileName) return 0;
  char saved[KIT_PATH_SIZE];
  HDD_TAP_GetCurrentDir(saved);

  bool there;
  if (location == INILOCATION_AtCurrentDir)
    there = true;
  else if (location == INILOCATION_AtAppDir)
    there = folderName && *folderName && enterSettingsFolder(folderName);
  else if (location == INILOCATION_AtSettingsDir)
    there = enterSettingsFolder(nullptr);
  else
    there = HDD_ChangeDir(PROGRAM_FOLDER);

  // Only a file is replaced: a folder or anything else of that name stays,
  // and the text is not saved.
  uint64_t inode;
  int64_t size;
  if (there && TAP_Hdd_Exist(fileName) &&
      !sim::disk::fileSizeAndInode(nullptr, fileName, &inode, &size))
    there = false;
  int written = 0;
  if (there) {
    if (TAP_Hdd_Exist(fileName)) TAP_Hdd_Delete(fileName);
    TYPE_File *f = TAP_Hdd_Create(fileName, ATTR_NORMAL) ? TAP_Hdd_Fopen(fileName) : nullptr;
    if (f) {
      written = g_len == 0 || TAP_Hdd_Fwrite(g_text, g_len, 1, f) == 1;
      TAP_Hdd_Fclose(f);
    }
  }
  HDD_ChangeDir(saved);
  return written;
}

void INICloseFile(void) {
  sim::pluginFree(g_text);
  g_text = nullptr;
  g_len = g_cap = 0;
}

int INIGetString(const char *key, char *dest, const char *defaultValue, dword limit) {
  if (!dest) return 0;
  dword start, end;
  if (findValue(key, start, end) && end > start) {
    dword n = end - start < limit ? end - start : limit;
    std::memcpy(dest, g_text + start, n);
    dest[n] = 0;
    return 1;
  }
  if (!defaultValue) defaultValue = "";
  size_t n = std::strlen(defaultValue);
  if (n > limit) n = limit;
  std::memmove(dest, defaultValue, n);
  dest[n] = 0;
  return 0;
}

int32_t INIGetInt(const char *key, int32_t defaultValue, int32_t minValue, int32_t maxValue) {
  dword start, end;
  if (!findValue(key, start, end)) return defaultValue;
  // Only the first 11 characters count: enough for "-2147483648".
  dword n = end - start < 11 ? end - start : 11;
  const char *v = g_text + start;
  dword i = n > 0 && v[0] == '-' ? 1 : 0;
  if (i == n) return defaultValue;
  int64_t number = 0;
  for (; i < n; i++) {
    if (v[i] < '0' || v[i] > '9') return defaultValue;
    number = number * 10 + (v[i] - '0');
  }
  if (v[0] == '-') number = -number;
  if (number < minValue) return minValue;
  if (number > maxValue) return maxValue;
  return static_cast<int32_t>(number);
}

void INISetString(const char *key, const char *value) {
  if (!g_text || !key) return;
  dword klen = keyLength(key);
  if (klen == 0) return;
  if (!value) value = "";
  std::string piece(key, klen);
  piece += "=";
  piece += value;
  dword start, end;
  if (findValue(key, start, end)) {
    replaceText(start - klen - 1, end, piece.data(), static_cast<dword>(piece.size()));
  } else {
    piece += "\r\n";
    replaceText(g_len, g_len, piece.data(), static_cast<dword>(piece.size()));
  }
}

void INISetInt(const char *key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  INISetString(key, text);
}

}  // extern "C"
