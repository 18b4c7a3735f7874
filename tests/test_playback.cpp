// Playback start and tracking: the start sequence with its players by kind
// and the resume jump, the firmware's media player reached by symbol names,
// the tracking that writes a finished playback to the top of the list file,
// and the continuation of a multi-part media file.  End-to-end cases load
// the plug-in and drive it with keys and ticks; the start sequence and the
// media player start are also called directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/firmware.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/recinfo.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::openList;
using kltest::ticks;

constexpr int kRec = PLAYMODE_PLAYING, kMedia = PLAYMODE_MEDIA;

class Playback : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
    ::mkdir((disk / "DataFiles").c_str(), 0755);
    ::mkdir((disk / "MediaFiles").c_str(), 0755);
  }
  void TearDown() override { sim::runtime::unload(); }

  // A sparse file of size bytes at a disk path; its list record.
  ListEntry makeFile(const std::string &diskPath, int64_t size, int kind, int resumeBlock,
                     int totalBlocks) {
    std::string host = disk / diskPath.substr(1);
    EXPECT_TRUE(kltest::writeFile(host, ""));
    EXPECT_EQ(::truncate(host.c_str(), size), 0);
    return kltest::listRecord(disk.path(), diskPath, kind, resumeBlock, totalBlocks);
  }

  void writeList(const std::vector<ListEntry> &records) {
    ASSERT_TRUE(kltest::writeListFile(settings(), records));
  }

  std::vector<ListEntry> readList() { return kltest::readListFile(settings()); }

  // Starts the plug-in with the options of a first start (the short press
  // of the activation key starts the first item), storeshortplayed and
  // domedia as given.
  void startPlugin(int storeshortplayed = 0, int domedia = 1, int deletedialog = 0) {
    OptionsFile o = kltest::firstStartOptions();
    o.storeshortplayed = (int8_t)storeshortplayed;
    o.domedia = (int8_t)domedia;
    o.deletedialog = (int8_t)deletedialog;
    startWith(o);
  }

  // The short press of the activation key, as the remote sends it.
  static void quickStart() {
    uint32_t white = kltest::activationKey();
    sim::runtime::pressKey(white);
    for (uint32_t i = 0; i < sim::script::kShortPressTicks; i++) sim::runtime::tick();
    sim::runtime::deliver(EVT_KEY, white | RKEY_SHORT_PRESS, 0);
    sim::runtime::tick();
  }

  static bool handedBack(uint32_t key) {
    const std::vector<uint32_t> &k = sim::rx().keysToFirmware;
    return std::find(k.begin(), k.end(), key) != k.end();
  }
};

// ---- The plug-in's tracking, end to end -------------------------------------

TEST_F(Playback, PlaybackFromTheFirmwareListIsStoredWhenWatchedLongEnough) {
  const struct {
    int storeshortplayed;
    int watched;
    bool stored;
  } cases[] = {{0, 2000, false}, {0, 3200, true}, {1, 50, false}, {1, 200, true}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ::unlink((settings() + "/" LIST_FILE).c_str());
    ::mkdir((disk / "DataFiles/Movies").c_str(), 0755);
    ListEntry film = makeFile("/DataFiles/Movies/Der Film.rec", 9024LL * 10000, kRec, 0, 0);
    startPlugin(c.storeshortplayed);
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Movies/Der Film.rec"));
    ticks(c.watched);
    uint32_t last = sim::rx().play.current;
    sim::player::stop();
    ticks(2);
    ListEntry top = readList()[0];
    if (!c.stored) {
      EXPECT_EQ(top.inode, 0) << c.watched;
      continue;
    }
    EXPECT_EQ(top.inode, film.inode) << c.watched;
    EXPECT_EQ(top.size, film.size);
    EXPECT_EQ((uint32_t)top.resumeBlock, last);
    EXPECT_EQ(top.totalBlocks, 10000);
    EXPECT_EQ(top.kind, kRec);
    EXPECT_STREQ(top.fileName, "Der Film.rec");
    EXPECT_STREQ(top.folder, "/DataFiles/Movies");
  }
}

