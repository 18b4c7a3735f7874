// The recording index: the files "DataFiles.idx" and "DataFiles.crc" that a
// walk of the recordings publishes for the peer receiver, byte for byte;
// when they are written and when not; and the load of the peer's copy from
// the "External" folder into the catalogue that the peer's folder view,
// folder counts and positions are built from, with damaged and hostile
// copies.  Expected files are built here field by field, independently of
// the plug-in's record structure.  Each case calls the catalogue code
// directly on a fresh disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "support/catalogue.h"
#include "support/disk.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

using kltest::catalogue;
using kltest::listInOrder;
using kltest::makeFile;

const char *const kIndex = "/ProgramFiles/Settings/Kinolane/DataFiles.idx";
const char *const kChecksum = "/ProgramFiles/Settings/Kinolane/DataFiles.crc";
const char *const kPeerIndex = "/ProgramFiles/Settings/Kinolane/External/DataFiles.idx";

// ---- The file format, field by field -----------------------------------------

void put32(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; i++) out += (char)((v >> (8 * i)) & 0xFF);
}
void put64(std::string &out, uint64_t v) {
  for (int i = 0; i < 8; i++) out += (char)((v >> (8 * i)) & 0xFF);
}
// A text in a zero-filled field of size bytes; a text of size bytes or
// more fills the field without a terminator.
std::string field(const std::string &text, size_t size) {
  std::string out = text.substr(0, size);
  out.resize(size, '\0');
  return out;
}

// One 160-byte catalogue record.
std::string record(int32_t inode, int64_t size, const std::string &name, int32_t folder,
                   uint32_t kind, uint32_t dateKey) {
  std::string r;
  put32(r, (uint32_t)inode);
  put32(r, 0);
  put64(r, (uint64_t)size);
  r += field(name, 128);
  put32(r, (uint32_t)folder);
  put32(r, kind);
  put32(r, dateKey);
  put32(r, 0);
  return r;
}
std::string fileRecord(const std::string &name, int32_t folder, int32_t inode = 7,
                       int64_t size = 1000) {
  return record(inode, size, name, folder, ENTRY_RECORDING, 0);
}
std::string folderRecord(const std::string &name, int32_t folder, uint32_t position) {
  return record(1, 0, name, folder, ENTRY_FOLDER, position);
}
std::string slot(const std::string &path) { return field(path, 1024); }
// The 10-byte header: its text, the terminator and two zero bytes.
std::string header(const std::string &text) { return field(text, 10); }

// A whole index: the header made from the counts, the records, one
// zeroed record, the folder slots.
std::string indexFile(const std::vector<std::string> &records,
                      const std::vector<std::string> &folders) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d%03d", (int)records.size(), (int)folders.size() - 1);
  std::string out = header(text);
  for (const std::string &r : records) out += r;
  out += std::string(160, '\0');
  for (const std::string &f : folders) out += slot(f);
  return out;
}

class Index : public kltest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    makeEmptyList();
    std::filesystem::create_directories(settings() + "/External");
    sortbydate = 0;
    ipaddress[0] = 0;
  }
  static int32_t inodeOf(const std::string &diskPath) {
    struct stat st;
    EXPECT_EQ(::stat(sim::hostPath(diskPath).c_str(), &st), 0) << diskPath;
    return (int32_t)st.st_ino;
  }

  static int walk(int area) {
    fccount = 0;
    folnum = -1;
    return FilesToArray(area, "");
  }
  static bool published() {
    return exists(sim::hostPath(kIndex)) || exists(sim::hostPath(kChecksum));
  }
  static void unpublish() {
    std::filesystem::remove_all(sim::hostPath(kIndex));
    std::filesystem::remove_all(sim::hostPath(kChecksum));
  }
  static std::string crcOf(const std::string &bytes) {
    std::string out;
    put32(out, CRC32(0xFFFFFFFF, bytes.data(), (dword)bytes.size()));
    return out;
  }

  // Loads bytes as the peer's index, as the peer's view does.
  static int load(const std::string &bytes) {
    EXPECT_TRUE(kltest::writeFile(sim::hostPath(kPeerIndex), bytes));
    return walk(AREA_PEER);
  }
  // The lines of the view as "kind name folder".
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int i = 0; i < maxfiles; i++)
      out.push_back(std::to_string(NewLastFiles[i].kind) + " " + NewLastFiles[i].fileName + " " +
                    LineFolder(&NewLastFiles[i]));
    return out;
  }
};

