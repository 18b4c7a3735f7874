// The information windows: the line breaking of the extended text, the
// paging of the extended information window with its counter, the keys
// that open, page and close it over a recording of the quick-start list,
// and the buffering notice's bar.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/images.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/osd.h"
#include "sim/recinfo.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::openList;
using kltest::shows;
using kltest::ticks;

constexpr uint32_t kOne = RKEY_0 + 1;

std::vector<std::string> bodyLines();

// The lines the extended information window shows for text, page after
// page, up to and with the last one used.
std::vector<std::string> shownLines(const std::string &text) {
  std::vector<std::string> out;
  for (int first = 0;;) {
    std::string copy = text;  // each display breaks its text in place
    int next = DisplayExtInfo(first, &copy[0], "Title", "Sub", "3", "4");
    for (const std::string &l : bodyLines()) out.push_back(l);
    if (next == 0 || next >= 1000) break;
    first = next;
  }
  HideExtInfo();
  return out;
}

// Whether the window shows the lines want: a line feed has no glyph and is
// not drawn, and a line wider than the window (a single wide word) is cut
// at its edge.
::testing::AssertionResult showsLines(const std::vector<std::string> &shown,
                                      std::vector<std::string> want) {
  if (shown.size() != want.size())
    return ::testing::AssertionFailure() << shown.size() << " lines shown, not " << want.size();
  for (size_t i = 0; i < want.size(); i++) {
    std::string w;
    for (char ch : want[i])
      if (ch != '\n') w += ch;
    bool cut = FM_GetStringWidth(w.c_str(), &Arial_12B) > 515 - 25;
    if (cut ? shown[i].empty() || w.rfind(shown[i], 0) != 0 : shown[i] != w)
      return ::testing::AssertionFailure() << "line " << i << " shows \"" << shown[i] << "\"";
  }
  return ::testing::AssertionSuccess();
}

// A word that is w pixels wide or a little more in Arial_12B.
std::string wordOf(dword w) {
  std::string s;
  while (FM_GetStringWidth(s.c_str(), &Arial_12B) < w) s += 'm';
  return s;
}

using LineBreaking = kltest::ReceiverTest;

TEST_F(LineBreaking, WordsFillLinesNarrowerThanTheWindow) {
  const std::string half = wordOf(200), wide = wordOf(500);
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"one  two three", {"one two three"}},
      {half + " " + half + " " + half, {half + " " + half, half}},
      // A word wider than the window alone gets a line of its own.
      {"a " + wide + " b", {"a", wide, "b"}},
      // A line feed at a word's end ends its line, whether the word was
      // appended or started a new line; inside a word it does not.
      {"a\n b", {"a\n", "b"}},
      {half + " " + half + " " + half + "\n next", {half + " " + half, half + "\n", "next"}},
      {"in\nside word", {"in\nside word"}},
  };
  for (const auto &c : cases) EXPECT_TRUE(showsLines(shownLines(c.text), c.lines)) << c.text;
}

TEST_F(LineBreaking, AtMost220LinesAreUsed) {
  std::string text;
  for (int i = 0; i < 300; i++) text += "w" + std::to_string(i) + "\n ";
  std::vector<std::string> shown = shownLines(text);
  ASSERT_EQ(shown.size(), 220u);
  EXPECT_EQ(shown[219], "w219");
}

// The page counter's text; "" when the window is not shown.
std::string counter() {
  if (!fullinfo) return "";
  std::vector<sim::osd::RegionInfo> regions = sim::osd::regions();
  for (const sim::osd::TextInfo &t : sim::osd::texts())
    if (regions[(size_t)t.region].handle == extinforegion && t.y == 7 && t.x > 400) return t.text;
  return "?";
}

// The body lines shown, top to bottom.
std::vector<std::string> bodyLines() {
  std::vector<std::string> out;
  std::vector<sim::osd::RegionInfo> regions = sim::osd::regions();
  for (const sim::osd::TextInfo &t : sim::osd::texts())
    if (regions[(size_t)t.region].handle == extinforegion && t.y >= 212) out.push_back(t.text);
  return out;
}

// n + 1 lines: words 0..n, each ending its line.
std::string linesText(int n) {
  std::string s;
  for (int i = 0; i <= n; i++) s += "l" + std::to_string(i) + (i < n ? "\n " : "");
  return s;
}

using ExtInfo = kltest::ReceiverTest;

