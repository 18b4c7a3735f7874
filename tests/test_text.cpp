// Text drawing: the kit's FM_PutString with its fit, alignment, back colour
// and limits, measuring, the firmware's TAP_Osd_PutS, and the texts that the
// OSD records for the status.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/kit/fm.h"
#include "sim/osd.h"
#include "support/tmpdir.h"

namespace {

// A font small enough to know every pixel: 4 rows; "A" 3 and "B" 2 columns
// of full coverage, "." one column lit only in its bottom row, "h" one
// column of half coverage, "\xE4" (a-umlaut) 2 columns, everything else
// without pixels and 0 wide.
constexpr int kLine = 4;
const KitFont &testFont() {
  static std::vector<byte> bits;
  static KitFont font{};
  if (bits.empty()) {
    auto add = [&](unsigned char c, int w, std::vector<byte> cov) {
      KitGlyph &g = font.glyph[c >= 0xA0 ? c - 0x41 : c - 0x20];
      g = {(dword)w, (dword)kLine, (dword)bits.size()};
      bits.insert(bits.end(), cov.begin(), cov.end());
    };
    for (int i = 0; i < FONT_GLYPHS; i++) font.glyph[i] = {0, kLine, 0};
    add('A', 3, std::vector<byte>(3 * kLine, 255));
    add('B', 2, std::vector<byte>(2 * kLine, 255));
    add('.', 1, {0, 0, 0, 255});
    add('h', 1, std::vector<byte>(kLine, 128));
    add(0xE4, 2, std::vector<byte>(2 * kLine, 255));
    font.bitmap = bits.data();
  }
  return font;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Options opt;
    opt.disk = dir.path();
    sim::reset(opt);
  }

  uint32_t at(word rgn, int x, int y) {
    sim::osd::Surface s;
    EXPECT_TRUE(sim::osd::surface(rgn, &s));
    return s.px[y * s.w + x];
  }
  // Columns of row y that differ from the value `bg`: first and last, or
  // -1, -1 when none.
  std::pair<int, int> lit(word rgn, int y, uint32_t bg = 0) {
    sim::osd::Surface s;
    EXPECT_TRUE(sim::osd::surface(rgn, &s));
    int first = -1, last = -1;
    for (int x = 0; x < s.w; x++)
      if (s.px[y * s.w + x] != bg) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
  std::vector<uint32_t> pixels(word rgn) {
    sim::osd::Surface s;
    EXPECT_TRUE(sim::osd::surface(rgn, &s));
    return std::vector<uint32_t>(s.px, s.px + s.w * s.h);
  }
  void put(word rgn, dword x, dword y, dword maxX, const std::string &text, dword back = 0,
           byte fit = FIT_CUT, byte align = ALIGN_LEFT) {
    FM_PutString(rgn, x, y, maxX, text.c_str(), 0xFFFFFFFF, back, &testFont(), fit, align);
  }

  kltest::TempDir dir;
};

}  // namespace

TEST(TextMeasure, WidthAndHeight) {
  const KitFont &f = testFont();
  EXPECT_EQ(FM_GetStringWidth("AB", &f), 5u);
  EXPECT_EQ(FM_GetStringWidth("A\x01\x7F\x85\x9F"
                              "B",
                              &f),
            5u);
  EXPECT_EQ(FM_GetStringWidth("", &f), 0u);
  EXPECT_EQ(FM_GetStringWidth(nullptr, &f), 0u);
  EXPECT_EQ(FM_GetStringHeight("AB", &f), (dword)kLine);
  EXPECT_EQ(FM_GetStringHeight("\x01\x1F\x7F", &f), 0u);
  EXPECT_EQ(FM_GetStringWidth("A", nullptr), 0u);
}

