// Files that survive a crash at any moment: every file the plug-in writes
// is written beside the old one and renamed into place, start-up finishes
// a replacement that a power cut interrupted, and a write that fails (a
// full disk) keeps the old file and says so on the message line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/runtime.h"
#include "support/catalogue.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

class SafeWrites : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
    ::mkdir((settings() + "/Thumbs").c_str(), 0755);
    lang = 0;
    debug = 0;
  }
  void TearDown() override {
    diskLimit(RLIM_INFINITY);
    sim::runtime::unload();
  }

  // Lets no file of the test process grow beyond bytes, as a full disk
  // would: a write past it is short.
  static void diskLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &r), 0);
    r.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
  }

  // The names in the settings folder and its Thumbs folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const std::string &folder : {settings(), settings() + "/Thumbs"})
      for (const auto &e : std::filesystem::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".new" || n.substr(n.size() - 4) == ".old"))
          names.push_back(n);
      }
    return names;
  }
};

// A list file whose records are all empty (so that reading it at start
// changes nothing) and that still tells one image from another.
std::string listImage(char mark) {
  std::string image(LIST_FILE_SIZE, '\0');
  image[100] = mark;  // inside the first record's date text
  return image;
}

std::string optionsImage(int8_t showfiles) {
  OptionsFile o;
  std::memset(&o, 0, sizeof o);
  o.showfiles = showfiles;
  o.style = 1;
  return std::string(reinterpret_cast<const char *>(&o), sizeof o);
}

std::string linkImage(int buffer) {
  return "IP-Address=\r\nBuffer in MB=" + std::to_string(buffer) +
         "\r\nBlaster IP-Address=\r\nBlaster Remotecode=5\r\n";
}

TEST_F(SafeWrites, StartFinishesAReplacementThatWasCutShort) {
  const struct {
    std::string file;  // in the settings folder
    std::string oldContent, newContent;
  } files[] = {
      {"Kinolane.lst", listImage('o'), listImage('n')},
      {"Kinolane.ini", optionsImage(2), optionsImage(3)},
      {"Duplink.ini", linkImage(60), linkImage(70)},
      {"Thumbs/12345678.bin", "old picture", "new picture"},
  };
  // The moments of a replacement: what lies on the disk under the name,
  // "name.new" and "name.old" ("-" for nothing), and what is found after.
  const struct {
    const char *at, *atNew, *atOld, *found;
  } moments[] = {
      {"old", "torn", "-", "old"},  // writing the new file
      {"old", "new", "-", "old"},   // written, not yet in place
      {"-", "new", "old", "old"},   // the old one stepped aside
      {"new", "-", "old", "new"},   // the new one in place
      {"-", "torn", "-", "-"},      // the first write of a file
  };
  for (const auto &f : files) {
    for (const auto &m : moments) {
      sim::runtime::unload();
      std::filesystem::remove_all(disk / "ProgramFiles");
      boot();
      makeSettings();
      ::mkdir((settings() + "/Thumbs").c_str(), 0755);
      auto content = [&](const std::string &what) {
        if (what == "old") return f.oldContent;
        if (what == "new") return f.newContent;
        return f.newContent.substr(0, f.newContent.size() / 2);
      };
      std::string path = settings() + "/" + f.file;
      const std::pair<const char *, std::string> lying[] = {
          {m.at, path}, {m.atNew, path + ".new"}, {m.atOld, path + ".old"}};
      for (const auto &l : lying) {
        if (std::string(l.first) != "-") {
          ASSERT_TRUE(kltest::writeFile(l.second, content(l.first)));
        }
      }
      std::string error;
      ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
      ASSERT_EQ(sim::runtime::start(), 1);
      std::string moment = f.file + " " + m.at + "/" + m.atNew + "/" + m.atOld;
      if (std::string(m.found) == "-") {
        // The file the program makes when it has none; nothing torn.
        EXPECT_NE(kltest::readFile(path), content("torn")) << moment;
      } else {
        EXPECT_EQ(kltest::readFile(path), content(m.found)) << moment;
      }
      EXPECT_EQ(leftovers(), std::vector<std::string>{}) << moment;
    }
  }
}

