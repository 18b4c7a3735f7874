// Firmware symbols by name (the kit's TryResolve): the few internals of the
// firmware the plug-in looks up, namely the media player's start and its
// folder records, and the firmware's OSD control word.
//
// A folder record carries the magic word and, in the firmware's private
// part, the selected path; the simulator keeps the path beside it.  The
// media player plays from the work folder, which a selected record sets.
#include <cstring>
#include <string>

#include "platform/firmware.h"
#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/firmware.h"
#include "sim/player.h"

using sim::rx;

namespace sim::firmware {

namespace {
// The media player's folder record that "_hddDivxFolder" points to, and the
// work folder the media player starts from.
byte g_divxRecord[FOLDER_RECORD_SIZE];
byte *g_divxPointer = g_divxRecord;
std::string g_selectedFolder;  // path of the last selected folder record
std::string g_workFolder, g_savedWorkFolder;

dword StartPlaybackMedia(const char *name, unsigned int, bool, bool) {
  if (!name || g_workFolder.empty()) return 1;
  return player::start(g_workFolder + "/" + name, PLAYMODE_MEDIA) ? 0 : 1;
}

// The path is the disk's as the firmware's shell sees it, without the
// leading slash ("mnt/hd/MediaFiles").
dword SelectFolder(void *record, const char *path) {
  if (!record || !path) return 1;
  uint32_t magic;
  std::memcpy(&magic, record, 4);
  if (magic != FOLDER_RECORD_MAGIC) return 1;
  std::string p = path;
  const std::string prefix = DISK_PREFIX + 1;
  if (p.rfind(prefix, 0) != 0) return 1;
  p = p.substr(prefix.size());
  if (p.empty()) p = "/";
  g_selectedFolder = p;
  return 0;
}
void SetWorkFolder(void *record) {
  if (record) g_workFolder = g_selectedFolder;
}
void SaveWorkFolder() { g_savedWorkFolder = g_workFolder; }
void RestoreWorkFolder() { g_workFolder = g_savedWorkFolder; }

struct Symbol {
  const char *name;
  void *address;
};
}  // namespace

void resetSymbols() {
  std::memset(g_divxRecord, 0, sizeof g_divxRecord);
  g_divxPointer = g_divxRecord;
  g_selectedFolder.clear();
  g_workFolder.clear();
  g_savedWorkFolder.clear();
}

std::string workFolder() { return g_workFolder; }

}  // namespace sim::firmware

using namespace sim::firmware;

extern "C" {

void *TryResolve(const char *symbolName) {
  static const Symbol table[] = {
      {SYM_Appl_StartPlaybackMedia, (void *)&StartPlaybackMedia},
      {SYM_ApplHdd_SelectFolder, (void *)&SelectFolder},
      {SYM_ApplHdd_SetWorkFolder, (void *)&SetWorkFolder},
      {SYM_ApplHdd_SaveWorkFolder, (void *)&SaveWorkFolder},
      {SYM_ApplHdd_RestoreWorkFolder, (void *)&RestoreWorkFolder},
      {SYM_hddDivxFolder, (void *)&g_divxPointer},
      {SYM_tapSysOsdCtrl, (void *)&rx().osdCtrl},
  };
  if (!symbolName) return nullptr;
  for (const Symbol &s : table) {
    if (std::strcmp(s.name, symbolName) == 0) {
      // The OSD control word lives in the receiver state, which moves
      // nowhere, but look it up fresh in case the state was reset.
      if (s.address == (void *)&rx().osdCtrl) return &rx().osdCtrl;
      return s.address;
    }
  }
  return nullptr;
}

}  // extern "C"
