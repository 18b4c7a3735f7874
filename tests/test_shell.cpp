// The receiver's shell: system() runs busybox sh in a sandbox with the disk
// at /mnt/hd, a writable layer of its own over the system folders and its
// own process namespace, which lives until shutdown and not a moment
// longer than the simulator.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/core.h"
#include "sim/shell.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

extern char **environ;

namespace {

class Shell : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::shell::shutdown(); }
};

// How many live host processes belong to the process namespace named ns (as
// readlink of /proc/PID/ns/pid shows it, "pid:[...]").
int processesIn(const std::string &ns) {
  int n = 0;
  DIR *d = ::opendir("/proc");
  if (!d) return -1;
  while (struct dirent *e = ::readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char link[128];
    std::string path = std::string("/proc/") + e->d_name + "/ns/pid";
    ssize_t len = ::readlink(path.c_str(), link, sizeof link);
    if (len <= 0 || std::string(link, size_t(len)) != ns) continue;
    // A zombie has ended; it only waits for its parent to collect it.
    std::string stat = kltest::readFile(std::string("/proc/") + e->d_name + "/stat");
    size_t close = stat.rfind(')');
    if (close != std::string::npos && stat.compare(close, 3, ") Z") != 0) n++;
  }
  ::closedir(d);
  return n;
}

// The number of entries of a folder, -1 when it cannot be read.
int entriesIn(const std::string &folder) {
  DIR *d = ::opendir(folder.c_str());
  if (!d) return -1;
  int n = 0;
  while (struct dirent *e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) n++;
  ::closedir(d);
  return n;
}

// Finds a process in ps output the way the plug-in's process search does:
// the match lies in the command column at least 34 characters into its
// line; the line starts after the line break before match - 34, and the
// process number is the number in its first five columns.
int pidFromPs(const std::string &ps, const std::string &pattern) {
  size_t at = ps.find(pattern);
  if (at == std::string::npos || at < 34) return -1;
  size_t start = ps.rfind('\n', at - 34);
  start = start == std::string::npos ? 0 : start + 1;
  return std::atoi(ps.c_str() + start);
}

