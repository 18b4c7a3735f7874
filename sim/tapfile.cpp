// The plug-in file reader (see tapfile.h).  The file is read whole; every
// offset and size taken from it is checked against its length before use,
// since a plug-in file is outside input.
#include "sim/tapfile.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sim::tapfile {

namespace {

// MIPS values that the C library's elf.h leaves out.
constexpr uint32_t kShtMipsAbiFlags = 0x7000002a;  // the .MIPS.abiflags section
// These two are known only so that isaName can name them; mipsArchRuns accepts neither.
constexpr uint32_t kMipsArch32R6 = 0x90000000, kMipsArch64R6 = 0xa0000000;
// The ABI field of the header flags. checkFile takes o32 or an empty field, which states no ABI.
constexpr uint32_t kMipsAbiMask = 0x0000f000, kMipsAbiO32 = 0x00001000;

// The ELF structures of one file class under common names, so that parse is written once. The
// class of the file picks the set, not the word size of the simulator, and so a 64-bit build can
// read a 32-bit plug-in.
struct Elf32 {
  using Ehdr = Elf32_Ehdr;
  using Shdr = Elf32_Shdr;
  using Sym = Elf32_Sym;
  using Dyn = Elf32_Dyn;
  static unsigned bind(unsigned char info) { return ELF32_ST_BIND(info); }
};
// The 64-bit counterpart; it must offer the same names as Elf32, or parse does not compile for it.
struct Elf64 {
  using Ehdr = Elf64_Ehdr;
  using Shdr = Elf64_Shdr;
  using Sym = Elf64_Sym;
  using Dyn = Elf64_Dyn;
  static unsigned bind(unsigned char info) { return ELF64_ST_BIND(info); }
};

// [off, off + len) lies inside the file.
bool inside(const std::string &file, uint64_t off, uint64_t len) {
  // The length is compared with what is left after off, because off + len could wrap around with
  // values from a damaged file. With 100 bytes, off 90 and len 20 fail, as 20 is more than 10.
  return off <= file.size() && len <= file.size() - off;
}

// The NUL-terminated text at off in a string table of the file.
std::string text(const std::string &file, uint64_t tableOff, uint64_t tableSize, uint64_t off) {
  // A bad offset or table gives the empty text, not an error: parse skips an import without a
  // name, and a section without a name can still be recognised by its type.
  if (off >= tableSize || !inside(file, tableOff, tableSize)) return "";
  const char *s = file.data() + tableOff + off;
  // The search for the NUL stops at the table's end: in a table of 10 bytes, a text at offset 7
  // has at most 3 characters.
  return std::string(s, strnlen(s, tableSize - off));
}

// The GNU build-id in the note section s, in hex; "" when s holds none.
template <class Shdr>
std::string buildId(const std::string &file, const Shdr &s) {
  // The caller has checked that the section lies inside the file, so this sum cannot wrap and
  // every position up to end can be read.
  const uint64_t end = s.sh_offset + s.sh_size;
  // A note starts with a header of 12 bytes; a shorter remainder ends the search.
  for (uint64_t at = s.sh_offset; at + 12 <= end;) {
    uint32_t word[3];  // name size, description size, type
    std::memcpy(word, file.data() + at, sizeof word);
    // Name and description are each padded to a multiple of 4: size 5 takes 8 bytes, size 4 stays
    // 4. The sum is done in 64 bits, since a size near the 32-bit limit would otherwise wrap to a
    // small one and pass the test below.
    const uint64_t name = at + 12, desc = name + ((word[0] + 3ull) & ~3ull);
    const uint64_t next = desc + ((word[1] + 3ull) & ~3ull);
    // This test covers the reads of name and description that follow, so it has to stay before
    // them.
    if (next > end) break;
    // The name size of 4 counts the NUL, which memcmp compares as well.
    if (word[2] == NT_GNU_BUILD_ID && word[0] == 4 &&
        std::memcmp(file.data() + name, "GNU", 4) == 0) {
      std::string hex;
      for (uint32_t i = 0; i < word[1]; i++) {
        char b[3];
        // Two digits for each byte, so 0x0a gives "0a". Without the cast a byte from 0x80 up could
        // be sign-extended and print as more digits.
        std::snprintf(b, sizeof b, "%02x", (unsigned char)file[desc + i]);
        hex += b;
      }
      return hex;
    }
    at = next;
  }
  return "";
}

// Fills info from the ELF header and then from one pass over the section table. The file must hold
// at least a whole header of class E, which read checks. After a failure info keeps what was read
// so far.
template <class E>
bool parse(const std::string &file, Info &info, std::string &error) {
  typename E::Ehdr eh;
  // Structures are copied out, here and below, because an offset in the file need not be aligned
  // for them.
  std::memcpy(&eh, file.data(), sizeof eh);
  // Set before the first check that can fail, so that check can still name the machine of a file
  // whose sections are damaged.
  info.machine = eh.e_machine;
  info.type = eh.e_type;
  info.flags = eh.e_flags;
  // The entry size must match, as the table is copied as an array of Shdr. The last test also
  // refuses a table without entries, so sh is never empty below.
  if (eh.e_shentsize != sizeof(typename E::Shdr) ||
      !inside(file, eh.e_shoff, (uint64_t)eh.e_shnum * sizeof(typename E::Shdr)) ||
      eh.e_shstrndx >= eh.e_shnum) {
    error = "its section table is damaged";
    return false;
  }
  std::vector<typename E::Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), file.data() + eh.e_shoff, eh.e_shnum * sizeof(typename E::Shdr));
  const auto &names = sh[eh.e_shstrndx];

  for (const auto &s : sh) {
    std::string name = text(file, names.sh_offset, names.sh_size, s.sh_name);
    if (name == TAP_IDENTITY_SECTION) {
      // A NOBITS section takes no room in the file, so its offset leads to no data of its own. A
      // section larger than TapIdentity is accepted, and only its start is copied.
      if (s.sh_type == SHT_NOBITS || s.sh_size < sizeof(TapIdentity) ||
          !inside(file, s.sh_offset, sizeof(TapIdentity))) {
        error = "its identity section is too short";
        return false;
      }
      // The structure itself fits, but the size the section claims does not, which points to a
      // truncated file; hence a message with the numbers.
      if (!inside(file, s.sh_offset, s.sh_size)) {
        error = "its identity section (" + std::to_string(s.sh_size) + " bytes at offset " +
                std::to_string(s.sh_offset) + ") runs past the end of the file";
        return false;
      }
      std::memcpy(&info.identity, file.data() + s.sh_offset, sizeof(TapIdentity));
      info.hasIdentity = true;
    }
    // A missing or short section is no error here: fpAbi keeps its starting value, and checkFile
    // decides about it.
    if (s.sh_type == kShtMipsAbiFlags && s.sh_size >= sizeof(Elf_MIPS_ABIFlags_v0) &&
        inside(file, s.sh_offset, sizeof(Elf_MIPS_ABIFlags_v0))) {
      Elf_MIPS_ABIFlags_v0 abi;
      std::memcpy(&abi, file.data() + s.sh_offset, sizeof abi);
      info.fpAbi = abi.fp_abi;
    }
    if (s.sh_type == SHT_NOTE && inside(file, s.sh_offset, s.sh_size))
      info.buildId = buildId(file, s);
    // The link is the index of the string table that the symbols and library names need. The test
    // stands after the identity, the flags and the notes, which are read even when the link is
    // bad.
    if (s.sh_link >= sh.size()) continue;
    const auto &strtab = sh[s.sh_link];
    if (s.sh_type == SHT_DYNSYM && inside(file, s.sh_offset, s.sh_size)) {
      // Entry 0 of a symbol table is reserved and names nothing, so the loop starts at the second
      // one. A remainder smaller than an entry is ignored.
      for (uint64_t o = sizeof(typename E::Sym); o + sizeof(typename E::Sym) <= s.sh_size;
           o += sizeof(typename E::Sym)) {
        typename E::Sym sym;
        std::memcpy(&sym, file.data() + s.sh_offset + o, sizeof sym);
        // A symbol without a section of its own is one the file expects from outside, that is an
        // import.
        if (sym.st_shndx != SHN_UNDEF) continue;
        std::string n = text(file, strtab.sh_offset, strtab.sh_size, sym.st_name);
        if (n.empty()) continue;
        info.imports.push_back(n);
        // A weak import is in both lists; describe looks it up in the second to mark it.
        if (E::bind(sym.st_info) == STB_WEAK) info.weakImports.push_back(n);
      }
    }
    if (s.sh_type == SHT_DYNAMIC && inside(file, s.sh_offset, s.sh_size)) {
      for (uint64_t o = 0; o + sizeof(typename E::Dyn) <= s.sh_size; o += sizeof(typename E::Dyn)) {
        typename E::Dyn d;
        std::memcpy(&d, file.data() + s.sh_offset + o, sizeof d);
        // DT_NULL ends the dynamic table, even if the section has room for more entries.
        if (d.d_tag == DT_NULL) break;
        if (d.d_tag == DT_NEEDED)
          info.needed.push_back(text(file, strtab.sh_offset, strtab.sh_size, d.d_un.d_val));
      }
    }
  }
  std::sort(info.imports.begin(), info.imports.end());
  // describe searches this list with binary_search, which needs it sorted.
  std::sort(info.weakImports.begin(), info.weakImports.end());
  return true;
}

