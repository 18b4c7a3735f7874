// The keys of the open list window, driven through the loaded plug-in as
// the firmware would: moving the selection with wrap and paging, OK that
// resumes a line and Play that starts it from its beginning, the PIN asked
// before a locked line, the settings page with its stepping and the file
// written when it is left, and the delete question of a quick-start line.
// The quick-start list is a list file of three recordings on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "catalogue/catalogue.h"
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

using kltest::keys;
using kltest::openList;
using kltest::ticks;

using kltest::textAt;

constexpr uint32_t kExit = 0x10017, kOk = 0x1001E, kUp = 0x10012, kDown = 0x1001D, kLeft = 0x1000F,
                   kRight = 0x10015, kPlay = 0x10039, kMenu = 0x1001C, kMove = 0x10025,
                   kChDown = 0x10046;
const char *const kNames[] = {"Tagesschau.rec", "Der Film.rec", "Wetter.rec"};

class ListKeys : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }

  // The options file of a first start with style as given, then the start.
  void start(int style = 1, OptionsFile *changed = nullptr) {
    OptionsFile o = kltest::firstStartOptions();
    o.style = (int8_t)style;
    if (changed) o = *changed;
    startWith(o);
  }

  // Three recordings of 6000 blocks, each stopped at block 5000, and the
  // list file holding them; line 2 is locked when lockSecond is set.
  void threeRecordings(bool lockSecond = false) {
    ::mkdir((disk / "DataFiles").c_str(), 0755);
    std::vector<ListEntry> records;
    for (int i = 0; i < 3; i++) {
      std::string host = disk / (std::string("DataFiles/") + kNames[i]);
      ASSERT_TRUE(kltest::writeFile(host, ""));
      ASSERT_EQ(::truncate(host.c_str(), 9024LL * 6000), 0);
      records.push_back(kltest::listRecord(disk.path(), std::string("/DataFiles/") + kNames[i],
                                           PLAYMODE_PLAYING, 5000, 6000));
    }
    if (lockSecond) {
      sim::RecInfoFile inf;
      inf.crypt = 8;
      ASSERT_TRUE(sim::writeRecInfo(disk / "DataFiles/Der Film.rec.inf", inf));
    }
    ASSERT_TRUE(kltest::writeListFile(settings(), records));
  }

  std::vector<ListEntry> readList() { return kltest::readListFile(settings()); }

  OptionsFile readOptions() {
    std::string image = kltest::readFile(settings() + "/Kinolane.ini");
    OptionsFile o;
    std::memset(&o, 0, sizeof o);
    std::memcpy(&o, image.data(), std::min(image.size(), sizeof o));
    return o;
  }

  static bool listShown() {
    for (const sim::osd::RegionInfo &r : sim::osd::regions())
      if (r.x == 0 && r.y == 0 && r.w == 720 && r.h == 576) return true;
    return false;
  }

  // The PIN prompt and the confirmation dialog share this box.
  static bool smallWindowShown() {
    for (const sim::osd::RegionInfo &r : sim::osd::regions())
      if (r.x == 180 && r.y == 212 && r.w == 360 && r.h == 155) return true;
    return false;
  }

  static bool shows(const std::string &text) {
    for (const sim::osd::TextInfo &t : sim::osd::texts())
      if (t.text == text) return true;
    return false;
  }

  static std::string playing() { return sim::rx().play.mode ? sim::rx().play.path : ""; }
};

// ---- Selection --------------------------------------------------------------

TEST_F(ListKeys, CursorKeysMoveWrapAndPageTheSelection) {
  const struct {
    std::vector<uint32_t> moves;
    int line;  // the line that OK starts afterwards
  } cases[] = {
      {{}, 0},
      {{kDown}, 1},
      {{kChDown, kDown}, 2},
      {{kDown, kDown, kDown}, 0},  // down on the last line selects the first
      {{kUp}, 2},                  // up on the first line selects the last
      {{kUp, kUp}, 1},
      {{kRight}, 2},  // a page down stops at the last line
      {{kDown, kLeft}, 0},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    openList();
    ASSERT_TRUE(listShown());
    keys(c.moves);
    keys({kOk});
    ticks(3);
    EXPECT_FALSE(listShown());
    EXPECT_EQ(playing(), std::string("/DataFiles/") + kNames[c.line]) << c.moves.size();
  }
}