int count(const std::string &text, const std::string &pattern) {
  int n = 0;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
    n++;
  return n;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

pid_t spawnHostSleep() {
  const char *argv[] = {"sleep", "300", nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
    return -1;
  return pid;
}

struct StatusCase {
  const char *command;
  bool signaled;
  int code;  // exit status, or the signal
};

TEST_F(Shell, ReturnsTheShellsWaitStatusAndRecordsEveryCommand) {
  const StatusCase cases[] = {
      {"exit 0", false, 0},
      {"exit 3", false, 3},
      {"test -d /mnt/hd/DataFiles", false, 0},
      {"no-such-command-here", false, 127},
      {"kill -KILL $$", true, SIGKILL},
  };
  std::vector<std::string> sent;
  for (const StatusCase &c : cases) {
    int st = system(c.command);
    sent.push_back(c.command);
    ASSERT_NE(st, -1) << c.command;
    if (c.signaled) {
      ASSERT_TRUE(WIFSIGNALED(st)) << c.command;
      EXPECT_EQ(WTERMSIG(st), c.code) << c.command;
    } else {
      ASSERT_TRUE(WIFEXITED(st)) << c.command;
      EXPECT_EQ(WEXITSTATUS(st), c.code) << c.command;
    }
  }
  EXPECT_EQ(sim::rx().shellCommands, sent);
}

TEST_F(Shell, NullCommandReportsAShellWithoutRecordingIt) {
  EXPECT_NE(system(nullptr), 0);
  EXPECT_TRUE(sim::rx().shellCommands.empty());
}

TEST_F(Shell, DiskIsMntHdAndNothingElseOfTheHostIsReached) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Film 'A' $1.rec", "abc"));
  kltest::TempDir host;
  ASSERT_TRUE(kltest::writeFile(host / "secret", "x"));
  std::string marker = "kl-shell-marker-" + std::to_string(::getpid());

  // A file name quoted and escaped the way the plug-in hands it over.
  EXPECT_EQ(system(("mkdir /mnt/hd/DataFiles/Movies && mv '/mnt/hd/DataFiles/Film '\\''A'\\'' "
                    "$1.rec' /mnt/hd/DataFiles/Movies/ && echo t > /tmp/" +
                    marker + " && echo v > /var/tmp/" + marker + " && echo r > /root/" + marker +
                    " && echo s > /" + marker)
                       .c_str()),
            0);
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Movies/Film 'A' $1.rec"), "abc");
  EXPECT_FALSE(exists(disk / "DataFiles/Film 'A' $1.rec"));
  for (const std::string &p :
       {"/tmp/" + marker, "/var/tmp/" + marker, "/root/" + marker, "/" + marker})
    EXPECT_FALSE(exists(p)) << p;

  // The sandbox's /tmp is its own and lasts from one command to the next;
  // the host's temporary files are not in it.
  EXPECT_EQ(system(("test -f /tmp/" + marker).c_str()), 0);
  std::string hostVarTmp = "/var/tmp/" + marker + "-host";
  ASSERT_TRUE(kltest::writeFile(hostVarTmp, "x"));
  for (const std::string &p : {host.path() + "/secret", hostVarTmp}) {
    int st = system(("test -e " + p).c_str());
    ASSERT_TRUE(WIFEXITED(st)) << p;
    EXPECT_EQ(WEXITSTATUS(st), 1) << p;
  }
  ::unlink(hostVarTmp.c_str());
}

TEST_F(Shell, SystemFoldersHaveAWritableLayerOfTheirOwn) {
  ASSERT_FALSE(exists("/bin/ftpd"));
  ASSERT_TRUE(exists("/bin/true"));
  ASSERT_FALSE(exists("/etc/kl-shell-test"));

  EXPECT_EQ(system("ln -s /bin/busybox /bin/ftpd && rm /bin/true && echo n > /etc/kl-shell-test"),
            0);
  EXPECT_FALSE(exists("/bin/ftpd"));
  EXPECT_TRUE(exists("/bin/true"));
  EXPECT_FALSE(exists("/etc/kl-shell-test"));
  // The changes stay for later commands.
  EXPECT_EQ(system("test -L /bin/ftpd && ! test -e /bin/true && test -f /etc/kl-shell-test"), 0);

  // A new sandbox starts from the host's folders again.
  sim::shell::shutdown();
  EXPECT_EQ(system("test -e /bin/true && ! test -e /bin/ftpd && ! test -e /etc/kl-shell-test"), 0);
}

// The receiver's FTP service starts with links of its own in /bin; the
// PC's programs of those names are not in the way there but are offered
// in /opt/host/bin, and ln says nothing.
TEST_F(Shell, TheReceiversToolLinksAreMadeWithoutComplaint) {
  ASSERT_EQ(system("ln -s /mnt/hd/ProgramFiles/busybox /bin/tcpsvd 2> /mnt/hd/err && "
                   "ln -s /mnt/hd/ProgramFiles/busybox /bin/ftpd 2>> /mnt/hd/err && "
                   "test -L /bin/tcpsvd && test -L /bin/ftpd"),
            0);
  EXPECT_EQ(kltest::readFile(disk / "err"), "");
  if (exists("/usr/bin/tcpsvd")) {
    EXPECT_EQ(system("/opt/host/bin/tcpsvd -V 2>&1 | grep -q 'usage: /opt/host/bin/tcpsvd'"), 0);
  }
}

// settle waits for what runs in the background, and for what that started
// (here a sleep inside a subshell), but no longer than it is told.
TEST_F(Shell, SettleWaitsUntilTheBackgroundCommandsHaveEnded) {
  EXPECT_TRUE(sim::shell::settle(0));  // no sandbox yet: nothing runs
  ASSERT_EQ(system("(sleep 0.3; sh -c 'sleep 0.2; echo done > /mnt/hd/done') > /dev/null 2>&1 &"),
            0);
  EXPECT_TRUE(sim::shell::settle(30));
  EXPECT_EQ(kltest::readFile(disk / "done"), "done\n");
  EXPECT_EQ(system("sleep 300 > /dev/null 2>&1 &"), 0);
  EXPECT_FALSE(sim::shell::settle(0.2));
  EXPECT_EQ(system("killall sleep"), 0);
  EXPECT_TRUE(sim::shell::settle(30));
}

TEST_F(Shell, BackgroundCommandsRunOnAndOnlyTheSandboxsProcessesAreSeen) {
  pid_t hostSleep = spawnHostSleep();
  ASSERT_GT(hostSleep, 0);

  // system() returns while the background sleep goes on.
  ASSERT_EQ(system("sleep 300 & echo $! > /mnt/hd/pid"), 0);
  int inside = std::atoi(kltest::readFile(disk / "pid").c_str());
  ASSERT_GT(inside, 1);
  ASSERT_EQ(system("ps > /mnt/hd/ps.txt"), 0);
  std::string ps = kltest::readFile(disk / "ps.txt");
  EXPECT_EQ(count(ps, "sleep 300"), 1) << ps;  // not the host's
  EXPECT_EQ(pidFromPs(ps, "sleep 300"), inside) << ps;

  EXPECT_EQ(system("killall sleep"), 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; i++) {
    ASSERT_EQ(system("ps > /mnt/hd/ps.txt"), 0);
    gone = count(kltest::readFile(disk / "ps.txt"), "sleep") == 0;
    if (!gone) ::usleep(20000);
  }
  EXPECT_TRUE(gone) << kltest::readFile(disk / "ps.txt");
  EXPECT_EQ(::kill(hostSleep, 0), 0);
  ::kill(hostSleep, SIGKILL);
  ::waitpid(hostSleep, nullptr, 0);
}

TEST_F(Shell, WaitsForTheShellButNotForItsBackgroundChildren) {
  ASSERT_EQ(system("sleep 0.2; echo done > /mnt/hd/done"), 0);
  EXPECT_EQ(kltest::readFile(disk / "done"), "done\n");
  // Would block for five minutes if the background sleep were waited for.
  ASSERT_EQ(system("sleep 300 & echo $! > /mnt/hd/pid"), 0);
  EXPECT_EQ(system(("kill -0 " + kltest::readFile(disk / "pid")).c_str()), 0);
}

TEST_F(Shell, SandboxOutlivesTheThreadThatStartedIt) {
  int st = -1;
  std::thread([&st] { st = system("sleep 300 & echo $! > /mnt/hd/pid"); }).join();
  ASSERT_EQ(st, 0);
  EXPECT_EQ(system(("kill -0 " + kltest::readFile(disk / "pid")).c_str()), 0);
}

TEST_F(Shell, PsPutsThePidInTheFirstFiveColumnsAndTheCommandFromColumn34) {
  ASSERT_EQ(system("sleep 301 & sleep 302 & echo $! > /mnt/hd/pid; ps > /mnt/hd/ps.txt"), 0);
  int second = std::atoi(kltest::readFile(disk / "pid").c_str());
  std::string ps = kltest::readFile(disk / "ps.txt");
  ASSERT_EQ(ps.compare(0, 6, "  PID "), 0) << ps;

  size_t start = ps.find('\n') + 1, lines = 0;
  bool sawInit = false;
  while (start < ps.size()) {
    size_t end = ps.find('\n', start);
    std::string line = ps.substr(start, end - start);
    start = end + 1;
    lines++;
    ASSERT_GT(line.size(), 38u) << line;
    // Right-aligned in five columns, blank-padded, then a blank.
    std::string pid = line.substr(0, 5);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(pid[4]))) << line;
    EXPECT_EQ(pid.find_first_not_of(' '), pid.find_first_of("0123456789")) << line;
    EXPECT_EQ(line[5], ' ') << line;
    EXPECT_EQ(line[37], ' ') << line;
    EXPECT_NE(line[38], ' ') << line;
    if (std::atoi(pid.c_str()) == 1) sawInit = line.substr(38) == "init";
  }
  EXPECT_GE(lines, 4u) << ps;  // init, the shell, two sleeps, ps
  EXPECT_TRUE(sawInit) << ps;
  EXPECT_EQ(pidFromPs(ps, "sleep 302"), second) << ps;

  // The plug-in ends a process it found with "kill -15 PID".
  EXPECT_EQ(system(("kill -15 " + std::to_string(second)).c_str()), 0);
}

