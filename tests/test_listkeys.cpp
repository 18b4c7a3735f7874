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

using kltest::keys;
using kltest::listShown;
using kltest::openList;
using kltest::playing;
using kltest::shows;
using kltest::smallWindowShown;
using kltest::ticks;

using kltest::textAt;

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
};

// ---- Selection --------------------------------------------------------------

TEST_F(ListKeys, CursorKeysMoveWrapAndPageTheSelection) {
  const struct {
    std::vector<uint32_t> moves;
    int line;  // the line that OK starts afterwards
  } cases[] = {
      {{}, 0},
      {{RKEY_Down}, 1},
      {{RKEY_ChDown, RKEY_Down}, 2},
      {{RKEY_Down, RKEY_Down, RKEY_Down}, 0},  // down on the last line selects the first
      {{RKEY_Up}, 2},                          // up on the first line selects the last
      {{RKEY_Up, RKEY_Up}, 1},
      {{RKEY_Right}, 2},  // a page down stops at the last line
      {{RKEY_Down, RKEY_Left}, 0},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    openList();
    ASSERT_TRUE(listShown());
    keys(c.moves);
    keys({RKEY_Ok});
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
      {{RKEY_Right}, 9},
      {{RKEY_Right, RKEY_Right}, 18},
      {{RKEY_Right, RKEY_Right, RKEY_Right}, 19},  // stops at the last line
      {{RKEY_Right, RKEY_Right, RKEY_Left}, 9},
      {{RKEY_Right, RKEY_Down, RKEY_Left}, 1},
      {{RKEY_Down, RKEY_Left}, 0},  // stops at the first line
      {{RKEY_Up, RKEY_Left}, 10},
  };
  for (const auto &c : cases) {
    sim::player::stop();
    ticks(2);
    openList();
    ASSERT_TRUE(listShown());
    keys(c.moves);
    keys({RKEY_Play});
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
  keys({RKEY_Up, RKEY_Down, RKEY_Ok, RKEY_Play});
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
  const struct {
    std::vector<uint32_t> moves;
    std::string title;
  } cases[] = {
      {{RKEY_NextList}, translations[TEXT_RECORDED_PROGRAMS][0]},
      {{RKEY_NextList, RKEY_NextList}, translations[TEXT_MEDIAFILES][0]},
      {{RKEY_NextList, RKEY_NextList, RKEY_NextList}, "MP3 Player"},
      {{RKEY_NextList, RKEY_NextList, RKEY_NextList, RKEY_NextList},
       translations[TEXT_PLAYLIST_TITLE][0]},
      {{RKEY_PrevList}, "MP3 Player"},
      {{RKEY_PrevList, RKEY_NextList}, translations[TEXT_PLAYLIST_TITLE][0]},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    openList();
    keys({RKEY_Down});
    keys(c.moves);
    EXPECT_EQ(textAt(53, 45), c.title) << c.moves.size();
    if (c.title != translations[TEXT_PLAYLIST_TITLE][0]) continue;
    // The quick-start list is read again and opens on its first line.
    keys({RKEY_Ok});
    ticks(3);
    EXPECT_EQ(playing(), "/DataFiles/Tagesschau.rec") << c.moves.size();
  }
}

// ---- Starting a line ----------------------------------------------------------

TEST_F(ListKeys, OkResumesALineBeforeItsBlockAndPlayStartsItFromTheBeginning) {
  const struct {
    uint32_t key;
    uint32_t from, to;  // where the playback stands two idle events later
  } cases[] = {{RKEY_Ok, 4700, 4703}, {RKEY_Play, 0, 3}};
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    openList();
    keys({RKEY_Down, c.key});
    ticks(3);
    ASSERT_EQ(playing(), "/DataFiles/Der Film.rec") << std::hex << c.key;
    EXPECT_GE(sim::rx().play.current, c.from) << std::hex << c.key;
    EXPECT_LE(sim::rx().play.current, c.to) << std::hex << c.key;
  }
}

