// The forced pause and its pause display, end to end: which recordings the
// program pauses itself and which the firmware, the still picture and its
// panel, the jump back when the pause ends with the speed estimate behind
// it, the hidden playback kept away from its end, the keys held back, the
// position stored when the playback stops during the pause, and the still
// picture that stays until the firmware shows a live picture again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/gd.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/recinfo.h"
#include "sim/runtime.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::ticks;

constexpr uint32_t kPauseTap = 0x80000107, kPauseNotice = 0x802;
constexpr uint32_t kAllShown = 0x01010101;  // the firmware's four OSD elements

class ForcedPause : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
  }
  void TearDown() override { sim::runtime::unload(); }

  // Starts the plug-in with the options of a first start and these.
  void startPlugin(int deletedialog = 0, int forcepause = 1) {
    OptionsFile o = kltest::firstStartOptions();
    o.storeshortplayed = 1;
    o.deletedialog = (int8_t)deletedialog;
    o.forcepause = (int8_t)forcepause;
    startWith(o);
  }

  // A recording of blocks blocks at diskPath, with a navigation file when
  // nav, and an information file with the encryption flag crypt (none for
  // a negative crypt).
  void recording(const std::string &diskPath, int blocks, bool nav, int crypt) {
    std::string host = disk / diskPath.substr(1);
    ASSERT_TRUE(kltest::writeFile(host, ""));
    ASSERT_EQ(::truncate(host.c_str(), 9024LL * blocks), 0);
    if (nav) {
      ASSERT_TRUE(kltest::writeFile(host + ".nav", "nav"));
    }
    if (crypt >= 0) {
      sim::RecInfoFile inf;
      inf.service = "arte HD";
      inf.title = "Film";
      inf.crypt = crypt;
      ASSERT_TRUE(sim::writeRecInfo(host + ".inf", inf));
    }
  }

  // Plays the recording from the firmware's list until the plug-in has
  // identified it.
  static void play(const std::string &diskPath) {
    ASSERT_TRUE(sim::player::startFromFileList(diskPath));
    ticks(60);
  }

  static bool handedBack(uint32_t key) {
    const std::vector<uint32_t> &k = sim::rx().keysToFirmware;
    return std::find(k.begin(), k.end(), key) != k.end();
  }

  // Whether a full-screen region (the pause display) exists.
  static bool pauseShown() {
    for (const sim::osd::RegionInfo &r : sim::osd::regions())
      if (r.x == 0 && r.y == 0 && r.w == 720 && r.h == 576) return true;
    return false;
  }

  // The notifications to the resident plug-in, by their first parameter.
  static std::vector<uint32_t> notices() {
    std::vector<uint32_t> out;
    for (const sim::SentEvent &e : sim::rx().sentEvents)
      if (e.id == kPauseTap && e.event == kPauseNotice && e.p2 == 0) out.push_back(e.p1);
    return out;
  }

  std::string picture() const { return settings() + "/Thumbs/klfps.bin"; }

  // Pauses the playback at block at, as the firmware's own jump would put
  // it there.
  static void pauseAt(uint32_t at) {
    sim::rx().play.current = at;
    sim::runtime::pressKey(RKEY_Pause);
  }

  // Whether the screen shows the opaque pixels of the columns from
  // fromColumn on of the panel image gd at (x, y), right of the texts and
  // the bar; the rest of the image is blended over the picture.
  static ::testing::AssertionResult showsPanel(const std::vector<uint32_t> &screen,
                                               const TYPE_GrData &gd, int x, int y,
                                               int fromColumn) {
    std::vector<uint32_t> px;
    if (!sim::gd::decode(gd, px)) return ::testing::AssertionFailure() << "no image";
    int checked = 0;
    for (int row = 0; row < gd.height; row++)
      for (int col = fromColumn; col < gd.width; col++) {
        uint32_t p = px[(size_t)row * gd.width + col];
        if ((p >> 24) != 0xFF) continue;
        checked++;
        if (kltest::pixelAt(screen, x + col, y + row) != p)
          return ::testing::AssertionFailure() << "differs at " << x + col << "," << y + row;
      }
    if (checked == 0) return ::testing::AssertionFailure() << "no opaque pixel";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ForcedPause, OnlyRecordingsTheFirmwareCannotPauseWellArePausedByTheProgram) {
  const struct {
    bool nav;
    int crypt;  // -1: no information file
    bool forced;
  } cases[] = {{true, 0, false}, {true, 2, false}, {true, -1, false},
               {true, 1, true},  {true, 8, true},  {false, 0, true}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ::unlink((disk / "DataFiles/Film.rec.nav").c_str());
    ::unlink((disk / "DataFiles/Film.rec.inf").c_str());
    recording("/DataFiles/Film.rec", 20000, c.nav, c.crypt);
    startPlugin();
    play("/DataFiles/Film.rec");
    pauseAt(1000);
    ticks(5);
    SCOPED_TRACE(testing::Message() << "nav " << c.nav << " crypt " << c.crypt);
    EXPECT_EQ(handedBack(RKEY_Pause), !c.forced);
    EXPECT_EQ(pauseShown(), c.forced);
    if (!c.forced) {
      EXPECT_EQ(sim::rx().play.trick, TRICKMODE_PAUSE);
      EXPECT_TRUE(notices().empty());
      EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
      continue;
    }
    // The playback goes on, muted, behind the still picture; the firmware's
    // own elements and the OSD transparency are off meanwhile.
    EXPECT_EQ(sim::rx().play.trick, TRICKMODE_NORMAL);
    EXPECT_EQ(sim::rx().play.current, 1005u);
    EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 0);
    EXPECT_EQ(sim::rx().sysvars[SYSVAR_OsdAlpha], 0);
    EXPECT_EQ(sim::rx().osdCtrl, 0u);
    EXPECT_EQ(notices(), std::vector<uint32_t>{1});
    EXPECT_TRUE(exists(picture()));
  }
}

