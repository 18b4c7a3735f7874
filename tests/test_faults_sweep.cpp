// Fault sweeps: each main scenario of the receiver runs with every fault
// point it has (each memory request, each disk operation, each write as
// the moment of a power cut), and on a disk that is full, each time on a
// fresh disk, and then the receiver starts again without faults.  Neither
// run may crash, hang or raise a sanitizer report, and afterwards every
// file of the plug-in holds one of the contents it had in a run without
// faults (or none where it had none), and every file on the disk that a run
// without faults keeps is still there.
//
// A run disk is a copy of the scenario's master disk in which every file
// outside /ProgramFiles is a hard link to the master's, so that the
// recordings keep the inodes that the quick-start list names; the plug-in
// writes only under /ProgramFiles, which is copied.
//
// The contents a file may have are gathered from runs without faults made
// inside a child of the test process, which looks at the settings folder
// between events: the scenario itself, a restart after it, and a restart on
// the untouched disk.  The faulty runs are the simulator program with its
// fault options, bounded in time by an alarm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/demodisk.h"
#include "sim/firmware.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/listfile.h"
#include "support/options.h"
#include "support/tmpdir.h"

namespace {

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::TempDir;
using kltest::writeFile;

const char kTime[] = "2026-05-01 20:00";
const char kSettings[] = "/ProgramFiles/Settings";
const char kKinolane[] = "/ProgramFiles/Settings/Kinolane";
const unsigned kRunSeconds = 60;  // a run still going after this has hung
const size_t kReportedProblems = 12;

// Lines of a script that are this comment let the receiver's shell finish
// in real time what it runs in the background before the next line is read.
const char kSettle[] = "# settle";

// The start after a run: a few seconds of the receiver, the quick-start
// list opened and closed.
const char kRestart[] = "wait 2s\nkey WhiteLong\nwait 2s\nkey Exit\nwait 1s\nexit\n";

// ---- Disks -----------------------------------------------------------------------

bool under(const std::string &diskPath, const std::string &folder) {
  return diskPath.compare(0, folder.size(), folder) == 0 &&
         (diskPath.size() == folder.size() || diskPath[folder.size()] == '/');
}

// Copies the master disk: folders made, files under /ProgramFiles copied,
// every other file hard-linked.
void cloneDisk(const std::string &master, const std::string &dest) {
  fs::create_directories(dest);
  for (const auto &e : fs::recursive_directory_iterator(master)) {
    std::string rel = e.path().string().substr(master.size());
    if (e.is_directory())
      fs::create_directories(dest + rel);
    else if (under(rel, "/ProgramFiles"))
      fs::copy_file(e.path(), dest + rel);
    else
      fs::create_hard_link(e.path(), dest + rel);
  }
}

// What a disk holds: the content of every file of the settings folder, and
// the inode of every other file.
struct State {
  std::map<std::string, std::string> settings;  // disk path -> content
  std::map<std::string, ino_t> media;           // disk path -> inode
  std::set<ino_t> inodes() const {
    std::set<ino_t> out;
    for (const auto &kv : media) out.insert(kv.second);
    return out;
  }
  std::string key() const {
    std::ostringstream o;
    for (const auto &kv : settings) o << kv.first << '\0' << kv.second.size() << '\0' << kv.second;
    for (const auto &kv : media) o << kv.first << '\0' << kv.second << '\0';
    return o.str();
  }
};

// A file's content as runs compare it: the first word of a picture file
// is the address its pixels had in memory, which differs from run to run.
std::string comparable(const std::string &diskPath, std::string content) {
  if (under(diskPath, std::string(kKinolane) + "/Thumbs") && content.size() >= 4)
    content.replace(0, 4, 4, '\0');
  return content;
}

State stateOf(const std::string &disk) {
  State s;
  for (const auto &e : fs::recursive_directory_iterator(disk)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string rel = e.path().string().substr(disk.size());
    if (under(rel, kSettings))
      s.settings[rel] = comparable(rel, readFile(e.path()));
    else
      s.media[rel] = st.st_ino;
  }
  return s;
}

// The files in which two states differ, with their sizes.
std::string differences(const State &a, const State &b) {
  std::set<std::string> paths;
  for (const auto &kv : a.settings) paths.insert(kv.first);
  for (const auto &kv : b.settings) paths.insert(kv.first);
  std::string out;
  for (const std::string &p : paths) {
    auto x = a.settings.find(p), y = b.settings.find(p);
    if (x != a.settings.end() && y != b.settings.end() && x->second == y->second) continue;
    out += p + ": " + (x == a.settings.end() ? "absent" : std::to_string(x->second.size())) +
           " / " + (y == b.settings.end() ? "absent" : std::to_string(y->second.size())) + "\n";
  }
  return out;
}

// ---- Master disks ----------------------------------------------------------------

struct DiskPlan {
  bool settings = true;  // false: a first start
  bool peer = false;     // the link settings name a peer
  bool moved = false;    // a recording of the list has moved to another folder
  bool fifty = false;    // /DataFiles/Archiv holds 50 recordings
};

// The part of the demo disk that the scenarios use: every fault point costs
// a run, and every file adds to the points.
const char *const kDemoFiles[] = {
    "/DataFiles/Das Wetter.rec",
    "/DataFiles/Das Wetter.rec.inf",
    "/DataFiles/Das Wetter.rec.nav",
    "/DataFiles/Tagesschau.rec",
    "/DataFiles/Tagesschau.rec.inf",
    "/DataFiles/Movies/2012/Metropolis.rec",
    "/DataFiles/Movies/2012/Metropolis.rec.inf",
    "/DataFiles/Movies/2012/Nosferatu (DEC).rec",
    "/DataFiles/Movies/2012/Nosferatu (DEC).rec.inf",
    "/MP3Files/Morning Coffee.mp3",
    "/MP3Files/Klassik/Kleine Nachtmusik.mp3",
    "/MediaFiles/Film1.avi",
    "/ProgramFiles/busybox",
    "/ProgramFiles/wget",
};

void buildMaster(const std::string &dir, const DiskPlan &plan) {
  std::string error, demo = dir + ".demo";
  ASSERT_TRUE(sim::demodisk::write(demo, error)) << error;
  // Linked, not copied: the recordings are sparse.
  for (const char *f : kDemoFiles) {
    fs::create_directories(fs::path(dir + f).parent_path());
    fs::create_hard_link(demo + f, dir + f);
  }
  fs::create_directories(dir + "/DataFiles/Kinder");
  fs::remove_all(demo);
  if (plan.fifty) {
    fs::create_directories(dir + "/DataFiles/Archiv");
    for (int i = 1; i <= 50; i++) {
      char name[64];
      std::snprintf(name, sizeof name, "/DataFiles/Archiv/Folge %02d.rec", i);
      ASSERT_TRUE(writeFile(dir + name, ""));
      ASSERT_EQ(::truncate((dir + name).c_str(), 9024LL * (1000 + i)), 0);
    }
  }
  if (!plan.settings) return;
  std::string settings = dir + kKinolane;
  fs::create_directories(settings + "/Thumbs");
  fs::create_directories(settings + "/External");
  // The options of a first start, sorted by name and without the question
  // on Stop, so that the views have a known order and Stop takes a picture.
  OptionsFile o = kltest::firstStartOptions();
  o.deletedialog = 0;
  o.sortbydate = 0;
  ASSERT_TRUE(writeFile(settings + "/Kinolane.ini", std::string((const char *)&o, sizeof o)));
  ASSERT_TRUE(writeFile(settings + "/Duplink.ini",
                        std::string("IP-Address=") + (plan.peer ? "127.0.0.2" : "") +
                            "\r\nBuffer in MB=50\r\nBlaster IP-Address=\r\nBlaster "
                            "Remotecode=5\r\n"));
  // Alpha, Bravo, Charlie: Bravo is listed in /DataFiles while it lies two
  // folders deeper when `moved` is set.
  ListEntry alpha = kltest::listRecord(dir, "/DataFiles/Das Wetter.rec", PLAYMODE_PLAYING, 700, 0);
  ListEntry bravo =
      kltest::listRecord(dir, "/DataFiles/Movies/2012/Metropolis.rec", PLAYMODE_PLAYING, 900, 0);
  ListEntry charlie = kltest::listRecord(dir, "/DataFiles/Tagesschau.rec", PLAYMODE_PLAYING, 0, 0);
  for (ListEntry *e : {&alpha, &bravo, &charlie}) {
    ASSERT_NE(e->inode, 0);
    e->totalBlocks = (int32_t)(e->size / 9024);
  }
  if (plan.moved) std::snprintf(bravo.folder, sizeof bravo.folder, "/DataFiles");
  ASSERT_TRUE(kltest::writeListFile(settings, {alpha, bravo, charlie}));
}

// ---- Running the receiver ---------------------------------------------------------

struct SimRun {
  int status = -1;  // exit status; -1 when it ended by a signal
  int signal = 0;
  std::string err;
};

std::string sanitizerReport(const std::string &err) {
  for (const char *mark : {"Sanitizer", "runtime error:"}) {
    size_t at = err.find(mark);
    if (at != std::string::npos) return err.substr(err.rfind('\n', at) + 1, 200);
  }
  return "";
}

// The script with its "@STATUS@" naming scratch/status.json.
std::string withStatus(std::string script, const std::string &scratch) {
  for (size_t at; (at = script.find("@STATUS@")) != std::string::npos;)
    script.replace(at, 8, scratch + "/status.json");
  return script;
}

// Runs the simulator on disk with the script on its standard input and
// the extra options.
SimRun runSim(const std::string &disk, const std::string &scratch, std::string script,
              const std::vector<std::string> &extra) {
  script = withStatus(script, scratch);
  std::vector<std::string> argv = {KINOLANE_SIM, "--disk", disk, "--script", "-", "--time", kTime};
  argv.insert(argv.end(), extra.begin(), extra.end());
  std::string errFile = scratch + "/err";
  int in[2];
  if (::pipe(in) != 0) return SimRun();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::close(in[0]);
    ::close(in[1]);
    int out = ::open("/dev/null", O_WRONLY);
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    ::alarm(kRunSeconds);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    line += "\n";
    if (::write(in[1], line.data(), line.size()) < 0) break;  // the receiver has ended
    if (line == std::string(kSettle) + "\n") ::usleep(30000);
  }
  ::close(in[1]);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  SimRun r;
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  r.err = readFile(errFile);
  return r;
}

