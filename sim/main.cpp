// kinolane-sim: the receiver's firmware on a PC.  Loads the plug-in, calls
// TAP_Main, and runs a script in virtual time or the web remote.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

#include "sim/core.h"
#include "sim/demodisk.h"
#include "sim/firmware.h"
#include "sim/pair.h"
#include "sim/player.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "sim/shell.h"
#include "sim/tapfile.h"
#include "sim/web.h"

#ifndef KINOLANE_TAP_NAME
// Used only when --tap is not given, and then looked up in the simulator's own folder; a build may
// define another name beforehand.
#define KINOLANE_TAP_NAME "kinolane.so"
#endif

namespace {

const std::string kDefaultAddress =
    std::string(sim::web::kDefaultHost) + ":" + std::to_string(sim::web::kDefaultPort);
const char kPairDisks[] = "pair-disks";  // the folder of both disks of --pair

// The usage text, with the defaults of sim::Options and of the web remote.
std::string usageText() {
  const sim::Options d;
  const std::string port = std::to_string(sim::web::kDefaultPort);
  return std::string("usage:\n") +
         "  kinolane-sim [OPTIONS] --script FILE     run a scenario in virtual time, then exit "
         "(\"-\" reads standard input)\n"
         "  kinolane-sim [OPTIONS] --web [ADDR:]PORT interactive remote in the browser (default " +
         kDefaultAddress + ")\n" +
         "  kinolane-sim [OPTIONS] --pair [PORT]     two linked receivers A and B, remotes on " +
         sim::web::kDefaultHost + ":PORT\n" +
         "                                           and PORT+1 (default " + port +
         "), both in one page at /pair\n"
         "  kinolane-sim --make-demo-disk DIR        write the demo disk and exit\n"
         "  kinolane-sim --tap-info FILE             print a plug-in file's identity and imports\n"
         "  kinolane-sim --help\n"
         "options:\n"
         "  --disk DIR      the receiver's disk (default ./" +
         d.disk + ", written when missing);\n" +
         "                  with --pair the folder of both disks, DIR/A and DIR/B (default\n"
         "                  ./" +
         kPairDisks + ")\n" + "  --tap FILE      the plug-in to load (default " +
         KINOLANE_TAP_NAME + " beside the simulator)\n" +
         "  --lang en|de    the menu language (default " + d.lang + ")\n" +
         "  --model NAME    the receiver's model name (default " + d.model + ")\n" +
         "  --slots 2|4     number of recording slots (default " + std::to_string(d.slots) + ")\n" +
         "  --pin NNNN      the parental PIN (default " + std::to_string(d.pin) + ")\n" +
         "  --fail-alloc N  the N-th and every later memory request of the plug-in fails\n"
         "  --fail-io N     the N-th and every later disk operation of the plug-in fails (open,\n"
         "                  create, read, write, seek, rename, delete, find, folder change)\n"
         "  --disk-size BYTES  the disk is full beyond that many bytes of file data (default:\n"
         "                  the PC's disk; the demo disk, without --disk, and the disks of\n"
         "                  --pair: " +
         std::to_string(sim::kDemoDiskSize >> 30) + " GB, " + std::to_string(sim::kDemoDiskSize) +
         ")\n" +
         "  --power-loss N  the power fails inside the plug-in's N-th write: part of it is\n"
         "                  written, then the simulator ends at once with exit status 3\n"
         "  --counts FILE   at the end writes how many memory requests, disk operations and\n"
         "                  writes the plug-in made: {\"alloc\": A, \"io\": I, \"write\": W}\n"
         "  --time 'YYYY-MM-DD HH:MM'  the local time at start (default: now)\n"
         "  --shell-log FILE  what the receiver's shell commands print goes to the end of FILE\n"
         "                  (default: this terminal; with --pair always DIR/A-shell.log and\n"
         "                  DIR/B-shell.log)\n";
}

int usage(const std::string &why) {
  std::cerr << "kinolane-sim: " << why << "\n" << usageText();
  return 2;
}

// Resolves the running executable through /proc, so the working directory does not matter:
// /opt/sim/kinolane-sim and "kinolane.so" give /opt/sim/kinolane.so. If the link cannot be read,
// the bare name comes back.
std::string besideSelf(const std::string &name) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return name;
  // readlink writes no terminating zero; the size passed to it leaves one byte free for this.
  buf[n] = 0;
  std::string self = buf;
  return self.substr(0, self.rfind('/') + 1) + name;
}