// A fixed text field as a string, without the padding.
template <size_t N>
std::string field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

// The ELF machine number of this build, chosen by the compiler's target. An unlisted target stops
// the build, as there would be no number to compare a plug-in with.
uint16_t ownMachine() {
#if defined(__mips__)
  return EM_MIPS;
#elif defined(__x86_64__)
  return EM_X86_64;
#elif defined(__aarch64__)
  return EM_AARCH64;
#elif defined(__i386__)
  return EM_386;
#elif defined(__arm__)
  return EM_ARM;
#else
#error "unknown machine"
#endif
}

// The width is needed beside the machine number: EM_MIPS, for one, stands for 32-bit and 64-bit
// files alike.
const int kOwnBits = sizeof(void *) * 8;

// The MIPS instruction sets a MIPS32 Release 2 CPU runs: the earlier ones
// are subsets of it.  A simulator built for Release 1 runs no Release 2
// file.
bool mipsArchRuns(uint32_t arch, int rev) {
  // rev is the release of the CPU in question: checkFile passes 2 for the receiver, check passes
  // this build's own. MIPS III to V and the 64-bit sets are refused with either.
  return arch == EF_MIPS_ARCH_1 || arch == EF_MIPS_ARCH_2 || arch == EF_MIPS_ARCH_32 ||
         (arch == EF_MIPS_ARCH_32R2 && rev >= 2);
}

