// The three small windows: the confirmation dialog with its buttons and the
// playback strip, the PIN prompt in the firmware's font with its digit
// marks and wrong-PIN message, and the move progress box with its bar and
// finished state.  The windows are opened directly, as the event handler
// does, over a plain picture or over a list region filled with a pattern;
// the checks read the composed screen and the visible texts.  Last, the
// confirmation dialogs driven by their keys: the answer drawn as selected
// is the answer that OK carries out, in every dialog that can be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/kit/fm.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::keys;
using kltest::openList;
using kltest::ticks;

using kltest::filled;
using kltest::pixelAt;
using kltest::showsImage;
using kltest::textAt;

constexpr uint32_t kEdge = 0xff464646, kTitleFill = 0xff202020, kBodyFill = 0xff282828;
constexpr int kX = 180, kY = 212;  // dialog and PIN prompt on the screen

// The pattern of the fake list window: no two neighbouring pixels alike.
uint32_t pattern(int x, int y) { return 0xff000000u | (uint32_t)(x * 7 + y * 13) << 4; }

class Windows : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    lang = 0;
  }

  // A shown list window: its region over the whole screen, patterned.
  void showList() {
    listregion = TAP_Osd_Create(0, 0, OSD_WIDTH, OSD_HEIGHT, 0, 2);
    for (int y = 0; y < OSD_HEIGHT; y++)
      for (int x = 0; x < OSD_WIDTH; x++) TAP_Osd_PutPixel(listregion, x, y, pattern(x, y));
    isActive = 1;
  }

  static bool showsPattern(const std::vector<uint32_t> &s, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++)
        if (pixelAt(s, x, y) != pattern(x, y)) return false;
    return true;
  }

  static int count(const std::vector<uint32_t> &s, int x0, int y0, int w, int h, uint32_t c) {
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) n += pixelAt(s, x, y) == c;
    return n;
  }

  // Length of the playback bar: the columns from x 1 whose middle row is
  // white.
  static int barLength(const std::vector<uint32_t> &s) {
    int n = 0;
    while (n < 360 && pixelAt(s, kX + 1 + n, kY + 37) == 0xffffffff) n++;
    return n;
  }

  static int textCount() { return (int)sim::osd::texts().size(); }

  // Whether text is visible with its top at y, centred between x and maxX
  // by its width in font (to a pixel).
  static bool centred(const char *text, int x, int maxX, int y, const KitFont &font) {
    int want = x + (maxX - x - (int)FM_GetStringWidth(text, &font)) / 2;
    for (const auto &t : sim::osd::texts())
      if (t.y == y && t.text == text && std::abs(t.x - want) <= 1) return true;
    return false;
  }
};

TEST_F(Windows, DialogGeometryTextsAndButtons) {
  DisplayDialogWindow(1, translations[TEXT_DELETE_FILE][0], translations[TEXT_ARE_YOU_SURE][0]);
  ASSERT_EQ(sim::osd::regions().size(), 1u);
  sim::osd::RegionInfo r = sim::osd::regions()[0];
  EXPECT_EQ(r.x, kX);
  EXPECT_EQ(r.y, kY);
  EXPECT_EQ(r.w, 360);
  EXPECT_EQ(r.h, 155);
  EXPECT_EQ(r.handle, dialogregion);  // the dialog is shown; redraws stay in it (below)
  EXPECT_EQ(sim::rx().normalDepth, 1);

  std::vector<uint32_t> s = sim::osd::compose();
  EXPECT_EQ(pixelAt(s, kX, kY), kEdge);
  EXPECT_EQ(pixelAt(s, kX + 3, kY + 3), kTitleFill);
  EXPECT_EQ(pixelAt(s, kX + 3, kY + 40), kBodyFill);
  EXPECT_TRUE(filled(s, kX + 1, kY + 35, 358, 8, kBodyFill));  // no playback strip

  EXPECT_TRUE(centred("Delete File?", 0, 360, 6, Arial_14));
  EXPECT_TRUE(centred("Are you sure?", 0, 360, 66, Arial_14));
  EXPECT_TRUE(centred("Yes", 60, 160, 121, Arial_14));
  EXPECT_TRUE(centred("No", 200, 300, 121, Arial_14));

  // The selected button is the image with dark text, the other a dark box
  // with white text; the next display moves the selection.
  struct Case {
    int yes, selectedX, otherX;
  } cases[] = {{1, 60, 200}, {0, 200, 60}, {7, 200, 60}};
  for (const Case &c : cases) {
    DisplayDialogWindow(c.yes, translations[TEXT_DELETE_FILE][0],
                        translations[TEXT_ARE_YOU_SURE][0]);
    EXPECT_EQ(sim::osd::regions().size(), 1u);
    s = sim::osd::compose();
    EXPECT_TRUE(showsImage(s, _selectGd, kX + c.selectedX, kY + 120, 0, 10)) << c.yes;
    EXPECT_GT(count(s, kX + c.selectedX, kY + 120, 100, 25, 0xff242424), 0) << c.yes;
    EXPECT_EQ(pixelAt(s, kX + c.otherX, kY + 120), 0xff242424u) << c.yes;
    EXPECT_GT(count(s, kX + c.otherX, kY + 120, 100, 25, 0xffffffff), 0) << c.yes;
    EXPECT_EQ(count(s, kX + c.selectedX, kY + 120, 100, 25, 0xffffffff),
              count(sim::osd::compose(), kX + c.selectedX, kY + 120, 100, 25, 0xffffffff));
  }
}

