// The quick-start list and its file "Kinolane.lst": creation at the first
// start, the list write on top, removal, the resume look-up, the rebuild of
// the window lines with moved and vanished files, and the breadth-first
// search that finds a file again by inode and size.  The list code is
// called directly; each case builds its list file from ListEntry records
// and the two or three media files it needs on a fresh disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/firmware.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

// A file on the disk: its identity and where it is.
struct Item {
  int inode;
  int64_t size;
  std::string folder, name;
};

class ListFile : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
    ::mkdir((settings() + "/Thumbs").c_str(), 0755);
    ASSERT_TRUE(kltest::loadOptions(settings(), kltest::firstStartOptions()));  // 20 lines
    domedia = 1;
    debug = 0;
    lang = 0;
    NASFolder[0] = 0;
    maxfiles = 0;
  }

  std::string listPath() const { return settings() + "/" LIST_FILE; }

  // Creates folder (a disk path) with its parents and a file of size bytes
  // in it; sizes tell the items apart, since equal sizes clash.
  Item makeFile(const std::string &folder, const std::string &name, int64_t size) {
    std::filesystem::create_directories(sim::hostPath(folder));
    std::string host = sim::hostPath(folder + "/" + name);
    EXPECT_TRUE(kltest::writeFile(host, std::string((size_t)size, 'x')));
    struct stat st;
    EXPECT_EQ(::stat(host.c_str(), &st), 0);
    return {(int)(dword)st.st_ino, size, folder, name};
  }

  // Gives the file a second name, another place with the same inode.
  void link(const Item &item, const std::string &folder, const std::string &name) {
    std::filesystem::create_directories(sim::hostPath(folder));
    ASSERT_EQ(::link(sim::hostPath(item.folder + "/" + item.name).c_str(),
                     sim::hostPath(folder + "/" + name).c_str()),
              0);
  }

  // Moves the file, which keeps its inode.
  Item move(const Item &item, const std::string &folder, const std::string &name) {
    std::filesystem::create_directories(sim::hostPath(folder));
    EXPECT_EQ(std::rename(sim::hostPath(item.folder + "/" + item.name).c_str(),
                          sim::hostPath(folder + "/" + name).c_str()),
              0);
    return {item.inode, item.size, folder, name};
  }

  static ListEntry record(const Item &item, int kind = PLAYMODE_PLAYING, int resume = 0,
                          int total = 0) {
    return kltest::listRecord(item.inode, item.size, item.folder, item.name, kind, resume, total);
  }

  // Writes the list file: these records first, then empty ones, cut to
  // bytes when given.
  void writeList(const std::vector<ListEntry> &records, size_t bytes = LIST_FILE_SIZE) {
    ASSERT_TRUE(kltest::writeListFile(settings(), records, bytes));
  }

  // The records of the list file, which must be whole.
  std::vector<ListEntry> readList() {
    EXPECT_EQ(kltest::readFile(listPath()).size(), LIST_FILE_SIZE);
    return kltest::readListFile(settings());
  }

  // "folder/name" of every record in use, in order; empty records may only
  // follow them.
  static std::vector<std::string> paths(const ListEntry *records, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) {
      if (records[i].inode == 0) continue;
      EXPECT_EQ((int)out.size(), i) << "a record in use after an empty one";
      out.push_back(std::string(records[i].folder) + "/" + records[i].fileName);
    }
    return out;
  }
  std::vector<std::string> filePaths() {
    std::vector<ListEntry> r = readList();
    return paths(r.data(), LIST_RECORDS);
  }
  // The same of the window's lines, as the records they stand for.
  static std::vector<std::string> linePaths() {
    std::vector<ListEntry> records((size_t)maxfiles);
    for (int i = 0; i < maxfiles; i++) RecordOfLine(&records[(size_t)i], &NewLastFiles[i]);
    return paths(records.data(), maxfiles);
  }
  static std::string path(const Item &item) { return item.folder + "/" + item.name; }

  std::string thumb(int inode, int64_t size) const {
    char name[64];
    std::snprintf(name, sizeof name, "%d%lld.bin", inode, (long long)size);
    return settings() + "/Thumbs/" + name;
  }
  std::string thumb(const Item &item) const { return thumb(item.inode, item.size); }
  void makeThumb(const Item &item) { ASSERT_TRUE(kltest::writeFile(thumb(item), "pic")); }

  void debugOn() {
    ::mkdir((settings() + "/Logs").c_str(), 0755);
    debug = 1;
  }
  std::string log() { return kltest::readFile(settings() + "/Logs/kl.log"); }
};

// ---- The list file --------------------------------------------------------

TEST_F(ListFile, FirstStartCreatesAFileOfEmptyRecords) {
  NewLastFiles[0].inode = 7;
  NewLastFiles[99].inode = 7;
  NewLastFiles[100].inode = 7;
  InitListe();
  EXPECT_EQ(kltest::readFile(listPath()), std::string(LIST_FILE_SIZE, '\0'));
  EXPECT_EQ(NewLastFiles[0].inode, 0);
  EXPECT_EQ(NewLastFiles[99].inode, 0);
  EXPECT_EQ(NewLastFiles[100].inode, 7);  // only the lines of the quick-start list

  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(maxfiles, 0);
}

TEST_F(ListFile, StartReadsAnExistingListAndClearsTheLinesBehindIt) {
  Item a = makeFile("/DataFiles", "a.rec", 100);
  writeList({record(a, PLAYMODE_PLAYING, 40, 90)});
  std::string before = kltest::readFile(listPath());
  NewLastFiles[1].inode = 7;
  InitListe();
  EXPECT_EQ(linePaths(), std::vector<std::string>{"/DataFiles/a.rec"});
  EXPECT_EQ(NewLastFiles[0].resumeBlock, 40);
  EXPECT_EQ(NewLastFiles[1].inode, 0);
  EXPECT_EQ(kltest::readFile(listPath()), before);
}

