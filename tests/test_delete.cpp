// Deleting files, driven through the loaded plug-in as the firmware would:
// a file line after "Delete File?" goes with its side files and thumbnail;
// the file that is playing is stopped first and deleted two seconds later,
// from the list window or from the question offered during playback, whose
// archive key then also opens the firmware's file list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/tmpdir.h"

namespace {

using kltest::keys;
using kltest::listShown;
using kltest::moveBoxShown;
using kltest::openList;
using kltest::playing;
using kltest::shows;
using kltest::smallWindowShown;
using kltest::ticks;

class Delete : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }

  // Starts the plug-in with the list sorted by name and deletedialog as
  // given (2: the blue key asks during playback).
  void start(int deletedialog = 2) {
    OptionsFile o = kltest::firstStartOptions();
    o.sortbydate = 0;
    o.deletedialog = (int8_t)deletedialog;
    startWith(o);
  }

  // A recording of 5000 blocks with its side files, and a thumbnail named
  // after its inode and size; returns the thumbnail's host path.
  std::string recording(const std::string &diskPath) {
    makeSettings();
    std::string host = disk / diskPath.substr(1);
    EXPECT_TRUE(kltest::writeFile(host, ""));
    EXPECT_EQ(::truncate(host.c_str(), 9024LL * 5000), 0);
    EXPECT_TRUE(kltest::writeFile(host + ".inf", "inf"));
    EXPECT_TRUE(kltest::writeFile(host + ".nav", "nav"));
    struct stat st;
    EXPECT_EQ(::stat(host.c_str(), &st), 0);
    char thumb[64];
    std::snprintf(thumb, sizeof thumb, "%d%lld.bin", (int)(uint32_t)st.st_ino,
                  (long long)st.st_size);
    ::mkdir((settings() + "/Thumbs").c_str(), 0755);
    std::string path = settings() + "/Thumbs/" + thumb;
    EXPECT_TRUE(kltest::writeFile(path, "picture"));
    return path;
  }

  bool recordingGone(const std::string &diskPath) {
    std::string host = disk / diskPath.substr(1);
    return !exists(host) && !exists(host + ".inf") && !exists(host + ".nav");
  }
  bool recordingKept(const std::string &diskPath) {
    std::string host = disk / diskPath.substr(1);
    return exists(host) && exists(host + ".inf") && exists(host + ".nav");
  }

  static bool contains(const std::vector<uint32_t> &k, uint32_t key) {
    return std::find(k.begin(), k.end(), key) != k.end();
  }

  // Plays Film.rec, opens the quick-start list over it and answers yes to
  // "Delete File?" on its line: the playback stops, the delete waits.
  void deletePlayingFilmFromTheList() {
    start();
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
    ticks(60);  // identified
    keys({kltest::activationKey()});
    ticks(101);
    ASSERT_TRUE(listShown());
    keys({RKEY_NextList, RKEY_Blue, RKEY_Left, RKEY_Ok});
    EXPECT_EQ(playing(), "");
  }
};

TEST_F(Delete, FileLineGoesWithItsSideFilesAndThumbnailAfterYes) {
  const struct {
    std::vector<uint32_t> answer;
    bool deleted;
  } cases[] = {
      {{RKEY_Left, RKEY_Ok}, true},
      {{RKEY_Ok}, false},  // "No" is marked first
      {{RKEY_Left, RKEY_Exit}, false},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    ::mkdir((disk / "DataFiles").c_str(), 0755);
    std::string filmThumb = recording("/DataFiles/Film.rec");
    std::string otherThumb = recording("/DataFiles/Other.rec");
    start();
    openList();
    // The recordings: Film.rec, Other.rec.
    keys({RKEY_NextList, RKEY_Blue});
    ASSERT_TRUE(smallWindowShown());
    EXPECT_TRUE(shows("Delete File?"));
    keys(c.answer);
    EXPECT_FALSE(smallWindowShown());
    EXPECT_TRUE(listShown());
    EXPECT_EQ(recordingGone("/DataFiles/Film.rec"), c.deleted) << c.answer.size();
    EXPECT_EQ(exists(filmThumb), !c.deleted) << c.answer.size();
    EXPECT_TRUE(recordingKept("/DataFiles/Other.rec"));
    EXPECT_TRUE(exists(otherThumb));
    // The view was read again: the first line is now the other file.
    ticks(101);  // Exit holds keys back for a second
    keys({RKEY_Ok});
    ticks(3);
    EXPECT_EQ(playing(), c.deleted ? "/DataFiles/Other.rec" : "/DataFiles/Film.rec")
        << c.answer.size();
  }
}

