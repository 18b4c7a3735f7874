// The simulated receiver's disk and the kit's folder and file-name routines:
// file operations and their failure results, folder listings, the current
// folder, escapes from the disk folder, and the names made for copies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/player.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

// Runs the kit's disk calls against a temporary host folder and checks both sides: what the calls
// return and what the host file system then holds. Tests place files through host paths under
// `disk`, enter a folder with HDD_ChangeDir and then use names relative to it, so the current
// folder is state that later calls depend on. listing() and currentDir() read that state back and
// check the kit's own counts as they go. The fixtures for escapes and for replaced folders build
// on the same helpers.
class Disk : public kltest::ReceiverTest {
 protected:
  // Every entry of the current folder, in listing order, as "name:attr".
  std::vector<std::string> listing(const char *filter) {
    std::vector<std::string> names;
    TYPE_FolderEntry e;
    // The result counts the entry just delivered plus those still to come, so two matches give 2,
    // then 1, then 0. A nonzero result therefore means that the entry holds something to read.
    dword count = TAP_Hdd_FindFirst(&e, filter);
    for (dword more = count; more; more = TAP_Hdd_FindNext(&e))
      names.push_back(std::string(e.name) + (e.attr == ATTR_FOLDER ? ":dir" : ":file"));
    // The count announced by the first call must equal the number of entries walked, so each
    // listing made through this helper also checks that the two calls agree.
    EXPECT_EQ(count, names.size());
    return names;
  }

  // The call returns the length of the path without its terminator, which is compared here each
  // time a test asks for the folder.
  std::string currentDir() {
    char path[KIT_PATH_SIZE];
    int n = HDD_TAP_GetCurrentDir(path);
    EXPECT_EQ(n, static_cast<int>(std::strlen(path)));
    return path;
  }
};

// One file position is carried through the whole test, so the order of the calls matters: each
// expected offset follows from the call before it.
TEST_F(Disk, ReadsAndWritesCountWholeBlocks) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.bin", "0123456789"));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  TYPE_File *f = TAP_Hdd_Fopen("a.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "a.bin");
  EXPECT_EQ(TAP_Hdd_Flen(f), 10u);

  char buf[16] = {};
  EXPECT_EQ(TAP_Hdd_Fread(buf, 4, 3, f), 2u);  // 10 bytes hold two whole blocks of 4
  // The count covers whole blocks only, but the two bytes of the third, partial block are
  // delivered as well: all 10 bytes arrive and the position ends at 10. The zeroed 16-byte buffer
  // supplies the string's terminator.
  EXPECT_STREQ(buf, "0123456789");
  EXPECT_EQ(TAP_Hdd_Ftell(f), 10u);
  EXPECT_EQ(TAP_Hdd_Fread(buf, 1, 1, f), 0u);  // at the end

  // A seek returns the resulting offset: 2 from the start here, 10 - 1 = 9 from the end below,
  // then 9 + 3 = 12 from the current position.
  EXPECT_EQ(TAP_Hdd_Fseek(f, 2, SEEK_SET_TAP), 2u);
  EXPECT_EQ(TAP_Hdd_Fwrite("ab", 1, 2, f), 2u);
  EXPECT_EQ(TAP_Hdd_Fseek(f, -1, SEEK_END_TAP), 9u);
  // Offset 12 lies beyond the 10 bytes of the file. That is allowed, and the length stays as it is
  // until something is written there.
  EXPECT_EQ(TAP_Hdd_Fseek(f, 3, SEEK_CUR_TAP), 12u);
  // Two blocks of two bytes at offset 12 bring the length to 16 and leave a gap at offsets 10 and
  // 11, which reads as zero bytes.
  EXPECT_EQ(TAP_Hdd_Fwrite("XYZW", 2, 2, f), 2u);
  EXPECT_EQ(TAP_Hdd_Flen(f), 16u);
  EXPECT_EQ(TAP_Hdd_Fseek(f, -100, SEEK_CUR_TAP), 16u);  // before the start: unchanged
  TAP_Hdd_Fclose(f);
  // The length is passed explicitly because the expected text contains zero bytes; without it the
  // string would end at the gap.
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/a.bin"), std::string("01ab456789\0\0XYZW", 16));
}

// A missing file, a folder, an empty name and a null name all give the same null result, so a
// caller needs only one check.
TEST_F(Disk, FopenFailsForMissingFilesAndFolders) {
  EXPECT_EQ(TAP_Hdd_Fopen("missing.rec"), nullptr);
  EXPECT_EQ(TAP_Hdd_Fopen("DataFiles"), nullptr);
  EXPECT_EQ(TAP_Hdd_Fopen(""), nullptr);
  EXPECT_EQ(TAP_Hdd_Fopen(nullptr), nullptr);
  // A closed record is no file any more.
  ASSERT_TRUE(TAP_Hdd_Create("x", ATTR_NORMAL));
  TYPE_File *f = TAP_Hdd_Fopen("x");
  ASSERT_NE(f, nullptr);
  TAP_Hdd_Fclose(f);
  char c;
  // Both calls get the pointer of the closed record and must report zero blocks, as at the end of
  // a file, instead of reaching the file it once stood for.
  EXPECT_EQ(TAP_Hdd_Fwrite("y", 1, 1, f), 0u);
  EXPECT_EQ(TAP_Hdd_Fread(&c, 1, 1, f), 0u);
}

// Only the part after the last dot counts, and it must equal one of the filter's words as a whole.
// So "rec" takes "b.REC" but not "h.recx", and "g.rec.inf" is found through "inf" alone.
TEST_F(Disk, ListingFilterMatchesWholeExtensionsInAnyCase) {
  for (const char *name : {"a.rec", "b.REC", "c.mpg", "d.txt", "e", "f.", "g.rec.inf", "h.recx"})
    ASSERT_TRUE(kltest::writeFile(disk / (std::string("DataFiles/") + name), "x"));
  // A folder whose name looks like a recording's: it appears in every expected list below, also
  // under "x" and "txt", because the filter applies to files only.
  ASSERT_EQ(::mkdir((disk / "DataFiles/Sub.rec").c_str(), 0755), 0);
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  // Empty words in a filter match nothing: "|mpg|" brings in neither "e" nor "f.", although both
  // lack an extension. Parts of an extension do not match either, so "ec|re|inf" finds only the
  // ".inf" file.
  struct Case {
    const char *filter;
    std::vector<std::string> names;
  } cases[] = {
      {"rec", {"Sub.rec:dir", "a.rec:file", "b.REC:file"}},
      {"Rec|MPG", {"Sub.rec:dir", "a.rec:file", "b.REC:file", "c.mpg:file"}},
      {"|mpg|", {"Sub.rec:dir", "c.mpg:file"}},
      {"ec|re|inf", {"Sub.rec:dir", "g.rec.inf:file"}},
      {"recx|txt", {"Sub.rec:dir", "d.txt:file", "h.recx:file"}},
      {"x", {"Sub.rec:dir"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.filter);
    std::vector<std::string> names = listing(c.filter);
    // Sorting takes the listing order out of this test. Capitals sort before small letters, which
    // is why "Sub.rec" leads each expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
}

// The folder and the name are one path: either may climb, neither above
// the root.
TEST_F(Disk, SizeAndInodeTakeFolderAndNameAsOnePath) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", "12345"));
  ASSERT_EQ(::mkdir((disk / "DataFiles/Sub").c_str(), 0755), 0);
  struct stat st;
  // The host's own view of the file gives the inode that every successful case must report,
  // whichever way the path is spelled.
  ASSERT_EQ(::stat((disk / "DataFiles/a.rec").c_str(), &st), 0);
  // A path that climbs above the root fails as a whole and is not cut off there: "/.." with
  // "DataFiles/a.rec" would otherwise name the existing file.
  struct Case {
    const char *dir, *name;
    bool found;
  } cases[] = {
      {"/DataFiles", "a.rec", true},
      {"/DataFiles/", "a.rec", true},
      {"/DataFiles/Sub/..", "a.rec", true},
      {"/DataFiles/Sub", "../a.rec", true},
      {"/", "DataFiles/a.rec", true},
      {"/DataFiles/Sub", "a.rec", false},
      {"/..", "DataFiles/a.rec", false},
      {"/DataFiles/../..", "DataFiles/a.rec", false},
      {"/DataFiles", "../../DataFiles/a.rec", false},
  };
  // The current folder holds an "a.rec" of its own, so the failing case "/DataFiles/Sub" with
  // "a.rec" also shows that the lookup does not fall back to the current folder.
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
    dword inode = 0;
    int64_t size = 0;
    ASSERT_EQ(HDD_GetFileSizeAndInode(c.dir, c.name, &inode, &size), c.found ? 1 : 0);
    if (c.found) {
      // The kit hands out the inode as a dword, so the host's value is converted the same way
      // before the two are compared.
      EXPECT_EQ(inode, static_cast<dword>(st.st_ino));
      EXPECT_EQ(size, 5);
    }
  }
}