// ---- Publishing ----------------------------------------------------------------

TEST_F(Index, PublishedFilesHoldTheCatalogueByteForByte) {
  std::strcpy(ipaddress, "127.0.0.2");
  // Leftovers of an earlier, larger walk must not reach the files: a long
  // path in the second folder slot and a record behind the catalogue.
  folnum = -1;
  AddCatalogueFolder("/DataFiles");
  AddCatalogueFolder(("/" + std::string(999, 'Z')).c_str());
  std::memset(&FileinList[3], 'Q', sizeof FileinList[3]);

  // An empty area: no records, the root as the one folder.
  std::filesystem::create_directories(sim::hostPath("/DataFiles"));
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_EQ(kltest::readFile(sim::hostPath(kIndex)),
            header("0000000") + std::string(160, '\0') + slot("/DataFiles"));
  EXPECT_EQ(kltest::readFile(sim::hostPath(kChecksum)), crcOf(""));
  unpublish();

  makeFile("/DataFiles/a.rec", 10);
  makeFile("/DataFiles/Sub/b.mpg", 20);
  makeFile("/DataFiles/Duplink/peer.rec", 30);
  makeFile("/DataFiles/notes.txt", 40);
  listInOrder({"a.rec", "Sub", "Duplink"});
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  std::string records = fileRecord("a.rec", 0, inodeOf("/DataFiles/a.rec"), 10) +
                        folderRecord("Sub", 0, 2) +
                        fileRecord("b.mpg", 1, inodeOf("/DataFiles/Sub/b.mpg"), 20);
  EXPECT_EQ(kltest::readFile(sim::hostPath(kIndex)),
            header("0003001") + records + std::string(160, '\0') + slot("/DataFiles") +
                slot("/DataFiles/Sub"));
  EXPECT_EQ(kltest::readFile(sim::hostPath(kChecksum)), crcOf(records));
  // The published checksum is remembered: the same catalogue is not written again.
  unpublish();
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_FALSE(published());
}

// A folder link back into the walked tree (to its own folder, to the one
// above) is not followed: each recording is published once, under its own
// path.
TEST_F(Index, FolderLinksBackIntoTheWalkAreNotFollowed) {
  std::strcpy(ipaddress, "127.0.0.2");
  makeFile("/DataFiles/Film.rec", 10);
  makeFile("/DataFiles/Sub/b.rec", 20);
  ASSERT_EQ(::symlink(".", sim::hostPath("/DataFiles/Loop").c_str()), 0);
  ASSERT_EQ(::symlink("..", sim::hostPath("/DataFiles/Sub/Up").c_str()), 0);
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  std::string records = fileRecord("Film.rec", 0, inodeOf("/DataFiles/Film.rec"), 10) +
                        folderRecord("Sub", 0, 2) +
                        fileRecord("b.rec", 1, inodeOf("/DataFiles/Sub/b.rec"), 20);
  EXPECT_EQ(kltest::readFile(sim::hostPath(kIndex)),
            header("0003001") + records + std::string(160, '\0') + slot("/DataFiles") +
                slot("/DataFiles/Sub"));
}

