// Reading a plug-in file the way the receiver's plug-in loader does before
// it loads it: the ELF header (word size, byte order, machine), the identity
// record of platform/identity.h, and the libraries and symbols the file
// expects from whoever loads it.  Works on 32-bit and 64-bit files alike,
// so the host simulator can describe a receiver file and the other way
// round.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/identity.h"

namespace sim::tapfile {

struct Info {
  int bits = 0;          // 32 or 64
  uint16_t machine = 0;  // ELF e_machine
  bool hasIdentity = false;
  TapIdentity identity = {};
  std::vector<std::string> needed;       // DT_NEEDED libraries
  std::vector<std::string> imports;      // undefined dynamic symbols, sorted
  std::vector<std::string> weakImports;  // of these, the weak ones
};

// Reads path.  false with a reason when it is no little-endian ELF file
// that can be read; bits and machine are filled as soon as the ELF header
// gives them (bits 0: not even that).
bool read(const std::string &path, Info &info, std::string &error);

// What the loader checks before it loads path: a file for this program's
// machine and word size, with an identity of the right magic and layout.
// false with a reason that names what is wrong.
bool check(const std::string &path, std::string &error);

// The machine's name for messages ("MIPS", "x86-64", ...).
std::string machineName(uint16_t machine);

// What --tap-info prints: the file's kind, its identity and its imports.
std::string describe(const Info &info, const std::string &path);

}  // namespace sim::tapfile