TEST_F(ForcedPause, WithoutTheOptionTheFirmwarePauses) {
  // Off from the start, or switched off on the settings page while the
  // playback runs.
  for (bool offDuringPlayback : {false, true}) {
    sim::runtime::unload();
    boot();
    makeSettings();
    recording("/DataFiles/Film.rec", 20000, false, 0);
    startPlugin(0, offDuringPlayback ? 1 : 0);
    play("/DataFiles/Film.rec");
    if (offDuringPlayback) {
      sim::runtime::pressKey(RKEY_White);  // the list window during playback
      ticks(110);
      sim::runtime::pressKey(RKEY_Menu);  // settings page
      for (int row = 0; row < 11; row++) sim::runtime::pressKey(RKEY_Down);
      sim::runtime::pressKey(RKEY_Right);  // forcepause 1 -> 0
      sim::runtime::pressKey(RKEY_Exit);   // leave, storing the options
      ticks(110);
      ASSERT_EQ(sim::osd::regions().size(), 0u);
      ASSERT_EQ(kltest::readFile(settings() + "/Kinolane.ini")[2], 0);
    }
    pauseAt(1000);
    EXPECT_TRUE(handedBack(RKEY_Pause)) << offDuringPlayback;
    EXPECT_FALSE(pauseShown());
    EXPECT_EQ(sim::rx().play.trick, TRICKMODE_PAUSE);
  }
}

// The resume jumps back by twice the estimated advance per second.  The
// estimate is sampled once the sample timer has passed, so samples lie 101
// ticks apart: at 2 blocks a tick (200 blocks a second) the playback moves
// 202 blocks between samples, and the estimate, rounded down at every
// sample, settles at 199.  Steps of 500 blocks and more are taken for
// jumps, so at 5 blocks a tick no sample counts and the jump is the
// default 300 blocks.
TEST_F(ForcedPause, ResumeJumpsBackByTwoSecondsOfTheMeasuredSpeed) {
  const struct {
    uint32_t rate;       // blocks per tick
    int played;          // ticks of playback before the pause
    uint32_t back;       // expected jump back from the pause position
    uint32_t pauseFrom;  // 0: pause where the playback stands
  } cases[] = {{2, 3000, 398, 0}, {5, 1500, 300, 0}, {5, 60, 300, 275}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    recording("/DataFiles/Film.rec", 40000, false, 0);
    startPlugin();
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
    sim::rx().play.rate = c.rate;
    ticks(c.played);
    uint32_t at = c.pauseFrom ? c.pauseFrom : sim::rx().play.current;
    pauseAt(at);
    ASSERT_TRUE(pauseShown()) << c.rate;
    ticks(400);  // the hidden playback goes on
    sim::runtime::pressKey(RKEY_Play);
    EXPECT_FALSE(handedBack(RKEY_Play));
    uint32_t expected = at > c.back ? at - c.back : 0;
    EXPECT_EQ(sim::rx().play.current, expected) << "rate " << c.rate << " paused at " << at;
  }
}