TEST_F(Index, PublishesOnlyRecordingsForAPeerAndOnlyWhenChanged) {
  makeFile("/DataFiles/a.rec", 10);
  makeFile("/MediaFiles/v.avi", 10);

  // No peer: the walk makes the catalogue, and nothing counts as published.
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_EQ(kltest::catalogue(), std::vector<std::string>{"/DataFiles/a.rec"});
  EXPECT_FALSE(published());

  // Nothing counted as published: with a peer the same catalogue is.
  std::strcpy(ipaddress, "127.0.0.2");
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_TRUE(exists(sim::hostPath(kIndex)));
  unpublish();

  ASSERT_EQ(walk(AREA_MEDIA), 1);
  EXPECT_FALSE(published()) << "only the recordings are published";

  // The play-all walk of a sub-folder is no catalogue of the area.
  makeFile("/DataFiles/Sub/s.rec", 10);
  fccount = 0;
  folnum = -1;
  ASSERT_EQ(FilesToArray(AREA_RECORDINGS, "/DataFiles/Sub"), 1);
  EXPECT_FALSE(published()) << "a sub-folder's walk is not published";

  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_TRUE(exists(sim::hostPath(kIndex)));
  EXPECT_TRUE(exists(sim::hostPath(kChecksum)));

  unpublish();
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_FALSE(published()) << "an unchanged catalogue is not written again";

  ASSERT_EQ(WalkRecordings(1), 1);  // the peer asked for a refresh
  EXPECT_TRUE(exists(sim::hostPath(kIndex)));
  EXPECT_TRUE(exists(sim::hostPath(kChecksum)));

  unpublish();
  makeFile("/DataFiles/b.rec", 10);
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_EQ(kltest::readFile(sim::hostPath(kIndex)).substr(0, 8), std::string("0004001", 8));
}

TEST_F(Index, AWalkThatCouldNotQueueEveryFolderIsNotPublished) {
  std::strcpy(ipaddress, "127.0.0.2");
  // 30 folders of 60 characters: the first 1024 bytes of the queue hold
  // about 14 of them, and the queue cannot grow.
  for (int i = 0; i < 30; i++) {
    char name[80];
    std::snprintf(name, sizeof name, "/DataFiles/d%02d%s/r.rec", i, std::string(57, 'x').c_str());
    makeFile(name, 10 + i);
  }
  sim::rx().opt.failAlloc = sim::rx().allocCount + 2;
  walk(AREA_RECORDINGS);
  sim::rx().opt.failAlloc = 0;
  EXPECT_FALSE(published());

  // Nothing counts as published: the next walk publishes the same catalogue.
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_EQ(kltest::readFile(sim::hostPath(kIndex)).substr(0, 8), std::string("0060030", 8));
}

TEST_F(Index, IndexThatCannotBeWrittenIsTriedAgainWithoutAChecksum) {
  std::strcpy(ipaddress, "127.0.0.2");
  makeFile("/DataFiles/a.rec", 10);
  // A folder in the way: the index cannot be opened.
  std::filesystem::create_directories(sim::hostPath(kIndex));
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_FALSE(exists(sim::hostPath(kChecksum)))
      << "no checksum may announce an index that is not there";

  // Nothing counts as published: the next walk writes the same catalogue.
  std::filesystem::remove_all(sim::hostPath(kIndex));
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_TRUE(exists(sim::hostPath(kIndex)));
  EXPECT_TRUE(exists(sim::hostPath(kChecksum)));
}

// ---- The peer's view ----------------------------------------------------------------

