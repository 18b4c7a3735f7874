// The play-all list and the folder positions, end to end through the loaded
// plug-in: going up from a folder selects the folder just left, Play on a
// folder line plays its files one after another (locked recordings left
// out) until the list runs out, Stop and the firmware's file list end the
// list, the skip keys move in it, and leaving the firmware's file list
// walks the recordings again.  Each case builds a small disk of sparse
// files; what plays is read from the simulated player at every tick.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/recinfo.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/disk.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"

namespace {

using kltest::keys;
using kltest::listInOrder;
using kltest::makeFile;
using kltest::makeFolder;
using kltest::openList;
using kltest::playing;
using kltest::ticks;

constexpr int64_t kBlock = 9024;

class PlayAll : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
    ASSERT_TRUE(kltest::writeListFile(settings(), {}));
  }
  void TearDown() override {
    sim::runtime::unload();
    sim::disk::setOrder({});
  }

  // Starts the plug-in with the options of a first start and sortbydate.
  void start(int sortbydate = 1) {
    OptionsFile o = kltest::firstStartOptions();
    o.sortbydate = (int8_t)sortbydate;
    o.forcepause = 0;
    startWith(o);
  }

  // A recording of blocks blocks (as many ticks of playing), with an
  // information file carrying crypt.
  void makeRecording(const std::string &diskPath, int blocks, int crypt = 0) {
    makeFile(diskPath, kBlock * blocks);
    sim::RecInfoFile inf;
    inf.crypt = crypt;
    ASSERT_TRUE(sim::writeRecInfo(sim::hostPath(diskPath + ".inf"), inf));
  }

  // Opens the list window on the recordings: the long press of the
  // activation key opens the quick-start list, the next-list key goes on
  // to "/DataFiles".
  static void openRecordings() {
    kltest::openList();
    keys({RKEY_NextList});
  }

  // Runs n ticks and returns every file that the player started meanwhile,
  // in order, restarts of the same file included.
  static std::vector<std::string> played(int n) {
    size_t seen = sim::rx().log.size();
    ticks(n);
    return kltest::playedSince(seen);
  }

  static bool handedBack(uint32_t key) {
    const std::vector<uint32_t> &k = sim::rx().keysToFirmware;
    return std::find(k.begin(), k.end(), key) != k.end();
  }
};

// ---- Going up selects the folder just left ----------------------------------

TEST_F(PlayAll, GoingUpSelectsTheFolderJustLeft) {
  // Each folder holds one recording named after it; Play on the line
  // selected after going up shows which folder that line is.
  const struct {
    int sortbydate;
    std::vector<std::string> order;  // the listing order of "/DataFiles"
    std::string folder;              // entered and left again
    std::vector<uint32_t> toFolder;  // keys from the first line to its line
  } cases[] = {
      {0, {"C", "A", "B"}, "B", {RKEY_Down}},             // A, B, C by name
      {1, {"C", "A", "B"}, "B", {RKEY_Down, RKEY_Down}},  // C, A, B as listed
      {0, {"C", "A", "B"}, "C", {RKEY_Down, RKEY_Down}},  // the last line
      {1, {"C", "A", "B"}, "C", {}},                      // the first line
      {0, {"b", "A", "a"}, "a", {RKEY_Down}},             // equal but for case: A, a, b
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ASSERT_TRUE(kltest::writeListFile(settings(), {}));
    for (const std::string &f : c.order) makeRecording("/DataFiles/" + f + "/" + f + ".rec", 500);
    listInOrder(c.order);
    start(c.sortbydate);
    openRecordings();
    keys(c.toFolder);
    keys({RKEY_Ok});  // into the folder, the parent line selected
    keys({RKEY_Ok});  // up again
    keys({RKEY_Play});
    std::vector<std::string> got = played(20);
    ASSERT_FALSE(got.empty()) << c.folder << " sortbydate " << c.sortbydate;
    EXPECT_EQ(got[0], "/DataFiles/" + c.folder + "/" + c.folder + ".rec")
        << "sortbydate " << c.sortbydate;
  }
}