// The contents each file of the settings folder had at any moment between
// the plug-in's events; "" stands for an absent file.
const std::string kAbsent = "\x01(absent)";
using Versions = std::map<std::string, std::set<std::string>>;

// Runs a script inside a child of this process, as the simulator program
// would, and adds to versions what the settings folder held before the
// start, after every tick and script line, and at the end.
void gatherVersions(const std::string &disk, const std::string &script, Versions &versions) {
  std::string out = disk + ".versions";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(kRunSeconds);
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    std::map<std::string, std::pair<struct stat, std::string>> seen;
    std::map<std::string, std::set<std::string>> found;
    std::set<std::string> initial;
    bool first = true;
    auto look = [&] {
      std::set<std::string> now;
      std::error_code ec;
      for (fs::recursive_directory_iterator it(disk + kSettings, ec), end; !ec && it != end;
           it.increment(ec)) {
        if (!it->is_regular_file() || it->is_symlink()) continue;
        std::string path = it->path().string();
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) continue;
        std::string rel = path.substr(disk.size());
        now.insert(rel);
        auto old = seen.find(rel);
        if (old != seen.end() && old->second.first.st_ino == st.st_ino &&
            old->second.first.st_size == st.st_size &&
            old->second.first.st_ctim.tv_nsec == st.st_ctim.tv_nsec &&
            old->second.first.st_ctim.tv_sec == st.st_ctim.tv_sec)
          continue;
        seen[rel] = {st, comparable(rel, readFile(path))};
        found[rel].insert(seen[rel].second);
      }
      for (auto &kv : found)
        if (!now.count(kv.first)) kv.second.insert(kAbsent);
      if (first) initial = now;
      first = false;
    };
    look();
    sim::Options opt;
    opt.disk = disk;
    struct tm tm = {};
    std::sscanf(kTime, "%d-%d-%d %d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                &tm.tm_min);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    sim::firmware::setEpoch(std::mktime(&tm));
    sim::reset(opt);
    sim::onTick(look);
    std::string error;
    if (!sim::runtime::load(KINOLANE_PLUGIN, error) || sim::runtime::start() != 1) ::_exit(1);
    std::istringstream lines(withStatus(script, disk + ".scratch"));
    fs::create_directories(disk + ".scratch");
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      bool ended = false;
      if (!sim::script::runLine(line, error, ended)) ::_exit(2);
      look();
      if (ended) break;
    }
    sim::runtime::unload();
    look();
    for (auto &kv : found)
      if (!initial.count(kv.first)) kv.second.insert(kAbsent);
    std::ofstream f(out, std::ios::binary);
    for (const auto &kv : found)
      for (const std::string &c : kv.second)
        f << kv.first.size() << ' ' << c.size() << '\n' << kv.first << c;
    f.close();
    ::_exit(f ? 0 : 3);
  }
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "reference run of " << script;
  std::ifstream f(out, std::ios::binary);
  size_t pathLen, len;
  while (f >> pathLen >> len && f.get() == '\n') {
    std::string path(pathLen, '\0'), content(len, '\0');
    f.read(&path[0], (std::streamsize)pathLen);
    f.read(&content[0], (std::streamsize)len);
    versions[path].insert(content);
  }
  fs::remove(out);
  fs::remove_all(disk + ".scratch");
}

