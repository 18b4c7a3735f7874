// Two linked receivers on one PC (sim/pair.h): the namespaces, the cable,
// and one process per receiver.
//
// The starting process stays single-threaded: it enters the user
// namespace (which only a single-threaded process may do), forks the two
// receivers, has a short-lived helper lay the cable between their network
// namespaces, and then only waits for signals and for its children.  Each
// receiver goes through the same steps, reported to the starting process
// over a pipe, so that a failure at any step ends both with its reason:
//   bound      the web remote's socket exists on the PC's loopback;
//   isolated   the receiver is in its own network namespace;
//   (the cable is laid, the starting process says go, with both ports)
//   running    the plug-in is loaded and started, the remote answers.
#include "sim/pair.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/base.h"
#include "sim/demodisk.h"
#include "sim/fdio.h"
#include "sim/linktap.h"
#include "sim/runtime.h"
#include "sim/shell.h"
#include "sim/status.h"
#include "sim/web.h"

namespace sim::pair {

const char *const kAddressA = "10.77.1.1";
const char *const kAddressB = "10.77.1.2";

namespace {

constexpr int kPrefix = 24;
const char *const kCableA = "kl-a";  // the cable's end in A's namespace
const char *const kCableB = "kl-b";
// The peer's address goes into the plug-in's link settings (LINK_FILE in
// its SETTINGS_FOLDER), as a user would write it there.
const char *const kAddressKey = "IP-Address=";

// What a receiver reports to the starting process.
struct Report {
  enum Step : int32_t { Failed, Bound, Isolated, Running } step;
  int32_t port;
  char reason[240];
};

// What the starting process tells a receiver once the cable is laid.
struct Go {
  int32_t portA, portB;
};

struct Side {
  const char *name;
  const char *address;
  const char *cable;
  std::string disk;
  std::string shellLog;  // where the receiver's shell commands write
  pid_t pid = -1;
  int up = -1;    // reports from the receiver
  int down = -1;  // the go to the receiver
  int port = 0;
  bool running = false;  // reported Running: it ends on SIGTERM
};

void report(int fd, Report::Step step, int port, const std::string &reason) {
  Report r{step, port, {}};
  std::snprintf(r.reason, sizeof r.reason, "%s", reason.c_str());
  writeAll(fd, &r, sizeof r);
}

bool writeProc(const char *path, const std::string &text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text.data(), text.size());
  ::close(fd);
  return ok;
}

// Enters a user namespace in which this process is root, so that it may
// make network namespaces and the cable.  Root of the PC may go on
// without one where user namespaces are turned off.
bool enterUserNamespace(std::string &error) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER) != 0) {
    if (uid == 0) return true;
    error = "cannot create a user namespace: " + std::string(std::strerror(errno)) +
            " (unprivileged user namespaces are disabled here)";
    return false;
  }
  writeProc("/proc/self/setgroups", "deny");
  if (!writeProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
      !writeProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
    error = "cannot map the user into its namespace: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

std::string ipTool() {
  for (const char *p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

// Runs the ip tool with args and waits for it; true when it succeeded.
bool ip(const std::string &tool, std::vector<std::string> args) {
  args.insert(args.begin(), tool);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  int st = 0;
  return pid > 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Lays the cable between the network namespaces of the two receivers, in a
// helper process: it has to enter both namespaces, and the starting
// process stays where it is.
bool layCable(const Side &a, const Side &b, std::string &error) {
  const std::string tool = ipTool();
  if (tool.empty()) {
    error = "the ip tool (iproute2) is missing";
    return false;
  }
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    auto enter = [](pid_t of) {
      int fd = ::open(("/proc/" + std::to_string(of) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
      return fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    };
    const std::string prefix = "/" + std::to_string(kPrefix);
    bool ok = enter(a.pid) && ip(tool, {"link", "set", "lo", "up"}) &&
              ip(tool, {"link", "add", a.cable, "type", "veth", "peer", "name", b.cable}) &&
              ip(tool, {"link", "set", b.cable, "netns", std::to_string(b.pid)}) &&
              ip(tool, {"addr", "add", a.address + prefix, "dev", a.cable}) &&
              ip(tool, {"link", "set", a.cable, "up"}) && enter(b.pid) &&
              ip(tool, {"link", "set", "lo", "up"}) &&
              ip(tool, {"addr", "add", b.address + prefix, "dev", b.cable}) &&
              ip(tool, {"link", "set", b.cable, "up"});
    ::_exit(ok ? 0 : 1);
  }
  int st = 0;
  if (pid < 0 || ::waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    error = "cannot lay the virtual cable between the receivers' network namespaces";
    return false;
  }
  return true;
}

// A receiver's remote as the PC's browser reaches it.
std::string remoteUrl(int port) {
  return std::string("http://") + web::kDefaultHost + ":" + std::to_string(port) + "/";
}

std::string pairJson(const char *self, const Go &go) {
  std::ostringstream o;
  o << "{\"self\": " << status::quote(self) << ", \"receivers\": [";
  const struct {
    const char *name, *address;
    int port;
  } rs[] = {{"A", kAddressA, go.portA}, {"B", kAddressB, go.portB}};
  for (size_t i = 0; i < 2; i++)
    o << (i ? ", " : "") << "{\"name\": \"" << rs[i].name << "\", \"url\": \""
      << remoteUrl(rs[i].port) << "\", \"address\": \"" << rs[i].address << "\"}";
  o << "]}";
  return o.str();
}

// The receiver's process: its steps as the file's comment lists them.
[[noreturn]] void receiver(const Options &base, Side &side, const std::string &host) {
  int up = side.up, down = side.down;
  Options opt = base;
  opt.disk = side.disk;
  sim::reset(opt);
  auto remote = std::make_unique<web::Remote>(host, side.port);
  std::string error;
  if (!shell::logTo(side.shellLog, error)) {
    report(up, Report::Failed, 1, "receiver " + std::string(side.name) + ": " + error);
    ::_exit(1);
  }
  if (!remote->bind(error)) {
    report(up, Report::Failed, 2, "receiver " + std::string(side.name) + ": " + error);
    ::_exit(2);
  }
  report(up, Report::Bound, remote->port(), "");
  if (::unshare(CLONE_NEWNET) != 0) {
    report(up, Report::Failed, 1,
           "cannot create a network namespace: " + std::string(std::strerror(errno)));
    ::_exit(1);
  }
  report(up, Report::Isolated, 0, "");
  Go go{};
  if (!readAll(down, &go, sizeof go)) ::_exit(1);

  uint32_t a = 0, b = 0;
  ::inet_pton(AF_INET, kAddressA, &a);
  ::inet_pton(AF_INET, kAddressB, &b);
  linktap::Tap tap({{a, "A"}, {b, "B"}});
  const auto start = std::chrono::steady_clock::now();
  // Without the tap the receivers work all the same; only the page's view
  // of the cable stays empty.
  if (!tap.capture(side.cable, error))
    std::cerr << "kinolane-sim: receiver " << side.name << ": " << error << "\n";
  remote->setPair(pairJson(side.name, go), [&tap, start] {
    return tap.json((uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count());
  });

  if (!runtime::load(opt.tap, error)) {
    report(up, Report::Failed, 1, "cannot load the plug-in: " + error);
    ::_exit(1);
  }
  int r = runtime::start();
  if (r != 1) {
    report(up, Report::Failed, 1, "TAP_Main returned " + std::to_string(r));
    ::_exit(1);
  }
  remote->start();
  web::serveUntilSignal(*remote, [up] {
    report(up, Report::Running, 0, "");
    ::close(up);
  });
  remote.reset();
  runtime::unload();
  std::exit(0);  // the shell's exit handler ends the receiver's sandbox
}

bool prepareDisk(const Side &side, const char *peer, std::string &error) {
  struct stat st;
  if (::stat(side.disk.c_str(), &st) != 0) {
    if (!demodisk::write(side.disk, error)) return false;
    std::cout << "kinolane-sim: demo disk written to " << side.disk << std::endl;
  }
  demodisk::refreshLinkToolsOrWarn(side.disk);
  return setPeerAddress(side.disk, peer, error);
}

}  // namespace

bool setPeerAddress(const std::string &disk, const std::string &address, std::string &error) {
  // Each folder of the settings path, made where it is missing.
  const std::string settings = SETTINGS_FOLDER;
  for (size_t end = settings.find('/', 1);; end = settings.find('/', end + 1)) {
    ::mkdir((disk + settings.substr(0, end)).c_str(), 0755);
    if (end == std::string::npos) break;
  }
  const std::string path = disk + SETTINGS_FOLDER + "/" + LINK_FILE;
  // The peer's address goes first: "Blaster IP-Address" also holds the key.
  std::string text = kAddressKey + address + "\r\n";
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kAddressKey, 0) != 0) text += line + "\n";
  in.close();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

int run(const Options &opt, const std::string &address, const std::string &folder) {
  std::string host, error;
  int port = 0;
  if (!web::parseAddress(address, host, port, error) || !web::isLoopback(host) ||
      host.find(':') != std::string::npos || port > 65534) {
    std::cerr << "kinolane-sim: --pair: " << (error.empty() ? "a loopback port is needed" : error)
              << "\n";
    return 2;
  }
  Side sides[2] = {{"A", kAddressA, kCableA, "", ""}, {"B", kAddressB, kCableB, "", ""}};
  ::mkdir(folder.c_str(), 0755);
  for (int i = 0; i < 2; i++) {
    sides[i].disk = folder + "/" + sides[i].name;
    sides[i].shellLog = sides[i].disk + "-shell.log";
    sides[i].port = port ? port + i : 0;
    if (!prepareDisk(sides[i], sides[1 - i].address, error)) {
      std::cerr << "kinolane-sim: --pair: " << error << "\n";
      return 1;
    }
  }
  if (!enterUserNamespace(error)) {
    std::cerr << "kinolane-sim: --pair: " << error << "\n";
    return 1;
  }

  // Signals wait until this process asks for them; the receivers take
  // theirs once they run.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGCHLD);
  sigprocmask(SIG_BLOCK, &set, nullptr);

  // A receiver still starting has its signals blocked: it is killed.
  auto endAll = [&](int status) {
    for (Side &s : sides)
      if (s.pid > 0) ::kill(s.pid, s.running ? SIGTERM : SIGKILL);
    for (Side &s : sides)
      if (s.pid > 0) ::waitpid(s.pid, nullptr, 0);
    return status;
  };
  // Reads a receiver's next report; a receiver that ended without one
  // failed.
  auto expect = [&](Side &s, Report::Step step, int &status) {
    Report r{};
    if (!readAll(s.up, &r, sizeof r)) {
      std::cerr << "kinolane-sim: --pair: receiver " << s.name << " ended while starting\n";
      status = 1;
      return false;
    }
    if (r.step == Report::Failed) {
      std::cerr << "kinolane-sim: --pair: " << r.reason << "\n";
      status = r.port;
      return false;
    }
    assert(r.step == step);
    if (step == Report::Bound) s.port = r.port;
    if (step == Report::Running) s.running = true;
    return true;
  };

  std::fflush(nullptr);
  for (Side &s : sides) {
    int up[2], down[2];
    if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0) {
      std::cerr << "kinolane-sim: --pair: pipe: " << std::strerror(errno) << "\n";
      return endAll(1);
    }
    const pid_t self = ::getpid();
    s.pid = ::fork();
    if (s.pid == 0) {
      // A starting process that is killed takes its receivers with it.
      if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != self) ::_exit(1);
      ::close(up[0]);
      ::close(down[1]);
      for (Side &o : sides)
        if (&o != &s && o.up >= 0) {
          ::close(o.up);
          ::close(o.down);
        }
      s.up = up[1];
      s.down = down[0];
      receiver(opt, s, host);
    }
    ::close(up[1]);
    ::close(down[0]);
    s.up = up[0];
    s.down = down[1];
    if (s.pid < 0) {
      std::cerr << "kinolane-sim: --pair: fork: " << std::strerror(errno) << "\n";
      return endAll(1);
    }
  }
  int status = 0;
  for (Side &s : sides)
    if (!expect(s, Report::Bound, status) || !expect(s, Report::Isolated, status))
      return endAll(status);
  if (!layCable(sides[0], sides[1], error)) {
    std::cerr << "kinolane-sim: --pair: " << error << "\n";
    return endAll(1);
  }
  Go go{sides[0].port, sides[1].port};
  for (Side &s : sides) writeAll(s.down, &go, sizeof go);
  for (Side &s : sides)
    if (!expect(s, Report::Running, status)) return endAll(status);

  for (Side &s : sides)
    std::cout << "kinolane-sim: receiver " << s.name << " (" << s.address << ", disk " << s.disk
              << ", shell output " << s.shellLog << ") on " << remoteUrl(s.port) << "\n";
  std::cout << "kinolane-sim: both in one page: " << remoteUrl(sides[0].port) << "pair"
            << std::endl;

  // Until a signal, or until a receiver ends by itself: then the pair is
  // over and the other one ends too.
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    if (sig == SIGCHLD) {
      bool gone = false;
      for (Side &s : sides)
        if (s.pid > 0 && ::waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
          s.pid = -1;
          gone = true;
        }
      if (!gone) continue;
      std::cerr << "kinolane-sim: --pair: a receiver ended; ending the other\n";
      return endAll(1);
    }
    return endAll(0);
  }
}

}  // namespace sim::pair
