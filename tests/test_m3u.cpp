// Playlist files: what ReadM3UListe takes from a playlist into the play
// list (comments, CR LF line ends, backslashes, missing files, a last line
// without line end, lines and lists too long to keep), and OK on a
// playlist line of the music area playing its entries one after another
// through the loaded plug-in, also while the list window is redrawn over
// the playlist line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "media/media.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/disk.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::keys;
using kltest::makeFile;
using kltest::playedSince;
using kltest::ticks;

class M3U : public kltest::ReceiverTest {
 protected:
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    char folder[LIST_PATH_SIZE];
    for (int i = 0; i < filesinfolder; i++) {
      EXPECT_EQ(PlayList[i].kind, (dword)ENTRY_MUSIC);
      EXPECT_STREQ(PlayListFolderOf(&PlayList[i], folder), "/MP3Files/P");
      out.push_back(PlayList[i].fileName);
    }
    return out;
  }
};

TEST_F(M3U, LinesOfAPlaylist) {
  makeFile("/MP3Files/P/have.mp3");
  makeFile("/MP3Files/P/Loud.Mp3");
  makeFile("/MP3Files/P/sub/track.MP3");
  makeFile("/MP3Files/P/cover.jpg");
  const std::string longName(130, 'n');
  makeFile("/MP3Files/P/" + longName + ".mp3");
  const struct {
    const char *what;
    std::string content;
    std::vector<std::string> entries;
    int invalid;
  } cases[] = {
      {"one existing, one missing", "#EXTM3U\r\nhave.mp3\r\nmissing.mp3\r\n", {"have.mp3"}, 1},
      {"extended information skipped",
       "#EXTM3U\r\n#EXTINF:123,A - B\r\nhave.mp3\r\n",
       {"have.mp3"},
       0},
      {"backslash is a folder", "sub\\track.MP3\r\n", {"sub/track.MP3"}, 0},
      {"ending in any case", "Loud.Mp3\r\n", {"Loud.Mp3"}, 0},
      {"last line without line end", "have.mp3\r\nLoud.Mp3", {"have.mp3"}, 0},
      {"empty lines are invalid", "\r\n\r\nhave.mp3\r\n", {"have.mp3"}, 2},
      {"no music file", "cover.jpg\r\n", {}, 1},
      // The character before the LF goes whatever it is.
      {"line end without CR", "have.mp3\n", {}, 1},
      {"name too long for an entry", longName + ".mp3\r\n", {}, 1},
      {"line too long for the line buffer", std::string(300, 'x') + "have.mp3\r\n", {}, 1},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(kltest::writeFile(sim::hostPath("/MP3Files/P/list.m3u"), c.content));
    currentfile = 5;
    EXPECT_EQ(ReadM3UListe("/MP3Files/P", "list.m3u"), 1) << c.what;
    EXPECT_EQ(entries(), c.entries) << c.what;
    EXPECT_EQ(currentfile, 0) << c.what;
    // The invalid lines as the panel counts them.
    int valid = -1, invalid = -1;
    EXPECT_EQ(CountM3UListe("/MP3Files/P", "list.m3u", &valid, &invalid), 1) << c.what;
    EXPECT_EQ(valid, (int)c.entries.size()) << c.what;
    EXPECT_EQ(invalid, c.invalid) << c.what;
  }
}

TEST_F(M3U, MissingPlaylistGivesAnEmptyList) {
  filesinfolder = 4;
  EXPECT_EQ(ReadM3UListe("/MP3Files/P", "none.m3u"), 0);
  EXPECT_EQ(filesinfolder, 0);
  int valid = 2, invalid = 2;
  EXPECT_EQ(CountM3UListe("/MP3Files/P", "none.m3u", &valid, &invalid), 0);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(invalid, 0);
  EXPECT_EQ(ReadM3UListe("/MP3Files/Gone", "none.m3u"), 0);
}

TEST_F(M3U, MoreEntriesThanThePlayListHoldsAreNotKept) {
  makeFile("/MP3Files/P/have.mp3");
  std::string content;
  for (int i = 0; i < PLAYLIST_MAX + 6; i++) content += "have.mp3\r\n";
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/MP3Files/P/list.m3u"), content));
  EXPECT_EQ(ReadM3UListe("/MP3Files/P", "list.m3u"), 1);
  EXPECT_EQ(filesinfolder, PLAYLIST_MAX);
  int valid = 0, invalid = 0;
  EXPECT_EQ(CountM3UListe("/MP3Files/P", "list.m3u", &valid, &invalid), 1);
  EXPECT_EQ(valid, PLAYLIST_MAX);
  EXPECT_EQ(invalid, 6);
}

// ---- Through the loaded plug-in ----------------------------------------------

class M3UKeys : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
    ASSERT_TRUE(kltest::writeListFile(settings(), {}));
  }
  void TearDown() override { sim::runtime::unload(); }

  void start() {
    OptionsFile o = kltest::firstStartOptions();
    o.forcepause = 0;
    o.mp3screensaver = 0;
    startWith(o);
  }

  // Opens the list window on "/MP3Files": the quick-start list first, then
  // three times the next list.
  static void openMusic() {
    kltest::openList();
    kltest::keys({RKEY_NextList, RKEY_NextList, RKEY_NextList});
  }
};

TEST_F(M3UKeys, OkOnAPlaylistPlaysItsEntriesOneAfterAnother) {
  // Tracks of one and two seconds (16 bytes a millisecond) in a
  // sub-folder of the playlist's folder, named with backslashes.
  makeFile("/MP3Files/P/sub/one.mp3", 16 * 1000);
  makeFile("/MP3Files/P/sub/two.mp3", 16 * 2000);
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/MP3Files/P/list.m3u"),
                                "#EXTM3U\r\nsub\\one.mp3\r\nmissing.mp3\r\nsub\\two.mp3\r\n"));
  start();
  openMusic();
  keys({RKEY_Ok});  // into P: the parent line, sub, list.m3u
  keys({RKEY_Down, RKEY_Down});
  ASSERT_EQ(kltest::textAt(60, 291), "Entries: 3 MP3-Files");
  size_t seen = sim::rx().log.size();
  keys({RKEY_Ok});
  EXPECT_EQ(kltest::textAt(53, 45), "MP3 Player");  // the list window stays open
  ticks(200);
  // Redrawing the window over the playlist line changes nothing of what
  // plays next.
  keys({RKEY_Up, RKEY_Down});
  ticks(800);
  EXPECT_EQ(playedSince(seen),
            (std::vector<std::string>{"/MP3Files/P/sub/one.mp3", "/MP3Files/P/sub/two.mp3"}));
  EXPECT_EQ(sim::rx().play.mode, 0);
}

}  // namespace