#if defined(__mips__)
// This simulator's own instruction set release and float ABI.
int ownIsaRev() {
#if defined(__mips_isa_rev)
  return __mips_isa_rev;
#else
  // Without the macro the release counts as 0, so mipsArchRuns refuses Release 2 files.
  return 0;
#endif
}

bool ownSoftFloat() {
#if defined(__mips_soft_float)
  return true;
#else
  return false;
#endif
}
#endif

// Whether the text of field f ends inside it.
template <size_t N>
bool terminated(const char (&f)[N]) {
  // The NUL may be the last byte, so a text has at most N - 1 characters.
  return std::memchr(f, 0, N) != nullptr;
}

// The words are made to follow "is" in the message of checkFile. DYN has no case, as both callers
// deal with it first.
std::string typeName(uint16_t type) {
  switch (type) {
    case ET_REL:
      return "an object file (ELF type REL)";
    case ET_EXEC:
      return "a program (ELF type EXEC)";
    case ET_CORE:
      return "a core dump (ELF type CORE)";
    default:
      return "of ELF type " + std::to_string(type);
  }
}

}  // namespace

// On MIPS the set is read from the architecture field of the flags; other machines have no such
// field here and give their machine name.
std::string isaName(const Info &info) {
  if (info.machine != EM_MIPS) return machineName(info.machine);
  switch (info.flags & EF_MIPS_ARCH) {
    case EF_MIPS_ARCH_1:
      return "MIPS I";
    case EF_MIPS_ARCH_2:
      return "MIPS II";
    case EF_MIPS_ARCH_3:
      return "MIPS III";
    case EF_MIPS_ARCH_4:
      return "MIPS IV";
    case EF_MIPS_ARCH_5:
      return "MIPS V";
    case EF_MIPS_ARCH_32:
      return "MIPS32";
    case EF_MIPS_ARCH_64:
      return "MIPS64";
    case EF_MIPS_ARCH_32R2:
      return "MIPS32r2";
    case EF_MIPS_ARCH_64R2:
      return "MIPS64r2";
    case kMipsArch32R6:
      return "MIPS32r6";
    case kMipsArch64R6:
      return "MIPS64r6";
    default:
      // The field is the top four bits, so an unlisted 0xb0000000 is shown as 11.
      return "MIPS architecture " + std::to_string((info.flags & EF_MIPS_ARCH) >> 28);
  }
}