TEST_F(TextTest, FitModes) {
  // Room of 10 columns (0..9) for a text of 15.
  const struct {
    byte fit;
    const char *drawn;  // "" for nothing
    int lastLit;
  } cases[] = {
      {FIT_CUT, "AAA", 8}, {FIT_DOTS, "AA...", 8}, {FIT_DOTSLEFT, "...AA", 8},
      {3, "", -1},         {255, "", -1},
  };
  for (const auto &c : cases) {
    SetUp();
    word rgn = TAP_Osd_Create(0, 0, 40, 8, 0, 2);
    put(rgn, 0, 0, 9, "AAAAA", 0, c.fit);
    const auto t = sim::osd::texts();
    if (*c.drawn) {
      ASSERT_EQ(t.size(), 1u) << (int)c.fit;
      EXPECT_EQ(t[0].text, c.drawn);
    } else {
      EXPECT_TRUE(t.empty()) << (int)c.fit;
    }
    // The dots light only the bottom row; no row passes maxX.
    int last = -1;
    for (int y = 0; y < 8; y++) last = std::max(last, lit(rgn, y).second);
    EXPECT_EQ(last, c.lastLit) << (int)c.fit;
    EXPECT_LE(last, 9);
  }
}

TEST_F(TextTest, FittingTextIsDrawnWholeInEveryMode) {
  for (byte fit : {0, 1, 2, 7}) {
    SetUp();
    word rgn = TAP_Osd_Create(0, 0, 40, 8, 0, 2);
    put(rgn, 0, 0, 9, "AAB", 0, fit);  // 8 wide
    ASSERT_EQ(sim::osd::texts().size(), 1u);
    EXPECT_EQ(sim::osd::texts()[0].text, "AAB");
    EXPECT_EQ(lit(rgn, 0), std::make_pair(0, 7));
  }
}

TEST_F(TextTest, Alignment) {
  // "AB" is 5 wide; from x 2 to maxX 20 there are 19 columns.
  const struct {
    byte align;
    int first, last;
  } cases[] = {{ALIGN_LEFT, 2, 6}, {ALIGN_CENTER, 9, 13}, {ALIGN_RIGHT, 16, 20}};
  for (const auto &c : cases) {
    SetUp();
    word rgn = TAP_Osd_Create(0, 0, 40, 8, 0, 2);
    put(rgn, 2, 1, 20, "AB", 0, FIT_CUT, c.align);
    EXPECT_EQ(lit(rgn, 1), std::make_pair(c.first, c.last)) << (int)c.align;
    ASSERT_EQ(sim::osd::texts().size(), 1u);
    EXPECT_EQ(sim::osd::texts()[0].x, c.first);  // as drawn, after alignment
    EXPECT_EQ(sim::osd::texts()[0].y, 1);
  }
}

TEST_F(TextTest, RightAlignedEndsAtMaxX) {
  word rgn = TAP_Osd_Create(0, 0, 720, 30, 0, 2);
  put(rgn, 400, 5, 634, "BAB", 0, FIT_CUT, ALIGN_RIGHT);
  EXPECT_EQ(lit(rgn, 5).second, 634);
}

TEST_F(TextTest, BackColourFillsOneRowMoreThanTheLine) {
  word rgn = TAP_Osd_Create(0, 0, 30, 12, 0, 2);
  const uint32_t back = 0xFF102030;
  put(rgn, 3, 2, 20, "A", back);
  for (int y = 2; y <= 2 + kLine; y++) {
    // The glyph's rows are white over the back colour; the extra row below
    // the line is back colour only.
    EXPECT_EQ(at(rgn, 3, y), y < 2 + kLine ? 0xFFFFFFFFu : back) << y;
    EXPECT_EQ(at(rgn, 6, y), back) << y;
    EXPECT_EQ(at(rgn, 20, y), back) << y;
    EXPECT_EQ(at(rgn, 2, y), 0u) << y;
    EXPECT_EQ(at(rgn, 21, y), 0u) << y;
  }
  EXPECT_EQ(lit(rgn, 1), std::make_pair(-1, -1));
  EXPECT_EQ(lit(rgn, 3 + kLine), std::make_pair(-1, -1));
}

TEST_F(TextTest, MaxXIsClippedToTheRegion) {
  word rgn = TAP_Osd_Create(0, 0, 10, 6, 0, 2);
  put(rgn, 0, 0, 100, "AB", 0xFF000001, FIT_CUT, ALIGN_RIGHT);
  EXPECT_EQ(lit(rgn, 0, 0xFF000001), std::make_pair(5, 9));
  EXPECT_EQ(lit(rgn, 0, 0), std::make_pair(0, 9));  // back colour up to the edge only
}