TEST_F(Disk, ReadOnlyFileOpensForReading) {
  ASSERT_TRUE(kltest::writeFile(disk / "ro.txt", "abc"));
  if (!kltest::makeReadOnly(disk / "ro.txt", true)) GTEST_SKIP() << "no read-only files here";
  TYPE_File *f = TAP_Hdd_Fopen("ro.txt");
  // The check is not a fatal one, because a fatal failure would leave the test here and skip the
  // last line, which makes the file writable again.
  EXPECT_NE(f, nullptr);
  if (f) {
    char buf[4] = {};
    EXPECT_EQ(TAP_Hdd_Fread(buf, 3, 1, f), 1u);
    EXPECT_STREQ(buf, "abc");
    // The file opened although it cannot be written; the refusal comes only with the write, as a
    // count of zero blocks.
    EXPECT_EQ(TAP_Hdd_Fwrite("z", 1, 1, f), 0u);
    TAP_Hdd_Fclose(f);
  }
  ASSERT_TRUE(kltest::makeReadOnly(disk / "ro.txt", false));
}

// Creating a file that exists empties it, while creating a folder that exists succeeds and changes
// nothing. The attribute decides which of the two happens, and a value that is neither is refused.
TEST_F(Disk, CreateTruncatesAndMakesFolders) {
  ASSERT_TRUE(kltest::writeFile(disk / "old.txt", "content"));
  EXPECT_EQ(TAP_Hdd_Create("old.txt", ATTR_NORMAL), 1);
  EXPECT_EQ(kltest::readFile(disk / "old.txt"), "");
  EXPECT_EQ(TAP_Hdd_Create("New", ATTR_FOLDER), 1);
  EXPECT_EQ(TAP_Hdd_Create("New", ATTR_FOLDER), 1);  // already there
  struct stat st;
  ASSERT_EQ(::stat((disk / "New").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(TAP_Hdd_Create("New", ATTR_NORMAL), 0);        // a folder is no file
  EXPECT_EQ(TAP_Hdd_Create("Nowhere/a", ATTR_NORMAL), 0);  // no such folder
  EXPECT_EQ(TAP_Hdd_Create("New/a", 0x12), 0);             // unknown attribute
  // The refused attribute must not leave a file behind either. "New" is a real folder by now, so
  // the missing file is due to the attribute and not to the path.
  EXPECT_EQ(TAP_Hdd_Exist("New/a"), 0);
}

// A folder goes only when it is empty: a name the plug-in takes for a file
// never takes a folder's contents with it.
TEST_F(Disk, DeleteRemovesAFileOrAnEmptyFolderButNothingThatAFolderHolds) {
  ASSERT_EQ(::mkdir((disk / "DataFiles/Movies").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((disk / "DataFiles/Movies/2012").c_str(), 0755), 0);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Movies/2012/a.rec", "x"));
  ASSERT_EQ(::mkdir((disk / "DataFiles/Empty").c_str(), 0755), 0);
  // The target is relative to the folder the link is in, so the link leads to "Movies", a folder
  // with contents. Deleting through it would reach the recording inside.
  ASSERT_EQ(::symlink("Movies", (disk / "DataFiles/link").c_str()), 0);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/b.rec", "x"));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  EXPECT_EQ(TAP_Hdd_Delete("Movies"), 0);
  // A result of 0 alone would not show that the contents survived a partial delete, so the deepest
  // file is read back.
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Movies/2012/a.rec"), "x");
  EXPECT_EQ(TAP_Hdd_Delete("Empty"), 1);
  EXPECT_EQ(TAP_Hdd_Exist("Empty"), 0);
  // A link goes itself, never what it leads to.
  EXPECT_EQ(TAP_Hdd_Delete("link"), 1);
  // "Movies" is still there at this point, so a link left behind would still lead to something and
  // be noticed.
  EXPECT_FALSE(exists(disk / "DataFiles/link"));
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Movies/2012/a.rec"), "x");
  EXPECT_EQ(TAP_Hdd_Delete("b.rec"), 1);
  EXPECT_EQ(TAP_Hdd_Exist("b.rec"), 0);
  // The second delete of the same name finds nothing and must report failure.
  EXPECT_EQ(TAP_Hdd_Delete("b.rec"), 0);
  EXPECT_EQ(TAP_Hdd_Delete("/"), 0);
}

// Only a regular file opens or is created: a FIFO, a link to one, a folder
// fail as a missing file does, and at once.  Each case runs in a child
// process that an alarm ends, so that an open that waits fails the test.
TEST_F(Disk, OnlyRegularFilesOpen) {
  ASSERT_EQ(::mkfifo((disk / "DataFiles/pipe").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((disk / "DataFiles/readonly").c_str(), 0444), 0);
  ASSERT_EQ(::symlink("pipe", (disk / "DataFiles/link").c_str()), 0);
  ASSERT_EQ(::mkdir((disk / "DataFiles/folder").c_str(), 0755), 0);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", "a"));
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/ro.rec", "r"));
  ASSERT_EQ(::chmod((disk / "DataFiles/ro.rec").c_str(), 0444), 0);
  // The two regular files hold one byte each, since an opened file must also deliver a byte below;
  // opening alone is not enough to pass.
  const struct {
    const char *name;
    bool opens;
  } cases[] = {
      {"pipe", false}, {"readonly", false},  // opened for reading only, as the writer's end
      {"link", false}, {"folder", false},
      {"a.rec", true}, {"ro.rec", true},  // read-only: opened for reading
  };
  // Every name is tried twice, once directly and once right after a listing of its folder, so that
  // whatever a listing leaves behind cannot change which files open.
  for (bool listed : {false, true}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (listed ? ", just listed" : ""));
      // All results are gathered in `ok` and returned as the exit code, the one thing the parent
      // process looks at. Create is tried only on names that must not open: it would empty "a.rec"
      // and "ro.rec", and the second pass still has to read a byte from them. The change of folder
      // stays in the child, but what it does to the disk remains.
      EXPECT_EXIT(
          {
            ::alarm(5);
            bool ok = HDD_ChangeDir("/DataFiles");
            TYPE_FolderEntry e;
            if (listed) TAP_Hdd_FindFirst(&e, "rec");
            TYPE_File *f = TAP_Hdd_Fopen(c.name);
            char text[2] = {};
            ok = ok && (f != nullptr) == c.opens && (!f || TAP_Hdd_Fread(text, 1, 1, f) == 1);
            if (f) TAP_Hdd_Fclose(f);
            // Created, a FIFO or a folder stays what it is.
            ok = ok && (c.opens || TAP_Hdd_Create(c.name, ATTR_NORMAL) == 0);
            std::exit(ok ? 0 : 1);
          },
          ::testing::ExitedWithCode(0), "");
    }
  }
  // lstat looks at the name itself. The FIFO must have survived the attempts of the child
  // processes to create a file in its place.
  struct stat st;
  ASSERT_EQ(::lstat((disk / "DataFiles/pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(disk / "DataFiles/folder"));
}

// A folder link that leads back to the folder it is in, or to a folder on
// the way there, is not listed: nothing that walks the folders would ever
// end.  Links that lead elsewhere on the disk are listed as folders.
TEST_F(Disk, FolderLinksThatLeadBackAreNotListed) {
  std::filesystem::create_directories(disk / "DataFiles/A/B");
  std::filesystem::create_directories(disk / "MP3Files/M");
  // Each target counts from the folder that holds the link: "../../.." in "DataFiles/A/B" is the
  // root of the disk, "../../A" is the folder above, and "../../../MP3Files/M" leaves that branch
  // altogether.
  const struct {
    const char *link, *target;
  } links[] = {
      {"DataFiles/A/B/self", "."},
      {"DataFiles/A/B/up", ".."},
      {"DataFiles/A/B/top", "../../.."},
      {"DataFiles/A/B/again", "../../A"},
      {"DataFiles/A/B/music", "../../../MP3Files/M"},
      {"DataFiles/A/side", "../A/B"},  // into a folder below: no way back
      {"MP3Files/M/data", "../../DataFiles/A"},
  };
  for (const auto &l : links) ASSERT_EQ(::symlink(l.target, (disk / l.link).c_str()), 0) << l.link;
  // In "/MP3Files/M/data/B" nothing remains: "self", "up", "top" and "again" lead back as before,
  // and "music" now leads to "/MP3Files/M", which this path has already passed. Entered as
  // "/DataFiles/A/B", the same folder does list "music".
  const struct {
    const char *folder;
    std::vector<std::string> names;
  } cases[] = {
      {"/DataFiles/A/B", {"music:dir"}},
      {"/DataFiles/A", {"B:dir", "side:dir"}},
      // Reached through a link, the way back is the folders the path
      // passes: here "music" leads back to "/MP3Files/M", there "data" to
      // "/DataFiles/A".
      {"/MP3Files/M/data/B", {}},
      {"/DataFiles/A/B/music", {}},
      {"/MP3Files/M", {"data:dir"}},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(HDD_ChangeDir(c.folder)) << c.folder;
    EXPECT_EQ(listing(nullptr), c.names) << c.folder;
  }
}

// The file "a.rec" is followed through its renames by its content "A", so a rename that reports
// success but moves something else would show up.
TEST_F(Disk, RenameMovesWithinTheDiskButNeverOverwrites) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", "A"));
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/b.rec", "B"));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  // A taken name makes the rename fail and leaves both files as they were: the target keeps its
  // "B", and "a.rec" is still there for the next rename.
  EXPECT_EQ(TAP_Hdd_Rename("a.rec", "b.rec"), 0);
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/b.rec"), "B");
  EXPECT_EQ(TAP_Hdd_Rename("a.rec", "c.rec"), 1);
  EXPECT_EQ(TAP_Hdd_Exist("a.rec"), 0);
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/c.rec"), "A");
  ASSERT_TRUE(TAP_Hdd_Create("Sub", ATTR_FOLDER));
  EXPECT_EQ(TAP_Hdd_Rename("c.rec", "Sub/d.rec"), 1);
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Sub/d.rec"), "A");
  EXPECT_EQ(TAP_Hdd_Rename("missing", "e.rec"), 0);
  // From "/DataFiles" the new name climbs one level above the root. "b.rec" itself exists, so it
  // is the destination that makes this fail.
  EXPECT_EQ(TAP_Hdd_Rename("b.rec", "../../b.rec"), 0);
}

TEST_F(Disk, ListingFiltersFilesButReturnsEveryFolder) {
  // "rec" has no dot and therefore no extension, and "e.rec.del" ends in "del", so neither may
  // pass the filter "rec".
  for (const char *f : {"b.rec", "a.REC", "c.mpg", "d.avi", "rec", "e.rec.del", "f."})
    ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/" + f, "x"));
  for (const char *d : {"Z.avi", "Movies"})
    ASSERT_EQ(::mkdir((disk / "DataFiles/" + d).c_str(), 0755), 0);
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));

  EXPECT_EQ(listing("rec|mpg"), (std::vector<std::string>{"Movies:dir", "Z.avi:dir", "a.REC:file",
                                                          "b.rec:file", "c.mpg:file"}));
  // The three are "d.avi" and the two folders; "Movies" is included although its name has nothing
  // to do with the filter.
  EXPECT_EQ(listing("avi").size(), 3u);
  std::vector<std::string> all = {"Movies:dir",     "Z.avi:dir",  "a.REC:file",
                                  "b.rec:file",     "c.mpg:file", "d.avi:file",
                                  "e.rec.del:file", "f.:file",    "rec:file"};
  // An empty filter and a null one both mean no filter, and then files without an extension are
  // listed too.
  EXPECT_EQ(listing(""), all);
  EXPECT_EQ(listing(nullptr), all);

  // An empty folder: nothing found and the entry left alone.
  ASSERT_TRUE(HDD_ChangeDir("Movies"));
  // With nothing found, the entry is not written to. Callers must go by the count, since the entry
  // may still hold the data of an earlier listing.
  TYPE_FolderEntry e;
  std::strcpy(e.name, "untouched");
  EXPECT_EQ(TAP_Hdd_FindFirst(&e, ""), 0u);
  EXPECT_STREQ(e.name, "untouched");
  EXPECT_EQ(TAP_Hdd_FindNext(&e), 0u);
}

TEST_F(Disk, ListingOrderCanBeImposed) {
  for (const char *f : {"b.rec", "a.rec", "c.rec"})
    ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/" + f, "x"));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  // The function answers whether its first name comes before its second, so a > b lists the names
  // backwards.
  sim::disk::setOrder([](const std::string &a, const std::string &b) { return a > b; });
  EXPECT_EQ(listing("rec"), (std::vector<std::string>{"c.rec:file", "b.rec:file", "a.rec:file"}));
  // The order is not tied to one listing but holds for those that follow, until null brings back
  // the ascending order.
  sim::disk::setOrder(nullptr);
  EXPECT_EQ(listing("rec"), (std::vector<std::string>{"a.rec:file", "b.rec:file", "c.rec:file"}));
}

TEST_F(Disk, EntryCarriesSizeAndTimeOfLastChange) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 2012-03-04 05:06 UTC is MJD 55990.
  struct tm tm = {};
  // The fields of struct tm count years from 1900 and months from 0, so 112 and 2 stand for March
  // 2012.
  tm.tm_year = 112;
  tm.tm_mon = 2;
  tm.tm_mday = 4;
  tm.tm_hour = 5;
  tm.tm_min = 6;
  // The last second of the minute: the stamp below must still say minute 6, so seconds are dropped
  // and not rounded up.
  tm.tm_sec = 59;
  time_t t = ::timegm(&tm);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", "12345"));
  struct utimbuf ut = {t, t};
  ASSERT_EQ(::utime((disk / "DataFiles/a.rec").c_str(), &ut), 0);
  // A sparse file beyond 4 GB keeps its whole size.
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/big.rec", ""));
  // Extending the file sets its length without storing data, so the test needs no 5 GB of space.
  ASSERT_EQ(::truncate((disk / "DataFiles/big.rec").c_str(), 5000000000LL), 0);
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));

  TYPE_FolderEntry e;
  // The checks below rely on the name order of the listing: "a.rec" arrives first with 2 entries
  // counted, "big.rec" second with 1.
  ASSERT_EQ(TAP_Hdd_FindFirst(&e, "rec"), 2u);
  EXPECT_STREQ(e.name, "a.rec");
  EXPECT_EQ(e.attr, ATTR_NORMAL);
  EXPECT_EQ(e.size, 5u);
  // The day number sits in the upper 16 bits, the hour in the next 8 and the minute in the lowest
  // 8, which is what makes a plain compare of two stamps a compare of times.
  EXPECT_EQ(e.dateTime, (55990u << 16) | (5u << 8) | 6u);
  ASSERT_EQ(TAP_Hdd_FindNext(&e), 1u);
  EXPECT_STREQ(e.name, "big.rec");
  EXPECT_EQ(e.size, 5000000000ULL);

  TYPE_File *f = TAP_Hdd_Fopen("big.rec");
  ASSERT_NE(f, nullptr);
  // The length of an open file is a dword and keeps only the low 32 bits: 5000000000 - 4294967296
  // = 705032704. The whole size of a large file has to come from its folder entry.
  EXPECT_EQ(TAP_Hdd_Flen(f), static_cast<dword>(5000000000ULL));
  TAP_Hdd_Fclose(f);
}

