// The compressed image format: encoder (tools/gdpack.h) and decoder
// (sim/gd.h) agree, malformed images are refused, and TAP_Osd_PutGd draws
// decoded images with and without blending.
#include <gtest/gtest.h>

#include <functional>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/gd.h"
#include "sim/kit/fm.h"
#include "support/receiver.h"
#include "support/tmpdir.h"
#include "tools/gdpack.h"

namespace {

// Builds compressed images with gdpack, wraps them in descriptors and checks what comes back,
// either from sim::gd::decode directly or from the pixels TAP_Osd_PutGd leaves in a region. The
// decode tests need no simulated receiver; the drawing tests run on the GdTest fixture and read
// pixels back through pixelAt. This helper joins the two halves: size is the byte count of the
// decoded image, not of the compressed data, so 3 x 2 in OSD_8888 gives 24. The descriptor only
// points into the vector, which must outlive it and must not reallocate while it is in use.
TYPE_GrData descriptor(const std::vector<uint8_t> &data, int type, int w, int h) {
  TYPE_GrData gd{};
  gd.version = 1;
  gd.psFormat = (byte)type;
  gd.compress = 2;
  gd.data = data.data();
  gd.size = (dword)(w * h * (type == OSD_8888 ? 4 : 2));
  gd.width = (word)w;
  gd.height = (word)h;
  return gd;
}

// Pixels with stretches of equal values of every length around the run
// thresholds, and one stretch longer than a single run can hold.
std::vector<uint32_t> mixedPixels() {
  std::vector<uint32_t> px;
  uint32_t v = 0x12345678;
  // A run count has 15 bits, so one run holds at most 32767 pixels and the stretch of 40000 has to
  // be split.
  for (int len : {1, 2, 3, 1, 1, 4, 2, 40000, 1, 3}) {
    px.insert(px.end(), len, v);
    // Neighbouring stretches must differ or they would merge into one longer run: 0x12345678 is
    // followed by 0x1336597C.
    v += 0x01020304;
  }
  // The product wraps at 32 bits and its upper 24 bits become the colour, so i = 1 gives
  // 0xFF9E3779. Neighbours differ, which makes this tail the part that runs cannot shorten.
  for (int i = 0; i < 500; i++) px.push_back(0xFF000000u | (uint32_t)(i * 2654435761u >> 8));
  return px;
}

uint32_t pixelAt(word rgn, int x, int y) {
  sim::osd::Surface s;
  EXPECT_TRUE(sim::osd::surface(rgn, &s));
  return s.px[y * s.w + x];
}

using GdTest = kltest::ReceiverTest;

}  // namespace

TEST(Gd, Widens1555) {
  const struct {
    uint16_t in;
    uint32_t out;
  } cases[] = {{0x0000, 0x00000000}, {0x8000, 0xFF000000}, {0x7FFF, 0x00FFFFFF},
               {0xFC00, 0xFFFF0000}, {0x83E0, 0xFF00FF00}, {0x801F, 0xFF0000FF},
               {0x8421, 0xFF080808}, {0xC210, 0xFF848484}};
  // Five bits widen to eight by repeating their top bits below: 16 becomes 128 + 4 = 0x84, 1
  // becomes 0x08 and 31 becomes 0xFF. The alpha bit gives 0x00 or 0xFF, and a transparent pixel
  // keeps its colour.
  for (const auto &c : cases) EXPECT_EQ(sim::gd::argb1555To8888(c.in), c.out) << std::hex << c.in;
}

TEST(Gd, RoundTrip8888) {
  const std::vector<uint32_t> px = mixedPixels();
  const std::vector<uint8_t> data = gdpack::pack8888(px.data(), px.size());
  // All 40518 pixels go in one row, so the length is carried by the width here and by the height
  // in the 1555 test.
  TYPE_GrData gd = descriptor(data, OSD_8888, (int)px.size(), 1);
  std::vector<uint32_t> out;
  ASSERT_TRUE(sim::gd::decode(gd, out, data.size()));
  EXPECT_EQ(out, px);
  // The long single-colour stretch is held by repeat runs, not literally.
  EXPECT_LT(data.size(), px.size());
}

