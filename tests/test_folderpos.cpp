// Folder positions, the breadth-first walk of a subtree and the play-all
// list it leaves: the line of the folder just left in its parent's view,
// locally and in a peer catalogue, the order and folder table of the walk,
// its limits, the "(DEC)" names, and which files the play-all list takes.
// Each case builds the few files it needs on a fresh disk and calls the
// catalogue code directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "osd/osd.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/recinfo.h"
#include "support/catalogue.h"
#include "support/disk.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

using kltest::catalogue;
using kltest::listInOrder;
using kltest::makeFile;
using kltest::makeFolder;

class FolderPos : public kltest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    sortbydate = 1;
    fccount = 0;
    folnum = -1;
  }
  void lock(const std::string &diskPath, int crypt) {
    sim::RecInfoFile inf;
    inf.crypt = crypt;
    ASSERT_TRUE(sim::writeRecInfo(sim::hostPath(diskPath + ".inf"), inf));
  }

  // Empties the catalogue first, so that a second walk in the same test starts from nothing. The
  // result is that of FilesToArray: 1 for a walk that ran, 0 when the start folder cannot be
  // entered.
  static int walk(int area, const char *start) {
    fccount = 0;
    folnum = -1;
    return FilesToArray(area, start);
  }

  static std::vector<std::string> playList() {
    std::vector<std::string> out;
    char folder[LIST_PATH_SIZE];
    for (int i = 0; i < filesinfolder; i++)
      out.push_back(std::string(PlayListFolderOf(&PlayList[i], folder)) + "/" +
                    PlayList[i].fileName);
    return out;
  }

  // Appends a record to the catalogue by hand, as a peer's index holds it.
  static void record(const char *folder, const char *name, dword kind) {
    int f = -1;
    for (int i = 0; i <= folnum; i++)
      if (kltest::catalogueFolder(i) == folder) f = i;
    if (f < 0) f = AddCatalogueFolder(folder);
    FileEntry &r = FileinList[fccount++];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.folderIndex = f;
    r.kind = kind;
  }
};

// ---- Positions ----------------------------------------------------------------

TEST_F(FolderPos, PosofFolderCountsTheSiblingsInTheOrderOfTheView) {
  const struct {
    std::vector<std::string> folders;  // sub-folders of the parent, in listing order
    const char *parent;
    int sortbydate;
    const char *path;
    int line;
  } cases[] = {
      {{"C", "A", "B"}, "/DataFiles", 0, "/DataFiles/B", 1},
      {{"C", "A", "B"}, "/DataFiles", 1, "/DataFiles/B", 2},
      {{"C", "A", "B"}, "/DataFiles", 5, "/DataFiles/B", 2},      // no sort: as listed
      {{"C", "A", "B"}, "/DataFiles/X", 0, "/DataFiles/X/B", 2},  // after the parent line
      {{"C", "A", "B"}, "/DataFiles/X", 1, "/DataFiles/X/C", 1},
      {{"Duplink", "A", "B"}, "/MediaFiles", 1, "/MediaFiles/B", 1},  // never listed
      {{"b", "A", "a"}, "/MP3Files", 0, "/MP3Files/a", 1},  // equal names keep their order
      {{"C", "A"}, "/DataFiles", 0, "/DataFiles/Gone", 0},
      {{"C", "A"}, "/DataFiles", 0, "/Elsewhere/A", 0},
  };
  for (const auto &c : cases) {
    // The areas are emptied for each case, since folders left by the previous one would count as
    // siblings and shift the line.
    std::filesystem::remove_all(sim::hostPath("/DataFiles"));
    std::filesystem::remove_all(sim::hostPath("/MediaFiles"));
    std::filesystem::remove_all(sim::hostPath("/MP3Files"));
    for (const std::string &f : c.folders) makeFolder(std::string(c.parent) + "/" + f);
    makeFile(std::string(c.parent) + "/a file.rec");  // files have no folder line
    listInOrder(c.folders);
    sortbydate = c.sortbydate;
    EXPECT_EQ(PosofFolder(c.path), c.line) << c.path << " sortbydate " << c.sortbydate;
  }
}

