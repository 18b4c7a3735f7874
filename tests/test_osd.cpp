// The simulated OSD: regions, drawing operations and their clipping, saved
// boxes, screen captures of the picture, the composed screen and its PNG,
// and the firmware's own OSD switches.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/kit/fm.h"
#include "sim/osd.h"
#include "sim/picture.h"
#include "support/tmpdir.h"

namespace {

// Tests the OSD calls of the simulated receiver by drawing into regions and reading the pixels
// back through sim::osd::surface, either as raw words or as rows of letters. Every test starts
// from a fresh reset, so handles, allocation counts and playback state begin anew. Later tests
// move outward from single regions: captures of the picture beneath, the composed 720 x 576
// screen, its PNG, and the counter that reports changes. Tests that receive a block from SaveBox
// or CaptureScreen own it and release it with pluginFree.
class OsdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opt.disk = dir.path();
    sim::reset(opt);
  }

  // Returns a copy, so a result taken before further drawing can be compared with one taken after
  // it.
  std::vector<uint32_t> pixels(word rgn) {
    sim::osd::Surface s;
    EXPECT_TRUE(sim::osd::surface(rgn, &s));
    return std::vector<uint32_t>(s.px, s.px + s.w * s.h);
  }
  // The region as rows of characters: '.' for 0, else the letter that
  // `names` gives the colour ('?' when it has none).
  std::vector<std::string> picture(word rgn, const std::vector<std::pair<uint32_t, char>> &names) {
    sim::osd::Surface s;
    EXPECT_TRUE(sim::osd::surface(rgn, &s));
    std::vector<std::string> rows;
    for (int y = 0; y < s.h; y++) {
      std::string row;
      for (int x = 0; x < s.w; x++) {
        const uint32_t p = s.px[y * s.w + x];
        // Only the whole word 0 gives a dot: 0x00FFFFFF is just as transparent but shows as '?'
        // unless it is named.
        char c = p == 0 ? '.' : '?';
        for (const auto &n : names)
          if (n.first == p) c = n.second;
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }

  kltest::TempDir dir;
  sim::Options opt;
};

// Writes the playback state directly, with a fixed total, so that only the path and position
// differ between two calls.
void play(const std::string &path, uint32_t current) {
  sim::rx().play.mode = PLAYMODE_PLAYING;
  sim::rx().play.path = path;
  sim::rx().play.current = current;
  sim::rx().play.total = 9000;
}

}  // namespace

TEST_F(OsdTest, RegionsGetHandlesAndFailForBadSizes) {
  EXPECT_EQ(TAP_Osd_Create(0, 0, 720, 576, 0, 2), 1);
  EXPECT_EQ(TAP_Osd_Create(180, 212, 360, 155, 0, 2), 2);
  // 711 + 10 and 567 + 10 pass the screen edge by one. 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, so
  // a plain check of the sum would accept it.
  const struct {
    dword x, y, w, h;
  } bad[] = {{0, 0, 0, 10},  {0, 0, 10, 0},           {711, 0, 10, 10},       {0, 567, 10, 10},
             {0, 0, 721, 1}, {0xFFFFFFF0u, 0, 32, 1}, {0, 0xFFFFFFF0u, 1, 32}};
  for (const auto &b : bad) EXPECT_EQ(TAP_Osd_Create(b.x, b.y, b.w, b.h, 0, 2), 0) << b.x;
  // 710 + 10 = 720 and 566 + 10 = 576 just fit. The handle is 3, so the refused calls used none
  // up.
  EXPECT_EQ(TAP_Osd_Create(710, 566, 10, 10, 0, 2), 3);

  ASSERT_EQ(TAP_Osd_Delete(2), 1);
  EXPECT_EQ(TAP_Osd_Delete(2), 0);
  EXPECT_EQ(TAP_Osd_Delete(0), 0);
  auto r = sim::osd::regions();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].handle, 3);
  EXPECT_EQ(r[1].x, 710);
  EXPECT_EQ(r[1].h, 10);
  // A freed handle is handed out again; the order of creation is kept.
  EXPECT_EQ(TAP_Osd_Create(30, 65, 660, 30, 0, 2), 2);
  r = sim::osd::regions();
  ASSERT_EQ(r.size(), 3u);
  // The list follows creation and not handle number: 1, 3, then the reused 2.
  EXPECT_EQ(r[2].handle, 2);
  EXPECT_EQ(pixels(2), std::vector<uint32_t>(660 * 30, 0));  // transparent
}