TEST_F(TextTest, NothingForEmptyTextOrNoRoom) {
  word rgn = TAP_Osd_Create(0, 0, 20, 6, 0, 2);
  const struct {
    dword x, maxX;
    const char *text;
  } cases[] = {{0, 10, ""}, {10, 10, "A"}, {11, 10, "A"}, {0, 10, "\x01\x02"}, {25, 40, "A"}};
  for (const auto &c : cases) {
    put(rgn, c.x, 0, c.maxX, c.text, 0xFF0000FF);
    EXPECT_EQ(pixels(rgn), std::vector<uint32_t>(20 * 6, 0)) << c.x << " " << c.maxX;
  }
  FM_PutString(rgn, 0, 0, 10, nullptr, 0xFFFFFFFF, 0xFF0000FF, &testFont(), 0, 0);
  FM_PutString(rgn, 0, 0, 10, "A", 0xFFFFFFFF, 0xFF0000FF, nullptr, 0, 0);
  put(0, 0, 0, 10, "A");
  put((word)(rgn + 1), 0, 0, 10, "A");
  EXPECT_EQ(pixels(rgn), std::vector<uint32_t>(20 * 6, 0));
  EXPECT_TRUE(sim::osd::texts().empty());
}

TEST_F(TextTest, AtMost256BytesAreDrawn) {
  word rgn = TAP_Osd_Create(0, 0, 720, 6, 0, 2);
  put(rgn, 0, 0, 719, std::string(300, 'B'));
  EXPECT_EQ(lit(rgn, 0), std::make_pair(0, 256 * 2 - 1));
  ASSERT_EQ(sim::osd::texts().size(), 1u);
  EXPECT_EQ(sim::osd::texts()[0].text, std::string(256, 'B'));
}

TEST_F(TextTest, BytesWithoutGlyphAreSkipped) {
  word a = TAP_Osd_Create(0, 0, 20, 6, 0, 2);
  word b = TAP_Osd_Create(0, 10, 20, 6, 0, 2);
  put(a, 0, 0, 19, "AB");
  put(b, 0, 0, 19,
      "\x01"
      "A\x7F\x90"
      "B\n");
  EXPECT_EQ(pixels(a), pixels(b));
  ASSERT_EQ(sim::osd::texts().size(), 2u);
  EXPECT_EQ(sim::osd::texts()[1].text, "AB");
}

TEST_F(TextTest, CoverageMixesIntoWhatIsThere) {
  word rgn = TAP_Osd_Create(0, 0, 4, 4, 0, 2);
  TAP_Osd_FillBox(rgn, 0, 0, 2, 4, 0xFF000000);
  // "h" has coverage 128: half way from the pixel below to the text colour.
  FM_PutString(rgn, 0, 0, 3, "h", 0xFFFFFFFF, 0, &testFont(), 0, 0);
  FM_PutString(rgn, 2, 0, 3, "h", 0xFF204060, 0, &testFont(), 0, 0);
  EXPECT_EQ(at(rgn, 0, 0), 0xFF808080u);
  EXPECT_EQ(at(rgn, 1, 0), 0xFF000000u);
  EXPECT_EQ(at(rgn, 2, 0), 0x80102030u);  // over a transparent pixel
  // Full coverage is the text colour itself.
  FM_PutString(rgn, 1, 0, 3, "A", 0xFF204060, 0, &testFont(), 0, 0);
  EXPECT_EQ(at(rgn, 1, 3), 0xFF204060u);
}

// Every glyph pixel mixes with the pixel below it, whatever was mixed
// before: backgrounds that change from column to column, and colours that
// change from text to text over the same background.
TEST_F(TextTest, EveryMixTakesItsOwnBackgroundAndColour) {
  word rgn = TAP_Osd_Create(0, 0, 6, 4, 0, 2);
  const uint32_t below[] = {0xFF000000, 0xFFFFFFFF, 0x00000000};
  for (int x = 0; x < 6; x++) TAP_Osd_FillBox(rgn, x, 0, 1, 4, below[x % 3]);
  FM_PutString(rgn, 0, 0, 5, "hhhhhh", 0xFFFFFFFF, 0, &testFont(), 0, 0);
  const uint32_t white[] = {0xFF808080, 0xFFFFFFFF, 0x80808080};
  for (int x = 0; x < 6; x++) EXPECT_EQ(at(rgn, x, 1), white[x % 3]) << x;
  // Over the same backgrounds again, now in black.
  for (int x = 0; x < 6; x++) TAP_Osd_FillBox(rgn, x, 0, 1, 4, below[x % 3]);
  FM_PutString(rgn, 0, 0, 5, "hhhhhh", 0xFF000000, 0, &testFont(), 0, 0);
  const uint32_t black[] = {0xFF000000, 0xFF7F7F7F, 0x80000000};
  for (int x = 0; x < 6; x++) EXPECT_EQ(at(rgn, x, 1), black[x % 3]) << x;
}

