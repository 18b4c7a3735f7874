// The plug-in's built-in images: each descriptor has the size and pixel type
// its window places it with and decodes whole; the pieces that are drawn
// over one another (bar and cover, progress frame and segments, panel and
// status symbols) fit together; the footer's hints read differently in
// English and German; and TAP_Osd_PutGd puts them on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "assets/images.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/gd.h"
#include "sim/kit/fm.h"
#include "support/tmpdir.h"

namespace {

struct Expected {
  const char *name;
  const TYPE_GrData *gd;
  int width, height;
  bool argb32;
};

#define IMG(n, w, h, argb32) \
  { #n, &n, w, h, argb32 }
const Expected kImages[] = {
    IMG(_kllogoGd, 166, 43, true),
    IMG(_kl_listlogoGd, 89, 72, false),
    IMG(_kl_connectlogoGd, 89, 72, false),
    IMG(_bluebarGd, 600, 35, false),
    IMG(_bluebar_shortGd, 360, 35, false),
    IMG(_bluebar_coverGd, 20, 35, false),
    IMG(_pfeil_lGd, 9, 15, false),
    IMG(_pfeil_rGd, 9, 15, false),
    IMG(_pbarGd, 15, 368, false),
    IMG(_schieberGd, 13, 1, false),
    IMG(_folderGd, 22, 16, false),
    IMG(_folder_selGd, 22, 16, false),
    IMG(_playedGd, 16, 16, false),
    IMG(_played_selGd, 16, 16, false),
    IMG(_played_1Gd, 16, 16, false),
    IMG(_played_1_selGd, 16, 16, false),
    IMG(_played_2Gd, 16, 16, false),
    IMG(_played_2_selGd, 16, 16, false),
    IMG(_played_3Gd, 16, 16, false),
    IMG(_played_3_selGd, 16, 16, false),
    IMG(_crypt1Gd, 16, 16, false),
    IMG(_crypt2Gd, 16, 16, false),
    IMG(_crypt3Gd, 16, 16, false),
    IMG(_blockedGd, 22, 18, false),
    IMG(_m3uGd, 13, 16, false),
    IMG(_prg_backGd, 147, 21, false),
    IMG(_prg_back_mcGd, 147, 21, false),
    IMG(_prg_barGd, 7, 17, false),
    IMG(_recGd, 18, 18, false),
    IMG(_rec_4Gd, 20, 19, false),
    IMG(_playGd, 18, 17, false),
    IMG(_play_4Gd, 18, 17, false),
    IMG(_rec_pauseGd, 18, 17, false),
    IMG(_rec_pause_4Gd, 18, 17, false),
    IMG(_pvrinfo_pauseGd, 300, 59, true),
    IMG(_pvrinfo_pause_4Gd, 300, 36, true),
    IMG(_pvrinfo_progressGd, 1, 16, false),
    IMG(_pauseGd, 225, 300, false),
    IMG(_progressGd, 3, 20, false),
    IMG(_selectGd, 100, 25, false),
    IMG(_del_enGd, 206, 18, false),
    IMG(_del_deGd, 247, 18, false),
    IMG(_del_short_enGd, 93, 18, false),
    IMG(_del_short_deGd, 112, 18, false),
    IMG(_sort_enGd, 48, 18, true),
    IMG(_sort_deGd, 90, 18, true),
    IMG(_move_enGd, 56, 18, false),
    IMG(_move_deGd, 101, 18, false),
    IMG(_move_to_enGd, 75, 18, false),
    IMG(_move_to_deGd, 139, 18, false),
    IMG(_resetGd, 58, 18, true),
    IMG(_infoGd, 104, 20, false),
    IMG(_downloadGd, 86, 18, false),
    IMG(_refreshGd, 67, 18, false),
    IMG(_shutdownGd, 106, 20, false),
    IMG(_blasterGd, 70, 20, false),
    IMG(_menu_file_enGd, 228, 22, false),
    IMG(_menu_file_deGd, 312, 22, false),
    IMG(_menu_folder_enGd, 243, 22, false),
    IMG(_menu_folder_deGd, 307, 22, false),
    IMG(_menu_foldermp3_enGd, 301, 22, false),
    IMG(_menu_foldermp3_deGd, 416, 22, false),
    IMG(_submenu_enGd, 290, 22, false),
    IMG(_submenuGd, 407, 22, false),
};
#undef IMG

// The footer hints that exist in two languages: English, German.
const struct {
  const TYPE_GrData *english, *german;
} kHintPairs[] = {
    {&_del_enGd, &_del_deGd},
    {&_del_short_enGd, &_del_short_deGd},
    {&_sort_enGd, &_sort_deGd},
    {&_move_enGd, &_move_deGd},
    {&_move_to_enGd, &_move_to_deGd},
    {&_menu_file_enGd, &_menu_file_deGd},
    {&_menu_folder_enGd, &_menu_folder_deGd},
    {&_menu_foldermp3_enGd, &_menu_foldermp3_deGd},
    {&_submenu_enGd, &_submenuGd},
};

std::vector<uint32_t> decoded(const TYPE_GrData &gd) {
  std::vector<uint32_t> px;
  EXPECT_TRUE(sim::gd::decode(gd, px));
  return px;
}

uint32_t at(const std::vector<uint32_t> &px, const TYPE_GrData &gd, int x, int y) {
  return px[(size_t)y * gd.width + x];
}

class ImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opt.disk = dir.path();
    sim::reset(opt);
  }