TEST_F(ListKeys, LeftAndRightPageByNineLines) {
  // Twenty recordings Film00.rec to Film19.rec, one list line each.
  start();
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  std::vector<ListEntry> records;
  for (int i = 0; i < 20; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "Film%02d.rec", i);
    std::string host = disk / (std::string("DataFiles/") + name);
    ASSERT_TRUE(kltest::writeFile(host, ""));
    ASSERT_EQ(::truncate(host.c_str(), 9024LL * 100), 0);
    records.push_back(kltest::listRecord(disk.path(), std::string("/DataFiles/") + name,
                                         PLAYMODE_PLAYING, 0, 100));
  }
  ASSERT_TRUE(kltest::writeListFile(settings(), records));

  const struct {
    std::vector<uint32_t> moves;
    int line;
  } cases[] = {
      {{kRight}, 9},
      {{kRight, kRight}, 18},
      {{kRight, kRight, kRight}, 19},  // stops at the last line
      {{kRight, kRight, kLeft}, 9},
      {{kRight, kDown, kLeft}, 1},
      {{kDown, kLeft}, 0},  // stops at the first line
      {{kUp, kLeft}, 10},
  };
  for (const auto &c : cases) {
    sim::player::stop();
    ticks(2);
    openList();
    ASSERT_TRUE(listShown());
    keys(c.moves);
    keys({kPlay});
    ticks(3);
    char want[64];
    std::snprintf(want, sizeof want, "/DataFiles/Film%02d.rec", c.line);
    EXPECT_EQ(playing(), want) << c.moves.size() << " keys, line " << c.line;
  }
}

TEST_F(ListKeys, UpOnAnEmptyListKeepsTheFirstLineAndStartsNothing) {
  start();
  openList();
  ASSERT_TRUE(listShown());
  keys({kUp, kDown, kOk, kPlay});
  ticks(3);
  EXPECT_TRUE(listShown());
  EXPECT_EQ(playing(), "");
}

// A list file that cannot be read opens as an empty list with the failure
// on the message line, not as the waiting notice until a key is pressed.
TEST_F(ListKeys, AnUnreadableListFileOpensAsAnEmptyListWithItsMessage) {
  start();
  threeRecordings();
  std::filesystem::remove(settings() + "/Kinolane.lst");
  ASSERT_EQ(::mkdir((settings() + "/Kinolane.lst").c_str(), 0755), 0);
  sim::rx().messages.clear();
  openList();
  ASSERT_TRUE(listShown());
  EXPECT_FALSE(shows("Please wait..."));
  EXPECT_EQ(sim::rx().messages, std::vector<std::string>{"Can't find Kinolane.lst"});
  for (const char *name : kNames) EXPECT_FALSE(shows(name)) << name;
}

// ---- Lists and areas ---------------------------------------------------------

TEST_F(ListKeys, ListKeysCycleThroughTheAreasWithoutALink) {
  constexpr uint32_t kNext = 0x1003A, kPrev = 0x10038;
  const struct {
    std::vector<uint32_t> moves;
    std::string title;
  } cases[] = {
      {{kNext}, translations[28][0]},
      {{kNext, kNext}, translations[29][0]},
      {{kNext, kNext, kNext}, "MP3 Player"},
      {{kNext, kNext, kNext, kNext}, translations[0][0]},
      {{kPrev}, "MP3 Player"},
      {{kPrev, kNext}, translations[0][0]},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    openList();
    keys({kDown});
    keys(c.moves);
    EXPECT_EQ(textAt(53, 45), c.title) << c.moves.size();
    if (c.title != translations[0][0]) continue;
    // The quick-start list is read again and opens on its first line.
    keys({kOk});
    ticks(3);
    EXPECT_EQ(playing(), "/DataFiles/Tagesschau.rec") << c.moves.size();
  }
}

// ---- Starting a line ----------------------------------------------------------