TEST_F(Index, PublishedIndexLoadsAsThePeersView) {
  // The peer's tree, published, copied to the External folder and gone
  // from this disk: the view comes from the file alone.
  std::strcpy(ipaddress, "127.0.0.2");
  makeFile("/DataFiles/top.rec", 10);
  makeFile("/DataFiles/Movies/b.rec", 30);
  makeFile("/DataFiles/Movies/a.rec", 20);
  makeFile("/DataFiles/Movies/2011/old.rec", 40);
  makeFile("/DataFiles/Movies/2011/Deep/x.rec", 50);
  makeFile("/DataFiles/News/n.rec", 60);
  int32_t a = inodeOf("/DataFiles/Movies/a.rec");
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  std::filesystem::copy_file(sim::hostPath(kIndex), sim::hostPath(kPeerIndex));
  std::filesystem::remove_all(sim::hostPath("/DataFiles"));

  filelistisActive = AREA_PEER;
  fccount = 0;
  folnum = -1;
  ASSERT_EQ(ReadFileListe("/DataFiles/Movies"), 1);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"99 ...fol /DataFiles", "0 2011.fol /DataFiles/Movies",
                                      "2 a.rec /DataFiles/Movies", "2 b.rec /DataFiles/Movies"}));
  EXPECT_EQ(NewLastFiles[2].inode, a);
  EXPECT_EQ(NewLastFiles[2].size, 20);
  EXPECT_EQ(NewLastFiles[2].cryptFlag, 0);
  EXPECT_EQ(ExtFilesinFolder("/DataFiles/Movies"), 2);
  EXPECT_EQ(ExtFoldersinFolder("/DataFiles/Movies"), 1);
  EXPECT_EQ(ExtFoldersinFolder("/DataFiles/Movies/2011"), 1);

  // Going up from Movies selects its line in the root view: after "Movies"
  // comes "News" by name.
  EXPECT_EQ(ExtPosofFolder("/DataFiles/Movies/2011"), 1);
  ASSERT_EQ(ReadFileListe("/DataFiles"), 1);
  EXPECT_EQ(ExtPosofFolder("/DataFiles/News"), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"0 Movies.fol /DataFiles", "0 News.fol /DataFiles",
                                               "2 top.rec /DataFiles"}));
}

TEST_F(Index, NoPeerIndexGivesAnEmptyView) {
  filelistisActive = AREA_PEER;
  fccount = 5;  // what a caller forgot to reset
  folnum = 3;
  ASSERT_EQ(FilesToArray(AREA_PEER, ""), 1);
  EXPECT_EQ(fccount, 0);
  EXPECT_EQ(folnum, -1);
  ASSERT_EQ(ReadFileListe("/DataFiles"), 1);
  EXPECT_EQ(maxfiles, 0);
}

// ---- Damaged and hostile copies ------------------------------------------------------

TEST_F(Index, DamagedPeerIndexesLoadSafely) {
  const std::string a = fileRecord("a.rec", 0), b = fileRecord("b.rec", 1);
  const std::string good = indexFile({a, b}, {"/DataFiles", "/DataFiles/Sub"});
  const size_t recordsEnd = 10 + 3 * 160;
  const std::string unterminated(128, 'A');
  const struct {
    const char *what;
    std::string bytes;
    std::vector<std::string> catalogue;
  } cases[] = {
      {"intact", good, {"/DataFiles/a.rec", "/DataFiles/Sub/b.rec"}},
      {"empty file", "", {}},
      {"short header", good.substr(0, 5), {}},
      {"header only", good.substr(0, 10), {}},
      {"ends inside the records", good.substr(0, 10 + 160 + 80), {}},
      {"ends inside the folder paths",
       good.substr(0, recordsEnd + 1024 + 500),
       {"/DataFiles/a.rec"}},
      {"no records, no folders", header("0000-01") + std::string(160, '\0'), {}},
      {"lengths beyond the file", header("9999999") + good.substr(10), {}},
      {"header text not a number", header("00a2001") + good.substr(10), {}},
      {"header without terminator", std::string("0002001xyz") + good.substr(10), {}},
      {"negative record count", header("-002001") + good.substr(10), {}},
      {"folder index out of range",
       indexFile(
           {fileRecord("hi.rec", 2), fileRecord("neg.rec", -3), fileRecord("huge.rec", 1 << 30), a},
           {"/DataFiles", "/DataFiles/Sub"}),
       {"/DataFiles/a.rec"}},
      {"name without terminator",
       indexFile({record(7, 1, unterminated, 0, 2, 0), a}, {"/DataFiles"}),
       {"/DataFiles/a.rec"}},
      {"folder path without terminator",
       indexFile({a, b}, {"/DataFiles", "/" + std::string(1023, 'S')}),
       {"/DataFiles/a.rec"}},
      {"names that leave their folder",
       indexFile({fileRecord("../../ProgramFiles/x.rec", 0), fileRecord("..", 0),
                  folderRecord(".", 0, 3), fileRecord("", 0), a},
                 {"/DataFiles"}),
       {"/DataFiles/a.rec"}},
      {"folder path not from the root",
       indexFile({a, b}, {"/DataFiles", "@127.0.0.9/x"}),
       {"/DataFiles/a.rec"}},
      // A line break would end the FTP command that fetches the file; bytes
      // of UTF-8 letters (0x96 in "\xc3\x96") are no control characters.
      {"names with control characters",
       indexFile({fileRecord("Film\r\nDELE a.rec", 0), fileRecord("Tab\tName.rec", 0),
                  fileRecord("Bell\x07.rec", 0), fileRecord("Del\x7f.rec", 0), a,
                  fileRecord("\xc3\x96lfilm.rec", 0)},
                 {"/DataFiles"}),
       {"/DataFiles/a.rec", "/DataFiles/\xc3\x96lfilm.rec"}},
      {"folder path with a control character",
       indexFile({a, b}, {"/DataFiles", "/DataFiles/Sub\nQUIT"}),
       {"/DataFiles/a.rec"}},
  };
  filelistisActive = AREA_PEER;
  for (const auto &c : cases) {
    ASSERT_EQ(load(c.bytes), 1) << c.what;
    EXPECT_EQ(catalogue(), c.catalogue) << c.what;
    // The view and the counts run over whatever was loaded.
    ASSERT_EQ(ReadFileListe("/DataFiles"), 1);
    int inRoot = 0;
    for (const std::string &e : c.catalogue)
      inRoot += e.rfind("/DataFiles/", 0) == 0 && e.find('/', 11) == std::string::npos;
    EXPECT_EQ(maxfiles, inRoot) << c.what;
    EXPECT_EQ(ExtFilesinFolder("/DataFiles"), inRoot) << c.what;
  }
}

