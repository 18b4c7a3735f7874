// The main list window drawn from the lines in NewLastFiles: the frame and
// its geometry, the lines in both styles with their names, numbers,
// progress and marks, the scroll bar, the footer's key hints, the waiting
// notice, the selection rules, the scrolling of a long selected name, and
// the hide and restore event.  The window code is called directly, with the
// lines and options set as the list and the settings would leave them; the
// checks read the composed screen and the visible texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/recinfo.h"
#include "support/disk.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/screen.h"

namespace {

using kltest::filled;
using kltest::pixelAt;
using kltest::showsImage;
using kltest::textAt;

constexpr uint32_t kBack = 0xff101010;      // window background
constexpr uint32_t kListBack = 0xff1e1e1e;  // list area
constexpr int kNameX = 356;                 // name column of the extended style

int rowTop(int r) { return 96 + 37 * r; }
int textTop(int r) { return 101 + 37 * r; }

class ListWindow : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    style = 1;
    playprogress = 0;
    showpreplayed = 0;
    lang = 0;
  }

  // Makes line i of the window and counts it.
  ListLine &line(int i, const std::string &name, int kind = 2, int resume = 0, int total = 1) {
    ListEntry e;
    std::memset(&e, 0, sizeof e);
    e.inode = 100 + i;
    e.size = 5000 + i;
    e.resumeBlock = resume;
    e.totalBlocks = total;
    e.kind = kind;
    std::snprintf(e.fileName, sizeof e.fileName, "%s", name.c_str());
    std::snprintf(e.folder, sizeof e.folder, "/DataFiles");
    std::snprintf(e.dateText, sizeof e.dateText, "-");
    if (maxfiles <= i) maxfiles = i + 1;
    return kltest::showRecord(NewLastFiles[i], e);
  }

  void lines(int n) {
    for (int i = 0; i < n; i++) line(i, "Film" + std::to_string(i) + ".rec");
  }

  // n ticks with an idle event each, as the firmware sends them.
  static void idle(int n) {
    for (int i = 0; i < n; i++) {
      sim::advanceClock(1);
      IdleEvent(0);
    }
  }

  // The screen as the keys and the idle event after them left it (it
  // draws the panel of the line they moved to) against a full redraw of
  // that state into a new window at the same page.
  static void expectFullRedrawsScreen(const std::string &what) {
    idle(1);
    std::vector<uint32_t> keyed = sim::osd::compose();
    int shownLine = selecteditem;
    int page = offset;
    HideWindow();
    offset = page;
    DisplayWindow(selecteditem);
    ASSERT_EQ(selecteditem, shownLine);
    std::vector<uint32_t> full = sim::osd::compose();
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < full.size(); i++)
      if (keyed[i] != full[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << what << " (line " << shownLine << "): first at " << first % OSD_WIDTH
                          << "," << first / OSD_WIDTH;
  }
};

TEST_F(ListWindow, FrameGeometry) {
  style = 0;
  lines(3);
  DisplayWindow(0);
  ASSERT_EQ(sim::osd::regions().size(), 1u);
  const sim::osd::RegionInfo r = sim::osd::regions()[0];
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{0, 0, 720, 576}));
  EXPECT_EQ(textAt(53, 45), "Playlist");
  EXPECT_EQ(isActive, 1);
  EXPECT_EQ(sim::rx().normalDepth, 1);

  std::vector<uint32_t> s = sim::osd::compose();
  // The list area with a two-pixel separator below each of the ten rows;
  // the right end of the rows holds no text with short names.
  for (int k = 0; k < 10; k++) {
    EXPECT_TRUE(filled(s, 600, 131 + 37 * k, 60, 2, kBack)) << k;
    if (k > 0) {
      EXPECT_TRUE(filled(s, 600, rowTop(k), 60, 35, kListBack)) << k;
    }
  }
  EXPECT_TRUE(filled(s, 0, 96, 60, 368, kBack));
  EXPECT_TRUE(filled(s, 660, 96, 60, 368, kBack));
  EXPECT_TRUE(showsImage(s, _bluebarGd, 60, rowTop(0), 560));
  // Footer: separator, logo, and the cleared strip of the hints.
  EXPECT_TRUE(filled(s, 51, 480, 613, 2, 0xff808080));
  EXPECT_TRUE(showsImage(s, _kllogoGd, 493, 486));

  HideWindow();
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_EQ(isActive, 0);
  EXPECT_EQ(sim::rx().normalDepth, 0);
}

TEST_F(ListWindow, SelectionBarMarksTheSelectedRowInBothStyles) {
  const struct {
    int style, selected;
    const TYPE_GrData *bar;
    int x;
  } cases[] = {
      {0, 0, &_bluebarGd, 60},
      {0, 4, &_bluebarGd, 60},
      {1, 2, &_bluebar_shortGd, 300},
      {1, 9, &_bluebar_shortGd, 300},
  };
  lines(12);
  for (const auto &c : cases) {
    style = c.style;
    DisplayWindow(c.selected);
    std::vector<uint32_t> s = sim::osd::compose();
    // Right of the short names, where nothing covers the bar.
    EXPECT_TRUE(showsImage(s, *c.bar, c.x, rowTop(c.selected), 560 - c.x)) << c.selected;
    int other = c.selected == 0 ? 1 : 0;
    EXPECT_TRUE(filled(s, 560, rowTop(other), 80, 35, kListBack)) << c.selected;
    HideWindow();
  }
}