TEST_F(ListFile, AListFileThatCannotBeOpenedIsNeitherReadNorReplaced) {
  // A folder of that name exists but opens as no file.
  ASSERT_EQ(::mkdir(listPath().c_str(), 0755), 0);
  InitListe();
  EXPECT_EQ(maxfiles, 0);

  WriteListe(5, 500, 1, 2, PLAYMODE_PLAYING, DeleteFileName, DeleteFolder);
  RemovefromListe(5, 500);
  struct stat st;
  ASSERT_EQ(::stat(listPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ListFile, MissingListFileIsReportedInTheMenuLanguage) {
  const struct {
    int lang;
    const char *message;
  } cases[] = {{0, "Can't find Kinolane.lst"}, {2, "Kinolane.lst nicht gefunden"}};
  for (const auto &c : cases) {
    lang = c.lang;
    sim::rx().messages.clear();
    selecteditem = 4, prevselected = 3, maxfiles = 9;
    KeepSelectionOnce();
    EXPECT_EQ(ReadListe(), 0);
    EXPECT_EQ(maxfiles, 0);
    EXPECT_EQ(selecteditem, 4);
    EXPECT_EQ(prevselected, 3);

    int resume = -7, total = -9;
    EXPECT_EQ(FindResume(5, 500, &resume, &total), 0);
    EXPECT_EQ(resume, -7);
    EXPECT_EQ(total, -9);
    EXPECT_EQ(sim::rx().messages, std::vector<std::string>(2, c.message)) << c.lang;
  }
  // A failed read does not use up the kept selection: the next read keeps it.
  writeList({});
  selecteditem = 4, prevselected = 3;
  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(selecteditem, 4);
  EXPECT_EQ(prevselected, 3);
}

// ---- WriteListe -------------------------------------------------------------

TEST_F(ListFile, WritePutsTheItemOnTopAndTakesOutEveryClashingRecord) {
  struct tm t = {};
  t.tm_year = 2012 - 1900, t.tm_mon = 11, t.tm_mday = 24, t.tm_hour = 20, t.tm_min = 5;
  t.tm_isdst = -1;
  sim::firmware::setEpoch(std::mktime(&t));

  const Item a{11, 1000, "/DataFiles", "a.rec"};
  const Item old{22, 2000, "/DataFiles", "old.rec"};      // the same item
  const Item sameSize{33, 2000, "/DataFiles", "c.rec"};   // another file, same size
  const Item sameInode{22, 5000, "/DataFiles", "d.rec"};  // inode reused, other size
  const Item e{44, 4000, "/MediaFiles", "e.mkv"};
  for (const Item &i : {a, old, sameSize, sameInode, e}) makeThumb(i);
  // The file holds five records and is cut short: read as far as it goes.
  writeList({record(a), record(old, 2, 10, 20), record(sameSize), record(sameInode),
             record(e, PLAYMODE_MEDIA)},
            5 * sizeof(ListEntry));

  std::snprintf(DeleteFolder, sizeof DeleteFolder, "/DataFiles/Movies");
  std::snprintf(DeleteFileName, sizeof DeleteFileName, "new.rec");
  WriteListe(22, 2000, 500, 900, PLAYMODE_PLAYING, DeleteFileName, DeleteFolder);

  std::vector<ListEntry> list = readList();
  EXPECT_EQ(paths(list.data(), LIST_RECORDS),
            (std::vector<std::string>{"/DataFiles/Movies/new.rec", "/DataFiles/a.rec",
                                      "/MediaFiles/e.mkv"}));
  EXPECT_EQ(list[0].inode, 22);
  EXPECT_EQ(list[0].size, 2000);
  EXPECT_EQ(list[0].resumeBlock, 500);
  EXPECT_EQ(list[0].totalBlocks, 900);
  EXPECT_EQ(list[0].kind, PLAYMODE_PLAYING);
  EXPECT_STREQ(list[0].dateText, "24/12/2012 20:05");
  EXPECT_EQ(list[2].kind, PLAYMODE_MEDIA);
  // Only a record that drops off the end of a full list loses its picture.
  for (const Item &i : {a, old, sameSize, sameInode, e}) EXPECT_TRUE(exists(thumb(i))) << i.name;
}

TEST_F(ListFile, WriteIntoAFullListDropsTheOldestOnlyWhenNothingClashes) {
  const struct {
    const char *what;
    int inode;  // of the item written
    int64_t size;
    bool lastDropsOff;
  } cases[] = {{"new item", 900, 90000, true}, {"item already listed", 150, 6000, false}};
  for (const auto &c : cases) {
    std::vector<ListEntry> full;
    for (int i = 0; i < LIST_RECORDS; i++) {
      Item item{100 + i, 1000 + 100 * i, "/DataFiles", "r" + std::to_string(i) + ".rec"};
      makeThumb(item);
      full.push_back(record(item));
    }
    writeList(full);
    std::snprintf(DeleteFileName, sizeof DeleteFileName, "top.rec");
    WriteListe(c.inode, c.size, 1, 2, PLAYMODE_PLAYING, DeleteFileName, DeleteFolder);

    std::vector<ListEntry> list = readList();
    std::vector<std::string> p = paths(list.data(), LIST_RECORDS);
    ASSERT_EQ(p.size(), 100u) << c.what;
    EXPECT_EQ(list[0].inode, c.inode);
    EXPECT_EQ(p.back(), c.lastDropsOff ? "/DataFiles/r98.rec" : "/DataFiles/r99.rec") << c.what;
    EXPECT_EQ(exists(thumb(199, 10900)), !c.lastDropsOff) << c.what;
    EXPECT_TRUE(exists(thumb(198, 10800))) << c.what;
    EXPECT_TRUE(exists(thumb(150, 6000))) << c.what;
  }
}

TEST_F(ListFile, WriteShowsTheItemOnTheFirstLineOnlyWhileNothingPlays) {
  writeList({});
  const struct {
    byte playMode;
    bool lineSet;
  } cases[] = {{PLAYMODE_NONE, true},     {PLAYMODE_RECPLAY, true}, {PLAYMODE_MP3, true},
               {PLAYMODE_PLAYING, false}, {PLAYMODE_MEDIA, false},  {7, false}};
  std::snprintf(DeleteFolder, sizeof DeleteFolder, "/MediaFiles");
  std::snprintf(DeleteFileName, sizeof DeleteFileName, "film.mkv");
  for (const auto &c : cases) {
    std::memset(&NewLastFiles[0], 0, sizeof NewLastFiles[0]);
    NewLastFiles[0].cryptFlag = 3;
    myplayinfo.playMode = c.playMode;
    WriteListe(61, 6100, 12, 34, PLAYMODE_MEDIA, DeleteFileName, DeleteFolder);
    EXPECT_EQ(NewLastFiles[0].inode, c.lineSet ? 61 : 0) << (int)c.playMode;
    if (c.lineSet) {
      EXPECT_EQ(NewLastFiles[0].size, 6100);
      EXPECT_EQ(NewLastFiles[0].resumeBlock, 12);
      EXPECT_EQ(NewLastFiles[0].totalBlocks, 34);
      EXPECT_EQ(NewLastFiles[0].kind, PLAYMODE_MEDIA);
      EXPECT_STREQ(LineFolder(&NewLastFiles[0]), "/MediaFiles");
      EXPECT_STREQ(NewLastFiles[0].fileName, "film.mkv");
      EXPECT_STREQ(LineDate(&NewLastFiles[0]), readList()[0].dateText);
    }
    EXPECT_EQ(NewLastFiles[0].cryptFlag, 3);
  }
}

// ---- RemovefromListe and FindResume ----------------------------------------

TEST_F(ListFile, RemoveTakesOutClashingRecordsAndOnlyTheItemLosesItsThumbnail) {
  const Item keep1{-5, 2500, "/DataFiles", "w.rec"};  // inodes above 2^31 read negative
  const Item item{-8, 3000, "/DataFiles", "x.rec"};
  const Item sameInode{-8, 3100, "/DataFiles", "y.rec"};
  const Item sameSize{12, 3000, "/DataFiles", "z.rec"};
  const Item keep2{13, 1300, "/MediaFiles", "v.avi"};
  for (const Item &i : {keep1, item, sameInode, sameSize, keep2}) makeThumb(i);
  writeList({record(keep1), record(item), record(sameInode), record(sameSize), record(keep2)});
  ASSERT_TRUE(exists(settings() + "/Thumbs/-83000.bin"));

  RemovefromListe(-8, 3000);
  EXPECT_EQ(filePaths(), (std::vector<std::string>{path(keep1), path(keep2)}));
  EXPECT_FALSE(exists(thumb(item)));
  for (const Item &i : {keep1, sameInode, sameSize, keep2}) EXPECT_TRUE(exists(thumb(i))) << i.name;
}

TEST_F(ListFile, ResumeIsFoundOnlyForTheSameItem) {
  writeList({record({11, 1000, "/DataFiles", "a.rec"}, 2, 100, 200),
             record({22, 2000, "/DataFiles", "b.rec"}, 2, 300, 400)});
  const struct {
    int inode;
    int64_t size;
    int found, resume, total;
  } cases[] = {
      {22, 2000, 1, 300, 400}, {11, 1000, 1, 100, 200}, {11, 2000, 0, -7, -9},
      {33, 1000, 0, -7, -9},   {0, 0, 0, -7, -9},  // the empty records are no item
  };
  for (const auto &c : cases) {
    int resume = -7, total = -9;
    EXPECT_EQ(FindResume(c.inode, c.size, &resume, &total), c.found) << c.inode << "/" << c.size;
    EXPECT_EQ(resume, c.resume);
    EXPECT_EQ(total, c.total);
  }
  EXPECT_TRUE(sim::rx().messages.empty());
}

// ---- ReadListe --------------------------------------------------------------

TEST_F(ListFile, ReadShowsExistingFilesAndForgetsVanishedOnes) {
  Item rec = makeFile("/DataFiles/Movies", "film.rec", 300);
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/DataFiles/Movies/film.rec.inf"),
                                std::string(16, '\0') + "\x90"));
  Item media = makeFile("/MediaFiles", "clip.mkv", 200);
  Item gone{77, 7000, "/DataFiles", "gone.rec"};
  makeThumb(gone);
  makeThumb(rec);
  // An empty file is never an item, even when it is there.
  ListEntry sizeZero = record(makeFile("/DataFiles", "empty.rec", 0));
  writeList({sizeZero, record(rec, 2, 120, 240), record(gone), record(media, 6, 5, 50)});

  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(linePaths(), (std::vector<std::string>{path(rec), path(media)}));
  EXPECT_EQ(NewLastFiles[0].resumeBlock, 120);
  EXPECT_EQ(NewLastFiles[0].totalBlocks, 240);
  EXPECT_STREQ(LineDate(&NewLastFiles[0]), "03/01/2013 21:45");
  EXPECT_EQ(NewLastFiles[0].cryptFlag, 0xFF90);  // the flag byte widened with its sign
  EXPECT_EQ(NewLastFiles[1].kind, 6);
  EXPECT_EQ(NewLastFiles[1].cryptFlag, 0);
  EXPECT_FALSE(exists(thumb(gone)));
  EXPECT_TRUE(exists(thumb(rec)));
  // Rewritten to hold exactly the lines shown, the flag not stored.
  std::vector<ListEntry> list = readList();
  EXPECT_EQ(paths(list.data(), LIST_RECORDS), linePaths());
  EXPECT_EQ(list[0].cryptFlag, 0);
  EXPECT_EQ(list[1].resumeBlock, 5);
}

