// The settings page: every row's label and value text in both languages,
// the selected row's bar and arrows, the paging of its fourteen rows, the
// greyed row of the played marks in the simple style, and the page without
// panel; then, through the loaded plug-in, the stepping of each option by
// wrap or clamp, the options file written whole when the page is left, and
// the rules that tie an option to the lists.  Drawing cases call
// DisplayWindow directly with the options set; key cases drive the plug-in
// as the firmware would and read the screen and "Kinolane.ini".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "media/media.h"
#include "osd/osd.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::activationKey;
using kltest::keys;
using kltest::openList;
using kltest::ticks;

using kltest::filled;
using kltest::pixelAt;
using kltest::showsImage;
using kltest::textAt;

constexpr uint32_t kText = 0xffe6e6fa, kGreyed = 0xff646478, kBack = 0xff101010;
constexpr int kLabelX = 66, kValueX = 390;

int rowTop(int r) { return 96 + 37 * r; }
int textTop(int r) { return 101 + 37 * r; }

// The offset in "Kinolane.ini" of the option of each settings row, its
// largest value and whether the left and right keys stop at its ends.
struct Row {
  int fileOffset, max;
  bool clamps;
};
const Row kRows[14] = {
    {0, 4, true},    // showfiles
    {7, 1, false},   // style
    {3, 1, false},   // klactivate
    {11, 2, false},  // activelist
    {9, 1, false},   // storeshortplayed
    {8, 1, false},   // domedia
    {10, 4, false},  // showpreplayed
    {1, 3, false},   // deletedialog
    {4, 1, false},   // klplayactivate
    {5, 3, false},   // playprogress
    {6, 1, false},   // deleteprogress
    {2, 1, false},   // forcepause
    {12, 2, false},  // mp3screensaver
    {14, 1, false},  // dataonend
};

// What each row shows for a value, in English and German.
struct ValueText {
  int row, value;
  const char *english, *german;
};
const ValueText kValueTexts[] = {
    {0, 0, "10", "10"},
    {0, 1, "20", "20"},
    {0, 4, "50", "50"},
    {0, -1, "0", "0"},  // a damaged file: the formula still applies
    {1, 0, "Simple", "Einfach"},
    {1, 1, "Extended", "Erweitert"},
    {1, 5, "unknown", "Unbekannt"},  // rows without a text for other values
    {2, 0, "Hold / Push key", "Taste Halten / Drücken"},
    {2, 1, "Push / Hold key", "Taste Drücken / Halten"},
    {3, 0, "Previous list", "Zuletzt aktive Liste"},
    {3, 1, "Quickstartlist", "Schnellstartliste"},
    {3, 2, "Filelist", "Dateiliste"},
    {4, 0, "Ignore", "Ignorieren"},
    {4, 1, "Store", "Speichern"},
    {4, 7, "Ignore", "Ignorieren"},
    {5, 0, "Disabled", "Ausgeschaltet"},
    {5, 1, "Enabled", "Eingeschaltet"},
    {5, -3, "Disabled", "Ausgeschaltet"},
    {6, 0, "Disabled", "Ausgeschaltet"},
    {6, 1, "Highlight line", "Zeile hervorheben"},
    {6, 2, "Highlight line in color", "Zeile farbig hervorheben"},
    {6, 3, "Display symbol", "Symbol anzeigen"},
    {6, 4, "Display symbol in color", "Farbiges Symbol anzeigen"},
    {7, 0, "Disabled", "Ausgeschaltet"},
    {7, 1, "Stop key", "Stop Taste"},
    {7, 2, "Blue key", "Blaue Taste"},
    {7, 3, "SAT key", "SAT Taste"},
    {7, -1, "unknown", "Unbekannt"},
    {8, 0, "Disabled", "Ausgeschaltet"},
    {8, 1, "Enabled", "Eingeschaltet"},
    {8, 2, "Disabled", "Ausgeschaltet"},
    {9, 0, "Disabled", "Ausgeschaltet"},
    {9, 1, "Percentage", "Prozent"},
    {9, 2, "Progressbar (Unicolor)", "Fortschrittsbalken (Einfarbig)"},
    {9, 3, "Progressbar (Multicolor)", "Fortschrittsbalken (Multicolor)"},
    {10, 0, "Disabled", "Ausgeschaltet"},
    {10, 1, "Enabled", "Eingeschaltet"},
    {10, 9, "Disabled", "Ausgeschaltet"},
    {11, 0, "Disabled", "Ausgeschaltet"},
    {11, 1, "Enabled", "Eingeschaltet"},
    {11, -1, "Disabled", "Ausgeschaltet"},
    {12, 0, "Disabled", "Ausgeschaltet"},
    {12, 1, "Simple", "Einfach"},
    {12, 2, "Extended", "Erweitert"},
    {12, 3, "Disabled", "Ausgeschaltet"},
    {13, 0, "No", "Nein"},
    {13, 1, "Yes", "Ja"},
    {13, 5, "No", "Nein"},
};