TEST_F(Playback, WatchedRecordingIsStoredAndResumedFromTheList) {
  ListEntry film = makeFile("/DataFiles/Film.rec", 9024LL * 10000, kRec, 0, 0);
  startPlugin();
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
  ticks(4000);
  uint32_t sampled = sim::rx().play.current;
  sim::player::stop();
  ticks(2);
  ListEntry top = readList()[0];
  ASSERT_EQ(top.inode, film.inode);
  EXPECT_EQ(top.size, film.size);
  EXPECT_EQ(top.kind, kRec);
  EXPECT_EQ(top.totalBlocks, 10000);
  EXPECT_EQ((uint32_t)top.resumeBlock, sampled);
  ASSERT_GT(sampled, 3900u);

  // OK on the line resumes 300 blocks before the stored one; Play starts
  // the same line from its beginning.
  const struct {
    uint32_t key;
    uint32_t from;
  } cases[] = {{RKEY_Ok, sampled - 300}, {RKEY_Play, 0}};
  for (const auto &c : cases) {
    sim::player::stop();
    ticks(2);
    openList();
    sim::runtime::pressKey(c.key);
    ticks(3);
    ASSERT_EQ(sim::rx().play.mode, kRec) << std::hex << c.key;
    EXPECT_EQ(sim::rx().play.path, "/DataFiles/Film.rec");
    EXPECT_GE(sim::rx().play.current, c.from) << std::hex << c.key;
    EXPECT_LE(sim::rx().play.current, c.from + 3) << std::hex << c.key;
  }
}

TEST_F(Playback, AnotherRecordingInPlaceOfTheFirstStoresTheFirst) {
  ListEntry a = makeFile("/DataFiles/A.rec", 9024LL * 9000, kRec, 0, 0);
  ListEntry b = makeFile("/DataFiles/B.rec", 9024LL * 8000, kRec, 0, 0);
  startPlugin(1);
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/A.rec"));
  ticks(300);
  uint32_t lastA = sim::rx().play.current;
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/B.rec"));
  ticks(400);
  std::vector<ListEntry> list = readList();
  EXPECT_EQ(list[0].inode, a.inode);
  EXPECT_EQ((uint32_t)list[0].resumeBlock, lastA);
  EXPECT_EQ(list[0].totalBlocks, 9000);
  uint32_t lastB = sim::rx().play.current;
  sim::player::stop();
  ticks(2);
  list = readList();
  EXPECT_EQ(list[0].inode, b.inode);
  EXPECT_EQ((uint32_t)list[0].resumeBlock, lastB);
  EXPECT_EQ(list[1].inode, a.inode);
}

TEST_F(Playback, QuickStartResumesARecordingBeforeWhereItStopped) {
  const struct {
    int resumeBlock, totalBlocks;
    uint32_t startsAt;
  } cases[] = {{5000, 6000, 4700}, {250, 6000, 0}, {5000, 5800, 0}, {0, 6000, 0}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    writeList({makeFile("/DataFiles/Film.rec", 9024LL * c.totalBlocks, kRec, c.resumeBlock,
                        c.totalBlocks)});
    startPlugin();
    quickStart();
    ASSERT_EQ(sim::rx().play.mode, kRec) << c.resumeBlock;
    EXPECT_EQ(sim::rx().play.path, "/DataFiles/Film.rec");
    // The jump follows at the first idle event that sees the recording.
    ticks(1);
    EXPECT_GE(sim::rx().play.current, c.startsAt) << c.resumeBlock << "/" << c.totalBlocks;
    EXPECT_LE(sim::rx().play.current, c.startsAt + 2) << c.resumeBlock << "/" << c.totalBlocks;
    EXPECT_EQ(sim::rx().normalDepth, 0);
  }
}

