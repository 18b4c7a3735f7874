// Folder views: the catalogue of one folder, its sort by date and by name,
// the window lines with the parent line, folder lines and file lines merged
// with the quick-start list, the limits of a view, and the counts of files
// and sub-folders.  Each case builds the few files it needs on a fresh disk
// and calls the catalogue code directly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/player.h"
#include "support/catalogue.h"
#include "support/disk.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

using kltest::listInOrder;
using kltest::makeFolder;

class FolderView : public kltest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    makeEmptyList();
    sortbydate = 1;
    maxfiles = 0;
  }

  // Creates a file (a disk path) of size bytes, changed minute minutes
  // after a fixed time, with its folders.
  void makeFile(const std::string &diskPath, int minute = 0, size_t size = 10) {
    kltest::makeFile(diskPath, (int64_t)size);
    std::filesystem::last_write_time(sim::hostPath(diskPath),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(2) + std::chrono::minutes(minute));
  }

  // The names of the window lines, in order.
  static std::vector<std::string> lineNames() {
    std::vector<std::string> out;
    for (int i = 0; i < maxfiles; i++) out.push_back(NewLastFiles[i].fileName);
    return out;
  }

  // The line of this name; fails the test when there is none.
  static const ListLine *line(const std::string &name) {
    for (int i = 0; i < maxfiles; i++)
      if (name == NewLastFiles[i].fileName) return &NewLastFiles[i];
    ADD_FAILURE() << "no line " << name;
    return &NewLastFiles[LIST_LINES - 1];
  }
};

TEST_F(FolderView, FoldersComeFirstThenFilesInTheOrderOfSortbydate) {
  // Listing order interleaves folders and files; minutes give the dates.
  makeFile("/MediaFiles/V/b.avi", 3);
  makeFolder("/MediaFiles/V/beta");
  makeFile("/MediaFiles/V/A.avi", 1);
  makeFolder("/MediaFiles/V/Alpha");
  makeFile("/MediaFiles/V/c.mkv", 2);
  makeFolder("/MediaFiles/V/gamma");
  listInOrder({"b.avi", "beta", "A.avi", "Alpha", "c.mkv", "gamma"});
  filelistisActive = 2;

  struct Case {
    int sortbydate;
    std::vector<std::string> lines;
  } cases[] = {
      {1, {"...fol", "beta.fol", "Alpha.fol", "gamma.fol", "A.avi", "c.mkv", "b.avi"}},
      {0, {"...fol", "Alpha.fol", "beta.fol", "gamma.fol", "A.avi", "b.avi", "c.mkv"}},
      {7, {"...fol", "beta.fol", "Alpha.fol", "gamma.fol", "b.avi", "A.avi", "c.mkv"}},
  };
  for (const Case &c : cases) {
    sortbydate = c.sortbydate;
    EXPECT_EQ(ReadFileListe("/MediaFiles/V"), 1);
    EXPECT_EQ(lineNames(), c.lines) << "sortbydate " << c.sortbydate;
    EXPECT_EQ(fccount, 6);
  }
  EXPECT_EQ(NewLastFiles[0].kind, ENTRY_PARENT);
  EXPECT_STREQ(LineFolder(&NewLastFiles[0]), "/MediaFiles");
  EXPECT_EQ(line("beta.fol")->kind, ENTRY_FOLDER);
  EXPECT_STREQ(LineFolder(line("beta.fol")), "/MediaFiles/V");
  EXPECT_EQ(line("c.mkv")->kind, ENTRY_MEDIA);
  EXPECT_EQ(line("c.mkv")->size, 10);
}

