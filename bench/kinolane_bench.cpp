// What the plug-in does most often or with the most data, measured on the
// simulated receiver: the idle event, the sort of the peer's whole
// catalogue (its first view and every further folder), the catalogue walk
// at two sizes and over many folders, the view of a full folder of
// recordings, a cursor key in a large folder with the idle event after it,
// and the list window's redraw beside one full fill.
//
// Every benchmark brackets the operation it measures, once per iteration:
// callgrind collects instructions only inside (run it with
// --collect-atstart=no), and a failing write(-1, "kl-begin"/"kl-end")
// marks the bracket in an strace log.  tools/bench.sh reads both and prints
// the table.  The counters give the plug-in's largest heap use inside the
// bracket and the blocks it left allocated.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/player.h"
#include "support/tmpdir.h"

namespace {

// A receiver on an empty disk of its own.
struct Receiver {
  kltest::TempDir disk;
  Receiver() {
    sim::Options opt;
    opt.disk = disk.path();
    sim::reset(opt);
  }
};

void Mark(const char *what) { syscall(SYS_write, -1, what, std::strlen(what)); }

// Brackets run in the whole program.  Google Benchmark runs a benchmark
// several times while it settles the number of iterations, and callgrind
// counts all of those runs, so tools/bench.sh divides by this number (in
// the file named by KL_BRACKETS, written at exit) rather than by the
// iterations of the last run.
long g_brackets = 0;
struct BracketReport {
  ~BracketReport() {
    const char *file = std::getenv("KL_BRACKETS");
    if (!file) return;
    if (FILE *out = std::fopen(file, "w")) {
      std::fprintf(out, "%ld\n", g_brackets);
      std::fclose(out);
    }
  }
} g_bracketReport;

// The measured part of one iteration, and what it left on the heap.
class Measured {
 public:
  explicit Measured(benchmark::State &state) : state_(state) {
    blocks_ = sim::rx().liveBlocks;
    base_ = sim::rx().peakBytes = sim::rx().liveBytes;
    g_brackets++;
    Mark("kl-begin");
    CALLGRIND_TOGGLE_COLLECT;
  }
  ~Measured() {
    CALLGRIND_TOGGLE_COLLECT;
    Mark("kl-end");
    double heap = (double)(sim::rx().peakBytes - base_);
    if (heap > state_.counters["heap"].value) state_.counters["heap"] = heap;
    state_.counters["left"] = (double)(sim::rx().liveBlocks - blocks_);
  }