TEST_F(Index, HeaderIsCutToTheTables) {
  // More records than the table holds: 5999 of them are loaded, and the
  // folder paths are found behind all the records the header announced.
  std::vector<std::string> many;
  for (int i = 0; i < 6500; i++) many.push_back(fileRecord("f" + std::to_string(i) + ".rec", 0));
  ASSERT_EQ(load(indexFile(many, {"/DataFiles"})), 1);
  EXPECT_EQ(fccount, FILELIST_MAX - 1);
  EXPECT_EQ(folnum, 0);
  EXPECT_EQ(kltest::catalogueFolder(0), "/DataFiles");
  EXPECT_STREQ(FileinList[FILELIST_MAX - 2].name, "f5998.rec");

  // More folders than the table holds: the first 500 are loaded; a record
  // in the 600th has no folder.
  std::vector<std::string> folders;
  for (int i = 0; i < 600; i++) folders.push_back("/DataFiles/F" + std::to_string(i));
  ASSERT_EQ(load(indexFile({fileRecord("last.rec", 499), fileRecord("beyond.rec", 599)}, folders)),
            1);
  EXPECT_EQ(folnum, FILELIST_FOLDERS - 1);
  EXPECT_EQ(catalogue(), std::vector<std::string>{"/DataFiles/F499/last.rec"});
}

}  // namespace

