// What the plug-in does most often or with the most data, measured on the
// simulated receiver: an idle event with nothing to do and one while a
// recording plays, the exchange sort of a folder view and of the peer's
// whole catalogue, the walk of a recordings area, and the list window's
// redraw on a key.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "osd/osd.h"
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

void IdleNothingToDo(benchmark::State &state) {
  Receiver rx;
  for (auto _ : state) {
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
    sim::advanceClock(1);
    benchmark::DoNotOptimize(IdleEvent(0));
  }
}
BENCHMARK(IdleWhileARecordingPlays);

// Records with names and dates in an order that makes the sort work.
void FillCatalogue(int n) {
  fccount = n;
  for (int i = 0; i < n; i++) {
    FileEntry &r = FileinList[i];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.name, sizeof r.name, "Recording %05d.rec", (i * 7919) % n);
    r.kind = 2;
    r.dateKey = (uint32_t)((i * 104729) % n);
    r.inode = i + 2;
    r.size = 9024;
  }
}

// range(0) records sorted by name (range(1) 0) or by date (1).
void SortCatalogue(benchmark::State &state) {
  Receiver rx;
  for (auto _ : state) {
    state.PauseTiming();
    FillCatalogue((int)state.range(0));
    state.ResumeTiming();
    SortArray((int)state.range(1));
  }
}
BENCHMARK(SortCatalogue)
    ->ArgsProduct({{511, 5999}, {0, 1}})
    ->ArgNames({"records", "bydate"})
    ->Unit(benchmark::kMillisecond);

// A recordings area of ten folders with range(0) recordings each.
void WalkRecordings(benchmark::State &state) {
  Receiver rx;
  for (int f = 0; f < 10; f++) {
    std::string folder = rx.disk / ("DataFiles/Folder" + std::to_string(f));
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < state.range(0); i++)
      kltest::writeFile(folder + "/Rec" + std::to_string(i) + ".rec", "x");
  }
  for (auto _ : state) {
    folnum = -1;
    fccount = 0;
    benchmark::DoNotOptimize(FilesToArray(AREA_RECORDINGS, ""));
  }
}
BENCHMARK(WalkRecordings)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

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
    line = (line + 1) % 20;
    DisplayWindow(line);
  }
  HideWindow();
}
BENCHMARK(RedrawListWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