// Side files go only when they are files: a folder named like one stays
// with everything in it.
TEST_F(Delete, FoldersNamedLikeSideFilesStayWithWhatTheyHold) {
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  recording("/DataFiles/Keep.rec");
  const std::string inf = disk / "DataFiles/Keep.rec.inf";
  ASSERT_EQ(::unlink(inf.c_str()), 0);
  ASSERT_EQ(::mkdir(inf.c_str(), 0755), 0);
  ASSERT_TRUE(kltest::writeFile(inf + "/precious.rec", "mine"));
  start();
  openList();
  // The recordings: the folder Keep.rec.inf, then Keep.rec.
  keys({RKEY_NextList, RKEY_Down, RKEY_Blue});
  EXPECT_TRUE(shows("Delete File?"));
  keys({RKEY_Left, RKEY_Ok});
  EXPECT_FALSE(exists(disk / "DataFiles/Keep.rec"));
  EXPECT_FALSE(exists(disk / "DataFiles/Keep.rec.nav"));
  EXPECT_EQ(kltest::readFile(inf + "/precious.rec"), "mine");
}

TEST_F(Delete, BlueKeyInTheQuickStartListDeletesTheFileOfTheEntry) {
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  std::string filmThumb = recording("/DataFiles/Film.rec");
  recording("/DataFiles/Other.rec");
  ASSERT_TRUE(kltest::writeListFile(
      settings(), {kltest::listRecord(disk.path(), "/DataFiles/Film.rec", 2, 100, 5000),
                   kltest::listRecord(disk.path(), "/DataFiles/Other.rec", 2, 100, 5000)}));
  start();
  openList();
  keys({RKEY_Blue, RKEY_Left, RKEY_Ok});
  EXPECT_TRUE(recordingGone("/DataFiles/Film.rec"));
  EXPECT_FALSE(exists(filmThumb));
  EXPECT_TRUE(listShown());
  std::vector<ListEntry> list = kltest::readListFile(settings());
  // The list file was rewritten without the entry of the deleted file.
  ASSERT_GE(list.size(), 2u);
  EXPECT_STREQ(list[0].fileName, "Other.rec");
  EXPECT_EQ(list[1].inode, 0);
}

TEST_F(Delete, FileLineOfAFolderThatHasGoneShowsWhyAndDeletesNothing) {
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  ::mkdir((disk / "DataFiles/Old").c_str(), 0755);
  recording("/DataFiles/Old/Film.rec");
  start();
  openList();
  // Into Old: the parent line, then Film.rec.
  keys({RKEY_NextList, RKEY_Ok, RKEY_Down, RKEY_Blue, RKEY_Left});
  ASSERT_TRUE(smallWindowShown());
  ASSERT_EQ(::rename((disk / "DataFiles/Old").c_str(), (disk / "DataFiles/New").c_str()), 0);
  keys({RKEY_Ok});
  EXPECT_TRUE(recordingKept("/DataFiles/New/Film.rec"));
  const std::vector<std::string> &m = sim::rx().messages;
  EXPECT_NE(std::find(m.begin(), m.end(), "Film.rec konnte nicht gelöscht werden"), m.end());
}

// A file that cannot be deleted (a read-only disk) says so; it keeps its
// thumbnail and its line.
TEST_F(Delete, AFileThatCannotBeDeletedSaysSo) {
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  std::string filmThumb = recording("/DataFiles/Film.rec");
  start();
  if (!kltest::makeReadOnly(disk / "DataFiles", true)) GTEST_SKIP() << "no read-only folders here";
  openList();
  keys({RKEY_NextList, RKEY_Blue, RKEY_Left, RKEY_Ok});
  const bool kept = recordingKept("/DataFiles/Film.rec");
  ASSERT_TRUE(kltest::makeReadOnly(disk / "DataFiles", false));
  EXPECT_TRUE(kept);
  EXPECT_TRUE(exists(filmThumb));
  const std::vector<std::string> &m = sim::rx().messages;
  EXPECT_NE(std::find(m.begin(), m.end(), "Film.rec konnte nicht gelöscht werden"), m.end());
  // Its line is still there: OK plays it.
  keys({RKEY_Ok});
  ticks(3);
  EXPECT_EQ(playing(), "/DataFiles/Film.rec");
}