const char *englishText(int row, int value) {
  for (const ValueText &v : kValueTexts)
    if (v.row == row && v.value == value) return v.english;
  ADD_FAILURE() << "no text for row " << row << " value " << value;
  return "";
}

// The options of a first start with the option of row set to value, given
// to the plug-in's code in this program as its options file.
void optionsWith(const std::string &settingsFolder, int row, int value) {
  OptionsFile o = kltest::firstStartOptions();
  ((int8_t *)&o)[kRows[row].fileOffset] = (int8_t)value;
  ASSERT_TRUE(kltest::loadOptions(settingsFolder, o));
}

// Pixels of colour c in the box (x, y, w, h) of the screen.
int count(const std::vector<uint32_t> &s, int x0, int y0, int w, int h, uint32_t c) {
  int n = 0;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) n += pixelAt(s, x, y) == c;
  return n;
}

// ---- Drawing ------------------------------------------------------------------

class SettingsPage : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
    ASSERT_TRUE(kltest::loadOptions(settings(), kltest::firstStartOptions()));
    lang = 0;
    filelistisActive = 0;
    maxfiles = 0;
    menuisActive = 1;
    offset = 0;
  }

  // Shows the page with row selected, as the keys leave it; HideWindow
  // leaves the page, so each display enters it again.
  static void show(int selected) {
    menuisActive = 1;
    selecteditem = selected;
    DisplayWindow(selected);
  }
};

TEST_F(SettingsPage, EveryRowShowsItsLabelAndValueTextInBothLanguages) {
  for (int language : {0, 2}) {
    for (const ValueText &c : kValueTexts) {
      optionsWith(settings(), c.row, c.value);
      lang = language;
      offset = 0;
      show(c.row);
      int r = c.row - offset;
      ASSERT_GE(r, 0);
      ASSERT_LT(r, 10);
      const char *want = language == 2 ? c.german : c.english;
      EXPECT_EQ(textAt(kValueX, textTop(r)), want) << "row " << c.row << " value " << c.value;
      EXPECT_EQ(textAt(kLabelX, textTop(r)), sim::osd::latin1ToUtf8(menuoptions[c.row][language]))
          << "row " << c.row;
      HideWindow();
    }
  }
  lang = 0;
  show(0);
  EXPECT_EQ(textAt(53, 45), "Kinolane V4.94 Settings");
  EXPECT_EQ(textAt(kLabelX, textTop(0)), "Maximum number of entries");
  EXPECT_EQ(textAt(kLabelX, textTop(9)), "Display progress of playback");
  lang = 2;
  show(0);
  EXPECT_EQ(textAt(53, 45), "Kinolane V4.94 Einstellungen");
}

TEST_F(SettingsPage, SelectedRowHasTheBarAndBothArrows) {
  for (int selected : {0, 3, 9}) {
    show(selected);
    std::vector<uint32_t> s = sim::osd::compose();
    for (int r = 0; r < 10; r++) {
      bool sel = r == selected;
      // Left of the label the bar is uncovered.
      EXPECT_EQ(showsImage(s, _bluebarGd, 60, rowTop(r), 0, 6), sel) << selected << "/" << r;
      EXPECT_EQ(showsImage(s, _pfeil_lGd, 370, 106 + 37 * r), sel) << selected << "/" << r;
      EXPECT_EQ(showsImage(s, _pfeil_rGd, 640, 106 + 37 * r), sel) << selected << "/" << r;
    }
    HideWindow();
  }
}

