// The event handler's routing of keys and the activation key, with the
// plug-in loaded and started as the firmware does: which press opens the
// list window and when, the hold of keys after it opened or closed, keys
// handed back outside plain view, opening during playback, the hide and
// restore event and the settings command.  The quick-start list is a list
// file of three recordings that exist on the disk.  Also the idle event's
// watch of the recording slots, called directly.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "osd/osd.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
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

using kltest::activationKey;
using kltest::textAt;
using kltest::ticks;

int textTop(int r) { return 101 + 37 * r; }

class Dispatch : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }

  // The options file of a first start, with these changes, is written
  // before the plug-in starts.
  void start(int klactivate = 1, int klplayactivate = 1, int style = 1) {
    OptionsFile o = kltest::firstStartOptions();
    o.klactivate = (int8_t)klactivate;
    o.klplayactivate = (int8_t)klplayactivate;
    o.style = (int8_t)style;
    startWith(o);
  }

  // Three recordings on the disk and the list file that holds them, the
  // first one locked when crypt is 8 or more.
  void threeRecordings(int crypt = 0) {
    std::vector<ListEntry> records;
    const char *names[] = {"Tagesschau.rec", "Der Film.rec", "Wetter.rec"};
    for (int i = 0; i < 3; i++) {
      std::string host = disk / (std::string("DataFiles/") + names[i]);
      ASSERT_TRUE(kltest::writeFile(host, std::string(9024 * (10 + i), 'x')));
      records.push_back(kltest::listRecord(disk.path(), std::string("/DataFiles/") + names[i],
                                           PLAYMODE_PLAYING, 3, 10 + i));
    }
    if (crypt) {
      sim::RecInfoFile inf;
      inf.crypt = crypt;
      ASSERT_TRUE(sim::writeRecInfo(disk / "DataFiles/Tagesschau.rec.inf", inf));
    }
    ASSERT_TRUE(kltest::writeListFile(settings(), records));
  }

  // The activation key held (long) or pushed (short), as the remote sends
  // it: the plain code, then the second code later.  The second code
  // arrives without its idle event.
  static void pressWhite(bool longPress) {
    sim::runtime::pressKey(activationKey());
    for (uint32_t i = 0;
         i < (longPress ? sim::script::kLongPressTicks : sim::script::kShortPressTicks); i++)
      sim::runtime::tick();
    sim::runtime::deliver(EVT_KEY,
                          activationKey() | (longPress ? RKEY_LONG_PRESS : RKEY_SHORT_PRESS), 0);
  }

  static bool windowShown() {
    std::vector<sim::osd::RegionInfo> r = sim::osd::regions();
    return r.size() == 1 && r[0].x == 0 && r[0].y == 0 && r[0].w == 720 && r[0].h == 576;
  }

  static bool handedBack(uint32_t key) {
    const std::vector<uint32_t> &k = sim::rx().keysToFirmware;
    return std::find(k.begin(), k.end(), key) != k.end();
  }

  // The plug-in's handler called directly, for its result.
  static dword handle(word event, dword p1, dword p2) {
    void *h = ::dlopen(KINOLANE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    auto fn = h ? reinterpret_cast<dword (*)(word, dword, dword)>(::dlsym(h, "TAP_EventHandler"))
                : nullptr;
    dword r = fn ? fn(event, p1, p2) : 0xDEAD;
    if (h) ::dlclose(h);
    return r;
  }

  static void expectQuickStartList() {
    EXPECT_EQ(textAt(53, 45), "Playlist");
    const char *shown[] = {"Tagesschau", "Der Film", "Wetter"};
    for (int r = 0; r < 3; r++) {
      EXPECT_EQ(textAt(356, textTop(r)), shown[r]) << r;
      char num[4];
      std::snprintf(num, sizeof num, "%02d", r + 1);
      EXPECT_EQ(textAt(306, textTop(r)), num) << r;
    }
    EXPECT_EQ(textAt(356, textTop(3)), "");
  }
};