TEST_F(ListKeys, OkResumesALineBeforeItsBlockAndPlayStartsItFromTheBeginning) {
  const struct {
    uint32_t key;
    uint32_t from, to;  // where the playback stands two idle events later
  } cases[] = {{kOk, 4700, 4703}, {kPlay, 0, 3}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    openList();
    keys({kDown, c.key});
    ticks(3);
    ASSERT_EQ(playing(), "/DataFiles/Der Film.rec") << std::hex << c.key;
    EXPECT_GE(sim::rx().play.current, c.from) << std::hex << c.key;
    EXPECT_LE(sim::rx().play.current, c.to) << std::hex << c.key;
  }
}

TEST_F(ListKeys, ALockedLineStartsOnlyAfterTheRightPin) {
  const uint32_t d0 = 0x10000;
  const struct {
    uint32_t key;
    std::vector<uint32_t> digits;
    bool starts;
    uint32_t from, to;
  } cases[] = {
      {kOk, {d0 + 1, d0 + 2, d0 + 3, d0 + 4}, true, 4700, 4703},
      {kPlay, {d0 + 1, d0 + 2, d0 + 3, d0 + 4}, true, 0, 3},
      // 4321 is no match: the digits are weighted 1000, 100, 10, 1.
      {kOk, {d0 + 4, d0 + 3, d0 + 2, d0 + 1}, false, 0, 0},
      {kOk, {d0 + 1, d0 + 2, d0 + 3}, false, 0, 0},
      // After a wrong PIN the right one is refused at once.
      {kOk, {d0, d0, d0, d0, d0 + 1, d0 + 2, d0 + 3, d0 + 4}, false, 0, 0},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings(true);
    openList();
    keys({kDown, c.key});
    ticks(3);
    EXPECT_EQ(playing(), "") << c.digits.size();
    EXPECT_TRUE(smallWindowShown()) << c.digits.size();
    EXPECT_TRUE(listShown());
    keys(c.digits);
    ticks(3);
    if (!c.starts) {
      EXPECT_EQ(playing(), "") << c.digits.size();
      EXPECT_TRUE(smallWindowShown()) << c.digits.size();
      sim::runtime::pressKey(kExit);
      EXPECT_FALSE(smallWindowShown());
      continue;
    }
    EXPECT_FALSE(smallWindowShown());
    EXPECT_FALSE(listShown());
    ASSERT_EQ(playing(), "/DataFiles/Der Film.rec") << std::hex << c.key;
    EXPECT_GE(sim::rx().play.current, c.from) << std::hex << c.key;
    EXPECT_LE(sim::rx().play.current, c.to) << std::hex << c.key;
  }
}

TEST_F(ListKeys, ExitClosesThePinPromptAndForgetsTheDigits) {
  start();
  threeRecordings(true);
  openList();
  keys({kDown, kOk, 0x10001, 0x10002, kExit});
  EXPECT_FALSE(smallWindowShown());
  EXPECT_TRUE(listShown());
  // A fresh prompt needs all four digits again.
  keys({kOk, 0x10003, 0x10004});
  ticks(3);
  EXPECT_EQ(playing(), "");
  keys({kExit, kOk, 0x10001, 0x10002, 0x10003, 0x10004});
  ticks(3);
  EXPECT_EQ(playing(), "/DataFiles/Der Film.rec");
}

// ---- Settings page ----------------------------------------------------------

TEST_F(ListKeys, SettingsRowsStepByWrapOrClampAndAreSavedWhenThePageIsLeft) {
  const struct {
    int row;
    int8_t OptionsFile::*field;
    int8_t before;
    uint32_t key;
    int8_t after;
  } cases[] = {
      {0, &OptionsFile::showfiles, 4, kRight, 4},  // clamps at both ends
      {0, &OptionsFile::showfiles, 0, kLeft, 0},
      {0, &OptionsFile::showfiles, 2, kRight, 3},
      {6, &OptionsFile::showpreplayed, 4, kRight, 0},  // the others wrap
      {6, &OptionsFile::showpreplayed, 0, kLeft, 4},
      {3, &OptionsFile::activelist, 2, kRight, 0},
      {7, &OptionsFile::deletedialog, 0, kLeft, 3},
      {12, &OptionsFile::mp3screensaver, 1, kLeft, 0},
      {13, &OptionsFile::dataonend, 0, kRight, 1},
  };
  for (const auto &c : cases) {
    for (uint32_t leave : {kMenu, kExit}) {
      sim::runtime::unload();
      boot();
      OptionsFile o = kltest::firstStartOptions();
      o.*c.field = c.before;
      start(1, &o);
      sim::runtime::deliver(EVT_TAPCMD, 2, 0);
      ASSERT_EQ(textAt(53, 45), "Kinolane V4.94 Settings");
      for (int r = 0; r < c.row; r++) sim::runtime::pressKey(kDown);
      sim::runtime::pressKey(c.key);
      // Nothing is stored while the page is shown.
      EXPECT_EQ(readOptions().*c.field, c.before) << c.row;
      sim::runtime::pressKey(leave);
      EXPECT_EQ(readOptions().*c.field, c.after) << c.row << " left by " << std::hex << leave;
    }
  }
}