TEST_F(Disk, DateTimeOrdersByTimeAsUnsigned) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // Each step changes a different field (minute, hour, day, year), so a
  // wrong field order misorders them; the names run against the times.
  const time_t base = 1330837560;  // 2012-03-04 05:06 UTC
  // In turn: 05:06, 05:07, 06:06, 23:59, then 00:06 of the next day and a day 400 days on. From
  // 23:59 to 00:06 both hour and minute fall while the day rises, so the order holds only if the
  // day outweighs them.
  std::vector<time_t> times = {base,
                               base + 60,
                               base + 3600,
                               base + 18 * 3600 + 53 * 60,
                               base + 19 * 3600,
                               base + 400LL * 86400};
  // The earliest time gets the name that sorts last. A listing in name order thus yields falling
  // stamps, and the names cannot make a wrong stamp look right.
  std::vector<std::string> names = {"f5", "f4", "f3", "f2", "f1", "f0"};
  for (size_t i = 0; i < times.size(); i++) {
    ASSERT_TRUE(kltest::writeFile(disk / names[i], ""));
    struct utimbuf ut = {times[i], times[i]};
    ASSERT_EQ(::utime((disk / names[i]).c_str(), &ut), 0);
  }
  TYPE_FolderEntry e;
  std::vector<dword> stamps;  // in name order: latest first
  // The files lie in the root among the disk's own folders, so only names that begin with "f" are
  // collected.
  for (dword more = TAP_Hdd_FindFirst(&e, nullptr); more; more = TAP_Hdd_FindNext(&e))
    if (e.name[0] == 'f') stamps.push_back(e.dateTime);
  ASSERT_EQ(stamps.size(), times.size());
  for (size_t i = 1; i < stamps.size(); i++) EXPECT_GT(stamps[i - 1], stamps[i]) << i;
  // Dates of this century have the top bit set: only an unsigned compare
  // orders them against older ones.
  EXPECT_NE(stamps.back() & 0x80000000u, 0u);
}