std::string floatAbiName(const Info &info) {
  if (info.machine != EM_MIPS) return "hard (the machine's only one)";
  switch (info.fpAbi) {
    // The file stores the ABI in an unsigned byte, so -1 cannot be mistaken for a value read from
    // it.
    case -1:
      return "not stated (no .MIPS.abiflags)";
    case Val_GNU_MIPS_ABI_FP_ANY:
      return "any (no floating point)";
    case Val_GNU_MIPS_ABI_FP_DOUBLE:
      return "hard (32-bit FPU registers)";
    case Val_GNU_MIPS_ABI_FP_SINGLE:
      return "hard (single precision only)";
    case Val_GNU_MIPS_ABI_FP_SOFT:
      return "soft";
    case Val_GNU_MIPS_ABI_FP_XX:
      return "hard (either FPU register width)";
    case Val_GNU_MIPS_ABI_FP_64:
      return "hard (64-bit FPU registers)";
    case Val_GNU_MIPS_ABI_FP_64A:
      return "hard (64-bit FPU registers, odd singles unused)";
    default:
      return "unknown (" + std::to_string(info.fpAbi) + ")";
  }
}

std::string machineName(uint16_t machine) {
  switch (machine) {
    case EM_MIPS:
      return "MIPS";
    case EM_X86_64:
      return "x86-64";
    case EM_AARCH64:
      return "AArch64";
    case EM_386:
      return "x86";
    case EM_ARM:
      return "ARM";
    default:
      return "machine " + std::to_string(machine);
  }
}

// Reads what a file says about itself without judging whether it can run; that is left to
// checkFile and check. When it fails, info may still hold the machine and word size, and check
// relies on that.
bool read(const std::string &path, Info &info, std::string &error) {
  info = Info();
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // With EI_NIDENT bytes present, the class and data bytes can be indexed below.
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
    error = path + " is no plug-in file (no ELF header)";
    return false;
  }
  // Refused before any larger field is read, because the structures are copied without swapping
  // bytes.
  if (file[EI_DATA] != ELFDATA2LSB) {
    error = path + " is a big-endian file; the receiver is little-endian";
    return false;
  }
  bool ok;
  std::string why;
  // The machine is at bytes 18 and 19 in both classes, low byte first: 08 00 gives 8, EM_MIPS.
  // Taking it here makes it known even when the rest of the header is cut off.
  if (file.size() >= 20)
    info.machine = (uint16_t)((unsigned char)file[18] | (unsigned char)file[19] << 8);
  // The size test is what parse needs for its first copy. bits is set before the call, so it
  // survives a failure there.
  if (file[EI_CLASS] == ELFCLASS32 && file.size() >= sizeof(Elf32_Ehdr)) {
    info.bits = 32;
    ok = parse<Elf32>(file, info, why);
  } else if (file[EI_CLASS] == ELFCLASS64 && file.size() >= sizeof(Elf64_Ehdr)) {
    info.bits = 64;
    ok = parse<Elf64>(file, info, why);
  } else {
    ok = false;
    why = "its ELF header is damaged";
  }
  if (!ok) error = path + ": " + why;
  return ok;
}