TEST_F(ForcedPause, HiddenPlaybackIsKeptAwayFromItsEnd) {
  recording("/DataFiles/Film.rec", 1000, false, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  pauseAt(100);
  uint32_t lowest = 1000, highest = 0;
  for (int i = 0; i < 2000; i++) {
    sim::runtime::tick();
    lowest = std::min(lowest, sim::rx().play.current);
    highest = std::max(highest, sim::rx().play.current);
  }
  // Within 300 blocks of the end it goes back to the start, again and
  // again, and never ends during the pause.
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_PLAYING);
  EXPECT_TRUE(pauseShown());
  EXPECT_EQ(lowest, 0u);
  EXPECT_EQ(highest, 699u);
}

TEST_F(ForcedPause, StopDuringThePauseStoresThePausePositionAndRestoresTheReceiver) {
  // Only the firmware elements that were shown when the pause began come
  // back.
  for (uint32_t shown : {kAllShown, 0x00010001u}) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ::unlink((settings() + "/" LIST_FILE).c_str());
    recording("/DataFiles/Film.rec", 20000, false, 0);
    ListEntry film = kltest::listRecord(disk.path(), "/DataFiles/Film.rec", 2, 0, 0);
    startPlugin();
    sim::rx().osdCtrl = shown;
    play("/DataFiles/Film.rec");
    ticks(200);
    pauseAt(1234);
    ticks(600);
    ASSERT_GT(sim::rx().play.current, 1800u);
    sim::runtime::pressKey(RKEY_Stop);
    ticks(2);
    EXPECT_TRUE(handedBack(RKEY_Stop));
    EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
    ListEntry top = kltest::readListFile(settings())[0];
    EXPECT_EQ(top.inode, film.inode);
    EXPECT_EQ(top.resumeBlock, 1234);
    EXPECT_FALSE(pauseShown());
    EXPECT_FALSE(exists(picture()));
    EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
    EXPECT_EQ(sim::rx().sysvars[SYSVAR_OsdAlpha], 60);
    EXPECT_EQ(sim::rx().osdCtrl, shown) << std::hex << shown;
    EXPECT_EQ(notices(), (std::vector<uint32_t>{1, 0}));
  }
}

TEST_F(ForcedPause, OnlyStopPauseAndPlayPassDuringThePause) {
  recording("/DataFiles/Film.rec", 20000, false, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  pauseAt(1000);
  ASSERT_TRUE(pauseShown());
  const size_t regions = sim::osd::regions().size();
  const size_t handed = sim::rx().keysToFirmware.size();
  std::vector<uint32_t> keys;
  for (uint32_t digit = RKEY_0; digit <= RKEY_0 + 9; digit++) keys.push_back(digit);
  for (uint32_t k :
       {RKEY_Left, RKEY_Right, RKEY_Up, RKEY_Down, RKEY_ChUp, RKEY_ChDown, RKEY_VolUp, RKEY_VolDown,
        RKEY_Ok, RKEY_Exit, RKEY_Menu, RKEY_Archive, RKEY_White, RKEY_Mute})
    keys.push_back(k);
  for (uint32_t k : keys) sim::runtime::pressKey(k);
  ticks(150);
  EXPECT_EQ(sim::rx().keysToFirmware.size(), handed);
  EXPECT_EQ(sim::osd::regions().size(), regions);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_PLAYING);
  EXPECT_EQ(sim::rx().play.trick, TRICKMODE_NORMAL);
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 0);
  // Pause resumes, like play.
  sim::runtime::pressKey(RKEY_Pause);
  EXPECT_EQ(sim::rx().play.current, 1000u - 300u);
  EXPECT_FALSE(handedBack(RKEY_Pause));
}