TEST_F(SafeWrites, AFullDiskKeepsTheOldFileAndShowsTheFailure) {
  // Each writer with the file it replaces and the old content put there.
  TYPE_VideoBank bank;
  std::memset(&bank, 0, sizeof bank);
  std::vector<dword> pixels(20 * 10, 0xff808080u);
  bank.width = 20;
  bank.height = 10;
  bank.pixels = pixels.data();
  const struct {
    const char *file, *shown;
    std::string oldContent;
    std::function<void()> write;
  } cases[] = {
      {"Kinolane.lst", "Kinolane.lst", listImage('o'),
       [] { WriteListe(5, 500, 10, 20, PLAYMODE_PLAYING, DeleteFileName, DeleteFolder); }},
      {"Kinolane.lst", "Kinolane.lst", listImage('o'), [] { RemovefromListe(5, 500); }},
      {"Kinolane.ini", "Kinolane.ini", optionsImage(2), [] { EXPECT_EQ(SaveOptions(), 0); }},
      {"Duplink.ini", "Duplink.ini", linkImage(60),
       [] {
         ASSERT_TRUE(HDD_ChangeDir(SETTINGS_FOLDER));
         buffersize = 90;
         EXPECT_EQ(SaveINI(), 0);
       }},
      {"DataFiles.idx", "DataFiles.idx", "old index",
       [] {
         std::strcpy(ipaddress, "127.0.0.2");
         fccount = 0;
         folnum = -1;
         FilesToArray(AREA_RECORDINGS, "");
       }},
      {"Thumbs/12345678.bin", "12345678.bin", "old picture",
       [&bank] { EXPECT_EQ(WritePictureFile("12345678.bin", &bank), 0); }},
  };
  ::mkdir(sim::hostPath("/DataFiles").c_str(), 0755);
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/DataFiles/a.rec"), "recording"));
  for (const auto &c : cases) {
    std::string path = settings() + "/" + c.file;
    ASSERT_TRUE(kltest::writeFile(path, c.oldContent));
    sim::rx().messages.clear();
    diskLimit(64);
    c.write();
    diskLimit(RLIM_INFINITY);
    EXPECT_EQ(kltest::readFile(path), c.oldContent) << c.file;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << c.file;
    // The message line draws the text without its line break.
    EXPECT_EQ(sim::rx().messages,
              std::vector<std::string>{std::string("Failed to write '") + c.shown + "'"})
        << c.file;
  }
  // The failed index counts as not published: the next walk writes it.
  fccount = 0;
  folnum = -1;
  FilesToArray(AREA_RECORDINGS, "");
  EXPECT_NE(kltest::readFile(settings() + "/DataFiles.idx"), "old index")
      << "a failed index is published again";
  EXPECT_NE(kltest::publishedChecksum(), 0u);
  lang = 2;
  sim::rx().messages.clear();
  diskLimit(64);
  SaveOptions();
  diskLimit(RLIM_INFINITY);
  EXPECT_EQ(sim::rx().messages, std::vector<std::string>{"Konnte 'Kinolane.ini' nicht schreiben"});
}