TEST_F(OsdTest, DrawingIntoAMissingRegionDoesNothing) {
  word rgn = TAP_Osd_Create(0, 0, 8, 8, 0, 2);
  // The handle after the only one in use has never been given out; 0 is what Create returns on
  // failure.
  const word missing = (word)(rgn + 1);
  uint32_t block[4] = {1, 2, 3, 4};
  const struct {
    const char *what;
    std::function<int(word)> op;
  } ops[] = {
      {"FillBox", [](word r) { return TAP_Osd_FillBox(r, 0, 0, 8, 8, 0xFFFFFFFF); }},
      {"DrawRectangle", [](word r) { return TAP_Osd_DrawRectangle(r, 0, 0, 8, 8, 1, 5); }},
      {"Draw3dBoxFill", [](word r) { return TAP_Osd_Draw3dBoxFill(r, 0, 0, 8, 8, 1, 2, 3); }},
      {"PutPixel", [](word r) { return TAP_Osd_PutPixel(r, 0, 0, 7); }},
      {"DrawPixmap", [&](word r) { return TAP_Osd_DrawPixmap(r, 0, 0, 2, 2, block, 0, 1); }},
      {"RestoreBox", [&](word r) { return TAP_Osd_RestoreBox(r, 0, 0, 2, 2, block); }},
      {"SaveBox", [](word r) { return TAP_Osd_SaveBox(r, 0, 0, 2, 2) ? 1 : 0; }},
      {"PutS", [](word r) { return TAP_Osd_PutS(r, 0, 0, 8, "A", 1, 2, 0, 0, 0, 0); }},
  };
  // Both handles must give 0 from every operation. The allocation count below also shows that
  // SaveBox looks up the region before it asks for memory.
  for (const auto &o : ops) {
    EXPECT_EQ(o.op(missing), 0) << o.what;
    EXPECT_EQ(o.op(0), 0) << o.what;
  }
  EXPECT_EQ(pixels(rgn), std::vector<uint32_t>(64, 0));
  EXPECT_EQ(sim::rx().allocCount, 0);
}

TEST_F(OsdTest, DrawingClipsAtRegionEdges) {
  word rgn = TAP_Osd_Create(100, 100, 6, 4, 0, 2);
  const uint32_t F = 0xFF0000FF, P = 0xFF00FF00, M = 0xFFFF0000;
  // The box would reach x = 13 and y = 11; only columns 4 and 5 of rows 2 and 3 exist. Clipped
  // drawing still returns 1, unlike drawing into a missing region.
  EXPECT_EQ(TAP_Osd_FillBox(rgn, 4, 2, 10, 10, F), 1);
  EXPECT_EQ(TAP_Osd_PutPixel(rgn, 0, 0, P), 1);
  EXPECT_EQ(TAP_Osd_PutPixel(rgn, 6, 0, P), 1);  // just outside: nothing
  EXPECT_EQ(TAP_Osd_PutPixel(rgn, 0, 4, P), 1);
  const uint32_t block[] = {M, M, M, M, M, M};  // 3 x 2, one column past the right edge
  EXPECT_EQ(TAP_Osd_DrawPixmap(rgn, 4, 0, 3, 2, block, 0, 1), 1);
  // Taken as signed, x would be -1 and the huge width would paint row 0, which the expected
  // picture would show.
  EXPECT_EQ(TAP_Osd_FillBox(rgn, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 1, P), 1);  // far off: nothing
  EXPECT_EQ(picture(rgn, {{F, 'F'}, {P, 'P'}, {M, 'M'}}),
            (std::vector<std::string>{"P...MM", "....MM", "....FF", "....FF"}));
}

TEST_F(OsdTest, RectangleIsAFrameInsideTheBox) {
  word rgn = TAP_Osd_Create(0, 0, 9, 8, 0, 2);
  const uint32_t C = 0xFFABCDEF;
  // With a thickness of 2 the 7 x 6 box keeps a hole of (7 - 4) x (6 - 4) = 3 x 2 pixels.
  TAP_Osd_DrawRectangle(rgn, 1, 1, 7, 6, 2, C);
  EXPECT_EQ(picture(rgn, {{C, '#'}}),
            (std::vector<std::string>{".........", ".#######.", ".#######.", ".##...##.",
                                      ".##...##.", ".#######.", ".#######.", "........."}));
  // A frame thicker than half the box fills it; one that passes the region
  // is clipped.
  TAP_Osd_DrawRectangle(rgn, 6, 5, 10, 10, 9, 0xFF000001);
  // Row 7 lies below the first frame, so its dots are untouched background and the three marks are
  // columns 6 to 8 of the second box.
  EXPECT_EQ(picture(rgn, {{C, '#'}, {0xFF000001, 'x'}})[7], "......xxx");
}

