// The debug log "kl.log" and the one-line message line with its ten-second
// time-out at the idle event.  The log, the text drawing it uses and the
// idle step are compiled into this test so that they can be called
// directly; the font is the plug-in's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "osd/osd.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/osd.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

class Log : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
  }
  std::string logFile() { return settings() + "/Logs/kl.log"; }
  bool pvrInfoShown() { return (sim::rx().osdCtrl >> 8) & 1; }
};

TEST_F(Log, TextsAreAppendedUnchangedOnlyWhileDebugging) {
  ::mkdir((settings() + "/Logs").c_str(), 0755);
  debug = 0;
  WriteLog("hidden\r\n", 0);
  EXPECT_FALSE(exists(logFile()));

  debug = 1;
  WriteLog("\r\nReadListe\r\n", 0);
  WriteLog("next", 0);
  WriteLog("", 0);
  WriteLog(" line\r\n", 0);
  EXPECT_EQ(kltest::readFile(logFile()), "\r\nReadListe\r\nnext line\r\n");
}

TEST_F(Log, WithoutTheLogsFolderNothingIsCreated) {
  debug = 1;
  WriteLog("text\r\n", 0);
  EXPECT_FALSE(exists(settings() + "/Logs"));
  EXPECT_FALSE(exists(settings() + "/kl.log"));
}

TEST_F(Log, TheCallersFolderStaysCurrent) {
  ::mkdir((settings() + "/Logs").c_str(), 0755);
  ::mkdir((disk / "DataFiles/Movies").c_str(), 0755);
  debug = 1;
  for (const char *folder : {"/DataFiles/Movies", "/"}) {
    ASSERT_TRUE(HDD_ChangeDir(folder));
    WriteLog("x", 0);
    EXPECT_EQ(sim::disk::cwd(), folder);
  }
  EXPECT_EQ(kltest::readFile(logFile()), "xx");
}

TEST_F(Log, SecondMessageReplacesTheFirstAndHidesTenSecondsLater) {
  ShowLog("Failed to change to '/DataFiles/Old'\n");
  EXPECT_FALSE(pvrInfoShown());
  sim::advanceClock(500);
  ShowLog("File wget is missing!");

  std::vector<sim::osd::RegionInfo> regions = sim::osd::regions();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].x, 30);
  EXPECT_EQ(regions[0].y, 65);
  EXPECT_EQ(regions[0].w, 660);
  EXPECT_EQ(regions[0].h, 30);
  std::vector<sim::osd::TextInfo> texts = sim::osd::texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "File wget is missing!");
  EXPECT_EQ(sim::rx().messages.size(), 2u);

  // Ten seconds after the second message, not the first.
  sim::advanceClock(999);
  IdleEvent(0);
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_FALSE(pvrInfoShown());
  sim::advanceClock(1);
  IdleEvent(0);
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_TRUE(pvrInfoShown());
  EXPECT_EQ(debugtick, 0u);

  // Shown again after hiding: a new region.
  ShowLog("again");
  EXPECT_EQ(sim::osd::regions().size(), 1u);
  EXPECT_EQ(sim::rx().messages.back(), "again");
}

}  // namespace