namespace {

// Compares the file with this build. The machine goes first, so a file that differs in both is
// reported by its machine.
bool checkMachine(const Info &info, const std::string &path, std::string &error) {
  if (info.machine != ownMachine()) {
    error = path + " is built for " + machineName(info.machine) + ", this receiver runs " +
            machineName(ownMachine()) + " plug-ins";
    return false;
  }
  if (info.bits != kOwnBits) {
    error = path + " is a " + std::to_string(info.bits) + "-bit file, this receiver runs " +
            std::to_string(kOwnBits) + "-bit plug-ins";
    return false;
  }
  return true;
}

}  // namespace

// The same two conditions as checkMachine, without a message; instruction set and float ABI are
// not looked at.
bool runsHere(const Info &info) { return info.machine == ownMachine() && info.bits == kOwnBits; }

// Judges the file by the receiver's rules and not by this build, so a MIPS plug-in can be checked
// on a PC too. The first rule broken sets error, and the later ones are not tried.
bool checkFile(const Info &info, const std::string &path, std::string &error) {
  if (info.type != ET_DYN) {
    error = path + " is " + typeName(info.type) + ", not a plug-in (a shared object, type DYN)";
    return false;
  }
  if (info.machine == EM_MIPS) {
    // A MIPS32 receiver: the o32 ABI, an instruction set up to MIPS32r2
    // and a float ABI of 32-bit FPU registers, or none at all.
    const uint32_t arch = info.flags & EF_MIPS_ARCH;
    // The 2 is the receiver's release; check repeats the test with the release of the running
    // build.
    if (!mipsArchRuns(arch, 2)) {
      error = path + " is built for " + isaName(info) + ", the receiver runs MIPS32 and MIPS32r2";
      return false;
    }
    // ABI2 marks the n32 ABI, whose files are 32-bit as well, so the word size does not tell them
    // apart. In the ABI field 0 and 0x1000 pass, and 0x2000 is refused.
    if ((info.flags & EF_MIPS_ABI2) ||
        ((info.flags & kMipsAbiMask) != 0 && (info.flags & kMipsAbiMask) != kMipsAbiO32)) {
      error = path + " is not built for the o32 ABI";
      return false;
    }
    const int fp = info.fpAbi;
    // A file without ABI flags has -1 here and is refused too, with "not stated" in the message.
    if (fp != Val_GNU_MIPS_ABI_FP_ANY && fp != Val_GNU_MIPS_ABI_FP_DOUBLE &&
        fp != Val_GNU_MIPS_ABI_FP_SOFT && fp != Val_GNU_MIPS_ABI_FP_XX) {
      error = path + " has the float ABI " + floatAbiName(info) +
              ", the receiver runs hard float with 32-bit FPU registers or soft float";
      return false;
    }
  }
  if (!info.hasIdentity) {
    error = path + " carries no plug-in identity (no section " TAP_IDENTITY_SECTION ")";
    return false;
  }
  const TapIdentity &id = info.identity;
  if (std::memcmp(id.magic, TAP_IDENTITY_MAGIC, sizeof id.magic) != 0) {
    error = path + " has the magic \"" + field(id.magic) + "\", not \"" TAP_IDENTITY_MAGIC "\"";
    return false;
  }
  // Checked before the texts, because their places in the structure hold only for this layout.
  if (id.layout != TAP_IDENTITY_LAYOUT) {
    error = path + " has an identity of layout " + std::to_string(id.layout) + ", not " +
            std::to_string(TAP_IDENTITY_LAYOUT);
    return false;
  }
  // All four fields are tested here, but the loop reports the first one that fails.
  const struct {
    bool ok;
    const char *what;
  } texts[] = {{terminated(id.name), "program name"},
               {terminated(id.author), "author"},
               {terminated(id.description), "description"},
               {terminated(id.buildDate), "build date"}};
  for (const auto &t : texts) {
    if (t.ok) continue;
    error = path + ": the " + t.what + " of its identity does not end inside its field (no NUL)";
    return false;
  }
  return true;
}

