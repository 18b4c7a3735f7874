// The picture under the OSD: a test picture with the service name for live
// television, and a synthetic picture for what plays that differs by file
// and by position, so that captures of different moments differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::picture {

// Renders the picture as it is now, scaled to w x h ARGB pixels.
std::vector<uint32_t> render(int w, int h);

// The lines of text the picture shows now, top to bottom, in ISO-8859-1:
// the service's name for live television; the playing file's name and its
// position and length as a time ("1:05 / 2:00") for a playback.
std::vector<std::string> captions();

}  // namespace sim::picture
