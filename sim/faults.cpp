// Disk faults injected into the plug-in's disk operations.
//
// The disk's file data is measured afresh for every write and size query
// under --disk-size: files change behind the plug-in's back (the shell's
// mv and rm, recordings that grow), so a running total would drift.  A walk
// of the small disks the simulator runs on costs little.
#include "sim/faults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "sim/core.h"
#include "sim/shell.h"

namespace sim::faults {

namespace {

int g_firmware = 0;  // depth of Firmware scopes

const uint64_t kMb = 1024 * 1024;

// Bytes of file data on the disk: the sizes of its regular files, links not
// followed.
uint64_t usedBytes() {
  namespace fs = std::filesystem;
  std::error_code ec;
  uint64_t used = 0;
  fs::recursive_directory_iterator it(rx().diskRoot, fs::directory_options::skip_permission_denied,
                                      ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e;
    if (it->is_regular_file(e) && !it->is_symlink(e)) used += it->file_size(e);
  }
  return used;
}

}  // namespace

bool diskOp() {
  if (g_firmware) return true;
  Receiver &r = rx();
  r.ioCount++;
  return r.opt.failIo <= 0 || r.ioCount < r.opt.failIo;
}

uint64_t room(int fd, uint64_t want) {
  int64_t limit = rx().opt.diskSize;
  if (limit <= 0) return want;
  struct stat st;
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos < 0 || ::fstat(fd, &st) != 0) return 0;
  uint64_t used = usedBytes(), size = static_cast<uint64_t>(st.st_size);
  uint64_t free = used < static_cast<uint64_t>(limit) ? limit - used : 0;
  // Only bytes beyond the file's end take new space; the write may reach up
  // to the end plus what is free.
  uint64_t end = size + free, at = static_cast<uint64_t>(pos);
  return at >= end ? 0 : std::min(want, end - at);
}

bool powerFailsNow() {
  if (g_firmware) return false;
  Receiver &r = rx();
  r.writeCount++;
  return r.opt.powerLoss > 0 && r.writeCount == r.opt.powerLoss;
}

void powerCut() {
  note("power cut");
  shell::shutdown();
  std::_Exit(3);
}

bool diskSize(uint32_t &totalMb, uint32_t &freeMb) {
  int64_t limit = rx().opt.diskSize;
  if (limit <= 0) return false;
  uint64_t used = usedBytes();
  totalMb = static_cast<uint32_t>(std::min<uint64_t>(limit / kMb, UINT32_MAX));
  freeMb = used < static_cast<uint64_t>(limit)
               ? static_cast<uint32_t>(std::min<uint64_t>((limit - used) / kMb, UINT32_MAX))
               : 0;
  return true;
}

Firmware::Firmware() { g_firmware++; }
Firmware::~Firmware() { g_firmware--; }

}  // namespace sim::faults