TEST_F(Disk, ChangeDirTakesAbsoluteAndRelativePaths) {
  ASSERT_EQ(::mkdir((disk / "ProgramFiles/Settings").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((disk / "ProgramFiles/Settings/Kinolane").c_str(), 0755), 0);
  EXPECT_EQ(currentDir(), "/");
  // Each case starts where the one before it ended, so the rows cannot be reordered. A failed
  // change leaves the folder alone: after "Missing" the test is still in "/ProgramFiles/Settings",
  // and "./Kinolane/" continues from there.
  struct Case {
    const char *dir;
    int result;
    const char *after;
  } cases[] = {
      {"/ProgramFiles", 1, "/ProgramFiles"},
      {"Settings/Kinolane", 1, "/ProgramFiles/Settings/Kinolane"},
      {"..", 1, "/ProgramFiles/Settings"},
      {"Missing", 0, "/ProgramFiles/Settings"},
      {"/DataFiles/Movies", 0, "/ProgramFiles/Settings"},
      {"./Kinolane/", 1, "/ProgramFiles/Settings/Kinolane"},
      {"/", 1, "/"},
      {"..", 0, "/"},
      {"", 0, "/"},
      {"/DataFiles//", 1, "/DataFiles"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(HDD_ChangeDir(c.dir), c.result) << c.dir;
    EXPECT_EQ(currentDir(), c.after) << c.dir;
  }
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/file", ""));
  // The last row left the test in "/DataFiles", so the name does exist; it fails for being a file.
  EXPECT_EQ(HDD_ChangeDir("file"), 0);
}

// The folders come back last in, first out, and a pop with nothing saved keeps the current folder
// instead of going to the root.
TEST_F(Disk, PushAndPopRestoreFolders) {
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  HDD_TAP_PushDir();
  ASSERT_TRUE(HDD_ChangeDir("/MP3Files"));
  HDD_TAP_PushDir();
  ASSERT_TRUE(HDD_ChangeDir("/"));
  HDD_TAP_PopDir();
  EXPECT_EQ(currentDir(), "/MP3Files");
  HDD_TAP_PopDir();
  EXPECT_EQ(currentDir(), "/DataFiles");
  HDD_TAP_PopDir();  // empty stack
  EXPECT_EQ(currentDir(), "/DataFiles");
  // Pushes beyond 16 are dropped: the 16 saved folders come back in order.
  for (int i = 0; i < 20; i++) {
    // Even rounds save "/MP3Files" and odd ones "/MediaFiles", so the pops below, counted down
    // from 15, must begin with "/MediaFiles".
    HDD_ChangeDir(i % 2 ? "/MediaFiles" : "/MP3Files");
    HDD_TAP_PushDir();
  }
  // Moving to a folder that was never saved makes sure that the first pop has to change something.
  HDD_ChangeDir("/");
  for (int i = 15; i >= 0; i--) {
    HDD_TAP_PopDir();
    EXPECT_EQ(currentDir(), i % 2 ? "/MediaFiles" : "/MP3Files") << i;
  }
}

TEST_F(Disk, NothingLeavesTheDiskFolder) {
  kltest::TempDir outside;
  ASSERT_TRUE(kltest::writeFile(outside / "secret", "s"));
  ASSERT_EQ(::symlink(outside.path().c_str(), (disk / "DataFiles/out").c_str()), 0);
  // The target does not exist yet. Creating a file by this name would make one outside the disk if
  // the link were followed, which the check on "new" further down would notice.
  ASSERT_EQ(::symlink((outside / "new").c_str(), (disk / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("DataFiles", (disk / "inside").c_str()), 0);

  // An empty string means refused; otherwise the result is the path on the disk with its dots
  // worked out. The files need not exist, as "/DataFiles/b" shows, and a link that stays inside
  // keeps its own name, as in "/inside/x.rec".
  EXPECT_EQ(sim::disk::resolve("/.."), "");
  EXPECT_EQ(sim::disk::resolve("../x"), "");
  EXPECT_EQ(sim::disk::resolve("/DataFiles/../../x"), "");
  EXPECT_EQ(sim::disk::resolve("/DataFiles/./a/../b"), "/DataFiles/b");
  EXPECT_EQ(sim::disk::resolve("/DataFiles/out/secret"), "");
  EXPECT_EQ(sim::disk::resolve("/inside/x.rec"), "/inside/x.rec");

  EXPECT_EQ(HDD_ChangeDir(".."), 0);
  EXPECT_EQ(HDD_ChangeDir("/DataFiles/out"), 0);
  EXPECT_EQ(TAP_Hdd_Fopen("DataFiles/out/secret"), nullptr);
  EXPECT_EQ(TAP_Hdd_Exist("DataFiles/out/secret"), 0);
  EXPECT_EQ(TAP_Hdd_Create("DataFiles/out/new", ATTR_NORMAL), 0);
  EXPECT_EQ(TAP_Hdd_Create("dangling", ATTR_NORMAL), 0);
  EXPECT_EQ(TAP_Hdd_Delete("DataFiles/out/secret"), 0);
  EXPECT_EQ(TAP_Hdd_Rename("DataFiles/out/secret", "stolen"), 0);
  dword inode;
  int64_t size;
  EXPECT_EQ(HDD_GetFileSizeAndInode("/DataFiles/out", "secret", &inode, &size), 0);
  EXPECT_EQ(kltest::readFile(outside / "secret"), "s");
  // Two of the creations above lead to this one outside file, through the folder link and through
  // the dangling link. Neither may have made it.
  EXPECT_NE(::access((outside / "new").c_str(), F_OK), 0);

  // A link that leads outside is not listed; one that stays inside is.
  ASSERT_TRUE(HDD_ChangeDir("/"));
  std::vector<std::string> names = listing(nullptr);
  EXPECT_EQ(std::count(names.begin(), names.end(), "inside:dir"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "dangling:file"), 0);
  ASSERT_TRUE(HDD_ChangeDir("DataFiles"));
  // The link "out" is the only thing in the folder, so with that link hidden the listing is empty.
  EXPECT_TRUE(listing(nullptr).empty());
}

// A recording grows where the firmware made it and nowhere else: once its
// file has been replaced by a link to a file outside the disk, the slot
// writes nothing through it.
TEST_F(Disk, ARecordingGrowsOnTheDiskOnly) {
  kltest::TempDir outside;
  ASSERT_TRUE(kltest::writeFile(outside / "precious", "precious"));
  std::string error;
  ASSERT_TRUE(sim::player::record(0, "/DataFiles/News.rec", 30, error)) << error;
  // The recording grows by one block with each step of the clock, so two steps give the two blocks
  // checked below.
  sim::advanceClock(2);
  struct stat st;
  ASSERT_EQ(::stat((disk / "DataFiles/News.rec").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2 * (off_t)sim::player::kBlockBytes);
  // The recording is still running when its file is swapped for the link, so the next two steps of
  // the clock would each have a block to write.
  ASSERT_EQ(::unlink((disk / "DataFiles/News.rec").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "precious").c_str(), (disk / "DataFiles/News.rec").c_str()), 0);
  sim::advanceClock(2);
  EXPECT_EQ(kltest::readFile(outside / "precious"), "precious");
}

// Every way out of the disk folder, each tried by every operation that takes
// a name, with openat2 and with the walk of kernels without it; links that
// stay inside work as their targets.
class Escapes : public Disk, public ::testing::WithParamInterface<bool> {};

TEST_P(Escapes, AreRefusedByEveryOperation) {
  // Selects one of the two ways to look up a path before any name is used. Both must give the same
  // results in every table below.
  sim::disk::useOpenat2(GetParam());
  kltest::TempDir outside;
  ASSERT_TRUE(kltest::writeFile(outside / "secret", "s"));
  ASSERT_EQ(::mkdir((outside / "dir").c_str(), 0755), 0);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/in.rec", "in"));
  // A null target stands for an absolute path, which depends on the temporary folders and is
  // filled in by the loop that makes the links.
  const struct {
    const char *link, *target;
  } links[] = {
      {"DataFiles/up", "../.."},                        // relative, climbs out
      {"DataFiles/abs", nullptr},                       // absolute, outside
      {"DataFiles/file", nullptr},                      // a file outside
      {"DataFiles/loop", "loop"},                       // a link to itself
      {"DataFiles/inAbs", nullptr},                     // absolute, back inside
      {"DataFiles/Sub", "../MP3Files"},                 // relative, stays inside
      {"DataFiles/chain", "Sub/../../DataFiles/up/x"},  // a chain that ends outside
  };
  const std::string absOut = outside.path(), fileOut = outside / "secret";
  const std::string inAbs = disk / "DataFiles/in.rec";
  for (const auto &l : links) {
    std::string target = l.target ? l.target : "";
    if (!l.target) {
      std::string n = l.link;
      target = n == "DataFiles/abs" ? absOut : n == "DataFiles/file" ? fileOut : inAbs;
    }
    ASSERT_EQ(::symlink(target.c_str(), (disk / l.link).c_str()), 0) << l.link;
  }
  // Both temporary folders have the same parent, which "up" leads to.
  ASSERT_EQ(outside.path().substr(0, outside.path().rfind('/')),
            disk.path().substr(0, disk.path().rfind('/')));
  // This spells the way to the outside folder by way of the link "up". The assertion above makes
  // sure that the path really leads to it, so the refusal below cannot come from a file that is
  // merely missing.
  const std::string viaUp = "/DataFiles/up" + outside.path().substr(outside.path().rfind('/'));
  // The same text as in "DataFiles/in.rec", so that every name marked as inside can be checked
  // against "in", whichever of the two files it reaches.
  ASSERT_TRUE(kltest::writeFile(disk / "MP3Files/in.rec", "in"));

  const struct {
    const char *name;
    bool inside;  // names a file of the disk
  } cases[] = {
      {"up", false},
      {"/DataFiles/abs/secret", false},
      {"/DataFiles/file", false},
      {"/DataFiles/loop", false},
      {"/DataFiles/chain", false},
      {"/../secret", false},
      {"DataFiles/../../secret", false},
      {"/DataFiles/inAbs", true},
      {"/DataFiles/Sub/in.rec", true},
      {"/DataFiles/./in.rec", true},
  };
  dword inode;
  int64_t size;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // "up" is only a key in the table: its full path contains the name of a temporary folder and
    // is known only at run time.
    std::string name = std::string(c.name) == "up" ? viaUp + "/secret" : c.name;
    // Each case starts from the root again, which gives relative names such as
    // "DataFiles/../../secret" a fixed starting point.
    ASSERT_TRUE(HDD_ChangeDir("/"));
    EXPECT_EQ(sim::disk::resolve(name).empty(), !c.inside);
    EXPECT_EQ(TAP_Hdd_Exist(name.c_str()), c.inside ? 1 : 0);
    TYPE_File *f = TAP_Hdd_Fopen(name.c_str());
    EXPECT_EQ(f != nullptr, c.inside);
    if (f) {
      char text[3] = {};
      EXPECT_EQ(TAP_Hdd_Fread(text, 1, 2, f), 2u);
      EXPECT_STREQ(text, "in");
      TAP_Hdd_Fclose(f);
    }
    EXPECT_EQ(HDD_GetFileSizeAndInode("/", name.c_str(), &inode, &size), c.inside ? 1 : 0);
    // This fails for every row: the outside names are refused, and the inside ones are files and
    // not folders. The same goes for the creation below, which uses the name as if it were a
    // folder.
    EXPECT_EQ(HDD_ChangeDir(name.c_str()), 0);
    EXPECT_EQ(TAP_Hdd_Create((name + "/new").c_str(), ATTR_NORMAL), 0);
  }
  // The listing shows the links that lead to a file or folder of the disk.
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  std::vector<std::string> names = listing(nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"Sub:dir", "in.rec:file", "inAbs:file"}));
  ASSERT_TRUE(HDD_ChangeDir("Sub"));
  // The current folder keeps the path by which it was entered, with the name of the link, and not
  // the "/MP3Files" that the link leads to.
  EXPECT_EQ(currentDir(), "/DataFiles/Sub");
  EXPECT_EQ(kltest::readFile(outside / "secret"), "s");
  EXPECT_NE(::access((outside / "new").c_str(), F_OK), 0);
  EXPECT_NE(::access((outside / "dir/new").c_str(), F_OK), 0);
}
// The same links met as names in the current folder.
TEST_P(Escapes, AreRefusedInTheCurrentFolder) {
  sim::disk::useOpenat2(GetParam());
  kltest::TempDir outside;
  ASSERT_TRUE(kltest::writeFile(outside / "secret", "s"));
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/in.rec", "in"));
  // "up" climbs from "DataFiles" to the folder that holds the disk and goes down into the outside
  // folder from there, so it is a relative link to an actual file.
  const struct {
    const char *link;
    std::string target;
  } links[] = {
      {"DataFiles/abs", outside.path()},
      {"DataFiles/file", outside / "secret"},
      {"DataFiles/up", "../../" + outside.path().substr(outside.path().rfind('/') + 1) + "/secret"},
      {"DataFiles/loop", "loop"},
      {"DataFiles/inAbs", disk / "DataFiles/in.rec"},
      {"DataFiles/inRel", "../DataFiles/in.rec"},
  };
  for (const auto &l : links)
    ASSERT_EQ(::symlink(l.target.c_str(), (disk / l.link).c_str()), 0) << l.link;
  const struct {
    const char *name;
    bool inside;
  } cases[] = {{"abs", false},  {"file", false}, {"up", false},   {"loop", false},
               {"inAbs", true}, {"inRel", true}, {"in.rec", true}};
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  dword inode;
  int64_t size;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TAP_Hdd_Exist(c.name), c.inside ? 1 : 0);
    TYPE_File *f = TAP_Hdd_Fopen(c.name);
    EXPECT_EQ(f != nullptr, c.inside);
    if (f) {
      char text[3] = {};
      EXPECT_EQ(TAP_Hdd_Fread(text, 1, 2, f), 2u);
      EXPECT_STREQ(text, "in");
      // Writing has to work through the links that stay inside as well. "inAbs", "inRel" and
      // "in.rec" are all the same file, so its text is put back afterwards for the next case to
      // read.
      EXPECT_EQ(TAP_Hdd_Fwrite("IN", 1, 2, f), 2u);
      TAP_Hdd_Fclose(f);
      ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/in.rec", "in"));
    }
    // A null folder means the current one, so the name is taken just as the calls above take it.
    EXPECT_EQ(HDD_GetFileSizeAndInode(nullptr, c.name, &inode, &size), c.inside ? 1 : 0);
  }
  EXPECT_EQ(kltest::readFile(outside / "secret"), "s");
}