TEST_F(Dispatch, LongPressOpensTheQuickStartListAtTheNextIdleEvent) {
  start();
  threeRecordings();
  pressWhite(true);
  // The press is recorded and consumed; the window waits for the idle event.
  EXPECT_FALSE(windowShown());
  EXPECT_FALSE(handedBack(activationKey() | RKEY_LONG_PRESS));
  sim::runtime::deliver(EVT_IDLE, 0, 0);
  ASSERT_TRUE(windowShown());
  expectQuickStartList();
  // The first line is selected.
  EXPECT_TRUE(kltest::showsImage(sim::osd::compose(), _bluebar_shortGd, 300, 96, 200));
  // The plain code of the press went on to the firmware.
  EXPECT_TRUE(handedBack(activationKey()));
}

TEST_F(Dispatch, ExitClosesTheListAndHoldsEveryKeyForOneSecond) {
  start();
  threeRecordings();
  pressWhite(true);
  sim::runtime::tick();
  ASSERT_TRUE(windowShown());
  // Within the first second after opening Exit is held back too.
  sim::runtime::pressKey(RKEY_Exit);
  EXPECT_TRUE(windowShown());
  ticks(100);
  sim::runtime::pressKey(RKEY_Exit);
  EXPECT_FALSE(windowShown());

  const struct {
    int wait;
    uint32_t key;
    bool passes;
  } cases[] = {{1, RKEY_Up, false}, {50, RKEY_Ok, false}, {40, 0, false}, {9, RKEY_Info, true}};
  for (const auto &c : cases) {
    ticks(c.wait);
    uint32_t key = c.key ? c.key : activationKey();
    size_t before = sim::rx().keysToFirmware.size();
    sim::runtime::pressKey(key);
    EXPECT_EQ(sim::rx().keysToFirmware.size() > before, c.passes) << c.wait;
    EXPECT_FALSE(windowShown());
  }
  EXPECT_FALSE(handedBack(RKEY_Exit));
}

TEST_F(Dispatch, KlactivateDecidesWhichPressOpensTheList) {
  const struct {
    int klactivate;
    bool longPress, opens;
  } cases[] = {{1, true, true}, {1, false, false}, {0, false, true}, {0, true, false}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start(c.klactivate);
    threeRecordings();
    pressWhite(c.longPress);
    sim::runtime::tick();
    EXPECT_EQ(windowShown(), c.opens) << c.klactivate << " " << c.longPress;
    if (c.opens) expectQuickStartList();
  }
}

// The quick start of an unlocked item holds every key for five seconds
// while the start runs; a locked one asks for the PIN instead, and the
// prompt takes the keys.
TEST_F(Dispatch, QuickStartHoldsKeysOrAsksForThePin) {
  const struct {
    int crypt;
    bool locked;
  } cases[] = {{0, false}, {3, false}, {8, true}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings(c.crypt);
    pressWhite(false);
    sim::runtime::tick();
    EXPECT_FALSE(windowShown());
    bool prompt = false;
    for (const auto &r : sim::osd::regions())
      prompt = prompt || (r.x == 180 && r.y == 212 && r.w == 360 && r.h == 155);
    EXPECT_EQ(prompt, c.locked) << c.crypt;
    EXPECT_EQ(sim::rx().play.mode != 0, !c.locked) << c.crypt;
    ticks(400);
    sim::runtime::pressKey(RKEY_Ok);
    EXPECT_FALSE(handedBack(RKEY_Ok)) << c.crypt;
    ticks(100);
    sim::runtime::pressKey(RKEY_Info);
    EXPECT_EQ(handedBack(RKEY_Info), !c.locked) << c.crypt;
    if (c.locked) sim::runtime::pressKey(RKEY_Exit);  // closes the prompt before unloading
  }
}