// ---- Scenarios -------------------------------------------------------------------

struct Scenario {
  const char *name;
  DiskPlan disk;
  const char *script;  // may write status.json through "@STATUS@"
  // What the run without faults must have done, so that the sweep tests
  // the scenario it names: checked on its end state and its status JSON.
  std::function<void(const State &before, const State &after, const nlohmann::json &status)> did;
};

const std::string kList = std::string(kKinolane) + "/" LIST_FILE;
const std::string kOptions = std::string(kKinolane) + "/Kinolane.ini";
const std::string kIndex = std::string(kKinolane) + "/DataFiles.idx";
const std::string kChecksum = std::string(kKinolane) + "/DataFiles.crc";

bool showsText(const nlohmann::json &status, const std::string &text) {
  for (const auto &t : status["texts"])
    if (t["text"] == text) return true;
  return false;
}

const Scenario kScenarios[] = {
    {"FirstStart",
     {false},
     "wait 3s\nexit\n",
     [](const State &, const State &after, const nlohmann::json &) {
       EXPECT_EQ(after.settings.at(kList).size(), (size_t)LIST_FILE_SIZE);
       EXPECT_EQ(after.settings.count(kOptions), 1u);
     }},
    {"PeerConfigured",
     {true, true},
     "wait 3s\nexit\n",
     [](const State &, const State &after, const nlohmann::json &) {
       EXPECT_EQ(after.settings.count(kIndex), 1u);
       EXPECT_EQ(after.settings.count(kChecksum), 1u);
     }},
    {"ListWithAMovedItem",
     {true, false, true},
     "wait 1s\nkey WhiteLong\nwait 2s\nstatus @STATUS@\nkey Exit\nwait 1s\nexit\n",
     [](const State &, const State &after, const nlohmann::json &status) {
       EXPECT_TRUE(showsText(status, "Metropolis"));
       EXPECT_NE(after.settings.at(kList).find("/DataFiles/Movies/2012"), std::string::npos);
     }},
    {"PlayWatchStop",
     {},
     "play /DataFiles/Tagesschau.rec\nwait 33s\nkey Pause\nwait 3s\nkey Play\nwait 2s\n"
     "key Stop\nwait 2s\nexit\n",
     [](const State &before, const State &after, const nlohmann::json &) {
       EXPECT_NE(after.settings.at(kList), before.settings.at(kList));
       EXPECT_EQ(after.settings.size(), before.settings.size() + 1);  // the thumbnail
     }},
    {"FolderOfFifty",
     {true, false, false, true},
     "wait 1s\nkey WhiteLong\nwait 2s\nkey NextList\nkey OK\nwait 1s\nstatus @STATUS@\n"
     "key Down 20\nwait 1s\nkey Exit\nwait 1s\nexit\n",
     [](const State &, const State &, const nlohmann::json &status) {
       EXPECT_TRUE(showsText(status, "Folge 01"));
     }},
    {"SettingsChangedAndLeft",
     {},
     "wait 1s\nkey WhiteLong\nwait 2s\nkey Menu\nwait 1s\nkey Right\nkey Down\nkey Right\n"
     "key Exit\nwait 1s\nkey Exit\nwait 1s\nexit\n",
     [](const State &before, const State &after, const nlohmann::json &) {
       EXPECT_NE(after.settings.at(kOptions), before.settings.at(kOptions));
     }},
    // The walk at the start publishes the index; a deleted recording changes
    // the catalogue, and the walk when the firmware's file list is left
    // publishes it again.
    {"CatalogueWalkPublishesTheIndex",
     {true, true},
     "wait 3s\nkey WhiteLong\nwait 2s\nkey NextList\nkey Down 2\nkey Blue\nwait 1s\nkey Left\n"
     "key OK\nwait 3s\nkey Exit\nwait 1s\nfilelist open\nwait 1s\nfilelist close\nwait 4s\n"
     "exit\n",
     [](const State &, const State &after, const nlohmann::json &) {
       EXPECT_EQ(after.settings.at(kIndex).find("Das Wetter"), std::string::npos);
       EXPECT_NE(after.settings.at(kIndex).find("Tagesschau"), std::string::npos);
     }},
    {"MusicWithItsScreensaver",
     {},
     "wait 1s\nkey WhiteLong\nwait 2s\nkey PrevList\nwait 1s\nkey Play\nwait 15s\n"
     "status @STATUS@\nkey Stop\nwait 2s\nexit\n",
     [](const State &, const State &, const nlohmann::json &status) {
       EXPECT_EQ(status["play"]["mode"], PLAYMODE_MP3);
       EXPECT_TRUE(status["regions"].size() > 0u);
     }},
    {"Delete",
     {},
     "wait 1s\nkey WhiteLong\nwait 2s\nkey NextList\nkey Down 2\nkey Blue\nwait 1s\nkey Left\n"
     "key OK\nwait 3s\nkey Exit\nwait 1s\nexit\n",
     [](const State &before, const State &after, const nlohmann::json &) {
       EXPECT_EQ(before.media.count("/DataFiles/Das Wetter.rec"), 1u);
       EXPECT_EQ(after.media.count("/DataFiles/Das Wetter.rec"), 0u);
     }},
    {"Move",
     {},
     "wait 1s\nkey WhiteLong\nwait 2s\nkey NextList\nkey Down 2\nkey Move\nkey Move\n"
     "# settle\nwait 3s\n# settle\nkey Exit\nwait 1s\nexit\n",
     [](const State &, const State &after, const nlohmann::json &) {
       EXPECT_EQ(after.media.count("/DataFiles/Das Wetter.rec"), 0u);
       EXPECT_EQ(after.media.count("/DataFiles/Kinder/Das Wetter.rec"), 1u);
     }},
};