 private:
  benchmark::State &state_;
  long blocks_, base_;
};

double Seconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// What op did in a child process (InChild).
struct ChildRun {
  double seconds, heap, left;
  int records;  // fccount after op
};

// Runs op once in a child process, bracketed as Measured brackets it when
// measured is true, and waits for it.  The child meets the plug-in as the
// parent left it, and what op leaves behind goes with the child: the
// start times of recordings, which the plug-in keeps for as long as it
// runs, are read afresh at every call, as after a start of the program.
// The parent counts the bracket and takes over the heap counters; the
// seconds are those of op alone.
ChildRun InChild(benchmark::State &state, void (*op)(), bool measured) {
  ChildRun run{};
  int result[2];
  if (::pipe(result) != 0) {
    state.SkipWithError("no pipe");
    return run;
  }
  if (measured) g_brackets++;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(result[0]);
    double start = Seconds();
    if (measured) {
      Measured m(state);
      op();
    } else {
      op();
    }
    run.seconds = Seconds() - start;
    run.heap = state.counters["heap"].value;
    run.left = state.counters["left"].value;
    run.records = fccount;
    ssize_t n = ::write(result[1], &run, sizeof run);
    ::_exit(n == (ssize_t)sizeof run ? 0 : 1);
  }
  ::close(result[1]);
  bool got = pid > 0 && ::read(result[0], &run, sizeof run) == (ssize_t)sizeof run;
  ::close(result[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    state.SkipWithError("the child process failed");
    return run;
  }
  if (measured) {
    if (run.heap > state.counters["heap"].value) state.counters["heap"] = run.heap;
    state.counters["left"] = run.left;
  }
  return run;
}

// An information file with this start time and lock flag.
void WriteInf(const std::string &rec, uint32_t start, int flag) {
  std::string b(512, '\0');
  for (int i = 0; i < 4; i++) b[8 + i] = (char)(start >> (8 * i));
  b[16] = (char)flag;
  kltest::writeFile(rec + ".inf", b);
}

// count recordings, each with its information file, in folder.
void MakeRecordings(const std::string &folder, int count, int first) {
  ::mkdir(folder.c_str(), 0755);
  for (int i = 0; i < count; i++) {
    std::string rec = folder + "/Rec" + std::to_string(first + i) + ".rec";
    kltest::writeFile(rec, std::string(1 + (first + i) % 7, 'x'));
    WriteInf(rec, (uint32_t)((first + i) * 2654435761u), (first + i) % 9 == 0 ? 8 : 0);
  }
}

// A tick of the receiver (its player included) and the idle event.
void IdleNothingToDo(benchmark::State &state) {
  Receiver rx;
  for (auto _ : state) {
    Measured m(state);
    sim::advanceClock(1);
    benchmark::DoNotOptimize(IdleEvent(0));
  }
}
BENCHMARK(IdleNothingToDo);

void IdleWhileARecordingPlays(benchmark::State &state) {
  Receiver rx;
  kltest::writeFile(rx.disk / "DataFiles/Film.rec", "");
  ::truncate((rx.disk / "DataFiles/Film.rec").c_str(), 9024LL * 1000000);
  sim::player::start("/DataFiles/Film.rec", 2);
  for (auto _ : state) {
    Measured m(state);
    sim::advanceClock(1);
    benchmark::DoNotOptimize(IdleEvent(0));
  }
}
BENCHMARK(IdleWhileARecordingPlays);

// n records of the peer's catalogue, names and dates in an order that
// makes the sort work; round gives another order of the same keys.
void FillCatalogue(int n, int round) {
  fccount = n;
  for (int i = 0; i < n; i++) {
    FileEntry &r = FileinList[i];
    std::memset(&r, 0, sizeof r);
    int k = (int)(((long)i * 7919 + (long)round * 104729) % n);
    std::snprintf(r.name, sizeof r.name, "Recording %05d.rec", k);
    r.kind = 2;
    r.dateKey = (uint32_t)(((long)k * 104729) % n);
    r.inode = i + 2;
    r.size = 9024;
  }
}

// The first view of a catalogue of range(0) records by name (range(1) 0)
// or by date (1): every iteration brings records in another order.
void SortFirstView(benchmark::State &state) {
  Receiver rx;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FillCatalogue((int)state.range(0), ++round);
    state.ResumeTiming();
    Measured m(state);
    SortArray((int)state.range(1));
  }
}
BENCHMARK(SortFirstView)
    ->ArgsProduct({{511, 5999}, {0, 1}})
    ->ArgNames({"records", "bydate"})
    ->Unit(benchmark::kMillisecond);

// A further folder of the same catalogue: loaded again as it came and
// sorted again.
void SortFurtherFolder(benchmark::State &state) {
  Receiver rx;
  FillCatalogue((int)state.range(0), 1);
  std::vector<FileEntry> loaded(FileinList, FileinList + fccount);
  SortArray((int)state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(FileinList, loaded.data(), loaded.size() * sizeof(FileEntry));
    state.ResumeTiming();
    Measured m(state);
    SortArray((int)state.range(1));
  }
}
BENCHMARK(SortFurtherFolder)
    ->ArgsProduct({{5999}, {0, 1}})
    ->ArgNames({"records", "bydate"})
    ->Unit(benchmark::kMillisecond);

