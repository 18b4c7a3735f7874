// Writes the start of every fuzz target's corpus, taken from the demo disk.
//
//   fuzz_seeds DIR TARGET...
//
// It writes the demo disk to DIR/disk, a copy of it for each TARGET to
// DIR/TARGET/disk, which the target then runs on (KINOLANE_FUZZ_DISK), and
// the target's seeds to DIR/TARGET/seeds.  The list file's records name the
// disk's files by inode, so a target must run on a copy of the disk its
// seeds were made from.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "fuzz/harness.h"
#include "link/link.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

std::string g_seeds;  // folder of the seeds being written
int g_count = 0;

void seed(const std::string &bytes) {
  std::ofstream(g_seeds + "/seed-" + std::to_string(++g_count), std::ios::binary) << bytes;
}

// The first most bytes of the file at path.
std::string slurp(const std::string &path, size_t most = 1 << 20) {
  std::ifstream in(path, std::ios::binary);
  std::string s(most, '\0');
  in.read(&s[0], (std::streamsize)most);
  s.resize((size_t)in.gcount());
  return s;
}

// Every file under the disk folder diskFolder whose name ends with ending.
std::vector<std::string> files(const std::string &diskFolder, const std::string &ending) {
  std::vector<std::string> out;
  for (const auto &e : fs::recursive_directory_iterator(fuzz::host(diskFolder))) {
    std::string p = e.path().string();
    if (e.is_regular_file() && p.size() > ending.size() &&
        p.compare(p.size() - ending.size(), ending.size(), ending) == 0)
      out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A list record of the host file path as the disk holds it (at folder, or
// elsewhere when the item was moved).
ListEntry record(const std::string &path, const std::string &folder, int kind) {
  ListEntry e;
  std::memset(&e, 0, sizeof e);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    e.inode = (int32_t)st.st_ino;
    e.size = st.st_size;
  }
  e.totalBlocks = (int32_t)(e.size / 9024);
  e.resumeBlock = e.totalBlocks / 2;  // stopped halfway: the start resumes it
  e.kind = kind;
  CopyText(e.dateText, "24/12/2026 20:15", sizeof e.dateText);
  CopyText(e.fileName, fs::path(path).filename().string().c_str(), sizeof e.fileName);
  CopyText(e.folder, folder.c_str(), sizeof e.folder);
  return e;
}

std::string listFile() {
  // The longest recordings first: they resume well inside.
  auto recs = files("/DataFiles", ".rec");
  std::stable_sort(recs.begin(), recs.end(), [](const std::string &a, const std::string &b) {
    return fs::file_size(a) > fs::file_size(b);
  });
  auto media = files("/MediaFiles", ".avi");
  std::vector<ListEntry> list;
  if (recs.size() >= 2) {
    list.push_back(
        record(recs[0], fs::path(recs[0].substr(fuzz::host("").size())).parent_path(), 2));
    list.push_back(record(recs[1], "/DataFiles/Elsewhere", 2));  // moved
  }
  if (!media.empty()) list.push_back(record(media[0], "/MediaFiles", 6));
  ListEntry gone = record("", "/DataFiles", 2);
  gone.inode = 4711;
  gone.size = 90240;
  CopyText(gone.fileName, "Gone.rec", sizeof gone.fileName);
  list.push_back(gone);
  return std::string((const char *)list.data(), list.size() * sizeof(ListEntry));
}

// Writes the seeds of target, whose disk is the host folder disk.
void seedsFor(const std::string &target, const std::string &disk) {
  if (target == "listfile" || target == "listwindow") {
    seed(listFile());
  } else if (target == "options") {
    std::string o(512, '\0');
    const char values[] = {2, 2, 1, 1, 1, 3, 1, 1, 1, 0, 0, 0, 2, 1, 0};
    std::memcpy(&o[0], values, sizeof values);
    seed(o);
    std::string list = listFile();
    std::ofstream(disk + SETTINGS_FOLDER "/" LIST_FILE, std::ios::binary) << list;
  } else if (target == "ini" || target == "farshelf") {
    seed(
        "IP-Address=127.0.0.2\r\nBuffer in MB=50\r\nBlaster IP-Address=127.0.0.3\r\n"
        "Blaster Remotecode=5\r\n");
    seed("# link\nLocal Folder Name=NAS\nIP-Address=\n;Buffer in MB=400\n");
  } else if (target == "recinfo" || target == "extinfo") {
    for (const auto &p : files("/DataFiles", ".inf")) seed(slurp(p, 8192));
  } else if (target == "avi") {
    for (const auto &p : files("/MediaFiles", ".avi")) seed(slurp(p, 512));
  } else if (target == "id3") {
    for (const auto &p : files("/MP3Files", ".mp3")) seed(slurp(p, 2048));
  } else if (target == "m3u") {
    for (const auto &p : files("/MP3Files", ".m3u")) seed(slurp(p));
  } else if (target == "index") {
    std::strcpy(ipaddress, "127.0.0.1");
    WalkRecordings(1);
    std::string folder = fuzz::host(SETTINGS_FOLDER "/");
    seed(slurp(folder + "DataFiles.crc") + slurp(folder + "DataFiles.idx"));
    ipaddress[0] = 0;
  } else if (target == "udp") {
    for (const char *m : {MSG_PRESENT, MSG_REFRESH, MSG_REFRESHED, MSG_KEEPAWAKE, MSG_SHUTDOWN})
      seed(std::string(m, std::strlen(m) + 1));
  } else if (target == "process") {
    // The first byte chooses the search: each of the nine on the same list.
    for (char choice = 0; choice < 9; choice++)
      seed(choice +
           std::string("  PID USER       VSZ STAT COMMAND\n    1 root      2048 S    init\n"
                       "  812 root      2048 S    wget -t 1 --timeout=10 "
                       "ftp://127.0.0.2:60/DataFiles/A.rec -O /mnt/hd/DataFiles/Incoming/A.rec\n"));
  } else {
    std::fprintf(stderr, "fuzz_seeds: no target %s\n", target.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR TARGET...\n");
    return 2;
  }
  // One demo disk, and for each target a copy of it made of hard links: the
  // same inodes at a fraction of the time, and each target changes only
  // its own folders and files.
  std::string master = std::string(argv[1]) + "/disk";
  fuzz::useDisk(master);
  for (int i = 2; i < argc; i++) {
    std::string disk = std::string(argv[1]) + "/" + argv[i] + "/disk";
    if (!fs::exists(disk)) {
      fs::create_directories(fs::path(disk).parent_path());
      fs::copy(master, disk, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    }
  }
  for (int i = 2; i < argc; i++) {
    g_seeds = std::string(argv[1]) + "/" + argv[i] + "/seeds";
    g_count = 0;
    fs::create_directories(g_seeds);
    seedsFor(argv[i], std::string(argv[1]) + "/" + argv[i] + "/disk");
  }
  return 0;
}