TEST_F(ListWindow, NamesLoseTheirEndingAndFileLinesAreNumbered) {
  const struct {
    const char *fileName;
    int kind;
    const char *shown;
  } cases[] = {
      {"Film.rec", 2, "Film"},     {"Film.divx", 6, "Film"}, {"Film.ts", 6, "Film.ts"},
      {"Serien.fol", 0, "Serien"}, {"...fol", 99, ".."},     {"abc", 6, "abc"},
  };
  filelistisActive = 1;
  for (int i = 0; i < 6; i++) line(i, cases[i].fileName, cases[i].kind);
  for (int st = 0; st <= 1; st++) {
    style = st;
    DisplayWindow(0);
    int nameX = st ? kNameX : 106, numX = st ? 306 : 66;
    for (int i = 0; i < 6; i++) {
      EXPECT_EQ(textAt(nameX, textTop(i)), cases[i].shown) << cases[i].fileName;
      // Folder lines show their symbol instead of a number.
      char num[16];
      std::snprintf(num, sizeof num, "%02d", i + 1);
      EXPECT_EQ(textAt(numX, textTop(i)), cases[i].kind == 0 || cases[i].kind == 99 ? "" : num);
    }
    HideWindow();
  }
}

// A view numbers its files after the parent line and every sub-folder
// that the folder listing counts (FoldersinFolder), also those that have
// no line: the link's buffer folder does not count, a folder whose name
// is too long for a line does, and so do folders that the listing meets
// only after the view is full.
TEST_F(ListWindow, FileLinesAreNumberedAfterTheSubFoldersOfTheView) {
  const struct {
    const char *what;
    std::vector<std::string> folders;
    int files;
  } cases[] = {
      {"two folders", {"One", "Two"}, 3},
      {"the buffer folder", {"One", "Duplink"}, 3},
      {"a name too long for a line", {"One", std::string(125, 'x')}, 3},
      {"folders after a full view", {"zz1", "zz2"}, 515},
  };
  style = 0;
  filelistisActive = 1;
  for (const auto &c : cases) {
    std::filesystem::remove_all(sim::hostPath("/DataFiles/S"));
    for (const std::string &f : c.folders) kltest::makeFolder("/DataFiles/S/" + f);
    for (int i = 0; i < c.files; i++) {
      char name[32];
      std::snprintf(name, sizeof name, "/DataFiles/S/f%03d.rec", i);
      kltest::makeFile(name);
    }
    int folders = FoldersinFolder("/DataFiles/S");
    std::snprintf(openfolder, sizeof openfolder, "/DataFiles/S");
    ReadFileListe(openfolder);
    DisplayWindow(0);
    int first = 0;
    while (first < maxfiles && IsFolderLine(&NewLastFiles[first])) first++;
    ASSERT_LT(first, 10) << c.what;
    char num[16];
    std::snprintf(num, sizeof num, "%02d", first - (1 + folders) + 1);
    EXPECT_EQ(textAt(66, textTop(first)), num) << c.what;
    HideWindow();
  }
}

TEST_F(ListWindow, TitleByListAndLanguage) {
  const struct {
    int area, move, lang;
    const char *title;
  } cases[] = {
      {0, 0, 0, "Playlist"},         {0, 0, 2, "Wiedergabeliste"},
      {1, 0, 0, "Recorded Program"}, {1, 0, 2, "Aufgenommene Sendungen"},
      {2, 0, 2, "Mediadateien"},     {3, 0, 2, "MP3 Player"},
      {4, 0, 0, "Duplink"},          {1, 1, 2, "Zielordner w\xc3\xa4hlen"},
  };
  for (const auto &c : cases) {
    filelistisActive = c.area;
    lang = c.lang;
    DisplayWindow(0);
    moveisActive = c.move;
    DisplayWindow(0);
    EXPECT_EQ(textAt(53, 45), c.title);
    HideWindow();
  }
}

TEST_F(ListWindow, ScrollBarOnlyForMoreThanTenEntries) {
  const struct {
    int lines, selected, menu, height, top;
  } cases[] = {
      {10, 3, 0, 0, 0},
      {11, 0, 0, 30, 109},
      {11, 10, 0, 30, 109 + 10 * 340 / 11},
      // The quick-start list counts at most its length, 20 lines here.
      {25, 19, 0, 17, 109 + 19 * 340 / 20},
      // The settings page has its 14 options.
      {1, 13, 1, 24, 109 + 13 * 340 / 14},
  };
  std::vector<uint32_t> track, slider;
  ASSERT_TRUE(sim::gd::decode(_pbarGd, track));
  ASSERT_TRUE(sim::gd::decode(_schieberGd, slider));
  for (const auto &c : cases) {
    maxfiles = 0;
    lines(c.lines);
    menuisActive = c.menu;
    selecteditem = c.selected;
    DisplayWindow(c.selected);
    std::vector<uint32_t> s = sim::osd::compose();
    if (c.height == 0) {
      EXPECT_TRUE(filled(s, 660, 96, 20, 368, kBack)) << c.lines;
    } else {
      // The whole strip: the track, and the slider's lines over it.
      int wrong = 0;
      for (int y = 0; y < 368; y++)
        for (int x = 0; x < 15; x++) {
          uint32_t want = track[(size_t)y * 15 + x];
          int sy = 96 + y;
          if (sy >= c.top && sy < c.top + c.height && x >= 2 && x < 15 && slider[x - 2] >> 24)
            want = slider[x - 2];
          if (want >> 24 == 0) want = kBack;
          if (pixelAt(s, 660 + x, sy) != want) wrong++;
        }
      EXPECT_EQ(wrong, 0) << c.lines << " lines, " << c.selected;
    }
    HideWindow();
  }
}

