// The receiver's disk: the TAP_Hdd_ file operations over a host folder.
//
// The host folder rx().diskRoot is the whole disk; the plug-in sees it as
// "/" and names everything relative to a current folder that starts at "/".
// Every name is normalised lexically and then confined: no symbolic link on
// the way may lead out of the disk folder, so nothing the plug-in names can
// touch the host outside its disk.  The common case, a path without any
// link, is opened by the kernel relative to a descriptor of the disk folder
// with every link refused (openat2), which confines it in one call; a kernel
// without openat2 walks the components the same way.  Only a path with a
// link on the way takes the slow check that follows each link to where it
// really leads.  Only a regular file opens as a file: a FIFO, a device or a
// folder of that name is a missing file, and nothing waits on a FIFO.  A
// listing leaves out a folder link that leads back to a folder on the way
// to it, so that a walk of the folders ends.  Open
// files live in a table owned here; TYPE_File.handle points at the table's
// record, which keeps the descriptor and the disk path.  Folder listings are
// snapshots taken by TAP_Hdd_FindFirst, in a deterministic order.
#include "sim/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/faults.h"

namespace sim::disk {

namespace {

struct OpenFile {
  TYPE_File file;  // what the plug-in holds; file.handle points at this record
  int fd;
  std::string path;  // disk path
};

// The record behind the TYPE_File that the player hands out for the playing
// file.
struct PlayingFile {
  std::string path;
};

std::string g_cwd = "/";
// The open files, sorted by the address of their record so that a handle
// the plug-in gives back is found by a binary search.  Closed records are
// kept for the next open: the walk opens thousands of information files one
// after the other, and none of them then costs an allocation.
std::vector<std::unique_ptr<OpenFile>> g_open;
std::vector<std::unique_ptr<OpenFile>> g_spare;
std::string g_scratch;  // the disk path of the name being opened
PlayingFile g_playing;
Order g_order;
std::vector<TYPE_FolderEntry> g_found;  // snapshot of the last TAP_Hdd_FindFirst
size_t g_nextFound = 0;

// What the last listing learnt of the files it returned, so that asking for
// the inode and size of each listed file right after the listing costs no
// second look at the disk.  It holds only within the tick of the listing and
// until the disk is changed (g_changes counts the changes).
struct SeenFile {
  uint64_t inode;
  int64_t size;
};
std::vector<SeenFile> g_seen;  // by the index of g_found
std::string g_seenFolder;      // disk path of the folder listed
uint32_t g_seenTick = 0;
uint64_t g_seenChanges = 0, g_changes = 0;
size_t g_seenNext = 0;  // where the next question most likely points
// Whether the last listing met any name that is neither a plain file nor a
// plain folder (a link, a FIFO, a device; the names the filter left out
// too), or could not read the whole folder.  While it is false and the
// listing holds, a name of that folder that opens for writing is a
// regular file: the open needs no second look at its type.
bool g_seenOdd = true;
bool g_shellRan = false;  // the receiver's shell ran a command (changed())

// Descriptor (O_PATH) of the disk folder g_rootOf, opened on first use;
// g_openat2 is false when the kernel cannot open beneath it.
int g_rootFd = -1;
std::string g_rootOf;
bool g_openat2 = true;
bool g_noAtime = true;  // false once the kernel refused O_NOATIME

// Descriptor (O_PATH) of the current folder, opened when it became current,
// so that a name in it is opened by the kernel looking up one component.
// It is trusted as the listing is: within the tick it was opened in and
// while nothing changed the disk through the TAP_Hdd_ operations or the
// shell; otherwise names are opened from the disk folder, so that a folder
// renamed away or replaced since is never the one opened in.  (The shell
// sees the disk as a mount of its own, so nothing it runs can move a
// folder out of the disk.)
int g_cwdFd = -1;
uint32_t g_cwdTick = 0;
uint64_t g_cwdChanges = 0;

void dropCwdFd() {
  if (g_cwdFd >= 0) ::close(g_cwdFd);
  g_cwdFd = -1;
}

// The name to open relative to g_cwdFd of a lexically normal disk path
// directly in the current folder; null when the path lies elsewhere or the
// descriptor is not to be trusted.  A listing opens the folder itself anew.
const char *inCwd(const std::string &diskPath) {
  if (g_cwdFd < 0 || g_cwdTick != rx().tick || g_cwdChanges != g_changes) return nullptr;
  const size_t n = g_cwd.size() == 1 ? 0 : g_cwd.size();  // "/" is the empty prefix
  if (diskPath.size() <= n + 1 || diskPath[n] != '/' || diskPath.compare(0, n, g_cwd, 0, n) != 0)
    return nullptr;
  const char *leaf = diskPath.c_str() + n + 1;
  return std::memchr(leaf, '/', diskPath.size() - n - 1) ? nullptr : leaf;
}

// Normalises the n bytes of name s against the current folder into out,
// without looking at the disk; out is "" when ".." would climb above the
// root.  out keeps its room from one call to the next.
void lexicalInto(const char *s, size_t n, std::string &out) {
  // Built as "/a/b" with the root as "" until the end, in one buffer: the
  // walk names thousands of files, so no piece is copied twice.
  out.clear();
  if (n == 0 || s[0] != '/') {
    if (g_cwd != "/") out = g_cwd;
  }
  size_t i = 0;
  while (i < n) {
    const void *slash = std::memchr(s + i, '/', n - i);
    const size_t j = slash ? static_cast<size_t>(static_cast<const char *>(slash) - s) : n;
    const size_t len = j - i;
    if (len == 2 && s[i] == '.' && s[i + 1] == '.') {
      if (out.empty()) return;
      out.resize(out.rfind('/'));
    } else if (len > 0 && !(len == 1 && s[i] == '.')) {
      out += '/';
      out.append(s + i, len);
    }
    i = j + 1;
  }
  if (out.empty()) out = "/";
}

std::string lexical(const std::string &name) {
  std::string out;
  lexicalInto(name.data(), name.size(), out);
  return out;
}

// Where the last "/" of a disk path is; std::string::npos when none.
size_t lastSlash(const std::string &diskPath) {
  const void *slash = ::memrchr(diskPath.data(), '/', diskPath.size());
  return slash ? static_cast<size_t>(static_cast<const char *>(slash) - diskPath.data())
               : std::string::npos;
}

std::string parentOf(const std::string &diskPath) {
  size_t slash = diskPath.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : diskPath.substr(0, slash);
}

std::string bareName(const std::string &diskPath) {
  size_t slash = diskPath.rfind('/');
  return slash == std::string::npos ? diskPath : diskPath.substr(slash + 1);
}

std::string realPath(const std::string &hostPath) {
  char *r = ::realpath(hostPath.c_str(), nullptr);
  if (!r) return "";
  std::string s = r;
  std::free(r);
  return s;
}

// True when the deepest existing part of diskPath lies inside the disk
// folder once every symbolic link is followed.  A link whose target does not
// exist is refused: creating through it would write wherever it points.
bool followsLinksInside(const std::string &diskPath) {
  std::string root = realPath(rx().diskRoot);
  if (root.empty()) return false;
  std::string p = diskPath;
  for (;;) {
    struct stat st;
    std::string host = hostPath(p);
    if (::lstat(host.c_str(), &st) == 0) {
      std::string r = realPath(host);
      if (r.empty()) return false;
      return root == "/" || r == root || r.compare(0, root.size() + 1, root + "/") == 0;
    }
    if (p == "/") return false;
    p = parentOf(p);
  }
}

int rootFd() {
  if (g_rootFd >= 0 && g_rootOf == rx().diskRoot) return g_rootFd;
  if (g_rootFd >= 0) ::close(g_rootFd);
  dropCwdFd();
  g_rootOf = rx().diskRoot;
  g_rootFd = ::open(g_rootOf.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return g_rootFd;
}

// The same as openBeneath for kernels without openat2: a walk over the
// components, each folder opened relative to the one before it without
// following a link.
int walkBeneath(const std::string &diskPath, int flags, mode_t mode) {
  if (diskPath.size() <= 1) return ::openat(g_rootFd, ".", flags | O_CLOEXEC, mode);
  int dir = g_rootFd;
  for (size_t i = 1;;) {
    const size_t j = diskPath.find('/', i);
    const bool last = j == std::string::npos;
    const std::string c = diskPath.substr(i, last ? std::string::npos : j - i);
    int fd = ::openat(dir, c.c_str(),
                      (last ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC, mode);
    int err = errno;
    struct stat st;
    // A link met where a folder is wanted, or opened as itself by O_PATH.
    if (fd < 0 && err == ENOTDIR && ::fstatat(dir, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      err = ELOOP;
    if (fd >= 0 && last && (flags & O_PATH) && (::fstat(fd, &st) != 0 || S_ISLNK(st.st_mode))) {
      ::close(fd);
      fd = -1;
      err = ELOOP;
    }
    if (dir != g_rootFd) ::close(dir);
    if (fd < 0 || last) {
      errno = err;
      return fd;
    }
    dir = fd;
    i = j + 1;
  }
}

// openBeneath with the flags exactly as given.
int openBeneathAs(const std::string &diskPath, int flags, mode_t mode) {
  // A name directly in the current folder is one component: not following
  // it when it is a link refuses every link on the way.  O_PATH would open
  // the link itself, so it takes the general way.
  if (const char *leaf = flags & O_PATH ? nullptr : inCwd(diskPath))
    return ::openat(g_cwdFd, leaf, flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (g_openat2) {
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = flags & O_CREAT ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const char *rel = diskPath.size() > 1 ? diskPath.c_str() + 1 : ".";
    int fd = static_cast<int>(::syscall(SYS_openat2, g_rootFd, rel, &how, sizeof how));
    // A kernel or sandbox without the call makes every later path take the
    // walk.  A read refused only for O_NOATIME is no sign of that.
    if (fd >= 0 || !(errno == ENOSYS ||
                     (errno == EPERM && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_NOATIME))))
      return fd;
    g_openat2 = false;
  }
  return walkBeneath(diskPath, flags, mode);
}

// Opens a lexically normal disk path beneath the disk folder, refusing every
// symbolic link on the way and at the end.  -1 with errno as open(2) sets
// it; ELOOP when a link is met, ENOSYS when the disk folder cannot be opened.
// A file or folder opened for its contents keeps its access time, so that
// reading thousands of information files writes no inode back; only the
// owner may ask for that, so on a disk of another user the first refusal
// ends the asking.
int openBeneath(const std::string &diskPath, int flags, mode_t mode = 0) {
  if (rootFd() < 0) {
    errno = ENOSYS;
    return -1;
  }
  if (!g_noAtime || (flags & O_PATH)) return openBeneathAs(diskPath, flags, mode);
  int fd = openBeneathAs(diskPath, flags | O_NOATIME, mode);
  if (fd >= 0 || errno != EPERM) return fd;
  fd = openBeneathAs(diskPath, flags, mode);
  if (fd >= 0) g_noAtime = false;
  return fd;
}

// Whether openBeneath failed only because it cannot decide: a link on the
// way, or no descriptor of the disk folder.
bool undecided(int err) { return err == ELOOP || err == EXDEV || err == ENOSYS; }

// Opens a lexically normal disk path for flags: beneath the disk folder in
// one call when no link is on the way, else by its host path once the links
// are known to stay inside.  -1 when it cannot be opened or leads outside.
int openConfined(const std::string &diskPath, int flags, mode_t mode = 0) {
  int fd = openBeneath(diskPath, flags, mode);
  if (fd >= 0 || !undecided(errno)) return fd;
  if (!followsLinksInside(diskPath)) {
    errno = EACCES;
    return -1;
  }
  return ::open(hostPath(diskPath).c_str(), flags | O_CLOEXEC, mode);
}

// True when the deepest existing part of diskPath lies inside the disk
// folder (see followsLinksInside); a path without links is settled by
// opening its deepest existing part beneath the disk folder.
bool staysInside(const std::string &diskPath) {
  std::string p = diskPath;
  for (;;) {
    int fd = openBeneath(p, O_PATH);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if ((errno != ENOENT && errno != ENOTDIR) || p == "/") return followsLinksInside(p);
    p = parentOf(p);
  }
}

bool validName(const char *name) { return name && *name; }

// Disk and host path of a name given to a TAP_Hdd_ operation that changes
// the disk; false when the name is missing or leaves the disk.
bool locate(const char *name, std::string &diskPath, std::string &host) {
  g_changes++;
  if (!validName(name)) return false;
  diskPath = resolve(name);
  if (diskPath.empty()) return false;
  host = hostPath(diskPath);
  return true;
}

// Where the record of file is in g_open, or would be.
std::vector<std::unique_ptr<OpenFile>>::iterator openSlot(const TYPE_File *file) {
  return std::lower_bound(g_open.begin(), g_open.end(), file,
                          [](const std::unique_ptr<OpenFile> &of, const TYPE_File *f) {
                            return std::less<const TYPE_File *>()(&of->file, f);
                          });
}

OpenFile *openRecord(const TYPE_File *file) {
  auto it = openSlot(file);
  return it != g_open.end() && &(*it)->file == file ? it->get() : nullptr;
}

// 1970-01-01 is MJD 40587.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The last answer of dateTimeOf.  The files of a folder are mostly written
// within the same second, so a listing keeps one; a new listing starts
// without, as the time zone may have been set anew since the last.
struct LastDateTime {
  bool known = false;
  time_t time = 0;
  dword dateTime = 0;
};

dword dateTimeOf(time_t t, LastDateTime &last) {
  if (last.known && t == last.time) return last.dateTime;
  struct tm tm;
  if (!::localtime_r(&t, &tm)) return 0;
  int64_t mjd = daysFromCivil(tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday) + 40587;
  if (mjd < 0) mjd = 0;
  if (mjd > 0xFFFF) mjd = 0xFFFF;
  last.known = true;
  last.time = t;
  last.dateTime = static_cast<dword>(mjd) << 16 | static_cast<dword>(tm.tm_hour) << 8 |
                  static_cast<dword>(tm.tm_min);
  return last.dateTime;
}

// Whether a file name passes a filter of "|"-separated extensions.
bool passesFilter(const char *name, const char *filter) {
  if (!filter || !*filter) return true;
  const char *dot = std::strrchr(name, '.');
  if (!dot) return false;
  const char *ext = dot + 1;
  const size_t extLen = std::strlen(ext);
  if (extLen == 0) return false;
  for (const char *p = filter;;) {
    const char *bar = std::strchr(p, '|');
    const size_t len = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
    if (len == extLen && ::strncasecmp(p, ext, len) == 0) return true;
    if (!bar) return false;
    p = bar + 1;
  }
}

// Whether the file at a lexically normal disk path, just opened for
// writing, is known to be regular from the latest listing: it lies directly
// in the listed folder, which held nothing but plain files and folders, and
// neither the tick nor the disk changed since.
bool listedAsPlain(const std::string &diskPath) {
  if (g_seenOdd || g_seenTick != rx().tick || g_seenChanges != g_changes) return false;
  const size_t slash = lastSlash(diskPath);
  if (slash == std::string::npos) return false;
  return slash == 0 ? g_seenFolder == "/"
                    : g_seenFolder.size() == slash && diskPath.compare(0, slash, g_seenFolder) == 0;
}

// Whether t, a host path with every link resolved, is the folder r or one
// above it.
bool isAtOrAbove(const std::string &t, const std::string &r) {
  return t == r || t == "/" ||
         (r.size() > t.size() && r.compare(0, t.size(), t) == 0 && r[t.size()] == '/');
}

// Whether the folder link at host path link, met in the listing of the
// current folder, leads back to a folder on the way to it: to the current
// folder itself or to one of the folders its path passes through, as they
// really are on the disk.  Following such a link would enter the same
// folders again and again under ever longer paths.  onTheWay holds those
// folders' real paths, found on first use.
bool leadsBack(const std::string &link, std::vector<std::string> &onTheWay) {
  const std::string target = realPath(link);
  if (target.empty()) return true;
  if (onTheWay.empty()) {
    for (size_t at = 0; at != std::string::npos; at = g_cwd.find('/', at + 1)) {
      const std::string r = realPath(hostPath(at == 0 ? "/" : g_cwd.substr(0, at)));
      if (!r.empty()) onTheWay.push_back(r);
    }
    const std::string r = realPath(hostPath(g_cwd));
    if (!r.empty()) onTheWay.push_back(r);
  }
  for (const std::string &r : onTheWay)
    if (isAtOrAbove(target, r)) return true;
  return false;
}

}  // namespace

void reset() {
  if (g_rootFd >= 0) ::close(g_rootFd);
  g_rootFd = -1;
  dropCwdFd();
  for (auto &of : g_open) {
    ::close(of->fd);
    g_spare.push_back(std::move(of));
  }
  g_open.clear();
  g_cwd = "/";
  g_found.clear();
  g_nextFound = 0;
  g_playing.path.clear();
  // A new receiver's shell has run nothing yet.
  g_shellRan = false;
}

std::string cwd() { return g_cwd; }

void changed() {
  g_changes++;
  g_shellRan = true;
}

uint64_t changes() { return g_changes; }

bool changesByItself() { return g_shellRan; }

std::string normal(const std::string &name) { return lexical(name); }

bool fileSizeAndInode(const std::string &diskPath, uint64_t *inode, int64_t *size) {
  if (diskPath.empty()) return false;
  const size_t slash = lastSlash(diskPath);
  // The folder part compared in place: "/" for a name at the root.
  const bool inSeenFolder =
      slash != std::string::npos &&
      (slash == 0 ? g_seenFolder == "/"
                  : g_seenFolder.size() == slash && diskPath.compare(0, slash, g_seenFolder) == 0);
  if (g_seenTick == rx().tick && g_seenChanges == g_changes && inSeenFolder && !g_seen.empty()) {
    const char *name = diskPath.c_str() + slash + 1;
    for (size_t n = 0; n < g_found.size(); n++) {
      size_t i = g_seenNext + n;
      if (i >= g_found.size()) i -= g_found.size();
      if (g_found[i].attr != ATTR_NORMAL || std::strcmp(name, g_found[i].name) != 0) continue;
      g_seenNext = i + 1;
      *inode = g_seen[i].inode;
      *size = g_seen[i].size;
      return true;
    }
  }
  int fd = openConfined(diskPath, O_PATH);
  if (fd < 0) return false;
  struct stat st;
  bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!file) return false;
  *inode = static_cast<uint64_t>(st.st_ino);
  *size = static_cast<int64_t>(st.st_size);
  return true;
}

bool fileSizeAndInode(const char *dir, const char *name, uint64_t *inode, int64_t *size) {
  // Joined and normalised in buffers kept from call to call: the walk asks
  // for every file it lists.
  static std::string joined, path;
  joined.assign(dir && *dir ? dir : g_cwd.c_str());
  joined += '/';
  joined += name;
  lexicalInto(joined.data(), joined.size(), path);
  return fileSizeAndInode(path, inode, size);
}

std::string resolve(const std::string &name) {
  std::string p = lexical(name);
  if (p.empty() || !staysInside(p)) return "";
  return p;
}

bool setCwd(const std::string &diskPath) {
  if (diskPath.empty()) return false;
  std::string p = lexical(diskPath);
  if (p.empty()) return false;
  int fd = openConfined(p, O_PATH | O_DIRECTORY);
  if (fd < 0) return false;
  dropCwdFd();
  g_cwdFd = fd;
  g_cwdTick = rx().tick;
  g_cwdChanges = g_changes;
  g_cwd = p;
  return true;
}

int createRegular(const std::string &host) {
  // O_NONBLOCK fails the open of a FIFO without a reader at once, where it
  // would wait; a regular file does not heed it.
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int64_t length(const TYPE_File *file) {
  OpenFile *of = openRecord(file);
  struct stat st;
  if (!of || ::fstat(of->fd, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

std::string pathOf(const TYPE_File *file) {
  if (!file) return "";
  if (file->handle == &g_playing) return g_playing.path;
  OpenFile *of = openRecord(file);
  return of && file->handle == of ? of->path : "";
}

void fillPlayingFile(TYPE_File *f, const std::string &diskPath) {
  if (!f) return;
  std::memset(f, 0, sizeof *f);
  if (diskPath.empty()) return;
  g_playing.path = diskPath;
  std::string name = bareName(diskPath);
  std::snprintf(f->name, sizeof f->name, "%s", name.c_str());
  f->attr = ATTR_NORMAL;
  f->handle = &g_playing;
}

void setOrder(Order order) { g_order = std::move(order); }

int openFile(const std::string &diskPath, int flags, mode_t mode) {
  const std::string path = lexical(diskPath);
  if (path.empty() || path == "/") {
    errno = EXDEV;
    return -1;
  }
  const int fd = openConfined(path, flags, mode);
  if (fd < 0 && errno == EACCES && !staysInside(path)) errno = EXDEV;
  return fd;
}

bool removeFile(const std::string &diskPath) {
  const std::string path = lexical(diskPath);
  if (path.empty() || path == "/") return false;
  const int dir = openConfined(parentOf(path), O_PATH | O_DIRECTORY);
  if (dir < 0) return false;
  const bool removed = ::unlinkat(dir, bareName(path).c_str(), 0) == 0;
  ::close(dir);
  return removed;
}

void useOpenat2(bool use) { g_openat2 = use; }

}  // namespace sim::disk

using sim::disk::locate;
using sim::disk::OpenFile;
using sim::disk::openRecord;

extern "C" {

int TAP_Hdd_Exist(const char *name) {
  std::string path = sim::disk::validName(name) ? sim::disk::lexical(name) : "";
  if (path.empty()) return 0;
  int fd = sim::disk::openConfined(path, O_PATH);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}

int TAP_Hdd_Create(const char *name, byte attr) {
  if (!sim::faults::diskOp()) return 0;
  std::string path, host;
  if (!locate(name, path, host) || path == "/") return 0;
  struct stat st;
  if (attr == ATTR_FOLDER) {
    if (::mkdir(host.c_str(), 0755) == 0) return 1;
    return errno == EEXIST && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  if (attr != ATTR_NORMAL) return 0;
  int fd = sim::disk::createRegular(host);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}

int TAP_Hdd_Delete(const char *name) {
  if (!sim::faults::diskOp()) return 0;
  std::string path, host;
  if (!locate(name, path, host) || path == "/") return 0;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return 0;
  // A folder goes only when it is empty, so that a name the plug-in means
  // as a file never takes a folder's contents with it.  A link goes itself,
  // never what it points to.
  if (S_ISDIR(st.st_mode)) return ::rmdir(host.c_str()) == 0;
  return ::unlink(host.c_str()) == 0;
}

int TAP_Hdd_Rename(const char *oldName, const char *newName) {
  if (!sim::faults::diskOp()) return 0;
  std::string from, fromHost, to, toHost;
  if (!locate(oldName, from, fromHost) || !locate(newName, to, toHost)) return 0;
  if (from == "/" || to == "/") return 0;
  struct stat st;
  // The firmware never replaces a file by renaming another onto it.
  if (::lstat(fromHost.c_str(), &st) != 0 || ::lstat(toHost.c_str(), &st) == 0) return 0;
  return ::rename(fromHost.c_str(), toHost.c_str()) == 0;
}

TYPE_File *TAP_Hdd_Fopen(const char *name) {
  if (!sim::faults::diskOp()) return nullptr;
  using namespace sim::disk;
  if (!validName(name)) return nullptr;
  std::string &path = g_scratch;
  lexicalInto(name, std::strlen(name), path);
  if (path.empty()) return nullptr;
  // Only a regular file opens; a folder, a FIFO or a device is missing as
  // far as the plug-in can tell.  O_NONBLOCK keeps the open of a FIFO from
  // waiting for the other end (a regular file does not heed it).  A folder
  // never opens for writing, and a name of the folder just listed is known
  // to be regular when the listing met nothing else there; any other file
  // has its type checked.
  int fd = sim::disk::openConfined(path, O_RDWR | O_NONBLOCK);
  bool known = fd >= 0 && listedAsPlain(path);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = sim::disk::openConfined(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (!known && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<OpenFile> of;
  if (g_spare.empty()) {
    of = std::make_unique<OpenFile>();
  } else {
    of = std::move(g_spare.back());
    g_spare.pop_back();
  }
  std::memset(&of->file, 0, sizeof of->file);
  // The bare name, cut to what the record holds.
  const size_t slash = lastSlash(path);
  const size_t length = std::min(path.size() - slash - 1, sizeof of->file.name - 1);
  std::memcpy(of->file.name, path.c_str() + slash + 1, length);
  of->file.attr = ATTR_NORMAL;
  of->file.handle = of.get();
  of->fd = fd;
  of->path.assign(path);
  TYPE_File *f = &of->file;
  g_open.insert(openSlot(f), std::move(of));
  return f;
}

void TAP_Hdd_Fclose(TYPE_File *file) {
  using namespace sim::disk;
  auto it = openSlot(file);
  if (it == g_open.end() || &(*it)->file != file) return;
  ::close((*it)->fd);
  g_spare.push_back(std::move(*it));
  g_open.erase(it);
}

dword TAP_Hdd_Fread(void *buf, dword size, dword count, TYPE_File *file) {
  if (!sim::faults::diskOp()) return 0;
  OpenFile *of = openRecord(file);
  if (!of || !buf || size == 0 || count == 0) return 0;
  uint64_t want = static_cast<uint64_t>(size) * count, got = 0;
  char *p = static_cast<char *>(buf);
  while (got < want) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(want - got, 1u << 30));
    ssize_t n = ::read(of->fd, p + got, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  return static_cast<dword>(got / size);
}

dword TAP_Hdd_Fwrite(const void *buf, dword size, dword count, TYPE_File *file) {
  if (!sim::faults::diskOp()) return 0;
  bool cut = sim::faults::powerFailsNow();
  OpenFile *of = openRecord(file);
  if (!of || !buf || size == 0 || count == 0) {
    if (cut) sim::faults::powerCut();
    return 0;
  }
  uint64_t want = static_cast<uint64_t>(size) * count, put = 0;
  want = sim::faults::room(of->fd, want);
  // The power fails with half of the write on the disk.
  if (cut) want /= 2;
  const char *p = static_cast<const char *>(buf);
  while (put < want) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(want - put, 1u << 30));
    ssize_t n = ::write(of->fd, p + put, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<uint64_t>(n);
  }
  sim::disk::g_changes++;
  if (cut) sim::faults::powerCut();
  return static_cast<dword>(put / size);
}

dword TAP_Hdd_Fseek(TYPE_File *file, int32_t offset, int whence) {
  OpenFile *of = openRecord(file);
  if (!of) return 0;
  off_t here = ::lseek(of->fd, 0, SEEK_CUR);
  if (!sim::faults::diskOp()) return static_cast<dword>(here);
  int how = whence == SEEK_SET_TAP   ? SEEK_SET
            : whence == SEEK_CUR_TAP ? SEEK_CUR
            : whence == SEEK_END_TAP ? SEEK_END
                                     : -1;
  // A move before the start or with an unknown whence leaves the position.
  off_t now = how < 0 ? -1 : ::lseek(of->fd, offset, how);
  return static_cast<dword>(now < 0 ? here : now);
}

dword TAP_Hdd_Ftell(TYPE_File *file) {
  OpenFile *of = openRecord(file);
  return of ? static_cast<dword>(::lseek(of->fd, 0, SEEK_CUR)) : 0;
}

dword TAP_Hdd_Flen(TYPE_File *file) {
  return static_cast<dword>(static_cast<uint64_t>(sim::disk::length(file)));
}

dword TAP_Hdd_FindFirst(TYPE_FolderEntry *entry, const char *filter) {
  using namespace sim::disk;
  g_found.clear();
  g_nextFound = 0;
  g_seen.clear();
  g_seenFolder = g_cwd;
  g_seenTick = sim::rx().tick;
  g_seenChanges = g_changes;
  g_seenNext = 0;
  g_seenOdd = true;
  if (!sim::faults::diskOp() || !entry) return 0;
  int dirFd = openConfined(g_cwd, O_RDONLY | O_DIRECTORY);
  if (dirFd < 0) return 0;
  // The names are kept one after the other in one buffer, each with its
  // end mark, and sorted as small records that point into it.
  struct Name {
    uint32_t at;         // offset in text
    unsigned char type;  // d_type
  };
  // Kept from one listing to the next, so that their room is allocated once.
  static std::vector<Name> names;
  static std::vector<char> text;
  names.clear();
  text.clear();
  LastDateTime lastDateTime;
  // The entries are read in large batches straight from the kernel.
  alignas(struct dirent64) static char batch[64 * 1024];
  bool odd = false;
  for (;;) {
    long n = ::syscall(SYS_getdents64, dirFd, batch, sizeof batch);
    if (n < 0 && errno == EINTR) continue;
    odd = odd || n < 0;
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const struct dirent64 *de = reinterpret_cast<const struct dirent64 *>(&batch[at]);
      at += de->d_reclen;
      const char *name = de->d_name;
      odd = odd || (de->d_type != DT_REG && de->d_type != DT_DIR);
      const size_t length = std::strlen(name);
      // A name the entry record cannot hold whole is not listed.
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || length >= TAP_MAX_NAME)
        continue;
      // A plain file the filter refuses is left out before the sort: the
      // order of the others is the same without it.
      if (de->d_type == DT_REG && !passesFilter(name, filter)) continue;
      names.push_back({static_cast<uint32_t>(text.size()), de->d_type});
      text.insert(text.end(), name, name + length + 1);
    }
  }
  const char *names0 = text.data();
  if (g_order) {
    std::stable_sort(names.begin(), names.end(), [names0](const Name &a, const Name &b) {
      return g_order(names0 + a.at, names0 + b.at);
    });
  } else {
    // Byte by byte as unsigned characters, the order of std::string.
    std::sort(names.begin(), names.end(), [names0](const Name &a, const Name &b) {
      return std::strcmp(names0 + a.at, names0 + b.at) < 0;
    });
  }
  g_seenOdd = odd;
  std::string base = g_cwd == "/" ? "" : g_cwd;
  std::vector<std::string> onTheWay;  // for leadsBack, found when a folder link is met
  for (const Name &n : names) {
    const char *name = names0 + n.at;
    // The folder itself lies inside the disk, so a file or folder in it that
    // is no link does too; only links need following.
    struct stat st;
    bool plain = false;
    if (n.type == DT_REG || n.type == DT_DIR) {
      if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      plain = !S_ISLNK(st.st_mode);
    } else if (n.type != DT_LNK && n.type != DT_UNKNOWN) {
      continue;  // no file or folder of the disk
    }
    if (!plain) {
      const std::string path = base + "/" + name;
      if (!staysInside(path) || ::stat(sim::hostPath(path).c_str(), &st) != 0) continue;
    }
    TYPE_FolderEntry e;
    std::memset(&e, 0, sizeof e);
    if (S_ISDIR(st.st_mode)) {
      // A folder link that leads back to where it is met is not listed:
      // whoever walks the folders would never come to an end.
      if (!plain && leadsBack(sim::hostPath(base + "/" + name), onTheWay)) continue;
      e.attr = ATTR_FOLDER;
    } else if (S_ISREG(st.st_mode) && (n.type == DT_REG || passesFilter(name, filter))) {
      // A plain file's name passed the filter above already.
      e.attr = ATTR_NORMAL;
      e.size = static_cast<uint64_t>(st.st_size);
    } else {
      continue;
    }
    std::memcpy(e.name, name, std::strlen(name) + 1);
    e.dateTime = dateTimeOf(st.st_mtime, lastDateTime);
    g_found.push_back(e);
    g_seen.push_back({static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size)});
  }
  ::close(dirFd);
  if (g_found.empty()) return 0;
  *entry = g_found[0];
  g_nextFound = 1;
  return static_cast<dword>(g_found.size());
}

dword TAP_Hdd_FindNext(TYPE_FolderEntry *entry) {
  using namespace sim::disk;
  if (!entry || g_nextFound >= g_found.size()) return 0;
  *entry = g_found[g_nextFound++];
  return 1;
}

static dword diskMegabytes(bool freeOnly) {
  struct statvfs vfs;
  if (::statvfs(sim::rx().diskRoot.c_str(), &vfs) != 0) return 0;
  uint64_t blocks = freeOnly ? vfs.f_bavail : vfs.f_blocks;
  uint64_t mb = blocks * static_cast<uint64_t>(vfs.f_frsize) / (1024 * 1024);
  return static_cast<dword>(std::min<uint64_t>(mb, UINT32_MAX));
}

dword TAP_Hdd_TotalSize(void) {
  dword total, free;
  return sim::faults::diskSize(total, free) ? total : diskMegabytes(false);
}

dword TAP_Hdd_FreeSize(void) {
  dword total, free;
  return sim::faults::diskSize(total, free) ? free : diskMegabytes(true);
}

}  // extern "C"