// A damaged list file: positions outside the item's length are read as
// the nearest position inside it.  The panel shows minutes of the
// recording's 148, and the item resumes inside the file or from its
// beginning, never beyond its end.
TEST_F(Playback, PositionsOutsideTheItemShowAndResumeInsideIt) {
  const struct {
    int resumeBlock, totalBlocks;
    const char *minutes;  // beside the panel's bar
    uint32_t startsAt;
  } cases[] = {
      {5000, 6000, "123 Min", 4700},         // sound: 83 % of 148, plus one
      {INT32_MIN, 6000, "1 Min", 0},         // before the start: 0 %
      {-300, 6000, "1 Min", 0},              // the same, nearer
      {21474836, 100, "148 Min", 0},         // far beyond the end: seen to the end
      {6000, 5000, "148 Min", 0},            // beyond the end
      {INT32_MAX, INT32_MAX, "148 Min", 0},  // at the end of an impossible length
      {4000, -1, "", 0},                     // no length: never played
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    sim::RecInfoFile inf;
    inf.minutes = 148;
    ASSERT_TRUE(sim::writeRecInfo(disk / "DataFiles/Film.rec.inf", inf));
    writeList({makeFile("/DataFiles/Film.rec", 9024LL * 6000, kRec, c.resumeBlock, c.totalBlocks)});
    startPlugin();
    openList();
    EXPECT_EQ(kltest::textAt(215, 418), c.minutes) << c.resumeBlock << "/" << c.totalBlocks;
    sim::runtime::pressKey(RKEY_Ok);
    ticks(3);
    ASSERT_EQ(sim::rx().play.mode, kRec) << c.resumeBlock;
    EXPECT_GE(sim::rx().play.current, c.startsAt) << c.resumeBlock << "/" << c.totalBlocks;
    EXPECT_LE(sim::rx().play.current, c.startsAt + 3) << c.resumeBlock << "/" << c.totalBlocks;
  }
}

TEST_F(Playback, QuickStartResumesAMediaFileThroughTheMediaPlayer) {
  // 125 bytes a unit: 100000 units, stored at 30000.
  ::mkdir((disk / "MediaFiles/Movies").c_str(), 0755);
  writeList({makeFile("/MediaFiles/Movies/Film.avi", 125LL * 100000, kMedia, 30000, 100000)});
  startPlugin();
  quickStart();
  ASSERT_EQ(sim::rx().play.mode, kMedia);
  EXPECT_EQ(sim::rx().play.path, "/MediaFiles/Movies/Film.avi");
  // The media player is positioned once it reports a position.
  ticks(2);
  EXPECT_GE(sim::rx().play.current, 24000u);
  EXPECT_LE(sim::rx().play.current, 24020u);
  EXPECT_EQ(sim::firmware::workFolder(), "");
}

TEST_F(Playback, MediaFileFromTheFirmwareListResumesAtItsStoredPosition) {
  writeList({makeFile("/MediaFiles/Film.avi", 125LL * 100000, kMedia, 50000, 100000)});
  startPlugin();
  sim::player::openFileList();
  ticks(2);
  ASSERT_TRUE(sim::player::startFromFileList("/MediaFiles/Film.avi"));
  sim::player::closeFileList();
  ticks(60);
  EXPECT_GE(sim::rx().play.current, 44000u);
  EXPECT_LE(sim::rx().play.current, 44200u);
}

TEST_F(Playback, MediaFileFromTheFirmwareListResumesOnlyWithEnoughLeft) {
  const struct {
    int resumeBlock;
    bool fromList;  // started while the firmware's file list was open
    uint32_t from;  // where it stands after the identification
  } cases[] = {
      {88000, true, 82000},  // 18000 units remain after the target
      {90000, true, 0},      // 16000 would remain: from the beginning
      {6000, true, 0},       // the target would be 0
      {50000, false, 0},     // not started from the firmware's file list
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    writeList({makeFile("/MediaFiles/Film.avi", 125LL * 100000, kMedia, c.resumeBlock, 100000)});
    startPlugin();
    if (c.fromList) {
      sim::player::openFileList();
      ticks(2);
    }
    ASSERT_TRUE(sim::player::startFromFileList("/MediaFiles/Film.avi"));
    if (c.fromList) sim::player::closeFileList();
    ticks(60);
    EXPECT_GE(sim::rx().play.current, c.from) << c.resumeBlock;
    EXPECT_LE(sim::rx().play.current, c.from + 700) << c.resumeBlock;
    EXPECT_EQ(sim::rx().normalDepth, 0);
  }
}

