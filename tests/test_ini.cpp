// The kit's settings files: finding keys in the text, reading and
// clamping values, changing and saving them, where files are looked for and
// written, and the limits of the text buffer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/kit.h"
#include "sim/core.h"
#include "support/tmpdir.h"

namespace {

// The path is relative to the temporary disk folder and names the folder that start() makes
// current, so a file written here from the host is the one the kit opens by its bare name.
const char *kAppDir = "ProgramFiles/Settings/Kinolane";

// The kit holds a single open text that all INI calls share: INIOpenFile fills it, the get and set
// calls work on it in memory, and only INISaveFile writes it to disk. Tests with several cases
// therefore close it before opening the next one.
class Ini : public ::testing::Test {
 protected:
  void SetUp() override { start(sim::Options()); }
  // Many tests have already closed their text by now, so closing must also work when nothing is
  // open.
  void TearDown() override { INICloseFile(); }

  // Can run again within a test, as the allocation test does on the same disk. That is why the
  // mkdir results are ignored: the folders may already exist. They must be there before the folder
  // change below.
  void start(sim::Options opt) {
    opt.disk = disk.path();
    sim::reset(opt);
    ::mkdir((disk / "ProgramFiles/Settings").c_str(), 0755);
    ::mkdir((disk / kAppDir).c_str(), 0755);
    ASSERT_TRUE(HDD_ChangeDir("/ProgramFiles/Settings/Kinolane"));
  }

  // Opens a file of the current folder holding text.
  void openText(const std::string &text) {
    ASSERT_TRUE(kltest::writeFile(disk / kAppDir + "/t.ini", text));
    ASSERT_EQ(INIOpenFile("t.ini", "Kinolane"), INILOCATION_AtCurrentDir);
  }

  // The text as the kit would save it.
  std::string saved() {
    // EXPECT is used because ASSERT needs a function returning void. The save replaces the file
    // openText wrote, and the bytes are read back raw, so line ends are compared too.
    EXPECT_EQ(INISaveFile("t.ini", INILOCATION_AtCurrentDir, "Kinolane"), 1);
    return kltest::readFile(disk / kAppDir + "/t.ini");
  }

  // The limit counts characters without the terminating NUL, so 200 fits the buffer. The text
  // "<default>" coming back means the key is missing or its value is empty.
  std::string get(const char *key, dword limit = 200) {
    char value[256];
    INIGetString(key, value, "<default>", limit);
    return value;
  }

  std::string currentDir() {
    char path[KIT_PATH_SIZE];
    HDD_TAP_GetCurrentDir(path);
    return path;
  }