TEST_F(ExtInfo, PagesOfNineLinesWithTheirCounter) {
  const struct {
    int last, first;
    const char *counter;
    int result;
    size_t shown;
  } cases[] = {
      {8, 0, "1/1", 0, 9},   {9, 0, "1/2", 9, 9},      {9, 9, "2/2", 1009, 1},
      {20, 9, "2/3", 18, 9}, {20, 18, "3/3", 1018, 3},
  };
  for (const auto &c : cases) {
    std::string text = linesText(c.last);
    EXPECT_EQ(DisplayExtInfo(c.first, &text[0], "Title", "Sub", "3", "4"), c.result) << c.last;
    EXPECT_EQ(counter(), c.counter);
    std::vector<std::string> body = bodyLines();
    ASSERT_EQ(body.size(), c.shown);
    // The line feed ending a line has no glyph and is not drawn.
    EXPECT_EQ(body[0], "l" + std::to_string(c.first));
  }
  HideExtInfo();
  EXPECT_EQ(counter(), "");

  char empty[] = "x";
  EXPECT_EQ(DisplayExtInfo(0, empty, "Title", "", "", ""), 0);
  EXPECT_EQ(bodyLines(), std::vector<std::string>{"No extended information."});
  EXPECT_EQ(counter(), "1/1");
  HideExtInfo();
}

class InfoKeys : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }

  // A quick-start list of one recording whose extended description takes
  // three pages, then the list window opened.
  void SetUp() override {
    ReceiverTest::SetUp();
    makeSettings();
    ::mkdir((disk / "DataFiles").c_str(), 0755);
    ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Film.rec", std::string(9024 * 10, 'x')));
    sim::RecInfoFile inf;
    inf.title = "Der Film";
    inf.shortText = "Ein Krimi";
    inf.service = "Das Erste";
    for (int i = 0; i < 20; i++) inf.extended.push_back({"Item" + std::to_string(i), "text"});
    ASSERT_TRUE(sim::writeRecInfo(disk / "DataFiles/Film.rec.inf", inf));
    ASSERT_TRUE(kltest::writeListFile(
        settings(), {kltest::listRecord(disk.path(), "/DataFiles/Film.rec", 2, 3, 10)}));
    std::string error;
    ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
    kltest::openList();
  }

  // The loaded plug-in's window: the region at 90,73 and its counter.
  static std::string shownCounter() {
    std::vector<sim::osd::RegionInfo> regions = sim::osd::regions();
    for (const sim::osd::TextInfo &t : sim::osd::texts()) {
      const sim::osd::RegionInfo &r = regions[(size_t)t.region];
      if (r.x == 90 && r.y == 73 && t.y == 7 && t.x > 400) return t.text;
    }
    return "";
  }

  void press(uint32_t key) {
    sim::runtime::pressKey(key);
    ticks(1);
  }
};

TEST_F(InfoKeys, InfoOpensAndPagesOnDownAndUpPageExitCloses) {
  // Each item is one line: "Item0: text", then " Item1: text", ...
  const std::vector<uint32_t> listScreen = sim::osd::compose();
  press(RKEY_Info);
  EXPECT_EQ(shownCounter(), "1/3");
  EXPECT_TRUE(shows("Der Film"));
  EXPECT_TRUE(shows("Ein Krimi"));
  EXPECT_TRUE(shows("Das Erste"));
  press(kOne);  // other keys do nothing
  EXPECT_EQ(shownCounter(), "1/3");
  const struct {
    uint32_t key;
    const char *counter;
  } steps[] = {{RKEY_Down, "2/3"}, {RKEY_Down, "3/3"}, {RKEY_Down, "3/3"},
               {RKEY_Up, "2/3"},   {RKEY_Up, "1/3"},   {RKEY_Up, "1/3"},
               {RKEY_Info, "2/3"}, {RKEY_Info, "3/3"}, {RKEY_Info, ""}};
  for (const auto &s : steps) {
    press(s.key);
    EXPECT_EQ(shownCounter(), s.counter) << std::hex << s.key;
  }
  press(RKEY_Info);
  EXPECT_EQ(shownCounter(), "1/3");
  press(RKEY_Exit);
  EXPECT_EQ(shownCounter(), "");
  // The list window is back as it was.
  EXPECT_EQ(sim::osd::compose(), listScreen);
}

using BufferingNotice = kltest::ReceiverTest;

TEST_F(BufferingNotice, TheBarHoldsOneBlockPerPercent) {
  for (int percent : {0, 50, 100}) {
    DisplayInfoWindow(percent);
    std::vector<uint32_t> s = sim::osd::compose();
    const int x0 = 180 + 30, y = 212 + 102;
    if (percent == 0) {
      EXPECT_TRUE(kltest::filled(s, x0, y, 299, 20, 0xfffafafa));
    } else {
      EXPECT_TRUE(kltest::showsImage(s, _progressGd, x0 + 3 * (percent - 1), y));
      if (percent < 100) {
        EXPECT_TRUE(kltest::filled(s, x0 + 3 * percent, y, 3, 20, 0xfffafafa));
      }
    }
  }
  // Each redraw in the notice's one region.
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  HideInfoWindow();
  EXPECT_TRUE(sim::osd::regions().empty());
  // Shown again after hiding: a region again.
  DisplayInfoWindow(10);
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  HideInfoWindow();
  EXPECT_TRUE(sim::osd::regions().empty());
}

}  // namespace