TEST_F(Windows, DialogTextsFollowTheLanguage) {
  lang = 2;
  DisplayDialogWindow(1, translations[TEXT_DUPLINK][LANG_GERMAN],
                      translations[TEXT_SHUTDOWN_PEER][LANG_GERMAN]);
  EXPECT_TRUE(centred("Ja", 60, 160, 121, Arial_14));
  EXPECT_TRUE(centred("Nein", 200, 300, 121, Arial_14));
  EXPECT_TRUE(centred("Duplink", 0, 360, 6, Arial_14));
  EXPECT_TRUE(centred("Verbundenen SRP herunterfahren", 0, 360, 66, Arial_14));
}

TEST_F(Windows, DialogPlaybackStrip) {
  struct Case {
    int option, question, mode;
    uint32_t position, total;
    int strip, bar;  // strip drawn, bar length
  } cases[] = {
      {1, 1, 2, 1000, 1000, 1, 358},
      {1, 1, 2, 500, 1000, 1, 179},
      {1, 1, 2, 1, 1000, 1, 0},
      {1, 1, 2, 0, 1000, 1, 0},
      {1, 1, 2, 10, 0, 1, 0},
      {1, 1, 6, 300, 400, 1, 268},
      {1, 1, 5, 500, 1000, 1, 0},
      {1, 1, 4, 500, 1000, 1, 0},
      {1, 1, 2, 3000000, 4000000, 1, 268},
      {1, 1, 2, 2000, 1000, 1, 358},  // past the end: the strip and no more
      {0, 1, 2, 500, 1000, 0, 0},
      {1, 0, 2, 500, 1000, 0, 0},
  };
  for (const Case &c : cases) {
    boot();
    deleteprogress = c.option;
    dialog_a_isActive = c.question;
    sim::rx().play.mode = c.mode;
    sim::rx().play.current = c.position;
    sim::rx().play.total = c.total;
    DisplayDialogWindow(1, translations[TEXT_DELETE_FILE][0], translations[TEXT_ARE_YOU_SURE][0]);
    std::vector<uint32_t> s = sim::osd::compose();
    SCOPED_TRACE(testing::Message() << c.option << c.question << " mode " << c.mode << " "
                                    << c.position << "/" << c.total);
    HideDialogWindow();
    if (!c.strip) {
      EXPECT_TRUE(filled(s, kX + 1, kY + 35, 358, 8, kBodyFill));
      continue;
    }
    // The play state was set after boot(): only play information fetched
    // for the strip itself gives it the bar of c.position.
    EXPECT_EQ(pixelAt(s, kX, kY + 34), kEdge);
    EXPECT_EQ(pixelAt(s, kX + 1, kY + 42), kEdge);
    EXPECT_EQ(barLength(s), c.bar);
    const uint32_t shade[7] = {0xff787878, 0xffc0c0c0, 0xffffffff, 0xffe6e6e6,
                               0xffc0c0c0, 0xffc0c0c0, 0xff787878};
    for (int x = 1; x <= c.bar; x += c.bar > 1 ? c.bar - 1 : 1) {
      for (int row = 0; row < 7; row++) {
        EXPECT_EQ(pixelAt(s, kX + x, kY + 35 + row), shade[row]);
      }
    }
    if (c.bar < 358) {
      EXPECT_TRUE(filled(s, kX + 1 + c.bar, kY + 35, 358 - c.bar, 7, 0xff101010));
    }
  }
}