TEST_F(SettingsPage, RowSixIsGreyedOnlyInTheSimpleStyle) {
  for (int simple : {1, 0}) {
    style = simple ? 0 : 1;
    show(0);
    std::vector<uint32_t> s = sim::osd::compose();
    for (int r : {5, 6, 7}) {
      bool greyed = simple && r == 6;
      for (int x : {kLabelX, kValueX}) {
        int w = x == kLabelX ? 300 : 260;
        EXPECT_EQ(count(s, x, rowTop(r), w, 35, kGreyed) > 0, greyed) << simple << "/" << r;
        EXPECT_EQ(count(s, x, rowTop(r), w, 35, kText) > 0, !greyed) << simple << "/" << r;
      }
    }
    HideWindow();
  }
}

TEST_F(SettingsPage, NoPanelThumbnailOrDiskLineAndTheSettingsFooter) {
  for (int language : {0, 2}) {
    lang = language;
    style = 1;
    show(2);
    std::vector<uint32_t> s = sim::osd::compose();
    EXPECT_TRUE(filled(s, 0, 96, 60, 368, kBack));
    EXPECT_FALSE(showsImage(s, _kl_listlogoGd, 132, 141));
    EXPECT_TRUE(kltest::textsOnRow(459, 60, 61).empty());
    EXPECT_TRUE(showsImage(s, language == 2 ? _submenuGd : _submenu_enGd, 55, 486));
    HideWindow();
  }
}

// ---- Keys, through the plug-in --------------------------------------------------

class SettingsKeys : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }

  // Starts the plug-in with the options of a first start, the bytes at
  // the offsets given changed to the values given.
  void start(const std::vector<std::pair<int, int>> &changes = {}) {
    sim::runtime::unload();
    boot();
    OptionsFile o = kltest::firstStartOptions();
    for (const auto &c : changes) reinterpret_cast<int8_t *>(&o)[c.first] = (int8_t)c.second;
    startWith(o);
  }

  std::string ini() { return kltest::readFile(settings() + "/Kinolane.ini"); }

  // The settings page through the receiver's command, first row selected.
  static void openPage() { sim::runtime::deliver(EVT_TAPCMD, 2, 0); }

  static void down(int n) {
    for (int i = 0; i < n; i++) sim::runtime::pressKey(RKEY_Down);
  }

  // The label shown at page position r; "" when there is none.
  static std::string labelAt(int r) { return textAt(kLabelX, textTop(r)); }
  static std::string label(int row) { return menuoptions[row][0]; }

  // The page position whose row carries the bar and the arrows; -1 when
  // none or more than one does.
  static int selectedPosition() {
    std::vector<uint32_t> s = sim::osd::compose();
    int found = -1;
    for (int r = 0; r < 10; r++)
      if (showsImage(s, _pfeil_lGd, 370, 106 + 37 * r) &&
          showsImage(s, _pfeil_rGd, 640, 106 + 37 * r) &&
          showsImage(s, _bluebarGd, 60, rowTop(r), 0, 6)) {
        if (found >= 0) return -1;
        found = r;
      }
    return found;
  }
};

TEST_F(SettingsKeys, EachRowStepsByWrapOrClampShowsTheNewValueAndStoresItWhenLeft) {
  struct Case {
    int row;
    int before;
    uint32_t key;
  };
  std::vector<Case> cases;
  for (int row = 0; row < 14; row++) {
    cases.push_back({row, kRows[row].max, RKEY_Right});
    cases.push_back({row, 0, RKEY_Left});
    cases.push_back({row, 0, RKEY_Right});
  }
  for (const Case &c : cases) {
    const Row &row = kRows[c.row];
    int after = c.key == RKEY_Right ? c.before + 1 : c.before - 1;
    if (after > row.max) after = row.clamps ? row.max : 0;
    if (after < 0) after = row.clamps ? 0 : row.max;
    start({{row.fileOffset, c.before}});
    std::string stored = ini();
    ASSERT_EQ(stored.size(), 512u);
    openPage();
    down(c.row);
    int r = c.row < 10 ? c.row : 9;
    ASSERT_EQ(labelAt(r), label(c.row)) << c.row;
    EXPECT_EQ(textAt(kValueX, textTop(r)), englishText(c.row, c.before)) << c.row;
    keys({c.key});
    std::string what = "row " + std::to_string(c.row) + " from " + std::to_string(c.before) +
                       (c.key == RKEY_Right ? " right" : " left");
    EXPECT_EQ(textAt(kValueX, textTop(r)), englishText(c.row, after)) << what;
    EXPECT_EQ(selectedPosition(), r) << what;
    EXPECT_EQ(ini(), stored) << what;  // nothing is stored while the page is shown
    keys({RKEY_Exit});
    std::string expected = stored;
    expected[row.fileOffset] = (char)after;
    EXPECT_EQ(ini(), expected) << what;
  }
}

