// The plug-in loader and the event loop: ordering of injected keys, keys
// handed back to the firmware, the plug-in ending itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/keys.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/player.h"
#include "sim/runtime.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

class Runtime : public kltest::PluginTest {
 protected:
  void SetUp() override {
    boot();
    load(PROBE_TAP);
  }

  std::string log() {
    void *h = ::dlopen(PROBE_TAP, RTLD_NOW | RTLD_NOLOAD);
    auto fn = reinterpret_cast<const char *(*)()>(::dlsym(h, "probe_log"));
    std::string s = fn ? fn() : "";
    if (h) ::dlclose(h);
    return s;
  }
};

TEST_F(Runtime, InjectedKeysArriveInOrderBeforeTheNextIdleEvent) {
  EXPECT_TRUE(sim::rx().resident);
  EXPECT_TRUE(sim::rx().keyTranslate);
  sim::runtime::pressKey(RKEY_0 + 1);
  sim::runtime::tick();
  EXPECT_EQ(log(), "100:10001 100:10002 100:10003 0:0 0:0 ");
  EXPECT_EQ(sim::rx().injectedKeys, (std::vector<uint32_t>{RKEY_0 + 2, RKEY_0 + 3}));
  // Only the key the plug-in handed back reached the firmware.
  EXPECT_EQ(sim::rx().keysToFirmware, (std::vector<uint32_t>{RKEY_0 + 2}));
  EXPECT_EQ(sim::rx().tick, 1u);
}

TEST_F(Runtime, KeyHandedBackActsOnTheFirmware) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", std::string(9024 * 50, 'x')));
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/a.rec"));
  sim::runtime::tick();
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_PLAYING);
  EXPECT_EQ(sim::rx().play.current, 1u);
  sim::runtime::pressKey(RKEY_Pause);  // Pause
  sim::runtime::tick();
  EXPECT_EQ(sim::rx().play.trick, TRICKMODE_PAUSE);
  EXPECT_EQ(sim::rx().play.current, 1u);
  sim::runtime::pressKey(RKEY_Stop);  // Stop
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
  EXPECT_EQ(sim::rx().keysToFirmware, (std::vector<uint32_t>{RKEY_Pause, RKEY_Stop}));
}

using Player = kltest::ReceiverTest;

TEST_F(Player, PlaybackEndsAtItsTotalUnlessTheFileIsStillRecorded) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/short.rec", std::string(9024 * 3, 'x')));
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/short.rec"));
  EXPECT_EQ(sim::rx().play.total, 3u);
  sim::advanceClock(3);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);

  std::string error;
  ASSERT_TRUE(sim::player::record(0, "/DataFiles/News.rec", 30, error)) << error;
  sim::advanceClock(200);
  TYPE_RecInfo ri;
  ASSERT_TRUE(TAP_Hdd_GetRecInfo(0, &ri));
  EXPECT_EQ(ri.recType, RECTYPE_NORMAL);
  EXPECT_NE(ri.handle, 0u);
  EXPECT_EQ(ri.recordedSec, 2u);
  EXPECT_EQ(ri.duration, 30);
  EXPECT_STREQ(ri.fileName, "News.rec");
  // With nothing playing, a jump plays the live recording time-shifted; it
  // reaches the growing end without stopping.
  ASSERT_TRUE(TAP_Hdd_ChangePlaybackPos(150));
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_RECPLAY);
  sim::advanceClock(100);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_RECPLAY);
  EXPECT_EQ(sim::rx().play.total, 300u);
  ASSERT_TRUE(sim::player::recordStop(0));
  sim::advanceClock(100);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
}

// The player follows changes of its file: made through the platform at the
// next tick, made by another program at the latest when the position reaches
// the end it knew (a file that grew plays on, one that went ends there).
TEST_F(Player, PlaybackFollowsChangesOfItsFile) {
  const std::string host = disk / "DataFiles/film.rec";
  const struct {
    const char *change;
    std::function<void()> apply;
    int ticks;  // after the change
    int mode;
    uint32_t total;
  } cases[] = {
      {"grown through the platform",
       [] {
         TYPE_File *f = TAP_Hdd_Fopen("/DataFiles/film.rec");
         ASSERT_NE(f, nullptr);
         TAP_Hdd_Fseek(f, 0, SEEK_END_TAP);
         const std::string block(9024 * 5, 'y');
         ASSERT_EQ(TAP_Hdd_Fwrite(block.data(), 9024, 5, f), 5u);
         TAP_Hdd_Fclose(f);
       },
       1, PLAYMODE_PLAYING, 15},
      {"deleted through the platform", [] { ASSERT_TRUE(TAP_Hdd_Delete("/DataFiles/film.rec")); },
       1, PLAYMODE_NONE, 0},
      {"grown by another program", [&] { ASSERT_EQ(::truncate(host.c_str(), 9024 * 30), 0); }, 15,
       PLAYMODE_PLAYING, 30},
      {"removed by another program", [&] { ASSERT_EQ(::unlink(host.c_str()), 0); }, 10,
       PLAYMODE_NONE, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(kltest::writeFile(host, std::string(9024 * 10, 'x')));
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/film.rec"));
    sim::advanceClock(2);
    c.apply();
    sim::advanceClock(c.ticks);
    EXPECT_EQ(sim::rx().play.mode, c.mode);
    EXPECT_EQ(sim::rx().play.total, c.total);
    sim::player::stop();
  }
}

TEST_F(Runtime, PluginThatEndsItselfGetsNoMoreEvents) {
  sim::runtime::pressKey(RKEY_0 + 4);
  EXPECT_FALSE(sim::rx().resident);
  std::string before = log();
  sim::runtime::tick();
  sim::runtime::pressKey(RKEY_0 + 1);
  EXPECT_EQ(log(), before);
  // Without the plug-in the firmware takes the keys itself.
  EXPECT_TRUE(sim::rx().injectedKeys.empty());
}

TEST_F(Runtime, StopEventIsDelivered) {
  sim::runtime::stop();
  EXPECT_EQ(log(), "900:0 ");
}

}  // namespace
