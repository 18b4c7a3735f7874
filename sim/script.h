// Scenario scripts in virtual time: one command a line (SIMULATOR.md).
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace sim::script {

// The activation key's second code follows its plain code after these many
// ticks: the short-press code soon, the long-press code after one second.
constexpr uint32_t kShortPressTicks = 5;
constexpr uint32_t kLongPressTicks = 100;
constexpr uint32_t kShortPressBit = 0x01000000;
constexpr uint32_t kLongPressBit = 0x02000000;

// Key code of a key name ("OK", "White", "0x10025"); false when unknown.
// The activation key's codes depend on the receiver model.
bool keyCode(const std::string &name, uint32_t &code);

// Runs one script line other than a blank or comment line.  false with a
// reason when the line is wrong or cannot be carried out.  Sets `ended`
// after `exit`.
bool runLine(const std::string &line, std::string &error, bool &ended);

// Runs a whole script; returns the exit status of the simulator (0 when it
// ran to its end, 2 for an error, reported on stderr as FILE:LINE: reason).
int run(std::istream &in, const std::string &name);

}  // namespace sim::script