// The periodic walk of a recordings area of ten folders with range(0)
// recordings in all, their start times cached by the walk before.
void WalkRecordings(benchmark::State &state) {
  Receiver rx;
  int per = (int)state.range(0) / 10;
  for (int f = 0; f < 10; f++)
    MakeRecordings(rx.disk / ("DataFiles/Folder" + std::to_string(f)), per, f * per);
  folnum = -1;
  fccount = 0;
  FilesToArray(AREA_RECORDINGS, "");
  for (auto _ : state) {
    folnum = -1;
    fccount = 0;
    Measured m(state);
    benchmark::DoNotOptimize(FilesToArray(AREA_RECORDINGS, ""));
  }
}
BENCHMARK(WalkRecordings)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// OK on a folder of 511 recordings with information files, and the window
// showing the view's first page: seen for the first time (range(0) 0),
// start times and lock flags are all read; seen again (1), the start times
// are known and only the lock flags are read.
void ShowBigFolder() {
  ReadFileListe("/DataFiles/Big");
  DisplayWindow(0);
}

void FolderView511(benchmark::State &state) {
  Receiver rx;
  ::mkdir((rx.disk / "ProgramFiles/Settings").c_str(), 0755);
  ::mkdir((rx.disk / "ProgramFiles/Settings/Kinolane").c_str(), 0755);
  MakeRecordings(rx.disk / "DataFiles/Big", 511, 0);
  filelistisActive = 1;
  sortbydate = 1;
  ReadFileListe("/DataFiles");
  DisplayWindow(0);
  for (auto _ : state) {
    if (!state.range(0)) {
      InChild(state, ShowBigFolder, true);  // the start times unknown every time
      continue;
    }
    Measured m(state);
    ShowBigFolder();
  }
  HideWindow();
}
BENCHMARK(FolderView511)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 5499 recordings in 500 folders, built once for the walk and for find.
struct ManyFolders {
  Receiver rx;
  std::string stamp;
  ManyFolders() {
    ::mkdir((rx.disk / "ProgramFiles/Settings").c_str(), 0755);
    ::mkdir((rx.disk / "ProgramFiles/Settings/Kinolane").c_str(), 0755);
    stamp = rx.disk / "stamp";
    kltest::writeFile(stamp, "");
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, stamp.c_str(), old, 0);
    int made = 0;
    for (int f = 0; f < 500; f++) {
      std::string folder =
          f == 0 ? rx.disk / "DataFiles" : rx.disk / ("DataFiles/F" + std::to_string(f));
      int count = f == 0 ? 10 : 11;
      MakeRecordings(folder, count, made);
      made += count;
    }
  }
};

ManyFolders &Tree() {
  static ManyFolders tree;
  return tree;
}

// The walk of the recordings as the link publishes it, run in a child
// process (InChild): start times read afresh, the index written.
void WalkAfresh() { benchmark::DoNotOptimize(::WalkRecordings(1)); }