TEST_F(Dispatch, OutsidePlainViewKeysGoBackUnchanged) {
  start();
  threeRecordings();
  // A menu of the firmware is open; the archive key last, since the
  // firmware opens its file list on it.
  sim::rx().subState = 0;
  const uint32_t keys[] = {RKEY_Ok,     RKEY_Exit,       RKEY_Up,
                           RKEY_Menu,   activationKey(), activationKey() | RKEY_LONG_PRESS,
                           RKEY_Archive};
  for (uint32_t k : keys) sim::runtime::pressKey(k);
  EXPECT_EQ(sim::rx().keysToFirmware, std::vector<uint32_t>(std::begin(keys), std::end(keys)));
  EXPECT_FALSE(windowShown());

  // While keys are held after closing, only the plain activation key is
  // held back there.
  sim::player::closeFileList();
  sim::rx().subState = SUBSTATE_Normal;
  pressWhite(true);
  ticks(101);
  sim::runtime::pressKey(RKEY_Exit);
  ASSERT_FALSE(windowShown());
  sim::rx().subState = 0;
  sim::rx().keysToFirmware.clear();
  sim::runtime::pressKey(activationKey());
  sim::runtime::pressKey(RKEY_Ok);
  EXPECT_EQ(sim::rx().keysToFirmware, (std::vector<uint32_t>{RKEY_Ok}));
}

TEST_F(Dispatch, ActivationKeyDuringPlaybackOpensTheListAtOnce) {
  const struct {
    int klplayactivate;
    bool opens;
  } cases[] = {{1, true}, {0, false}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start(1, c.klplayactivate);
    threeRecordings();
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Wetter.rec"));
    sim::runtime::tick();
    sim::runtime::deliver(EVT_KEY, activationKey(), 0);
    EXPECT_EQ(windowShown(), c.opens) << c.klplayactivate;
    EXPECT_EQ(handedBack(activationKey()), !c.opens);
    if (c.opens) expectQuickStartList();
    // A long press records nothing while something plays.
    sim::runtime::deliver(EVT_KEY, activationKey() | RKEY_LONG_PRESS, 0);
    EXPECT_EQ(handedBack(activationKey() | RKEY_LONG_PRESS), !c.opens);
  }
}

TEST_F(Dispatch, HideEventClosesAndRestoresTheWindow) {
  start();
  threeRecordings();
  // Without an earlier hide there is nothing to restore.
  EXPECT_EQ(handle(EVT_HIDE, 7, 1), 7u);
  EXPECT_FALSE(windowShown());

  pressWhite(true);
  sim::runtime::tick();
  ASSERT_TRUE(windowShown());
  EXPECT_EQ(handle(EVT_HIDE, 0, 0), 0u);
  EXPECT_FALSE(windowShown());
  EXPECT_EQ(handle(EVT_HIDE, 0, 1), 0u);
  ASSERT_TRUE(windowShown());
  expectQuickStartList();
  EXPECT_TRUE(kltest::showsImage(sim::osd::compose(), _bluebar_shortGd, 300, 96, 200));
}

TEST_F(Dispatch, SettingsCommandShowsTheSettingsPage) {
  start();
  EXPECT_EQ(handle(EVT_TAPCMD, 2, 0), 1u);
  ASSERT_TRUE(windowShown());
  EXPECT_EQ(textAt(53, 45), "Kinolane V4.94 Settings");
  std::vector<uint32_t> s = sim::osd::compose();
  EXPECT_TRUE(kltest::showsImage(s, _pbarGd, 660, 96, 0, 2));
  // A slider of 340 / 14 = 24 lines at the top of the track.
  for (int y = 109; y < 109 + 24; y++) EXPECT_TRUE(kltest::showsImage(s, _schieberGd, 662, y)) << y;
  EXPECT_TRUE(kltest::showsImage(s, _submenu_enGd, 55, 486));
}

using Activation = kltest::ReceiverTest;