TEST_F(Playback, MultiPartFilmContinuesWithItsNextPart) {
  makeFile("/MediaFiles/Film1.avi", 125LL * 2000, kMedia, 0, 0);
  makeFile("/MediaFiles/Film2.avi", 125LL * 50000, kMedia, 0, 0);
  startPlugin();
  ASSERT_TRUE(sim::player::startFromFileList("/MediaFiles/Film1.avi"));
  ticks(150);
  EXPECT_EQ(sim::rx().play.path, "/MediaFiles/Film1.avi");
  ticks(60);
  EXPECT_EQ(sim::rx().play.path, "/MediaFiles/Film2.avi");
  EXPECT_EQ(sim::rx().play.mode, kMedia);
  // The firmware's info box is hidden for a second around the change.
  EXPECT_EQ(sim::rx().osdCtrl & 1u, 0u);
  ticks(110);
  EXPECT_EQ(sim::rx().osdCtrl & 1u, 1u);
}

TEST_F(Playback, PreviewMarkKeepsARecordingStartedWithinASecondOutOfTheList) {
  const struct {
    int delay;  // ticks from the mark key to the start
    bool stored;
  } cases[] = {{50, false}, {150, true}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ::unlink((settings() + "/" LIST_FILE).c_str());
    ListEntry film = makeFile("/DataFiles/Film.rec", 9024LL * 5000, kRec, 0, 0);
    startPlugin(1);
    sim::player::openFileList();
    sim::runtime::pressKey(RKEY_Mark);
    ticks(c.delay);
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
    sim::player::closeFileList();
    ticks(300);
    sim::player::stop();
    ticks(2);
    EXPECT_EQ(readList()[0].inode, c.stored ? film.inode : 0) << c.delay;
  }
}

TEST_F(Playback, BlueKeyAsksBeforeDeletingAnIdentifiedRecording) {
  makeFile("/DataFiles/Film.rec", 9024LL * 5000, kRec, 0, 0);
  startPlugin(1, 1, 2);
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
  ticks(10);
  // Not identified yet: the key is the firmware's.
  sim::runtime::pressKey(RKEY_Blue);
  EXPECT_TRUE(handedBack(RKEY_Blue));
  ticks(60);
  sim::rx().keysToFirmware.clear();
  sim::runtime::pressKey(RKEY_Blue);
  EXPECT_FALSE(handedBack(RKEY_Blue));
  // The question takes every key; the answer no keeps the playback.
  sim::runtime::pressKey(RKEY_Up);
  sim::runtime::pressKey(RKEY_Ok);
  EXPECT_TRUE(sim::rx().keysToFirmware.empty());
  EXPECT_EQ(sim::rx().play.mode, kRec);
  // Asked again, Stop closes the question and stops the playback.
  sim::runtime::pressKey(RKEY_Blue);
  sim::runtime::pressKey(RKEY_Stop);
  EXPECT_EQ(sim::rx().keysToFirmware, std::vector<uint32_t>{RKEY_Stop});
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
}

TEST_F(Playback, StopKeyAsksAndYesStopsThePlayback) {
  makeFile("/DataFiles/Film.rec", 9024LL * 5000, kRec, 0, 0);
  startPlugin(1, 1, 1);
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
  ticks(60);
  sim::runtime::pressKey(RKEY_Stop);
  EXPECT_EQ(sim::rx().play.mode, kRec);
  // Right marks yes; OK stops through an injected Stop that the firmware
  // then gets.
  sim::runtime::pressKey(RKEY_Right);
  sim::runtime::pressKey(RKEY_Ok);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
  EXPECT_EQ(sim::rx().keysToFirmware, std::vector<uint32_t>{RKEY_Stop});
}