TEST_F(PlayAll, GoingUpBelowTheAreaRootCountsTheParentLine) {
  makeRecording("/DataFiles/X/A/a.rec", 500);
  makeRecording("/DataFiles/X/B/b.rec", 500);
  start(0);
  openRecordings();
  keys({RKEY_Ok});               // X
  keys({RKEY_Down, RKEY_Down});  // the parent line, A, B
  keys({RKEY_Ok});               // into B
  keys({RKEY_Ok});               // up to X, B selected behind the parent line
  keys({RKEY_Play});
  std::vector<std::string> got = played(20);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "/DataFiles/X/B/b.rec");
}

// ---- Play on a folder line ----------------------------------------------------

TEST_F(PlayAll, FolderPlaysItsFilesOneAfterAnotherWithoutTheLockedOnes) {
  // Recordings of 3 to 5 seconds; the folder's own files come first, then
  // those of its sub-folders.
  makeRecording("/DataFiles/F/a.rec", 400);
  makeRecording("/DataFiles/F/b.rec", 400, 8);  // locked
  makeRecording("/DataFiles/F/c.rec", 500);
  makeRecording("/DataFiles/F/d.rec", 400, 0x80);  // a negative flag byte: locked too
  makeRecording("/DataFiles/F/Sub/e.rec", 350);
  makeRecording("/DataFiles/F/Sub/f.rec", 400, 3);  // encrypted, not locked
  makeRecording("/DataFiles/Other/x.rec", 400);
  start();
  openRecordings();
  keys({RKEY_Play});  // F is the first line
  std::vector<std::string> got = played(3000);
  EXPECT_EQ(got, (std::vector<std::string>{"/DataFiles/F/a.rec", "/DataFiles/F/c.rec",
                                           "/DataFiles/F/Sub/e.rec", "/DataFiles/F/Sub/f.rec"}));
  EXPECT_EQ(playing(), "");
}

TEST_F(PlayAll, MusicAndMediaFoldersPlayWithTheirPlayers) {
  // Music plays 16 bytes a millisecond, media files 125; both at 10 ms a
  // tick.  The two-part film must not start its second part twice.
  const struct {
    int area;  // next-list presses from the quick-start list
    std::vector<std::pair<std::string, int64_t>> files;
    std::vector<std::string> expected;
    int mode;
  } cases[] = {
      {3,
       {{"/MP3Files/Album/1.mp3", 16 * 3500},
        {"/MP3Files/Album/2.MP3", 16 * 3500},
        {"/MP3Files/Album/list.m3u", 100}},
       {"/MP3Files/Album/1.mp3", "/MP3Files/Album/2.MP3"},
       5},
      {2,
       {{"/MediaFiles/Films/Film1.avi", 125 * 4000},
        {"/MediaFiles/Films/Film2.avi", 125 * 4000},
        {"/MediaFiles/Films/clip.mkv", 125 * 3500}},
       {"/MediaFiles/Films/Film1.avi", "/MediaFiles/Films/Film2.avi", "/MediaFiles/Films/clip.mkv"},
       6},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ASSERT_TRUE(kltest::writeListFile(settings(), {}));
    for (const auto &f : c.files) makeFile(f.first, f.second);
    start();
    openRecordings();
    for (int i = 1; i < c.area; i++) keys({RKEY_NextList});
    keys({RKEY_Play});
    std::vector<std::string> got = played(3000);
    int modeSeen = 0;
    for (const std::string &line : sim::rx().log)
      if (line.rfind("play ", 0) == 0) modeSeen = std::stoi(line.substr(line.rfind(" mode ") + 6));
    EXPECT_EQ(got, c.expected) << "area " << c.area;
    EXPECT_EQ(modeSeen, c.mode) << "area " << c.area;
  }
}

TEST_F(PlayAll, FolderWithoutPlayableFilesStartsNothingAndClosesTheList) {
  makeRecording("/DataFiles/Locked/only.rec", 400, 9);
  start();
  openRecordings();
  keys({RKEY_Play});
  EXPECT_TRUE(played(500).empty());
  EXPECT_TRUE(sim::osd::regions().empty());
}

// ---- Ending and skipping -------------------------------------------------------