TEST_F(FolderPos, PosofFolderMatchesTheLineOfTheView) {
  // The line that PosofFolder gives is the folder's line in ReadFileListe.
  for (const char *f : {"delta", "Alpha", "charlie", "Bravo", "echo"})
    makeFolder(std::string("/MediaFiles/V/") + f);
  makeFile("/MediaFiles/V/film.avi");
  filelistisActive = 2;
  for (int sort : {0, 1}) {
    sortbydate = sort;
    ReadFileListe("/MediaFiles/V");
    for (int line = 0; line < maxfiles; line++) {
      if (NewLastFiles[line].kind != ENTRY_FOLDER) continue;
      std::string name = NewLastFiles[line].fileName;
      // The view's folder names end in four extra characters, which are cut off to get back the
      // name on the disk.
      std::string path = "/MediaFiles/V/" + name.substr(0, name.size() - 4);
      EXPECT_EQ(PosofFolder(path.c_str()), line) << path << " sortbydate " << sort;
    }
  }
}

TEST_F(FolderPos, PosofFolderReportsAParentThatCannotBeEntered) {
  // The message names the parent, the folder that could not be entered, and not the one asked for.
  EXPECT_EQ(PosofFolder("/DataFiles/Gone/Sub"), 0);
  ASSERT_FALSE(sim::rx().messages.empty());
  EXPECT_EQ(sim::rx().messages.back(), "Failed to change to '/DataFiles/Gone'");
}

TEST_F(FolderPos, ExtPosofFolderCountsOnlyTheParentsOwnFolders) {
  // The records of different levels are mixed on purpose, so a count has to go by each record's
  // folder and not by its place in the catalogue. For /DataFiles/Movies/2013 the parent line is 0,
  // 2011 is 1, 2012 is 2 and 2013 is 3; a.rec and the deeper Aaa do not count.
  record("/DataFiles", "Movies", ENTRY_FOLDER);
  record("/DataFiles/Movies", "2011", ENTRY_FOLDER);  // deeper: sorts first but does not count
  record("/DataFiles/Movies", "2012", ENTRY_FOLDER);
  record("/DataFiles/Movies", "a.rec", ENTRY_RECORDING);
  record("/DataFiles/Movies/2011", "Aaa", ENTRY_FOLDER);
  record("/DataFiles/Movies", "2013", ENTRY_FOLDER);
  record("/DataFiles", "News", ENTRY_FOLDER);
  const struct {
    const char *path;
    int line;
  } cases[] = {
      {"/DataFiles/Movies", 0},
      {"/DataFiles/News", 1},
      {"/DataFiles/Movies/2011", 1},  // after the parent line
      {"/DataFiles/Movies/2013", 3},
      {"/DataFiles/Movies/Gone", 4},  // the line after the last folder line
      {"/DataFiles/Gone", 2},
  };
  for (const auto &c : cases) EXPECT_EQ(ExtPosofFolder(c.path), c.line) << c.path;
  EXPECT_EQ(ExtFoldersinFolder("/DataFiles/Movies"), 3);
  EXPECT_EQ(ExtFilesinFolder("/DataFiles/Movies"), 1);
}

// ---- The walk ------------------------------------------------------------------------

TEST_F(FolderPos, WalkVisitsTheSubtreeBreadthFirst) {
  makeFile("/DataFiles/top.rec");
  makeFile("/DataFiles/A/a1.rec");
  makeFile("/DataFiles/A/Deep/d.rec");
  makeFile("/DataFiles/B/b1.mpg");
  makeFile("/DataFiles/B/notes.txt");  // not in the filter
  makeFile("/DataFiles/B/__temprec__.ts");
  makeFile("/DataFiles/Duplink/peer.rec");  // neither listed nor walked
  listInOrder({"A", "top.rec", "B", "Duplink"});
  makeSettings();
  std::strcpy(ipaddress, "127.0.0.2");  // a peer: the walk's checksum is published
  EXPECT_EQ(walk(AREA_RECORDINGS, ""), 1);
  EXPECT_EQ(catalogue(),
            (std::vector<std::string>{"/DataFiles/A/", "/DataFiles/top.rec", "/DataFiles/B/",
                                      "/DataFiles/A/Deep/", "/DataFiles/A/a1.rec",
                                      "/DataFiles/B/b1.mpg", "/DataFiles/A/Deep/d.rec"}));
  ASSERT_EQ(folnum, 3);
  EXPECT_EQ(kltest::catalogueFolder(0), "/DataFiles");
  EXPECT_EQ(kltest::catalogueFolder(1), "/DataFiles/A");
  EXPECT_EQ(kltest::catalogueFolder(2), "/DataFiles/B");
  EXPECT_EQ(kltest::catalogueFolder(3), "/DataFiles/A/Deep");
  EXPECT_EQ(FileinList[1].kind, (dword)ENTRY_RECORDING);
  EXPECT_NE(kltest::publishedChecksum(), 0u);

  // A walk from a sub-folder starts its folder table there.
  EXPECT_EQ(walk(AREA_RECORDINGS, "/DataFiles/A"), 1);
  EXPECT_EQ(catalogue(), (std::vector<std::string>{"/DataFiles/A/Deep/", "/DataFiles/A/a1.rec",
                                                   "/DataFiles/A/Deep/d.rec"}));
  EXPECT_EQ(folnum, 1);
}