TEST_F(ListWindow, RedrawWithFewerEntriesClearsTheScrollBar) {
  lines(11);
  DisplayWindow(0);
  // The track's left columns, beside the slider.
  EXPECT_TRUE(showsImage(sim::osd::compose(), _pbarGd, 660, 96, 0, 2));
  maxfiles = 10;
  DisplayWindow(0);
  EXPECT_TRUE(filled(sim::osd::compose(), 660, 96, 20, 368, kBack));
}

TEST_F(ListWindow, PercentageAndProgressBarOfTheSimpleStyle) {
  const struct {
    int resume, total;
    const char *percent;
    int segments;
  } cases[] = {
      {0, 500, "100 %", 0},  // seen to the end
      {0, 1, "", 20},        // never played: no text, empty bar
      {450, 1000, "45 %", 10}, {940, 1000, "94 %", 1},
      {950, 1000, "95 %", 0},  {1, 1000, "", 19},  // 0 %: one segment of progress shows
      {10, 0, "", 20},                             // a damaged record without length
  };
  style = 0;
  for (int i = 0; i < 7; i++)
    line(i, "F" + std::to_string(i) + ".rec", 2, cases[i].resume, cases[i].total);
  std::vector<uint32_t> segment;
  ASSERT_TRUE(sim::gd::decode(_prg_barGd, segment));
  for (int option = 1; option <= 3; option++) {
    playprogress = option;
    DisplayWindow(7);  // selects the last line, row 6
    std::vector<uint32_t> s = sim::osd::compose();
    for (int i = 0; i < 7; i++) {
      const auto &c = cases[i];
      std::vector<sim::osd::TextInfo> right = kltest::textsOnRow(textTop(i), 500);
      if (option == 1) {
        ASSERT_EQ(right.size(), c.percent[0] ? 1u : 0u) << i;
        if (c.percent[0]) {
          // The column is 48 pixels wide, and the percentage is whole in it.
          EXPECT_EQ(right[0].text, c.percent);
          EXPECT_GT(right[0].x, 586);
        }
        continue;
      }
      EXPECT_TRUE(right.empty()) << i;
      // The frame's ends, which no segment covers, and the segments from x
      // 636 leftwards.
      const TYPE_GrData &frame = option == 2 ? _prg_backGd : _prg_back_mcGd;
      EXPECT_TRUE(showsImage(s, frame, 500, 103 + 37 * i, 0, 3)) << i;
      EXPECT_TRUE(showsImage(s, frame, 500, 103 + 37 * i, 143)) << i;
      for (int j = 0; j < 20; j++) {
        bool covered = j < c.segments;
        bool shows = showsImage(s, _prg_barGd, 636 - 7 * j, 105 + 37 * i);
        EXPECT_EQ(shows, covered) << "line " << i << " segment " << j;
      }
    }
    HideWindow();
  }
}

// Every percentage a line or the panel can show, "0 %" to "100 %", fits
// whole where it is drawn: the simple style's column of its lines, and the
// panel's text beside the bar of the extended style.
TEST_F(ListWindow, EveryPercentageFitsItsColumn) {
  const struct {
    const KitFont *font;
    dword width;
    const char *where;
  } columns[] = {{&Arial_14, 634 - 586, "the simple style's column"},
                 {&Arial_10B, 290 - 215, "the panel beside the bar"}};
  for (const auto &c : columns)
    for (int p = 0; p <= 100; p++) {
      std::string text = std::to_string(p) + " %";
      EXPECT_LE(FM_GetStringWidth(text.c_str(), c.font), c.width) << text << " in " << c.where;
    }
}

TEST_F(ListWindow, RecordingInProgressShowsItsSlotsShare) {
  std::string error;
  ASSERT_TRUE(sim::player::record(0, "/DataFiles/News.rec", 1, error)) << error;
  sim::advanceClock(1200);  // 12 of the planned 60 seconds
  style = 0;
  playprogress = 1;
  line(0, "Other.rec", 2, 100, 1000);
  line(1, "News.rec", 3, 0, 1);
  line(2, "Gone.rec", 3, 0, 1);  // no slot records it
  DisplayWindow(0);
  EXPECT_EQ(textAt(106, textTop(1)), "News");
  std::vector<sim::osd::TextInfo> share = kltest::textsOnRow(textTop(1), 500);
  ASSERT_EQ(share.size(), 1u);
  EXPECT_EQ(share[0].text, "20 %");
  EXPECT_TRUE(kltest::textsOnRow(textTop(2), 500).empty());
  // Recordings in progress are drawn green.
  std::vector<uint32_t> s = sim::osd::compose();
  int green = 0;
  for (int x = 106; x < 200; x++)
    for (int y = textTop(1); y < textTop(1) + 22; y++) green += pixelAt(s, x, y) == 0xff00e600;
  EXPECT_GT(green, 20);
}