  // A region of w x h filled with c.
  word region(int w, int h, uint32_t c) {
    word rgn = TAP_Osd_Create(0, 0, w, h, 0, 2);
    EXPECT_NE(rgn, 0);
    TAP_Osd_FillBox(rgn, 0, 0, w, h, c);
    return rgn;
  }

  uint32_t pixel(word rgn, int x, int y) {
    sim::osd::Surface s;
    EXPECT_TRUE(sim::osd::surface(rgn, &s));
    return s.px[y * s.w + x];
  }

  kltest::TempDir dir;
  sim::Options opt;
};

TEST(Images, DescriptorsHaveTheirWindowsSizesAndTypes) {
  for (const Expected &e : kImages) {
    SCOPED_TRACE(e.name);
    const TYPE_GrData &gd = *e.gd;
    EXPECT_EQ(gd.version, 1);
    EXPECT_EQ(gd.reserved, 0);
    EXPECT_EQ(gd.psFormat, e.argb32 ? OSD_8888 : OSD_1555);
    EXPECT_EQ(gd.compress, 2);
    EXPECT_NE(gd.data, nullptr);
    EXPECT_EQ(gd.width, e.width);
    EXPECT_EQ(gd.height, e.height);
    EXPECT_EQ(gd.size, (dword)(e.width * e.height * (e.argb32 ? 4 : 2)));
  }
}

// Every image decodes whole and shows something; an image drawn with flag 0
// (all but the two pause panels) has no half-transparent pixel, since the
// copy would let the picture show through it.
TEST(Images, EveryImageDecodesAndShowsSomething) {
  for (const Expected &e : kImages) {
    SCOPED_TRACE(e.name);
    std::vector<uint32_t> px;
    ASSERT_TRUE(sim::gd::decode(*e.gd, px));
    ASSERT_EQ(px.size(), (size_t)e.width * e.height);
    size_t visible = 0, half = 0;
    for (uint32_t p : px) {
      visible += (p >> 24) != 0;
      half += (p >> 24) != 0 && (p >> 24) != 0xFF;
    }
    EXPECT_GT(visible, 0u);
    const bool blended = e.gd == &_pvrinfo_pauseGd || e.gd == &_pvrinfo_pause_4Gd;
    if (!blended) {
      EXPECT_EQ(half, 0u);
    }
  }
}