// A font whose glyphs change at the same address (a plug-in loaded again)
// draws as it is now.
TEST_F(TextTest, AChangedFontDrawsAsItIsNow) {
  static std::vector<byte> bits(3 * kLine, 255);
  KitFont font = testFont();
  word rgn = TAP_Osd_Create(0, 0, 4, kLine + 1, 0, 2);
  FM_PutString(rgn, 0, 0, 3, "A", 0xFFFFFFFF, 0, &font, 0, 0);
  EXPECT_EQ(lit(rgn, 0), std::make_pair(0, 2));
  const struct {
    const char *change;
    std::function<void()> apply;
    std::pair<int, int> lit;
  } changes[] = {
      {"narrower glyph", [&] { font.glyph['A' - 0x20].width = 1; }, {0, 0}},
      {"other bitmap",
       [&] {
         font.glyph['A' - 0x20] = {3, (dword)kLine, 0};
         bits.assign(3 * kLine, 0);
         bits[1] = bits[2] = 255;
         font.bitmap = bits.data();
       },
       {1, 2}},
  };
  for (const auto &c : changes) {
    TAP_Osd_FillBox(rgn, 0, 0, 4, kLine + 1, 0);
    c.apply();
    FM_PutString(rgn, 0, 0, 3, "A", 0xFFFFFFFF, 0, &font, 0, 0);
    EXPECT_EQ(lit(rgn, 0), c.lit) << c.change;
  }
}

TEST_F(TextTest, TextsAreDecodedFromLatin1) {
  word rgn = TAP_Osd_Create(0, 0, 20, 6, 0, 2);
  put(rgn, 0, 0, 19,
      "B\xE4"
      "B");
  ASSERT_EQ(sim::osd::texts().size(), 1u);
  EXPECT_EQ(sim::osd::texts()[0].text,
            "B\xC3\xA4"
            "B");
}

TEST_F(TextTest, VisibleCoveredAndRemovedTexts) {
  word a = TAP_Osd_Create(0, 0, 100, 50, 0, 2);
  word b = TAP_Osd_Create(100, 0, 100, 50, 0, 2);
  put(a, 10, 10, 90, "AB");  // box 10..14 x 10..13
  put(a, 10, 30, 90, "BB");  // box 10..13 x 30..33
  put(b, 0, 0, 90, "A");
  ASSERT_EQ(sim::osd::texts().size(), 3u);

  // Part of a box, a frame around it or a single pixel hides nothing.
  TAP_Osd_FillBox(a, 10, 10, 5, 3, 0xFF000000);
  TAP_Osd_DrawRectangle(a, 0, 0, 100, 50, 20, 0xFF000000);
  TAP_Osd_PutPixel(a, 12, 11, 0xFF000000);
  EXPECT_EQ(sim::osd::texts().size(), 3u);

  // Exactly the box, by any of the opaque drawings, hides it.
  TAP_Osd_Draw3dBoxFill(a, 10, 10, 5, 4, 1, 2, 3);
  auto t = sim::osd::texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "BB");
  EXPECT_EQ(t[1].region, 1);

  // A text with a back colour covers the texts under its line.
  put(a, 0, 29, 99, "A", 0xFF000000);
  t = sim::osd::texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "A");
  EXPECT_EQ(t[0].y, 29);

  // Deleting a region takes its texts; the next region moves up.
  TAP_Osd_Delete(a);
  t = sim::osd::texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].region, 0);
  EXPECT_EQ(t[0].text, "A");
}