TEST_F(Windows, SmallWindowsRestoreTheListPixels) {
  showList();
  struct Window {
    const char *name;
    void (*show)();
    void (*hide)();
  } windows[] = {
      {"dialog", [] { DisplayDialogWindow(1, "Delete File?", "Are you sure?"); }, HideDialogWindow},
      {"pin", [] { DisplayParentalWindow(2); }, HideParentalWindow},
  };
  for (const Window &w : windows) {
    SCOPED_TRACE(w.name);
    long blocks = sim::rx().liveBlocks;
    w.show();
    w.show();  // a redraw saves nothing again
    std::vector<uint32_t> s = sim::osd::compose();
    EXPECT_FALSE(showsPattern(s, kX, kY, 360, 155));
    EXPECT_TRUE(showsPattern(s, 0, 0, OSD_WIDTH, kY));
    ASSERT_EQ(sim::rx().liveBlocks, blocks + 1) << "one block of list pixels";
    w.hide();
    EXPECT_EQ(sim::rx().liveBlocks, blocks) << "the saved pixels are freed";
    EXPECT_TRUE(showsPattern(sim::osd::compose(), 0, 0, OSD_WIDTH, OSD_HEIGHT));
    EXPECT_EQ(sim::osd::regions().size(), 1u);
  }
}

TEST_F(Windows, HidingWithoutListRestoresNothing) {
  dialogtoggle = 1;
  long blocks = sim::rx().liveBlocks;
  DisplayDialogWindow(1, "Delete File?", "Are you sure?");
  EXPECT_EQ(sim::rx().liveBlocks, blocks) << "no list pixels saved";
  EXPECT_EQ(sim::rx().normalDepth, 1);
  HideDialogWindow();
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_EQ(dialogtoggle, 0);
  EXPECT_EQ(dialogregion, 0);
  EXPECT_EQ(sim::rx().normalDepth, 0);
  // Shown again after hiding: in a region of its own again.
  DisplayDialogWindow(1, "Delete File?", "Are you sure?");
  ASSERT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_NE(dialogregion, 0);
  EXPECT_EQ(sim::osd::regions()[0].handle, dialogregion);
  HideDialogWindow();
  EXPECT_TRUE(sim::osd::regions().empty());
}

TEST_F(Windows, PinMarksPerDigitEntered) {
  for (int entered = 0; entered <= 4; entered++) {
    DisplayParentalWindow(entered);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(textAt(115 + 40 * i, 110), i < entered ? "*" : "_") << entered << " digit " << i;
    EXPECT_EQ(textCount(), 6) << entered;  // title, request and four marks
  }
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_EQ(parentalisActive, 1);
  std::vector<uint32_t> s = sim::osd::compose();
  EXPECT_EQ(pixelAt(s, kX + 3, kY + 3), kTitleFill);
  EXPECT_EQ(pixelAt(s, kX + 3, kY + 40), kBodyFill);
  EXPECT_GT(count(s, kX + 115, kY + 110, 20, 22, 0xffffffff), 0);
  HideParentalWindow();
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_EQ(parentalisActive, 0);
}

TEST_F(Windows, PinPromptUsesTheFirmwareFont) {
  // Centred by the firmware font's widths, which differ from the plug-in's.
  struct Case {
    int entered, y, language;
    const KitFont *font;
    const char *text;
  } cases[] = {
      {0, 7, 0, &FirmwareFont_Medium, "PIN Code required"},
      {0, 55, 0, &FirmwareFont_Small, "Enter PIN Code"},
      {-1, 90, 0, &FirmwareFont_Small, "PIN Code wrong"},
      {-1, 90, 2, &FirmwareFont_Small, "PIN Code falsch"},
      {0, 55, 2, &FirmwareFont_Small, "Eingabe des PIN Codes"},
  };
  for (const Case &c : cases) {
    boot();
    lang = c.language;
    DisplayParentalWindow(c.entered);
    ASSERT_GT(std::abs((int)FM_GetStringWidth(c.text, c.font) -
                       (int)FM_GetStringWidth(c.text, &Arial_14)),
              2)
        << c.text;
    EXPECT_TRUE(centred(c.text, 0, 360, c.y, *c.font)) << c.text;
    HideParentalWindow();
  }
}

