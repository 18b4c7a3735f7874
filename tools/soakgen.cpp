// soakgen: the seeded random user of the soak (tools/soak.sh).
//
//   soakgen script SEED SEGMENT MINUTES DISK STATUS   the user's script for one
//                                                     segment, on standard output
//   soakgen disk SEED SEGMENT DISK EXISTED            files appear, move and vanish
//   soakgen check DISK EXISTED                        the list file is sound
//   soakgen peer SEED SEGMENT                         the peer comes and goes
//
// A soak is a chain of segments, each one start of the receiver running a
// script for MINUTES of virtual time.  Between two segments the disk
// changes as it would while the receiver is off or the disk is used from a
// PC: a recording is copied in, one is moved to another folder, one is
// deleted.  Every path that ever held a file is appended to EXISTED (one a
// line), so that the check at the end can tell a record of a file that
// existed from an invented one.  Everything random follows from SEED and
// SEGMENT, so a soak that found a fault runs the same way again; only the
// peer, which runs in real time beside the receiver's virtual time, is
// not repeatable to the tick.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rng = std::mt19937_64;

// The record of the list file as the plug-in stores it; only what the
// check reads.
constexpr size_t kRecord = 1440, kRecords = 100;
constexpr size_t kInode = 0, kSize = 8, kKind = 24, kDate = 28, kName = 284, kFolder = 412;
constexpr size_t kDateSize = 256, kNameSize = 128, kFolderSize = 1024;
const std::string kSettings = "/ProgramFiles/Settings/Kinolane";
const std::string kListFile = kSettings + "/Kinolane.lst";
constexpr const char *kPeer = "127.0.0.2";  // inside the segment's own network namespace

Rng seeded(unsigned long long seed, unsigned long long segment, unsigned long long purpose) {
  std::seed_seq s{seed, segment, purpose};
  return Rng(s);
}

