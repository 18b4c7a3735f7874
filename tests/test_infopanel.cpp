// The information panel of the extended list window: what it tells about
// the selected line (sizes, folder counts, playlist counts, the short
// description in three lines, the last-viewed date and the progress of an
// item of the quick-start list, the peer's recordings) and what its frame
// shows (the thumbnail file, the receiver's picture from a recording's
// information file, or the logo).  Folder counts, the settings page and the
// quick-start item in a folder view go through the loaded plug-in with keys;
// the other cases draw the window directly from lines set up as the lists
// leave them, on a small disk with the files they need.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/recinfo.h"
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
using kltest::openList;
using kltest::pixelAt;
using kltest::showsImage;
using kltest::textAt;

constexpr uint32_t kListBack = 0xff1e1e1e;  // inside of the thumbnail frame
constexpr int kTextX = 60;                  // the panel's texts

// The panel's text rows (their y plus the text offset of 1).
constexpr int kT1 = 266, kT2 = 291, kT3a = 311, kT3b = 331, kT3c = 351, kT5 = 376, kSize = 396,
              kProgress = 424, kLastViewed = 439;

// A picture of w x h pixels that no black-pixel fix changes, different at
// every pixel so that a shifted or cut copy is told apart; blue tells two
// pictures apart.
std::vector<uint32_t> pattern(int w, int h, uint32_t blue) {
  std::vector<uint32_t> px((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      px[(size_t)y * w + x] =
          0xff000000u | (uint32_t)(x + 10) << 16 | (uint32_t)(y + 10) << 8 | blue;
  return px;
}

::testing::AssertionResult showsPicture(const std::vector<uint32_t> &screen,
                                        const std::vector<uint32_t> &px, int w, int h) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (pixelAt(screen, 77 + x, 97 + y) != px[(size_t)y * w + x])
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
  return ::testing::AssertionSuccess();
}

// ---- Drawn directly -----------------------------------------------------------

class InfoPanel : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
    std::filesystem::create_directories(settings() + "/Thumbs");
    style = 1;
    playprogress = 0;
    showpreplayed = 0;
    lang = 0;
    fourrecs = 0;
    filelistisActive = 0;
    maxfiles = 0;
  }

  // Makes line i of the window and counts it.
  ListLine &line(int i, const std::string &folder, const std::string &name, int kind,
                 int64_t size = 5000) {
    ListEntry e;
    std::memset(&e, 0, sizeof e);
    e.inode = 100 + i;
    e.size = size;
    e.totalBlocks = 1;
    e.kind = kind;
    std::snprintf(e.fileName, sizeof e.fileName, "%s", name.c_str());
    std::snprintf(e.folder, sizeof e.folder, "%s", folder.c_str());
    std::snprintf(e.dateText, sizeof e.dateText, "-");
    if (maxfiles <= i) maxfiles = i + 1;
    return kltest::showRecord(NewLastFiles[i], e);
  }

  // A recording's information file with this short text and 45 minutes.
  static void makeInf(const std::string &diskPath, const std::string &shortText,
                      std::vector<uint32_t> picture = {}) {
    sim::RecInfoFile inf;
    inf.service = "Das Erste";
    inf.title = "Film";
    inf.shortText = shortText;
    inf.minutes = 45;
    inf.picture = std::move(picture);
    std::filesystem::create_directories(
        std::filesystem::path(sim::hostPath(diskPath)).parent_path());
    ASSERT_TRUE(sim::writeRecInfo(sim::hostPath(diskPath), inf));
  }

  // Draws the window with line selected, and then the panel that a move
  // on the page leaves to the next idle event.
  void show(int selected = 0) {
    DisplayWindow(selected);
    if (DrawPendingPanel()) TAP_Osd_Sync();
    screen = sim::osd::compose();
  }

  std::vector<uint32_t> screen;
};

