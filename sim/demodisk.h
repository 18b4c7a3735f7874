// The demo disk: recordings, films and music a user can explore at once.
#pragma once

#include <string>

namespace sim::demodisk {

// Writes the demo content into the folder dir (created when missing);
// false with a reason when it cannot.  The same disk every time.
bool write(const std::string &dir, std::string &error);
// Writes only the link tools /ProgramFiles/busybox and /ProgramFiles/wget,
// which hand the receiver's tool names on to the PC's own tools.
bool writeLinkTools(const std::string &dir, std::string &error);

}  // namespace sim::demodisk