TEST_F(OsdTest, ThreeDimensionalBoxEdges) {
  word rgn = TAP_Osd_Create(0, 0, 7, 6, 0, 2);
  const uint32_t L = 0xFF464646, D = 0xFF101010, F = 0xFF282828;
  // The first colour takes the top and left edges, the second the right and bottom. The top right
  // and bottom left corners belong to the second.
  TAP_Osd_Draw3dBoxFill(rgn, 1, 1, 5, 4, L, D, F);
  EXPECT_EQ(
      picture(rgn, {{L, 'L'}, {D, 'D'}, {F, 'f'}}),
      (std::vector<std::string>{".......", ".LLLLD.", ".LfffD.", ".LfffD.", ".DDDDD.", "......."}));
}

TEST_F(OsdTest, SaveAndRestoreRoundTrip) {
  word rgn = TAP_Osd_Create(0, 0, 10, 10, 0, 2);
  // Each colour holds its own position, y in the second byte and x in the lowest, so (7, 8) is
  // 0xFF000807 and a misplaced pixel is recognisable.
  for (dword y = 0; y < 10; y++)
    for (dword x = 0; x < 10; x++) TAP_Osd_PutPixel(rgn, x, y, 0xFF000000 | (y << 8) | x);
  const std::vector<uint32_t> before = pixels(rgn);

  // A box that reaches past the right and bottom edges: those pixels read 0.
  byte *saved = TAP_Osd_SaveBox(rgn, 7, 8, 4, 3);
  ASSERT_NE(saved, nullptr);
  // The block keeps the full width of 4 even where it is clipped: index 3 is column 10, index 4
  // starts row 9 and index 8 starts row 10.
  const uint32_t *px = reinterpret_cast<const uint32_t *>(saved);
  EXPECT_EQ(px[0], 0xFF000807u);
  EXPECT_EQ(px[2], 0xFF000809u);
  EXPECT_EQ(px[3], 0u);
  EXPECT_EQ(px[4], 0xFF000907u);
  EXPECT_EQ(px[8], 0u);
  EXPECT_EQ(sim::rx().liveBlocks, 1);

  byte *all = TAP_Osd_SaveBox(rgn, 0, 0, 10, 10);
  ASSERT_NE(all, nullptr);
  TAP_Osd_FillBox(rgn, 0, 0, 10, 10, 0xFFFFFFFF);
  ASSERT_EQ(TAP_Osd_RestoreBox(rgn, 0, 0, 10, 10, all), 1);
  EXPECT_EQ(pixels(rgn), before);
  // Restoring the clipped box writes only what lies inside the region.
  TAP_Osd_FillBox(rgn, 0, 0, 10, 10, 0xFFFFFFFF);
  ASSERT_EQ(TAP_Osd_RestoreBox(rgn, 7, 8, 4, 3, saved), 1);
  const std::vector<uint32_t> after = pixels(rgn);
  EXPECT_EQ(after[8 * 10 + 7], 0xFF000807u);
  EXPECT_EQ(after[9 * 10 + 9], 0xFF000909u);
  // (7, 7) is just above the saved box and must keep the white fill.
  EXPECT_EQ(after[7 * 10 + 7], 0xFFFFFFFFu);
  EXPECT_EQ(TAP_Osd_RestoreBox(rgn, 0, 0, 1, 1, nullptr), 0);
  sim::pluginFree(saved);
  sim::pluginFree(all);
}