// After the resume the still picture stays, with the play symbol on its
// panel, until a probe of the screen sees a live picture (the decoder
// needs a moment after the jump), and never longer than three seconds.
TEST_F(ForcedPause, StillPictureStaysUntilTheFirstLivePicture) {
  const struct {
    uint32_t decoderDelay;
    int shownFor;  // ticks the picture is still shown after the resume
  } cases[] = {{30, 42}, {100000, 300}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    makeSettings();
    sim::rx().decoderDelay = c.decoderDelay;
    recording("/DataFiles/Film.rec", 20000, false, 0);
    startPlugin();
    play("/DataFiles/Film.rec");
    ticks(100);  // the picture of the start has come
    pauseAt(1000);
    ticks(100);
    sim::runtime::pressKey(RKEY_Play);
    ASSERT_TRUE(pauseShown());
    EXPECT_TRUE(kltest::showsImage(sim::osd::compose(), _playGd, 648, 56));
    EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 0) << "the sound comes back with the live picture";
    ticks(c.shownFor - 1);
    EXPECT_TRUE(pauseShown()) << c.decoderDelay;
    ticks(2);
    EXPECT_FALSE(pauseShown()) << c.decoderDelay;
    EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
    EXPECT_EQ(sim::rx().osdCtrl, kAllShown);
  }
}