TEST_F(FolderPos, ChecksumFollowsEveryRecordOfTheCatalogue) {
  // The checksum as the peer sees it: published with the recordings.
  makeSettings();
  std::strcpy(ipaddress, "127.0.0.2");
  makeFile("/DataFiles/a.rec", 10);
  makeFile("/DataFiles/z.rec", 10);
  walk(AREA_RECORDINGS, "");
  dword first = kltest::publishedChecksum();
  EXPECT_NE(first, 0u);
  walk(AREA_RECORDINGS, "");
  EXPECT_EQ(kltest::publishedChecksum(), first);
  makeFile("/DataFiles/z.rec", 20);  // the last record changes
  walk(AREA_RECORDINGS, "");
  EXPECT_NE(kltest::publishedChecksum(), first);
}

TEST_F(FolderPos, WalkStopsAtItsLimits) {
  // The recordings with a peer, whose checksum is published when the walk
  // ended with one.
  makeSettings();
  std::strcpy(ipaddress, "127.0.0.2");
  const std::string published = sim::hostPath(SETTINGS_FOLDER "/" CHECKSUM_FILE);
  // 500 folders: the walk ends after the 500th with folnum 499.
  for (int i = 0; i < 520; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/DataFiles/f%03d", i);
    makeFolder(name);
  }
  EXPECT_EQ(walk(AREA_RECORDINGS, ""), 1);
  EXPECT_EQ(folnum, 499);
  EXPECT_EQ(fccount, 520);
  EXPECT_EQ(kltest::catalogueFolder(499), "/DataFiles/f498");
  EXPECT_NE(kltest::publishedChecksum(), 0u);

  // A full catalogue ends the walk at once, without a checksum.
  std::filesystem::remove_all(sim::hostPath("/DataFiles"));
  std::filesystem::remove(published);
  for (int i = 0; i < 6100; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/DataFiles/m%04d.rec", i);
    std::string host = sim::hostPath(name);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    ASSERT_TRUE(kltest::writeFile(host, ""));
  }
  EXPECT_EQ(walk(AREA_RECORDINGS, ""), 1);
  EXPECT_EQ(fccount, FILELIST_MAX - 1);
  EXPECT_FALSE(exists(published));
}

TEST_F(FolderPos, WalkOfAMissingFolderFailsWithAMessage) {
  makeSettings();
  std::strcpy(ipaddress, "127.0.0.2");
  EXPECT_EQ(walk(AREA_RECORDINGS, "/DataFiles/Gone"), 0);
  ASSERT_FALSE(sim::rx().messages.empty());
  EXPECT_EQ(sim::rx().messages.back(), "Failed to change to '/DataFiles/Gone'");
  EXPECT_EQ(kltest::publishedChecksum(), 0u);
  EXPECT_FALSE(exists(sim::hostPath(SETTINGS_FOLDER "/" INDEX_FILE)));
}

