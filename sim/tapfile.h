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
  uint16_t type = 0;     // ELF e_type: a plug-in is ET_DYN
  uint32_t flags = 0;    // ELF e_flags (for MIPS: instruction set and ABI)
  int fpAbi = -1;        // MIPS: the fp_abi of .MIPS.abiflags, -1 without one
  std::string buildId;   // the GNU build-id note in hex, "" without one
  bool hasIdentity = false;
  bool identityFits = true;  // the .tapid section lies wholly inside the file
  TapIdentity identity = {};
  std::vector<std::string> needed;       // DT_NEEDED libraries
  std::vector<std::string> imports;      // undefined dynamic symbols, sorted
  std::vector<std::string> weakImports;  // of these, the weak ones
};

// Reads path.  false with a reason when it is no little-endian ELF file
// that can be read; bits and machine are filled as soon as the ELF header
// gives them (bits 0: not even that).
bool read(const std::string &path, Info &info, std::string &error);

// What the loader checks before it loads path: a shared object for this
// program's machine, word size, instruction set and float ABI, with a
// whole identity of the right magic and layout whose texts end inside
// their fields.  false with a reason that names what is wrong.
bool check(const std::string &path, std::string &error);

// The part of check() that holds for a receiver of any machine: the file's
// kind, its identity and, for a MIPS file, an instruction set and float
// ABI that a MIPS32 receiver runs.  false with a reason.
bool checkFile(const Info &info, const std::string &path, std::string &error);

// The file is for this program's machine and word size.
bool runsHere(const Info &info);

// The machine's name for messages ("MIPS", "x86-64", ...).
std::string machineName(uint16_t machine);

// The instruction set ("MIPS32r2", ...) and the float ABI ("hard",
// "soft", ...) the file is marked with.
std::string isaName(const Info &info);
std::string floatAbiName(const Info &info);

// What --tap-info prints: the file's kind, its identity and its imports.
std::string describe(const Info &info, const std::string &path);

}  // namespace sim::tapfile