TEST_F(Playback, ThumbnailIsTakenNearTheEndAndOnStopOfAWatchedPlayback) {
  const struct {
    int blocks;      // length of the recording
    int watched;     // ticks before Stop; 0: played to its end
    bool thumbnail;  // a thumbnail of it exists afterwards
  } cases[] = {{400, 0, true}, {5000, 200, true}, {5000, 80, false}, {5000, 30, false}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ListEntry film = makeFile("/DataFiles/Film.rec", 9024LL * c.blocks, kRec, 0, 0);
    std::string thumb =
        settings() + "/Thumbs/" + std::to_string(film.inode) + std::to_string(film.size) + ".bin";
    ::unlink(thumb.c_str());
    startPlugin(1);
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
    if (c.watched) {
      ticks(c.watched);
      sim::runtime::pressKey(RKEY_Stop);
    }
    ticks(c.watched ? 2 : c.blocks + 5);
    ASSERT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
    std::string image = kltest::readFile(thumb);
    if (!c.thumbnail) {
      EXPECT_TRUE(image.empty()) << c.watched;
      continue;
    }
    ASSERT_EQ(image.size(), 16u + 195 * 155 * 4) << c.watched;
    uint32_t header[4];
    std::memcpy(header, image.data(), sizeof header);
    EXPECT_EQ(header[1], 1u);
    EXPECT_EQ(header[2], 195u);
    EXPECT_EQ(header[3], 155u);
  }
}

TEST_F(Playback, ListOpenedDuringPlaybackStoresItAndIsReloadedAtItsEnd) {
  ListEntry film = makeFile("/DataFiles/Film.rec", 9024LL * 5000, kRec, 0, 0);
  startPlugin(1);
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
  ticks(200);
  uint32_t white = kltest::activationKey();
  sim::runtime::pressKey(white);
  ASSERT_EQ(sim::osd::regions().size(), 1u);
  ListEntry top = readList()[0];
  EXPECT_EQ(top.inode, film.inode);
  EXPECT_GE(top.resumeBlock, 200);
  EXPECT_LE(top.resumeBlock, 202);

  // The playback goes on and is tracked; its end stores the later position
  // and the window, still open, shows the list again.
  ticks(300);
  uint32_t last = sim::rx().play.current;
  sim::player::stop();
  ticks(2);
  std::vector<ListEntry> list = readList();
  EXPECT_EQ(list[0].inode, film.inode);
  EXPECT_EQ((uint32_t)list[0].resumeBlock, last);
  EXPECT_EQ(list[1].inode, 0);
  EXPECT_EQ(sim::osd::regions().size(), 1u);
}

// ---- The start sequence, called directly --------------------------------------

class StartSequenceTest : public Playback {
 protected:
  void SetUp() override {
    Playback::SetUp();
    resumetick = 0;
    isActive = dialog_a_isActive = 0;
    fourrecs = 0;
    selecteditem = 0;
    sim::advanceClock(10);  // a start at tick 0 would arm no jump
    std::memset(NewLastFiles, 0, sizeof NewLastFiles);
  }

  // One idle event's share: the start, the play information, the jump.
  static void startAndJump() {
    StartSequence();
    TAP_Hdd_GetPlayInfo(&myplayinfo);
    ResumeJump();
  }
};

TEST_F(StartSequenceTest, ResumeZeroStartsFromTheBeginningOnce) {
  kltest::showRecord(NewLastFiles[0],
                     makeFile("/DataFiles/Film.rec", 9024LL * 6000, kRec, 5000, 6000));
  RequestStartOf(START_LINE | START_FROM_BEGINNING);
  startAndJump();
  EXPECT_EQ(sim::rx().play.mode, kRec);
  EXPECT_EQ(sim::rx().play.current, 0u);
  EXPECT_EQ(StartSequence(), 0) << "the request is carried out once";
  EXPECT_EQ(resumetick, 0u);

  // The next start resumes again.
  sim::player::stop();
  RequestStartOf(START_LINE);
  startAndJump();
  EXPECT_EQ(sim::rx().play.current, 4700u);
}

