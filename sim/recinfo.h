// Writes a recording's information file (Film.rec.inf) in the receiver's
// layout: start time, duration, encryption and lock flag, service name,
// title and short description, extended description and the receiver's own
// 196 x 156 picture at byte 10332.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace sim {

struct RecInfoFile {
  std::string service;
  std::string title;
  std::string shortText;
  // Pairs of item name and item text of the extended description.
  std::vector<std::pair<std::string, std::string>> extended;
  time_t start = 0;  // local time
  int minutes = 0;
  int seconds = 0;
  int crypt = 0;                  // 0 clear, 1..3 encryption states, 8 and above locked
  std::vector<uint32_t> picture;  // 196 * 156 ARGB pixels, or empty
};

constexpr int kInfPictureOffset = 10332;
constexpr int kInfPictureW = 196, kInfPictureH = 156;

// Writes the file at hostFile; false when it cannot be written.
bool writeRecInfo(const std::string &hostFile, const RecInfoFile &info);

// Writes the file into fd, open for writing at its start; false when it
// cannot be written.  fd stays open.
bool writeRecInfo(int fd, const RecInfoFile &info);

}  // namespace sim
