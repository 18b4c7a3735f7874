// The status JSON: what the receiver shows and does now, and the histories
// of keys, events, shell commands and messages since start.
#pragma once

#include <string>

namespace sim::status {

std::string json();

// Writes json() to a file; false when it cannot be written.
bool write(const std::string &file);

// The text as a JSON string literal; the text is UTF-8.
std::string quote(const std::string &text);

}  // namespace sim::status