// Whether the settings folder holds an index and a checksum that belong
// together: a header with the counts, the records, a zeroed record, the
// folder paths, and the checksum of the records.  The index describes the
// disk as the last walk found it, which after a fault may be a disk that no
// run without faults leaves, so a whole pair is all that can be asked.
bool wholeIndex(const State &s) {
  auto idx = s.settings.find(kIndex), crc = s.settings.find(kChecksum);
  if (idx == s.settings.end() || crc == s.settings.end() || idx->second.size() < 10 ||
      crc->second.size() != 4)
    return false;
  const std::string &i = idx->second;
  int records = 0, lastFolder = 0;
  if (std::sscanf(i.substr(0, 7).c_str(), "%4d%3d", &records, &lastFolder) != 2) return false;
  if (i.size() != 10 + (size_t)(records + 1) * 160 + (size_t)(lastFolder + 1) * 1024) return false;
  dword sum = CRC32(0xFFFFFFFF, i.data() + 10, (dword)records * 160);
  return std::memcmp(crc->second.data(), &sum, 4) == 0;
}

// ---- The sweep -------------------------------------------------------------------

enum class Fault { Alloc, Io, PowerLoss, FullDisk };

const char *faultName(Fault f) {
  switch (f) {
    case Fault::Alloc:
      return "FailAlloc";
    case Fault::Io:
      return "FailIo";
    case Fault::PowerLoss:
      return "PowerLoss";
    case Fault::FullDisk:
      return "FullDisk";
  }
  return "";
}