TEST_F(ListWindow, PlayedMarkingsOfTheExtendedStyle) {
  const struct {
    int showpreplayed, resume;
    uint32_t fill;            // the unselected line's colour, 0: none
    const TYPE_GrData *mark;  // the unselected line's symbol
    const TYPE_GrData *selectedMark;
  } cases[] = {
      {1, 500, 0xff505050, nullptr, nullptr},      {2, 100, 0xff50a050, nullptr, nullptr},
      {2, 500, 0xffb4b450, nullptr, nullptr},      {2, 800, 0xffa05050, nullptr, nullptr},
      {3, 500, 0, &_playedGd, &_played_selGd},     {4, 100, 0, &_played_1Gd, &_played_1_selGd},
      {4, 500, 0, &_played_2Gd, &_played_2_selGd}, {4, 800, 0, &_played_3Gd, &_played_3_selGd},
  };
  filelistisActive = 1;
  for (const auto &c : cases) {
    showpreplayed = c.showpreplayed;
    line(0, "A.rec", 2, c.resume, 1000);
    line(1, "B.rec", 2, c.resume, 1000);
    line(2, "C.rec", 2, 0, 1000);  // never stopped early: no mark
    DisplayWindow(0);
    std::vector<uint32_t> s = sim::osd::compose();
    if (c.fill) {
      EXPECT_TRUE(filled(s, 560, rowTop(1), 60, 35, c.fill)) << c.showpreplayed << " " << c.resume;
    } else {
      EXPECT_TRUE(showsImage(s, *c.mark, 336, 104 + 37));
      EXPECT_TRUE(showsImage(s, *c.selectedMark, 336, 104));
    }
    EXPECT_TRUE(filled(s, 560, rowTop(2), 60, 35, kListBack));
    HideWindow();
  }
}

TEST_F(ListWindow, EncryptionSymbolsAndPlaylistMark) {
  const struct {
    int area, kind;
    const char *name;
    int crypt;
    const TYPE_GrData *symbol;
    int x, dy;
  } cases[] = {
      {1, 2, "A.rec", 1, &_crypt1Gd, 640, 10},      {1, 3, "A.rec", 2, &_crypt2Gd, 640, 10},
      {0, 2, "A.rec", 3, &_crypt3Gd, 640, 10},      {1, 2, "A.rec", 8, &_blockedGd, 634, 9},
      {1, 2, "A.rec", 0xFF80, &_blockedGd, 634, 9}, {3, 5, "Mix.m3u", 0, &_m3uGd, 640, 8},
  };
  for (const auto &c : cases) {
    filelistisActive = c.area;
    line(0, "First.rec");
    line(1, c.name, c.kind).cryptFlag = (word)c.crypt;
    DisplayWindow(0);
    EXPECT_TRUE(showsImage(sim::osd::compose(), *c.symbol, c.x, rowTop(1) + c.dy)) << c.crypt;
    HideWindow();
  }
  // No symbol for the encryption states 4 to 7, nor for other kinds.
  for (int crypt : {4, 7}) {
    line(1, "A.rec", 2).cryptFlag = (word)crypt;
    DisplayWindow(0);
    EXPECT_TRUE(filled(sim::osd::compose(), 630, rowTop(1) + 2, 30, 30, kListBack)) << crypt;
    HideWindow();
  }
}

TEST_F(ListWindow, SelectionBeyondTheLastLineSelectsTheLast) {
  lines(3);
  selecteditem = 7;
  DisplayWindow(7);
  EXPECT_EQ(selecteditem, 2);
  EXPECT_EQ(prevselected, 2);
  EXPECT_TRUE(showsImage(sim::osd::compose(), _bluebar_shortGd, 300, rowTop(2), 260));

  maxfiles = 0;
  selecteditem = 0;
  DisplayWindow(0);
  EXPECT_EQ(selecteditem, -1);
  EXPECT_EQ(textAt(53, 45), "Playlist");
  EXPECT_TRUE(kltest::textsOnRow(textTop(0), 300, 660).empty());
}

TEST_F(ListWindow, PagingKeepsTheSelectionOnThePage) {
  lines(25);
  DisplayWindow(14);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(textAt(kNameX, textTop(0)), "Film5");
  EXPECT_EQ(textAt(306, textTop(9)), "15");
  DisplayWindow(3);
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(textAt(kNameX, textTop(0)), "Film3");
}