TEST_F(Delete, PlayingRecordingIsStoppedFromTheListAndDeletedTwoSecondsLater) {
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  std::string filmThumb = recording("/DataFiles/Film.rec");
  std::string otherThumb = recording("/DataFiles/Other.rec");
  ASSERT_NO_FATAL_FAILURE(deletePlayingFilmFromTheList());
  EXPECT_TRUE(contains(sim::rx().keysToFirmware, RKEY_Stop));
  EXPECT_TRUE(recordingKept("/DataFiles/Film.rec"));
  ticks(190);
  EXPECT_TRUE(recordingKept("/DataFiles/Film.rec"));
  ticks(20);
  EXPECT_TRUE(recordingGone("/DataFiles/Film.rec"));
  EXPECT_FALSE(exists(filmThumb));
  EXPECT_TRUE(recordingKept("/DataFiles/Other.rec"));
  EXPECT_TRUE(exists(otherThumb));
  EXPECT_TRUE(listShown());
}

// The delete waits two seconds for the stop; a file that begins to play in
// that time is not the one the question was about and stays.
TEST_F(Delete, AFileStartedWhileTheDeleteWaitsIsKept) {
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  recording("/DataFiles/Film.rec");
  recording("/DataFiles/Other.rec");
  ASSERT_NO_FATAL_FAILURE(deletePlayingFilmFromTheList());
  ticks(20);
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Other.rec"));
  ticks(60);  // Other.rec identified while the delete still waits
  ticks(140);
  EXPECT_TRUE(recordingGone("/DataFiles/Film.rec"));
  EXPECT_TRUE(recordingKept("/DataFiles/Other.rec"));
}

TEST_F(Delete, QuestionDuringPlaybackStopsAndDeletesByItsAnswer) {
  const struct {
    const char *name;
    std::vector<uint32_t> answer;
    bool stopped, deleted, archive;
  } cases[] = {
      {"yes", {RKEY_Right, RKEY_Ok}, true, true, false},
      {"no", {RKEY_Ok}, true, false, false},  // Stop asked: no still stops
      {"archive", {RKEY_Archive}, true, true, true},
      {"exit", {RKEY_Exit}, false, false, false},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    boot();
    ::mkdir((disk / "DataFiles").c_str(), 0755);
    std::string filmThumb = recording("/DataFiles/Film.rec");
    std::string otherThumb = recording("/DataFiles/Other.rec");
    makeSettings();
    ASSERT_TRUE(kltest::writeListFile(
        settings(), {kltest::listRecord(disk.path(), "/DataFiles/Other.rec", 2, 100, 5000)}));
    start(1);
    // The quick-start list was shown once: its first line is Other.rec.
    openList();
    keys({RKEY_Exit});
    ticks(101);
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Film.rec"));
    ticks(60);
    keys({RKEY_Stop});
    ASSERT_TRUE(smallWindowShown()) << c.name;
    keys(c.answer);
    EXPECT_FALSE(smallWindowShown()) << c.name;
    EXPECT_EQ(playing(), c.stopped ? "" : "/DataFiles/Film.rec") << c.name;
    EXPECT_TRUE(recordingKept("/DataFiles/Film.rec")) << c.name;
    ticks(250);
    EXPECT_EQ(recordingGone("/DataFiles/Film.rec"), c.deleted) << c.name;
    EXPECT_EQ(exists(filmThumb), !c.deleted) << c.name;
    EXPECT_TRUE(exists(otherThumb)) << c.name;
    EXPECT_EQ(contains(sim::rx().injectedKeys, RKEY_Archive), c.archive) << c.name;
    EXPECT_EQ(contains(sim::rx().keysToFirmware, RKEY_Archive), c.archive) << c.name;
  }
}

}  // namespace
