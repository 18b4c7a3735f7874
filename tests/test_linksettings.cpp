// The link settings files "Duplink.ini" and "Farshelf.ini": defaults,
// limits, comments, where the file is found and written back, and what a
// rewrite keeps.  The settings code is compiled into this test so that its
// variables can be read directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "link/link.h"
#include "osd/osd.h"
#include "platform/kit.h"
#include "sim/core.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

// Checks LoadINI, SaveINI and LoadNAS through their results, the global variables they fill and
// the exact bytes left on disk. A typical case boots a fresh receiver, writes a settings file,
// loads it, then compares the variables and the file read back. The boot and the change into the
// settings folder must come first, because the loaders take no path. The text below is what a load
// writes when no file exists, and it fixes the order in which missing keys are appended.
const char kDefaults[] =
    "IP-Address=\r\nBuffer in MB=50\r\nBlaster IP-Address=\r\nBlaster Remotecode=5\r\n";

class LinkSettings : public kltest::ReceiverTest {
 protected:
  void SetUp() override { start(0); }

  // A fresh receiver whose current folder is the settings folder, as at
  // start-up; failAlloc as for --fail-alloc.
  void start(long failAlloc) {
    sim::Options opt;
    opt.failAlloc = failAlloc;
    // The message line of an earlier receiver goes with it.
    if (debugtick) HideLog();
    boot(opt);
    makeSettings();
    ASSERT_TRUE(HDD_ChangeDir("/ProgramFiles/Settings/Kinolane"));
  }
  std::string ini() { return settings() + "/Duplink.ini"; }
};

TEST_F(LinkSettings, MissingFileIsCreatedWithTheDefaults) {
  EXPECT_EQ(LoadINI(), 0);
  EXPECT_EQ(kltest::readFile(ini()), kDefaults);
  EXPECT_STREQ(ipaddress, "");
  EXPECT_EQ(buffersize, 50);
  EXPECT_STREQ(blasteripaddress, "");
  EXPECT_EQ(blasterremote, 5);
}

// Buffer sizes are held within 30 to 300, so 500 becomes 300 and -20 becomes 30, while text
// without a number gives the default 50. A corrected value still counts as a successful load.
TEST_F(LinkSettings, NumbersAreClampedOrDefaultedAndWrittenBack) {
  const struct {
    const char *line;
    int *variable;
    int expected;
    const char *written;
  } cases[] = {
      {"Buffer in MB=500", &buffersize, 300, "Buffer in MB=300"},
      {"Buffer in MB=abc", &buffersize, 50, "Buffer in MB=50"},
      {"Buffer in MB=", &buffersize, 50, "Buffer in MB=50"},
      {"Buffer in MB=-20", &buffersize, 30, "Buffer in MB=30"},
      {"Buffer in MB=120", &buffersize, 120, "Buffer in MB=120"},
      {"Blaster Remotecode=0", &blasterremote, 1, "Blaster Remotecode=1"},
      {"Blaster Remotecode=9", &blasterremote, 5, "Blaster Remotecode=5"},
      {"Blaster Remotecode=3", &blasterremote, 3, "Blaster Remotecode=3"},
  };
  for (const auto &c : cases) {
    // Reset both variables so that a result cannot be left over from the case before, such as the
    // 300 of the first one.
    buffersize = 50;
    blasterremote = 5;
    ASSERT_TRUE(kltest::writeFile(ini(), std::string(c.line) + "\r\n"));
    EXPECT_EQ(LoadINI(), 1) << c.line;
    EXPECT_EQ(*c.variable, c.expected) << c.line;
    std::string file = kltest::readFile(ini());
    // Position 0 shows that the line was corrected in place, with the missing keys added behind
    // it.
    EXPECT_EQ(file.find(std::string(c.written) + "\r\n"), 0u) << c.line << " -> " << file;
  }
}

TEST_F(LinkSettings, KeyInAnyCaseIsFoundAndRewrittenInTheProgramsCase) {
  ASSERT_TRUE(kltest::writeFile(ini(), "ip-address=127.0.0.20\r\n"));
  EXPECT_EQ(LoadINI(), 1);
  EXPECT_STREQ(ipaddress, "127.0.0.20");
  EXPECT_EQ(kltest::readFile(ini()),
            "IP-Address=127.0.0.20\r\nBuffer in MB=50\r\nBlaster IP-Address=\r\n"
            "Blaster Remotecode=5\r\n");
}

