// The platform's compressed image format and its decoder.
//
// An image is a descriptor (TYPE_GrData of platform/tap.h) and a block of
// compressed pixels.  The descriptor says: version 1, pixel type 0 (16-bit
// ARGB1555) or 1 (32-bit ARGB8888), compression method 2, the unpacked size
// in bytes (width * height * 2 or * 4), width and height.
//
// Compression method 2 is a sequence of runs that together hold exactly
// width * height pixels, row by row from the top left:
//
//   header   uint16, little-endian
//            bit 15 set:   a repeat run; (header & 0x7FFF) copies of the one
//                          pixel that follows the header
//            bit 15 clear: a literal run; header pixels follow, one by one
//   pixel    2 bytes (ARGB1555) or 4 bytes (ARGB8888), little-endian
//
// A run length of 0, a run that passes the last pixel, or data that ends
// before the last pixel makes the image malformed.  There is no trailer.
// tools/gdpack.h is the matching encoder.
//
// ARGB1555 pixels become ARGB8888 with alpha 0x00 (bit 15 clear) or 0xFF
// (bit 15 set) and each 5-bit channel widened as (v << 3) | (v >> 2), so
// 0x1F becomes 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/tap.h"

namespace sim::gd {

// Largest image the decoder accepts, in pixels: far beyond any screen
// element, small enough that a corrupt size cannot exhaust memory.
constexpr size_t kMaxPixels = 2048 * 2048;

// Widens one ARGB1555 pixel to ARGB8888.
uint32_t argb1555To8888(uint16_t p);

// Decodes the image into width * height ARGB8888 pixels, row by row.
// `available` bounds how many bytes of gd.data may be read (the descriptor
// itself carries no compressed length; SIZE_MAX trusts the runs).  Returns
// false, with out emptied, for an unknown version, pixel type or method, a
// size that does not match width and height, an empty or oversized image,
// missing data or malformed runs.  *used, when given, receives the number
// of bytes of gd.data the runs took.
bool decode(const TYPE_GrData &gd, std::vector<uint32_t> &out, size_t available = SIZE_MAX,
            size_t *used = nullptr);

}  // namespace sim::gd