  kltest::TempDir disk;
};

TEST_F(Ini, ValueRunsToTheEndOfItsLine) {
  struct {
    const char *text, *a, *b;
  } cases[] = {
      {"A=1\r\nB=two\r\n", "1", "two"},
      {"A=1\nB=two\n", "1", "two"},
      {"A=1\r\nB=two", "1", "two"},
      {"A=x\ry\r\nB=two\r", "x\ry", "two"},  // a CR not before LF belongs to the value
      {"A= 1 \r\nB=t=o\r\n", " 1 ", "t=o"},  // blanks and later "=" are part of it
  };
  for (const auto &c : cases) {
    openText(c.text);
    EXPECT_EQ(get("A"), c.a) << c.text;
    EXPECT_EQ(get("B"), c.b) << c.text;
    INICloseFile();
  }
}

TEST_F(Ini, KeyIsFoundAnywhereUnlessCommentedOut) {
  // The key asked for has 80 small letters and the line only 78 capitals, so a match shows both
  // that case is ignored and that the rest of the key is dropped.
  std::string longKey(80, 'k');
  std::string longKeyLine = std::string(78, 'K') + "=long\r\n";
  struct {
    std::string text;
    const char *key;
    const char *value;
  } cases[] = {
      {"ip-address=192.168.1.20\r\n", "IP-Address", "192.168.1.20"},
      {";IP-Address=1.2.3.4\r\n", "IP-Address", "<default>"},
      {"#IP-Address=1.2.3.4\r\n", "IP-Address", "<default>"},
      {"# IP-Address=1.2.3.4\r\n", "IP-Address", "1.2.3.4"},
      {"#X=1\r\nX=2\r\n", "X", "2"},
      {"Blaster IP-Address=9.9.9.9\r\nIP-Address=1.1.1.1\r\n", "IP-Address", "9.9.9.9"},
      {"IP-Address=1.1.1.1\r\nBlaster IP-Address=9.9.9.9\r\n", "IP-Address", "1.1.1.1"},
      {"IP-Address=1.1.1.1\r\nBlaster IP-Address=9.9.9.9\r\n", "Blaster IP-Address", "9.9.9.9"},
      {"Buffer in MB = 60\r\n", "Buffer in MB", "<default>"},
      {"K=\r\nK=2\r\n", "K", "<default>"},     // the first place counts, and it is empty
      {longKeyLine, longKey.c_str(), "long"},  // keys count up to 78 characters
  };
  for (const auto &c : cases) {
    openText(c.text);
    char value[64];
    int found = INIGetString(c.key, value, "<default>", 63);
    EXPECT_EQ(std::string(value), c.value) << c.text;
    // The result is 1 only when the value came from the text; an empty value counts as not found,
    // like a missing key.
    EXPECT_EQ(found, std::strcmp(c.value, "<default>") != 0) << c.text;
    INICloseFile();
  }
}

TEST_F(Ini, TextIsCutToTheLimit) {
  openText("IP-Address=123.123.123.123:8080-extra\r\n");
  char value[20];
  // The limit leaves one byte for the NUL. The 26 characters of the value are cut after 19, which
  // still counts as found; the default below is cut in the same way.
  EXPECT_EQ(INIGetString("IP-Address", value, "", 19), 1);
  EXPECT_STREQ(value, "123.123.123.123:808");
  EXPECT_EQ(INIGetString("Missing", value, "a default that is far too long", 19), 0);
  EXPECT_STREQ(value, "a default that is f");
}

TEST_F(Ini, IntegersAreCheckedThenClamped) {
  // The check comes first: "abc" gives the default 77, while "500" is a valid number and is pulled
  // down to 300. In "12345678901x" the x is the twelfth character and is not seen; the number left
  // exceeds 32 bits, yet must end at the upper limit instead of wrapping to a negative value,
  // which would give 30.
  struct {
    const char *value;
    int32_t expected;
  } cases[] = {
      {"60", 60},
      {"500", 300},
      {"-20", 30},
      {"abc", 77},
      {"", 77},
      {"-", 77},
      {"--5", 77},
      {" 60", 77},
      {"6 0", 77},
      {"00100", 100},
      {"-0", 30},
      {"1234567890x", 77},
      {"12345678901x", 300},  // only the first 11 characters count
      {"-99999999999", 30},
  };
  for (const auto &c : cases) {
    openText(std::string("Buffer in MB=") + c.value + "\r\n");
    EXPECT_EQ(INIGetInt("Buffer in MB", 77, 30, 300), c.expected) << c.value;
    INICloseFile();
  }
  // A default outside the range comes back unchanged.
  openText("Other=1\r\n");
  EXPECT_EQ(INIGetInt("Buffer in MB", 999, 30, 300), 999);
}

TEST_F(Ini, ChangesKeepEveryOtherLine) {
  openText("# my settings\r\nip-address=1.2.3.4\r\nUnknown=x\r\nBlaster IP-Address=9.9.9.9\r\n");
  // The existing line is replaced in place and takes the spelling of the call, so "ip-address"
  // becomes "IP-Address". A key that is not there is appended, and an empty value keeps its line.
  INISetString("IP-Address", "5.6");
  INISetInt("Buffer in MB", -42);
  INISetString("Blaster IP-Address", "");
  EXPECT_EQ(saved(),
            "# my settings\r\nIP-Address=5.6\r\nUnknown=x\r\nBlaster IP-Address=\r\n"
            "Buffer in MB=-42\r\n");
}

TEST_F(Ini, LineEndsOfTheFileAreKept) {
  // A replaced line keeps its own ending. A text whose last line has none gets CR LF, even if the
  // change was further up, and an empty text therefore begins with a blank line.
  struct {
    const char *text, *after;
  } cases[] = {
      {"a=1\nb=2\n", "a=3\nb=2\n"},
      {"a=1\r\nb=2", "a=3\r\nb=2\r\n"},
      {"b=2", "b=2\r\na=3\r\n"},
      {"", "\r\na=3\r\n"},
  };
  for (const auto &c : cases) {
    openText(c.text);
    INISetInt("a", 3);
    EXPECT_EQ(saved(), c.after) << c.text;
    INICloseFile();
  }
}

TEST_F(Ini, OpenLooksInFourPlacesAndKeepsTheFolder) {
  struct {
    const char *folder;  // where the file is, relative to the disk folder
    int location;
  } cases[] = {
      {"DataFiles", INILOCATION_AtCurrentDir},
      {kAppDir, INILOCATION_AtAppDir},
      {"ProgramFiles/Settings", INILOCATION_AtSettingsDir},
      {"ProgramFiles", INILOCATION_AtProgramsDir},
  };
  // This folder differs from the other three places, so each location code can come from one place
  // only.
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  for (const auto &c : cases) {
    std::string file = disk / c.folder + "/Duplink.ini";
    ASSERT_TRUE(kltest::writeFile(file, std::string("Where=") + c.folder + "\r\n"));
    EXPECT_EQ(INIOpenFile("Duplink.ini", "Kinolane"), c.location) << c.folder;
    EXPECT_EQ(get("Where"), c.folder);
    EXPECT_EQ(currentDir(), "/DataFiles");
    INICloseFile();
    // Without this the file would still be found at an earlier place in the next round, and the
    // later places would not be reached.
    ASSERT_EQ(::unlink(file.c_str()), 0);
  }
  // The first place wins; nowhere starts an empty text.
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Duplink.ini", "Where=here\r\n"));
  ASSERT_TRUE(kltest::writeFile(disk / "ProgramFiles/Duplink.ini", "Where=there\r\n"));
  EXPECT_EQ(INIOpenFile("Duplink.ini", "Kinolane"), INILOCATION_AtCurrentDir);
  EXPECT_EQ(get("Where"), "here");
  // Opening without a close in between replaces the previous text, so "Where" is gone. The empty
  // text can be changed and saved like any other, whereas an empty file name fails the open.
  EXPECT_EQ(INIOpenFile("Farshelf.ini", "Farshelf"), INILOCATION_NotFound);
  EXPECT_EQ(get("Where"), "<default>");
  INISetString("Local Folder Name", "NAS");
  ASSERT_EQ(INISaveFile("Farshelf.ini", INILOCATION_AtCurrentDir, "Farshelf"), 1);
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Farshelf.ini"), "Local Folder Name=NAS\r\n");
  EXPECT_EQ(INIOpenFile("", "Kinolane"), INILOCATION_Failed);
}

TEST_F(Ini, SaveCreatesItsFolders) {
  // The inner folder goes first, since rmdir removes only empty folders.
  ASSERT_EQ(::rmdir((disk / kAppDir).c_str()), 0);
  ASSERT_EQ(::rmdir((disk / "ProgramFiles/Settings").c_str()), 0);
  ASSERT_TRUE(HDD_ChangeDir("/MP3Files"));
  ASSERT_EQ(INIOpenFile("x.ini", "Farshelf"), INILOCATION_NotFound);
  INISetString("K", "v");
  struct {
    int location;
    const char *file;
  } cases[] = {
      {INILOCATION_AtSettingsDir, "ProgramFiles/Settings/x.ini"},
      {INILOCATION_AtAppDir, "ProgramFiles/Settings/Farshelf/x.ini"},
      {INILOCATION_AtCurrentDir, "MP3Files/x.ini"},
      {INILOCATION_AtProgramsDir, "ProgramFiles/x.ini"},
  };
  // Saving leaves the text open and the current folder unchanged, so one text serves every
  // location.
  for (const auto &c : cases) {
    EXPECT_EQ(INISaveFile("x.ini", c.location, "Farshelf"), 1) << c.file;
    EXPECT_EQ(kltest::readFile(disk / c.file), "K=v\r\n") << c.file;
    EXPECT_EQ(currentDir(), "/MP3Files");
    ASSERT_EQ(::unlink((disk / c.file).c_str()), 0);
  }
  // Codes that name no place fall back to the programs folder. Deleting the file each round proves
  // that the second save wrote it anew.
  for (int location : {INILOCATION_Failed, INILOCATION_NotFound}) {
    EXPECT_EQ(INISaveFile("x.ini", location, "Farshelf"), 1);
    EXPECT_EQ(kltest::readFile(disk / "ProgramFiles/x.ini"), "K=v\r\n");
    ASSERT_EQ(::unlink((disk / "ProgramFiles/x.ini").c_str()), 0);
  }
  // The application folder needs a name; without one the save is refused.
  EXPECT_EQ(INISaveFile("x.ini", INILOCATION_AtAppDir, ""), 0);
  EXPECT_EQ(currentDir(), "/MP3Files");
}

TEST_F(Ini, SavingReplacesALongerFile) {
  openText("A=a much longer value than the new one\r\n");
  // If the old file were only overwritten from its start, the tail of the long value would remain
  // after the new line.
  INISetString("A", "b");
  EXPECT_EQ(saved(), "A=b\r\n");
}

// Saving replaces a file only: a folder of the file's name stays with what
// it holds, and nothing is saved.
TEST_F(Ini, SavingNeverReplacesAFolder) {
  openText("A=1\r\n");
  ASSERT_EQ(::mkdir((disk / kAppDir + "/f.ini").c_str(), 0755), 0);
  ASSERT_TRUE(kltest::writeFile(disk / kAppDir + "/f.ini/notes", "mine"));
  EXPECT_EQ(INISaveFile("f.ini", INILOCATION_AtCurrentDir, "Kinolane"), 0);
  EXPECT_EQ(kltest::readFile(disk / kAppDir + "/f.ini/notes"), "mine");
}

TEST_F(Ini, BufferGrowsOnceForAChange) {
  // A new text has 1024 bytes, one step more gives 2048: "K=" + value +
  // CR LF and the terminating NUL must fit.
  ASSERT_EQ(INIOpenFile("new.ini", "Kinolane"), INILOCATION_NotFound);
  // 2 + 2044 + 2 + 1 = 2049 bytes, one more than 2048, so the change is dropped and the key stays
  // missing. With 2043 characters it fits exactly.
  INISetString("K", std::string(2044, 'x').c_str());
  EXPECT_EQ(get("K"), "<default>");
  INISetString("K", std::string(2043, 'y').c_str());
  char value[2100];
  ASSERT_EQ(INIGetString("K", value, "", sizeof value - 1), 1);
  EXPECT_EQ(std::string(value), std::string(2043, 'y'));

  // A file of 600 bytes gets (600 / 512 + 2) * 512 = 1536 bytes; a change
  // needs at most 1024 more.
  std::string text = "A=" + std::string(596, 'a') + "\r\n";
  openText(text);
  // The value has 1956 characters: 600 + 2 + 1956 + 2 + 1 = 2561 bytes, against 2560 available.
  // The refused change must leave the text as it was. One character less fills the buffer, and the
  // file has 2559 bytes because the NUL is not saved.
  INISetString("B", std::string(1536 + 1024 - 600 - 4, 'b').c_str());  // one byte too long
  EXPECT_EQ(saved(), text);
  INISetString("B", std::string(1536 + 1024 - 600 - 5, 'b').c_str());
  EXPECT_EQ(saved().size(), 1536u + 1024 - 1);
}

TEST_F(Ini, FailingAllocationFailsTheOpen) {
  sim::Options opt;
  opt.failAlloc = 1;
  // The receiver is reset again so that the option takes effect.
  start(opt);
  ASSERT_TRUE(kltest::writeFile(disk / kAppDir + "/t.ini", "A=1\r\n"));
  EXPECT_EQ(INIOpenFile("t.ini", "Kinolane"), INILOCATION_Failed);
  // A missing file also needs a buffer for its empty text, so the result is a failure and not
  // INILOCATION_NotFound. Afterwards reads give their default and a save is refused, which keeps
  // the file on disk intact.
  EXPECT_EQ(INIOpenFile("missing.ini", "Kinolane"), INILOCATION_Failed);
  EXPECT_EQ(INIGetInt("A", 5, 0, 10), 5);
  EXPECT_EQ(INISaveFile("t.ini", INILOCATION_AtCurrentDir, "Kinolane"), 0);
  EXPECT_EQ(kltest::readFile(disk / kAppDir + "/t.ini"), "A=1\r\n");
}

TEST_F(Ini, CloseReleasesTheText) {
  openText("A=1\r\n");
  // The 5 byte file gets 1024 bytes, too few for this value. One live block afterwards shows that
  // the smaller buffer was released when the text moved.
  INISetString("B", std::string(1500, 'b').c_str());  // makes the buffer grow
  EXPECT_EQ(sim::rx().liveBlocks, 1);
  INICloseFile();
  EXPECT_EQ(sim::rx().liveBlocks, 0);
  EXPECT_EQ(get("A"), "<default>");
}

}  // namespace
