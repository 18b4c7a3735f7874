// The stop event (0x900) with windows open: the program gives back every
// block of memory it took, whatever is on the screen when it is stopped.
#include <gtest/gtest.h>

#include <string>

#include "sim/core.h"
#include "sim/demodisk.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "support/receiver.h"

namespace {

class Exit : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim::demodisk::write(disk.path(), error)) << error;
    boot();
    ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
  }
  void TearDown() override { sim::runtime::unload(); }

  static void run(const std::string &line) {
    std::string error;
    bool ended = false;
    ASSERT_TRUE(sim::script::runLine(line, error, ended)) << line << ": " << error;
  }
};

// The information window saves the list pixels under it (a block of the
// program's memory) and gives them back when it closes; the stop comes
// while it is open.
TEST_F(Exit, GivesBackThePixelsUnderAnOpenWindow) {
  run("play /DataFiles/Tagesschau.rec");
  run("wait 51s");
  run("key WhiteLong");
  run("key Info");
  ASSERT_GT(sim::rx().liveBlocks, 0);
  run("exit");
  EXPECT_EQ(sim::rx().liveBlocks, 0);
}

}  // namespace