TEST(Images, EnglishAndGermanHintsDiffer) {
  for (const auto &pair : kHintPairs) {
    const std::vector<uint32_t> en = decoded(*pair.english), de = decoded(*pair.german);
    const bool sameSize =
        pair.english->width == pair.german->width && pair.english->height == pair.german->height;
    EXPECT_FALSE(sameSize && en == de);
    // Both show words, not only a key cap: a good part of each is drawn.
    for (const TYPE_GrData *gd : {pair.english, pair.german}) {
      const std::vector<uint32_t> px = decoded(*gd);
      int columns = 0;
      for (int x = 0; x < gd->width; x++) {
        bool drawn = false;
        for (int y = 0; y < gd->height; y++) drawn |= (at(px, *gd, x, y) >> 24) != 0;
        columns += drawn;
      }
      EXPECT_GT(columns, gd->width / 3);
    }
  }
}

// The scrolling name is masked by the cover piece on the selection bar: the
// piece must be the bars' inside, so that it leaves no seam.
TEST(Images, CoverPieceMatchesBothBars) {
  const std::vector<uint32_t> cover = decoded(_bluebar_coverGd), bar = decoded(_bluebarGd),
                              shortBar = decoded(_bluebar_shortGd);
  for (int y = 0; y < 35; y++)
    for (int x = 0; x < 20; x++) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      const uint32_t c = at(cover, _bluebar_coverGd, x, y);
      EXPECT_EQ(c >> 24, 0xFFu);
      EXPECT_EQ(c, at(shortBar, _bluebar_shortGd, 36 + x, y));   // at x 336 of the window
      EXPECT_EQ(c, at(shortBar, _bluebar_shortGd, 324 + x, y));  // at x 624
      EXPECT_EQ(c, at(bar, _bluebarGd, 290 + x, y));
    }
}

// Segments cover the bar from the right, 7 columns apart, from 3 columns and
// 2 rows into the frame: with all 20 in place both frames look the same (the
// empty bar).
TEST_F(ImagesTest, SegmentsCoverBothProgressFramesAlike) {
  std::vector<uint32_t> covered[2];
  const TYPE_GrData *frames[2] = {&_prg_backGd, &_prg_back_mcGd};
  for (int f = 0; f < 2; f++) {
    word rgn = region(147, 21, 0xFF1E1E1E);
    ASSERT_EQ(TAP_Osd_PutGd(rgn, 0, 0, frames[f], 0), 1);
    for (int j = 0; j < 20; j++) ASSERT_EQ(TAP_Osd_PutGd(rgn, 136 - 7 * j, 2, &_prg_barGd, 0), 1);
    for (int y = 0; y < 21; y++)
      for (int x = 0; x < 147; x++) covered[f].push_back(pixel(rgn, x, y));
    TAP_Osd_Delete(rgn);
    EXPECT_NE(covered[f], decoded(*frames[f]));
  }
  EXPECT_EQ(covered[0], covered[1]);
  EXPECT_NE(decoded(_prg_backGd), decoded(_prg_back_mcGd));

  // A segment's first column is the gap between cells, which is what the
  // frame shows at that column, so a partly covered bar keeps its pattern.
  const std::vector<uint32_t> seg = decoded(_prg_barGd);
  for (const TYPE_GrData *frame : frames) {
    const std::vector<uint32_t> px = decoded(*frame);
    for (int k = 0; k < 20; k++)
      for (int y = 0; y < 17; y++)
        EXPECT_EQ(at(px, *frame, 3 + 7 * k, 2 + y), at(seg, _prg_barGd, 0, y)) << k << " " << y;
  }
}