// The walk as the link publishes it: start times read afresh, the index
// written.
void WalkManyFolders(benchmark::State &state) {
  ManyFolders &t = Tree();
  sim::Options opt;
  opt.disk = t.rx.disk.path();
  sim::reset(opt);
  std::snprintf(ipaddress, sizeof ipaddress, "%s", "127.0.0.2");
  int records = 0;
  for (auto _ : state) records = InChild(state, WalkAfresh, true).records;
  state.counters["records"] = records;
}
BENCHMARK(WalkManyFolders)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs find over the tree as a user would; 1 when it ran through.
int RunFind(const ManyFolders &t) {
  std::string root = t.rx.disk.path() + "/DataFiles";
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execlp("find", "find", root.c_str(), "-newer", t.stamp.c_str(), "-printf", "%s\\n",
             (char *)nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The walk of WalkManyFolders and find over the same tree, one after the
// other in every iteration, so that both meet the same load of the
// machine; the counters give the fastest of each and their ratio.
void WalkBesideFind(benchmark::State &state) {
  ManyFolders &t = Tree();
  sim::Options opt;
  opt.disk = t.rx.disk.path();
  sim::reset(opt);
  std::snprintf(ipaddress, sizeof ipaddress, "%s", "127.0.0.2");
  double walk = 1e9, find = 1e9;
  for (auto _ : state) {
    double walked = InChild(state, WalkAfresh, false).seconds;
    double middle = Seconds();
    if (!RunFind(t)) state.SkipWithError("find failed");
    double end = Seconds();
    if (walked < walk) walk = walked;
    if (end - middle < find) find = end - middle;
  }
  state.counters["walk_ms"] = walk * 1e3;
  state.counters["find_ms"] = find * 1e3;
  state.counters["ratio"] = walk / find;
}
BENCHMARK(WalkBesideFind)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The list window drawn whole: ten lines of a folder view and, in the
// extended style (1), the information panel.  The selection goes from one
// page to the other at every display, so that every line is drawn anew (a
// move within the page redraws only two lines; CursorKeyInAFolder).
void RedrawListWindow(benchmark::State &state) {
  Receiver rx;
  style = (int)state.range(0);
  for (int i = 0; i < 20; i++)
    kltest::writeFile(rx.disk / ("DataFiles/Rec" + std::to_string(i) + ".rec"), "x");
  filelistisActive = 1;
  ReadFileListe("/DataFiles");
  DisplayWindow(0);
  int line = 0;
  for (auto _ : state) {
    line = line == 0 ? 19 : 0;
    Measured m(state);
    DisplayWindow(line);
  }
  HideWindow();
}
BENCHMARK(RedrawListWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The list window shown on a sub-folder of 500 recordings with
// information files, its parent line selected, in the style set.
void OpenBigFolder(Receiver &rx) {
  ::mkdir((rx.disk / "ProgramFiles/Settings").c_str(), 0755);
  ::mkdir((rx.disk / "ProgramFiles/Settings/Kinolane").c_str(), 0755);
  MakeRecordings(rx.disk / "DataFiles/Big", 500, 0);
  filelistisActive = 1;
  ReadFileListe("/DataFiles/Big");
  strcpy(openfolder, "/DataFiles/Big");
  selecteditem = 0;
  DisplayWindow(0);
  isActive = 1;
}

// A cursor key in the list window showing a sub-folder of 500 recordings
// with information files: Down and Up in turn between its parent line and
// its first file, as the key routing hands them to the list window; in
// the simple style (range(0) 0) and in the extended one (1), whose key
// leaves the panel to the idle event after it (PanelAfterCursorKey).
void CursorKeyInAFolder(benchmark::State &state) {
  Receiver rx;
  style = (int)state.range(0);
  OpenBigFolder(rx);
  int down = 1;
  for (auto _ : state) {
    Measured m(state);
    benchmark::DoNotOptimize(KeyEvent(down ? RKEY_Down : RKEY_Up));
    down = !down;
  }
  HideWindow();
}
BENCHMARK(CursorKeyInAFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The idle event after each key of CursorKeyInAFolder in the extended
// style: it draws the panel the key left waiting, reading what it shows of
// the newly selected line.
void PanelAfterCursorKey(benchmark::State &state) {
  Receiver rx;
  style = 1;
  OpenBigFolder(rx);
  int down = 1;
  for (auto _ : state) {
    KeyEvent(down ? RKEY_Down : RKEY_Up);
    down = !down;
    Measured m(state);
    sim::advanceClock(1);
    benchmark::DoNotOptimize(IdleEvent(0));
  }
  HideWindow();
}
BENCHMARK(PanelAfterCursorKey)->Unit(benchmark::kMicrosecond);

// One fill of the whole screen, the measure of a redraw.
void FullFill(benchmark::State &state) {
  Receiver rx;
  word region = TAP_Osd_Create(0, 0, OSD_WIDTH, OSD_HEIGHT, 0, 0);
  TAP_Osd_FillBox(region, 0, 0, OSD_WIDTH, OSD_HEIGHT, 0);
  for (auto _ : state) {
    Measured m(state);
    TAP_Osd_FillBox(region, 0, 0, OSD_WIDTH, OSD_HEIGHT, 0);
  }
  TAP_Osd_Delete(region);
}
BENCHMARK(FullFill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