TEST_F(ListFile, ReadFindsAMovedFileByInodeAndSizeAndRewritesTheList) {
  Item a = makeFile("/DataFiles/Old", "a.rec", 100);
  Item b = makeFile("/DataFiles", "b.rec", 200);
  writeList({record(a, 2, 11, 22), record(b)});
  a = move(a, "/DataFiles/New/Season 2", "a renamed.rec");
  // Another file now at the old place is not the item.
  makeFile("/DataFiles/Old", "a.rec", 150);
  debugOn();

  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(linePaths(), (std::vector<std::string>{path(a), path(b)}));
  std::vector<ListEntry> list = readList();
  EXPECT_EQ(paths(list.data(), LIST_RECORDS), linePaths());
  EXPECT_EQ(list[0].resumeBlock, 11);
  EXPECT_EQ(log(), "\r\nReadListe\r\nFindFile: 0\r\nList change, rewrite!\r\n");
}

TEST_F(ListFile, NothingMovedLeavesTheFileAsItWas) {
  Item a = makeFile("/DataFiles", "a.rec", 100);
  ListEntry r = record(a);
  std::memset(r.fileName + 6, 'q', 20);  // bytes behind a terminator are kept
  writeList({r});
  std::string before = kltest::readFile(listPath());
  debugOn();
  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(maxfiles, 1);
  EXPECT_EQ(kltest::readFile(listPath()), before);
  EXPECT_EQ(log(), "\r\nReadListe\r\n");
}