// Cursor keys in a folder view redraw only the rows whose selection
// changed (and the panel, the scroll bar and the footer); what the screen
// shows must be what a full redraw of the same state shows, over moves
// within a page, page changes, the wrap at both ends, the parent line, a
// list that changed under the page, with and without the panel.
TEST_F(ListWindow, CursorKeysShowWhatAFullRedrawShows) {
  sim::Options opt;
  opt.diskSize = 80LL << 30;  // the panel's disk line stays the same
  boot(opt);
  ::mkdir((disk / "ProgramFiles/Settings").c_str(), 0755);
  ::mkdir((disk / "ProgramFiles/Settings/Kinolane").c_str(), 0755);
  ::mkdir((disk / "ProgramFiles/Settings/Kinolane/Thumbs").c_str(), 0755);
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  ::mkdir((disk / "DataFiles/Sub").c_str(), 0755);
  ::mkdir((disk / "DataFiles/Sub/Inner").c_str(), 0755);
  for (int i = 0; i < 23; i++) {
    // One name too wide for its column, which scrolls while selected.
    std::string rec =
        disk / ("DataFiles/Sub/Rec" + std::to_string(10 + i) +
                (i == 7 ? " and a name far too wide for the column of names" : "") + ".rec");
    ASSERT_TRUE(kltest::writeFile(rec, std::string(1 + i, 'x')));
    sim::RecInfoFile inf;
    inf.service = "Service " + std::to_string(i);
    inf.title = "Title " + std::to_string(i);
    inf.shortText = "A description long enough to be broken into more than one line, number " +
                    std::to_string(i);
    inf.start = 1300000000 + 86400 * i;
    inf.minutes = 30 + i;
    inf.crypt = i % 5 == 1 ? 1 : i % 5 == 2 ? 8 : 0;
    if (i == 4) inf.picture.assign(sim::kInfPictureW * sim::kInfPictureH, 0xff3050a0u);
    ASSERT_TRUE(sim::writeRecInfo(rec + ".inf", inf));
  }

  // Lines that need drawing: every playprogress and played marking.
  const struct {
    int style, playprogress, showpreplayed;
  } cases[] = {
      {0, 3, 0}, {0, 1, 0}, {0, 0, 0}, {1, 2, 3}, {1, 3, 1}, {1, 0, 4}, {1, 1, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + ", playprogress " +
                 std::to_string(c.playprogress) + ", showpreplayed " +
                 std::to_string(c.showpreplayed));
    style = c.style;
    playprogress = c.playprogress;
    showpreplayed = c.showpreplayed;
    filelistisActive = AREA_RECORDINGS;
    std::strcpy(openfolder, "/DataFiles/Sub");
    ASSERT_EQ(ReadFileListe(openfolder), 1);
    ASSERT_EQ(maxfiles, 25);  // "..", "Inner" and the recordings
    // Positions as the quick-start list would give them, and a thumbnail.
    for (int i = 2; i < maxfiles; i++) {
      NewLastFiles[i].resumeBlock = (i * 37) % 100;
      NewLastFiles[i].totalBlocks = 100;
    }
    char thumb[100];
    std::snprintf(thumb, sizeof thumb, "%d%lld.bin", NewLastFiles[3].inode,
                  (long long)NewLastFiles[3].size);
    uint32_t header[4] = {0, 1, 40, 30};
    std::string picture((const char *)header, sizeof header);
    picture += std::string(40 * 30 * 4, '\x77');
    ASSERT_TRUE(kltest::writeFile(
        disk / ("ProgramFiles/Settings/Kinolane/Thumbs/" + std::string(thumb)), picture));

    selecteditem = 0;
    offset = 0;
    DisplayWindow(0);
    isActive = 1;

    // Groups of keys; the screen is compared after each group.
    const std::vector<std::vector<dword>> groups = {
        {RKEY_Down},                    // from the parent line
        {RKEY_Down, RKEY_Down},         // two moves on the page
        {RKEY_Down, RKEY_Up, RKEY_Up},  // back, over a locked one
        {RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Down,
         RKEY_Down, RKEY_Down},  // onto the next page
        {RKEY_Up, RKEY_Up},      // on that page
        {RKEY_Right},            // a page further
        {RKEY_Left, RKEY_Down},  // a page back, a move
        {RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up,
         RKEY_Up, RKEY_Up, RKEY_Up, RKEY_Up},  // past the top: the last line
        {RKEY_Up, RKEY_Down},                  // at the end
        {RKEY_Down},                           // past the end: the parent line
        {RKEY_Down, RKEY_Down, RKEY_Down},
    };
    for (size_t g = 0; g < groups.size(); g++) {
      for (dword key : groups[g]) KeyEvent(key);
      if (g == 6) {
        // The list changes under the page (the position of a line shown
        // and not selected); the next key must show it.
        NewLastFiles[offset + 9].resumeBlock = 95;
        KeyEvent(RKEY_Up);
      }
      expectFullRedrawsScreen("after group " + std::to_string(g));
    }
    // Away from a name in the middle of its scrolling, and back onto it.
    int wide = 0;
    while (wide < maxfiles && std::strstr(NewLastFiles[wide].fileName, " and ") == nullptr) wide++;
    ASSERT_LT(wide, maxfiles);
    selecteditem = wide;
    DisplayWindow(wide);
    idle(150);
    if (style == 1) {
      ASSERT_NE(scrolltick, 0u);  // the name is scrolling
    }
    KeyEvent(RKEY_Down);
    expectFullRedrawsScreen("off a scrolling name");
    KeyEvent(RKEY_Up);
    idle(130);
    KeyEvent(RKEY_Up);
    KeyEvent(RKEY_Down);
    expectFullRedrawsScreen("back onto the scrolling name");
    HideWindow();
  }
}