TEST_F(Windows, WrongPinShowsMessageInsteadOfMarks) {
  DisplayParentalWindow(3);
  DisplayParentalWindow(-1);
  EXPECT_EQ(textCount(), 3);
  for (int i = 0; i < 4; i++) EXPECT_EQ(textAt(115 + 40 * i, 110), "");
  EXPECT_EQ(count(sim::osd::compose(), kX + 100, kY + 110, 160, 22, 0xffffffff), 0);

  DisplayParentalWindow(0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(textAt(115 + 40 * i, 110), "_");
  for (const auto &t : sim::osd::texts()) EXPECT_NE(t.text, "PIN Code wrong");
}

TEST_F(Windows, MoveBoxBarAndFinished) {
  constexpr int bx = 470, by = 40;
  struct Case {
    dword percent;
    int bar;  // orange pixels, -1: no track at all
  } cases[] = {{0, 0}, {1, 3}, {50, 81}, {98, 158}, {99, 160}, {100, -1}, {250, -1}};
  for (const Case &c : cases) {
    DisplayCopyWindow(c.percent);
    SCOPED_TRACE(c.percent);
    ASSERT_EQ(sim::osd::regions().size(), 1u);
    sim::osd::RegionInfo r = sim::osd::regions()[0];
    EXPECT_EQ(r.x, bx);
    EXPECT_EQ(r.y, by);
    EXPECT_EQ(r.w, 200);
    EXPECT_EQ(r.h, 30);
    EXPECT_EQ(copyisActive, 1);
    std::vector<uint32_t> s = sim::osd::compose();
    EXPECT_EQ(pixelAt(s, bx, by), kEdge);
    EXPECT_EQ(count(s, bx, by, 200, 30, 0xffd8720f), c.bar < 0 ? 0 : c.bar * 3);
    if (c.bar < 0) {
      EXPECT_TRUE(filled(s, bx + 20, by + 21, 160, 3, kTitleFill));
      EXPECT_EQ(textCount(), 1);
      EXPECT_EQ(sim::osd::texts()[0].text, "Finished");
      EXPECT_EQ(sim::osd::texts()[0].y, 6);
      continue;
    }
    if (c.bar > 0) {
      EXPECT_TRUE(filled(s, bx + 20, by + 21, c.bar, 3, 0xffd8720f));
    }
    if (c.bar < 160) {
      EXPECT_TRUE(filled(s, bx + 20 + c.bar, by + 21, 160 - c.bar, 3, kEdge));
    }
    EXPECT_EQ(textCount(), 1);
    EXPECT_EQ(sim::osd::texts()[0].text, "File will be moved");
    EXPECT_EQ(sim::osd::texts()[0].y, 3);
  }
  DisplayCopyWindow(100);
  HideCopyWindow();
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_EQ(copyisActive, 0);
}

// The bar for every percent of a running move is (percent + 1) * 1.6 in
// double precision, truncated, as wide as the box has always drawn it.
TEST_F(Windows, MoveBoxBarOfEveryPercentIsTheTruncatedProduct) {
  for (dword percent = 1; percent < 100; percent++) {
    DisplayCopyWindow(percent);
    const int expected = (int)((percent + 1) * 1.6);
    EXPECT_EQ(count(sim::osd::compose(), 470, 40, 200, 30, 0xffd8720f), expected * 3) << percent;
  }
  HideCopyWindow();
}

TEST_F(Windows, MoveBoxOverTheListSavesNothing) {
  showList();
  lang = 2;
  long blocks = sim::rx().liveBlocks;
  DisplayCopyWindow(10);
  EXPECT_EQ(sim::rx().liveBlocks, blocks) << "no list pixels saved";
  EXPECT_EQ(sim::osd::texts().back().text, "Datei wird verschoben");
  DisplayCopyWindow(100);
  EXPECT_EQ(sim::osd::texts().back().text, "Fertig");
  HideCopyWindow();
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_EQ(sim::rx().normalDepth, 0);  // the box leaves the firmware's screen alone
}

// ---- The dialogs and their keys ---------------------------------------------

// The answer the dialog on the screen shows as selected: "Yes", "No", or
// "" when no dialog button is marked.
std::string markedAnswer() {
  std::vector<uint32_t> s = sim::osd::compose();
  bool yes = showsImage(s, _selectGd, kX + 60, kY + 120, 0, 10);
  bool no = showsImage(s, _selectGd, kX + 200, kY + 120, 0, 10);
  if (yes == no) return "";
  return yes ? "Yes" : "No";
}

bool dialogShown() {
  for (const sim::osd::RegionInfo &r : sim::osd::regions())
    if (r.x == kX && r.y == kY && r.w == 360 && r.h == 155) return true;
  return false;
}

// The keys pressed between opening a dialog and OK, and the answer that
// they leave marked: the dialog opens on "No", and every left or right key
// (the volume keys too) swaps the mark.
struct Answer {
  std::vector<uint32_t> keys;
  const char *marked;
};
const Answer kAnswers[] = {
    {{}, "No"},
    {{RKEY_Left}, "Yes"},
    {{RKEY_Right}, "Yes"},
    {{RKEY_Left, RKEY_Right}, "No"},
    {{RKEY_VolDown}, "Yes"},
    {{RKEY_VolUp, RKEY_VolDown}, "No"},
    {{RKEY_Right, RKEY_Right, RKEY_Right}, "Yes"},
};

class DialogKeys : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }

  // The plug-in with the options of a first start, deletedialog as given,
  // on a disk with three recordings of about 6000 blocks in /DataFiles that
  // the quick-start list holds.
  void start(int deletedialog = 2) {
    sim::runtime::unload();
    boot();
    makeSettings();
    ::mkdir((disk / "DataFiles").c_str(), 0755);
    std::vector<ListEntry> records;
    int blocks = 6000;  // sizes differ: the list forgets every record of a removed size
    for (const char *name : {"One.rec", "Two.rec", "Three.rec"}) {
      std::string host = disk / (std::string("DataFiles/") + name);
      ASSERT_TRUE(kltest::writeFile(host, ""));
      ASSERT_EQ(::truncate(host.c_str(), 9024LL * blocks), 0);
      records.push_back(kltest::listRecord(disk.path(), std::string("/DataFiles/") + name,
                                           PLAYMODE_PLAYING, 3000, blocks));
      blocks++;
    }
    ASSERT_TRUE(kltest::writeListFile(settings(), records));
    OptionsFile o = kltest::firstStartOptions();
    o.deletedialog = (int8_t)deletedialog;
    startWith(o);
  }

  bool listed(int inode) {
    for (const ListEntry &e : kltest::readListFile(settings()))
      if (e.inode == inode) return true;
    return false;
  }
};