// Runs each of the tests above twice, and the suffix shows in the test's name which of the two
// lookups failed.
INSTANTIATE_TEST_SUITE_P(Disk, Escapes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &p) {
                           return p.param ? "Openat2" : "ComponentWalk";
                         });

// A name in the current folder is opened in the folder that has the
// current folder's path at that moment, whatever became of the folder that
// had the path when it became current: renamed away and made anew, or
// replaced by a link that leads out of the disk.
class CurrentFolder : public Disk {
 protected:
  // A replacement must move the folder to "Old" and put something else at its path. Unless it
  // leads out of the disk, that is a new folder with just an "a.rec" that reads "new".
  struct Replacement {
    const char *how;
    std::function<void(const std::string &box)> replace;
    bool leaves;  // the path then leads out of the disk
  };

  // Opens "a.rec" before and after the path is given to another folder. The text tells the two
  // apart: "old" would mean that the call still used the folder that was moved away.
  void expectNamesFollowThePath(const std::vector<Replacement> &cases) {
    int n = 0;
    for (const auto &c : cases) {
      SCOPED_TRACE(c.how);
      // Every case has a folder name of its own, Box0, Box1 and so on, because the replacement
      // stays behind at its path when the case is done.
      const std::string box = "Box" + std::to_string(n++);
      ASSERT_EQ(::mkdir((data + "/" + box).c_str(), 0755), 0);
      ASSERT_TRUE(kltest::writeFile(data + "/" + box + "/a.rec", "old"));
      ASSERT_TRUE(HDD_ChangeDir(("/DataFiles/" + box).c_str()));
      // Opening the name once before the change matters: anything remembered about the folder is
      // then in place when the folder is replaced.
      TYPE_File *f = TAP_Hdd_Fopen("a.rec");
      ASSERT_NE(f, nullptr);
      TAP_Hdd_Fclose(f);
      // A fatal check that fails in the callback ends only the callback; the checks after it still
      // run and may then fail as a consequence.
      c.replace(box);
      f = TAP_Hdd_Fopen("a.rec");
      EXPECT_EQ(f != nullptr, !c.leaves);
      if (f) {
        char text[4] = {};
        EXPECT_EQ(TAP_Hdd_Fread(text, 1, 3, f), 3u);
        EXPECT_STREQ(text, "new");
        TAP_Hdd_Fclose(f);
      }
      EXPECT_EQ(listing(nullptr).size(), c.leaves ? 0u : 1u);
      std::error_code ec;
      // The next case moves its folder to the same name "Old", which has to be free by then
      // because a rename does not overwrite.
      std::filesystem::remove_all(data + "/Old", ec);
      ASSERT_FALSE(ec);
    }
  }