TEST_F(OsdTest, SaveBoxFailsWhenMemoryRunsOut) {
  word rgn = TAP_Osd_Create(0, 0, 10, 10, 0, 2);
  // The number names the allocation that is to fail, counted from the reset. The failed attempt
  // raises allocCount but leaves no live block.
  sim::rx().opt.failAlloc = 1;
  EXPECT_EQ(TAP_Osd_SaveBox(rgn, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(sim::rx().allocCount, 1);
  EXPECT_EQ(sim::rx().liveBlocks, 0);
  // Senseless sizes allocate nothing.
  sim::rx().opt.failAlloc = 0;
  EXPECT_EQ(TAP_Osd_SaveBox(rgn, 0, 0, 0, 10), nullptr);
  // Multiplied in 32 bits, this width and height wrap to an area of 1, which would look like a
  // sensible size.
  EXPECT_EQ(TAP_Osd_SaveBox(rgn, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(sim::rx().allocCount, 1);
}

TEST_F(OsdTest, PixmapSpriteLeavesOutTransparentPixels) {
  word rgn = TAP_Osd_Create(0, 0, 2, 1, 0, 2);
  const uint32_t px[] = {0x00FFFFFF, 0x80FFFFFF};
  for (int sprite : {0, 1}) {
    TAP_Osd_FillBox(rgn, 0, 0, 2, 1, 0xFF000000);
    TAP_Osd_DrawPixmap(rgn, 0, 0, 2, 1, px, sprite, 1);
    // As a sprite the first pixel leaves the black fill; otherwise its word is copied, alpha 0
    // included. The half transparent pixel is stored unchanged both times, as blending is left to
    // compose.
    EXPECT_EQ(pixels(rgn), (std::vector<uint32_t>{sprite ? 0xFF000000 : 0x00FFFFFF, 0x80FFFFFF}));
  }
}

TEST_F(OsdTest, CaptureReturnsThePictureNotTheOsd) {
  word rgn = TAP_Osd_Create(0, 0, 720, 576, 0, 2);
  // The opaque fill covers the whole screen, so a capture that included the OSD would begin with
  // this colour.
  TAP_Osd_FillBox(rgn, 0, 0, 720, 576, 0xFFFF00FF);
  TYPE_VideoBank bank{nullptr, OSD_8888, 195, 155};
  // Success is 0 here, the reverse of the drawing calls, which return 1.
  ASSERT_EQ(TAP_CaptureScreen(1, &bank, 1), 0);
  ASSERT_NE(bank.pixels, nullptr);
  const std::vector<uint32_t> expected = sim::picture::render(195, 155);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bank.pixels));
  EXPECT_NE(bank.pixels[0], 0xFFFF00FFu);
  EXPECT_EQ(sim::rx().liveBlocks, 1);
  sim::pluginFree(bank.pixels);
}

TEST_F(OsdTest, CapturesDifferByFileAndPosition) {
  // Copies the pixels before freeing the block, so the results can be kept and compared while no
  // capture stays allocated.
  auto capture = [] {
    TYPE_VideoBank bank{nullptr, OSD_8888, 195, 155};
    EXPECT_EQ(TAP_CaptureScreen(1, &bank, 1), 0);
    std::vector<uint32_t> v(bank.pixels, bank.pixels + 195 * 155);
    sim::pluginFree(bank.pixels);
    return v;
  };
  const std::vector<uint32_t> live = capture();
  play("/DataFiles/Film.rec", 100);
  const std::vector<uint32_t> film100 = capture();
  EXPECT_EQ(capture(), film100);  // the same moment looks the same
  play("/DataFiles/Film.rec", 101);
  const std::vector<uint32_t> film101 = capture();
  play("/DataFiles/News.rec", 100);
  const std::vector<uint32_t> news100 = capture();
  EXPECT_NE(film100, live);
  EXPECT_NE(film100, film101);
  EXPECT_NE(film100, news100);
  // Live pictures differ by service.
  sim::rx().play = sim::Playback();
  // With playback cleared, only the channel differs from the first capture. This needs reset to
  // select a channel other than 0.
  sim::rx().channel = 0;
  EXPECT_NE(capture(), live);
}

TEST_F(OsdTest, CaptureFailures) {
  TYPE_VideoBank full{nullptr, OSD_8888, 720, 576};
  ASSERT_EQ(TAP_CaptureScreen(1, &full, 0), 0);
  sim::pluginFree(full.pixels);
  // Each entry breaks one condition alone: the format, a width or height one too large, or a zero
  // size.
  const TYPE_VideoBank bad[] = {
      {nullptr, OSD_1555, 195, 155}, {nullptr, OSD_8888, 721, 576}, {nullptr, OSD_8888, 720, 577},
      {nullptr, OSD_8888, 0, 155},   {nullptr, OSD_8888, 195, 0},
  };
  const long allocs = sim::rx().allocCount;
  // Taken by value because the table is const and the call needs a bank it can write to.
  for (TYPE_VideoBank b : bad) {
    EXPECT_EQ(TAP_CaptureScreen(1, &b, 1), 1) << b.width << "x" << b.height;
    EXPECT_EQ(b.pixels, nullptr);
  }
  EXPECT_EQ(TAP_CaptureScreen(1, nullptr, 1), 1);
  EXPECT_EQ(sim::rx().allocCount, allocs);

  // The count runs on from the capture above, so the next allocation is allocs + 1.
  sim::rx().opt.failAlloc = allocs + 1;
  TYPE_VideoBank bank{nullptr, OSD_8888, 195, 155};
  EXPECT_EQ(TAP_CaptureScreen(1, &bank, 1), 1);
  EXPECT_EQ(bank.pixels, nullptr);
  EXPECT_EQ(sim::rx().liveBlocks, 0);
}

TEST_F(OsdTest, ComposeBlendsRegionsOverThePicture) {
  play("/DataFiles/Film.rec", 10);
  // Rendered after play, since the picture depends on the file and position; compose must find the
  // same state.
  const std::vector<uint32_t> under = sim::picture::render(720, 576);
  // a covers columns 100 to 119 and b 110 to 129 of the same rows. b is created later and lies on
  // top.
  word a = TAP_Osd_Create(100, 50, 20, 10, 0, 2);
  word b = TAP_Osd_Create(110, 50, 20, 10, 0, 2);
  TAP_Osd_FillBox(a, 0, 0, 20, 10, 0xFF112233);
  TAP_Osd_FillBox(b, 0, 0, 10, 10, 0x00FFFFFF);  // transparent: a shows through
  TAP_Osd_FillBox(b, 10, 0, 10, 10, 0x80FFFFFF);
  const std::vector<uint32_t> s = sim::osd::compose();
  ASSERT_EQ(s.size(), 720u * 576u);
  EXPECT_EQ(s[50 * 720 + 100], 0xFF112233u);
  EXPECT_EQ(s[55 * 720 + 115], 0xFF112233u);
  EXPECT_EQ(s[0], under[0] | 0xFF000000);
  // Half white over the picture: each channel half way to 255.
  const uint32_t mixed = s[59 * 720 + 129], below = under[59 * 720 + 129];
  for (int shift : {0, 8, 16}) {
    const int u = (below >> shift) & 0xFF, m = (mixed >> shift) & 0xFF;
    // Alpha 0x80 weighs 128/255: a channel of 55 becomes 55 + 200 * 128 / 255 = 155. The tolerance
    // of 1 allows for other rounding.
    EXPECT_NEAR(m, u + (255 - u) * 128 / 255, 1) << shift;
  }
  EXPECT_EQ(mixed >> 24, 0xFFu);
}

TEST_F(OsdTest, PngIsTheComposedScreen) {
  word rgn = TAP_Osd_Create(10, 20, 30, 40, 0, 2);
  TAP_Osd_FillBox(rgn, 0, 0, 30, 40, 0xFF336699);
  const std::string file = dir / "shot.png";
  ASSERT_TRUE(sim::osd::writePng(file));

  // libpng wants the structure zeroed and its version set before the read begins. The format is
  // chosen between begin and finish, which then converts to it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, file.c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 576u);
  image.format = PNG_FORMAT_BGRA;  // little-endian ARGB words
  std::vector<uint32_t> px(720 * 576);
  ASSERT_NE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(px, sim::osd::compose());
  // Column 15 and row 25 fall inside the region, which starts at (10, 20).
  EXPECT_EQ(px[25 * 720 + 15], 0xFF336699u);

  EXPECT_FALSE(sim::osd::writePng(dir / "missing-folder/shot.png"));
}

TEST_F(OsdTest, FirmwareOsdSwitchesAndNormalDepth) {
  // The steps build on each other. Element n owns byte n counted from the lowest, so hiding 1
  // clears bits 8 to 15; elements 4 and -1 change nothing.
  const struct {
    int element, show;
    uint32_t ctrl;
  } steps[] = {{1, 0, 0x01010001}, {3, 0, 0x00010001}, {1, 1, 0x00010101},
               {0, 0, 0x00010100}, {4, 0, 0x00010100}, {-1, 0, 0x00010100}};
  for (const auto &s : steps) {
    TAP_SysOsdControl(s.element, s.show);
    EXPECT_EQ(sim::rx().osdCtrl, s.ctrl) << s.element << " " << s.show;
  }
  TAP_ExitNormal();
  TAP_ExitNormal();
  EXPECT_EQ(sim::rx().normalDepth, 2);
  // Exit raises the depth and Enter lowers it, but not below 0. The third call must leave no debt,
  // or the next Exit would give 0 and not 1.
  for (int i = 0; i < 3; i++) TAP_EnterNormal();
  EXPECT_EQ(sim::rx().normalDepth, 0);
  TAP_ExitNormal();
  EXPECT_EQ(sim::rx().normalDepth, 1);
}

TEST_F(OsdTest, SyncAndPictureChangesCount) {
  const uint64_t start = sim::osd::changes();
  EXPECT_EQ(sim::osd::changes(), start);
  TAP_Osd_Sync();
  EXPECT_EQ(sim::osd::changes(), start + 1);
  // play only writes variables and announces nothing, so changes() has to notice the new picture
  // when asked, and count it once however often it is asked.
  play("/DataFiles/Film.rec", 5);
  EXPECT_EQ(sim::osd::changes(), start + 2);
  EXPECT_EQ(sim::osd::changes(), start + 2);
}