TEST(Gd, RoundTrip1555) {
  std::vector<uint16_t> px;
  for (uint32_t p : mixedPixels()) px.push_back(gdpack::to1555(p));
  const std::vector<uint8_t> data = gdpack::pack1555(px.data(), px.size());
  TYPE_GrData gd = descriptor(data, OSD_1555, 1, (int)px.size());
  std::vector<uint32_t> out;
  ASSERT_TRUE(sim::gd::decode(gd, out, data.size()));
  ASSERT_EQ(out.size(), px.size());
  // Compared with the reduced pixels, not with mixedPixels(), because the low colour bits are
  // already lost in to1555.
  for (size_t i = 0; i < px.size(); i++) ASSERT_EQ(out[i], sim::gd::argb1555To8888(px[i])) << i;
}

TEST(Gd, SingleColourIsOneRun) {
  const std::vector<uint32_t> px(1000, 0xFF336699);
  const std::vector<uint8_t> data = gdpack::pack8888(px.data(), px.size());
  // The count 1000 is 0x03E8; the top bit marks a repeat, giving 0x83E8, stored low byte first.
  // The colour follows once, also low byte first.
  EXPECT_EQ(data, (std::vector<uint8_t>{0xE8, 0x83, 0x99, 0x66, 0x33, 0xFF}));
}