TEST_F(DialogKeys, DeleteEntryRemovesTheQuickStartEntryExactlyWhenYesIsMarked) {
  for (const Answer &a : kAnswers) {
    start();
    int two = kltest::readListFile(settings())[1].inode;
    openList();
    keys({RKEY_Down, RKEY_Move});
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(markedAnswer(), "No");
    keys(a.keys);
    std::string marked = markedAnswer();
    EXPECT_EQ(marked, a.marked) << a.keys.size() << " keys";
    keys({RKEY_Ok});
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(listed(two), marked != "Yes") << a.keys.size() << " keys, " << marked;
    EXPECT_TRUE(exists(disk / "DataFiles/Two.rec"));
  }
}

TEST_F(DialogKeys, OtherKeysLeaveAnOpenQuestionAndItsLineAlone) {
  const std::vector<uint32_t> cases[] = {
      {RKEY_Menu, RKEY_Menu},
      {RKEY_NextList, RKEY_PrevList},
      {RKEY_Play},
      {RKEY_Move},
      {RKEY_Blue},
      {RKEY_Sort},
      {RKEY_Info},
      {RKEY_Reset},
      {RKEY_Sat},
  };
  for (const std::vector<uint32_t> &c : cases) {
    start();
    std::vector<ListEntry> before = kltest::readListFile(settings());
    openList();
    keys({RKEY_Down, RKEY_Move});  // the question is about Two
    ASSERT_TRUE(dialogShown());
    keys(c);
    ticks(3);
    std::string what = std::to_string(c.size()) + " keys from " + std::to_string(c[0]);
    EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE) << what;
    ASSERT_TRUE(dialogShown()) << what;
    EXPECT_EQ(markedAnswer(), "No") << what;
    EXPECT_EQ(textAt(53, 45), "Playlist") << what;
    keys({RKEY_Left, RKEY_Ok});
    EXPECT_FALSE(dialogShown()) << what;
    EXPECT_TRUE(listed(before[0].inode)) << what;
    EXPECT_FALSE(listed(before[1].inode)) << what;
    EXPECT_TRUE(listed(before[2].inode)) << what;
  }
}