TEST_F(ListFile, ListLengthFollowsShowfilesAndARewriteKeepsOnlyTheLinesShown) {
  std::vector<Item> items;
  std::vector<ListEntry> records;
  for (int i = 0; i < 12; i++) {
    items.push_back(makeFile("/DataFiles", "r" + std::to_string(i + 10) + ".rec", 100 + i));
    records.push_back(record(items.back()));
  }
  writeList(records);
  ASSERT_TRUE(kltest::setOption(settings(), offsetof(OptionsFile, showfiles), 0));  // 10 lines
  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(maxfiles, 10);
  EXPECT_EQ(filePaths().size(), 12u);  // nothing changed, nothing written

  move(items[3], "/DataFiles/Sub", "moved.rec");
  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(maxfiles, 10);
  std::vector<std::string> p = filePaths();
  ASSERT_EQ(p.size(), 10u);
  EXPECT_EQ(p[3], "/DataFiles/Sub/moved.rec");
  EXPECT_EQ(p[9], path(items[9]));
}

// Files replaced by copies of themselves (new inodes, same places and
// sizes): the records shown take the new inodes, and every record stays in
// the file where it was, also those beyond the lines shown and the hidden
// ones, which have not been looked at.
TEST_F(ListFile, CopiedFilesKeepEveryRecordAndTakeTheirNewInodes) {
  std::vector<Item> items;
  std::vector<ListEntry> records;
  for (int i = 0; i < 11; i++) {
    items.push_back(makeFile("/DataFiles", "r" + std::to_string(i + 10) + ".rec", 100 + i));
    records.push_back(record(items.back(), PLAYMODE_PLAYING, i + 1, 50));
  }
  items.push_back(makeFile("/MediaFiles", "m.mp4", 300));
  records.insert(records.begin() + 1, record(items.back(), PLAYMODE_MEDIA, 7, 70));
  writeList(records);
  for (Item &item : items) {
    // The copy exists before the original goes, so its inode is another.
    std::string host = sim::hostPath(path(item));
    ASSERT_TRUE(kltest::writeFile(host + ".copy", std::string((size_t)item.size, 'x')));
    ASSERT_EQ(std::rename((host + ".copy").c_str(), host.c_str()), 0);
  }
  Item copied = makeFile("/DataFiles", "r10.rec", 100);  // its new inode, as it is now
  ASSERT_NE(copied.inode, items[0].inode);
  makeThumb(items[0]);
  ASSERT_TRUE(kltest::setOption(settings(), offsetof(OptionsFile, showfiles), 0));  // 10 lines
  domedia = 0;

  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(maxfiles, 10);
  EXPECT_EQ(NewLastFiles[0].inode, copied.inode);
  std::vector<ListEntry> list = readList();
  std::vector<std::string> expected;
  for (const ListEntry &e : records) expected.push_back(std::string(e.folder) + "/" + e.fileName);
  EXPECT_EQ(paths(list.data(), LIST_RECORDS), expected);
  for (size_t i = 0; i < records.size(); i++) {
    EXPECT_EQ(list[i].resumeBlock, records[i].resumeBlock) << expected[i];
    EXPECT_EQ(list[i].size, records[i].size) << expected[i];
  }
  EXPECT_EQ(list[0].inode, copied.inode);
  EXPECT_EQ(list[1].inode, records[1].inode);    // hidden: not looked at
  EXPECT_EQ(list[11].inode, records[11].inode);  // beyond the lines shown
  EXPECT_EQ(kltest::readFile(thumb(copied)), "pic");
  EXPECT_FALSE(exists(thumb(items[0])));
}