// The disk operations are most of the fault points: their first and their
// second half are tests of their own, which run beside the one of the other
// faults.
enum class Part { MemoryPowerAndFullDisk, DiskOperationsFirstHalf, DiskOperationsSecondHalf };

std::vector<Fault> faultsOf(Part part) {
  if (part == Part::MemoryPowerAndFullDisk)
    return {Fault::Alloc, Fault::PowerLoss, Fault::FullDisk};
  return {Fault::Io};
}

class Sweep : public ::testing::TestWithParam<std::tuple<int, Part>> {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

  void note(const std::string &what) {
    if (problems.size() < kReportedProblems) problems.push_back(what);
    problemCount++;
  }

  // A run must end by itself, with its exit status one of `allowed`, and
  // without a sanitizer report.
  void checkRun(const SimRun &r, std::set<int> allowed, const std::string &label) {
    if (r.signal)
      note(label + ": ended by signal " + std::to_string(r.signal) +
           (r.signal == SIGALRM ? " (hung)" : "") + "\n" + r.err.substr(0, 400));
    else if (!allowed.count(r.status))
      note(label + ": exit status " + std::to_string(r.status) + "\n" + r.err.substr(0, 400));
    std::string report = sanitizerReport(r.err);
    if (!report.empty()) note(label + ": " + report);
  }