// A cursor key that moves the selection on the page reads nothing from the
// disk: the panel of the line it moved to (its information file and
// thumbnail) is drawn at the next idle event, for the line the keys before
// it ended on.  A window that opens over the list before that idle event
// first draws the panel, so that it puts back the right one when it closes.
TEST_F(ListWindow, CursorKeysLeaveThePanelToTheNextIdleEvent) {
  boot();
  ::mkdir((disk / "ProgramFiles/Settings").c_str(), 0755);
  ::mkdir((disk / "ProgramFiles/Settings/Kinolane").c_str(), 0755);
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  ::mkdir((disk / "DataFiles/Sub").c_str(), 0755);
  for (int i = 0; i < 4; i++) {
    std::string rec = disk / ("DataFiles/Sub/Rec" + std::to_string(i) + ".rec");
    ASSERT_TRUE(kltest::writeFile(rec, "x"));
    sim::RecInfoFile inf;
    inf.service = "Service " + std::to_string(i);
    inf.title = "Title " + std::to_string(i);
    inf.minutes = 30;
    // The receiver's picture fills the frame, in a colour of its own.
    inf.picture.assign(sim::kInfPictureW * sim::kInfPictureH, 0xff203040u + 0x30 * i);
    ASSERT_TRUE(sim::writeRecInfo(rec + ".inf", inf));
  }
  // The title of the selected recording "RecN.rec" is "Title N".
  auto selectedTitle = [] {
    return "Title " + std::string(1, NewLastFiles[selecteditem].fileName[3]);
  };
  style = 1;
  filelistisActive = AREA_RECORDINGS;
  std::strcpy(openfolder, "/DataFiles/Sub");
  ASSERT_EQ(ReadFileListe(openfolder), 1);
  ASSERT_EQ(maxfiles, 5);  // ".." and the recordings
  selecteditem = 0;
  DisplayWindow(0);
  isActive = 1;

  long before = sim::rx().ioCount;
  KeyEvent(RKEY_Down);
  KeyEvent(RKEY_Down);
  EXPECT_EQ(sim::rx().ioCount, before) << "a cursor key asked the disk";
  idle(1);
  ASSERT_EQ(selecteditem, 2);
  EXPECT_EQ(textAt(60, 291), selectedTitle());
  expectFullRedrawsScreen("two keys and an idle event");

  // The extended information over the panel, asked for before the idle
  // event; closing it puts back what lay under it, and redraws nothing.
  KeyEvent(RKEY_Down);
  KeyEvent(RKEY_Info);
  ASSERT_EQ(fullinfo, 1);
  idle(1);
  KeyEvent(RKEY_Exit);
  ASSERT_EQ(fullinfo, 0);
  ASSERT_EQ(selecteditem, 3);
  EXPECT_EQ(textAt(60, 291), selectedTitle());
  expectFullRedrawsScreen("the extended information closed");
  HideWindow();
}

// The panel's disk line is read from the disk when a page is drawn whole;
// a key that only moves the selection on the page shows what that read
// gave, and the next page or list shows the disk as it is then.
TEST_F(ListWindow, DiskLineIsReadAgainForEveryNewPage) {
  // "N GB free / N GB" of an empty disk of N GB.
  auto diskLine = [](int gb) {
    return std::to_string(gb) + " GB " + translations[TEXT_FREE][lang] + " / " +
           std::to_string(gb) + " GB";
  };
  sim::Options opt;
  opt.diskSize = 80LL << 30;
  boot(opt);
  lines(25);
  filelistisActive = AREA_RECORDINGS;
  DisplayWindow(0);
  EXPECT_EQ(textAt(60, 459), diskLine(80));

  sim::rx().opt.diskSize = 50LL << 30;  // the disk as a recording fills it
  const struct {
    dword key;
    int shows;
  } steps[] = {
      {RKEY_Down, 80},   // on the page
      {RKEY_Down, 80},   //
      {RKEY_Right, 50},  // the next page
      {RKEY_Up, 50},     //
  };
  for (const auto &st : steps) {
    KeyEvent(st.key);
    EXPECT_EQ(textAt(60, 459), diskLine(st.shows)) << "line " << selecteditem;
  }
  // A list read again shows the disk anew.
  sim::rx().opt.diskSize = 40LL << 30;
  maxfiles = 24;
  DisplayWindow(selecteditem);
  EXPECT_EQ(textAt(60, 459), diskLine(40));
}