TEST_F(ListFile, DomediaChoosesTheKindsShownAndARewriteDropsTheHiddenOnes) {
  const struct {
    int domedia;
    std::vector<std::string> lines, file;
  } cases[] = {
      {0, {"/DataFiles/r.rec"}, {"/DataFiles/r.rec"}},
      {1, {"/DataFiles/r.rec", "/MediaFiles/m.mp4"}, {"/DataFiles/r.rec", "/MediaFiles/m.mp4"}},
      // No kind is shown, nothing is examined, the file stays.
      {2, {}, {"/DataFiles/r.rec", "/MediaFiles/m.mp4", "/DataFiles/gone.rec"}},
  };
  Item r = makeFile("/DataFiles", "r.rec", 100);
  Item m = makeFile("/MediaFiles", "m.mp4", 200);
  for (const auto &c : cases) {
    // The vanished recording makes every pass that looks at it rewrite.
    writeList({record(r), record(m, 6), record({55, 5500, "/DataFiles", "gone.rec"})});
    domedia = c.domedia;
    EXPECT_EQ(ReadListe(), 1);
    EXPECT_EQ(linePaths(), c.lines) << c.domedia;
    EXPECT_EQ(filePaths(), c.file) << c.domedia;
  }
}

TEST_F(ListFile, MissingItemsOnTheNasAreSparedWhileItIsAway) {
  // Records: N missing under the NAS folder, V vanished elsewhere, R present,
  // M moved.
  const struct {
    const char *order;
    const char *nas;
    std::vector<std::string> lines, file;
    bool nasThumb, vanishedThumb;
  } cases[] = {
      // A missing NAS item spares every missing item after it.
      {"NV", "NAS Disk", {}, {"N", "V"}, true, true},
      // ... and calls off the rewrite an earlier vanished item asked for.
      {"VNR", "NAS Disk", {"R"}, {"V", "N", "R"}, true, false},
      // A later move rewrites all the same: the file holds the lines shown.
      {"NM", "NAS Disk", {"M"}, {"M"}, true, true},
      {"NRV", "NAS Disk", {"R"}, {"N", "R", "V"}, true, true},
      // Without a NAS the item is just gone.
      {"NR", "", {"R"}, {"R"}, false, true},
  };
  for (const auto &c : cases) {
    // Every case starts from an empty recordings area and no thumbnails.
    std::filesystem::remove_all(sim::hostPath("/DataFiles"));
    std::filesystem::remove_all(settings() + "/Thumbs");
    std::filesystem::create_directories(sim::hostPath("/DataFiles"));
    std::filesystem::create_directories(settings() + "/Thumbs");
    std::string thumbs = settings() + "/Thumbs/";
    std::snprintf(NASFolder, sizeof NASFolder, "%s", c.nas);

    std::map<char, Item> items = {
        {'N', {91, 9100, "/DataFiles/NAS Disk/Films", "n.rec"}},
        {'V', {92, 9200, "/DataFiles", "v.rec"}},
        {'R', makeFile("/DataFiles", "r.rec", 100)},
        {'M', makeFile("/DataFiles", "m.rec", 200)},
    };
    std::map<std::string, char> letter;
    std::vector<ListEntry> records;
    for (const char *o = c.order; *o; o++) records.push_back(record(items[*o]));
    Item moved = move(items['M'], "/DataFiles/Later", "m.rec");
    items['M'] = moved;
    for (auto &[k, v] : items) {
      letter[path(v)] = k;
      ASSERT_TRUE(kltest::writeFile(
          thumbs + std::to_string(v.inode) + std::to_string(v.size) + ".bin", "pic"));
    }
    letter["/DataFiles/m.rec"] = 'M';
    writeList(records);

    EXPECT_EQ(ReadListe(), 1);
    auto letters = [&](const std::vector<std::string> &ps) {
      std::vector<std::string> out;
      for (const std::string &p : ps) out.push_back(std::string(1, letter[p]));
      return out;
    };
    EXPECT_EQ(letters(linePaths()), c.lines) << c.order << " " << c.nas;
    EXPECT_EQ(letters(filePaths()), c.file) << c.order << " " << c.nas;
    EXPECT_EQ(exists(thumbs + "919100.bin"), c.nasThumb) << c.order << " " << c.nas;
    EXPECT_EQ(exists(thumbs + "929200.bin"), c.vanishedThumb) << c.order << " " << c.nas;
  }
}

TEST_F(ListFile, RestoreSelectsTheFirstLineOrKeepsTheSelectionOnce) {
  writeList({});
  const struct { int restoreBefore, selected, prev; } cases[] = {{1, 0, 0}, {0, 5, 3}};
  for (const auto &c : cases) {
    selecteditem = 5, prevselected = 3;
    if (!c.restoreBefore) KeepSelectionOnce();
    EXPECT_EQ(ReadListe(), 1);
    EXPECT_EQ(selecteditem, c.selected);
    EXPECT_EQ(prevselected, c.prev);
    // The selection is kept once only: the next read selects the first line.
    selecteditem = 5, prevselected = 3;
    EXPECT_EQ(ReadListe(), 1);
    EXPECT_EQ(selecteditem, 0);
    EXPECT_EQ(prevselected, 0);
  }
}

