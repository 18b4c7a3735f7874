// The same scenario on the simulator of the build machine and on the
// simulator built for the receiver's CPU (run under the emulator) leaves the
// same stored files and the same screen, byte for byte: the quick-start
// list, the options, the published catalogue, the thumbnail and a
// screenshot.  Runs in a cross build that is given the build machine's
// build (KINOLANE_HOST_BUILD); skipped elsewhere.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/tmpdir.h"

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::TempDir;

namespace {

// Every file of the disk by its inode, so that names the plug-in changed
// (the catalogue walk renames decrypted copies) can be given back.
std::map<ino_t, fs::path> filesByInode(const std::string &disk) {
  std::map<ino_t, fs::path> files;
  for (const auto &e : fs::recursive_directory_iterator(disk)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) == 0) files[st.st_ino] = e.path();
  }
  return files;
}

const char kScript[] =
    "wait 1s\n"
    "play /DataFiles/Movies/2012/Metropolis.rec\n"
    "wait 40s\n"
    "key WhiteLong\n"  // the list during playback: thumbnail and list entry
    "wait 2s\n"
    "shot @OUT@.png\n"
    "status @OUT@.json\n"
    "key Exit\n"
    "wait 1s\n"
    "stop\n"
    "wait 70s\n"  // the catalogue walk for the peer
    "exit\n";

// The information panel shows the disk's free space, which is that of the
// file system under the disk folder: on the build machine's disk it may
// change between the two runs.  A file system of the test's own, in a mount
// namespace of this test process, changes only with what the runs write.
// false where no namespace can be made.
bool OwnFileSystem(const std::string &dir) {
  fs::create_directories(dir);
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64g") == 0;
}

TEST(TwoMachines, SameScenarioSameFiles) {
  const std::string hostBuild = KINOLANE_HOST_BUILD, emulator = KINOLANE_EMULATOR;
  if (hostBuild.empty() || emulator.empty())
    GTEST_SKIP() << "needs a cross build given the build machine's build";
  TempDir d;
  const std::string disk = d / "fs/disk", settings = disk + "/ProgramFiles/Settings/Kinolane";
  if (!OwnFileSystem(d / "fs"))
    GTEST_SKIP() << "needs a file system of its own for a free space that stays";
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{d / "fs"};
  auto r = kltest::runProgram({hostBuild + "/kinolane-sim", "--make-demo-disk", disk});
  ASSERT_EQ(r.status, 0) << r.err;

  struct Machine {
    std::string name, sim, tap;
  } machines[] = {{"host", hostBuild + "/kinolane-sim", hostBuild + "/kinolane.so"},
                  {"target", KINOLANE_SIM, KINOLANE_PLUGIN}};
  const std::map<ino_t, fs::path> before = filesByInode(disk);
  for (const Machine &m : machines) {
    // A peer is configured, so that the catalogue is published.
    fs::create_directories(settings);
    ASSERT_TRUE(
        kltest::writeFile(settings + "/Duplink.ini", "[Kinolane]\r\nIP-Address=127.0.0.2\r\n"));
    std::string script = kScript;
    for (size_t at; (at = script.find("@OUT@")) != std::string::npos;)
      script.replace(at, 5, d / m.name);
    r = kltest::runProgram(
        {m.sim, "--disk", disk, "--tap", m.tap, "--time", "2026-01-01 20:00", "--script", "-"},
        script);
    ASSERT_EQ(r.status, 0) << m.name << ": " << r.err;
    // The next run starts from the same disk, with the same inodes.
    fs::copy(settings, d / m.name, fs::copy_options::recursive);
    fs::remove_all(settings);
    for (const auto &[inode, path] : filesByInode(disk)) {
      auto old = before.find(inode);
      if (old != before.end() && old->second != path) fs::rename(path, old->second);
    }
  }

  std::vector<std::string> files = {"Kinolane.lst", "Kinolane.ini", "DataFiles.idx"};
  std::vector<fs::path> thumbs;
  for (const auto &e : fs::directory_iterator(d / "host/Thumbs")) thumbs.push_back(e.path());
  ASSERT_EQ(thumbs.size(), 1u);
  files.push_back("Thumbs/" + thumbs[0].filename().string());
  for (const std::string &f : files) {
    std::string host = readFile(d / ("host/" + f)), target = readFile(d / ("target/" + f));
    // A picture file starts with the address of the pixels at capture,
    // which means nothing in the file and differs from run to run.
    if (f.rfind("Thumbs/", 0) == 0) {
      ASSERT_GE(host.size(), 16u);
      ASSERT_GE(target.size(), 16u);
      host.erase(0, 4);
      target.erase(0, 4);
    }
    EXPECT_FALSE(host.empty()) << f;
    EXPECT_TRUE(host == target) << f << " differs";
  }
  std::string shot = readFile(d / "host.png");
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(shot == readFile(d / "target.png"))
      << "the screenshots differ; the status at the shot:\nhost   " << readFile(d / "host.json")
      << "\ntarget " << readFile(d / "target.json");
}

}  // namespace