TEST_F(FolderPos, DecryptedRecordingsLoseTheirMarkUnlessTheNameIsTaken) {
  makeFile("/DataFiles/Film(DEC).rec");
  makeFile("/DataFiles/Film(DEC).rec.inf");
  makeFile("/DataFiles/Film(DEC).rec.nav");
  makeFile("/DataFiles/S/Show(DEC).mpg");  // no side files
  makeFile("/DataFiles/S/Taken(DEC).rec");
  makeFile("/DataFiles/S/Taken(DEC).rec.inf");
  makeFile("/DataFiles/S/Taken.rec");
  // The walk itself renames on the disk. Film takes its .inf and .nav along, Show is renamed
  // without having any, and Taken(DEC).rec stays with its .inf because Taken.rec exists and must
  // not be overwritten.
  EXPECT_EQ(walk(AREA_RECORDINGS, ""), 1);
  for (const char *gone :
       {"Film(DEC).rec", "Film(DEC).rec.inf", "Film(DEC).rec.nav", "S/Show(DEC).mpg"})
    EXPECT_FALSE(exists(disk / (std::string("DataFiles/") + gone))) << gone;
  for (const char *there : {"Film.rec", "Film.rec.inf", "Film.rec.nav", "S/Show.mpg",
                            "S/Taken(DEC).rec", "S/Taken(DEC).rec.inf", "S/Taken.rec"})
    EXPECT_TRUE(exists(disk / (std::string("DataFiles/") + there))) << there;
  // The catalogue has to hold the names after renaming, or its entries would point to files that
  // no longer exist.
  std::vector<std::string> c = catalogue();
  EXPECT_NE(std::find(c.begin(), c.end(), "/DataFiles/Film.rec"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "/DataFiles/S/Show.mpg"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "/DataFiles/S/Taken(DEC).rec"), c.end());
}

// A name that is nothing but the mark keeps it: "(DEC).rec" would become
// the nameless ".rec".  A folder named like a side file is no side file and
// keeps its name.
TEST_F(FolderPos, MarkStaysWhereNoNameWouldBeLeftAndFoldersAreNoSideFiles) {
  makeFile("/DataFiles/(DEC).rec");
  makeFile("/DataFiles/(DEC).rec.inf");
  makeFile("/DataFiles/S/(DEC).mpg");
  makeFile("/DataFiles/T/Film(DEC).rec");
  makeFile("/DataFiles/T/Film(DEC).rec.inf/keep");
  EXPECT_EQ(walk(AREA_RECORDINGS, ""), 1);
  for (const char *there :
       {"(DEC).rec", "(DEC).rec.inf", "S/(DEC).mpg", "T/Film.rec", "T/Film(DEC).rec.inf/keep"})
    EXPECT_TRUE(exists(disk / (std::string("DataFiles/") + there))) << there;
  for (const char *gone : {".rec", ".rec.inf", "S/.mpg", "T/Film.rec.inf"})
    EXPECT_FALSE(exists(disk / (std::string("DataFiles/") + gone))) << gone;
  std::vector<std::string> c = catalogue();
  EXPECT_NE(std::find(c.begin(), c.end(), "/DataFiles/(DEC).rec"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "/DataFiles/S/(DEC).mpg"), c.end());
}

TEST_F(FolderPos, MediaFilesKeepTheirMark) {
  // The same extension as Show(DEC).mpg above, so it is the area and not the file type that
  // decides about the renaming.
  makeFile("/MediaFiles/Clip(DEC).mpg");
  EXPECT_EQ(walk(AREA_MEDIA, ""), 1);
  EXPECT_TRUE(exists(disk / "MediaFiles/Clip(DEC).mpg"));
}

// ---- The play-all list ---------------------------------------------------------------