// stat follows symbolic links, so a link to a folder counts as one; a missing path gives false.
bool isFolder(const std::string &p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether dir can be the disk (or the pair's folder of disks): true when it
// is a folder, or when it is missing (*missing then set) and its parent is
// a folder to make it in; false with the reason otherwise.
bool usableDiskFolder(const std::string &dir, bool &missing, std::string &why) {
  struct stat st;
  missing = false;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    why = dir + " is not a folder";
    return false;
  }
  if (errno != ENOENT) {
    why = dir + ": " + std::strerror(errno);
    return false;
  }
  std::string parent = dir;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (!isFolder(parent)) {
    why = dir + " cannot be made: the folder " + parent + " does not exist";
    return false;
  }
  missing = true;
  return true;
}

// Readies the disk of --script and --web: the default disk is written with
// the demo content when it does not exist; a folder named with --disk is
// made as an empty disk.  Both are said on standard output, a disk the
// plug-in cannot write to on standard error.  false with the reason on
// standard error when the folder cannot be the disk.
bool readyDisk(const std::string &disk, bool diskGiven) {
  bool missing = false;
  std::string why;
  if (!usableDiskFolder(disk, missing, why)) {
    std::cerr << "kinolane-sim: --disk " << why << "\n";
    return false;
  }
  if (missing && !diskGiven) {
    if (!sim::demodisk::write(disk, why)) {
      std::cerr << "kinolane-sim: " << why << "\n";
      return false;
    }
    std::cout << "kinolane-sim: demo disk written to " << disk << std::endl;
  } else if (missing) {
    if (::mkdir(disk.c_str(), 0755) != 0) {
      std::cerr << "kinolane-sim: --disk cannot make " << disk << ": " << std::strerror(errno)
                << "\n";
      return false;
    }
    std::cout << "kinolane-sim: " << disk << " made as an empty disk (--make-demo-disk " << disk
              << " writes the demo disk)" << std::endl;
  }
  if (::access(disk.c_str(), W_OK) != 0)
    std::cerr << "kinolane-sim: the disk " << disk
              << " is read-only: the plug-in can keep no list, options or thumbnails, and "
                 "delete and move nothing\n";
  return true;
}

bool parseTime(const std::string &s, time_t &t) {
  struct tm tm = {};
  if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min) != 5)
    return false;
  // struct tm counts years from 1900 and months from 0: "2024-03-05 20:15" becomes year 124, month
  // 2.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // Lets mktime work out whether daylight saving applies on that date; 0 would shift summer times
  // by an hour.
  tm.tm_isdst = -1;
  t = std::mktime(&tm);
  return t != (time_t)-1;
}

bool writeCounts(const std::string &file) {
  std::ofstream out(file);
  const sim::Receiver &r = sim::rx();
  out << "{\"alloc\": " << r.allocCount << ", \"io\": " << r.ioCount
      << ", \"write\": " << r.writeCount << "}\n";
  // Buffered output may fail only when flushed, so the stream is tested after that; a file that
  // could not be opened also ends up as false here.
  return static_cast<bool>(out.flush());
}

