// The picture under the OSD: a test picture with the service name for live
// television, and a synthetic picture for what plays that differs by file
// and by position, so that captures of different moments differ.
#pragma once

#include <cstdint>
#include <vector>

namespace sim::picture {

// Renders the picture as it is now, scaled to w x h ARGB pixels.
std::vector<uint32_t> render(int w, int h);

}  // namespace sim::picture
