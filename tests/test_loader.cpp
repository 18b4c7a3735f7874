// The receiver file loaded by a minimal loader of our own that does only
// what docs/receiver.md asks of a firmware's loader, and nothing of the C
// library's dynamic loader: map the two LOAD segments at one base aligned
// to their alignment, bind the GOT by the MIPS rules (local entries moved
// by the base, every global entry an import resolved by name from the
// firmware), apply the R_MIPS_REL32 relocations, run no initialiser, and
// call TAP_Main and TAP_EventHandler.  The same scenario then runs once on
// the plug-in so loaded and once in the simulator, which loads the file
// with the C library, and both leave the same list file and the same
// screen.  Runs in the suite built for the receiver's CPU, on the file
// that ships; skipped on other machines.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>

#include "sim/core.h"
#include "sim/firmware.h"
#include "sim/recinfo.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/tmpdir.h"

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::TempDir;

namespace {

// MIPS dynamic tags and relocation types (the values of the MIPS ABI).
constexpr int32_t kLocalGotNo = 0x7000000a, kSymTabNo = 0x70000011, kGotSym = 0x70000013;
constexpr uint32_t kModulePointer = 0x80000000;  // GOT[1] of a GNU file

// The lazy-binding stubs jump through GOT[0]; this loader binds every
// import before anything runs, so a stub reaching it is a fault.
extern "C" void LazyResolverCalled() {
  std::fprintf(stderr, "a lazy-binding stub ran: an import was left unbound\n");
  std::abort();
}

struct Loaded {
  int (*main)(void) = nullptr;
  uint32_t (*handler)(uint16_t, uint32_t, uint32_t) = nullptr;
};

// Loads the MIPS32 plug-in file path as docs/receiver.md describes;
// false with the reason in error for anything the description rules out.
bool MinimalLoad(const std::string &path, Loaded &out, std::string &error) {
  const std::string file = readFile(path);
  if (file.size() < sizeof(Elf32_Ehdr)) return error = "too short", false;
  Elf32_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (eh.e_type != ET_DYN || eh.e_machine != EM_MIPS) return error = "no MIPS shared object", false;

  // The address space the LOAD segments span, and their alignment.
  uint32_t span = 0, align = 1;
  const Elf32_Phdr *dynamic = nullptr;
  const auto *ph = reinterpret_cast<const Elf32_Phdr *>(file.data() + eh.e_phoff);
  for (int i = 0; i < eh.e_phnum; i++) {
    if (ph[i].p_type == PT_DYNAMIC) dynamic = &ph[i];
    if (ph[i].p_type != PT_LOAD) continue;
    span = std::max(span, ph[i].p_vaddr + ph[i].p_memsz);
    align = std::max(align, ph[i].p_align);
  }
  if (!dynamic || span == 0) return error = "no LOAD or DYNAMIC segment", false;
  void *area = ::mmap(nullptr, span + align, PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return error = "no memory", false;
  const uintptr_t base = ((uintptr_t)area + align - 1) & ~(uintptr_t)(align - 1);
  // The memory beyond each segment's file part is its bss: zero already.
  for (int i = 0; i < eh.e_phnum; i++)
    if (ph[i].p_type == PT_LOAD)
      std::memcpy((void *)(base + ph[i].p_vaddr), file.data() + ph[i].p_offset, ph[i].p_filesz);

  uint32_t symtab = 0, strtab = 0, rel = 0, relsz = 0, relent = sizeof(Elf32_Rel), got = 0;
  uint32_t localGotNo = 0, symTabNo = 0, gotSym = 0;
  for (auto *d = (const Elf32_Dyn *)(base + dynamic->p_vaddr); d->d_tag != DT_NULL; d++) {
    const uint32_t v = d->d_un.d_val;
    switch (d->d_tag) {
      case DT_SYMTAB:
        symtab = v;
        break;
      case DT_STRTAB:
        strtab = v;
        break;
      case DT_REL:
        rel = v;
        break;
      case DT_RELSZ:
        relsz = v;
        break;
      case DT_RELENT:
        relent = v;
        break;
      case DT_PLTGOT:
        got = v;
        break;
      case kLocalGotNo:
        localGotNo = v;
        break;
      case kSymTabNo:
        symTabNo = v;
        break;
      case kGotSym:
        gotSym = v;
        break;
      // What a firmware's loader need not offer: no library, no PLT
      // relocations, no initialiser or finaliser, no text relocation.
      case DT_NEEDED:
      case DT_JMPREL:
      case DT_PLTREL:
      case DT_PLTRELSZ:
      case DT_INIT:
      case DT_FINI:
      case DT_INIT_ARRAY:
      case DT_FINI_ARRAY:
      case DT_PREINIT_ARRAY:
      case DT_TEXTREL:
      case DT_RELA:
        error = "the file needs dynamic tag " + std::to_string(d->d_tag);
        return false;
      default:
        break;
    }
  }
  const auto *sym = (const Elf32_Sym *)(base + symtab);
  const char *names = (const char *)(base + strtab);
  auto *gotp = (uint32_t *)(base + got);

  // The GOT: [0] the lazy resolver, [1] the module pointer of a GNU file,
  // then the local entries, moved by the base, then one global entry for
  // each dynamic symbol from gotSym on.  Every one of those is an import.
  gotp[0] = (uint32_t)(uintptr_t)&LazyResolverCalled;
  for (uint32_t i = (gotp[1] & kModulePointer) ? 2 : 1; i < localGotNo; i++) gotp[i] += base;
  for (uint32_t s = gotSym; s < symTabNo; s++) {
    const char *name = names + sym[s].st_name;
    if (sym[s].st_shndx != SHN_UNDEF)
      return error = std::string(name) + " is in the global GOT", false;
    void *at = ::dlsym(RTLD_DEFAULT, name);
    if (!at && ELF32_ST_BIND(sym[s].st_info) != STB_WEAK)
      return error = std::string("the firmware has no ") + name, false;
    gotp[localGotNo + s - gotSym] = (uint32_t)(uintptr_t)at;
  }

  for (uint32_t o = 0; o < relsz; o += relent) {
    const auto *r = (const Elf32_Rel *)(base + rel + o);
    const uint32_t type = ELF32_R_TYPE(r->r_info), s = ELF32_R_SYM(r->r_info);
    auto *word = (uint32_t *)(base + r->r_offset);
    if (type == R_MIPS_NONE) continue;
    if (type != R_MIPS_REL32) return error = "relocation type " + std::to_string(type), false;
    if (s == 0)
      *word += base;
    else if (s >= gotSym && s < symTabNo)
      *word += gotp[localGotNo + s - gotSym];
    else
      return error = "R_MIPS_REL32 against the file's own symbol " + std::to_string(s), false;
  }
  __builtin___clear_cache((char *)base, (char *)base + span);

  for (uint32_t s = 1; s < symTabNo; s++) {
    if (sym[s].st_shndx == SHN_UNDEF) continue;
    const std::string name = names + sym[s].st_name;
    if (name == "TAP_Main") out.main = (int (*)(void))(base + sym[s].st_value);
    if (name == "TAP_EventHandler")
      out.handler = (uint32_t(*)(uint16_t, uint32_t, uint32_t))(base + sym[s].st_value);
  }
  if (!out.main || !out.handler) return error = "no TAP_Main and TAP_EventHandler", false;
  return true;
}

const char kScript[] =
    "wait 1s\n"
    "play /DataFiles/Film.rec\n"
    "wait 30s\n"
    "key WhiteLong\n"  // the list during playback: the film's entry and thumbnail
    "wait 2s\n"
    "key Down\n"
    "key Up\n"
    "shot @OUT@.png\n"
    "key Exit\n"
    "wait 1s\n"
    "stop\n"
    "wait 2s\n"
    "exit\n";

std::string Script(const std::string &out) {
  std::string s = kScript;
  for (size_t at; (at = s.find("@OUT@")) != std::string::npos;) s.replace(at, 5, out);
  return s;
}

TEST(MinimalLoader, RunsTheReceiverFileAsTheSimulatorsLoaderDoes) {
#if !defined(__mips__)
  GTEST_SKIP() << "the receiver file runs on the receiver's CPU only";
#endif
  TempDir d;
  const std::string disk = d / "disk", settings = disk + "/ProgramFiles/Settings/Kinolane";
  fs::create_directories(disk + "/DataFiles");
  ASSERT_TRUE(kltest::writeFile(disk + "/DataFiles/Film.rec", ""));
  ASSERT_EQ(::truncate((disk + "/DataFiles/Film.rec").c_str(), 9024LL * 60000), 0);
  // 2026-01-01 20:00 local time, as the simulator's --time takes it.
  std::tm evening = {};
  evening.tm_year = 2026 - 1900;
  evening.tm_mday = 1;
  evening.tm_hour = 20;
  evening.tm_isdst = -1;
  const time_t epoch = std::mktime(&evening);
  sim::RecInfoFile inf;
  inf.start = epoch - 3600;
  inf.minutes = 90;
  ASSERT_TRUE(sim::writeRecInfo(disk + "/DataFiles/Film.rec.inf", inf));

  // The simulator, which loads the file with the C library's loader.
  kltest::RunResult r = kltest::runProgram({KINOLANE_SIM, "--disk", disk, "--tap", KINOLANE_PLUGIN,
                                            "--time", "2026-01-01 20:00", "--script", "-"},
                                           Script(d / "sim"));
  ASSERT_EQ(r.status, 0) << r.err;
  fs::rename(settings, d / "sim-settings");

  // The minimal loader, in this process, which is the firmware.
  Loaded plugin;
  std::string error;
  ASSERT_TRUE(MinimalLoad(KINOLANE_PLUGIN, plugin, error)) << error;
  sim::Options opt;
  opt.disk = disk;
  sim::firmware::setEpoch(epoch);
  sim::reset(opt);
  sim::runtime::attach(plugin.main, plugin.handler);
  ASSERT_EQ(sim::runtime::start(), 1);
  std::istringstream script(Script(d / "minimal"));
  EXPECT_EQ(sim::script::run(script, "-"), 0);
  sim::runtime::unload();

  const std::string list = readFile(settings + "/Kinolane.lst");
  EXPECT_EQ(list.size(), 144000u);
  EXPECT_NE(list.find("Film.rec"), std::string::npos);
  EXPECT_TRUE(list == readFile(d / "sim-settings/Kinolane.lst")) << "the list files differ";
  const std::string shot = readFile(d / "minimal.png");
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(shot == readFile(d / "sim.png")) << "the screens differ";
}

}  // namespace