  // The path can be built here because the members of a base class are constructed before those of
  // the class derived from it.
  const std::string data = disk / "DataFiles";
};

TEST_F(CurrentFolder, NamesFollowItsPath) {
  kltest::TempDir outside;
  // A file of the same name waits outside the disk, so following the link would succeed and be
  // noticed, where an empty folder would fail for the wrong reason.
  ASSERT_TRUE(kltest::writeFile(outside / "a.rec", "out"));
  expectNamesFollowThePath({
      {"through the disk's file operations",
       [&](const std::string &box) {
         // The change goes through the kit's own calls, and the new folder must count at once,
         // without a step of the clock.
         ASSERT_TRUE(TAP_Hdd_Rename(("/DataFiles/" + box).c_str(), "/DataFiles/Old"));
         ASSERT_TRUE(TAP_Hdd_Create(("/DataFiles/" + box).c_str(), ATTR_FOLDER));
         ASSERT_TRUE(kltest::writeFile(data + "/" + box + "/a.rec", "new"));
       },
       false},
      {"by another program, a tick later",
       [&](const std::string &box) {
         ASSERT_EQ(::rename((data + "/" + box).c_str(), (data + "/Old").c_str()), 0);
         ASSERT_EQ(::mkdir((data + "/" + box).c_str(), 0755), 0);
         ASSERT_TRUE(kltest::writeFile(data + "/" + box + "/a.rec", "new"));
         // The host calls above bypass the kit, so the change is expected to show only after the
         // clock has moved on by a tick.
         sim::advanceClock(1);
       },
       false},
      {"by a link out, a tick later",
       [&](const std::string &box) {
         ASSERT_EQ(::rename((data + "/" + box).c_str(), (data + "/Old").c_str()), 0);
         ASSERT_EQ(::symlink(outside.path().c_str(), (data + "/" + box).c_str()), 0);
         sim::advanceClock(1);
       },
       true},
  });
  EXPECT_EQ(kltest::readFile(outside / "a.rec"), "out");
}