TEST_F(InfoPanel, SizeTextByMagnitude) {
  // Music files show the size alone; other files put the duration after it.
  const struct {
    int64_t size;
    const char *music, *recording;
  } cases[] = {
      {1023, "1023 B", "1023 B (45 Min.)"},
      {1024, "1 KB", "1 KB (45 Min.)"},
      {1048575, "1023 KB", "1023 KB (45 Min.)"},
      {1048576, "1 MB", "1 MB (45 Min.)"},
      {(int64_t)5000 << 20, "5000 MB", "5000 MB (45 Min.)"},
  };
  makeInf("/DataFiles/Film.rec.inf", "");
  for (const auto &c : cases) {
    maxfiles = 0;
    filelistisActive = 3;
    line(0, "/MP3Files", "Song.mp3", ENTRY_MUSIC, c.size);
    show();
    EXPECT_EQ(textAt(kTextX, kSize), c.music) << c.size;
    HideWindow();

    maxfiles = 0;
    filelistisActive = 1;
    line(0, "/DataFiles", "Film.rec", ENTRY_RECORDING, c.size);
    show();
    EXPECT_EQ(textAt(kTextX, kSize), c.recording) << c.size;
    EXPECT_EQ(textAt(kTextX, kT1), "Das Erste");
    EXPECT_EQ(textAt(kTextX, kT2), "Film");
    HideWindow();
  }
}

TEST_F(InfoPanel, PlaylistShowsItsEntriesAndInvalidLinesWithoutTouchingThePlayingList) {
  std::string m3u = "#EXTM3U\r\n";
  for (int i = 0; i < 10; i++) {
    makeFile("/MP3Files/t" + std::to_string(i) + ".mp3", 100);
    m3u += "t" + std::to_string(i) + ".mp3\r\n";
    if (i == 4) m3u += "gone.mp3\r\n";
  }
  m3u += "also gone.mp3\r\n";
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/MP3Files/list.m3u"), m3u));
  ASSERT_TRUE(kltest::writeFile(sim::hostPath("/MP3Files/clean.m3u"), "#EXTM3U\r\nt1.mp3\r\n"));

  // A list that plays meanwhile keeps its entries and its position.
  filesinfolder = 3;
  currentfile = 2;
  std::snprintf(PlayList[0].fileName, sizeof PlayList[0].fileName, "other.mp3");

  const struct {
    int lang;
    const char *name, *entries, *invalid;
  } cases[] = {
      {0, "list.m3u", "Entries: 12 MP3-Files", "Invalid: 2 Entries"},
      {2, "list.m3u", "Eintr\xc3\xa4ge: 12 MP3-Dateien",
       "Davon ung\xc3\xbcltig: 2 Eintr\xc3\xa4ge"},
      {0, "clean.m3u", "Entries: 1 MP3-Files", ""},
  };
  filelistisActive = 3;
  for (const auto &c : cases) {
    lang = c.lang;
    maxfiles = 0;
    line(0, "/MP3Files", c.name, ENTRY_MUSIC, 300);
    show();
    EXPECT_EQ(textAt(kTextX, kT1), c.lang ? "Playliste" : "Playlist");
    EXPECT_EQ(textAt(kTextX, kT2), c.entries);
    EXPECT_EQ(textAt(kTextX, kT3a), c.invalid);
    HideWindow();
  }
  EXPECT_EQ(filesinfolder, 3);
  EXPECT_EQ(currentfile, 2);
  EXPECT_STREQ(PlayList[0].fileName, "other.mp3");
}

TEST_F(InfoPanel, ShortDescriptionInThreeLines) {
  // Narrow letters, so that every line fits the panel's width as it is.
  const std::string i34(34, 'i'), i32(32, 'i');
  const struct {
    const char *what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"fits one line", "A short description", {"A short description", "", ""}},
      // Broken at the last space up to the 36th character.
      {"80 characters",
       "A detective investigates in Hamburg. A body in the harbour leads him to old frie",
       {"A detective investigates in", "Hamburg. A body in the harbour", "leads him to old frie"}},
      {"space at the 36th character", i34 + "l one two", {i34 + "l", "one two", ""}},
      {"no space", std::string(50, 'i'), {std::string(35, 'i'), std::string(15, 'i'), ""}},
      // A third line longer than 32 characters is cut and marked.
      {"third line of 33", "one " + i34 + " " + i32 + "l", {"one", i34, i32 + "..."}},
      {"third line of 32", "one " + i34 + " " + i32, {"one", i34, i32}},
  };
  filelistisActive = 1;
  for (const auto &c : cases) {
    makeInf("/DataFiles/Film.rec.inf", c.text);
    maxfiles = 0;
    line(0, "/DataFiles", "Film.rec", ENTRY_RECORDING);
    show();
    EXPECT_EQ(textAt(kTextX, kT3a), c.lines[0]) << c.what;
    EXPECT_EQ(textAt(kTextX, kT3b), c.lines[1]) << c.what;
    EXPECT_EQ(textAt(kTextX, kT3c), c.lines[2]) << c.what;
    HideWindow();
  }
}