TEST_F(DialogKeys, DeleteFileOfAListLineMarksTheAnswerAndNoKeepsTheFile) {
  for (const Answer &a : kAnswers) {
    start();
    openList();
    keys({RKEY_Down, RKEY_Blue});
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(markedAnswer(), "No");
    keys(a.keys);
    EXPECT_EQ(markedAnswer(), a.marked) << a.keys.size() << " keys";
    if (std::string(a.marked) != "No") {
      keys({RKEY_Exit});  // the deleting of files is not looked at here
      EXPECT_FALSE(dialogShown());
      continue;
    }
    keys({RKEY_Ok});
    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(exists(disk / "DataFiles/Two.rec"));
    EXPECT_EQ(textAt(356, 101 + 37), "Two");  // the list under it again
  }
}

TEST_F(DialogKeys, DeleteQuestionOfAPlaybackStopsItExactlyWhenYesIsMarked) {
  for (const Answer &a : kAnswers) {
    start(2);  // the blue key asks
    ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Two.rec"));
    ticks(60);  // the playing file is identified
    keys({RKEY_Blue});
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(markedAnswer(), "No");
    keys(a.keys);
    std::string marked = markedAnswer();
    EXPECT_EQ(marked, a.marked) << a.keys.size() << " keys";
    keys({RKEY_Ok});
    ticks(3);
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(sim::rx().play.mode, marked == "Yes" ? PLAYMODE_NONE : PLAYMODE_PLAYING)
        << a.keys.size() << " keys, " << marked;
    sim::player::stop();
  }
}

// The peer's shutdown question needs a connected peer, which only the link
// reports; this program's copy of the key handling stands in for it.
class ShutdownDialog : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    lang = 0;
    std::snprintf(ipaddress, sizeof ipaddress, "127.0.0.2");
    connected = 1;
    filelistisActive = 4;
  }
};

TEST_F(ShutdownDialog, OkAnswersTheMarkedAnswerWithOrWithoutPeerRecordings) {
  for (int lines : {0, 1}) {
    for (const Answer &a : kAnswers) {
      maxfiles = 0;
      if (lines) {
        std::memset(&NewLastFiles[0], 0, sizeof NewLastFiles[0]);
        NewLastFiles[0].inode = 7;
        NewLastFiles[0].size = 7;
        NewLastFiles[0].totalBlocks = 1;
        NewLastFiles[0].kind = 2;
        std::snprintf(NewLastFiles[0].fileName, LIST_NAME_SIZE, "Peer.rec");
        maxfiles = 1;
      }
      selecteditem = 0;
      DisplayWindow(0);
      KeyEvent(RKEY_Sat);
      ASSERT_TRUE(dialogShown()) << lines;
      EXPECT_EQ(markedAnswer(), "No");
      for (uint32_t k : a.keys) KeyEvent(k);
      EXPECT_EQ(markedAnswer(), a.marked) << lines << " lines, " << a.keys.size() << " keys";
      EXPECT_EQ(dialogtoggle, std::string(a.marked) == "Yes" ? 1 : 0);
      KeyEvent(RKEY_Ok);
      EXPECT_FALSE(dialogShown()) << lines << " lines, " << a.keys.size() << " keys";
      EXPECT_EQ(dialog_d_isActive, 0);
      KeyEvent(RKEY_Exit);
      EXPECT_EQ(isActive, 0);
      nowhitetick = 0;  // the second in which keys are held back has passed
    }
  }
}

TEST_F(ShutdownDialog, ArchiveKeyClosesTheQuestionWithTheList) {
  maxfiles = 0;
  selecteditem = 0;
  DisplayWindow(0);
  KeyEvent(RKEY_Sat);
  ASSERT_TRUE(dialogShown());
  EXPECT_EQ(KeyEvent(RKEY_Archive), RKEY_Archive);  // the firmware's file list follows
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_EQ(dialog_d_isActive, 0);
  EXPECT_EQ(isActive, 0);
}

}  // namespace
