// Whole transfers over a descriptor: the pipes between the simulator and
// its helper processes (the shell sandbox, the receivers of a pair) and the
// files it writes itself carry fixed records, which a short read or write
// or a signal must not cut.  Both are async-signal-safe, for the children
// that a fork leaves with one thread.
#pragma once

#include <cstddef>

namespace sim {

// Writes exactly size bytes, resuming after a signal; false on an error or
// when nothing more can be written.
bool writeAll(int fd, const void *data, size_t size);

// Reads exactly size bytes, resuming after a signal; false at end of file
// or on an error.
bool readAll(int fd, void *data, size_t size);

}  // namespace sim