TEST_F(ListKeys, StyleZeroSkipsRowSixAndUpWrapsToTheLastRow) {
  const struct {
    int style;
    std::vector<uint32_t> moves;
    int8_t OptionsFile::*stepped;
  } cases[] = {
      {0, {kDown, kDown, kDown, kDown, kDown, kDown}, &OptionsFile::deletedialog},
      {1, {kDown, kDown, kDown, kDown, kDown, kDown}, &OptionsFile::showpreplayed},
      {0, {kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp}, &OptionsFile::domedia},  // 13 .. 7, then 5
      {1, {kUp}, &OptionsFile::dataonend},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start(c.style);
    OptionsFile before = readOptions();
    sim::runtime::deliver(EVT_TAPCMD, 2, 0);
    keys(c.moves);
    keys({kRight, kExit});
    OptionsFile after = readOptions();
    for (int8_t OptionsFile::*f :
         {&OptionsFile::showpreplayed, &OptionsFile::deletedialog, &OptionsFile::domedia,
          &OptionsFile::dataonend, &OptionsFile::storeshortplayed}) {
      if (f == c.stepped)
        EXPECT_NE(after.*f, before.*f) << c.style << "/" << c.moves.size();
      else
        EXPECT_EQ(after.*f, before.*f) << c.style << "/" << c.moves.size();
    }
  }
}

TEST_F(ListKeys, MenuKeyOpensTheSettingsPageAndReturnsToTheList) {
  start();
  threeRecordings();
  openList();
  EXPECT_EQ(textAt(53, 45), "Playlist");
  sim::runtime::pressKey(kMenu);
  EXPECT_EQ(textAt(53, 45), "Kinolane V4.94 Settings");
  // OK does nothing on the settings page.
  keys({kOk});
  ticks(3);
  EXPECT_EQ(playing(), "");
  sim::runtime::pressKey(kMenu);
  EXPECT_EQ(textAt(53, 45), "Playlist");
  EXPECT_TRUE(listShown());
  keys({kDown, kOk});
  ticks(3);
  EXPECT_EQ(playing(), "/DataFiles/Der Film.rec");
}

// ---- Delete question of a quick-start line ----------------------------------

TEST_F(ListKeys, MoveKeyAsksAndRemovesTheQuickStartEntryOnYes) {
  const struct {
    std::vector<uint32_t> answer;
    bool removed;
  } cases[] = {
      {{kLeft, kOk}, true},
      {{kRight, kOk}, true},
      {{kOk}, false},  // "No" is marked first
      {{kLeft, kLeft, kOk}, false},
      {{kLeft, kExit}, false},
      {{kLeft, kUp}, false},  // a cursor key closes the question
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    int film = readList()[1].inode;
    openList();
    keys({kDown, kMove});
    ASSERT_TRUE(smallWindowShown());
    EXPECT_TRUE(shows("Delete Entry?"));
    keys(c.answer);
    EXPECT_FALSE(smallWindowShown()) << c.answer.size();
    EXPECT_TRUE(listShown());
    std::vector<ListEntry> list = readList();
    bool listed = false;
    for (const ListEntry &e : list) listed = listed || e.inode == film;
    EXPECT_EQ(listed, !c.removed) << c.answer.size();
    EXPECT_TRUE(exists(disk / "DataFiles/Der Film.rec"));
    if (c.answer.back() == kUp) {
      // The up key that closed the question also moved the selection.
      keys({kOk});
      ticks(3);
      EXPECT_EQ(playing(), "/DataFiles/Tagesschau.rec");
    }
  }
}

}  // namespace