// Decides whether this build can load the file: reading, machine, receiver rules and, on MIPS, the
// build's own limits, in that order.
bool check(const std::string &path, std::string &error) {
  Info info;
  std::string why;
  bool readable = read(path, info, why);
  // Machine and word size come from the ELF header alone, so they are
  // named even when the rest of a foreign file cannot be read as ours.
  if (info.bits == 0 || (!readable && info.machine == ownMachine() && info.bits == kOwnBits)) {
    error = why;
    return false;
  }
  if (!checkMachine(info, path, error)) return false;
  if (!checkFile(info, path, error)) return false;
#if defined(__mips__)
  // Can be stricter than checkFile: a Release 1 build refuses a MIPS32r2 file that checkFile has
  // just accepted.
  if (!mipsArchRuns(info.flags & EF_MIPS_ARCH, ownIsaRev())) {
    error = path + " is built for " + isaName(info) + ", this receiver runs MIPS32";
    return false;
  }
  const int fp = info.fpAbi;
  // ANY fits both kinds. Otherwise the file must be soft exactly when this build is: a soft file
  // on a hard-float build gives true against false and is refused.
  if (fp != Val_GNU_MIPS_ABI_FP_ANY && (fp == Val_GNU_MIPS_ABI_FP_SOFT) != ownSoftFloat()) {
    // The two kinds differ at this point, so the file's is named as the opposite of the build's.
    error = path + " is built for " + (ownSoftFloat() ? "hard" : "soft") +
            " float, this receiver runs " + (ownSoftFloat() ? "soft" : "hard") + "-float plug-ins";
    return false;
  }
#endif
  return true;
}

// Prints what read found and checks nothing, so it also serves for a file that cannot run here.
// info must come from read, which leaves weakImports sorted.
std::string describe(const Info &info, const std::string &path) {
  std::ostringstream o;
  o << "file:        " << path << "\n"
    << "machine:     " << machineName(info.machine) << ", " << info.bits << "-bit, little-endian\n"
    << "type:        " << (info.type == ET_DYN ? "shared object" : typeName(info.type)) << "\n"
    << "isa:         " << isaName(info) << "\n"
    << "float abi:   " << floatAbiName(info) << "\n"
    << "build id:    " << (info.buildId.empty() ? "none" : info.buildId) << "\n";
  if (info.hasIdentity) {
    const TapIdentity &id = info.identity;
    char appId[16];
    // "0x", eight digits and the NUL take 11 of the 16 bytes.
    std::snprintf(appId, sizeof appId, "0x%08X", (unsigned)id.appId);
    o << "magic:       " << field(id.magic) << "\n"
      << "layout:      " << id.layout << "\n"
      << "program:     " << field(id.name) << "\n"
      << "author:      " << field(id.author) << "\n"
      << "description: " << field(id.description) << "\n"
      << "build date:  " << field(id.buildDate) << "\n"
      << "app id:      " << appId << "\n";
  } else {
    o << "identity:    none\n";
  }
  o << "libraries:  ";
  // Each name brings its own leading space, so the label before it ends without one.
  for (const std::string &n : info.needed) o << " " << n;
  o << (info.needed.empty() ? " none\n" : "\n");
  o << "imports:     " << info.imports.size() << "\n";
  for (const std::string &n : info.imports) {
    bool weak = std::binary_search(info.weakImports.begin(), info.weakImports.end(), n);
    o << "  " << n << (weak ? " (weak)" : "") << "\n";
  }
  return o.str();
}

}  // namespace sim::tapfile