TEST_F(InfoPanel, FrameShowsThumbnailReceiversPictureOrLogo) {
  const std::vector<uint32_t> thumb = pattern(195, 155, 0x40);
  const std::vector<uint32_t> inf = pattern(196, 156, 0x80);
  const struct {
    const char *what;
    std::string folder, name;
    int64_t infSize;  // -1: no information file
    bool thumbnail;
    int expect;  // 0 logo, 1 thumbnail, 2 receiver's picture
  } cases[] = {
      {"thumbnail file", "/DataFiles", "Film.rec", 140000, true, 1},
      {"receiver's picture", "/DataFiles", "Film.rec", 140000, false, 2},
      {"information file too short", "/DataFiles", "Film.rec", 132634, false, 0},
      {"no information file", "/DataFiles", "Film.rec", -1, false, 0},
      {"upper-case ending", "/DataFiles", "Film.REC", 140000, false, 0},
      {".mpg of the recordings", "/DataFiles/Sport", "Clip.mpg", 140000, false, 2},
      {".mpg outside the recordings", "/MediaFiles", "Clip.mpg", 140000, false, 0},
  };
  for (const auto &c : cases) {
    std::filesystem::remove_all(sim::hostPath("/DataFiles"));
    std::filesystem::remove_all(sim::hostPath("/MediaFiles"));
    std::filesystem::remove(settings() + "/Thumbs/1005000.bin");
    if (c.infSize >= 0) {
      std::string path = c.folder + "/" + c.name + ".inf";
      makeInf(path, "", inf);
      ASSERT_EQ(::truncate(sim::hostPath(path).c_str(), c.infSize), 0);
    }
    if (c.thumbnail) {
      uint32_t header[4] = {0x12345678, 1, 195, 155};
      std::string file((const char *)header, sizeof header);
      file.append((const char *)thumb.data(), thumb.size() * 4);
      ASSERT_TRUE(kltest::writeFile(settings() + "/Thumbs/1005000.bin", file));
    }
    maxfiles = 0;
    filelistisActive = 0;
    line(0, c.folder, c.name, c.name == "Clip.mpg" ? 6 : 2);
    show();
    EXPECT_EQ(c.expect == 0, showsImage(screen, _kl_listlogoGd, 132, 141)) << c.what;
    EXPECT_EQ(c.expect == 1, showsPicture(screen, thumb, 195, 155)) << c.what;
    EXPECT_EQ(c.expect == 2, showsPicture(screen, inf, 196, 156)) << c.what;
    if (c.expect == 1) {
      // 195 x 155 inside the frame: its inside shows right of and below it.
      EXPECT_EQ(pixelAt(screen, 77 + 195, 120), kListBack);
      EXPECT_EQ(pixelAt(screen, 120, 97 + 155), kListBack);
    }
    HideWindow();
  }
}

TEST_F(InfoPanel, DamagedThumbnailHeaderShowsTheLogo) {
  // Sizes that would spill over the frame or wrap the pixel count.
  const uint32_t sizes[][2] = {{720, 576}, {0, 155}, {0x40000001u, 4}};
  for (const auto &s : sizes) {
    uint32_t header[4] = {0, 1, s[0], s[1]};
    std::string file((const char *)header, sizeof header);
    file.append(195 * 155 * 4, '\x7f');
    ASSERT_TRUE(kltest::writeFile(settings() + "/Thumbs/1005000.bin", file));
    maxfiles = 0;
    line(0, "/MediaFiles", "Clip.avi", 6);
    show();
    EXPECT_TRUE(showsImage(screen, _kl_listlogoGd, 132, 141)) << s[0] << "x" << s[1];
    HideWindow();
  }
}

