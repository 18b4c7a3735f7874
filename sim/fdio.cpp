// Whole transfers over a descriptor (sim/fdio.h).
#include "sim/fdio.h"

#include <unistd.h>

#include <cerrno>

namespace sim {

bool writeAll(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero fails too, since retrying without progress could loop forever; the parts already
    // written stay written.
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool readAll(int fd, void *data, size_t size) {
  char *p = static_cast<char *>(data);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // If the file ends after 3 of 8 bytes, those 3 stay in data, and errno says nothing about the
    // cause.
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace sim