TEST_F(Shell, ShutdownEndsEveryProcessAndRemovesTheLayer) {
  kltest::TempDir tmp;
  ASSERT_EQ(::setenv("TMPDIR", tmp.path().c_str(), 1), 0);
  ASSERT_EQ(system("sleep 300 & sleep 300 & readlink /proc/self/ns/pid > /mnt/hd/ns"), 0);
  std::string ns = trimmed(kltest::readFile(disk / "ns"));
  ASSERT_EQ(ns.compare(0, 5, "pid:["), 0) << ns;
  EXPECT_GE(processesIn(ns), 3);  // init and the two sleeps

  sim::shell::shutdown();
  EXPECT_EQ(processesIn(ns), 0);
  EXPECT_EQ(entriesIn(tmp.path()), 0);
  EXPECT_EQ(kltest::readFile("/proc/self/mountinfo").find(tmp.path()), std::string::npos);
}

TEST_F(Shell, SandboxDoesNotOutliveTheSimulator) {
  kltest::TempDir tmp;
  ASSERT_EQ(::setenv("TMPDIR", tmp.path().c_str(), 1), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    system("sleep 300 & readlink /proc/self/ns/pid > /mnt/hd/ns");
    ::raise(SIGKILL);  // no exit handlers: the simulator is simply gone
    ::_exit(1);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  std::string ns = trimmed(kltest::readFile(disk / "ns"));
  ASSERT_EQ(ns.compare(0, 5, "pid:["), 0) << ns;
  int left = -1;
  for (int i = 0; i < 250 && left != 0; i++) {
    left = processesIn(ns);
    if (left) ::usleep(20000);
  }
  EXPECT_EQ(left, 0);
  EXPECT_EQ(entriesIn(tmp.path()), 0);
}

TEST_F(Shell, NewDiskGetsANewSandbox) {
  ASSERT_EQ(system("sleep 300 &"), 0);
  kltest::TempDir other;
  sim::Options opt;
  opt.disk = other.path();
  sim::reset(opt);
  ASSERT_TRUE(kltest::writeFile(other / "only-here", ""));
  EXPECT_EQ(system("test -e /mnt/hd/only-here && ! pidof sleep"), 0);
}

// Runs in a child that has dropped root: the sandbox then needs an
// unprivileged user namespace.  Exit code: the command's, or 100 when it
// was refused.
[[noreturn]] void runAsNobody(const std::string &disk, const std::string &tmp,
                              bool ownNamespace = false) {
  if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
      ::setresuid(65534, 65534, 65534) != 0)
    ::_exit(101);
  // As root of a user namespace of its own, as a simulator started in one
  // is (two linked receivers without root).  Having changed its user the
  // process is not dumpable, which would leave its /proc/self files to root.
  auto put = [](const char *file, const char *text) {
    int fd = ::open(file, O_WRONLY);
    bool ok = fd >= 0 && ::write(fd, text, std::strlen(text)) == (ssize_t)std::strlen(text);
    if (fd >= 0) ::close(fd);
    return ok;
  };
  if (ownNamespace &&
      (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0 || ::unshare(CLONE_NEWUSER) != 0 ||
       !put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 65534 1\n") ||
       !put("/proc/self/gid_map", "0 65534 1\n")))
    ::_exit(103);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  // setpriv drops the supplementary groups, as daemons do that change
  // their user.
  int st = system(
      "ln -s /bin/busybox /bin/ftpd && rm /bin/true && test \"$(id -u)\" = 0 && "
      "/usr/bin/setpriv --clear-groups true && echo ok > /mnt/hd/ok && ps > /mnt/hd/ps.txt");
  std::string log;
  for (const std::string &line : sim::rx().log) log += line + "\n";
  kltest::writeFile(disk + "/log", log);
  sim::shell::shutdown();
  ::_exit(st == -1 ? 100 : WIFEXITED(st) ? WEXITSTATUS(st) : 102);
}