TEST_F(InfoPanel, PeerRecordingsShowTheCatalogueAndRunningDownloads) {
  filelistisActive = 4;
  std::snprintf(openfolder, sizeof openfolder, "/DataFiles");
  fccount = 0;
  folnum = -1;
  AddCatalogueFolder("/DataFiles/Serien");
  for (int i = 0; i < 2; i++) {
    FileEntry &f = FileinList[fccount++];
    std::memset(&f, 0, sizeof f);
    f.inode = 7 + i;
    f.size = 100;
    f.kind = ENTRY_RECORDING;
    std::snprintf(f.name, sizeof f.name, "f%d.rec", i);
  }
  line(0, "/DataFiles", "Serien.fol", ENTRY_FOLDER, 0);
  line(1, "/DataFiles", "Film.rec", ENTRY_RECORDING, 3 << 20);
  NoteDownloads(2);  // the downloads the link last counted
  lang = 2;
  show(0);
  EXPECT_EQ(textAt(kTextX, kT1), "Ordner");
  EXPECT_EQ(textAt(kTextX, kT2), "2 Aufgenommene Sendungen");
  EXPECT_EQ(textAt(kTextX, 326), "Aktive Downloads: 2");
  EXPECT_TRUE(showsImage(screen, _kl_connectlogoGd, 132, 141));
  show(1);
  EXPECT_EQ(textAt(kTextX, kT1), "Aufgenommene Sendung");
  EXPECT_EQ(textAt(kTextX, kT2).rfind("3 MB", 0), 0u);
  NoteDownloads(0);
  show(1);
  EXPECT_EQ(textAt(kTextX, 326), "");
}

TEST_F(InfoPanel, TheSelectedFoldersFilesShowInTheExtendedStyle) {
  // Of this receiver's folders and of the peer's catalogue alike; the
  // simple style shows no panel.
  const struct {
    int area, style, files;
  } cases[] = {{1, 1, 31}, {1, 1, 30}, {1, 0, 31}, {4, 0, 31}, {4, 0, 30}, {4, 1, 31}};
  for (const auto &c : cases) {
    std::filesystem::remove_all(sim::hostPath("/DataFiles/Big"));
    fccount = 0;
    folnum = -1;
    AddCatalogueFolder("/DataFiles/Big");
    for (int i = 0; i < c.files; i++) {
      makeFile("/DataFiles/Big/f" + std::to_string(i) + ".rec", 10);
      FileEntry &f = FileinList[fccount++];
      std::memset(&f, 0, sizeof f);
      f.inode = 10 + i;
      f.size = 10;
      f.kind = ENTRY_RECORDING;
    }
    filelistisActive = c.area;
    style = c.style;
    std::snprintf(openfolder, sizeof openfolder, "/DataFiles");
    maxfiles = 0;
    line(0, "/DataFiles", "Big.fol", ENTRY_FOLDER, 0);
    show();
    const std::string count = c.style == 1 ? std::to_string(c.files) + " Recorded Program" : "";
    EXPECT_EQ(textAt(kTextX, kT2), count)
        << "area " << c.area << " style " << c.style << " files " << c.files;
    HideWindow();
  }
}

TEST_F(InfoPanel, RecordingInProgressShowsWhatItsSlotRecorded) {
  std::string error;
  ASSERT_TRUE(sim::player::record(0, "/DataFiles/News.rec", 30, error)) << error;
  sim::advanceClock(100 * 95);  // 95 seconds recorded
  filelistisActive = 1;
  line(0, "/DataFiles", "News.rec", ENTRY_RECORDING_NOW, 1 << 20);
  show();
  EXPECT_EQ(textAt(kTextX, kSize), "1 / 30 Min");
  // (95 / 6 * 10) / 30 of the planned time: 5 %.
  EXPECT_EQ(textAt(215, 418), "5 %");
  EXPECT_TRUE(showsImage(screen, _prg_back_mcGd, 60, 415, 0, 10));
  EXPECT_EQ(textAt(kTextX, kLastViewed), "");
}

// ---- Through the loaded plug-in -------------------------------------------------

class InfoPanelKeys : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
  }
  void TearDown() override { sim::runtime::unload(); }

  // Starts the plug-in in the extended style with playprogress and the
  // quick-start list records.
  void start(int progress, const std::vector<ListEntry> &records = {},
             const std::string &language = "en") {
    sim::Options opt;
    opt.lang = language;
    boot(opt);
    ASSERT_TRUE(kltest::writeListFile(settings(), records));
    OptionsFile o = kltest::firstStartOptions();
    o.forcepause = 0;
    o.playprogress = (int8_t)progress;
    startWith(o);
  }
};