TEST_F(StartSequenceTest, KindsWithoutAPlayerAndMissingFilesStartNothing) {
  const struct {
    int kind;
    bool exists;
  } cases[] = {{3, true}, {4, true}, {0, true}, {kRec, false}};
  for (const auto &c : cases) {
    kltest::showRecord(NewLastFiles[0],
                       makeFile("/DataFiles/Film.rec", 9024LL * 100, c.kind, 0, 100));
    if (!c.exists) std::snprintf(NewLastFiles[0].fileName, LIST_NAME_SIZE, "Gone.rec");
    RequestStartOf(START_LINE | START_FROM_BEGINNING);
    EXPECT_EQ(StartSequence(), 1);
    EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE) << c.kind;
    EXPECT_EQ(StartSequence(), 0) << "the request is carried out once";
    // A missing file keeps the start from the beginning in force.
    EXPECT_EQ(TakeResume(), c.exists ? 1 : 0) << c.kind;
  }
}

TEST_F(StartSequenceTest, JumpWithTheListWindowOpenStaysInItsScreen) {
  kltest::showRecord(NewLastFiles[0],
                     makeFile("/DataFiles/Film.rec", 9024LL * 6000, kRec, 5000, 6000));
  RequestStartOf(START_LINE);
  isActive = 1;
  TAP_ExitNormal();  // the list window holds the screen
  startAndJump();
  EXPECT_EQ(sim::rx().play.current, 4700u);
  EXPECT_EQ(sim::rx().normalDepth, 1);
  isActive = 0;
}

TEST_F(StartSequenceTest, RunningRecordingRestartsOnItsSlotsService) {
  std::string error;
  ASSERT_TRUE(sim::player::record(1, "/DataFiles/Live.rec", 60, error)) << error;
  int recorded = (int)sim::rx().channel;
  ASSERT_TRUE(TAP_Channel_Start(1, 0, 1));
  ASSERT_NE((int)sim::rx().channel, recorded);
  sim::advanceClock(20);

  // A name of no slot starts nothing.
  std::snprintf(NewLastFiles[0].fileName, LIST_NAME_SIZE, "Other.rec");
  NewLastFiles[0].kind = 3;
  RequestStartOf(START_LINE | START_RUNNING);
  StartSequence();
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
  // The running recording's request is gone: a peer's start is asked for.
  RequestStartOf(START_LINE | START_PEER);
  EXPECT_EQ(PeerStartLine(), &NewLastFiles[0]);
  StartSequence();
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);

  std::snprintf(NewLastFiles[0].fileName, LIST_NAME_SIZE, "Live.rec");
  RequestStartOf(START_LINE | START_RUNNING);
  StartSequence();
  EXPECT_EQ((int)sim::rx().channel, recorded);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_RECPLAY);
  EXPECT_EQ(sim::rx().play.path, "/DataFiles/Live.rec");
  EXPECT_EQ(sim::rx().normalDepth, 0);
  EXPECT_EQ(resumetick, 0u);
}

TEST_F(StartSequenceTest, ResumeTargetMarginsAndLimits) {
  const struct {
    int kind, resumeBlock, totalBlocks, recording;
    int jumps;
    dword target;
  } cases[] = {
      {kRec, 5000, 6000, 1, 1, 4700},       {kRec, 250, 6000, 1, 0, 0},
      {kRec, 301, 6000, 1, 1, 1},           {kRec, 5000, 5800, 1, 0, 0},
      {kRec, 5000, 5900, 1, 1, 4700},       {kMedia, 30000, 100000, 0, 1, 24000},
      {kMedia, 6000, 100000, 0, 0, 0},      {kMedia, 90000, 100000, 0, 0, 0},
      {kMedia, 88000, 100000, 0, 1, 82000}, {kMedia, 0, 100000, 0, 0, 0},
  };
  for (const auto &c : cases) {
    dword target = 0;
    EXPECT_EQ(ResumeTarget(c.kind, c.resumeBlock, c.totalBlocks, c.recording, &target), c.jumps)
        << c.kind << " " << c.resumeBlock << "/" << c.totalBlocks;
    if (c.jumps) {
      EXPECT_EQ(target, c.target);
    }
  }
}