// Whether an unprivileged user may create a user namespace here.
bool nobodyMayUnshareUsers() {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(2);
    ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

TEST_F(Shell, UnprivilegedUserGetsTheSameSandbox) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root and drops to an unprivileged user";
  kltest::TempDir tmp;
  ASSERT_EQ(::chown(disk.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(tmp.path().c_str(), 65534, 65534), 0);
  bool possible = nobodyMayUnshareUsers();
  // An ordinary user, and root of a user namespace an ordinary user made.
  for (bool ownNamespace : {false, true}) {
    SCOPED_TRACE(ownNamespace ? "root of the user's own namespace" : "an ordinary user");
    ::unlink((disk / "ok").c_str());
    ::unlink((disk / "ps.txt").c_str());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) runAsNobody(disk.path(), tmp.path(), ownNamespace);
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    ASSERT_TRUE(WIFEXITED(st));
    std::string log = kltest::readFile(disk / "log");
    EXPECT_FALSE(exists("/bin/ftpd"));
    EXPECT_TRUE(exists("/bin/true"));
    if (!possible) {
      EXPECT_EQ(WEXITSTATUS(st), ownNamespace ? 103 : 100) << log;
      if (!ownNamespace) {
        EXPECT_NE(log.find("user namespace"), std::string::npos) << log;
      }
      EXPECT_FALSE(exists(disk / "ok"));
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(st), 0) << log;
    struct stat ok;
    ASSERT_EQ(::stat((disk / "ok").c_str(), &ok), 0);
    EXPECT_EQ(ok.st_uid, 65534u);
    EXPECT_NE(kltest::readFile(disk / "ps.txt").find(" init\n"), std::string::npos);
  }
}

