// Encoder of the platform's compressed image format (compression method 2,
// described in sim/gd.h): pixels in, the compressed bytes that a descriptor
// points at out.  Header-only so that the image generator and the tests can
// both use it without linking anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdpack {

// Longest run one header can describe.
constexpr size_t kMaxRun = 0x7FFF;

// Narrows an ARGB8888 pixel to ARGB1555: alpha bit set for alpha >= 0x80,
// each channel keeps its top five bits.
inline uint16_t to1555(uint32_t argb) {
  uint16_t a = (argb >> 31) ? 0x8000 : 0;
  uint16_t r = (argb >> 19) & 0x1F, g = (argb >> 11) & 0x1F, b = (argb >> 3) & 0x1F;
  return (uint16_t)(a | r << 10 | g << 5 | b);
}

namespace detail {

inline void put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back((uint8_t)v);
  out.push_back((uint8_t)(v >> 8));
}

inline void putPixel(std::vector<uint8_t> &out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back((uint8_t)(v >> (8 * i)));
}

// Three or more equal pixels become a repeat run; everything between such
// stretches goes into literal runs.  Any split is valid; this one is small.
template <typename Pixel>
std::vector<uint8_t> pack(const Pixel *px, size_t n) {
  constexpr int bytes = sizeof(Pixel);
  std::vector<uint8_t> out;
  size_t i = 0, literal = 0;  // literal: first pixel of the pending literal run
  auto flushLiteral = [&](size_t end) {
    while (literal < end) {
      size_t len = end - literal < kMaxRun ? end - literal : kMaxRun;
      put16(out, (uint32_t)len);
      for (size_t k = 0; k < len; k++) putPixel(out, px[literal + k], bytes);
      literal += len;
    }
  };
  while (i < n) {
    size_t same = 1;
    while (i + same < n && same < kMaxRun && px[i + same] == px[i]) same++;
    if (same >= 3) {
      flushLiteral(i);
      put16(out, 0x8000 | (uint32_t)same);
      putPixel(out, px[i], bytes);
      i += same;
      literal = i;
    } else {
      i += same;
    }
  }
  flushLiteral(n);
  return out;
}

}  // namespace detail

// Compresses n ARGB8888 pixels (pixel type 1).
inline std::vector<uint8_t> pack8888(const uint32_t *px, size_t n) { return detail::pack(px, n); }

// Compresses n ARGB1555 pixels (pixel type 0).
inline std::vector<uint8_t> pack1555(const uint16_t *px, size_t n) { return detail::pack(px, n); }

}  // namespace gdpack