  // No file of the settings folder holds a content it never had in a run
  // without faults.  Once the receiver has started again (`settled`), also
  // none is missing or left over, and every file that a run without faults
  // keeps is still there; before, a replacement may be half done, with the
  // old file under another name.
  void checkDisk(const std::string &disk, const std::string &label, bool settled) {
    State s = stateOf(disk);
    std::set<std::string> paths;
    for (const auto &kv : s.settings) paths.insert(kv.first);
    for (const auto &kv : versions) paths.insert(kv.first);
    for (const std::string &p : paths) {
      auto have = s.settings.find(p);
      const std::string &content = have == s.settings.end() ? kAbsent : have->second;
      auto v = versions.find(p);
      if ((p == kIndex || p == kChecksum) && wholeIndex(s)) continue;
      if (v == versions.end()) {
        if (settled)
          note(label + ": " + p + " is left behind (" + std::to_string(content.size()) + " bytes)");
      } else if (!v->second.count(content) && (settled || content != kAbsent)) {
        note(label + ": " + p +
             (content == kAbsent
                  ? " is gone"
                  : " holds none of its contents (" + std::to_string(content.size()) + " bytes)"));
      }
    }
    std::set<ino_t> now = s.inodes();
    for (ino_t i : kept)
      if (settled && !now.count(i))
        note(label + ": a file of inode " + std::to_string(i) + " is lost");
  }

  // Starts the receiver again without faults, once for each state of the
  // disk, and checks the run and the disk after it.
  void restart(const std::string &disk, const std::string &scratch, const std::string &label) {
    std::string key = stateOf(disk).key();
    if (!restarted.insert(std::hash<std::string>()(key)).second) return;
    checkRun(runSim(disk, scratch, kRestart, {}), {0}, label + ", restarted");
    checkDisk(disk, label + ", restarted", true);
  }

  TempDir tmp;
  Versions versions;
  std::set<ino_t> kept;  // files of the master disk that a run without faults keeps
  std::set<size_t> restarted;
  std::vector<std::string> problems;
  size_t problemCount = 0;
};

