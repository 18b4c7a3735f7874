// The demo disk: deterministic, sparse, and holding what the windows read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "media/media.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/demodisk.h"
#include "sim/player.h"
#include "support/tmpdir.h"

namespace fs = std::filesystem;
using kltest::readFile;

namespace {

// The first bytes of a file, without reading the holes of a large one.
std::string head(const std::string &file, size_t n) {
  std::ifstream f(file, std::ios::binary);
  std::string s(n, '\0');
  f.read(s.data(), n);
  s.resize(f.gcount());
  return s;
}

std::map<std::string, std::string> tree(const std::string &root) {
  std::map<std::string, std::string> t;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().string().substr(root.size());
    struct stat st;
    ::stat(e.path().c_str(), &st);
    // Content up to 64 kB, the size and the time of the rest.
    std::string content = e.is_regular_file() ? head(e.path(), 65536) : "";
    t[rel] = std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime) + ":" + content;
  }
  return t;
}

TEST(DemoDisk, SameDiskEveryTime) {
  kltest::TempDir a, b;
  std::string error;
  ASSERT_TRUE(sim::demodisk::write(a / "d", error)) << error;
  ASSERT_TRUE(sim::demodisk::write(b / "d", error)) << error;
  auto ta = tree(a / "d"), tb = tree(b / "d");
  EXPECT_GT(ta.size(), 30u);
  for (const auto &[path, what] : ta) {
    auto other = tb.find(path);
    EXPECT_TRUE(other != tb.end() && other->second == what) << path;
  }
  EXPECT_EQ(ta.size(), tb.size());
}

TEST(DemoDisk, HoldsWhatTheWindowsRead) {
  kltest::TempDir d;
  std::string error;
  ASSERT_TRUE(sim::demodisk::write(d.path(), error)) << error;
  std::string root = d.path();

  // Recordings have information files with the receiver's picture and
  // navigation files, both named after the whole file name (Film.rec.nav),
  // and one is locked.  A few are small enough to fetch over the link in
  // seconds.
  int locked = 0, recordings = 0, small = 0;
  for (const auto &e : fs::recursive_directory_iterator(root + "/DataFiles")) {
    const std::string path = e.path().string();
    if (e.path().extension() == ".nav" || e.path().extension() == ".inf") {
      EXPECT_TRUE(fs::exists(path.substr(0, path.size() - 4))) << "side file of nothing: " << path;
    }
    if (e.path().extension() != ".rec") continue;
    recordings++;
    std::string inf = readFile(path + ".inf");
    ASSERT_GT(inf.size(), 132634u) << e.path();
    if ((unsigned char)inf[16] >= 8) locked++;
    EXPECT_EQ(fs::file_size(e.path()) % 9024, 0u);
    EXPECT_TRUE(fs::is_regular_file(path + ".nav")) << path;
    uintmax_t size = fs::file_size(e.path());
    if (size >= (1u << 20) && size <= (8u << 20)) small++;
  }
  EXPECT_GE(recordings, 8);
  EXPECT_EQ(locked, 1);
  EXPECT_GE(small, 2);
  EXPECT_TRUE(fs::exists(root + "/DataFiles/Movies/2012/Nosferatu (DEC).rec"));

  // A two-part film whose AVI headers carry the frame size and codec.
  for (const char *f : {"/MediaFiles/Film1.avi", "/MediaFiles/Film2.avi"}) {
    std::string h = head(root + f, 256);
    EXPECT_EQ(*(const uint32_t *)&h[64], 720u);
    EXPECT_EQ(*(const uint32_t *)&h[68], 576u);
    EXPECT_EQ(h.substr(112, 4), "divx");
    EXPECT_EQ(h.substr(190, 2), "50");
  }
  EXPECT_TRUE(fs::exists(root + "/MediaFiles/Sintel.mkv"));

  // Tagged music longer than the tag block, and a playlist with one entry
  // that is missing.
  EXPECT_GT(fs::file_size(root + "/MP3Files/Night Train.mp3"), 30000u);
  std::string mp3 = head(root + "/MP3Files/Night Train.mp3", 30000);
  size_t tit2 = mp3.find("TIT2");
  ASSERT_NE(tit2, std::string::npos);
  EXPECT_EQ(mp3.substr(tit2 + 11, (unsigned char)mp3[tit2 + 7] - 1), "Night Train");
  std::string m3u = readFile(root + "/MP3Files/Favoriten.m3u");
  int missing = 0;
  for (size_t at = 0, nl; (nl = m3u.find("\r\n", at)) != std::string::npos; at = nl + 2) {
    std::string line = m3u.substr(at, nl - at);
    for (char &c : line)
      if (c == '\\') c = '/';
    if (!line.empty() && line[0] != '#' && !fs::exists(root + "/MP3Files/" + line)) missing++;
  }
  EXPECT_EQ(missing, 1);

  // Large files are sparse.
  struct stat st;
  ASSERT_EQ(::stat((root + "/MediaFiles/Film1.avi").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 1 << 20);
}

}  // namespace

