// Recording information files in the receiver's layout (little-endian).
#include "sim/recinfo.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/tap.h"
#include "sim/disk.h"
#include "sim/fdio.h"

namespace sim {

namespace {
// Stores the low 16 bits of v, low byte first: 0x1234 becomes 34 12. The caller must keep at + 1
// inside b.
void put16(std::vector<uint8_t> &b, size_t at, unsigned v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

// The file's bytes.
std::vector<uint8_t> recInfoBytes(const RecInfoFile &info) {
  // The zeros also end the texts copied in below: the service name fills at most bytes 42 to 64,
  // so byte 65 stays 0.
  std::vector<uint8_t> b(kInfPictureOffset + kInfPictureW * kInfPictureH * 4 + 2048, 0);
  struct tm lt;
  localtime_r(&info.start, &lt);
  b[8] = (uint8_t)lt.tm_min;
  b[9] = (uint8_t)lt.tm_hour;
  put16(b, 10, TAP_MakeMjd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday));
  put16(b, 12, info.minutes);
  b[14] = (uint8_t)info.seconds;
  b[16] = (uint8_t)info.crypt;
  std::memcpy(&b[42], info.service.data(), std::min<size_t>(info.service.size(), 23));
  std::string text = info.title + info.shortText;
  if (text.size() > 255) text.resize(255);
  // Title and short text are stored without a separator, so this length marks the border: "Film"
  // and "Part 1" become "FilmPart 1" with 4 here.
  b[85] = (uint8_t)std::min<size_t>(info.title.size(), 127);
  std::memcpy(&b[87], text.data(), text.size());
  std::string ext;
  for (const auto &item : info.extended) {
    ext += item.first;
    ext.push_back('\0');
    ext += item.second;
    ext.push_back('\0');
  }
  // The extended description must end before the picture.
  if (ext.size() > (size_t)kInfPictureOffset - 368 - 1) ext.resize(kInfPictureOffset - 368 - 1);
  put16(b, 362, ext.size());
  std::memcpy(&b[368], ext.data(), ext.size());
  // A picture of any other size is left out and its area stays zero.
  if (info.picture.size() == (size_t)kInfPictureW * kInfPictureH) {
    for (size_t i = 0; i < info.picture.size(); i++) {
      uint32_t p = info.picture[i];
      for (int k = 0; k < 4; k++) b[kInfPictureOffset + 4 * i + k] = (p >> (8 * k)) & 0xFF;
    }
  }
  return b;
}
}  // namespace

bool writeRecInfo(int fd, const RecInfoFile &info) {
  const std::vector<uint8_t> b = recInfoBytes(info);
  return writeAll(fd, b.data(), b.size());
}

bool writeRecInfo(const std::string &hostFile, const RecInfoFile &info) {
  const int fd = disk::createRegular(hostFile);
  if (fd < 0) return false;
  const bool written = writeRecInfo(fd, info);
  // close() stands first so that the descriptor is released even after a failed write; a failing
  // close counts as a failure too.
  return ::close(fd) == 0 && written;
}

}  // namespace sim
