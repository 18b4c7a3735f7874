// The demo disk: recordings, films and music a user can explore at once.
#pragma once

#include <string>

namespace sim::demodisk {

// Writes the demo content into the folder dir (created when missing);
// false with a reason when it cannot.  The same disk every time.
bool write(const std::string &dir, std::string &error);

}  // namespace sim::demodisk
