// What a user sees on the screen: the composed OSD's pixels, the images
// the plug-in put there, and the visible texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tap.h"
#include "sim/gd.h"
#include "sim/osd.h"

namespace kltest {

inline uint32_t pixelAt(const std::vector<uint32_t> &screen, int x, int y) {
  return screen[(size_t)y * OSD_WIDTH + x];
}

// Whether the screen shows image gd with its top left at (x, y): every
// opaque pixel of the image's columns fromColumn..toColumn-1 (-1: to its
// right edge) is on the screen.  Transparent pixels are left out, as the
// image drawing does.
inline ::testing::AssertionResult showsImage(const std::vector<uint32_t> &screen,
                                             const TYPE_GrData &gd, int x, int y,
                                             int fromColumn = 0, int toColumn = -1) {
  std::vector<uint32_t> px;
  if (!sim::gd::decode(gd, px)) return ::testing::AssertionFailure() << "image does not decode";
  if (toColumn < 0 || toColumn > gd.width) toColumn = gd.width;
  int checked = 0, wrong = 0;
  for (int row = 0; row < gd.height; row++)
    for (int col = fromColumn; col < toColumn; col++) {
      uint32_t p = px[(size_t)row * gd.width + col];
      if ((p >> 24) == 0 || x + col >= OSD_WIDTH || y + row >= OSD_HEIGHT) continue;
      checked++;
      if (pixelAt(screen, x + col, y + row) != p) wrong++;
    }
  if (checked == 0) return ::testing::AssertionFailure() << "no opaque pixel to compare";
  if (wrong) return ::testing::AssertionFailure() << wrong << " of " << checked << " pixels differ";
  return ::testing::AssertionSuccess();
}

// Whether every pixel of the box (x, y, w, h) has the colour c.
inline ::testing::AssertionResult filled(const std::vector<uint32_t> &screen, int x, int y, int w,
                                         int h, uint32_t c) {
  for (int row = y; row < y + h; row++)
    for (int col = x; col < x + w; col++)
      if (pixelAt(screen, col, row) != c)
        return ::testing::AssertionFailure() << "pixel " << col << "," << row << " is " << std::hex
                                             << pixelAt(screen, col, row) << " instead of " << c;
  return ::testing::AssertionSuccess();
}

// The visible texts with their top at row y and their first glyph at or
// right of x0 and left of x1, in drawing order.
inline std::vector<sim::osd::TextInfo> textsOnRow(int y, int x0 = 0, int x1 = OSD_WIDTH) {
  std::vector<sim::osd::TextInfo> out;
  for (const sim::osd::TextInfo &t : sim::osd::texts())
    if (t.y == y && t.x >= x0 && t.x < x1) out.push_back(t);
  return out;
}

// The visible text at exactly (x, y); "" when there is none.
inline std::string textAt(int x, int y) {
  for (const sim::osd::TextInfo &t : sim::osd::texts())
    if (t.x == x && t.y == y) return t.text;
  return "";
}

}  // namespace kltest
