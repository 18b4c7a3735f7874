// The plug-in loader and the event loop: ordering of injected keys, keys
// handed back to the firmware, the plug-in ending itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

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
  sim::runtime::pressKey(0x10001);
  sim::runtime::tick();
  EXPECT_EQ(log(), "100:10001 100:10002 100:10003 0:0 0:0 ");
  EXPECT_EQ(sim::rx().injectedKeys, (std::vector<uint32_t>{0x10002, 0x10003}));
  // Only the key the plug-in handed back reached the firmware.
  EXPECT_EQ(sim::rx().keysToFirmware, (std::vector<uint32_t>{0x10002}));
  EXPECT_EQ(sim::rx().tick, 1u);
}

TEST_F(Runtime, KeyHandedBackActsOnTheFirmware) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", std::string(9024 * 50, 'x')));
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/a.rec"));
  sim::runtime::tick();
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_PLAYING);
  EXPECT_EQ(sim::rx().play.current, 1u);
  sim::runtime::pressKey(0x1001A);  // Pause
  sim::runtime::tick();
  EXPECT_EQ(sim::rx().play.trick, TRICKMODE_PAUSE);
  EXPECT_EQ(sim::rx().play.current, 1u);
  sim::runtime::pressKey(0x1003C);  // Stop
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
  EXPECT_EQ(sim::rx().keysToFirmware, (std::vector<uint32_t>{0x1001A, 0x1003C}));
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

TEST_F(Runtime, PluginThatEndsItselfGetsNoMoreEvents) {
  sim::runtime::pressKey(0x10004);
  EXPECT_FALSE(sim::rx().resident);
  std::string before = log();
  sim::runtime::tick();
  sim::runtime::pressKey(0x10001);
  EXPECT_EQ(log(), before);
  // Without the plug-in the firmware takes the keys itself.
  EXPECT_TRUE(sim::rx().injectedKeys.empty());
}

TEST_F(Runtime, StopEventIsDelivered) {
  sim::runtime::stop();
  EXPECT_EQ(log(), "900:0 ");
}

}  // namespace