// --tap-info: any plug-in file, for this machine or another; 1 when it
// cannot be read or a loader would refuse it: the receiver's for a file of
// another machine, this simulator's for one of its own.
int tapInfo(const std::string &path) {
  sim::tapfile::Info info;
  std::string error;
  if (!sim::tapfile::read(path, info, error)) {
    std::cerr << "kinolane-sim: " << error << "\n";
    return 1;
  }
  std::cout << sim::tapfile::describe(info, path);
  bool loads = sim::tapfile::runsHere(info) ? sim::tapfile::check(path, error)
                                            : sim::tapfile::checkFile(info, path, error);
  if (!loads) std::cerr << "kinolane-sim: refused: " << error << "\n";
  return loads ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  sim::Options opt;
  std::string scriptFile, web, demoDir, countsFile, pair, shellLog;
  bool paired = false;
  bool diskGiven = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](std::string &out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto number = [&](long &out) {
      std::string s;
      if (!value(s)) return false;
      char *end = nullptr;
      out = std::strtol(s.c_str(), &end, 10);
      return !s.empty() && *end == 0;
    };
    long n = 0;
    std::string s;
    if (a == "--help" || a == "-h") {
      std::cout << usageText() << sim::script::help();
      return 0;
    } else if (a == "--script") {
      if (!value(scriptFile)) return usage("--script needs a file");
    } else if (a == "--web") {
      // The address may be left out: the default one is loopback.
      web = i + 1 < argc && argv[i + 1][0] != '-' ? argv[++i] : kDefaultAddress;
    } else if (a == "--pair") {
      paired = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') pair = argv[++i];
    } else if (a == "--make-demo-disk") {
      if (!value(demoDir)) return usage("--make-demo-disk needs a folder");
    } else if (a == "--tap-info") {
      if (!value(s)) return usage("--tap-info needs a file");
      return tapInfo(s);
    } else if (a == "--disk") {
      if (!value(opt.disk)) return usage("--disk needs a folder");
      diskGiven = true;
    } else if (a == "--tap") {
      if (!value(opt.tap)) return usage("--tap needs a file");
    } else if (a == "--lang") {
      if (!value(opt.lang) || (opt.lang != "en" && opt.lang != "de"))
        return usage("--lang is en or de");
    } else if (a == "--model") {
      if (!value(opt.model)) return usage("--model needs a name");
    } else if (a == "--slots") {
      if (!number(n) || (n != 2 && n != 4)) return usage("--slots is 2 or 4");
      opt.slots = (int)n;
    } else if (a == "--pin") {
      if (!value(s) || s.size() != 4 || s.find_first_not_of("0123456789") != std::string::npos)
        return usage("--pin is four digits");
      opt.pin = std::stoi(s);
    } else if (a == "--fail-alloc") {
      if (!number(n) || n < 0) return usage("--fail-alloc is a count");
      opt.failAlloc = n;
    } else if (a == "--fail-io" || a == "--power-loss") {
      if (!number(n) || n < 0) return usage(a + " is a count");
      (a == "--fail-io" ? opt.failIo : opt.powerLoss) = n;
    } else if (a == "--disk-size") {
      // Bytes beyond what a 32-bit long holds, on the receiver's CPU too.
      char *end = nullptr;
      long long bytes = value(s) ? std::strtoll(s.c_str(), &end, 10) : 0;
      if (s.empty() || !end || *end || bytes <= 0) return usage("--disk-size is a number of bytes");
      opt.diskSize = bytes;
    } else if (a == "--shell-log") {
      if (!value(shellLog)) return usage("--shell-log needs a file");
    } else if (a == "--counts") {
      if (!value(countsFile)) return usage("--counts needs a file");
    } else if (a == "--time") {
      time_t t;
      if (!value(s) || !parseTime(s, t)) return usage("--time is 'YYYY-MM-DD HH:MM'");
      sim::firmware::setEpoch(t);
    } else {
      return usage("unknown option " + a);
    }
  }

  std::string error;
  if (!demoDir.empty()) {
    if (!sim::demodisk::write(demoDir, error)) {
      std::cerr << "kinolane-sim: " << error << "\n";
      return 1;
    }
    std::cout << "demo disk written to " << demoDir << "\n";
    return 0;
  }
  if (paired && (!scriptFile.empty() || !web.empty()))
    return usage("--pair excludes --script and --web");
  if (paired && !shellLog.empty()) return usage("--pair excludes --shell-log");
  if (opt.tap.empty()) opt.tap = besideSelf(KINOLANE_TAP_NAME);
  // The demo disk, and the pair's demo disks, are a receiver's disk of
  // their own size; a folder of the user's is the PC's disk.
  if ((paired || !diskGiven) && opt.diskSize == 0) opt.diskSize = sim::kDemoDiskSize;
  if (paired) {
    const std::string folder = diskGiven ? opt.disk : kPairDisks;
    bool missing = false;
    if (!usableDiskFolder(folder, missing, error)) {
      std::cerr << "kinolane-sim: --disk " << error << "\n";
      return 2;
    }
    return sim::pair::run(opt, pair, folder);
  }
  if (scriptFile.empty() && web.empty()) return usage("--script, --web or --pair is needed");
  if (!scriptFile.empty() && !web.empty()) return usage("--script and --web exclude each other");

  if (!readyDisk(opt.disk, diskGiven)) return 2;
  sim::demodisk::refreshLinkToolsOrWarn(opt.disk);

  // The script is opened before anything runs so that a missing file is a
  // usage error, not a half-run scenario.
  std::ifstream file;
  std::istream *in = &std::cin;
  std::string name = "-";
  if (!scriptFile.empty() && scriptFile != "-") {
    file.open(scriptFile);
    if (!file) {
      std::cerr << scriptFile << ":0: cannot open the script\n";
      return 2;
    }
    in = &file;
    name = scriptFile;
  }

  if (!shellLog.empty() && !sim::shell::logTo(shellLog, error)) {
    std::cerr << "kinolane-sim: " << error << "\n";
    return 2;
  }
  sim::reset(opt);
  if (!sim::runtime::load(opt.tap, error)) {
    std::cerr << "kinolane-sim: cannot load the plug-in: " << error << "\n";
    return 1;
  }
  int r = sim::runtime::start();
  if (r != 1) {
    std::cerr << "kinolane-sim: TAP_Main returned " << r << "\n";
    sim::runtime::unload();
    return 1;
  }
  int status;
  if (!web.empty()) {
    status = sim::web::serve(web);
  } else {
    status = sim::script::run(*in, name);
  }
  sim::runtime::unload();
  if (!countsFile.empty() && !writeCounts(countsFile))
    std::cerr << "kinolane-sim: cannot write " << countsFile << "\n";
  return status;
}
