// The plug-in file as the receiver's loader sees it: the identity it
// carries, the files the simulator refuses before running any of their
// code, --tap-info, and the file's imports, which must all be offered by
// the receiver.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "sim/runtime.h"
#include "sim/tapfile.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

using kltest::readFile;
using kltest::TempDir;
using kltest::writeFile;

// The C library functions the receiver's firmware offers a plug-in besides
// the platform operations (the list of docs/receiver.md).
const std::set<std::string> kCLibrary = {
    // memory and texts
    "memchr", "memcmp", "memcpy", "memmove", "memset", "strcasecmp", "strcat", "strchr", "strcmp",
    "strcpy", "strlen", "strncmp", "strnlen", "strrchr", "strstr", "snprintf", "atoi", "strtol",
    // the screensaver's pseudo-random numbers
    "rand", "srand",
    // the link's UDP socket and errno
    "socket", "bind", "close", "recvfrom", "sendto", "inet_pton", "__errno_location",
    // the receiver's shell
    "system"};

// Hooks the compiler's start files refer to weakly; absent on the receiver.
const std::set<std::string> kWeakHooks = {
    "_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable", "__cxa_finalize", "__gmon_start__"};

bool declaredByPlatform(const std::string &name) {
  static const std::string headers = readFile(KINOLANE_SOURCE_DIR "/platform/tap.h") +
                                     readFile(KINOLANE_SOURCE_DIR "/platform/kit.h");
  // The name as a whole word, followed by the parenthesis of a declaration.
  auto word = [](char c) { return std::isalnum((unsigned char)c) || c == '_'; };
  for (size_t at = headers.find(name); at != std::string::npos; at = headers.find(name, at + 1)) {
    if (at > 0 && word(headers[at - 1])) continue;
    size_t end = at + name.size();
    while (end < headers.size() && std::isspace((unsigned char)headers[end])) end++;
    if (end < headers.size() && headers[end] == '(') return true;
  }
  return false;
}

TEST(TapFile, ImportsOnlyWhatTheReceiverOffers) {
  sim::tapfile::Info info;
  std::string error;
  ASSERT_TRUE(sim::tapfile::read(KINOLANE_PLUGIN, info, error)) << error;
  for (const std::string &n : info.imports) {
    bool weak = std::binary_search(info.weakImports.begin(), info.weakImports.end(), n);
    bool sanitizer = false;
#ifdef KINOLANE_SANITIZE
    // The checking build also keeps its assert()s, which report through
    // the C library.
    sanitizer = n.rfind("__asan", 0) == 0 || n.rfind("__ubsan", 0) == 0 ||
                n.rfind("__sanitizer", 0) == 0 || n.rfind("__lsan", 0) == 0 || n == "__assert_fail";
#endif
    EXPECT_TRUE(kCLibrary.count(n) || declaredByPlatform(n) || (weak && kWeakHooks.count(n)) ||
                sanitizer)
        << n << " is neither a platform operation nor on the C library list";
  }
  // Nothing the receiver cannot offer: no libgcc_s for the compiler's
  // support routines, no C++ library; the receiver file names none.
  for (const std::string &lib : info.needed) {
    bool allowed = info.machine != EM_MIPS && lib == "libc.so.6";
#ifdef KINOLANE_SANITIZE
    allowed = allowed || lib.find("asan") != std::string::npos ||
              lib.find("ubsan") != std::string::npos || lib.rfind("libstdc++", 0) == 0 ||
              lib.rfind("libm.so", 0) == 0 || lib.rfind("libgcc_s", 0) == 0;
#endif
    EXPECT_TRUE(allowed) << "needs " << lib;
  }
  EXPECT_TRUE(declaredByPlatform("TAP_GetTick"));
  EXPECT_FALSE(declaredByPlatform("strcpy"));
}

TEST(TapFile, CarriesKinolanesIdentity) {
  sim::tapfile::Info info;
  std::string error;
  ASSERT_TRUE(sim::tapfile::read(KINOLANE_PLUGIN, info, error)) << error;
  ASSERT_TRUE(info.hasIdentity);
  EXPECT_EQ(std::string(info.identity.magic, 8), "TFAPMIPS");
  EXPECT_STREQ(info.identity.name, "Kinolane V4.94");
  EXPECT_NE(info.identity.appId, 0x80000107u);
  EXPECT_NE(info.identity.appId, 0u);
  // YYYY-MM-DD
  const std::string date = info.identity.buildDate;
  bool isDate = date.size() == 10;
  for (size_t i = 0; isDate && i < date.size(); i++)
    isDate = i == 4 || i == 7 ? date[i] == '-' : std::isdigit((unsigned char)date[i]) != 0;
  EXPECT_TRUE(isDate) << date;
  EXPECT_GT(std::strlen(info.identity.author), 0u);
  EXPECT_GT(std::strlen(info.identity.description), 0u);
}