// The mark hides a key only when it touches it: with a space after "#" the address is still read.
// A space before "=" also keeps the key from matching.
TEST_F(LinkSettings, CommentMarkDirectlyBeforeTheKeyHidesIt) {
  const struct {
    const char *line, *address;
  } cases[] = {
      {";IP-Address=127.0.0.20", ""},
      {"#IP-Address=127.0.0.20", ""},
      {"# IP-Address=127.0.0.20", "127.0.0.20"},
      {"IP-Address = 127.0.0.20", ""},
  };
  for (const auto &c : cases) {
    // The third case loads an address, which would otherwise still be there when the fourth
    // expects none.
    ipaddress[0] = 0;
    ASSERT_TRUE(kltest::writeFile(ini(), std::string(c.line) + "\r\n"));
    LoadINI();
    EXPECT_STREQ(ipaddress, c.address) << c.line;
  }
}

// The 21 characters given lose their last two, and the rewrite stores the shortened address. Keys
// already present keep their order, and the missing ones follow.
TEST_F(LinkSettings, AddressesAreCutToNineteenCharacters) {
  ASSERT_TRUE(kltest::writeFile(ini(),
                                "IP-Address=127.000.000.001.99999\r\n"
                                "Blaster IP-Address=127.0.0.3\r\n"));
  EXPECT_EQ(LoadINI(), 1);
  EXPECT_STREQ(ipaddress, "127.000.000.001.999");
  EXPECT_STREQ(blasteripaddress, "127.0.0.3");
  EXPECT_EQ(kltest::readFile(ini()),
            "IP-Address=127.000.000.001.999\r\nBlaster IP-Address=127.0.0.3\r\n"
            "Buffer in MB=50\r\nBlaster Remotecode=5\r\n");
}

// The commented-out 90 is not taken as the buffer size, so the default line is appended while the
// old one stays. The bare line feed after "Colour=blue" is kept too.
TEST_F(LinkSettings, LinesTheProgramDoesNotKnowSurvive) {
  ASSERT_TRUE(kltest::writeFile(ini(),
                                "# my peer\r\nIP-Address=127.0.0.2\r\nColour=blue\n"
                                ";Buffer in MB=90\r\n"));
  EXPECT_EQ(LoadINI(), 1);
  EXPECT_EQ(buffersize, 50);
  EXPECT_EQ(kltest::readFile(ini()),
            "# my peer\r\nIP-Address=127.0.0.2\r\nColour=blue\n;Buffer in MB=90\r\n"
            "Buffer in MB=50\r\nBlaster IP-Address=\r\nBlaster Remotecode=5\r\n");
}

TEST_F(LinkSettings, FileFoundOnlyInProgramFilesIsWrittenBackThere) {
  ASSERT_TRUE(kltest::writeFile(disk / "ProgramFiles/Duplink.ini", "Buffer in MB=70\r\n"));
  EXPECT_EQ(LoadINI(), 1);
  EXPECT_EQ(buffersize, 70);
  EXPECT_EQ(kltest::readFile(disk / "ProgramFiles/Duplink.ini"),
            "Buffer in MB=70\r\nIP-Address=\r\nBlaster IP-Address=\r\nBlaster Remotecode=5\r\n");
  // The rewrite must not leave a second copy in the settings folder.
  struct stat st;
  EXPECT_NE(::stat(ini().c_str(), &st), 0);
}

TEST_F(LinkSettings, UnreadableFileKeepsTheDefaultsAndIsNotRewritten) {
  const std::string text = "IP-Address=127.0.0.2\r\nColour=blue\r\n";
  ASSERT_TRUE(kltest::writeFile(ini(), text));
  // Booting again keeps the disk, so the file written above is still there when the first
  // allocation fails.
  start(1);  // the kit gets no memory for the text
  EXPECT_EQ(LoadINI(), 0);
  EXPECT_STREQ(ipaddress, "");
  EXPECT_EQ(kltest::readFile(ini()), text);
  // An explicit save must refuse as well, otherwise the defaults would replace the address and the
  // unknown "Colour" line.
  EXPECT_EQ(SaveINI(), 0);
  EXPECT_EQ(kltest::readFile(ini()), text);
}