// Each rewrite builds the new image in memory asked for at that moment:
// without it the file, the thumbnails and the window lines stay as they
// were and the message line says that the list was not written; with
// memory again the same operation goes through.
TEST_F(ListFile, RewriteWithoutMemoryKeepsTheFileAndSaysSo) {
  Item a = makeFile("/DataFiles", "a.rec", 100);
  Item b = makeFile("/DataFiles", "b.rec", 200);
  Item c = makeFile("/MediaFiles", "c.mkv", 300);
  auto inodeOf = [](const Item &item) {
    struct stat st;
    EXPECT_EQ(::stat(sim::hostPath(path(item)).c_str(), &st), 0);
    return (int)(dword)st.st_ino;
  };
  const struct {
    const char *operation;
    std::function<void()> run;
    std::function<void()> changed;  // checks what the operation did when it went through
  } cases[] = {
      {"write", [&] { WriteListe(c.inode, c.size, 5, 9, PLAYMODE_MEDIA, "c.mkv", "/MediaFiles"); },
       [&] {
         EXPECT_EQ(filePaths(), (std::vector<std::string>{path(c), path(a), path(b)}));
         EXPECT_EQ(linePaths()[0], path(c));
       }},
      {"remove", [&] { RemovefromListe(b.inode, b.size); },
       [&] {
         EXPECT_EQ(filePaths(), std::vector<std::string>{path(a)});
         EXPECT_FALSE(std::filesystem::exists(thumb(b)));
       }},
      {"new inode",
       [&] {
         // Copied once (the copy exists before the original goes, so its
         // inode is another); the list then meets the file at its place.
         if (inodeOf(a) == a.inode) {
           std::string host = sim::hostPath(path(a));
           ASSERT_TRUE(kltest::writeFile(host + ".copy", std::string((size_t)a.size, 'x')));
           ASSERT_EQ(std::rename((host + ".copy").c_str(), host.c_str()), 0);
         }
         ReadListe();
       },
       [&] {
         EXPECT_NE(inodeOf(a), a.inode);
         EXPECT_EQ(readList()[0].inode, inodeOf(a));
       }},
  };
  for (const auto &op : cases) {
    writeList({record(a), record(b)});
    makeThumb(b);
    myplayinfo.playMode = PLAYMODE_NONE;
    ASSERT_EQ(ReadListe(), 1);
    const std::string before = kltest::readFile(listPath());
    const std::vector<std::string> lines = linePaths();

    sim::rx().messages.clear();
    sim::rx().opt.failAlloc = sim::rx().allocCount + 1;
    op.run();
    sim::rx().opt.failAlloc = 0;
    EXPECT_EQ(kltest::readFile(listPath()), before) << op.operation;
    EXPECT_TRUE(std::filesystem::exists(thumb(b))) << op.operation;
    if (std::string(op.operation) != "new inode") {
      EXPECT_EQ(linePaths(), lines) << op.operation;
    }
    EXPECT_EQ(sim::rx().messages, std::vector<std::string>{"Failed to write 'Kinolane.lst'"})
        << op.operation;

    op.run();
    op.changed();
  }
}

TEST_F(ListFile, UnterminatedTextsOfADamagedRecordStayInsideTheirFields) {
  Item a = makeFile("/DataFiles", "film.rec", 100);
  ListEntry r = record(a);
  std::memset(r.dateText, 'C', sizeof r.dateText);
  std::memset(r.fileName, 'B', sizeof r.fileName);
  std::memset(r.folder, 'A', sizeof r.folder);
  std::memcpy(r.folder, "/DataFiles/", 11);
  r.cryptFlag = 0xFFFF;  // ignored when read; no terminator behind the folder
  std::memset(r.reserved2, 0xFF, sizeof r.reserved2);
  // The last record, so that reading past a field leaves the table.
  std::vector<ListEntry> records(LIST_RECORDS);
  std::memset(records.data(), 0, records.size() * sizeof(ListEntry));
  records[LIST_RECORDS - 1] = r;
  writeList(records);

  EXPECT_EQ(ReadListe(), 1);
  EXPECT_EQ(linePaths(), std::vector<std::string>{"/DataFiles/film.rec"});
  EXPECT_EQ(std::string(LineDate(&NewLastFiles[0])), std::string(255, 'C'));
  std::vector<ListEntry> list = readList();
  EXPECT_STREQ(list[0].fileName, "film.rec");
}

// ---- FindFile and its queue -----------------------------------------------

TEST_F(ListFile, FindFileLooksAtTheRecordedPlaceFirstThenBreadthFirstInTheArea) {
  Item deep = makeFile("/DataFiles/a/b/c", "deep.rec", 100);
  link(deep, "/DataFiles/z", "near.rec");
  link(deep, "/DataFiles/z", "near.txt");  // not of the area's kinds
  Item buffered = makeFile("/DataFiles/Duplink", "peer.rec", 200);
  link(buffered, "/DataFiles/a/Duplink", "peer2.rec");
  Item clip = makeFile("/MediaFiles/Sub", "clip.avi", 300);
  link(clip, "/MediaFiles", "clip.txt");
  Item song = makeFile("/MP3Files/Artist", "song.mp3", 400);

  const struct {
    Item item;
    const char *folder, *name;
    const char *found;  // folder/name, or 0 for none
  } cases[] = {
      {deep, "/DataFiles/a/b/c", "deep.rec", "/DataFiles/a/b/c/deep.rec"},
      {deep, "/DataFiles/Old", "deep.rec", "/DataFiles/z/near.rec"},
      {buffered, "/DataFiles", "peer.rec", 0},
      {clip, "/MediaFiles/Old", "x.avi", "/MediaFiles/Sub/clip.avi"},
      {song, "/MP3Files", "x.mp3", "/MP3Files/Artist/song.mp3"},
      {deep, "/MP3Files", "deep.rec", 0},      // only the record's own area is searched
      {deep, "/ProgramFiles", "deep.rec", 0},  // under no area: no search
  };
  for (const auto &c : cases) {
    char folder[LIST_PATH_SIZE] = "unset", name[LIST_NAME_SIZE] = "unset";
    int found = FindFile(c.item.inode, c.item.size, c.folder, c.name, folder, name);
    EXPECT_EQ(found, c.found ? 1 : 0) << c.folder << "/" << c.name;
    if (c.found) {
      EXPECT_EQ(std::string(folder) + "/" + name, c.found);
    }
    EXPECT_EQ(sim::rx().liveBlocks, 0) << "search buffer released";
  }
  // A file at its recorded place needs no search buffer.
  long allocations = sim::rx().allocCount;
  char folder[LIST_PATH_SIZE], name[LIST_NAME_SIZE];
  EXPECT_EQ(FindFile(song.inode, song.size, "/MP3Files/Artist", "song.mp3", folder, name), 1);
  EXPECT_EQ(sim::rx().allocCount, allocations);
  EXPECT_TRUE(sim::rx().messages.empty());
}