TEST_F(Activation, TheListThatOpensFollowsActivelist) {
  const struct {
    int activelist, area, connected;
    const char *remembered;  // the folder last shown in the recordings
    const char *title, *log;
    int areaAfter;
    const char *folderAfter;
    int lines;  // an empty disk: only a sub-folder has its parent line
  } cases[] = {
      {0, 0, 0, "", "Playlist", "\r\nOpen: Playlist\r\n", 0, "", 0},
      {0, 2, 0, "", "Mediafiles", "\r\nOpen: MediaFiles\r\n", 2, "/DataFiles", 0},
      // The peer's list stays empty while it is not connected.
      {0, 4, 0, "", "Duplink", "\r\nOpen: Duplink\r\n", 4, "", 0},
      {1, 3, 0, "", "Playlist", "\r\nOpen: Playlist\r\n", 0, "", 0},
      {2, 4, 1, "", "Recorded Program", "\r\nOpen: DataFiles\r\n", 1, "/DataFiles", 0},
      {2, 0, 0, "/DataFiles/Movies", "Recorded Program", "\r\nOpen: DataFiles\r\n", 1,
       "/DataFiles/Movies", 1},
  };
  for (const auto &c : cases) {
    boot();
    makeSettings();
    ::mkdir((settings() + "/Logs").c_str(), 0755);
    ASSERT_TRUE(kltest::writeFile(settings() + "/" LIST_FILE, std::string(LIST_FILE_SIZE, '\0')));
    ::unlink((settings() + "/Logs/kl.log").c_str());
    debug = 1;
    klactivate = 1;
    activelist = c.activelist;
    filelistisActive = c.area;
    connected = c.connected;
    openfolder[0] = 0;
    std::snprintf(prevdataopenfolder, sizeof prevdataopenfolder, "%s", c.remembered);
    dataonend = 1;
    firsttimedatafiles = 1;
    whitekey = 1;
    ActivationStep();
    EXPECT_EQ(textAt(53, 45), c.title) << c.activelist << " " << c.area;
    EXPECT_EQ(filelistisActive, c.areaAfter);
    EXPECT_STREQ(openfolder, c.folderAfter);
    EXPECT_EQ(maxfiles, c.lines);
    // The recordings open on their last line the first time (dataonend).
    EXPECT_EQ(selecteditem, c.lines - 1);
    EXPECT_EQ(whitekey, 0);
    EXPECT_EQ(nowhitetick, sim::rx().tick + 100);
    // Opening the recordings puts the cursor on their end once.
    EXPECT_EQ(firsttimedatafiles, c.areaAfter == 1 ? 0 : 1);
    EXPECT_EQ(kltest::readFile(settings() + "/Logs/kl.log").rfind(c.log, 0), 0u);
    HideWindow();
  }
}

using SlotWatch = kltest::ReceiverTest;

TEST_F(SlotWatch, ARecordingThatBeginsMovesTheRecordingsListToItsEnd) {
  const struct {
    int dataonend, listShown, slot;
    bool marks;
  } cases[] = {{1, 0, 0, true}, {1, 0, 1, true}, {1, 1, 0, false}, {0, 0, 0, false}};
  for (const auto &c : cases) {
    boot();
    IdleEvent(0);
    dataonend = c.dataonend;
    isActive = c.listShown;
    firsttimedatafiles = 0;
    std::string error;
    // A recording needs a name of its own.
    const std::string name = "/DataFiles/News" + std::to_string(&c - cases) + ".rec";
    ASSERT_TRUE(sim::player::record(c.slot, name, 30, error)) << error;
    IdleEvent(0);
    EXPECT_EQ(firsttimedatafiles, c.marks ? 1 : 0) << c.dataonend << c.listShown << c.slot;
    // The slot was seen recording, whether it marked or not: with the list
    // closed and dataonend on, the same recording does not count again.
    firsttimedatafiles = 0;
    isActive = 0;
    dataonend = 1;
    IdleEvent(0);
    EXPECT_EQ(firsttimedatafiles, 0) << c.dataonend << c.listShown << c.slot;
  }
}

}  // namespace
