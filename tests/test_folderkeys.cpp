// The folder views of the list window driven end to end through keys and
// ticks: the next list after the quick-start list shows /DataFiles with
// its folders first and its files by date, the sort key orders both by
// name and stores the order in the options file, OK opens a folder, a file
// that is in the quick-start list carries its stored position, and a
// recording that a slot is making shows green and restarts on its
// slot's service.  The disk holds two folders and three recordings whose
// names, listing order and start times give three different orders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "assets/images.h"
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
using kltest::openList;
using kltest::playing;
using kltest::ticks;

using kltest::pixelAt;
using kltest::showsImage;
using kltest::textAt;

constexpr uint32_t kGreen = 0xff00e600;
constexpr int kNameX = 356, kNumberX = 306;

int rowTop(int r) { return 96 + 37 * r; }
int textTop(int r) { return 101 + 37 * r; }

// Local time of a day in January at 20:00.
time_t day(int year, int dayOfMonth) {
  struct tm t;
  std::memset(&t, 0, sizeof t);
  t.tm_year = year - 1900;
  t.tm_mon = 0;
  t.tm_mday = dayOfMonth;
  t.tm_hour = 20;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class FolderKeys : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }

  // /DataFiles holds the folders "Zoo" and "apple" (listed in that byte
  // order) and the recordings b.rec (2012), A.rec (2013) and c.rec (2011)
  // of 6000 blocks each, with information files giving those start times;
  // "apple" holds inner.rec.
  void disk3() {
    makeSettings();
    for (const char *folder : {"DataFiles", "DataFiles/Zoo", "DataFiles/apple"})
      ::mkdir((disk / folder).c_str(), 0755);
    const struct {
      const char *path;
      time_t start;
    } files[] = {{"DataFiles/b.rec", day(2012, 5)},
                 {"DataFiles/A.rec", day(2013, 5)},
                 {"DataFiles/c.rec", day(2011, 5)},
                 {"DataFiles/apple/inner.rec", day(2010, 5)}};
    for (const auto &f : files) {
      ASSERT_TRUE(kltest::writeFile(disk / f.path, ""));
      ASSERT_EQ(::truncate((disk / f.path).c_str(), 9024LL * 6000), 0);
      sim::RecInfoFile inf;
      inf.start = f.start;
      inf.minutes = 60;
      ASSERT_TRUE(sim::writeRecInfo(disk / (std::string(f.path) + ".inf"), inf));
    }
  }

  // The plug-in with the options of a first start in the given style.
  void start(int style = 1, int playprogress = 3) {
    OptionsFile o = kltest::firstStartOptions();
    o.style = (int8_t)style;
    o.playprogress = (int8_t)playprogress;
    startWith(o);
  }

  std::string ini() { return kltest::readFile(settings() + "/Kinolane.ini"); }

  // The names shown on the first rows of the extended style, until the
  // first empty row.
  static std::vector<std::string> shownNames() {
    std::vector<std::string> out;
    for (int r = 0; r < 10; r++) {
      std::string name = textAt(kNameX, textTop(r));
      if (name.empty()) break;
      out.push_back(name);
    }
    return out;
  }

  // Whether row r shows a folder symbol in place of a line number.
  static bool folderRow(int r) {
    std::vector<uint32_t> s = sim::osd::compose();
    return (showsImage(s, _folderGd, kNumberX, 106 + 37 * r) ||
            showsImage(s, _folder_selGd, kNumberX, 106 + 37 * r)) &&
           textAt(kNumberX, textTop(r)).empty();
  }

  // The page row that shows name; -1 when none does.
  static int rowOf(const std::string &name) {
    for (int r = 0; r < 10; r++)
      if (textAt(kNameX, textTop(r)) == name) return r;
    return -1;
  }
};

TEST_F(FolderKeys, NextListShowsFoldersFirstThenFilesByDateAndTheSortKeyOrdersByName) {
  disk3();
  start();
  openList();
  ASSERT_EQ(textAt(53, 45), "Playlist");
  keys({RKEY_NextList});
  EXPECT_EQ(textAt(53, 45), "Recorded Program");
  // Folders in the order the disk lists them, then the oldest recording
  // first; the area's root has no parent line.
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Zoo", "apple", "c", "b", "A"}));
  EXPECT_TRUE(folderRow(0));
  EXPECT_TRUE(folderRow(1));
  EXPECT_FALSE(folderRow(2));
  EXPECT_EQ(textAt(kNumberX, textTop(2)), "01");
  EXPECT_EQ(ini()[13], 1);

  // The sort key: names A to Z whatever their case, the order stored.
  keys({RKEY_Down, RKEY_Down, RKEY_Sort});
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"apple", "Zoo", "A", "b", "c"}));
  EXPECT_EQ(ini().size(), 512u);
  EXPECT_EQ(ini()[13], 0);
  // The first line is selected after sorting: OK opens "apple".
  keys({RKEY_Ok});
  EXPECT_EQ(rowOf("inner"), 1);

  // Back to the date order, which is stored too and kept by a new start.
  keys({RKEY_Sort});
  EXPECT_EQ(ini()[13], 1);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"..", "inner"}));
  sim::runtime::unload();
  boot();
  std::string error;
  ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
  ASSERT_EQ(sim::runtime::start(), 1);
  openList();
  keys({RKEY_NextList});
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Zoo", "apple", "c", "b", "A"}));
}