TEST_F(ListFile, FindFileReportsOnlyPlacesARecordCanHold) {
  const std::string f250a(250, 'a'), f250b(250, 'b'), f250c(250, 'c'), f250d(250, 'd');
  const std::string four = "/DataFiles/" + f250a + "/" + f250b + "/" + f250c + "/" + f250d;
  ASSERT_EQ(four.size(), 1014u);
  Item fits = makeFile(four, "x.rec", 100);
  Item tooDeep = makeFile(four + "/e", "y.rec", 200);  // 1016 + 1 + 5 still fits
  Item beyond = makeFile(four + "/" + std::string(20, 'f'), "z.rec", 300);
  Item longName = makeFile("/DataFiles", std::string(200, 'n') + ".rec", 400);
  const struct {
    Item item;
    const char *found;
  } cases[] = {
      {fits, "x.rec"},
      {tooDeep, "y.rec"},
      {beyond, 0},  // its folder has 1035 characters
      {longName, 0},
  };
  for (const auto &c : cases) {
    char folder[LIST_PATH_SIZE], name[LIST_NAME_SIZE];
    int found = FindFile(c.item.inode, c.item.size, "/DataFiles/Old", "x.rec", folder, name);
    EXPECT_EQ(found, c.found ? 1 : 0) << c.item.folder.size();
    if (found) {
      EXPECT_EQ(std::string(folder), c.item.folder);
      EXPECT_STREQ(name, c.found);
    }
  }
  // The same file under a name that fits is found instead.
  link(longName, "/DataFiles/" + f250a, "short.rec");
  char folder[LIST_PATH_SIZE], name[LIST_NAME_SIZE];
  EXPECT_EQ(FindFile(longName.inode, longName.size, "/DataFiles", "x.rec", folder, name), 1);
  EXPECT_STREQ(name, "short.rec");
  EXPECT_TRUE(sim::rx().messages.empty()) << "no folder was cut short";
}

TEST_F(ListFile, FindFileReportsAFolderItCannotEnter) {
  const struct {
    int lang;
    const char *message;
  } cases[] = {// The message line draws the texts without their line break.
               {0, "Failed to change to '/MediaFiles'"},
               {2, "Konnte nicht nach '/MediaFiles' wechseln"}};
  std::filesystem::remove_all(sim::hostPath("/MediaFiles"));
  debugOn();
  for (const auto &c : cases) {
    lang = c.lang;
    sim::rx().messages.clear();
    char folder[LIST_PATH_SIZE], name[LIST_NAME_SIZE];
    EXPECT_EQ(FindFile(5, 500, "/MediaFiles/Films", "a.mkv", folder, name), 0);
    EXPECT_EQ(sim::rx().messages, std::vector<std::string>{c.message});
    EXPECT_EQ(sim::rx().liveBlocks, 0);
  }
  EXPECT_EQ(log(),
            "FindFile: 0\r\nFindFile: Konnte nicht nach '/MediaFiles' wechseln\r\n"
            "FindFile: 0\r\nFindFile: Konnte nicht nach '/MediaFiles' wechseln\r\n");
}

TEST_F(ListFile, IncreaseCreatesAndDoublesTheQueueKeepingItsPaths) {
  char *start = nullptr;
  int capacity = 0;
  EXPECT_EQ(Increase(nullptr, &capacity, nullptr, nullptr), 0);
  EXPECT_EQ(Increase(&start, nullptr, nullptr, nullptr), 0);

  ASSERT_EQ(Increase(&start, &capacity, nullptr, nullptr), 1);
  ASSERT_EQ(capacity, 1024);
  EXPECT_EQ(std::string(start, 1024), std::string(1024, '\0'));
  std::memcpy(start, "/DataFiles\0/DataFiles/A", 24);
  char *read = start + 11, *write = start + 24;

  ASSERT_EQ(Increase(&start, &capacity, &read, &write), 1);
  EXPECT_EQ(capacity, 2048);
  EXPECT_EQ(std::string(start, 24), std::string("/DataFiles\0/DataFiles/A", 24));
  EXPECT_EQ(std::string(start + 24, 2024), std::string(2024, '\0'));
  EXPECT_EQ(read - start, 11);
  EXPECT_EQ(write - start, 24);
  EXPECT_EQ(sim::rx().liveBlocks, 1);  // the old buffer was released

  // Cursors that are missing or not yet set stay as they are.
  char *unset = nullptr;
  ASSERT_EQ(Increase(&start, &capacity, &unset, nullptr), 1);
  EXPECT_EQ(capacity, 4096);
  EXPECT_EQ(unset, nullptr);

  // No memory: the queue is left as it was.
  sim::rx().opt.failAlloc = sim::rx().allocCount + 1;
  char *before = start;
  read = start + 11;
  EXPECT_EQ(Increase(&start, &capacity, &read, nullptr), 0);
  EXPECT_EQ(start, before);
  EXPECT_EQ(capacity, 4096);
  EXPECT_EQ(read, start + 11);
  EXPECT_STREQ(start + 11, "/DataFiles/A");
  TAP_MemFree(start);
}