TEST_P(Sweep, EveryFaultPointKeepsTheFilesWhole) {
  const Scenario &sc = kScenarios[std::get<0>(GetParam())];
  std::string master = tmp / "master", scratch = tmp / "scratch";
  fs::create_directories(scratch);
  buildMaster(master, sc.disk);
  if (HasFatalFailure()) return;
  State masterState = stateOf(master);

  // The run without faults: what it does, and its counts.
  std::string ref = tmp / "ref";
  cloneDisk(master, ref);
  SimRun clean = runSim(ref, scratch, sc.script, {"--counts", scratch + "/counts.json"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_TRUE(sanitizerReport(clean.err).empty()) << clean.err;
  auto counts = nlohmann::json::parse(readFile(scratch + "/counts.json"));
  nlohmann::json status;
  if (fs::exists(scratch + "/status.json"))
    status = nlohmann::json::parse(readFile(scratch + "/status.json"));
  State refState = stateOf(ref);
  sc.did(masterState, refState, status);
  std::set<ino_t> survivors = refState.inodes();
  for (ino_t i : masterState.inodes())
    if (survivors.count(i)) kept.insert(i);

  // What each file may hold: the scenario, a restart after it, a restart
  // of the untouched disk.
  std::string gather = tmp / "gather";
  cloneDisk(master, gather);
  gatherVersions(gather, sc.script, versions);
  // The child ran what the program ran.
  EXPECT_EQ(differences(stateOf(gather), refState), "");
  gatherVersions(gather, kRestart, versions);
  fs::remove_all(gather);
  cloneDisk(master, gather);
  gatherVersions(gather, kRestart, versions);
  fs::remove_all(gather);
  if (HasFatalFailure()) return;

  Part part = std::get<1>(GetParam());
  for (Fault fault : faultsOf(part)) {
    const char *option = fault == Fault::Alloc ? "--fail-alloc"
                         : fault == Fault::Io  ? "--fail-io"
                                               : "--power-loss";
    long count = fault == Fault::Alloc       ? counts["alloc"].get<long>()
                 : fault == Fault::Io        ? counts["io"].get<long>()
                 : fault == Fault::PowerLoss ? counts["write"].get<long>()
                                             : 1;
    size_t restartsBefore = restarted.size();
    long first = 1, last = count;
    if (part == Part::DiskOperationsFirstHalf) last = count / 2;
    if (part == Part::DiskOperationsSecondHalf) first = count / 2 + 1;
    for (long n = first; n <= last; n++) {
      std::string disk = tmp / ("run" + std::to_string(n));
      cloneDisk(master, disk);
      std::string label = std::string(faultName(fault)) + " " + std::to_string(n);
      if (fault == Fault::FullDisk) {
        label = "a full disk";
        // Full already, and still full after a delete has made room.
        checkRun(runSim(disk, scratch, sc.script, {"--disk-size", "1"}), {0, 1}, label);
        // The list, the options and the index are the old ones.
        State s = stateOf(disk);
        auto content = [](const State &st, const std::string &p) {
          auto it = st.settings.find(p);
          return it == st.settings.end() ? kAbsent : it->second;
        };
        for (const std::string &p : {kList, kOptions, kIndex, kChecksum})
          if (content(s, p) != content(masterState, p))
            note(label + ": " + p + " is not the old file");
        checkDisk(disk, label, false);
      } else {
        SimRun r = runSim(disk, scratch, sc.script, {option, std::to_string(n)});
        // A plug-in that gives up at its start returns 0 from TAP_Main (status 1).
        checkRun(r, fault == Fault::PowerLoss ? std::set<int>{3} : std::set<int>{0, 1}, label);
        if (fault != Fault::PowerLoss) checkDisk(disk, label, false);
      }
      restart(disk, scratch, label);
      fs::remove_all(disk);
    }
    std::printf(
        "%s %s %ld..%ld: %ld fault points tried, %zu restarts (the run makes %ld memory "
        "requests, %ld disk operations, %ld writes)\n",
        sc.name, faultName(fault), first, last, last - first + 1, restarted.size() - restartsBefore,
        counts["alloc"].get<long>(), counts["io"].get<long>(), counts["write"].get<long>());
    RecordProperty(std::string(faultName(fault)) + "Points", (int)(last - first + 1));
  }

  // The master's files are linked into every run: none may have changed.
  EXPECT_EQ(stateOf(master).key(), masterState.key());
  std::string all;
  for (const std::string &p : problems) all += p + "\n";
  EXPECT_EQ(problemCount, 0u) << all;
}

std::string sweepName(const ::testing::TestParamInfo<std::tuple<int, Part>> &info) {
  const char *part[] = {"_MemoryPowerAndFullDisk", "_DiskOperationsFirstHalf",
                        "_DiskOperationsSecondHalf"};
  return std::string(kScenarios[std::get<0>(info.param)].name) + part[(int)std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Sweep,
                         ::testing::Combine(::testing::Range(0, (int)std::size(kScenarios)),
                                            ::testing::Values(Part::MemoryPowerAndFullDisk,
                                                              Part::DiskOperationsFirstHalf,
                                                              Part::DiskOperationsSecondHalf)),
                         sweepName);

}  // namespace
