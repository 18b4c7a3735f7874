// The on-screen display: regions on a 720 x 576 ARGB screen over the
// picture, every TAP_Osd_ drawing operation, images, the firmware's font,
// the kit's bitmap-font text drawing, screen captures and PNG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::osd {

struct RegionInfo {
  uint16_t handle;
  int x, y, w, h;
};

// A text that is visible now: the index of its region in regions(), its
// position in that region and the text decoded from ISO-8859-1 to UTF-8.
struct TextInfo {
  int region;
  int x, y;
  std::string text;
};

// Deletes every region.
void reset();

// The regions that exist, in creation order.
std::vector<RegionInfo> regions();

// Texts drawn into the regions that no later drawing has fully covered.
std::vector<TextInfo> texts();

// The composed screen: the picture under the OSD regions, 720 x 576 ARGB.
std::vector<uint32_t> compose();

// w x h ARGB pixels as an 8-bit RGB PNG in memory; "" on failure.
std::string encodePng(const std::vector<uint32_t> &pixels, int w, int h);

// Writes compose() as a PNG file; false when it cannot be written.
bool writePng(const std::string &file);

// An ISO-8859-1 text (the plug-in's file names and texts) as UTF-8.
std::string latin1ToUtf8(const std::string &s);

// Counts visible changes (syncs, picture changes) for live viewers.
uint64_t changes();

}  // namespace sim::osd