TEST_F(ListFile, FindFileGrowsItsQueueAndSearchesOnWhenGrowingFails) {
  // 30 folders of 60 characters: about 14 paths fill the first 1024 bytes.
  std::vector<std::string> folders;
  for (int i = 0; i < 30; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "d%02d%s", i, std::string(57, 'x').c_str());
    folders.push_back(std::string("/DataFiles/") + name);
    std::filesystem::create_directories(sim::hostPath(folders.back()));
  }
  Item item = makeFile("/DataFiles", "zz.rec", 100);  // listed after the folders
  debugOn();
  const struct {
    bool failGrowth;
    std::string where;
    bool found;
  } cases[] = {
      {false, folders[25], true},
      {true, folders[25], false},
      {true, folders[2], true},
      {true, "/DataFiles", true},
  };
  for (const auto &c : cases) {
    item = move(item, c.where, "zz.rec");
    ::truncate((settings() + "/Logs/kl.log").c_str(), 0);
    sim::rx().opt.failAlloc = c.failGrowth ? sim::rx().allocCount + 2 : 0;
    char folder[LIST_PATH_SIZE], name[LIST_NAME_SIZE];
    int found = FindFile(item.inode, item.size, "/DataFiles/Old", "zz.rec", folder, name);
    sim::rx().opt.failAlloc = 0;
    EXPECT_EQ(found, c.found ? 1 : 0) << c.where << " " << c.failGrowth;
    if (found) {
      EXPECT_EQ(std::string(folder), c.where);
    }
    EXPECT_EQ(sim::rx().liveBlocks, 0);
    std::string text = log();
    EXPECT_EQ(
        text.find("Can't allocate Memory\r\nFindFile: Increase failed!\r\n") != std::string::npos,
        c.failGrowth)
        << text;
    if (!c.failGrowth) {
      EXPECT_NE(text.find("FindFile: Increased: 2048\r\n (FindFile Size: "), std::string::npos)
          << text;
    }
  }
  EXPECT_TRUE(sim::rx().messages.empty());
}

TEST_F(ListFile, ASearchThatCannotLookEverywhereKeepsTheRecordAndTheFile) {
  // [Alpha, Charlie, Bravo] with Bravo moved: when its search fails, Bravo
  // may still exist; it is not shown, but neither it nor its thumbnail may
  // be lost, and the file is not rewritten, though Charlie moved too.
  const struct {
    int lang;
    bool noMemory;  // else the area's folder cannot be entered
    const char *message;
  } cases[] = {// The message line draws the texts without their line break.
               {0, true, "Failed to reserve memory for the directory list"},
               {2, true, "Es konnte nicht genügend Speicher reserviert werden"},
               {0, false, "Failed to change to '/MediaFiles'"}};
  for (const auto &c : cases) {
    lang = c.lang;
    sim::rx().messages.clear();
    Item alpha = makeFile("/DataFiles", "Alpha.rec", 100);
    Item charlie = makeFile("/DataFiles/Old", "Charlie.rec", 300);
    Item bravo = c.noMemory ? Item{66, 6600, "/DataFiles/Old", "Bravo.rec"}
                            : Item{66, 6600, "/MediaFiles/Old", "Bravo.mkv"};
    std::filesystem::remove_all(sim::hostPath("/MediaFiles"));
    makeThumb(bravo);
    writeList({record(alpha), record(charlie), record(bravo)});
    move(charlie, "/DataFiles/New", "Charlie.rec");
    std::string before = kltest::readFile(listPath());
    // The second allocation is the buffer of Bravo's search, after Charlie's.
    sim::rx().opt.failAlloc = c.noMemory ? sim::rx().allocCount + 2 : 0;
    EXPECT_EQ(ReadListe(), 1);
    sim::rx().opt.failAlloc = 0;
    EXPECT_EQ(linePaths(), (std::vector<std::string>{path(alpha), "/DataFiles/New/Charlie.rec"}));
    EXPECT_EQ(sim::rx().messages, std::vector<std::string>{c.message});
    EXPECT_EQ(kltest::readFile(listPath()), before);
    EXPECT_TRUE(exists(thumb(bravo)));
    std::filesystem::remove_all(sim::hostPath("/DataFiles"));
  }
}

// ---- The encryption flag of a line ------------------------------------------

TEST_F(ListFile, CryptFlagComesFromTheRecordingsInformationFile) {
  const struct {
    const char *folder, *name;
    std::string inf;  // content of name + ".inf", "" for none
    word flag;
  } cases[] = {
      {"/DataFiles", "a.rec", std::string(16, '\0') + "\x90", 0xFF90},
      {"/DataFiles", "b.rec", std::string(16, '\0') + "\x08" + "rest", 8},
      {"/DataFiles/Sport", "c.mpg", std::string(16, '\0') + "\x02", 2},
      {"/MediaFiles", "c.mpg", std::string(16, '\0') + "\x02", 0},  // a media file
      {"/DataFiles", "d.rec", "", 0},
      {"/DataFiles", "e.rec", std::string(16, '\x01'), 0},  // byte 16 is missing
      {"/DataFiles/Gone", "f.rec", "", 0},
  };
  for (const auto &c : cases) {
    if (!c.inf.empty()) {
      std::filesystem::create_directories(sim::hostPath(c.folder));
      ASSERT_TRUE(
          kltest::writeFile(sim::hostPath(std::string(c.folder) + "/" + c.name + ".inf"), c.inf));
    }
    EXPECT_EQ(ReadCrypt(c.folder, c.name), c.flag) << c.folder << "/" << c.name;
  }
  // An information file that is there but does not open (a folder in the
  // way) may hold a lock: the recording counts as locked.
  std::filesystem::create_directories(sim::hostPath("/DataFiles/g.rec.inf"));
  EXPECT_EQ(ReadCrypt("/DataFiles", "g.rec"), 8);
  // Another recording's information file in the current folder is not
  // taken for the missing one.
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/DataFiles/f.rec.inf"), std::string(17, '\x09')));
  EXPECT_EQ(ReadCrypt("/DataFiles/Gone", "f.rec"), 0);
}

}  // namespace
