// Disk faults of the simulated receiver: a disk that fails from the N-th
// operation on, a disk that is full beyond a size, a power cut inside the
// N-th write, and the counts that tell how many of each a run makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/keys.h"
#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/player.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

using kltest::readFile;
using kltest::writeFile;

class Faults : public kltest::ReceiverTest {
 protected:
  // Every file and folder of the disk with its content ("" for a folder).
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(disk.path())) {
      std::string rel = e.path().string().substr(disk.path().size());
      files[rel] = e.is_regular_file() ? readFile(e.path()) : "";
    }
    return files;
  }
};

// Each operation runs once on /DataFiles holding a.txt ("0123456789") and
// Sub/; the plug-in's file f is a.txt opened, where the case needs it.
struct DiskOp {
  const char *name;
  bool needsFile;
  std::function<bool(TYPE_File *f)> run;  // true when the operation succeeded
};

const DiskOp kDiskOps[] = {
    {"open", false, [](TYPE_File *) { return TAP_Hdd_Fopen("a.txt") != nullptr; }},
    {"create a file", false, [](TYPE_File *) { return TAP_Hdd_Create("b.txt", ATTR_NORMAL); }},
    {"create a folder", false, [](TYPE_File *) { return TAP_Hdd_Create("New", ATTR_FOLDER); }},
    {"truncate by creating", false,
     [](TYPE_File *) { return TAP_Hdd_Create("a.txt", ATTR_NORMAL); }},
    {"read", true,
     [](TYPE_File *f) {
       char buf[4];
       return TAP_Hdd_Fread(buf, 4, 1, f) == 1;
     }},
    {"write", true, [](TYPE_File *f) { return TAP_Hdd_Fwrite("abcd", 4, 1, f) == 1; }},
    {"seek", true, [](TYPE_File *f) { return TAP_Hdd_Fseek(f, 6, SEEK_SET_TAP) == 6; }},
    {"rename", false, [](TYPE_File *) { return TAP_Hdd_Rename("a.txt", "c.txt"); }},
    {"delete a file", false, [](TYPE_File *) { return TAP_Hdd_Delete("a.txt"); }},
    {"delete a folder", false, [](TYPE_File *) { return TAP_Hdd_Delete("Sub"); }},
    {"find", false,
     [](TYPE_File *) {
       TYPE_FolderEntry e;
       return TAP_Hdd_FindFirst(&e, "") == 2;
     }},
    {"change the folder", false, [](TYPE_File *) { return HDD_ChangeDir("Sub"); }},
};

// With --fail-io at an operation, that operation and every later one fail
// and change nothing on the disk; the one before it still works.
TEST_F(Faults, FailIoFailsTheNthAndEveryLaterOperation) {
  for (const DiskOp &op : kDiskOps) {
    for (bool fail : {false, true}) {
      SCOPED_TRACE(std::string(op.name) + (fail ? ", failing" : ", not failing"));
      std::filesystem::remove_all(disk / "DataFiles");
      std::filesystem::create_directories(disk / "DataFiles/Sub");
      ASSERT_TRUE(writeFile(disk / "DataFiles/a.txt", "0123456789"));
      boot();
      ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
      TYPE_File *f = op.needsFile ? TAP_Hdd_Fopen("a.txt") : nullptr;
      ASSERT_TRUE(!op.needsFile || f);
      // The next operation is the N-th.
      sim::rx().opt.failIo = fail ? sim::rx().ioCount + 1 : sim::rx().ioCount + 2;
      auto before = snapshot();
      long counted = sim::rx().ioCount;
      bool ok = op.run(f);
      EXPECT_EQ(ok, !fail);
      EXPECT_GT(sim::rx().ioCount, counted);
      if (f) {
        EXPECT_TRUE(!fail || TAP_Hdd_Ftell(f) == 0);
        TAP_Hdd_Fclose(f);
      }
      if (fail) {
        EXPECT_EQ(snapshot(), before);
        char here[KIT_PATH_SIZE];
        HDD_TAP_GetCurrentDir(here);
        EXPECT_STREQ(here, "/DataFiles");
      }
      // The operation after it is the N-th or one after it: it fails.
      EXPECT_FALSE(HDD_ChangeDir("/"));
    }
  }
}

// The firmware's own file list reads the disk itself: a failing disk of the
// plug-in neither stops it nor counts its operations.
TEST_F(Faults, FirmwareFileListIsNotThePluginsDisk) {
  ASSERT_TRUE(writeFile(disk / "DataFiles/a.rec", std::string(9024, 'r')));
  sim::Options opt;
  opt.failIo = 1;
  boot(opt);
  sim::player::openFileList();
  sim::player::firmwareKey(RKEY_Ok);  // OK plays the line under the cursor
  EXPECT_EQ(sim::rx().play.path, "/DataFiles/a.rec");
  EXPECT_EQ(sim::rx().ioCount, 0);
  EXPECT_FALSE(HDD_ChangeDir("/DataFiles"));
}