// Where the fields of the ELF header and of the identity lie.
constexpr long kType = 16;                              // e_type
constexpr long kFlags = sizeof(void *) == 4 ? 36 : 48;  // e_flags of this machine's files
constexpr long kMagic = -2;                             // the identity, found by its magic
constexpr long kSection = -3;                           // the .tapid section header
constexpr long kAbiFlags = -4;                          // the .MIPS.abiflags section

// The offset of the header of the section called name in file (a file of
// this machine's word size), or -1.
long sectionHeader(const std::string &file, const char *name) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  ElfW(Shdr) names;
  std::memcpy(&names, file.data() + eh.e_shoff + eh.e_shstrndx * sizeof names, sizeof names);
  for (int i = 0; i < eh.e_shnum; i++) {
    ElfW(Shdr) sh;
    long at = (long)(eh.e_shoff + i * sizeof sh);
    std::memcpy(&sh, file.data() + at, sizeof sh);
    if (std::strcmp(file.data() + names.sh_offset + sh.sh_name, name) == 0) return at;
  }
  return -1;
}

// A copy of the plug-in file from with bytes written at base + off: base
// -1 is the file's start, kMagic the identity, kSection the header of
// the .tapid section, kAbiFlags the .MIPS.abiflags section.
std::string patched(const TempDir &d, const std::string &from, long base, long off,
                    const std::string &bytes) {
  std::string file = readFile(from);
  if (base == kMagic) base = (long)file.find(TAP_IDENTITY_MAGIC);
  if (base == kSection) base = sectionHeader(file, TAP_IDENTITY_SECTION);
  if (base == kAbiFlags) {
    ElfW(Shdr) sh;
    long at = sectionHeader(file, ".MIPS.abiflags");
    EXPECT_GE(at, 0);
    std::memcpy(&sh, file.data() + at, sizeof sh);
    base = (long)sh.sh_offset;
  }
  EXPECT_GE(base, -1);
  if (base < 0) base = 0;
  if (!bytes.empty()) file.replace(base + off, bytes.size(), bytes);
  std::string path = d / "plugin.tap";
  writeFile(path, file);
  return path;
}

std::string le(uint64_t v, size_t n) {
  std::string b;
  for (size_t i = 0; i < n; i++) b += char(v >> (8 * i));
  return b;
}

struct Refusal {
  const char *what;
  std::string from;
  long base, off;
  std::string bytes;
  std::string message;
  bool infoRefuses;  // --tap-info ends with status 1 too
};

