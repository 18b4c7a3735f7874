// Test fixtures: a simulated receiver on a fresh temporary disk, and the
// same with a plug-in loaded and started as the firmware would.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "shell/shell.h"
#include "sim/core.h"
#include "sim/runtime.h"
#include "support/options.h"
#include "support/tmpdir.h"

namespace kltest {

class ReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override { boot(); }

  // Resets the receiver with these options on this test's disk.
  void boot(sim::Options opt = sim::Options()) {
    opt.disk = disk.path();
    sim::reset(opt);
  }

  // Host path of the plug-in's settings folder; makeSettings creates it.
  std::string settings() const { return disk / "ProgramFiles/Settings/Kinolane"; }
  void makeSettings() const {
    ::mkdir((disk / "ProgramFiles/Settings").c_str(), 0755);
    ::mkdir(settings().c_str(), 0755);
  }

  // Writes the options file o and starts the plug-in (kinolane.so) as the
  // firmware does.
  void startWith(const OptionsFile &o) {
    makeSettings();
    ASSERT_TRUE(writeFile(settings() + "/Kinolane.ini", std::string((const char *)&o, sizeof o)));
    std::string error;
    ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
  }

  static bool exists(const std::string &hostPath) {
    struct stat st;
    return ::lstat(hostPath.c_str(), &st) == 0;
  }

  TempDir disk;
};

class PluginTest : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    load();
  }
  void TearDown() override { sim::runtime::unload(); }

  // Loads a plug-in and calls its TAP_Main, which must keep it resident.
  void load(const std::string &path = KINOLANE_PLUGIN) {
    std::string error;
    ASSERT_TRUE(sim::runtime::load(path, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
  }
};

}  // namespace kltest