// The same when the receiver's shell replaces the folder (a sandbox of its
// own: not under qemu-user).
TEST_F(CurrentFolder, NamesFollowItsPathAfterTheShell) {
  expectNamesFollowThePath({
      {"by the receiver's shell",
       [&](const std::string &box) {
         // The command names the folder by its path on the receiver, "/mnt/hd", and not by the
         // host's. Its steps are joined by &&, so the first that fails gives the nonzero status
         // checked below. No tick passes before the name is used again.
         const std::string command = "cd /mnt/hd/DataFiles && mv " + box + " Old && mkdir " + box +
                                     " && printf new > " + box + "/a.rec";
         ASSERT_EQ(std::system(command.c_str()), 0);
       },
       false},
  });
}

// A file's inode and size right after a listing are what the file has then,
// whatever changed it since the listing.
TEST_F(Disk, SizeAfterAListingFollowsTheFile) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", "abc"));
  const std::string host = disk / "DataFiles/a.rec";
  // The changes build on each other: 3 bytes at first, 4 after the appended "d", 6 after the shell
  // adds "x" and a newline, then 9024. The rename must come last, since it takes away the file the
  // others need.
  const struct {
    const char *how;
    std::function<void()> grow;
  } changes[] = {
      {"unchanged", [] {}},
      {"through the disk's file operations",
       [] {
         TYPE_File *f = TAP_Hdd_Fopen("a.rec");
         ASSERT_NE(f, nullptr);
         ASSERT_EQ(TAP_Hdd_Fseek(f, 0, SEEK_END_TAP), 3u);
         ASSERT_EQ(TAP_Hdd_Fwrite("d", 1, 1, f), 1u);
         TAP_Hdd_Fclose(f);
       }},
      {"by the receiver's shell", [] { ASSERT_EQ(std::system("echo x >> a.rec"), 0); }},
      {"by another program, a tick later",
       [&] {
         ASSERT_EQ(::truncate(host.c_str(), 9024), 0);
         sim::advanceClock(1);
       }},
      {"renamed away", [] { ASSERT_TRUE(TAP_Hdd_Rename("a.rec", "b.rec")); }},
  };
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  for (const auto &c : changes) {
    SCOPED_TRACE(c.how);
    // A fresh listing comes before every change, so that there is always an earlier size that a
    // wrong answer could repeat.
    ASSERT_FALSE(listing("rec").empty());
    c.grow();
    struct stat st;
    // The host is asked after the change, so the expected values are never written down here, and
    // a missing file turns into an expected failure.
    const bool present = ::stat(host.c_str(), &st) == 0;
    dword inode = 0;
    int64_t size = 0;
    EXPECT_EQ(HDD_GetFileSizeAndInode("/DataFiles", "a.rec", &inode, &size), present ? 1 : 0);
    if (!present) break;
    EXPECT_EQ(size, st.st_size);
    EXPECT_EQ(inode, static_cast<dword>(st.st_ino));
  }
}

TEST_F(Disk, SizeAndInodeAreThoseOfTheFile) {
  ASSERT_EQ(::mkdir((disk / "DataFiles/Movies").c_str(), 0755), 0);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Movies/a.rec", "abc"));
  // Six billion bytes do not fit in 32 bits, so the size has to pass through the call in its full
  // 64-bit width.
  ASSERT_EQ(::truncate((disk / "DataFiles/Movies/a.rec").c_str(), 6000000000LL), 0);
  struct stat st;
  ASSERT_EQ(::stat((disk / "DataFiles/Movies/a.rec").c_str(), &st), 0);

  // The folder is a disk path whatever the current folder is.
  ASSERT_TRUE(HDD_ChangeDir("/MP3Files"));
  dword inode = 0;
  int64_t size = 0;
  ASSERT_EQ(HDD_GetFileSizeAndInode("/DataFiles/Movies", "a.rec", &inode, &size), 1);
  EXPECT_EQ(inode, static_cast<dword>(st.st_ino));
  EXPECT_EQ(size, 6000000000LL);

  // A relative folder is taken from the current one.
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  // Cleared so that the value left by the previous call cannot satisfy the check that follows.
  inode = 0;
  ASSERT_EQ(HDD_GetFileSizeAndInode("Movies", "a.rec", &inode, &size), 1);
  EXPECT_EQ(inode, static_cast<dword>(st.st_ino));

  // Arbitrary values that have to survive both failures: the call leaves its results untouched
  // when the name is missing or, as with "Movies", belongs to a folder.
  inode = 7;
  size = 8;
  EXPECT_EQ(HDD_GetFileSizeAndInode("/DataFiles", "missing.rec", &inode, &size), 0);
  EXPECT_EQ(HDD_GetFileSizeAndInode("/DataFiles", "Movies", &inode, &size), 0);
  EXPECT_EQ(inode, 7u);
  EXPECT_EQ(size, 8);
}

TEST_F(Disk, AbsolutePathOfOpenAndPlayingFiles) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a b.rec", ""));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  TYPE_File *f = TAP_Hdd_Fopen("a b.rec");
  ASSERT_NE(f, nullptr);
  char path[KIT_PATH_SIZE];
  // The record's name field holds "a b.rec" alone, yet the path includes the folder the file was
  // opened in. The blank is kept as it is, so a caller that puts the path into a shell command has
  // to quote it.
  ASSERT_EQ(HDD_GetAbsolutePathByTypeFile(f, path), 1);
  EXPECT_STREQ(path, "/mnt/hd/DataFiles/a b.rec");
  TAP_Hdd_Fclose(f);

  TYPE_File playing;
  // A record for a file being played is filled in from its disk path and never goes through
  // TAP_Hdd_Fopen, but the path lookup must recognise it all the same.
  sim::disk::fillPlayingFile(&playing, "/MediaFiles/Film.avi");
  EXPECT_STREQ(playing.name, "Film.avi");
  ASSERT_EQ(HDD_GetAbsolutePathByTypeFile(&playing, path), 1);
  EXPECT_STREQ(path, "/mnt/hd/MediaFiles/Film.avi");

  TYPE_File stranger = {};
  // A record that belongs to no file gives 0 and an empty path, so the path found before it does
  // not linger in the buffer.
  EXPECT_EQ(HDD_GetAbsolutePathByTypeFile(&stranger, path), 0);
  EXPECT_STREQ(path, "");
}