// A disk of a given size takes new bytes only up to that size; rewriting
// bytes a file already has needs no space.  Sizes are in bytes of file data.
TEST_F(Faults, FullDiskShortensWrites) {
  struct Case {
    const char *why;
    int64_t spare;   // bytes the disk holds beyond what is on it
    int32_t at;      // write position in the 20-byte file
    size_t n;        // bytes written in one block
    dword blocks;    // whole blocks the write reports
    int64_t length;  // the file's length afterwards
  } cases[] = {
      {"room enough", 10, 20, 10, 1, 30},
      {"one byte too many", 10, 20, 11, 0, 30},
      {"rewriting costs nothing on a full disk", 0, 0, 20, 1, 20},
      {"rewriting the end and growing", 5, 15, 10, 1, 25},
      {"growing past the room", 5, 15, 11, 0, 25},
      {"nothing free", 0, 20, 1, 0, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(writeFile(disk / "DataFiles/a.bin", std::string(20, 'o')));
    boot();
    uintmax_t used = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(disk.path()))
      if (e.is_regular_file()) used += e.file_size();
    sim::rx().opt.diskSize = static_cast<int64_t>(used) + c.spare;
    ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
    TYPE_File *f = TAP_Hdd_Fopen("a.bin");
    ASSERT_NE(f, nullptr);
    TAP_Hdd_Fseek(f, c.at, SEEK_SET_TAP);
    std::string data(c.n, 'n');
    EXPECT_EQ(TAP_Hdd_Fwrite(data.data(), c.n, 1, f), c.blocks);
    TAP_Hdd_Fclose(f);
    std::string now = readFile(disk / "DataFiles/a.bin");
    EXPECT_EQ(static_cast<int64_t>(now.size()), c.length);
    EXPECT_EQ(now.substr(0, c.at), std::string(c.at, 'o'));
    EXPECT_EQ(now.substr(c.at), std::string(now.size() - c.at, 'n'));
  }
}

TEST_F(Faults, DiskSizeSetsTotalAndFreeSize) {
  ASSERT_TRUE(writeFile(disk / "DataFiles/a.bin", std::string((3 << 20) + 20000, 'x')));
  sim::Options opt;
  opt.diskSize = (10 << 20) + 12345;
  boot(opt);
  EXPECT_EQ(TAP_Hdd_TotalSize(), 10u);
  EXPECT_EQ(TAP_Hdd_FreeSize(), 6u);  // 7 MB and 12345 bytes, less 20000 bytes
  opt.diskSize = 1 << 20;
  boot(opt);
  EXPECT_EQ(TAP_Hdd_FreeSize(), 0u);
}

// The power fails inside the N-th write: half of it reaches the disk, and
// the receiver ends at once with exit status 3.
TEST_F(Faults, PowerLossEndsInsideTheNthWrite) {
  sim::Options opt;
  opt.powerLoss = 2;
  boot(opt);
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles") && TAP_Hdd_Create("a.bin", ATTR_NORMAL));
  TYPE_File *f = TAP_Hdd_Fopen("a.bin");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(TAP_Hdd_Fwrite("first", 5, 1, f), 1u);
  EXPECT_EXIT(TAP_Hdd_Fwrite("12345678", 8, 1, f), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(readFile(disk / "DataFiles/a.bin"), "first1234");
}

// The simulator's command line: the fault options, and --counts, whose
// counts name exactly the fault points of a run: the last write is the
// last at which the power can fail.
TEST(FaultOptions, CountsNameEveryFaultPointOfARun) {
  kltest::TempDir d;
  // Every run is a first start on an empty disk of its own.
  int disks = 0;
  auto run = [&](std::vector<std::string> extra) {
    std::string disk = d / ("disk" + std::to_string(++disks));
    std::vector<std::string> argv = {KINOLANE_SIM, "--disk",          disk, "--script", "-",
                                     "--time",     "2026-05-01 20:00"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return kltest::runProgram(argv, "wait 2s\nkey Menu\nwait 1s\nexit\n");
  };
  ASSERT_EQ(run({"--counts", d / "c.json"}).status, 0);
  auto counts = nlohmann::json::parse(readFile(d / "c.json"));
  long writes = counts["write"];
  EXPECT_GT(counts["alloc"].get<long>(), 0);
  EXPECT_GT(counts["io"].get<long>(), writes);
  ASSERT_GT(writes, 0);
  ASSERT_EQ(run({"--counts", d / "again.json"}).status, 0);
  EXPECT_EQ(nlohmann::json::parse(readFile(d / "again.json")), counts);

  struct Case {
    std::vector<std::string> options;
    int status;
  } cases[] = {
      {{"--power-loss", std::to_string(writes)}, 3},
      {{"--power-loss", std::to_string(writes + 1)}, 0},
      {{"--fail-io", "1"}, 0},
      {{"--disk-size", "1"}, 0},
      {{"--fail-io", "-1"}, 2},
      {{"--power-loss", "x"}, 2},
      {{"--disk-size", "0"}, 2},
      {{"--counts"}, 2},
  };
  for (const Case &c : cases) {
    auto r = run(c.options);
    EXPECT_EQ(r.status, c.status) << c.options[0] << " " << c.options.back() << ": " << r.err;
  }
}

}  // namespace