TEST_F(InfoPanelKeys, FolderCountsSingularAndPluralByAreaAndLanguage) {
  const struct {
    const char *lang;
    int area;  // next-list presses from the quick-start list
    const char *folder, *one, *two;
  } cases[] = {
      {"en", 1, "Folder", "1 Recorded Program", "2 Recorded Program"},
      {"de", 1, "Ordner", "1 Aufgenommene Sendung", "2 Aufgenommene Sendungen"},
      {"en", 2, "Folder", "1 Mediafile", "2 Mediafiles"},
      {"de", 2, "Ordner", "1 Mediadatei", "2 Mediadateien"},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    std::filesystem::remove_all(sim::hostPath("/DataFiles"));
    std::filesystem::remove_all(sim::hostPath("/MediaFiles"));
    const char *root = c.area == 1 ? "/DataFiles" : "/MediaFiles";
    const char *ext = c.area == 1 ? ".rec" : ".avi";
    makeFile(std::string(root) + "/One/a" + ext, 100);
    makeFile(std::string(root) + "/Two/a" + ext, 100);
    makeFile(std::string(root) + "/Two/b" + ext, 100);
    start(0, {}, c.lang);
    openList();
    for (int i = 0; i < c.area; i++) keys({RKEY_NextList});
    EXPECT_EQ(textAt(kTextX, kT1), c.folder) << c.lang << " area " << c.area;
    EXPECT_EQ(textAt(kTextX, kT2), c.one) << c.lang << " area " << c.area;
    keys({RKEY_Down});
    EXPECT_EQ(textAt(kTextX, kT2), c.two) << c.lang << " area " << c.area;
    keys({RKEY_Ok});  // into Two: the parent line is selected
    EXPECT_EQ(textAt(kTextX, kT2), std::string(c.lang[0] == 'd' ? "\xc3\xbc"
                                                                  "bergeordneter Ordner"
                                                                : "Parent Folder"));
  }
}

// The files of a selected folder are counted for every display, also
// while the view is not built again: a folder that gains a file says so
// once a key shows its line again.
TEST_F(InfoPanelKeys, FolderCountFollowsTheDiskWhileTheViewStays) {
  makeFile("/DataFiles/One/a.rec", 100);
  makeFile("/DataFiles/Two/a.rec", 100);
  start(0);
  openList();
  keys({RKEY_NextList});
  ASSERT_EQ(textAt(kTextX, kT2), "1 Recorded Program");
  makeFile("/DataFiles/One/b.rec", 100);
  keys({RKEY_Down});
  EXPECT_EQ(textAt(kTextX, kT2), "1 Recorded Program");  // Two
  keys({RKEY_Up});
  EXPECT_EQ(textAt(kTextX, kT2), "2 Recorded Program");
}

TEST_F(InfoPanelKeys, QuickStartItemInAFolderViewShowsLastViewedAndProgress) {
  makeFile("/DataFiles/Film.rec", 9024 * 1000);
  sim::RecInfoFile inf;
  inf.minutes = 90;
  ASSERT_TRUE(sim::writeRecInfo(sim::hostPath("/DataFiles/Film.rec.inf"), inf));
  ListEntry rec = kltest::listRecord(disk.path(), "/DataFiles/Film.rec", 2, 450, 1000);
  const struct {
    int progress;
    const char *percent, *minutes;
  } cases[] = {
      {1, "Progress: 45 %", ""},
      // The bar instead, with the minutes reached: 45 % of 90, plus one.
      {3, "", "41 Min"},
  };
  for (const auto &c : cases) {
    sim::runtime::unload();
    start(c.progress, {rec});
    openList();
    keys({RKEY_NextList});
    EXPECT_EQ(textAt(kTextX, kLastViewed), "Last viewed: 03/01/2013 21:45") << c.progress;
    EXPECT_EQ(textAt(kTextX, kProgress), c.percent);
    EXPECT_EQ(textAt(215, 418), c.minutes);
    EXPECT_EQ(textAt(kTextX, kSize), "8 MB (90 Min.)");
  }
}

TEST_F(InfoPanelKeys, SettingsPageNeverShowsThePanel) {
  makeFile("/DataFiles/Film.rec", 9024 * 100);
  start(1);
  openList();
  keys({RKEY_NextList});
  ASSERT_EQ(textAt(kTextX, kSize), "881 KB ");
  keys({RKEY_Menu});
  for (const sim::osd::TextInfo &t : sim::osd::texts())
    EXPECT_FALSE(t.x == kTextX && t.y >= kT1) << t.text << " at " << t.y;
  std::vector<uint32_t> s = sim::osd::compose();
  EXPECT_FALSE(showsImage(s, _kl_listlogoGd, 132, 141));
  EXPECT_NE(pixelAt(s, 75, 95), 0xff808080u);
  keys({RKEY_Down, RKEY_Down});  // the page redrawn on its own
  EXPECT_EQ(textAt(kTextX, 459), "");
}

}  // namespace