TEST_F(ListKeys, ALockedLineStartsOnlyAfterTheRightPin) {
  const uint32_t d0 = RKEY_0;
  const struct {
    uint32_t key;
    std::vector<uint32_t> digits;
    bool starts;
    uint32_t from, to;
  } cases[] = {
      {RKEY_Ok, {d0 + 1, d0 + 2, d0 + 3, d0 + 4}, true, 4700, 4703},
      {RKEY_Play, {d0 + 1, d0 + 2, d0 + 3, d0 + 4}, true, 0, 3},
      // 4321 is no match: the digits are weighted 1000, 100, 10, 1.
      {RKEY_Ok, {d0 + 4, d0 + 3, d0 + 2, d0 + 1}, false, 0, 0},
      {RKEY_Ok, {d0 + 1, d0 + 2, d0 + 3}, false, 0, 0},
      // After a wrong PIN the right one is refused at once.
      {RKEY_Ok, {d0, d0, d0, d0, d0 + 1, d0 + 2, d0 + 3, d0 + 4}, false, 0, 0},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings(true);
    openList();
    keys({RKEY_Down, c.key});
    ticks(3);
    EXPECT_EQ(playing(), "") << c.digits.size();
    EXPECT_TRUE(smallWindowShown()) << c.digits.size();
    EXPECT_TRUE(listShown());
    keys(c.digits);
    ticks(3);
    if (!c.starts) {
      EXPECT_EQ(playing(), "") << c.digits.size();
      EXPECT_TRUE(smallWindowShown()) << c.digits.size();
      sim::runtime::pressKey(RKEY_Exit);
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
  keys({RKEY_Down, RKEY_Ok, RKEY_0 + 1, RKEY_0 + 2, RKEY_Exit});
  EXPECT_FALSE(smallWindowShown());
  EXPECT_TRUE(listShown());
  // A fresh prompt needs all four digits again.
  keys({RKEY_Ok, RKEY_0 + 3, RKEY_0 + 4});
  ticks(3);
  EXPECT_EQ(playing(), "");
  keys({RKEY_Exit, RKEY_Ok, RKEY_0 + 1, RKEY_0 + 2, RKEY_0 + 3, RKEY_0 + 4});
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
      {0, &OptionsFile::showfiles, 4, RKEY_Right, 4},  // clamps at both ends
      {0, &OptionsFile::showfiles, 0, RKEY_Left, 0},
      {0, &OptionsFile::showfiles, 2, RKEY_Right, 3},
      {6, &OptionsFile::showpreplayed, 4, RKEY_Right, 0},  // the others wrap
      {6, &OptionsFile::showpreplayed, 0, RKEY_Left, 4},
      {3, &OptionsFile::activelist, 2, RKEY_Right, 0},
      {7, &OptionsFile::deletedialog, 0, RKEY_Left, 3},
      {12, &OptionsFile::mp3screensaver, 1, RKEY_Left, 0},
      {13, &OptionsFile::dataonend, 0, RKEY_Right, 1},
  };
  for (const auto &c : cases) {
    for (uint32_t leave : {RKEY_Menu, RKEY_Exit}) {
      sim::runtime::unload();
      boot();
      OptionsFile o = kltest::firstStartOptions();
      o.*c.field = c.before;
      start(1, &o);
      sim::runtime::deliver(EVT_TAPCMD, 2, 0);
      ASSERT_EQ(textAt(53, 45), "Kinolane V4.94 Settings");
      for (int r = 0; r < c.row; r++) sim::runtime::pressKey(RKEY_Down);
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
      {0,
       {RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down},
       &OptionsFile::deletedialog},
      {1,
       {RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down},
       &OptionsFile::showpreplayed},
      {0,
       {RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up},
       &OptionsFile::domedia},  // 13 .. 7, then 5
      {1, {RKEY_Up}, &OptionsFile::dataonend},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start(c.style);
    OptionsFile before = readOptions();
    sim::runtime::deliver(EVT_TAPCMD, 2, 0);
    keys(c.moves);
    keys({RKEY_Right, RKEY_Exit});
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
  sim::runtime::pressKey(RKEY_Menu);
  EXPECT_EQ(textAt(53, 45), "Kinolane V4.94 Settings");
  // OK does nothing on the settings page.
  keys({RKEY_Ok});
  ticks(3);
  EXPECT_EQ(playing(), "");
  sim::runtime::pressKey(RKEY_Menu);
  EXPECT_EQ(textAt(53, 45), "Playlist");
  EXPECT_TRUE(listShown());
  keys({RKEY_Down, RKEY_Ok});
  ticks(3);
  EXPECT_EQ(playing(), "/DataFiles/Der Film.rec");
}

// ---- Delete question of a quick-start line ----------------------------------

TEST_F(ListKeys, MoveKeyAsksAndRemovesTheQuickStartEntryOnYes) {
  const struct {
    std::vector<uint32_t> answer;
    bool removed;
  } cases[] = {
      {{RKEY_Left, RKEY_Ok}, true},
      {{RKEY_Right, RKEY_Ok}, true},
      {{RKEY_Ok}, false},  // "No" is marked first
      {{RKEY_Left, RKEY_Left, RKEY_Ok}, false},
      {{RKEY_Left, RKEY_Exit}, false},
      {{RKEY_Left, RKEY_Up}, false},  // a cursor key closes the question
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    start();
    threeRecordings();
    int film = readList()[1].inode;
    openList();
    keys({RKEY_Down, RKEY_Move});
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
    if (c.answer.back() == RKEY_Up) {
      // The up key that closed the question also moved the selection.
      keys({RKEY_Ok});
      ticks(3);
      EXPECT_EQ(playing(), "/DataFiles/Tagesschau.rec");
    }
  }
}

}  // namespace