TEST_F(TextTest, EveryCoveringDrawingHidesText) {
  const std::vector<uint32_t> block(20 * 10, 0xFF445566);
  const struct {
    const char *what;
    std::function<void(word)> draw;
  } cases[] = {
      {"FillBox", [](word r) { TAP_Osd_FillBox(r, 0, 0, 20, 10, 0xFF000000); }},
      {"Draw3dBoxFill", [](word r) { TAP_Osd_Draw3dBoxFill(r, 0, 0, 20, 10, 1, 2, 3); }},
      {"DrawPixmap", [&](word r) { TAP_Osd_DrawPixmap(r, 0, 0, 20, 10, block.data(), 0, 1); }},
      {"RestoreBox", [&](word r) { TAP_Osd_RestoreBox(r, 0, 0, 20, 10, block.data()); }},
  };
  for (const auto &c : cases) {
    SetUp();
    word rgn = TAP_Osd_Create(0, 0, 20, 10, 0, 2);
    put(rgn, 2, 2, 19, "AB");
    ASSERT_EQ(sim::osd::texts().size(), 1u);
    c.draw(rgn);
    EXPECT_TRUE(sim::osd::texts().empty()) << c.what;
  }
}

TEST_F(TextTest, MessageLineTextsGoToTheMessages) {
  word line = TAP_Osd_Create(30, 65, 660, 30, 0, 2);
  word other = TAP_Osd_Create(30, 65, 660, 31, 0, 2);
  put(other, 0, 0, 600, "AB");
  put(line, 5, 5, 600, "B\xE4");
  EXPECT_EQ(sim::rx().messages, std::vector<std::string>{"B\xC3\xA4"});
}

TEST_F(TextTest, FirmwareFontSizes) {
  const KitFont *fonts[] = {&FirmwareFont_Small, &FirmwareFont_Medium, &FirmwareFont_Large};
  const int heights[] = {19, 22, 26};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(sim::kit::lineHeight(*fonts[i]), heights[i]);
    EXPECT_EQ(FM_GetStringHeight("Ag", fonts[i]), (dword)heights[i]);
    // Every glyph of a font has the line height; letters have pixels.
    for (const KitGlyph &g : fonts[i]->glyph) EXPECT_EQ(g.height, (dword)heights[i]);
    EXPECT_GT(FM_GetStringWidth("W", fonts[i]), FM_GetStringWidth("i", fonts[i]));
  }
  EXPECT_LT(FM_GetStringWidth("PIN Code required", &FirmwareFont_Small),
            FM_GetStringWidth("PIN Code required", &FirmwareFont_Large));
}

TEST_F(TextTest, PutSDrawsWithTheFirmwareFont) {
  word rgn = TAP_Osd_Create(180, 212, 360, 155, 0, 2);
  const char *title = "PIN Code required";
  ASSERT_EQ(TAP_Osd_PutS(rgn, 0, 7, 360, title, 0xFFE89211, 0, 0, 1, 0, 1), 1);
  const int w = (int)FM_GetStringWidth(title, &FirmwareFont_Medium);
  auto t = sim::osd::texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, title);
  EXPECT_EQ(t[0].x, (360 - w) / 2);  // centred between 0 and 359
  EXPECT_EQ(t[0].y, 7);

  // A back colour fills the line box of the small font: 19 + 1 rows.
  ASSERT_EQ(TAP_Osd_PutS(rgn, 100, 60, 300, "_", 0xFFFFFFFF, 0xFF282828, 0, 0, 0, 0), 1);
  sim::osd::Surface s;
  ASSERT_TRUE(sim::osd::surface(rgn, &s));
  EXPECT_EQ(s.px[(60 + 19) * s.w + 300], 0xFF282828u);
  EXPECT_EQ(s.px[(60 + 20) * s.w + 300], 0u);
  EXPECT_EQ(s.px[60 * s.w + 301], 0u);

  // Too long for its room: cut at the end, never past maxX.
  ASSERT_EQ(TAP_Osd_PutS(rgn, 0, 120, 40, "Enter PIN Code", 0xFFC0C0C0, 0, 0, 0, 0, 0), 1);
  t = sim::osd::texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[2].text.substr(0, 3), "Ent");
  EXPECT_LT(t[2].text.size(), 14u);
  EXPECT_LE((int)FM_GetStringWidth(t[2].text.c_str(), &FirmwareFont_Small), 41);
  EXPECT_EQ(TAP_Osd_PutS((word)(rgn + 1), 0, 0, 100, "x", 1, 0, 0, 0, 0, 0), 0);
}