// A seccomp filter that refuses every new namespace, as a system without
// namespace support would.
bool refuseNamespaces() {
#if defined(__x86_64__)
  const uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  const uint32_t arch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  const uint32_t nsFlags = CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWUSER | CLONE_NEWNET |
                           CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWCGROUP;
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, nsFlags, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

TEST_F(Shell, WithoutNamespacesCommandsAreRefusedNotRunOnTheHost) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!refuseNamespaces()) ::_exit(2);
    int first = system("echo ran > /mnt/hd/ran");
    int second = system("echo ran > /mnt/hd/ran");
    std::string out = std::to_string(first) + " " + std::to_string(second) + " " +
                      std::to_string(sim::rx().shellCommands.size()) + "\n";
    for (const std::string &line : sim::rx().log) out += line + "\n";
    kltest::writeFile(disk / "result", out);
    ::_exit(0);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  if (WEXITSTATUS(st) == 2) GTEST_SKIP() << "no seccomp filter for this machine";
  std::string result = kltest::readFile(disk / "result");
  EXPECT_EQ(result.substr(0, result.find('\n')), "-1 -1 2") << result;
  EXPECT_FALSE(exists(disk / "ran"));
  EXPECT_NE(result.find("namespaces"), std::string::npos) << result;
}

}  // namespace