TEST_F(Disk, DiskSizesComeFromTheFileSystem) {
  dword total = TAP_Hdd_TotalSize(), free = TAP_Hdd_FreeSize();
  // The numbers depend on the machine that runs the test, so only their relation is checked.
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
}

// The extension keeps its dot and its case, and a final ".del" belongs to neither base nor
// extension but is reported through isDel. An index of 0 means that the name has none.
struct NameCase {
  const char *name;
  const char *base, *ext;
  int index, isRec, isDel;
  const char *inf;  // side-file name built from the components
};

class NameComponents : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameComponents, SplitAndRejoin) {
  const NameCase &c = GetParam();
  char base[TAP_MAX_NAME], ext[TAP_MAX_NAME];
  // None of the expected values is -1, so a result that the call fails to set is noticed.
  int index = -1, isRec = -1, isDel = -1;
  SeparateFileNameComponents(c.name, base, ext, &index, &isRec, &isDel);
  EXPECT_STREQ(base, c.base);
  EXPECT_STREQ(ext, c.ext);
  EXPECT_EQ(index, c.index);
  EXPECT_EQ(isRec, c.isRec);
  EXPECT_EQ(isDel, c.isDel);
  char inf[TAP_MAX_NAME * 3];
  // The side file's name puts ".inf" after the extension but before ".del": "Film-9.mpg.del"
  // splits into "Film", 9, ".mpg" and the mark, and becomes "Film-9.mpg.inf.del".
  const char *del = isDel ? ".del" : "";
  if (index)
    std::snprintf(inf, sizeof inf, "%s-%d%s.inf%s", base, index, ext, del);
  else
    std::snprintf(inf, sizeof inf, "%s%s.inf%s", base, ext, del);
  EXPECT_STREQ(inf, c.inf);
}

// The rows mark the limits of an index: "-2" and "-9" count, while "-10" and "-0" stay part of the
// base, as does "-3" when nothing stands before it. Only the last extension is split off, so
// "Film.rec.nav" is no recording.
INSTANTIATE_TEST_SUITE_P(
    Kit, NameComponents,
    ::testing::Values(NameCase{"Film.rec", "Film", ".rec", 0, 1, 0, "Film.rec.inf"},
                      NameCase{"Film.rec.del", "Film", ".rec", 0, 1, 1, "Film.rec.inf.del"},
                      NameCase{"Film-2.rec", "Film", ".rec", 2, 1, 0, "Film-2.rec.inf"},
                      NameCase{"Film-9.mpg.del", "Film", ".mpg", 9, 1, 1, "Film-9.mpg.inf.del"},
                      NameCase{"Film-10.rec", "Film-10", ".rec", 0, 1, 0, "Film-10.rec.inf"},
                      NameCase{"Film-0.rec", "Film-0", ".rec", 0, 1, 0, "Film-0.rec.inf"},
                      NameCase{"-3.rec", "-3", ".rec", 0, 1, 0, "-3.rec.inf"},
                      NameCase{"a.b-4.avi", "a.b", ".avi", 4, 0, 0, "a.b-4.avi.inf"},
                      NameCase{"Film.REC", "Film", ".REC", 0, 1, 0, "Film.REC.inf"},
                      NameCase{"Film.rec.nav", "Film.rec", ".nav", 0, 0, 0, "Film.rec.nav.inf"},
                      NameCase{"Notes-5", "Notes", "", 5, 0, 0, "Notes-5.inf"},
                      NameCase{"x.del", "x", "", 0, 0, 1, "x.inf.del"}),
    [](const ::testing::TestParamInfo<NameCase> &info) {
      // The name with every character that a test name cannot hold as "_".
      std::string n = info.param.name;
      // Test names must also be unique within the suite, so a new row may not differ from another
      // in punctuation alone. The cast is needed because isalnum is undefined for negative values.
      for (char &ch : n)
        if (!std::isalnum((unsigned char)ch)) ch = '_';
      return n;
    });

TEST_F(Disk, UniqueNamesCountUpBeforeTheExtension) {
  for (const char *f : {"Film.rec", "Film-2.rec", "Film.rec.del", "Show-3.rec", "Plain"})
    ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/" + std::string(f), ""));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  // A taken name gets the first free index from 2 up, so "Show-3.rec" becomes "Show-2.rec". Names
  // are compared whole: "Film-2.rec" does not block "Film-2.rec.del". The call changes only the
  // buffer and creates no file, which is why two rows can both end in "Film-3.rec".
  struct {
    const char *in, *out;
  } cases[] = {
      {"Free.rec", "Free.rec"},
      {"Film.rec", "Film-3.rec"},    // Film-2.rec is taken
      {"Film-2.rec", "Film-3.rec"},  // the index is replaced, not extended
      {"Film.rec.del", "Film-2.rec.del"},
      {"Show-3.rec", "Show-2.rec"},  // the first free index
      {"Plain", "Plain-2"},
  };
  for (const auto &c : cases) {
    char name[TAP_MAX_NAME];
    std::snprintf(name, sizeof name, "%s", c.in);
    MakeUniqueFileName(name);
    EXPECT_STREQ(name, c.out) << c.in;
  }
}

TEST_F(Disk, UniqueNameStillFitsTheBuffer) {
  // With ".rec" added the name has TAP_MAX_NAME - 1 characters, the longest that fits with its
  // terminator.
  std::string longName(TAP_MAX_NAME - 5, 'x');
  longName += ".rec";
  ASSERT_TRUE(kltest::writeFile(disk / longName, ""));
  char name[TAP_MAX_NAME];
  std::snprintf(name, sizeof name, "%s", longName.c_str());
  MakeUniqueFileName(name);
  // The length is unchanged although "-2" was added, so the base has lost two of its characters to
  // make room. The extension stays whole, as the last six characters below show.
  EXPECT_EQ(std::strlen(name), TAP_MAX_NAME - 1u);
  EXPECT_STREQ(name + TAP_MAX_NAME - 7, "-2.rec");
  EXPECT_EQ(TAP_Hdd_Exist(name), 0);
}

TEST_F(Disk, InvalidNameIsRepairedOnDisk) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a\tb.rec", "1"));
  // The repaired form of the first name is already taken by another file, so replacing the tab is
  // not enough and an index has to be added.
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a_b.rec", "2"));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  char name[TAP_MAX_NAME] = "a\tb.rec";
  // The result is the caller's own buffer, rewritten in place, so the call can stand directly in
  // an expression.
  EXPECT_EQ(FixInvalidFileName(name), name);
  EXPECT_STREQ(name, "a_b-2.rec");
  // The content "1" shows that the file itself was renamed along with the text in the buffer, and
  // that the "a_b.rec" already there was not overwritten.
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/a_b-2.rec"), "1");
  EXPECT_EQ(TAP_Hdd_Exist("a\tb.rec"), 0);

  char good[TAP_MAX_NAME] = "a_b.rec";
  // A valid name stays as it is even though a file of that name exists: it is that file's own name
  // and needs no index.
  FixInvalidFileName(good);
  EXPECT_STREQ(good, "a_b.rec");
}

}  // namespace