namespace {

// Every recording plays as long as the information panel says it lasts,
// and then ends by itself.
TEST(DemoDisk, RecordingsPlayAsLongAsTheirInformationSays) {
  kltest::TempDir d;
  std::string error;
  ASSERT_TRUE(sim::demodisk::write(d.path(), error)) << error;
  sim::Options opt;
  opt.disk = d.path();
  sim::reset(opt);
  int recordings = 0;
  for (const auto &e : fs::recursive_directory_iterator(d.path() + "/DataFiles")) {
    if (e.path().extension() != ".rec") continue;
    recordings++;
    const std::string disk = e.path().string().substr(d.path().size());
    const std::string folder = disk.substr(0, disk.rfind('/'));
    const std::string name = disk.substr(disk.rfind('/') + 1);
    char t1[INFO_TEXT_SIZE], t2[INFO_TEXT_SIZE], t3[INFO_TEXT_SIZE], t4[INFO_TEXT_SIZE],
        t5[INFO_TEXT_SIZE];
    int minutes = -1;
    ASSERT_EQ(ReadInfo(folder.c_str(), name.c_str(), t1, t2, t3, t4, t5, &minutes), 1) << disk;
    // "(58 Min.)" or "(0 Min. 08 Sec.)"
    int shownMinutes = -1, shownSeconds = 0;
    ASSERT_GE(std::sscanf(t4, "(%d Min. %d Sec.)", &shownMinutes, &shownSeconds), 1) << t4;
    ASSERT_TRUE(sim::player::startFromFileList(disk)) << disk;
    const uint32_t total = sim::rx().play.total;
    EXPECT_EQ(total, (uint32_t)(shownMinutes * 60 + shownSeconds) * sim::kTicksPerSecond)
        << disk << " shows " << t4;
    if (total > 20 * sim::kTicksPerSecond) {
      sim::player::stop();
      continue;
    }
    // The short ones are played to their end.
    sim::advanceClock(total - 1);
    EXPECT_EQ(sim::rx().play.mode, PLAYMODE_PLAYING) << disk;
    sim::advanceClock(1);
    EXPECT_EQ(sim::rx().play.mode, 0) << disk;
  }
  EXPECT_GE(recordings, 8);
}

// A disk written by an earlier simulator gets the current busybox of the
// link tools; a busybox that is not the simulator's stays as it is.
TEST(DemoDisk, EarlierLinkToolsAreBroughtUpToDate) {
  kltest::TempDir fresh, d;
  std::string error;
  ASSERT_TRUE(sim::demodisk::writeLinkTools(fresh.path(), error)) << error;
  const std::string current = readFile(fresh / "ProgramFiles/busybox");
  const struct {
    const char *what, *before;
    bool replaced;
  } cases[] = {
      {"an earlier version",
       "#!/bin/sh\n# The receiver's busybox, called as \"busybox APPLET ...\"\nexec /usr/bin/x\n",
       true},
      {"the current version", nullptr, false},
      {"a busybox of the user's own", "#!/bin/sh\nexec /usr/bin/busybox \"$@\"\n", false},
  };
  fs::create_directories(d / "ProgramFiles");
  for (const auto &c : cases) {
    const std::string before = c.before ? c.before : current;
    ASSERT_TRUE(kltest::writeFile(d / "ProgramFiles/busybox", before));
    EXPECT_TRUE(sim::demodisk::refreshLinkTools(d.path())) << c.what;
    EXPECT_EQ(readFile(d / "ProgramFiles/busybox"), c.replaced ? current : before) << c.what;
  }
  EXPECT_TRUE(sim::demodisk::refreshLinkTools(fresh / "none"));
  EXPECT_FALSE(fs::exists(fresh / "none"));
}

}  // namespace
