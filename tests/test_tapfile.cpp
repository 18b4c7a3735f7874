// The plug-in file as the receiver's loader sees it: the identity it
// carries, the files the simulator refuses before running any of their
// code, --tap-info, and the file's imports, which must all be offered by
// the receiver.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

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

// A copy of the plug-in file from with bytes written at off: -1 leaves it
// as it is, -2 writes them over the identity's magic.
std::string patched(const TempDir &d, const std::string &from, long off, const std::string &bytes) {
  std::string file = readFile(from);
  if (off == -2) off = (long)file.find(TAP_IDENTITY_MAGIC);
  if (off >= 0) file.replace(off, bytes.size(), bytes);
  std::string path = d / "plugin.tap";
  writeFile(path, file);
  return path;
}

TEST(TapFile, LoaderRefusesFilesItCannotRun) {
  sim::tapfile::Info own;
  std::string error;
  ASSERT_TRUE(sim::tapfile::read(PROBE_TAP, own, error)) << error;
  const uint16_t other = own.machine == EM_MIPS ? EM_X86_64 : EM_MIPS;
  const char otherClass = own.bits == 32 ? ELFCLASS64 : ELFCLASS32;
  struct Case {
    const char *what;
    std::string from;
    long off;  // -1 unchanged, -2 the magic
    std::string bytes;
    std::string message;
  } cases[] = {
      {"no identity", ANONYMOUS_TAP, -1, "", "carries no plug-in identity"},
      {"another magic", PROBE_TAP, -2, "TFAPARM7", "has the magic \"TFAPARM7\", not \"TFAPMIPS\""},
      {"another machine", PROBE_TAP, 18, std::string{char(other & 0xff), char(other >> 8)},
       "is built for " + sim::tapfile::machineName(other)},
      {"another word size", PROBE_TAP, EI_CLASS, std::string(1, otherClass),
       "-bit file, this receiver runs " + std::to_string(own.bits) + "-bit plug-ins"},
      {"no ELF file", PROBE_TAP, 0, "#!/bin/sh\n", "no plug-in file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::string tap = patched(d, c.from, c.off, c.bytes);
    error.clear();
    EXPECT_FALSE(sim::runtime::load(tap, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The program says so and ends with status 1, without running a script.
    kltest::RunResult r =
        kltest::runProgram({KINOLANE_SIM, "--disk", d.path(), "--tap", tap, "--script", "-"},
                           "status " + (d / "s") + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d / "s"));
  }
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

  r = kltest::runProgram({KINOLANE_SIM, "--tap-info", ANONYMOUS_TAP});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("identity:    none\n"), std::string::npos) << r.out;
}

}  // namespace