TEST_F(FolderView, SortArrayExchangesEqualDateKeysAndKeepsEqualNames) {
  struct Case {
    // Mode 1 sorts by dateKey, compared unsigned: as a signed number 0xF0000000 would be negative
    // and come before 1. Mode 0 sorts by name. Mode 2 leaves the records alone; its case would
    // come out as a, b under either sort.
    int mode;
    std::vector<std::pair<std::string, dword>> records;
    std::vector<std::string> sorted;
  } cases[] = {
      // Equal keys change places at every comparison.
      {1, {{"a", 5}, {"b", 5}, {"c", 5}}, {"c", "b", "a"}},
      {1, {{"late", 9}, {"x", 5}, {"y", 5}}, {"y", "x", "late"}},
      {1, {{"big", 0xF0000000u}, {"small", 1}}, {"small", "big"}},
      // Names equal but for case keep their order.
      {0, {{"b", 0}, {"a", 0}, {"A", 0}}, {"a", "A", "b"}},
      {0, {{"Zed", 0}, {"alpha", 0}, {"Mid", 0}}, {"alpha", "Mid", "Zed"}},
      {2, {{"b", 2}, {"a", 1}}, {"b", "a"}},
  };
  for (const Case &c : cases) {
    // The records are put straight into FileinList, with fccount as their number, so the order
    // before the sort is exactly that of the table.
    fccount = 0;
    for (const auto &r : c.records) {
      FileEntry &e = FileinList[fccount++];
      std::memset(&e, 0, sizeof e);
      std::snprintf(e.name, sizeof e.name, "%s", r.first.c_str());
      e.dateKey = r.second;
    }
    SortArray(c.mode);
    std::vector<std::string> got;
    for (int i = 0; i < fccount; i++) got.push_back(FileinList[i].name);
    EXPECT_EQ(got, c.sorted) << "mode " << c.mode;
  }
}

TEST_F(FolderView, RecordingLinesCarryTheFlagOfTheirInformationFileInEveryView) {
  // Information files give the start time (bytes 8 to 11) and the flag
  // (byte 16); one is too short for the flag, one recording has none.
  auto inf = [&](const std::string &rec, uint32_t start, int flag, size_t size = 512) {
    std::string b(size, '\0');
    // Lowest byte first: 0x300 becomes 00 03 00 00 in bytes 8 to 11. The size must therefore be at
    // least 12.
    for (int i = 0; i < 4; i++) b[8 + i] = (char)(start >> (8 * i));
    // With size 14 the start time still fits but byte 16 lies past the end, so the flag 8 passed
    // for short.rec is never written and 0 is expected.
    if (size > 16) b[16] = (char)flag;
    ASSERT_TRUE(kltest::writeFile(sim::hostPath(rec + ".inf"), b));
  };
  makeFile("/DataFiles/R/clear.rec", 0, 11);
  makeFile("/DataFiles/R/locked.rec", 0, 12);
  makeFile("/DataFiles/R/short.rec", 0, 13);
  makeFile("/DataFiles/R/none.rec", 0, 14);
  makeFile("/DataFiles/R/signed.mpg", 0, 15);
  inf("/DataFiles/R/clear.rec", 0x300, 0);
  inf("/DataFiles/R/locked.rec", 0x100, 8);
  inf("/DataFiles/R/short.rec", 0x200, 8, 14);
  inf("/DataFiles/R/signed.mpg", 0x400, 0x90);
  struct Case {
    const char *name;
    // The flag byte is sign-extended into 16 bits, so 0x90 shows as 0xFF90.
    uint16_t first, second;  // flag in the first view and after a change
  } cases[] = {
      {"none.rec", 0, 0},  {"locked.rec", 8, 0},           {"short.rec", 0, 0},
      {"clear.rec", 0, 1}, {"signed.mpg", 0xFF90, 0xFF90},
  };
  sortbydate = 1;
  ASSERT_EQ(ReadFileListe("/DataFiles/R"), 1);
  std::vector<std::string> order = {"...fol"};
  // The table is also the expected order: none.rec without a start time first, then 0x100, 0x200,
  // 0x300 and 0x400. The files share the same minute, so the start times decide.
  for (const Case &c : cases) order.push_back(c.name);
  EXPECT_EQ(lineNames(), order);
  for (const Case &c : cases) EXPECT_EQ(line(c.name)->cryptFlag, c.first) << c.name;

  // The start times are cached now; a flag changed on the disk still shows.
  inf("/DataFiles/R/locked.rec", 0x100, 0);
  // Both files keep their start times, so only the flags differ in the second reading.
  inf("/DataFiles/R/clear.rec", 0x300, 1);
  ASSERT_EQ(ReadFileListe("/DataFiles/R"), 1);
  for (const Case &c : cases) EXPECT_EQ(line(c.name)->cryptFlag, c.second) << c.name;
}

