// Decoder of the platform's compressed images (format in sim/gd.h).  The
// OSD's TAP_Osd_PutGd draws what this produces.
#include "sim/gd.h"

namespace sim::gd {

// Repeats each channel's top bits in the low ones so that the range ends meet: 31 gives 248 | 7 =
// 255, 16 gives 132. The single alpha bit becomes 0 or 255.
uint32_t argb1555To8888(uint16_t p) {
  auto widen = [](uint32_t v) { return (v << 3) | (v >> 2); };
  uint32_t a = (p & 0x8000) ? 0xFF : 0x00;
  uint32_t r = widen((p >> 10) & 0x1F), g = widen((p >> 5) & 0x1F), b = widen(p & 0x1F);
  return a << 24 | r << 16 | g << 8 | b;
}

bool decode(const TYPE_GrData &gd, std::vector<uint32_t> &out, size_t available, size_t *used) {
  out.clear();
  if (gd.version != 1 || gd.compress != 2 || !gd.data) return false;
  if (gd.psFormat != OSD_1555 && gd.psFormat != OSD_8888) return false;
  const size_t bpp = gd.psFormat == OSD_8888 ? 4 : 2;
  const size_t count = (size_t)gd.width * gd.height;
  // gd.size must equal the unpacked byte count; bounding count first also limits the reserve
  // below.
  if (count == 0 || count > kMaxPixels || gd.size != count * bpp) return false;

  const byte *p = gd.data;
  size_t left = available;
  // Refuses a read beyond `available` without moving p, so truncated data ends the loop.
  auto take = [&](size_t n) -> const byte * {
    if (left < n) return nullptr;
    const byte *at = p;
    p += n;
    left -= n;
    return at;
  };
  auto pixel = [&](const byte *b) -> uint32_t {
    if (bpp == 2) return argb1555To8888((uint16_t)(b[0] | b[1] << 8));
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
  };

  out.reserve(count);
  while (out.size() < count) {
    const byte *h = take(2);
    if (!h) break;
    const uint16_t header = (uint16_t)(h[0] | h[1] << 8);
    const size_t n = header & 0x7FFF;
    // A run may not overshoot the image; breaking here leaves out short, which the check after the
    // loop rejects.
    if (n == 0 || n > count - out.size()) break;
    // 0x8003 repeats one stored pixel three times; 0x0003 is followed by three pixels, 6 bytes in
    // OSD_1555.
    if (header & 0x8000) {
      const byte *b = take(bpp);
      if (!b) break;
      out.insert(out.end(), n, pixel(b));
    } else {
      const byte *b = take(n * bpp);
      if (!b) break;
      for (size_t i = 0; i < n; i++) out.push_back(pixel(b + i * bpp));
    }
  }
  if (out.size() != count) {
    out.clear();
    return false;
  }
  // Set on success only: the packed bytes consumed, headers included.
  if (used) *used = (size_t)(p - gd.data);
  return true;
}

}  // namespace sim::gd
