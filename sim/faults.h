// Disk faults the simulator injects into the plug-in's disk operations, as
// --fail-alloc does for its memory (sim/core.h): a failing disk from the
// N-th operation on (--fail-io), a disk that is full beyond a size
// (--disk-size), and a power cut inside the N-th write (--power-loss).
//
// Each TAP_Hdd_ file operation and the kit's folder change call one of the
// functions below first; the counts they keep (Receiver::ioCount,
// writeCount) tell a test how many fault points a run has.
#pragma once

#include <cstdint>

namespace sim::faults {

// Counts one disk operation of the plug-in (open, create, read, write,
// seek, rename, delete, find, folder change); false when it is to fail.
// A find is TAP_Hdd_FindFirst, which reads the whole folder; FindNext only
// hands out what it read.  Operations made inside a Firmware scope are
// neither counted nor failed.
bool diskOp();

// For a write of `want` bytes at the position of the open descriptor fd:
// how many of them the disk takes before it is full (want when no
// --disk-size is given).
uint64_t room(int fd, uint64_t want);

// Counts one write of the plug-in; true when a power cut is to interrupt
// it.  The caller then writes part of it and calls powerCut().
bool powerFailsNow();

// Ends the receiver at once with exit status 3: its shell's processes end
// with it, nothing else is flushed, closed or written.
[[noreturn]] void powerCut();

// Total and free size of the disk in MB when --disk-size is given; false
// without it.
bool diskSize(uint32_t &totalMb, uint32_t &freeMb);

// While one exists, disk operations are the firmware's own (its file list),
// not the plug-in's.
class Firmware {
 public:
  Firmware();
  ~Firmware();
  Firmware(const Firmware &) = delete;
  Firmware &operator=(const Firmware &) = delete;
};

}  // namespace sim::faults