// A crash after any disk operation of a write is the same as every later
// operation failing: the disk then holds what it held at that moment, and
// after start-up's recovery each file is its old or its new content.
TEST_F(SafeWrites, ACrashAtAnyStepOfAWriteLeavesTheOldOrTheNewFile) {
  TYPE_VideoBank bank;
  std::memset(&bank, 0, sizeof bank);
  std::vector<dword> pixels(20 * 10, 0xff808080u);
  bank.width = 20;
  bank.height = 10;
  bank.pixels = pixels.data();
  const struct {
    std::vector<std::pair<std::string, std::string>> files;  // with their old content
    std::function<void()> write;
  } cases[] = {
      {{{"Kinolane.lst", listImage('o')}},
       [] { WriteListe(5, 500, 10, 20, PLAYMODE_PLAYING, DeleteFileName, DeleteFolder); }},
      {{{"Kinolane.ini", optionsImage(2)}}, [] { SaveOptions(); }},
      {{{"Duplink.ini", linkImage(60)}},
       [] {
         HDD_ChangeDir(SETTINGS_FOLDER);
         buffersize = 90;
         SaveINI();
       }},
      {{{"DataFiles.idx", "old index"}, {"DataFiles.crc", "crc!"}},
       [] {
         std::strcpy(ipaddress, "127.0.0.2");
         WalkRecordings(1);
       }},
      {{{"Thumbs/12345678.bin", "old picture"}},
       [&bank] { WritePictureFile("12345678.bin", &bank); }},
  };
  ::mkdir(sim::hostPath("/DataFiles").c_str(), 0755);
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/DataFiles/a.rec"), "recording"));
  for (const auto &c : cases) {
    auto putOld = [&] {
      for (const auto &f : c.files)
        ASSERT_TRUE(kltest::writeFile(settings() + "/" + f.first, f.second));
    };
    putOld();
    long before = sim::rx().ioCount;
    c.write();
    long steps = sim::rx().ioCount - before;
    std::vector<std::string> newContent;
    for (const auto &f : c.files)
      newContent.push_back(kltest::readFile(settings() + "/" + f.first));
    for (size_t i = 0; i < c.files.size(); i++)
      ASSERT_NE(newContent[i], c.files[i].second) << c.files[i].first;

    for (long n = 1; n <= steps; n++) {
      putOld();
      sim::rx().opt.failIo = sim::rx().ioCount + n;
      c.write();
      sim::rx().opt.failIo = 0;
      for (const char *folder : {SETTINGS_FOLDER, SETTINGS_FOLDER "/Thumbs"}) {
        ASSERT_TRUE(HDD_ChangeDir(folder));
        RecoverFolder();
      }
      for (size_t i = 0; i < c.files.size(); i++) {
        std::string now = kltest::readFile(settings() + "/" + c.files[i].first);
        EXPECT_TRUE(now == c.files[i].second || now == newContent[i])
            << c.files[i].first << " after step " << n << " of " << steps;
      }
      EXPECT_EQ(leftovers(), std::vector<std::string>{}) << n;
    }
  }
}

TEST_F(SafeWrites, AWrittenFileTakesTheOldOnesPlaceWhole) {
  // A list file longer than its 100 records, left by some other program,
  // becomes exactly 100 records at the next write.
  ASSERT_TRUE(kltest::writeFile(settings() + "/" LIST_FILE, std::string(200000, '\0')));
  WriteListe(5, 500, 10, 20, PLAYMODE_PLAYING, DeleteFileName, DeleteFolder);
  std::string list = kltest::readFile(settings() + "/" LIST_FILE);
  ASSERT_EQ(list.size(), LIST_FILE_SIZE);
  ListEntry top;
  std::memcpy(&top, list.data(), sizeof top);
  EXPECT_EQ(top.inode, 5);

  // A shorter index replaces a longer one with nothing of it left behind.
  ASSERT_TRUE(kltest::writeFile(settings() + "/DataFiles.idx", std::string(100000, 'x')));
  ::mkdir(sim::hostPath("/DataFiles").c_str(), 0755);
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/DataFiles/a.rec"), "recording"));
  std::strcpy(ipaddress, "127.0.0.2");
  fccount = 0;
  folnum = -1;
  FilesToArray(AREA_RECORDINGS, "");
  EXPECT_EQ(kltest::readFile(settings() + "/DataFiles.idx").size(),
            10 + 2 * sizeof(FileEntry) + FILELIST_PATH_SIZE);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  EXPECT_TRUE(sim::rx().messages.empty());
  // Its checksum is remembered: the same catalogue is not written again.
  ASSERT_NE(kltest::publishedChecksum(), 0u);
  ASSERT_TRUE(std::filesystem::remove(settings() + "/DataFiles.idx"));
  fccount = 0;
  folnum = -1;
  FilesToArray(AREA_RECORDINGS, "");
  EXPECT_FALSE(std::filesystem::exists(settings() + "/DataFiles.idx"));
}

}  // namespace