TEST_F(ListWindow, WaitingNoticeThenTheListStartsFromAnEmptyWindow) {
  for (int st = 0; st <= 1; st++) {
    style = st;
    maxfiles = 0;
    DisplayWindow(-1);
    // Both texts centred in their boxes.
    for (const char *t : {"Notice", "Please wait..."}) {
      std::vector<sim::osd::TextInfo> row = kltest::textsOnRow(t[0] == 'N' ? 218 : 288);
      ASSERT_EQ(row.size(), 1u) << t;
      EXPECT_EQ(row[0].text, t);
      EXPECT_NEAR(row[0].x, 180 + (360 - (int)FM_GetStringWidth(t, &Arial_14)) / 2, 1) << t;
    }
    std::vector<uint32_t> s = sim::osd::compose();
    EXPECT_TRUE(showsImage(s, _kllogoGd, 493, 486));
    EXPECT_TRUE(filled(s, 660, 96, 20, 368, kBack));  // no scroll bar
    if (st == 1) {
      // Left of the notice's box, which covers the logo's last row.
      EXPECT_TRUE(showsImage(s, _kl_listlogoGd, 132, 141, 0, 48));
    }

    lines(3);
    DisplayWindow(0);
    // Nothing of the notice is left: the screen is the list drawn into a
    // new window.
    std::vector<uint32_t> after = sim::osd::compose();
    HideWindow();
    DisplayWindow(0);
    EXPECT_TRUE(after == sim::osd::compose());
    EXPECT_EQ(offset, 0);
    for (const sim::osd::TextInfo &t : sim::osd::texts()) EXPECT_NE(t.text, "Please wait...");
    EXPECT_EQ(textAt(st ? kNameX : 106, textTop(0)), "Film0");
    HideWindow();
  }
}

TEST_F(ListWindow, ExtendedStyleShowsThePanelFrameAndLogo) {
  lines(2);
  DisplayWindow(0);
  std::vector<uint32_t> s = sim::osd::compose();
  EXPECT_TRUE(showsImage(s, _kl_listlogoGd, 132, 141));
  EXPECT_EQ(pixelAt(s, 75, 95), 0xff808080);
  EXPECT_EQ(pixelAt(s, 274, 254), 0xff808080);
  EXPECT_EQ(pixelAt(s, 80, 100), kListBack);
  // The panel covers the left end of the list area (right of its short
  // texts about the selected line).
  EXPECT_TRUE(filled(s, 0, 300, 60, 150, kBack));
  EXPECT_TRUE(filled(s, 200, 300, 100, 150, kBack));
  EXPECT_EQ(kltest::textsOnRow(459, 60, 61).size(), 1u);  // the disk's free space

  filelistisActive = 4;
  maxfiles = 0;
  DisplayWindow(0);
  EXPECT_TRUE(showsImage(sim::osd::compose(), _kl_connectlogoGd, 132, 141));
  EXPECT_EQ(textAt(60, 266), "Not connected");
}

TEST_F(ListWindow, FooterHintsBySituationAndLanguage) {
  struct Hint {
    const TYPE_GrData *gd;
    int x, y;
  };
  const struct {
    const char *what;
    int area, kind, lang, move, menu, lines;
    std::vector<Hint> hints;
  } cases[] = {
      {"quick-start recording",
       0,
       2,
       0,
       0,
       0,
       1,
       {{&_del_enGd, 55, 486}, {&_menu_file_enGd, 55, 511}, {&_infoGd, 290, 512}}},
      {"quick-start recording, German",
       0,
       2,
       2,
       0,
       0,
       1,
       {{&_del_deGd, 55, 486}, {&_menu_file_deGd, 55, 511}, {&_infoGd, 373, 512}}},
      {"recordings, file",
       1,
       2,
       0,
       0,
       0,
       1,
       {{&_sort_enGd, 55, 486},
        {&_del_short_enGd, 113, 486},
        {&_move_enGd, 216, 486},
        {&_resetGd, 282, 486},
        {&_menu_file_enGd, 55, 511},
        {&_infoGd, 290, 512}}},
      {"recordings, file, German",
       1,
       2,
       2,
       0,
       0,
       1,
       {{&_sort_deGd, 55, 486},
        {&_del_short_deGd, 155, 486},
        {&_move_deGd, 277, 486},
        {&_resetGd, 388, 486},
        {&_menu_file_deGd, 55, 511},
        {&_infoGd, 373, 512}}},
      {"music, file",
       3,
       5,
       0,
       0,
       0,
       1,
       {{&_sort_enGd, 55, 486}, {&_del_short_enGd, 113, 486}, {&_move_enGd, 216, 486}}},
      {"move target folder",
       1,
       0,
       0,
       1,
       0,
       1,
       {{&_sort_enGd, 55, 486}, {&_move_to_enGd, 113, 486}, {&_menu_folder_enGd, 55, 511}}},
      {"music folder, German",
       3,
       0,
       2,
       0,
       0,
       1,
       {{&_sort_deGd, 55, 486}, {&_menu_foldermp3_deGd, 55, 511}}},
      {"peer's file",
       4,
       2,
       0,
       0,
       0,
       1,
       {{&_sort_enGd, 55, 486},
        {&_downloadGd, 113, 486},
        {&_refreshGd, 209, 486},
        {&_menu_file_enGd, 55, 511},
        {&_shutdownGd, 290, 512}}},
      {"peer's folder, German",
       4,
       0,
       2,
       0,
       0,
       1,
       {{&_sort_deGd, 55, 486},
        {&_refreshGd, 155, 486},
        {&_menu_folder_deGd, 55, 511},
        {&_shutdownGd, 368, 512}}},
      {"settings page", 0, 2, 0, 0, 1, 1, {{&_submenu_enGd, 55, 486}}},
      {"settings page, German", 0, 2, 2, 0, 1, 1, {{&_submenuGd, 55, 486}}},
      {"peer without link, blaster set", 4, 2, 0, 0, 0, 0, {{&_blasterGd, 55, 486}}},
  };
  std::snprintf(blasteripaddress, sizeof blasteripaddress, "127.0.0.9");
  for (const auto &c : cases) {
    filelistisActive = c.area;
    lang = c.lang;
    maxfiles = 0;
    if (c.lines) line(0, c.kind == 0 ? "Box.fol" : "Item.rec", c.kind);
    menuisActive = c.menu;
    DisplayWindow(0);
    moveisActive = c.move;
    selecteditem = 0;
    DisplayWindow(0);
    std::vector<uint32_t> s = sim::osd::compose();
    for (const Hint &h : c.hints) EXPECT_TRUE(showsImage(s, *h.gd, h.x, h.y)) << c.what;
    // Nothing else in the strip right of the last hint of the first row.
    int end = 0;
    for (const Hint &h : c.hints)
      if (h.y == 486) end = std::max(end, h.x + h.gd->width);
    EXPECT_TRUE(filled(s, end, 486, 480 - end, 20, kBack)) << c.what;
    HideWindow();
  }
}