// A status symbol replaces the panel's pause symbol when playback goes on,
// so everything but its corner pixels is opaque.
TEST(Images, StatusSymbolsAreOpaqueBoxes) {
  for (const TYPE_GrData *gd :
       {&_recGd, &_rec_4Gd, &_playGd, &_play_4Gd, &_rec_pauseGd, &_rec_pause_4Gd}) {
    const std::vector<uint32_t> px = decoded(*gd);
    for (int y = 0; y < gd->height; y++)
      for (int x = 0; x < gd->width; x++) {
        const bool corner = (x == 0 || x == gd->width - 1) && (y == 0 || y == gd->height - 1);
        if (!corner) {
          EXPECT_EQ(at(px, *gd, x, y) >> 24, 0xFFu) << gd->width << " " << x << " " << y;
        }
      }
  }
}

// With flag 0 every opaque pixel of the image arrives as it is and every
// transparent one leaves the window's background showing.
TEST_F(ImagesTest, PutGdCopiesOpaquePixelsAndSkipsTransparentOnes) {
  const struct {
    const TYPE_GrData *gd;
    int x, y;
    uint32_t background;
  } cases[] = {
      {&_del_enGd, 55, 486, 0xFF101010},   // footer hint, ARGB1555
      {&_sort_deGd, 55, 486, 0xFF101010},  // footer hint, 32-bit
      {&_kllogoGd, 493, 486, 0xFF101010}, {&_folderGd, 66, 106, 0xFF1E1E1E},
      {&_selectGd, 60, 120, 0xFF282828},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.gd->width);
    word rgn = region(720, 576, c.background);
    ASSERT_EQ(TAP_Osd_PutGd(rgn, c.x, c.y, c.gd, 0), 1);
    const std::vector<uint32_t> px = decoded(*c.gd);
    int opaque = 0, transparent = 0;
    for (int y = 0; y < c.gd->height; y++)
      for (int x = 0; x < c.gd->width; x++) {
        const uint32_t p = at(px, *c.gd, x, y);
        const uint32_t want = (p >> 24) ? p : c.background;
        (p >> 24 ? opaque : transparent)++;
        ASSERT_EQ(pixel(rgn, c.x + x, c.y + y), want) << x << " " << y;
      }
    EXPECT_GT(opaque, 0);
    EXPECT_GT(transparent, 0);
    EXPECT_EQ(pixel(rgn, c.x - 1, c.y), c.background);
    EXPECT_EQ(pixel(rgn, c.x + c.gd->width, c.y + c.gd->height - 1), c.background);
    TAP_Osd_Delete(rgn);
  }
}

// The pause panels are drawn blended over the still picture: the picture
// shows through their body, and the colour lies between panel and picture.
TEST_F(ImagesTest, PausePanelsLetThePictureShowThrough) {
  for (const TYPE_GrData *gd : {&_pvrinfo_pauseGd, &_pvrinfo_pause_4Gd}) {
    const std::vector<uint32_t> px = decoded(*gd);
    const int x = 150, y = gd->height / 4;  // in the body, clear of bar and badge
    const uint32_t own = at(px, *gd, x, y);
    ASSERT_GT(own >> 24, 0u);
    ASSERT_LT(own >> 24, 0xFFu);
    uint32_t seen[2];
    const uint32_t pictures[2] = {0xFFE0E0E0, 0xFF2060C0};
    for (int i = 0; i < 2; i++) {
      word rgn = region(300, 59, pictures[i]);
      ASSERT_EQ(TAP_Osd_PutGd(rgn, 0, 0, gd, 1), 1);
      seen[i] = pixel(rgn, x, y);
      TAP_Osd_Delete(rgn);
      EXPECT_EQ(seen[i] >> 24, 0xFFu);
      for (int shift : {0, 8, 16}) {
        const int p = (pictures[i] >> shift) & 0xFF, o = (own >> shift) & 0xFF,
                  s = (seen[i] >> shift) & 0xFF;
        EXPECT_GE(s, std::min(p, o) - 1);
        EXPECT_LE(s, std::max(p, o) + 1);
      }
    }
    EXPECT_NE(seen[0], seen[1]);
  }
}

}  // namespace