TEST_F(SettingsKeys, TheVolumeKeysStepLikeLeftAndRight) {
  start();
  openPage();
  down(3);
  keys({RKEY_VolUp});
  EXPECT_EQ(textAt(kValueX, textTop(3)), "Quickstartlist");
  keys({RKEY_VolDown, RKEY_VolDown});
  EXPECT_EQ(textAt(kValueX, textTop(3)), "Filelist");
}

TEST_F(SettingsKeys, EveryWayOfLeavingThePageWritesTheWholeFile) {
  const uint32_t ways[] = {RKEY_Menu, RKEY_Exit, activationKey()};
  for (uint32_t leave : ways) {
    start();
    openPage();
    keys({RKEY_Right, RKEY_Right});  // showfiles 1 -> 3
    down(13);
    keys({RKEY_Right});  // dataonend 0 -> 1
    keys({leave});
    std::string want(512, '\0');
    const char stored[] = {3, 2, 1, 1, 1, 3, 1, 1, 1, 0, 0, 0, 2, 1, 1};
    want.replace(0, sizeof stored, stored, sizeof stored);
    EXPECT_EQ(ini(), want) << std::hex << leave;
  }
}

TEST_F(SettingsKeys, TheSelectionPagesTenRowsAtATime) {
  const struct {
    std::vector<uint32_t> moves;
    int first, selected;  // first row shown, selected row
  } cases[] = {
      {{}, 0, 0},
      {std::vector<uint32_t>(9, RKEY_Down), 0, 9},
      {std::vector<uint32_t>(10, RKEY_Down), 1, 10},
      {std::vector<uint32_t>(13, RKEY_Down), 4, 13},
      {std::vector<uint32_t>(14, RKEY_Down), 0, 0},  // down on the last row wraps to the first
      {{RKEY_Up}, 4, 13},                            // up on the first row wraps to the last
      {{RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up,
        RKEY_Up},
       3,
       3},
      {{RKEY_Up, RKEY_Down}, 0, 0},
  };
  for (const auto &c : cases) {
    start();
    openPage();
    keys(c.moves);
    std::string what = std::to_string(c.moves.size()) + " keys";
    for (int r = 0; r < 10; r++) EXPECT_EQ(labelAt(r), label(c.first + r)) << what << ", " << r;
    EXPECT_EQ(selectedPosition(), c.selected - c.first) << what;
    // The page keeps ten rows: nothing below the tenth.
    EXPECT_EQ(labelAt(10), "") << what;
  }
}

TEST_F(SettingsKeys, SwitchingToTheSimpleStyleGreysRowSixAndSkipsIt) {
  start();
  openPage();
  down(1);
  auto greyedPixels = [] {
    return count(sim::osd::compose(), kLabelX, rowTop(6), 300, 35, kGreyed);
  };
  EXPECT_EQ(greyedPixels(), 0);
  keys({RKEY_Left});  // style 1 -> 0
  EXPECT_EQ(textAt(kValueX, textTop(1)), "Simple");
  EXPECT_GT(greyedPixels(), 0);
  down(5);  // rows 2, 3, 4, 5, then 7
  EXPECT_EQ(selectedPosition(), 7);
  keys({RKEY_Up});
  EXPECT_EQ(selectedPosition(), 5);
  keys({RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Right});  // style 0 -> 1
  EXPECT_EQ(greyedPixels(), 0);
  down(5);
  EXPECT_EQ(selectedPosition(), 6);
}

// Recordings A.rec, B.rec, C.rec in /DataFiles and one video in
// /MediaFiles, so that the lists are not empty.
class SettingsRules : public SettingsKeys {
 protected:
  void files() {
    ::mkdir((disk / "DataFiles").c_str(), 0755);
    ::mkdir((disk / "MediaFiles").c_str(), 0755);
    for (const char *name :
         {"DataFiles/A.rec", "DataFiles/B.rec", "DataFiles/C.rec", "MediaFiles/Clip.avi"}) {
      ASSERT_TRUE(kltest::writeFile(disk / name, ""));
      ASSERT_EQ(::truncate((disk / name).c_str(), 9024LL * 1000), 0);
    }
  }
};