// The loader refuses each file with a message naming the reason, and the
// program ends with status 1 without running a script; --tap-info, where
// it says so, also ends with 1 and names the reason.
void expectRefused(const std::vector<Refusal> &cases) {
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::string tap = patched(d, c.from, c.base, c.off, c.bytes);
    std::string error;
    EXPECT_FALSE(sim::runtime::load(tap, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    kltest::RunResult r =
        kltest::runProgram({KINOLANE_SIM, "--disk", d.path(), "--tap", tap, "--script", "-"},
                           "status " + (d / "s") + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d / "s"));
    if (!c.infoRefuses) continue;
    r = kltest::runProgram({KINOLANE_SIM, "--tap-info", tap});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(TapFile, LoaderRefusesFilesItCannotRun) {
  sim::tapfile::Info own;
  std::string error;
  ASSERT_TRUE(sim::tapfile::read(PROBE_TAP, own, error)) << error;
  const uint16_t other = own.machine == EM_MIPS ? EM_X86_64 : EM_MIPS;
  const char otherClass = own.bits == 32 ? ELFCLASS64 : ELFCLASS32;
  const long size = offsetof(ElfW(Shdr), sh_size);
  const std::string fileSize = le(readFile(PROBE_TAP).size(), sizeof(ElfW(Word)));
  expectRefused({
      {"no identity", ANONYMOUS_TAP, -1, 0, "", "carries no plug-in identity", true},
      {"another magic", PROBE_TAP, kMagic, 0, "TFAPARM7",
       "has the magic \"TFAPARM7\", not \"TFAPMIPS\"", true},
      {"another layout", PROBE_TAP, kMagic, 8, le(2, 4), "has an identity of layout 2, not 1",
       true},
      {"another machine", PROBE_TAP, -1, 18, le(other, 2),
       "is built for " + sim::tapfile::machineName(other), false},
      {"another word size", PROBE_TAP, -1, EI_CLASS, std::string(1, otherClass),
       "-bit file, this receiver runs " + std::to_string(own.bits) + "-bit plug-ins", false},
      {"no ELF file", PROBE_TAP, -1, 0, "#!/bin/sh\n", "no plug-in file", true},
      // The identity's section is larger than what is left of the file.
      {"identity past the end", PROBE_TAP, kSection, size, fileSize,
       "identity section (" + std::to_string(readFile(PROBE_TAP).size()) + " bytes at offset",
       true},
      {"a program", PROBE_TAP, -1, kType, le(ET_EXEC, 2),
       "is a program (ELF type EXEC), not a plug-in", true},
      {"an object file", PROBE_TAP, -1, kType, le(ET_REL, 2),
       "is an object file (ELF type REL), not a plug-in", true},
      {"name without NUL", PROBE_TAP, kMagic, 16, std::string(32, 'N'),
       "the program name of its identity does not end inside its field", true},
      {"author without NUL", PROBE_TAP, kMagic, 48, std::string(32, 'A'),
       "the author of its identity does not end", true},
      {"description without NUL", PROBE_TAP, kMagic, 80, std::string(128, 'D'),
       "the description of its identity does not end", true},
      {"build date without NUL", PROBE_TAP, kMagic, 208, std::string(16, '9'),
       "the build date of its identity does not end", true},
  });
}

// A MIPS file's instruction set and float ABI, from its ELF flags and its
// .MIPS.abiflags section: the simulator built for the receiver's CPU (hard
// float, MIPS32r2) runs MIPS32 and MIPS32r2 code of its own float ABI.
TEST(TapFile, LoaderRefusesAnotherInstructionSetOrFloatAbi) {
  sim::tapfile::Info own;
  std::string error;
  ASSERT_TRUE(sim::tapfile::read(PROBE_TAP, own, error)) << error;
  if (own.machine != EM_MIPS) GTEST_SKIP() << "the simulator for the receiver's CPU checks these";
  const uint32_t flags = own.flags & ~EF_MIPS_ARCH;
  const long fpAbi = offsetof(Elf_MIPS_ABIFlags_v0, fp_abi);
  expectRefused({
      {"MIPS64r2", PROBE_TAP, -1, kFlags, le(flags | EF_MIPS_ARCH_64R2, 4),
       "is built for MIPS64r2, the receiver runs MIPS32 and MIPS32r2", true},
      {"MIPS32r6", PROBE_TAP, -1, kFlags, le(flags | 0x90000000u, 4),
       "is built for MIPS32r6, the receiver runs MIPS32 and MIPS32r2", true},
      {"n32", PROBE_TAP, -1, kFlags, le(own.flags | EF_MIPS_ABI2, 4),
       "is not built for the o32 ABI", true},
      {"soft float", PROBE_TAP, kAbiFlags, fpAbi, le(Val_GNU_MIPS_ABI_FP_SOFT, 1),
       "is built for soft float, this receiver runs hard-float plug-ins", true},
      {"64-bit FPU registers", PROBE_TAP, kAbiFlags, fpAbi, le(Val_GNU_MIPS_ABI_FP_64, 1),
       "has the float ABI hard (64-bit FPU registers)", true},
  });
  // A MIPS32 (Release 1) file runs on the Release 2 CPU.
  TempDir d;
  std::string r1 = patched(d, PROBE_TAP, -1, kFlags, le(flags | EF_MIPS_ARCH_32, 4));
  EXPECT_TRUE(sim::tapfile::check(r1, error)) << error;
}

// A cut-off file is refused with a reason; every offset it gives is
// checked against its length before use.
TEST(TapFile, LoaderRefusesCutOffFiles) {
  const std::string whole = readFile(PROBE_TAP);
  for (size_t length : {size_t(0), size_t(4), size_t(16), size_t(60), size_t(200), whole.size() / 2,
                        whole.size() - 1}) {
    TempDir d;
    ASSERT_TRUE(writeFile(d / "cut.tap", whole.substr(0, length)));
    std::string error;
    EXPECT_FALSE(sim::tapfile::check(d / "cut.tap", error)) << length;
    EXPECT_FALSE(error.empty()) << length;
  }
}

TEST(TapFile, TapInfoShowsIdentityAndImports) {
  kltest::RunResult r = kltest::runProgram({KINOLANE_SIM, "--tap-info", KINOLANE_PLUGIN});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *line : {"magic:       TFAPMIPS\n", "program:     Kinolane V4.94\n",
                           "\n  TAP_GetTick\n", "\n  HDD_ChangeDir\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    // The instruction set and float ABI the file is marked with: the
    // receiver file as the receiver preset builds it.
#if defined(__mips__)
  for (const char *line :
       {"\nisa:         MIPS32r2\n", "\nfloat abi:   hard (either FPU register width)\n"})
#else
  for (const char *line : {"\nisa:         x86-64\n", "\nfloat abi:   hard"})
#endif
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  EXPECT_NE(r.out.find("\nbuild id:    "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\nbuild id:    none"), std::string::npos) << r.out;

  r = kltest::runProgram({KINOLANE_SIM, "--tap-info", ANONYMOUS_TAP});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("identity:    none\n"), std::string::npos) << r.out;
}

}  // namespace