TEST_F(FolderKeys, OkOpensAFolderWithItsParentLineFirst) {
  disk3();
  start();
  openList();
  keys({RKEY_NextList, RKEY_Down});  // "apple"
  keys({RKEY_Ok});
  EXPECT_EQ(textAt(53, 45), "Recorded Program");
  std::vector<std::string> names = shownNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "inner");
  EXPECT_TRUE(folderRow(0));  // the parent line
  EXPECT_EQ(textAt(kNumberX, textTop(1)), "01");
  // The first line is selected: OK on the parent line leaves the folder.
  keys({RKEY_Ok});
  EXPECT_EQ(rowOf("inner"), -1);
  EXPECT_EQ(rowOf("Zoo"), 0);
  // Going up selected the folder just left; its file plays from there.
  keys({RKEY_Ok, RKEY_Down, RKEY_Ok});
  ticks(3);
  EXPECT_EQ(playing(), "/DataFiles/apple/inner.rec");
}

// The line numbers count the files of the view on screen.  A folder that
// appears on the disk while the view is open (the shell made it) is not
// among its lines, so it must not shift the numbers of the files when a
// key moves the selection; the next view of the folder shows it.
TEST_F(FolderKeys, KeysInAViewNumberItsFilesEvenWhenTheDiskGainsAFolder) {
  disk3();
  start();
  openList();
  keys({RKEY_NextList});
  ::mkdir((disk / "DataFiles/New").c_str(), 0755);
  keys({RKEY_Down});
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Zoo", "apple", "c", "b", "A"}));
  EXPECT_EQ(textAt(kNumberX, textTop(2)), "01");

  // A sub-folder, where the parent line always comes first.
  keys({RKEY_Ok});  // "apple"
  ASSERT_EQ(shownNames(), (std::vector<std::string>{"..", "inner"}));
  ::mkdir((disk / "DataFiles/apple/Sub").c_str(), 0755);
  keys({RKEY_Down, RKEY_Up});
  EXPECT_EQ(textAt(kNumberX, textTop(1)), "01");
  // Up from the folder and in again: a new view, with the new folder.
  keys({RKEY_Ok});
  keys({RKEY_Ok});
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"..", "Sub", "inner"}));
  EXPECT_EQ(textAt(kNumberX, textTop(2)), "01");
}

TEST_F(FolderKeys, AFileOfTheQuickStartListShowsItsStoredPositionAndResumesThere) {
  disk3();
  ListEntry b = kltest::listRecord(disk.path(), "/DataFiles/b.rec", PLAYMODE_PLAYING, 5000, 6000);
  ASSERT_TRUE(kltest::writeListFile(settings(), {b}));
  // The simple style with percentages shows the stored position.
  start(0, 1);
  openList();
  keys({RKEY_NextList});
  // Rows: Zoo, apple, c, b, A; in the simple style names start at 106.
  ASSERT_EQ(textAt(106, textTop(3)), "b");
  std::vector<sim::osd::TextInfo> row = kltest::textsOnRow(textTop(3), 500);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].text, "83 %");
  // A file that is not in the list shows no position.
  EXPECT_TRUE(kltest::textsOnRow(textTop(4), 500).empty());
  EXPECT_TRUE(kltest::textsOnRow(textTop(2), 500).empty());

  // OK resumes it a little before the stored block.
  keys({RKEY_Down, RKEY_Down, RKEY_Down, RKEY_Ok});
  ticks(3);
  ASSERT_EQ(playing(), "/DataFiles/b.rec");
  EXPECT_GE(sim::rx().play.current, 4700u);
  EXPECT_LE(sim::rx().play.current, 4703u);
}

TEST_F(FolderKeys, ARecordingBeingMadeShowsGreenAndOkRestartsItOnItsSlotsService) {
  disk3();
  start();
  std::string error;
  ASSERT_TRUE(sim::player::record(1, "/DataFiles/Live.rec", 60, error)) << error;
  size_t recorded = sim::rx().channel;
  ticks(300);  // three seconds recorded
  // The user watches another service meanwhile.
  ASSERT_GE(sim::rx().services.size(), 2u);
  const sim::Service &other = sim::rx().services[recorded == 0 ? 1 : 0];
  ASSERT_TRUE(TAP_Channel_Start(1, other.svcType, other.svcNum));
  ASSERT_NE(sim::rx().channel, recorded);

  openList();
  keys({RKEY_NextList});
  int r = rowOf("Live");
  ASSERT_GE(r, 0);
  auto greenPixels = [](int row, int x0, int x1) {
    std::vector<uint32_t> s = sim::osd::compose();
    int n = 0;
    for (int y = rowTop(row); y < rowTop(row) + 35; y++)
      for (int x = x0; x < x1; x++) n += pixelAt(s, x, y) == kGreen;
    return n;
  };
  EXPECT_GT(greenPixels(r, kNameX, 624), 0);    // the name
  EXPECT_GT(greenPixels(r, kNumberX, 346), 0);  // and its number
  int finished = rowOf("A");
  ASSERT_GE(finished, 0);
  EXPECT_EQ(greenPixels(finished, kNumberX, 624), 0);

  std::vector<uint32_t> moves(r, RKEY_Down);
  keys(moves);
  keys({RKEY_Ok});
  ticks(60);
  EXPECT_EQ(sim::rx().channel, recorded);
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_RECPLAY);
  EXPECT_EQ(sim::rx().play.path, "/DataFiles/Live.rec");

  // Once the slot has stopped, the same file is an ordinary recording.
  sim::player::stop();
  ASSERT_TRUE(sim::player::recordStop(1));
  ticks(120);
  openList();  // the previous list: the recordings
  ASSERT_EQ(textAt(53, 45), "Recorded Program");
  r = rowOf("Live");
  ASSERT_GE(r, 0);
  EXPECT_EQ(greenPixels(r, kNumberX, 624), 0);
}

}  // namespace