TEST_F(PlayAll, StopEndsTheListAndStopsThePlayback) {
  makeRecording("/DataFiles/F/a.rec", 1000);
  makeRecording("/DataFiles/F/b.rec", 1000);
  start();
  openRecordings();
  keys({RKEY_Play});
  ticks(400);
  ASSERT_EQ(playing(), "/DataFiles/F/a.rec");
  keys({RKEY_Stop});
  EXPECT_TRUE(handedBack(RKEY_Stop));
  EXPECT_EQ(playing(), "");
  EXPECT_TRUE(played(1500).empty());
}

TEST_F(PlayAll, SkipKeysMoveToTheNextAndThePreviousEntry) {
  const struct {
    std::vector<uint32_t> skips;  // pressed 4 seconds apart, while entries play
    std::vector<std::string> expected;
  } cases[] = {
      {{RKEY_PlNext}, {"a", "b"}},
      {{RKEY_PlNext, RKEY_PlNext}, {"a", "b", "c"}},
      {{RKEY_PlNext, RKEY_PlPrev}, {"a", "b", "a"}},
      {{RKEY_PlPrev}, {"a", "c"}},  // back from the first entry: the last one
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ASSERT_TRUE(kltest::writeListFile(settings(), {}));
    for (const char *n : {"a", "b", "c"})
      makeRecording(std::string("/DataFiles/F/") + n + ".rec", 5000);
    start();
    openRecordings();
    keys({RKEY_Play});
    std::vector<std::string> got = played(400);
    for (uint32_t k : c.skips) {
      keys({k});
      std::vector<std::string> more = played(400);
      got.insert(got.end(), more.begin(), more.end());
    }
    std::vector<std::string> expected;
    for (const std::string &n : c.expected) expected.push_back("/DataFiles/F/" + n + ".rec");
    EXPECT_EQ(got, expected);
  }
}

TEST_F(PlayAll, FirmwareFileListOkEndsTheList) {
  makeRecording("/DataFiles/F/a.rec", 600);
  makeRecording("/DataFiles/F/b.rec", 600);
  start();
  openRecordings();
  keys({RKEY_Play});
  ticks(400);
  ASSERT_EQ(playing(), "/DataFiles/F/a.rec");
  sim::player::openFileList();
  keys({RKEY_Ok});
  sim::player::closeFileList();
  sim::player::stop();
  EXPECT_TRUE(played(1500).empty());
}

TEST_F(PlayAll, AnotherKindStartedByTheUserEndsTheList) {
  makeRecording("/DataFiles/F/a.rec", 600);
  makeRecording("/DataFiles/F/b.rec", 600);
  makeFile("/MP3Files/song.mp3", 16 * 20000);
  start();
  openRecordings();
  keys({RKEY_Play});
  ticks(400);
  ASSERT_EQ(playing(), "/DataFiles/F/a.rec");
  ASSERT_TRUE(sim::player::start("/MP3Files/song.mp3", 5));
  ticks(400);
  sim::player::stop();
  EXPECT_TRUE(played(1000).empty());
}

// ---- The catalogue walk after the firmware's file list ----------------------------

TEST_F(PlayAll, LeavingTheFirmwareFileListWalksTheRecordings) {
  // The walk gives decrypted copies their plain names; that shows it ran.
  makeRecording("/DataFiles/Sub/Film(DEC).rec", 100);
  makeFile("/DataFiles/Sub/Film(DEC).rec.nav", 10);
  start();
  ticks(10);
  EXPECT_TRUE(exists(disk / "DataFiles/Sub/Film(DEC).rec"));
  sim::player::openFileList();
  ticks(50);
  EXPECT_TRUE(exists(disk / "DataFiles/Sub/Film(DEC).rec"));  // not while it is open
  sim::player::closeFileList();
  ticks(2);
  EXPECT_TRUE(exists(disk / "DataFiles/Sub/Film.rec"));
  EXPECT_TRUE(exists(disk / "DataFiles/Sub/Film.rec.inf"));
  EXPECT_TRUE(exists(disk / "DataFiles/Sub/Film.rec.nav"));
  EXPECT_FALSE(exists(disk / "DataFiles/Sub/Film(DEC).rec"));

  // The next walk comes five minutes later.
  makeRecording("/DataFiles/Late(DEC).rec", 100);
  ticks(29000);
  EXPECT_TRUE(exists(disk / "DataFiles/Late(DEC).rec"));
  ticks(1100);
  EXPECT_TRUE(exists(disk / "DataFiles/Late.rec"));
}

}  // namespace