// A settings file is read only up to INI_FILE_MAX bytes, its whole length
// counted: a larger one is refused with a message and left as it is, the
// defaults applying.  (A file of 0xFFFFFF00 bytes once wrapped the buffer's
// size to 512 bytes; one above 4 GB once read as its low 32 bits.)
TEST_F(LinkSettings, SettingsFileAboveTheLimitIsRefusedWithAMessage) {
  const std::string line = "IP-Address=127.0.0.2\r\n";
  const struct {
    const char *what;
    int64_t size;
    int lang;
    bool read;
  } cases[] = {
      {"its buffer size wraps", 0xFFFFFF00LL, 0, false},
      {"above 4 GB, 16 bytes in the low 32 bits", 0x100000010LL, LANG_GERMAN, false},
      {"one byte above the limit", INI_FILE_MAX + 1, 0, false},
      {"at the limit", INI_FILE_MAX, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    start(0);
    lang = c.lang;
    ipaddress[0] = 0;
    // The address, then a comment line that fills the file, sparse.
    ASSERT_TRUE(kltest::writeFile(ini(), line + "#"));
    ASSERT_EQ(::truncate(ini().c_str(), c.size - 2), 0);
    {
      FILE *f = std::fopen(ini().c_str(), "ab");
      ASSERT_NE(f, nullptr);
      std::fputs("\r\n", f);
      std::fclose(f);
    }
    EXPECT_EQ(LoadINI(), c.read ? 1 : 0);
    EXPECT_STREQ(ipaddress, c.read ? "127.0.0.2" : "");
    const std::vector<std::string> &m = sim::rx().messages;
    const std::string refused =
        c.lang == LANG_GERMAN ? "Konnte 'Duplink.ini' nicht lesen" : "Failed to read 'Duplink.ini'";
    EXPECT_EQ(std::count(m.begin(), m.end(), refused), c.read ? 0 : 1);
    struct stat st;
    ASSERT_EQ(::stat(ini().c_str(), &st), 0);
    if (!c.read) {
      EXPECT_EQ(st.st_size, c.size);
    }
  }
  // The same for the network disk's file, which is only read.
  start(0);
  lang = 0;
  ::mkdir((disk / "ProgramFiles/Settings/Farshelf").c_str(), 0755);
  const std::string nas = disk / "ProgramFiles/Settings/Farshelf/Farshelf.ini";
  ASSERT_TRUE(kltest::writeFile(nas, "Local Folder Name=NAS\r\n"));
  ASSERT_EQ(::truncate(nas.c_str(), 0xFFFFFF00LL), 0);
  NASFolder[0] = 0;
  EXPECT_EQ(LoadNAS(), 0);
  EXPECT_STREQ(NASFolder, "");
  EXPECT_EQ(sim::rx().messages, std::vector<std::string>{"Failed to read 'Farshelf.ini'"});
}

TEST_F(LinkSettings, NasFolderIsReadAndNeverWritten) {
  ::mkdir((disk / "ProgramFiles/Settings/Farshelf").c_str(), 0755);
  const std::string nas = disk / "ProgramFiles/Settings/Farshelf/Farshelf.ini";
  // Unlike the link settings, a missing file here is not created with defaults.
  EXPECT_EQ(LoadNAS(), 0);
  EXPECT_STREQ(NASFolder, "");
  struct stat st;
  EXPECT_NE(::stat(nas.c_str(), &st), 0);

  const std::string text = "Mount=yes\r\nLocal Folder Name=NAS Disk\r\n";
  ASSERT_TRUE(kltest::writeFile(nas, text));
  EXPECT_EQ(LoadNAS(), 1);
  EXPECT_STREQ(NASFolder, "NAS Disk");
  EXPECT_EQ(kltest::readFile(nas), text);
}

}  // namespace
