// Start-up, the events the program answers itself and the stop event, with
// the real plug-in loaded as the firmware loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/runtime.h"
#include "support/remote.h"
#include "support/tmpdir.h"

namespace {

bool isFolder(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    opt.disk = disk.path();
    sim::reset(opt);
  }
  void TearDown() override { sim::runtime::unload(); }

  // Loads the plug-in and runs TAP_Main; the disk is prepared before.
  void start() {
    std::string error;
    ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
  }

  // The plug-in's event handler, called directly for its result.
  dword handle(word event, dword p1, dword p2) {
    void *h = ::dlopen(KINOLANE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(h, nullptr);
    auto fn = reinterpret_cast<dword (*)(word, dword, dword)>(::dlsym(h, "TAP_EventHandler"));
    EXPECT_NE(fn, nullptr);
    dword r = fn ? fn(event, p1, p2) : 0xDEAD;
    if (h) ::dlclose(h);
    return r;
  }

  std::string settings(const std::string &name = "") {
    return disk / ("ProgramFiles/Settings/Kinolane" + (name.empty() ? "" : "/" + name));
  }

  void makeSettingsFolder() {
    ::mkdir((disk / "ProgramFiles/Settings").c_str(), 0755);
    ::mkdir(settings().c_str(), 0755);
  }

  kltest::TempDir disk;
  sim::Options opt;
};

TEST_F(Startup, FirstStartOnAnEmptyDisk) {
  start();
  EXPECT_TRUE(sim::rx().resident);
  EXPECT_TRUE(sim::rx().keyTranslate);
  for (const char *f : {"", "Thumbs", "External"}) EXPECT_TRUE(isFolder(settings(f))) << f;

  std::string expected(512, '\0');
  const char initial[] = {1, 2, 1, 1, 1, 3, 1, 1, 1, 0, 0, 0, 2, 1, 0};
  expected.replace(0, sizeof initial, initial, sizeof initial);
  EXPECT_EQ(kltest::readFile(settings("Kinolane.ini")), expected);

  EXPECT_EQ(kltest::readFile(settings("Duplink.ini")),
            "IP-Address=\r\nBuffer in MB=50\r\nBlaster IP-Address=\r\nBlaster Remotecode=5\r\n");
  // No debug log without the Logs folder, and the plug-in does not make it.
  EXPECT_FALSE(exists(settings("Logs")));
  // Without a link address nothing runs in the shell.
  EXPECT_TRUE(sim::rx().shellCommands.empty());
}

TEST_F(Startup, LeftoversOfEarlierRunsAreRemoved) {
  makeSettingsFolder();
  ::mkdir((disk / "DataFiles/Duplink").c_str(), 0755);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Duplink/Film.rec", "part"));
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Keep.rec", "mine"));
  ASSERT_TRUE(kltest::writeFile(settings("Kinolane.fil"), "old"));
  ASSERT_TRUE(kltest::writeFile(settings("Kinolane.fol"), "old"));
  ASSERT_TRUE(kltest::writeFile(settings("Kinolane.xyz"), "other"));
  start();
  EXPECT_FALSE(exists(disk / "DataFiles/Duplink"));
  EXPECT_FALSE(exists(settings("Kinolane.fil")));
  EXPECT_FALSE(exists(settings("Kinolane.fol")));
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Keep.rec"), "mine");
  EXPECT_EQ(kltest::readFile(settings("Kinolane.xyz")), "other");
}

// What only carries a leftover's name is no leftover: a folder inside the
// link's buffer folder, and a folder named like a file of an earlier
// version, stay with what they hold.
TEST_F(Startup, FoldersNamedLikeLeftoversStay) {
  makeSettingsFolder();
  std::filesystem::create_directories(disk / "DataFiles/Duplink/Keep");
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Duplink/Film.rec", "part"));
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Duplink/Keep/precious.rec", "mine"));
  std::filesystem::create_directories(settings("Kinolane.fil"));
  ASSERT_TRUE(kltest::writeFile(settings("Kinolane.fil/notes"), "mine"));
  start();
  EXPECT_FALSE(exists(disk / "DataFiles/Duplink/Film.rec"));
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Duplink/Keep/precious.rec"), "mine");
  EXPECT_EQ(kltest::readFile(settings("Kinolane.fil/notes")), "mine");
}

// A FIFO where the plug-in expects a file is a missing file: nothing waits
// for its other end, and the user sees what a missing or unreadable file
// shows.  Each case runs in a child process that an alarm ends, so that a
// receiver that hangs fails the test.
TEST_F(Startup, FifosWhereFilesAreExpectedAreMissingFiles) {
  const struct {
    const char *fifo;
    const char *message;  // on the message line; null: none
  } cases[] = {
      {"ProgramFiles/Settings/Kinolane/Kinolane.ini", "Failed to write 'Kinolane.ini'"},
      {"ProgramFiles/Settings/Kinolane/Kinolane.lst", "Can't find Kinolane.lst"},
      {"ProgramFiles/Settings/Kinolane/Duplink.ini", "Failed to read 'Duplink.ini'"},
      {"ProgramFiles/Settings/Farshelf/Farshelf.ini", "Failed to read 'Farshelf.ini'"},
      {"DataFiles/Film.rec.inf", nullptr},  // the recording is listed all the same
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fifo);
    kltest::TempDir d;
    opt.disk = d.path();
    std::filesystem::create_directories(d / "ProgramFiles/Settings/Kinolane");
    std::filesystem::create_directories(d / "ProgramFiles/Settings/Farshelf");
    std::filesystem::create_directories(d / "DataFiles");
    ASSERT_TRUE(kltest::writeFile(d / "DataFiles/Film.rec", std::string(9024, 'r')));
    ASSERT_EQ(::mkfifo((d / c.fifo).c_str(), 0644), 0);
    EXPECT_EXIT(
        {
          ::alarm(20);
          sim::reset(opt);
          start();
          kltest::openList();
          kltest::keys({RKEY_NextList});
          const std::vector<std::string> &m = sim::rx().messages;
          bool ok = !c.message || std::find(m.begin(), m.end(), c.message) != m.end();
          bool listed = false;
          for (const sim::osd::TextInfo &t : sim::osd::texts())
            listed = listed || t.text.find("Film") != std::string::npos;
          for (const std::string &s : m) std::fprintf(stderr, "message: %s\n", s.c_str());
          std::exit(ok && listed && kltest::listShown() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st;
    ASSERT_EQ(::lstat((d / c.fifo).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

TEST_F(Startup, ExistingOptionsFileIsReadNotRewritten) {
  makeSettingsFolder();
  std::string file(512, '\0');
  file[0] = (char)0xFF;
  file[20] = 9;  // reserved: a rewrite would clear it
  ASSERT_TRUE(kltest::writeFile(settings("Kinolane.ini"), file));
  start();
  EXPECT_EQ(kltest::readFile(settings("Kinolane.ini")), file);
}

TEST_F(Startup, LogsFolderSwitchesTheDebugLogOn) {
  const struct {
    const char *before, *after;
  } cases[] = {
      {nullptr, "\r\nKinolane started\r\n"},
      {"earlier\r\n", "earlier\r\n\r\nKinolane started\r\n"},
  };
  for (const auto &c : cases) {
    kltest::TempDir d;
    opt.disk = d.path();
    sim::reset(opt);
    ::mkdir((d / "ProgramFiles/Settings").c_str(), 0755);
    ::mkdir((d / "ProgramFiles/Settings/Kinolane").c_str(), 0755);
    ::mkdir((d / "ProgramFiles/Settings/Kinolane/Logs").c_str(), 0755);
    if (c.before) {
      ASSERT_TRUE(kltest::writeFile(d / "ProgramFiles/Settings/Kinolane/Logs/kl.log", c.before));
    }
    start();
    EXPECT_EQ(kltest::readFile(d / "ProgramFiles/Settings/Kinolane/Logs/kl.log"), c.after);
    // With the log on, the link settings are still created in the settings
    // folder, not in Logs.
    EXPECT_TRUE(exists(d / "ProgramFiles/Settings/Kinolane/Duplink.ini"));
    EXPECT_FALSE(exists(d / "ProgramFiles/Settings/Kinolane/Logs/Duplink.ini"));
    sim::runtime::unload();
  }
}

TEST_F(Startup, LinkSettingsFoundOnlyInProgramFilesStayThere) {
  ASSERT_TRUE(kltest::writeFile(disk / "ProgramFiles/Duplink.ini", "Buffer in MB=500\r\n"));
  start();
  EXPECT_EQ(kltest::readFile(disk / "ProgramFiles/Duplink.ini"),
            "Buffer in MB=300\r\nIP-Address=\r\nBlaster IP-Address=\r\nBlaster Remotecode=5\r\n");
  EXPECT_FALSE(exists(settings("Duplink.ini")));
}

// The link settings' rules as a real start-up applies them: what the user
// wrote in "Duplink.ini" and what the plug-in leaves there.
TEST_F(Startup, LinkSettingsAreClampedAndWrittenBack) {
  const std::string tail = "Blaster IP-Address=\r\nBlaster Remotecode=5\r\n";
  const struct {
    const char *text, *after;
  } cases[] = {
      {"Buffer in MB=500\r\n", "Buffer in MB=300\r\nIP-Address=\r\n"},
      {"Buffer in MB=abc\r\n", "Buffer in MB=50\r\nIP-Address=\r\n"},
      {"Buffer in MB=\r\n", "Buffer in MB=50\r\nIP-Address=\r\n"},
      {"Buffer in MB=-20\r\n", "Buffer in MB=30\r\nIP-Address=\r\n"},
      {"ip-address=127.0.0.20\r\n", "IP-Address=127.0.0.20\r\nBuffer in MB=50\r\n"},
      // A comment mark right before the key hides the line, which stays.
      {";IP-Address=127.0.0.20\r\n",
       ";IP-Address=127.0.0.20\r\nIP-Address=\r\nBuffer in MB=50\r\n"},
      {"# my receiver\r\nColour=blue\n",
       "# my receiver\r\nColour=blue\nIP-Address=\r\nBuffer in MB=50\r\n"},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    sim::reset(opt);
    makeSettingsFolder();
    ASSERT_TRUE(kltest::writeFile(settings("Duplink.ini"), c.text));
    start();
    EXPECT_EQ(kltest::readFile(settings("Duplink.ini")), c.after + tail) << c.text;
  }
}

// A file that needs no change is not written again: at start the old one
// stays untouched (its time of change from long ago) until its text really
// changes.
TEST_F(Startup, LinkSettingsAreRewrittenOnlyWhenTheirTextChanges) {
  const std::string complete =
      "IP-Address=\r\nBuffer in MB=80\r\nBlaster IP-Address=\r\nBlaster Remotecode=5\r\n";
  const struct {
    std::string text;
    bool rewritten;
  } cases[] = {
      {complete, false},
      {"Buffer in MB=80\r\n", true},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    sim::reset(opt);
    makeSettingsFolder();
    ASSERT_TRUE(kltest::writeFile(settings("Duplink.ini"), c.text));
    const struct timeval longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(settings("Duplink.ini").c_str(), longAgo), 0);
    start();
    struct stat after;
    ASSERT_EQ(::stat(settings("Duplink.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime != longAgo[1].tv_sec, c.rewritten) << c.text;
    EXPECT_EQ(kltest::readFile(settings("Duplink.ini")).size(), complete.size()) << c.text;
    EXPECT_FALSE(exists(settings("Duplink.ini.new"))) << c.text;
  }
}

// A settings folder that cannot be entered (a file of that name is in the
// way) takes no settings file, and none lands in another folder instead.
TEST_F(Startup, WithoutTheSettingsFolderNoSettingsFileIsWrittenElsewhere) {
  ::mkdir((disk / "ProgramFiles/Settings").c_str(), 0755);
  ASSERT_TRUE(kltest::writeFile(settings(), "not a folder"));
  start();
  EXPECT_EQ(kltest::readFile(settings()), "not a folder");
  for (const char *folder : {"ProgramFiles", "ProgramFiles/Settings", ""})
    for (const char *name : {"Duplink.ini", "Kinolane.ini", "Kinolane.lst"})
      EXPECT_FALSE(exists(disk / (std::string(folder) + "/" + name))) << folder << "/" << name;
}

TEST_F(Startup, CommandEventResults) {
  start();
  const struct {
    dword command, result;
  } cases[] = {{0, 0}, {2, 1}, {3, 0x1000003}, {4, 0},         {5, 1},
               {6, 1}, {7, 0}, {0x10003, 0},   {0xFFFFFFFF, 0}};
  for (const auto &c : cases) EXPECT_EQ(handle(EVT_TAPCMD, c.command, 0), c.result) << c.command;
  EXPECT_FALSE(sim::rx().exitRequested);
}

TEST_F(Startup, CommandOneEndsTheProgram) {
  start();
  EXPECT_EQ(handle(EVT_TAPCMD, 1, 0), 1u);
  EXPECT_TRUE(sim::rx().exitRequested);
}

TEST_F(Startup, OtherEventsReturnTheirFirstParameter) {
  start();
  const struct {
    word event;
    dword p1, p2;
  } cases[] = {{EVT_IDLE, 0, 0}, {EVT_IDLE, 17, 0}, {EVT_HIDE, 5, 0},
               {EVT_HIDE, 6, 1}, {0x1234, 99, 3},   {0x0802, 0x42, 0}};
  for (const auto &c : cases) EXPECT_EQ(handle(c.event, c.p1, c.p2), c.p1) << c.event;
  EXPECT_TRUE(sim::osd::regions().empty());
}

TEST_F(Startup, KeysGoBackToTheFirmware) {
  start();
  sim::runtime::pressKey(RKEY_Ok);
  sim::rx().state = STATE_FileList;
  sim::runtime::pressKey(RKEY_Exit);
  EXPECT_EQ(sim::rx().keysToFirmware, (std::vector<uint32_t>{RKEY_Ok, RKEY_Exit}));
}

TEST_F(Startup, StopEndsTheFtpServiceAndLeavesTheOptionsAlone) {
  start();
  std::string changed(512, '\0');
  changed[0] = 4;
  ASSERT_TRUE(kltest::writeFile(settings("Kinolane.ini"), changed));
  EXPECT_EQ(handle(EVT_STOP, 0x77, 0), 0x77u);
  EXPECT_EQ(sim::rx().shellCommands, (std::vector<std::string>{"killall tcpsvd"}));
  EXPECT_EQ(kltest::readFile(settings("Kinolane.ini")), changed);
  // Nothing was tracked, so no event went to the resident plug-in and the
  // screen was not handed back.
  EXPECT_TRUE(sim::rx().sentEvents.empty());
  EXPECT_EQ(sim::rx().normalDepth, 0);
}

}  // namespace