TEST_F(FolderView, ParentFolderCutsBeforeTheLastSlash) {
  struct Case {
    const char *path;
    int result;
    const char *parent;
  } cases[] = {
      {"/DataFiles/Movies", 1, "/DataFiles"},
      {"/DataFiles/a/b", 1, "/DataFiles/a"},
      {"/DataFiles", 1, ""},
      {"/", 0, "/"},
      {"", 0, ""},
      {"ab", 1, ""},
  };
  for (const Case &c : cases) {
    // The filler shows that the buffer is written even when the result is 0: "/" comes back
    // unchanged and an empty path gives an empty parent. A name without a slash gives 1 and an
    // empty parent.
    char parent[LIST_PATH_SIZE] = "junk";
    EXPECT_EQ(ParentFolder(c.path, parent), c.result) << c.path;
    EXPECT_STREQ(parent, c.parent) << c.path;
  }
}

TEST_F(FolderView, AreaRootHasNoParentLineAndHidesDuplinkAndTempRecording) {
  makeFile("/DataFiles/Film.rec");
  makeFile("/DataFiles/__temprec__.ts");
  makeFile("/DataFiles/Other.mpg");
  makeFolder("/DataFiles/Duplink");
  makeFolder("/DataFiles/Movies");
  sortbydate = 0;
  ReadFileListe("/DataFiles");
  EXPECT_EQ(lineNames(), (std::vector<std::string>{"Movies.fol", "Film.rec", "Other.mpg"}));
  EXPECT_EQ(line("Film.rec")->kind, ENTRY_RECORDING);
  EXPECT_STREQ(LineDate(line("Film.rec")), "-");
  EXPECT_EQ(line("Film.rec")->resumeBlock, 0);
  EXPECT_EQ(line("Film.rec")->totalBlocks, 1);
  EXPECT_EQ(fccount, 3);
}

TEST_F(FolderView, FileBeingRecordedIsKindThreeUntilTheRecordingEnds) {
  makeFile("/DataFiles/Old.rec");
  std::string error;
  ASSERT_TRUE(sim::player::record(0, "/DataFiles/Live.rec", 30, error)) << error;
  ReadFileListe("/DataFiles");
  EXPECT_EQ(line("Live.rec")->kind, ENTRY_RECORDING_NOW);
  EXPECT_EQ(line("Old.rec")->kind, ENTRY_RECORDING);

  ASSERT_TRUE(sim::player::recordStop(0));
  // line() only looks at the lines already built, so the folder is read again after the recording
  // has stopped.
  ReadFileListe("/DataFiles");
  EXPECT_EQ(line("Live.rec")->kind, ENTRY_RECORDING);
}

TEST_F(FolderView, FileInTheQuickStartListTakesItsResumeAndDate) {
  makeFile("/MediaFiles/Seen.avi", 0, 20);
  makeFile("/MediaFiles/New.avi", 0, 30);
  ListEntry seen = kltest::listRecord(disk.path(), "/MediaFiles/Seen.avi", 6, 50, 100);
  ASSERT_NE(seen.inode, 0);
  ListEntry empty;
  std::memset(&empty, 0, sizeof empty);
  ASSERT_TRUE(kltest::writeListFile(settings(), {empty, seen}));
  filelistisActive = 2;
  ReadFileListe("/MediaFiles");

  const ListLine *s = line("Seen.avi");
  EXPECT_EQ(s->resumeBlock, 50);
  EXPECT_EQ(s->totalBlocks, 100);
  EXPECT_STREQ(LineDate(s), "03/01/2013 21:45");
  EXPECT_STREQ(LineFolder(s), "/MediaFiles");
  const ListLine *n = line("New.avi");
  EXPECT_EQ(n->resumeBlock, 0);
  EXPECT_EQ(n->totalBlocks, 1);
  EXPECT_STREQ(LineDate(n), "-");
}