TEST_F(FolderPos, PlayAllListTakesThePlayableFilesOfTheSubtree) {
  makeFile("/DataFiles/F/a.rec");
  makeFile("/DataFiles/F/locked.rec");
  // Of the encryption values tried here, 8 and 0xF0 keep a recording out of the list while 7 lets
  // it in. The capital .REC and .AVI show that the extension's case does not matter.
  lock("/DataFiles/F/locked.rec", 8);
  makeFile("/DataFiles/F/high.rec");
  lock("/DataFiles/F/high.rec", 0xF0);
  makeFile("/DataFiles/F/crypt.REC");
  lock("/DataFiles/F/crypt.REC", 7);
  makeFile("/DataFiles/F/Sub/b.mpg");
  makeFile("/DataFiles/FX/other.rec");  // beside, not below
  makeFile("/MP3Files/M/song.mp3");
  makeFile("/MP3Files/M/list.m3u");
  makeFile("/MediaFiles/V/a.AVI");
  makeFile("/MediaFiles/V/b.divx");
  makeFile("/MediaFiles/V/c.m2ts");
  const struct {
    const char *path;
    int area;
    std::vector<std::string> list;
  } cases[] = {
      {"/DataFiles/F",
       AREA_RECORDINGS,
       {"/DataFiles/F/a.rec", "/DataFiles/F/crypt.REC", "/DataFiles/F/Sub/b.mpg"}},
      {"/MP3Files/M", AREA_MUSIC, {"/MP3Files/M/song.mp3"}},
      {"/MediaFiles/V",
       AREA_MEDIA,
       {"/MediaFiles/V/a.AVI", "/MediaFiles/V/b.divx", "/MediaFiles/V/c.m2ts"}},
  };
  for (const auto &c : cases) {
    // A leftover position, so that the 0 checked below proves that building a list goes back to
    // its first file.
    currentfile = 7;
    EXPECT_EQ(ReadFilesFromFolder(c.path, c.area), 1);
    EXPECT_EQ(playList(), c.list) << c.path;
    EXPECT_EQ(currentfile, 0);
  }
  ReadFilesFromFolder("/MediaFiles/V", AREA_MEDIA);
  EXPECT_EQ(PlayList[0].kind, (dword)ENTRY_MEDIA);
}

TEST_F(FolderPos, PlayAllListHoldsAtMost1001Files) {
  for (int i = 0; i < 1500; i++) {
    char name[48];
    std::snprintf(name, sizeof name, "/MP3Files/Many/%s/t%04d.mp3", i < 700 ? "a" : "b", i);
    std::string host = sim::hostPath(name);
    // True for 0, 700 and 1400: the first two create folders a and b just before their first file,
    // the third finds b already there.
    if (i % 700 == 0)
      std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    ASSERT_TRUE(kltest::writeFile(host, ""));
  }
  ReadFilesFromFolder("/MP3Files/Many", AREA_MUSIC);
  EXPECT_EQ(filesinfolder, 1001);
  // Folder a gives entries 0 to 699 and b goes on from 700, so the last entry, 1000, is t1000: the
  // limit counts over the whole subtree and not per folder.
  EXPECT_STREQ(PlayList[1000].fileName, "t1000.mp3");
}

// The list holds its folders itself: a walk of the most folders the
// catalogue takes keeps each file's folder, also once another view has
// filled the catalogue anew.
TEST_F(FolderPos, PlayAllListKeepsTheFoldersOfAFullWalk) {
  std::vector<std::string> expected;
  for (int i = 0; i < FILELIST_FOLDERS; i++) {
    std::string folder = "/MP3Files/Full";
    if (i > 0) folder += "/" + std::string(100, 'a' + i % 26) + std::to_string(i);
    std::filesystem::create_directories(sim::hostPath(folder));
    ASSERT_TRUE(kltest::writeFile(sim::hostPath(folder + "/t.mp3"), ""));
    expected.push_back(folder + "/t.mp3");
  }
  makeFile("/MediaFiles/Other/x.avi");
  EXPECT_EQ(ReadFilesFromFolder("/MP3Files/Full", AREA_MUSIC), 1);
  std::vector<std::string> list = playList();
  std::sort(list.begin(), list.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(list, expected);

  std::vector<std::string> before = playList();
  fccount = 0;
  folnum = -1;
  ASSERT_EQ(FolderToArray("/MediaFiles/Other"), 1);
  EXPECT_EQ(kltest::catalogueFolder(0), "/MediaFiles/Other");
  EXPECT_EQ(playList(), before);
}

TEST_F(FolderPos, EmptySubtreeGivesAnEmptyList) {
  makeFolder("/DataFiles/Empty/Deeper");
  // A stale count from an earlier list; an empty subtree is a success and must still bring it down
  // to 0.
  filesinfolder = 5;
  EXPECT_EQ(ReadFilesFromFolder("/DataFiles/Empty", AREA_RECORDINGS), 1);
  EXPECT_EQ(filesinfolder, 0);
}

}  // namespace