TEST_F(ListWindow, LongSelectedNameScrollsAndStartsOver) {
  // A name of an exact width, from two letters.
  auto nameOfWidth = [](dword w) {
    for (char a = 'a'; a <= 'z'; a++)
      for (char b = 'a'; b <= 'z'; b++) {
        dword wa = FM_GetStringWidth(std::string(1, a).c_str(), &Arial_14);
        dword wb = FM_GetStringWidth(std::string(1, b).c_str(), &Arial_14);
        for (dword na = 1; wa && wb && na * wa <= w; na++)
          if ((w - na * wa) % wb == 0)
            return std::string(na, a) + std::string((w - na * wa) / wb, b);
      }
    return std::string();
  };
  // The visible name on the first row, and where it starts: right of the
  // line number of either style.
  auto name = [] {
    std::vector<sim::osd::TextInfo> t = kltest::textsOnRow(textTop(0), style ? 320 : 100, 660);
    return t.size() == 1 ? t[0] : sim::osd::TextInfo{-1, -1, -1, ""};
  };

  const struct {
    int style;
    dword width;
    bool scrolls;
  } cases[] = {{1, 268, false}, {1, 269, true}, {0, 400, false}};
  for (const auto &c : cases) {
    std::string n = nameOfWidth(c.width);
    ASSERT_EQ(FM_GetStringWidth(n.c_str(), &Arial_14), c.width);
    style = c.style;
    line(0, n + ".rec");
    line(1, "Short.rec");
    DisplayWindow(0);
    const sim::osd::TextInfo rest = name();
    EXPECT_EQ(rest.x, style ? kNameX : 106) << c.width;
    idle(100);  // one second at rest
    EXPECT_EQ(name().x, rest.x) << c.width;
    idle(5);
    if (!c.scrolls) {
      idle(200);
      EXPECT_EQ(name().x, rest.x) << c.width;
      HideWindow();
      continue;
    }
    EXPECT_LT(name().x, kNameX);
    EXPECT_EQ(textAt(306, textTop(0)), "01");  // the number stays

    // One pixel every second tick until the name has left its column,
    // then the whole name at rest again.
    int ticks = 0;
    bool moved = false, shortened = false;
    while (ticks < 2000 && !(name().x == rest.x && name().text == rest.text)) {
      moved = moved || name().x < kNameX;
      // The first letters have left: the name goes on with the second.
      shortened = shortened || (!name().text.empty() && name().text[0] != n[0]);
      idle(1);
      ticks++;
    }
    ASSERT_LT(ticks, 2000);
    EXPECT_GT(ticks, 2 * 250);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(shortened);
    // It rests for a second before it starts over.
    idle(100);
    EXPECT_EQ(name().x, kNameX);
    EXPECT_EQ(name().text, rest.text);
    idle(4);
    EXPECT_LT(name().x, kNameX);
    // A display stops it, the closing too.
    HideWindow();
    EXPECT_EQ(scrolltick, 0u);
  }
}

TEST_F(ListWindow, NoScrollingOverTheDeleteConfirmationOrTheExtendedInformation) {
  std::string longName(60, 'w');
  line(0, longName + ".rec");
  for (int *flag : {&dialog_b_isActive, &dialog_c_isActive, &fullinfo}) {
    DisplayWindow(0);
    *flag = 1;
    idle(150);
    EXPECT_EQ(kltest::textsOnRow(textTop(0), 320, 660).at(0).x, kNameX);
    *flag = 0;
    idle(5);
    EXPECT_LT(kltest::textsOnRow(textTop(0), 320, 660).at(0).x, kNameX);
    HideWindow();
  }
}

TEST_F(ListWindow, HideAndRestoreEventKeepsTheSelection) {
  lines(4);
  selecteditem = 2;
  DisplayWindow(2);
  HideOrRestoreList(0);
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_EQ(isActive, 0);
  HideOrRestoreList(1);
  ASSERT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_EQ(selecteditem, 2);
  EXPECT_TRUE(showsImage(sim::osd::compose(), _bluebar_shortGd, 300, rowTop(2), 260));
  // Restored once only.
  HideWindow();
  HideOrRestoreList(1);
  EXPECT_TRUE(sim::osd::regions().empty());
}

}  // namespace