// ---- The firmware's media player and the next part ---------------------------

TEST_F(StartSequenceTest, MediaPlayerStartsInTheCurrentFolderAndRestoresTheWorkFolder) {
  ::mkdir((disk / "MediaFiles/Movies").c_str(), 0755);
  makeFile("/MediaFiles/Movies/Film.avi", 125LL * 1000, kMedia, 0, 0);
  ASSERT_TRUE(HDD_ChangeDir("/MediaFiles/Movies"));
  EXPECT_EQ(PlayMediafile("Film.avi"), 0);
  EXPECT_EQ(sim::rx().play.mode, kMedia);
  EXPECT_EQ(sim::rx().play.path, "/MediaFiles/Movies/Film.avi");
  EXPECT_EQ(sim::firmware::workFolder(), "");

  // A file the player cannot open reports the player's failure.
  sim::player::stop();
  EXPECT_NE(PlayMediafile("Missing.avi"), 0);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
  EXPECT_EQ(sim::firmware::workFolder(), "");
}

TEST_F(StartSequenceTest, StopInjectsTheStopKey) {
  sim::rx().injectedKeys.clear();
  TMS_Hdd_StopTs();
  EXPECT_EQ(sim::rx().injectedKeys, std::vector<uint32_t>{RKEY_Stop});
}

TEST_F(StartSequenceTest, NextPartIsTheNameCountedUpBeforeItsExtension) {
  const struct {
    const char *name;
    const char *next;  // 0: no next part exists
  } cases[] = {
      {"Film1.avi", "Film2.avi"},
      {"Part9.mkv", 0},
      {"Teila.mp4", "Teilb.mp4"},
      {"a.b.c1.ts", 0},
      {"x.y1.ts", "x.y2.ts"},
      {".avi", 0},
      {"Film", 0},
  };
  makeFile("/MediaFiles/Film2.avi", 125LL * 1000, kMedia, 0, 0);
  makeFile("/MediaFiles/Teilb.mp4", 125LL * 1000, kMedia, 0, 0);
  makeFile("/MediaFiles/x.y2.ts", 125LL * 1000, kMedia, 0, 0);
  makeFile("/MediaFiles/Part:.mkx", 125LL * 1000, kMedia, 0, 0);
  // Whether the firmware shows its info box.
  auto infoBox = [] { return (sim::rx().osdCtrl >> (8 * SYSOSD_INFOBOX) & 1) != 0; };
  for (const auto &c : cases) {
    sim::player::stop();
    TAP_SysOsdControl(SYSOSD_INFOBOX, 1);
    EXPECT_EQ(StartNext("/MediaFiles", c.name), c.next ? 1 : 0) << c.name;
    if (c.next) {
      EXPECT_EQ(sim::rx().play.path, std::string("/MediaFiles/") + c.next);
      // The info box is hidden for a second, then comes back.
      EXPECT_FALSE(infoBox()) << c.name;
      sim::advanceClock(100);
      InfoBoxTimer();
      EXPECT_FALSE(infoBox()) << c.name;
      sim::advanceClock(1);
      InfoBoxTimer();
      EXPECT_TRUE(infoBox()) << c.name;
    } else {
      EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE) << c.name;
      // No info box is hidden, and none is brought back later.
      EXPECT_TRUE(infoBox()) << c.name;
      TAP_SysOsdControl(SYSOSD_INFOBOX, 0);
      sim::advanceClock(101);
      InfoBoxTimer();
      EXPECT_FALSE(infoBox()) << c.name;
    }
  }
}

}  // namespace
