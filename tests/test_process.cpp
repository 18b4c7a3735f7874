// The search of the receiver's process list and the end of a process, as
// the downloads use them: getprocess counts the occurrences of a pattern in
// what ps prints and takes the process number from the start of the line
// of a match; killprocess asks a process to end.  The plug-in's functions
// are called directly; their shell commands run in the receiver's sandbox,
// where a test may put a ps of its own that prints a fixed list.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/shell.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

class Process : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    makeSettings();
    lang = 0;
    debug = 0;
  }
  void TearDown() override { sim::shell::shutdown(); }

  // Replaces the sandbox's ps by one that prints list and exits with
  // status.
  void fakePs(const std::string &list, int status = 0) {
    ASSERT_TRUE(kltest::writeFile(disk / "ps-list.txt", list));
    ASSERT_TRUE(kltest::writeFile(disk / "ps.sh", "#!/bin/sh\ncat /mnt/hd/ps-list.txt\nexit " +
                                                      std::to_string(status) + "\n"));
    ASSERT_EQ(sim::shell::run("cp /mnt/hd/ps.sh /opt/busybox/bin/ps && chmod 755 "
                              "/opt/busybox/bin/ps"),
              0);
  }

  // One line as the receiver's ps prints it: the number right-aligned in
  // five columns, the command from column 38 on.
  static std::string psLine(int pid, const std::string &command) {
    char line[512];
    std::snprintf(line, sizeof line, "%5d %-8s %8s %-4s %-8s %s\n", pid, "root", "2048", "S",
                  "0:00", command.c_str());
    return line;
  }

  std::string list() const { return settings() + "/ps.txt"; }
};

TEST_F(Process, CountsEveryOccurrenceAndTakesTheNumberOfTheMatchingLine) {
  const std::string incoming = "/mnt/hd/DataFiles/Incoming/";
  fakePs("  PID USER       VSZ STAT TIME     COMMAND\n" + psLine(1, "init") +
         psLine(812, "wget -t 1 --timeout=10 ftp://192.168.0.7:60/DataFiles/Film.rec -O " +
                         incoming + "Film.rec") +
         psLine(813, "sh -c ps > /mnt/hd/ProgramFiles/Settings/Kinolane/ps.txt") +
         psLine(10240, "wget -t 1 --timeout=10 ftp://192.168.0.7:60/DataFiles/News.rec -O " +
                           incoming + "News.rec") +
         psLine(10241, "aaa"));
  const struct {
    const char *pattern;
    int mode;
    int count, pid;  // pid -7: left as it was
  } cases[] = {
      {"mnt/hd/DataFiles/Incoming/", 0, 2, 10240},  // the last match's line
      {"mnt/hd/DataFiles/Incoming/", 1, 2, 812},    // the first match's line
      {"mnt/hd/DataFiles/Incoming/", 2, 2, -7},
      {"wget -t 1 --timeout=10 ftp://192.168.0.7:60/DataFiles/News.rec", 0, 1, 10240},
      {"aa", 0, 2, 10241},  // matches overlap
      {"tcpsvd", 0, 0, -7},
  };
  for (const auto &c : cases) {
    int pid = -7, count = -1;
    EXPECT_EQ(getprocess(c.pattern, &pid, &count, c.mode, 0), 1) << c.pattern;
    EXPECT_EQ(count, c.count) << c.pattern << " mode " << c.mode;
    EXPECT_EQ(pid, c.pid) << c.pattern << " mode " << c.mode;
    EXPECT_FALSE(exists(list())) << "the list file is removed after reading";
  }
}

TEST_F(Process, FindsTheSecondOfTwoRunningCommandsInTheRealList) {
  ASSERT_EQ(
      sim::shell::run("sleep 301 & echo $! > /mnt/hd/pids; sleep 301 & echo $! >> /mnt/hd/pids"),
      0);
  int first = 0, second = 0;
  ASSERT_EQ(std::sscanf(kltest::readFile(disk / "pids").c_str(), "%d %d", &first, &second), 2);
  int pid = 0, count = 0;
  ASSERT_EQ(getprocess("sleep 301", &pid, &count, 0, 0), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pid, second > first ? second : first);

  // killprocess ends it; a number that is not running fails.
  EXPECT_EQ(killprocess(pid), 1);
  for (int i = 0; i < 100 && getprocess("sleep 301", &pid, &count, 0, 0) && count == 2; i++)
    ::usleep(10000);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(killprocess(999999), 0);
}

TEST_F(Process, AListThatCannotBeMadeIsReported) {
  fakePs(psLine(5, "wget x"), 3);
  int pid = -7, count = -1;
  EXPECT_EQ(getprocess("wget", &pid, &count, 0, 0), 0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(pid, -7);
  ASSERT_FALSE(sim::rx().messages.empty());
  EXPECT_EQ(sim::rx().messages.back(), "Could not read processlist: 3");
}

// A FIFO where the list is written would hold the shell's redirection, and
// the receiver with it, for ever; it and a folder of that name are
// reported, and stay.  The FIFO case runs in a child process that an alarm
// ends, so that a wait fails the test.
TEST_F(Process, AListFileThatIsNoFileIsReportedAndNothingWaits) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    if (fifo) {
      ASSERT_EQ(::mkfifo(list().c_str(), 0644), 0);
    } else {
      ASSERT_EQ(::mkdir(list().c_str(), 0755), 0);
      ASSERT_TRUE(kltest::writeFile(list() + "/notes", "mine"));
    }
    EXPECT_EXIT(
        {
          ::alarm(10);
          int pid = -7;
          int count = -1;
          bool ok = getprocess("wget", &pid, &count, 0, 0) == 0 && count == -1 &&
                    !sim::rx().messages.empty() &&
                    sim::rx().messages.back() == "Could not read processlist file";
          sim::shell::shutdown();
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(exists(list()));
    if (fifo) {
      ASSERT_EQ(::unlink(list().c_str()), 0);
    }
  }
  EXPECT_EQ(kltest::readFile(list() + "/notes"), "mine");
}

TEST_F(Process, AListThatCannotBeReadIntoMemoryIsReported) {
  sim::Options opt;
  opt.failAlloc = 1;
  boot(opt);
  fakePs(psLine(5, "wget x"));
  int pid = -7, count = -1;
  EXPECT_EQ(getprocess("wget", &pid, &count, 0, 0), 0);
  EXPECT_EQ(count, -1);
  ASSERT_FALSE(sim::rx().messages.empty());
  EXPECT_EQ(sim::rx().messages.back(), "Could not read processlist file");
}

}  // namespace
