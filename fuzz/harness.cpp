// The receiver the fuzz targets run on (harness.h), and the receiver's
// shell for them: system() runs nothing, answers "ps" with the process list
// the target set and reports success for every other command line, so
// that a target runs thousands of inputs a second and never leaves the
// process.
#include "fuzz/harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "shell/shell.h"
#include "sim/core.h"
#include "sim/demodisk.h"
#include "sim/shell.h"

namespace {

std::string g_disk;         // host folder of the disk; empty before setUp
std::string g_processList;  // what "ps" prints
long g_liveBlocks = 0;      // plug-in blocks in use at begin()
bool g_temporary = false;   // the disk is removed at exit

void removeDisk() {
  std::error_code ec;
  if (g_temporary) std::filesystem::remove_all(g_disk, ec);
}

}  // namespace

namespace fuzz {

void useDisk(const std::string &dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(std::filesystem::path(dir).parent_path(), ec);
    std::string error;
    if (!sim::demodisk::write(dir, error)) {
      std::fprintf(stderr, "demo disk: %s\n", error.c_str());
      std::abort();
    }
  }
  g_disk = dir;
  sim::Options opt;
  opt.disk = g_disk;
  sim::reset(opt);
  std::filesystem::create_directories(host(SETTINGS_FOLDER "/External"));
  std::filesystem::create_directories(host("/ProgramFiles/Settings/Farshelf"));
}

void setUp() {
  if (!g_disk.empty()) return;
  const char *given = std::getenv("KINOLANE_FUZZ_DISK");
  if (given && *given) {
    useDisk(given);
    return;
  }
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinolane-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  ::rmdir(pattern.c_str());
  useDisk(pattern);
  g_temporary = true;
  std::atexit(removeDisk);
}

std::string host(const std::string &diskPath) { return g_disk + diskPath; }

void put(const std::string &diskPath, const uint8_t *data, size_t size) {
  std::string path = host(diskPath);
  // Overwritten and then cut, not truncated first: a file truncated to
  // nothing and written again is flushed to the device at its close.
  // A file that the disk shares with another copy of it is replaced, not
  // changed.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && st.st_nlink > 1) ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0 || (size && ::pwrite(fd, data, size, 0) != (ssize_t)size) ||
      ::ftruncate(fd, (off_t)size) != 0 || ::close(fd) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

void put(const std::string &diskPath, const std::string &text) {
  put(diskPath, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

void setProcessList(const uint8_t *data, size_t size) {
  g_processList.assign(reinterpret_cast<const char *>(data), size);
}

void expect(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "expected: %s\n", what);
  std::abort();
}

void begin() {
  setUp();
  sim::Receiver &r = sim::rx();
  r.messages.clear();
  r.log.clear();
  r.shellCommands.clear();
  r.keysToFirmware.clear();
  r.injectedKeys.clear();
  r.sentEvents.clear();
  r.injected.clear();
  g_liveBlocks = r.liveBlocks;
}

void end() {
  if (sim::rx().liveBlocks > g_liveBlocks) {
    std::fprintf(stderr, "the plug-in kept %ld memory blocks\n",
                 sim::rx().liveBlocks - g_liveBlocks);
    std::abort();
  }
}

}  // namespace fuzz

// The shell of the fuzz targets.  "ps > FILE" writes the process list into
// FILE (a path of the receiver's shell, under /mnt/hd).
extern "C" int system(const char *command) {
  if (!command) return 1;
  sim::rx().shellCommands.push_back(command);
  static const char kPs[] = "ps > /mnt/hd";
  if (std::strncmp(command, kPs, sizeof kPs - 1) == 0) {
    fuzz::put(command + sizeof kPs - 1, g_processList);
  }
  return 0;
}

namespace sim::shell {
int run(const std::string &command) { return ::system(command.c_str()); }
void shutdown() {}
void refuseCommands(bool) {}
}  // namespace sim::shell