int pick(Rng &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

template <typename T>
const T &oneOf(Rng &rng, const std::vector<T> &v) {
  return v[(size_t)pick(rng, 0, (int)v.size() - 1)];
}

bool endsWith(const std::string &s, const std::string &e) {
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The playable files of the disk (host folder disk) as disk paths, in a
// fixed order; with blanks false, names with blanks are left out, since a
// script line cannot hold them.
std::vector<std::string> playable(const std::string &disk, bool blanks = false) {
  std::vector<std::string> out;
  for (const char *area : {"/DataFiles", "/MediaFiles", "/MP3Files"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(disk + area, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::string p = it->path().string().substr(disk.size());
      if (!it->is_regular_file() || (!blanks && p.find(' ') != std::string::npos)) continue;
      if (endsWith(p, ".rec") || endsWith(p, ".avi") || endsWith(p, ".mp3") ||
          endsWith(p, ".mkv") || endsWith(p, ".mpg"))
        out.push_back(p);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- script ---------------------------------------------------------------

struct Script {
  explicit Script(Rng r) : rng(r) {}
  Rng rng;
  long ticks = 0;  // virtual time the script has used
  std::string text;
  void line(const std::string &s) { text += s + "\n"; }
  void wait(long t) {
    line("wait " + std::to_string(t));
    ticks += t;
  }
  // A key press followed by the pause of a user who reads the screen.
  void key(const std::string &k) {
    line("key " + k);
    ticks += 1;
    wait(pick(rng, 30, 300));
  }
};

// Keys of a user browsing the list windows, weighted by how often they are
// used.
const std::vector<std::string> kBrowseKeys = {
    "Up",    "Up",      "Down", "Down",  "Down", "OK",       "OK",       "Exit", "Left",
    "Right", "Info",    "Menu", "Play",  "Stop", "Pause",    "Blue",     "Move", "Sort",
    "Mark",  "Archive", "Sat",  "Reset", "1",    "PrevList", "NextList", "ChUp", "ChDown"};

int script(unsigned long long seed, unsigned long long segment, long minutes,
           const std::string &disk, const std::string &status) {
  Script s(seeded(seed, segment, 1));
  const long end = minutes * 60 * 100;
  std::vector<std::string> files = playable(disk);
  bool recording[2] = {false, false};
  int recordings = 0;
  long nextStatus = 0;
  s.wait(pick(s.rng, 50, 300));
  while (s.ticks < end) {
    if (s.ticks >= nextStatus) {
      s.line("status " + status);
      nextStatus = s.ticks + 5 * 60 * 100;
    }
    int what = pick(s.rng, 0, 99);
    if (what < 30) {  // opens the list and browses it
      s.key(pick(s.rng, 0, 3) ? "WhiteLong" : "WhiteShort");
      for (int n = pick(s.rng, 1, 12); n > 0; n--) s.key(oneOf(s.rng, kBrowseKeys));
      if (pick(s.rng, 0, 1)) s.key("Exit");
    } else if (what < 45 && !files.empty()) {  // the firmware's file list plays a file
      s.line("play " + oneOf(s.rng, files));
      s.wait(pick(s.rng, 100, 6000));
    } else if (what < 52) {
      s.line("stop");
      s.wait(pick(s.rng, 50, 500));
    } else if (what < 58) {  // the firmware's own file list
      s.line("filelist open");
      s.wait(pick(s.rng, 50, 200));
      for (int n = pick(s.rng, 0, 4); n > 0; n--) s.key(pick(s.rng, 0, 1) ? "Down" : "Up");
      if (pick(s.rng, 0, 2)) {
        s.key("OK");
      } else {
        s.line("filelist close");
      }
      s.wait(pick(s.rng, 100, 3000));
    } else if (what < 66) {  // a timer recording starts or ends
      int slot = pick(s.rng, 0, 1);
      if (recording[slot]) {
        s.line("record-stop " + std::to_string(slot));
      } else {
        s.line("record " + std::to_string(slot) + " /DataFiles/Soak-" + std::to_string(segment) +
               "-" + std::to_string(++recordings) + ".rec " + std::to_string(pick(s.rng, 1, 30)));
      }
      recording[slot] = !recording[slot];
      s.wait(pick(s.rng, 100, 1000));
    } else if (what < 70) {
      s.line(pick(s.rng, 0, 1) ? "lang de" : "lang en");
      s.wait(pick(s.rng, 10, 100));
    } else if (what < 74) {
      s.line("channel " + std::to_string(pick(s.rng, 1, 5)));
      s.wait(pick(s.rng, 100, 1000));
    } else if (what < 80) {  // keys during a playback
      for (int n = pick(s.rng, 1, 4); n > 0; n--)
        s.key(oneOf(s.rng, std::vector<std::string>{"Pause", "Play", "Info", "Stop", "Exit",
                                                    "Right", "Left", "PlNext", "PlPrev", "VolUp"}));
    } else {  // watches
      s.wait(pick(s.rng, 1000, 90000));
    }
  }
  s.line("status " + status);
  s.line("exit");
  std::fputs(s.text.c_str(), stdout);
  return 0;
}

// ---- disk -----------------------------------------------------------------

// Copies the file from to to with its holes (the demo recordings are
// sparse and gigabytes long): only the data regions are read and written.
void copySparse(const std::string &from, const std::string &to) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  struct stat st;
  if (in >= 0 && out >= 0 && ::fstat(in, &st) == 0) {
    std::vector<char> block(1 << 16);
    off_t data = 0;
    while ((data = ::lseek(in, data, SEEK_DATA)) >= 0) {
      off_t hole = ::lseek(in, data, SEEK_HOLE);
      for (off_t at = data; at < hole;) {
        ssize_t got =
            ::pread(in, block.data(), std::min<off_t>(hole - at, (off_t)block.size()), at);
        if (got <= 0 || ::pwrite(out, block.data(), (size_t)got, at) != got) break;
        at += got;
      }
      data = hole;
    }
    if (::ftruncate(out, st.st_size) != 0) std::perror(to.c_str());
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
}

void noteExisted(const std::string &existed, const std::string &path) {
  std::ofstream(existed, std::ios::app) << path << "\n";
}

int changeDisk(unsigned long long seed, unsigned long long segment, const std::string &disk,
               const std::string &existed) {
  Rng rng = seeded(seed, segment, 2);
  std::vector<std::string> recs;
  for (const std::string &p : playable(disk))
    if (endsWith(p, ".rec")) recs.push_back(p);
  std::error_code ec;
  // Half of the segments run with a peer configured, half without one.
  bool peer = pick(rng, 0, 1);
  fs::create_directories(disk + kSettings, ec);
  std::ofstream(disk + kSettings + "/Duplink.ini", std::ios::binary)
      << "IP-Address=" << (peer ? kPeer : "") << "\r\nBuffer in MB=50\r\n";
  std::printf("peer %s\n", peer ? "configured" : "none");
  if (segment == 0) {
    for (const std::string &p : playable(disk, true)) noteExisted(existed, p);
    return 0;
  }
  auto sideFiles = [](const std::string &p) {
    return std::vector<std::string>{p, p + ".inf", p + ".nav"};
  };
  int what = pick(rng, 0, 3);
  if (what == 0 && !recs.empty()) {  // a recording is copied in from a PC
    std::string from = oneOf(rng, recs);
    std::string to = "/DataFiles/Copy-" + std::to_string(segment) + ".rec";
    for (size_t i = 0; i < 3; i++) {
      std::string a = sideFiles(from)[i], b = sideFiles(to)[i];
      if (fs::exists(disk + a)) copySparse(disk + a, disk + b);
    }
    noteExisted(existed, to);
    std::printf("copied %s to %s\n", from.c_str(), to.c_str());
  } else if (what == 1 && !recs.empty()) {  // moved to another folder
    std::string from = oneOf(rng, recs);
    std::string folder = pick(rng, 0, 1) ? "/DataFiles/Moved" : "/DataFiles/Movies";
    fs::create_directories(disk + folder, ec);
    std::string to = folder + "/" + fs::path(from).filename().string();
    if (fs::exists(disk + to)) return 0;
    for (size_t i = 0; i < 3; i++) {
      std::string a = sideFiles(from)[i], b = sideFiles(to)[i];
      if (fs::exists(disk + a)) fs::rename(disk + a, disk + b, ec);
    }
    noteExisted(existed, to);
    std::printf("moved %s to %s\n", from.c_str(), to.c_str());
  } else if (what == 2 && recs.size() > 4) {  // deleted
    std::string gone = oneOf(rng, recs);
    for (const std::string &p : sideFiles(gone)) fs::remove(disk + p, ec);
    std::printf("deleted %s\n", gone.c_str());
  }
  // Recordings the last segment made appear in EXISTED too.
  for (const std::string &p : playable(disk, true)) noteExisted(existed, p);
  return 0;
}

// ---- check ----------------------------------------------------------------

int check(const std::string &disk, const std::string &existed) {
  std::set<std::string> known;
  {
    std::ifstream in(existed);
    for (std::string l; std::getline(in, l);) known.insert(l);
  }
  for (const std::string &p : playable(disk, true)) known.insert(p);
  std::ifstream in(disk + kListFile, std::ios::binary);
  if (!in) {
    std::printf("no list file\n");
    return 1;
  }
  std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int faults = 0;
  auto fault = [&](size_t i, const std::string &why) {
    std::printf("list record %zu: %s\n", i, why.c_str());
    faults++;
  };
  if (list.size() != kRecord * kRecords) {
    std::printf("the list file has %zu bytes, not %zu\n", list.size(), kRecord * kRecords);
    faults++;
  }
  bool empty = false;
  std::set<std::pair<int32_t, int64_t>> items;
  for (size_t i = 0; i < kRecords && (i + 1) * kRecord <= list.size(); i++) {
    const char *r = list.data() + i * kRecord;
    int32_t inode, kind;
    int64_t size;
    std::memcpy(&inode, r + kInode, 4);
    std::memcpy(&size, r + kSize, 8);
    std::memcpy(&kind, r + kKind, 4);
    if (inode == 0) {
      empty = true;
      continue;
    }
    if (empty) fault(i, "a record after an empty one");
    if (!items.insert({inode, size}).second) fault(i, "the same item twice");
    if (kind != 2 && kind < 6) fault(i, "kind " + std::to_string(kind));
    if (!std::memchr(r + kDate, 0, kDateSize) || !std::memchr(r + kName, 0, kNameSize) ||
        !std::memchr(r + kFolder, 0, kFolderSize)) {
      fault(i, "a text without its end");
      continue;
    }
    std::string path = std::string(r + kFolder) + "/" + std::string(r + kName);
    if (!known.count(path)) fault(i, path + " never existed");
  }
  if (!faults) std::printf("list file sound: %zu items\n", items.size());
  return faults ? 1 : 0;
}

// ---- peer -----------------------------------------------------------------

// The peer receiver as the link sees it, inside the segment's network
// namespace: its datagrams come from kPeer port 60.  The plug-in's own
// socket holds port 60 on every address, so the peer sends through a raw
// socket with a header of its own, and reads the plug-in's datagrams to
// it from the same raw socket.  The peer is there for a while ("1" every
// 20 ms, now and then "4" as when it plays one of our recordings, "3" in
// answer to a "2"), then away for a while, until the process is ended.
int peer(unsigned long long seed, unsigned long long segment) {
  Rng rng = seeded(seed, segment, 3);
  int s = ::socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
  int on = 1;
  if (s < 0 || ::setsockopt(s, IPPROTO_IP, IP_HDRINCL, &on, sizeof on) != 0) {
    std::perror("soakgen peer");
    return 1;
  }
  unsigned char self[4];
  inet_pton(AF_INET, kPeer, self);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto send = [&](const char *text) {
    unsigned char packet[64] = {0};
    size_t length = std::strlen(text) + 1, total = 28 + length;
    packet[0] = 0x45;  // IPv4, 20-byte header
    packet[2] = (unsigned char)(total >> 8);
    packet[3] = (unsigned char)total;
    packet[8] = 64;  // time to live
    packet[9] = IPPROTO_UDP;
    std::memcpy(packet + 12, self, 4);
    std::memcpy(packet + 16, &to.sin_addr, 4);
    packet[21] = packet[23] = 60;  // both ports
    packet[24] = (unsigned char)((8 + length) >> 8);
    packet[25] = (unsigned char)(8 + length);
    std::memcpy(packet + 28, text, length);  // the UDP checksum stays 0: none
    ::sendto(s, packet, total, 0, (sockaddr *)&to, sizeof to);
  };
  // 1 when a "2" to the peer has arrived since the last call.
  auto askedForRefresh = [&]() {
    unsigned char packet[256];
    bool asked = false;
    for (ssize_t got; (got = ::recv(s, packet, sizeof packet, MSG_DONTWAIT)) > 0;) {
      size_t header = (size_t)(packet[0] & 15) * 4;
      if ((size_t)got >= header + 10 && std::memcmp(packet + 16, self, 4) == 0 &&
          packet[header + 3] == 60 && packet[header + 8] == '2' && packet[header + 9] == 0)
        asked = true;
    }
    return asked;
  };
  for (;;) {
    for (int n = pick(rng, 25, 250); n > 0; n--) {
      send(askedForRefresh() ? "3" : pick(rng, 0, 49) ? "1" : "4");
      ::usleep(20000);
    }
    ::usleep((useconds_t)pick(rng, 500, 5000) * 1000);
    askedForRefresh();  // what came while away is lost
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 6 && a[0] == "script")
    return script(std::stoull(a[1]), std::stoull(a[2]), std::stol(a[3]), a[4], a[5]);
  if (a.size() == 5 && a[0] == "disk")
    return changeDisk(std::stoull(a[1]), std::stoull(a[2]), a[3], a[4]);
  if (a.size() == 3 && a[0] == "check") return check(a[1], a[2]);
  if (a.size() == 3 && a[0] == "peer") return peer(std::stoull(a[1]), std::stoull(a[2]));
  std::fprintf(stderr,
               "usage: soakgen script SEED SEGMENT MINUTES DISK STATUS\n"
               "       soakgen disk SEED SEGMENT DISK EXISTED\n"
               "       soakgen check DISK EXISTED\n"
               "       soakgen peer SEED SEGMENT\n");
  return 2;
}