TEST_F(ForcedPause, PausedAgainBeforeTheLivePictureKeepsTheVolume) {
  recording("/DataFiles/Film.rec", 20000, false, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  pauseAt(1000);
  ticks(50);
  sim::runtime::pressKey(RKEY_Play);
  sim::runtime::pressKey(RKEY_Pause);
  ticks(50);
  ASSERT_TRUE(pauseShown());
  sim::runtime::pressKey(RKEY_Play);
  ticks(350);
  EXPECT_FALSE(pauseShown());
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
}

// The panel over the still picture: the name without its extension, the
// position in percent and the bar, shifted down by system variable 16.
TEST_F(ForcedPause, PanelShowsNamePercentageAndBar) {
  const struct {
    int slots;
    int ibox;     // system variable 16
    uint32_t at;  // pause position of 1000 blocks
    int y;        // expected shift of the panel
    const char *value;
    int bar;  // pixels of the bar
  } cases[] = {{2, 0, 500, 0, "50.00 %", 113},
               {2, 0, 0, 0, "0.00 %", 0},
               {2, -3, 250, 24, "25.00 %", 56},
               {4, 5, 500, 0, "50.00 %", 130},
               {4, 0, 700, 0, "70.00 %", 182}};
  std::vector<uint32_t> progress;
  ASSERT_TRUE(sim::gd::decode(_pvrinfo_progressGd, progress));
  const uint32_t barPixel = progress.back();  // the bottom row of a bar column
  for (const auto &c : cases) {
    sim::runtime::unload();
    sim::Options opt;
    opt.slots = c.slots;
    boot(opt);
    makeSettings();
    sim::rx().sysvars[SYSVAR_IBoxPos] = c.ibox;
    recording("/DataFiles/Film.rec", 1000, false, 0);
    startPlugin();
    play("/DataFiles/Film.rec");
    pauseAt(c.at);
    SCOPED_TRACE(testing::Message() << c.slots << " slots at " << c.at);
    const std::vector<uint32_t> screen = sim::osd::compose();
    if (c.slots == 2) {
      EXPECT_EQ(kltest::textAt(426, c.y + 42), "Film");
      std::vector<sim::osd::TextInfo> value = kltest::textsOnRow(c.y + 70, 396, 613);
      ASSERT_EQ(value.size(), 1u);
      EXPECT_EQ(value[0].text, c.value);
      EXPECT_TRUE(showsPanel(screen, _pvrinfo_pauseGd, 386, c.y + 34, 616 - 386));
      for (int i = 0; i < c.bar; i++)
        ASSERT_EQ(kltest::pixelAt(screen, 395 + i, c.y + 85), barPixel) << i;
      EXPECT_NE(kltest::pixelAt(screen, 395 + c.bar, c.y + 85), barPixel);
    } else {
      EXPECT_EQ(kltest::textAt(382, c.y + 37), "Film");
      std::vector<sim::osd::TextInfo> value = kltest::textsOnRow(c.y + 49, 500, 640);
      ASSERT_EQ(value.size(), 1u);
      EXPECT_EQ(value[0].text, c.value);
      EXPECT_TRUE(showsPanel(screen, _pvrinfo_pause_4Gd, 376, c.y + 34, 640 - 376));
      EXPECT_TRUE(kltest::filled(screen, 380, c.y + 63, c.bar, 4, 0xfffa0000));
      EXPECT_NE(kltest::pixelAt(screen, 380 + c.bar, c.y + 63), 0xfffa0000u);
    }
  }
}

TEST_F(ForcedPause, WithoutAPictureTheScreenIsDarkWithThePauseImage) {
  recording("/DataFiles/Film.rec", 20000, false, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  sim::rx().play.pictureTick = 1000000;  // the decoder shows nothing
  pauseAt(1000);
  ASSERT_TRUE(pauseShown());
  const std::vector<uint32_t> screen = sim::osd::compose();
  EXPECT_TRUE(kltest::filled(screen, 0, 0, 240, 130, 0xff101010));
  EXPECT_TRUE(kltest::showsImage(screen, _pauseGd, 247, 138));
  EXPECT_TRUE(kltest::showsImage(screen, _kllogoGd, 493, 486));
  EXPECT_EQ(kltest::textAt(426, 42), "Film");
  EXPECT_FALSE(exists(picture()));
}

// The delete question over the pause (Stop with deletedialog 1) covers a
// part of the picture; when it closes, the picture comes back from its
// file, not from a new capture of the playback that went on meanwhile, and
// the end of the pause still shows the firmware's elements again.
TEST_F(ForcedPause, DialogOverThePauseRebuildsThePictureFromItsFile) {
  recording("/DataFiles/Film.rec", 20000, false, 0);
  startPlugin(1);
  play("/DataFiles/Film.rec");
  ticks(150);
  pauseAt(1000);
  const std::vector<uint32_t> before = sim::osd::compose();
  sim::runtime::pressKey(RKEY_Stop);
  ASSERT_EQ(sim::osd::regions().size(), 2u);
  ASSERT_NE(sim::osd::compose(), before);
  ticks(300);
  sim::runtime::deliver(EVT_KEY, RKEY_Stop, 0);  // closes the question, stops
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_EQ(sim::osd::compose(), before);
  ticks(2);
  EXPECT_FALSE(pauseShown());
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
  EXPECT_EQ(sim::rx().osdCtrl, kAllShown);
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
  EXPECT_EQ(kltest::readListFile(settings())[0].resumeBlock, 1000);
}

// After the resume the still picture waits for the live picture; the list
// window opened meanwhile covers it, and Exit brings it back.
TEST_F(ForcedPause, ListWindowClosedOverThePauseShowsThePictureAgain) {
  sim::rx().decoderDelay = 100000;
  recording("/DataFiles/Film.rec", 20000, false, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  ticks(150);
  pauseAt(1000);
  sim::runtime::pressKey(RKEY_Play);
  ticks(110);
  const std::vector<uint32_t> before = sim::osd::compose();
  sim::runtime::pressKey(RKEY_White);  // the activation key opens the list during playback
  ASSERT_EQ(sim::osd::regions().size(), 2u);
  ASSERT_NE(sim::osd::compose(), before);
  ticks(110);
  sim::runtime::pressKey(RKEY_Exit);  // Exit
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_EQ(sim::osd::compose(), before);
  EXPECT_TRUE(pauseShown());
}

// The live recording of the current service: the panel shows the service
// and how far the pause lies behind the live end.
TEST_F(ForcedPause, LiveRecordingShowsTheTimeBehindLive) {
  startPlugin();
  std::string error;
  ASSERT_TRUE(sim::player::record(0, "/DataFiles/News.rec", 30, error)) << error;
  ticks(90000);  // 900 seconds recorded
  sim::RecInfoFile inf;
  inf.service = "arte HD";
  inf.title = "News";
  inf.crypt = 1;
  ASSERT_TRUE(sim::writeRecInfo(disk / "DataFiles/News.rec.inf", inf));
  ASSERT_TRUE(TAP_Hdd_ChangePlaybackPos(80000));  // the firmware's time shift
  ticks(5);
  ASSERT_EQ(sim::rx().play.mode, PLAYMODE_RECPLAY);
  const uint32_t total = sim::rx().play.total;
  pauseAt(total * 9 / 10 + 5);  // 90 % of what is recorded
  ASSERT_TRUE(pauseShown());
  EXPECT_FALSE(handedBack(RKEY_Pause));
  EXPECT_EQ(kltest::textAt(426, 42), "4. arte HD");
  std::vector<sim::osd::TextInfo> value = kltest::textsOnRow(70, 396, 613);
  ASSERT_EQ(value.size(), 1u);
  EXPECT_EQ(value[0].text, "- 01:30");
  const std::vector<uint32_t> screen = sim::osd::compose();
  EXPECT_TRUE(kltest::showsImage(screen, _rec_pauseGd, 648, 56));
  // Half of the planned 30 minutes: 113 pixels of bar; the pause at 90 %
  // of it marks column 102.
  EXPECT_EQ(kltest::pixelAt(screen, 395 + 102, 71), 0xffff1010u);
}

TEST_F(ForcedPause, ExitDuringThePauseGivesTheReceiverBack) {
  recording("/DataFiles/Film.rec", 20000, false, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  pauseAt(1000);
  ticks(10);
  sim::runtime::stop();
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_OsdAlpha], 60);
  EXPECT_EQ(notices(), (std::vector<uint32_t>{1, 0}));
}

// The program stopped by the firmware during a pause stores the pause
// position, as Stop does, not where the hidden playback has got to.
TEST_F(ForcedPause, ExitDuringThePauseStoresThePausePosition) {
  recording("/DataFiles/Film.rec", 20000, false, 0);
  ListEntry film = kltest::listRecord(disk.path(), "/DataFiles/Film.rec", 2, 0, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  ticks(200);
  pauseAt(1234);
  ticks(600);
  ASSERT_GT(sim::rx().play.current, 1800u);
  sim::runtime::stop();
  ListEntry top = kltest::readListFile(settings())[0];
  EXPECT_EQ(top.inode, film.inode);
  EXPECT_EQ(top.resumeBlock, 1234);
}

}  // namespace

namespace {

// Another file taking the place of the paused one ends the pause at once;
// the paused file is stored at the pause position.
TEST_F(ForcedPause, AnotherFileEndsThePauseAndStoresThePausedOne) {
  recording("/DataFiles/A.rec", 20000, false, 0);
  recording("/DataFiles/B.rec", 30000, true, 0);
  ListEntry a = kltest::listRecord(disk.path(), "/DataFiles/A.rec", 2, 0, 0);
  startPlugin();
  play("/DataFiles/A.rec");
  ticks(100);
  pauseAt(4321);
  ticks(200);
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/B.rec"));
  ticks(1);
  EXPECT_FALSE(pauseShown());
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
  EXPECT_EQ(sim::rx().osdCtrl, kAllShown);
  ListEntry top = kltest::readListFile(settings())[0];
  EXPECT_EQ(top.inode, a.inode);
  EXPECT_EQ(top.resumeBlock, 4321);
  // B plays normally: its pause key goes to the firmware (it has a
  // navigation file), and nothing of the old pause comes back.
  ticks(400);
  EXPECT_FALSE(pauseShown());
  pauseAt(sim::rx().play.current);
  EXPECT_TRUE(handedBack(RKEY_Pause));
  EXPECT_EQ(sim::rx().play.trick, TRICKMODE_PAUSE);
}

// While the still picture waits for a live picture, the list window can be
// opened over it; starting a line from there ends the pause display.
TEST_F(ForcedPause, StartFromTheListWindowEndsTheStillPicture) {
  sim::rx().decoderDelay = 100000;
  recording("/DataFiles/Film.rec", 20000, false, 0);
  startPlugin();
  play("/DataFiles/Film.rec");
  ticks(200);
  pauseAt(3000);
  ticks(10);
  sim::runtime::pressKey(RKEY_Play);
  ticks(110);                          // keys are taken again
  sim::runtime::pressKey(RKEY_White);  // the activation key opens the list during playback
  ASSERT_EQ(sim::osd::regions().size(), 2u);
  ASSERT_TRUE(pauseShown());
  sim::runtime::pressKey(RKEY_Ok);
  ticks(2);
  EXPECT_FALSE(pauseShown());
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_Vol], 30);
  EXPECT_EQ(sim::rx().sysvars[SYSVAR_OsdAlpha], 60);
  EXPECT_FALSE(exists(picture()));
}

}  // namespace