TEST_F(SettingsRules, MediaFilesOffWhileTheMediaListIsCurrentReturnsToTheQuickStartList) {
  const struct {
    int area;          // list current when the page opens
    std::string back;  // title after the page is left
  } cases[] = {{2, "Playlist"}, {1, "Recorded Program"}};
  for (const auto &c : cases) {
    start({{13, 0}});
    files();
    openList();
    for (int i = 0; i < c.area; i++) keys({RKEY_NextList});
    keys({RKEY_Menu});
    ASSERT_EQ(textAt(53, 45), "Kinolane V4.94 Settings");
    down(5);
    keys({RKEY_Left});  // domedia 1 -> 0
    EXPECT_EQ(textAt(kValueX, textTop(5)), "Disabled");
    keys({RKEY_Menu});
    EXPECT_EQ(textAt(53, 45), c.back) << c.area;
  }
}

TEST_F(SettingsRules, SwitchingCursorAtEndOnAgainOpensTheRecordingsAtTheirEndOnceMore) {
  start({{14, 1}, {13, 0}});  // dataonend 1, sorted by name
  files();
  openList();
  keys({RKEY_NextList});  // the recordings open on their last line the first time
  keys({RKEY_Down});      // and wrap to the first
  keys({RKEY_Menu, RKEY_Up, RKEY_Left, RKEY_Right, RKEY_Menu});
  ASSERT_EQ(textAt(53, 45), "Recorded Program");
  keys({RKEY_Play});
  ticks(3);
  EXPECT_EQ(sim::rx().play.path, "/DataFiles/C.rec");

  // Left alone, the option keeps the remembered line.
  start({{14, 1}, {13, 0}});
  files();
  openList();
  keys({RKEY_NextList, RKEY_Down, RKEY_Menu, RKEY_Menu, RKEY_Play});
  ticks(3);
  EXPECT_EQ(sim::rx().play.path, "/DataFiles/A.rec");
}

}  // namespace

namespace {

// The link's option "Continue on the other receiver": its row follows the
// others only while a peer is configured, in both languages, and its value
// goes into the link settings, not into the options file.
TEST_F(SettingsKeys, TheContinueRowIsThereOnlyWithAPeerAndIsKeptInTheLinkSettings) {
  const struct {
    const char *link;  // "Duplink.ini" before the start
    const char *language;
    const char *label;  // the last row's label; "" when the row is not there
  } cases[] = {
      {"IP-Address=127.0.0.2\r\n", "en", "Continue on the other receiver"},
      {"IP-Address=127.0.0.2\r\n", "de", "Am anderen Receiver fortsetzen"},
      {"IP-Address=\r\n", "en", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.link) + c.language);
    sim::runtime::unload();
    sim::Options opt;
    opt.lang = c.language;
    boot(opt);
    makeSettings();
    ASSERT_TRUE(kltest::writeFile(settings() + "/Duplink.ini", c.link));
    startWith(kltest::firstStartOptions());
    const std::string options = ini();
    openPage();
    keys({RKEY_Up});  // from the first row up to the last
    const int column = c.language[0] == 'd' ? 2 : 0;
    ASSERT_EQ(selectedPosition(), 9);
    if (!c.label[0]) {
      EXPECT_EQ(labelAt(9), menuoptions[LABEL_CURSOR_AT_END][column]);
      continue;
    }
    EXPECT_EQ(labelAt(9), c.label);
    EXPECT_EQ(textAt(kValueX, textTop(9)), translations[TEXT_DISABLED][column]);
    EXPECT_EQ(kltest::readFile(settings() + "/Duplink.ini").find("Continue"), std::string::npos);
    keys({RKEY_Right});
    EXPECT_EQ(textAt(kValueX, textTop(9)), translations[TEXT_ENABLED][column]);
    EXPECT_NE(kltest::readFile(settings() + "/Duplink.ini").find("Continue on Peer=1\r\n"),
              std::string::npos);
    keys({RKEY_Right, RKEY_Menu});
    EXPECT_NE(kltest::readFile(settings() + "/Duplink.ini").find("Continue on Peer=0\r\n"),
              std::string::npos);
    EXPECT_EQ(ini(), options);  // the options file has no byte of it
  }
}

}  // namespace