namespace {

// ---- The folder table ----------------------------------------------------------

// A walk holds each folder by its parent and its own name: the published
// slots give back every path whole, the longest one a path can be among
// them, and folders with the same name under different parents stay apart.
TEST_F(Index, WalkedFoldersComeBackWholeUpToTheLongestPath) {
  std::strcpy(ipaddress, "127.0.0.2");
  // Folders of 200-character names, four deep, then one that fills the
  // path up to 1023 characters.
  std::string deep = "/DataFiles";
  for (int i = 0; i < 4; i++) deep += "/" + std::string(200, (char)('a' + i));
  std::string longest = deep + "/" + std::string(1022 - deep.size(), 'z');
  ASSERT_EQ(longest.size(), 1023u);
  makeFile(longest + "/end.rec", 10);
  makeFile("/DataFiles/A/Same/x.rec", 20);
  makeFile("/DataFiles/B/Same/y.rec", 30);
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  const std::string index = kltest::readFile(sim::hostPath(kIndex));
  std::vector<std::string> slots;
  size_t at = INDEX_HEADER_SIZE + (size_t)(fccount + 1) * sizeof(FileEntry);
  for (int f = 0; f <= folnum; f++, at += 1024) slots.push_back(index.substr(at, 1024));
  ASSERT_EQ(at, index.size());
  for (const std::string &path :
       {longest, deep, std::string("/DataFiles/A/Same"), std::string("/DataFiles/B/Same")})
    EXPECT_NE(std::find(slots.begin(), slots.end(), slot(path)), slots.end()) << path.size();
  const std::vector<std::string> records = catalogue();
  for (const std::string &file : {longest + "/end.rec", std::string("/DataFiles/A/Same/x.rec"),
                                  std::string("/DataFiles/B/Same/y.rec")})
    EXPECT_NE(std::find(records.begin(), records.end(), file), records.end()) << file.size();
}

// A peer's index need not come from a walk: 500 long paths without their
// parents are held whole, as far as the table's names reach; the folders
// behind read as no folder, and their records are left out like those of
// any unusable folder.  The paths that fit are the peer's own.
TEST_F(Index, PeerFoldersBeyondTheTablesNamesHoldNoRecords) {
  std::vector<std::string> folders;
  for (int i = 0; i < FILELIST_FOLDERS; i++) {
    char head[32];
    std::snprintf(head, sizeof head, "/DataFiles/%03d", i);
    folders.push_back(head + std::string(1000, 'p'));
  }
  ASSERT_EQ(load(indexFile({fileRecord("first.rec", 0), fileRecord("last.rec", 499)}, folders)), 1);
  EXPECT_EQ(folnum, FILELIST_FOLDERS - 1);
  EXPECT_EQ(catalogue(), std::vector<std::string>{folders[0] + "/first.rec"});
  int held = 0;
  while (held <= folnum && kltest::catalogueFolder(held) == folders[held]) held++;
  EXPECT_GE(held, FOLDER_NAMES_SIZE / 1024 - 1);
  for (int f = held; f <= folnum; f++) EXPECT_EQ(kltest::catalogueFolder(f), "") << f;
}

// The index's folder paths are written and read through memory asked for
// then: without it nothing is published (and the next walk tries again),
// or the peer's catalogue stays empty; the message line says so.
TEST_F(Index, FolderPathsWithoutMemoryPublishNothingAndLoadNothing) {
  std::strcpy(ipaddress, "127.0.0.2");
  makeFile("/DataFiles/a.rec", 10);
  makeFile("/DataFiles/Sub/b.rec", 20);
  // The walk's requests, the last of them the one for the paths.
  long before = sim::rx().allocCount;
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  ASSERT_TRUE(published());
  const std::string index = kltest::readFile(sim::hostPath(kIndex));
  long requests = sim::rx().allocCount - before;
  unpublish();

  sim::rx().messages.clear();
  sim::rx().opt.failAlloc = sim::rx().allocCount + requests;
  EXPECT_EQ(WalkRecordings(1), 1);
  sim::rx().opt.failAlloc = 0;
  EXPECT_FALSE(published());
  EXPECT_EQ(sim::rx().messages,
            std::vector<std::string>{"Failed to reserve memory for the directory list"});
  ASSERT_EQ(walk(AREA_RECORDINGS), 1);
  EXPECT_EQ(kltest::readFile(sim::hostPath(kIndex)), index);
  const std::vector<std::string> walked = catalogue();

  ipaddress[0] = 0;
  ASSERT_TRUE(kltest::writeFile(sim::hostPath(kPeerIndex), index));
  sim::rx().messages.clear();
  sim::rx().opt.failAlloc = sim::rx().allocCount + 1;
  EXPECT_EQ(walk(AREA_PEER), 0);
  sim::rx().opt.failAlloc = 0;
  EXPECT_EQ(fccount, 0);
  // (The fetch itself finds no peer in the test and says so first.)
  ASSERT_FALSE(sim::rx().messages.empty());
  EXPECT_EQ(sim::rx().messages.back(), "Failed to reserve memory for the directory list");
  ASSERT_EQ(walk(AREA_PEER), 1);
  EXPECT_EQ(catalogue(), walked);
}

}  // namespace