TEST_F(FolderView, ViewHoldsAtMost511RecordsAnd501Lines) {
  // Numbers from 1000 to 1599 have the same length, so name order equals number order.
  for (int i = 0; i < 600; i++) makeFile("/MP3Files/Big/t" + std::to_string(1000 + i) + ".mp3");
  filelistisActive = 3;
  sortbydate = 0;
  ReadFileListe("/MP3Files/Big");
  EXPECT_EQ(fccount, 511);
  // The parent line takes one place and leaves 500 for files, so the last is t1499 (1000 + 499)
  // and 11 of the 511 records get no line.
  EXPECT_EQ(maxfiles, 501);
  EXPECT_EQ(NewLastFiles[0].kind, ENTRY_PARENT);
  EXPECT_STREQ(NewLastFiles[1].fileName, "t1000.mp3");
  EXPECT_STREQ(NewLastFiles[500].fileName, "t1499.mp3");
  EXPECT_EQ(NewLastFiles[500].kind, ENTRY_MUSIC);
}

TEST_F(FolderView, FolderThatCannotBeEnteredGivesOnlyTheParentLine) {
  makeFolder("/DataFiles");
  EXPECT_EQ(ReadFileListe("/DataFiles/Gone"), 1);
  EXPECT_EQ(fccount, 0);
  EXPECT_EQ(lineNames(), (std::vector<std::string>{"...fol"}));
  EXPECT_STREQ(LineFolder(&NewLastFiles[0]), "/DataFiles");
}

TEST_F(FolderView, CountsOfFilesAndFoldersLeaveOutWhatTheViewHides) {
  makeFile("/DataFiles/S/a.rec");
  makeFile("/DataFiles/S/b.mpg");
  makeFile("/DataFiles/S/__temprec__.ts");
  makeFile("/DataFiles/S/notes.txt");
  makeFolder("/DataFiles/S/Duplink");
  makeFolder("/DataFiles/S/One");
  makeFolder("/DataFiles/S/Two");
  makeFile("/DataFiles/S/One/deep.rec");
  std::string error;
  ASSERT_TRUE(sim::player::record(1, "/DataFiles/S/Live.rec", 30, error)) << error;

  // The recording being written counts in the catalogue only.
  EXPECT_EQ(FilesinFolder("/DataFiles/S"), 2);
  EXPECT_EQ(FoldersinFolder("/DataFiles/S"), 2);
  EXPECT_EQ(FoldersinFolder("/DataFiles/S/One"), 0);
  EXPECT_EQ(FilesinFolder("/DataFiles/S/One"), 1);
  EXPECT_EQ(FilesinFolder("/DataFiles/Nowhere"), 0);

  ReadFileListe("/DataFiles/S");
  // The Ext functions count in the catalogue, so S has to be read first. The count is 3 because
  // Live.rec is included.
  EXPECT_EQ(ExtFilesinFolder("/DataFiles/S"), 3);
  EXPECT_EQ(ExtFoldersinFolder("/DataFiles/S"), 2);
  // The catalogue holds S, not One, so deep.rec is not found here although FilesinFolder counted
  // it on the disk.
  EXPECT_EQ(ExtFilesinFolder("/DataFiles/S/One"), 0);
}

TEST_F(FolderView, NoMemoryListsNothing) {
  makeFile("/DataFiles/Film.rec");
  makeFolder("/DataFiles/Movies");
  sim::Options opt;
  opt.failAlloc = 1;
  // The failing allocation is an option of the boot, hence the second boot after the one in SetUp.
  boot(opt);
  // FolderToArray is called without ReadFileListe here, so the test sets both counters itself;
  // finding them unchanged shows that nothing was added.
  fccount = 0;
  folnum = -1;
  EXPECT_EQ(FolderToArray("/DataFiles"), 0);
  EXPECT_EQ(fccount, 0);
  EXPECT_EQ(folnum, -1);
  EXPECT_EQ(FoldersinFolder("/DataFiles"), 0);
  EXPECT_EQ(FilesinFolder("/DataFiles"), 0);
}

}  // namespace