TEST(Gd, MalformedImagesAreRefused) {
  const std::vector<uint32_t> px = {0xFF010203, 0xFF010203, 0xFF010203, 0x80FFFFFF};
  const std::vector<uint8_t> good = gdpack::pack8888(px.data(), px.size());
  struct Case {
    const char *what;
    // Each entry may change the descriptor, the bytes and the number of bytes decode may read.
    // Where width changes, size changes with it, so the size check cannot hide the case: width 2
    // with size 8 is consistent, but the data still holds four pixels.
    std::function<void(TYPE_GrData &, std::vector<uint8_t> &, size_t &)> spoil;
  } cases[] = {
      {"version", [](TYPE_GrData &g, auto &, size_t &) { g.version = 2; }},
      {"method", [](TYPE_GrData &g, auto &, size_t &) { g.compress = 1; }},
      {"pixel type", [](TYPE_GrData &g, auto &, size_t &) { g.psFormat = 2; }},
      {"size", [](TYPE_GrData &g, auto &, size_t &) { g.size += 4; }},
      {"pixel type and size", [](TYPE_GrData &g, auto &, size_t &) { g.psFormat = OSD_1555; }},
      {"no pixels", [](TYPE_GrData &g, auto &, size_t &) { g.width = 0, g.size = 0; }},
      {"no data", [](TYPE_GrData &g, auto &, size_t &) { g.data = nullptr; }},
      {"run past the end", [](TYPE_GrData &g, auto &, size_t &) { g.width = 2, g.size = 8; }},
      {"runs end early", [](TYPE_GrData &g, auto &, size_t &) { g.width = 5, g.size = 20; }},
      {"truncated", [](TYPE_GrData &, auto &, size_t &n) { n -= 1; }},
      {"zero run",
       [](TYPE_GrData &g, auto &d, size_t &n) {
         // Inserting can move the vector's storage, so the pointer and the byte count are taken
         // again afterwards.
         d.insert(d.begin(), {0x00, 0x00}), g.data = d.data(), n = d.size();
       }},
      {"oversized", [](TYPE_GrData &g, auto &,
                       size_t &) { g.width = 4096, g.height = 4096, g.size = 1u << 26; }},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> data = good;
    TYPE_GrData gd = descriptor(data, OSD_8888, 4, 1);
    size_t available = data.size();
    c.spoil(gd, data, available);
    // Starts non-empty so that the test sees a refused image clear the output rather than leave
    // old pixels in it.
    std::vector<uint32_t> out{1, 2, 3};
    EXPECT_FALSE(sim::gd::decode(gd, out, available)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  // Unspoilt, the same image decodes.
  TYPE_GrData gd = descriptor(good, OSD_8888, 4, 1);
  std::vector<uint32_t> out;
  EXPECT_TRUE(sim::gd::decode(gd, out, good.size()));
}

TEST_F(GdTest, PutGdDrawsBothPixelTypesAndClips) {
  word rgn = TAP_Osd_Create(0, 0, 4, 4, 0, 2);
  // 3 x 2: an opaque row and a row with a transparent pixel in the middle.
  const std::vector<uint32_t> px = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                    0xFFFFFFFF, 0x00123456, 0xFF000000};
  std::vector<uint16_t> px16;
  // The visible colours use only 0x00 and 0xFF per channel, so they survive the reduction and both
  // formats can be checked against the same values.
  for (uint32_t p : px) px16.push_back(gdpack::to1555(p));
  const std::vector<uint8_t> d32 = gdpack::pack8888(px.data(), px.size());
  const std::vector<uint8_t> d16 = gdpack::pack1555(px16.data(), px16.size());

  TAP_Osd_FillBox(rgn, 0, 0, 4, 4, 0xFF777777);
  TYPE_GrData gd32 = descriptor(d32, OSD_8888, 3, 2);
  ASSERT_EQ(TAP_Osd_PutGd(rgn, 0, 0, &gd32, 0), 1);
  EXPECT_EQ(pixelAt(rgn, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(rgn, 2, 0), 0xFF0000FFu);
  EXPECT_EQ(pixelAt(rgn, 1, 1), 0xFF777777u);  // alpha 0 is left out
  EXPECT_EQ(pixelAt(rgn, 3, 0), 0xFF777777u);

  // ARGB1555 at (2, 2): only its top left 2 x 2 pixels lie in the region.
  TYPE_GrData gd16 = descriptor(d16, OSD_1555, 3, 2);
  ASSERT_EQ(TAP_Osd_PutGd(rgn, 2, 2, &gd16, 0), 1);
  EXPECT_EQ(pixelAt(rgn, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(rgn, 3, 2), 0xFF00FF00u);
  EXPECT_EQ(pixelAt(rgn, 2, 3), 0xFFFFFFFFu);
  EXPECT_EQ(pixelAt(rgn, 3, 3), 0xFF777777u);

  // Negative positions clip at the top left.
  ASSERT_EQ(TAP_Osd_PutGd(rgn, -2, -1, &gd32, 0), 1);
  // Image pixel (2, 1), opaque black, lands on (0, 0) and replaces the red from the first draw;
  // the other five fall outside.
  EXPECT_EQ(pixelAt(rgn, 0, 0), 0xFF000000u);
}

TEST_F(GdTest, MalformedDescriptorDrawsNothing) {
  word rgn = TAP_Osd_Create(0, 0, 4, 4, 0, 2);
  const std::vector<uint32_t> px(4, 0xFFFFFFFF);
  const std::vector<uint8_t> data = gdpack::pack8888(px.data(), px.size());
  TYPE_GrData gd = descriptor(data, OSD_8888, 2, 2);
  gd.compress = 3;
  EXPECT_EQ(TAP_Osd_PutGd(rgn, 0, 0, &gd, 0), 0);
  EXPECT_EQ(TAP_Osd_PutGd(rgn, 0, 0, nullptr, 0), 0);
  gd.compress = 2;
  // The descriptor is valid again, so the region number is the only reason left for the 0.
  EXPECT_EQ(TAP_Osd_PutGd((word)(rgn + 1), 0, 0, &gd, 0), 0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(pixelAt(rgn, x, y), 0u);
}

TEST_F(GdTest, FlagOneBlendsFlagZeroCopies) {
  word rgn = TAP_Osd_Create(0, 0, 2, 1, 0, 2);
  const std::vector<uint32_t> px = {0x80FFFFFF, 0x00FFFFFF};
  const std::vector<uint8_t> data = gdpack::pack8888(px.data(), px.size());
  TYPE_GrData gd = descriptor(data, OSD_8888, 2, 1);
  const struct {
    int flag;
    uint32_t first, second;
  } cases[] = {
      {0, 0x80FFFFFF, 0xFF000000},  // copied as it is; alpha 0 left out
      {1, 0xFF808080, 0xFF000000},  // half white over black; alpha 0 invisible
  };
  for (const auto &c : cases) {
    // Both cases draw on the same region, so the black ground is restored first; otherwise the
    // second would blend over the first one's result. With flag 1, white at alpha 0x80 over black
    // gives 0x80 per channel.
    TAP_Osd_FillBox(rgn, 0, 0, 2, 1, 0xFF000000);
    ASSERT_EQ(TAP_Osd_PutGd(rgn, 0, 0, &gd, c.flag), 1);
    EXPECT_EQ(pixelAt(rgn, 0, 0), c.first) << c.flag;
    EXPECT_EQ(pixelAt(rgn, 1, 0), c.second) << c.flag;
  }
}

// The same descriptor drawn again after its image changed shows the new
// image: other pixels in the same bytes, another size, other bytes.
TEST_F(GdTest, AnImageChangedInPlaceIsDrawnAnew) {
  word rgn = TAP_Osd_Create(0, 0, 4, 1, 0, 2);
  std::vector<uint32_t> px = {0xFF111111, 0xFF222222};
  std::vector<uint8_t> data = gdpack::pack8888(px.data(), px.size());
  std::vector<uint8_t> other;
  TYPE_GrData gd = descriptor(data, OSD_8888, 2, 1);
  const struct {
    const char *change;
    std::function<void()> apply;
    uint32_t first, second;
  } changes[] = {
      {"unchanged", [] {}, 0xFF111111, 0xFF222222},
      {"a pixel in place",
       [&] {
         px[1] = 0xFF333333;
         std::vector<uint8_t> d = gdpack::pack8888(px.data(), px.size());
         ASSERT_EQ(d.size(), data.size());
         // Copied into the existing storage so that gd.data and every other descriptor field stay
         // the same and only the bytes differ.
         std::copy(d.begin(), d.end(), data.begin());
       },
       0xFF111111, 0xFF333333},
      {"one pixel wide",
       [&] {
         gd.width = 1;
         gd.size = 4;
         px = {0xFF444444};
         std::vector<uint8_t> d = gdpack::pack8888(px.data(), px.size());
         // The shorter stream overwrites just the start of data; bytes of the old image remain
         // behind it and must not be drawn.
         std::copy(d.begin(), d.end(), data.begin());
       },
       0xFF444444, 0xFF000000},
      {"other bytes",
       [&] {
         px = {0xFF555555};
         // Held outside the lambda because gd.data still points to it when the image is drawn.
         other = gdpack::pack8888(px.data(), px.size());
         gd.data = other.data();
       },
       0xFF555555, 0xFF000000},
  };
  for (const auto &c : changes) {
    // The changes build on one another, so their order matters: the last one relies on the width
    // of 1 set before it.
    c.apply();
    TAP_Osd_FillBox(rgn, 0, 0, 4, 1, 0xFF000000);
    ASSERT_EQ(TAP_Osd_PutGd(rgn, 0, 0, &gd, 0), 1) << c.change;
    EXPECT_EQ(pixelAt(rgn, 0, 0), c.first) << c.change;
    EXPECT_EQ(pixelAt(rgn, 1, 0), c.second) << c.change;
  }
}

TEST(Gd, ArbitraryBytesNeverReadPastTheirEnd) {
  // Random run streams, each decoded with an exact byte bound: the result is
  // all pixels or none, and the sanitizer build catches any read beyond.
  uint32_t seed = 12345;
  // The comma steps the generator first and then returns its upper 16 bits, since the low bits of
  // such a generator repeat quickly. The fixed seed makes a failing i reproducible.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  int decoded = 0;
  for (int i = 0; i < 3000; i++) {
    const int type = (int)(next() & 1), w = 1 + (int)(next() % 8), h = 1 + (int)(next() % 8);
    // Between 0 and 63 bytes, so the empty stream is tried as well, while the image needs 1 to 64
    // pixels.
    std::vector<uint8_t> data(next() % 64);
    for (uint8_t &b : data) b = (uint8_t)next();
    // Keep run lengths small so that some streams are complete images.
    for (size_t k = 1; k < data.size(); k += 7) data[k] &= 0x80;
    TYPE_GrData gd = descriptor(data, type, w, h);
    std::vector<uint32_t> out;
    const bool ok = sim::gd::decode(gd, out, data.size());
    ASSERT_EQ(out.size(), ok ? (size_t)(w * h) : 0u) << i;
    decoded += ok;
  }
  // Without at least one complete image the loop would have tested refusals only.
  EXPECT_GT(decoded, 0);
}
