// Two network namespaces of the test's own, joined by a virtual cable, so
// that the plug-in's UDP channel (port 60 on every address) can talk to a
// peer without touching the host's network.  The test process itself
// moves into the first namespace ("here", 10.77.0.1); the peer's sockets
// are made in the second ("there", 10.77.0.2).  Both namespaces go away
// with the test process.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/tmpdir.h"

namespace kltest {

class NetPair {
 public:
  static constexpr const char *kHere = "10.77.0.1";
  static constexpr const char *kThere = "10.77.0.2";
  static constexpr const char *kHereMac = "02:6b:6c:00:00:01";
  static constexpr const char *kThereMac = "02:6b:6c:00:00:02";

  // Empty when the namespaces are ready, else why not.
  std::string setUp() {
    const std::string ip = ipTool();
    if (ip.empty()) return "no ip tool (iproute2)";
    if (!enter(there_)) return "no network namespace can be made";
    if (!enter(here_)) return "no network namespace can be made";
    std::string fdThere = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(there_);
    const std::vector<std::vector<std::string>> hereSteps = {
        {ip, "link", "set", "lo", "up"},
        {ip, "link", "add", "klhere", "address", kHereMac, "type", "veth", "peer", "name",
         "klthere", "address", kThereMac},
        {ip, "link", "set", "klthere", "netns", fdThere},
        {ip, "addr", "add", std::string(kHere) + "/24", "dev", "klhere"},
        {ip, "neigh", "add", kThere, "lladdr", kThereMac, "dev", "klhere", "nud", "permanent"},
        {ip, "link", "set", "klhere", "up"}};
    for (const auto &step : hereSteps) {
      RunResult r = runProgram(step);
      if (r.status != 0) return "ip " + step[1] + " " + step[2] + " failed: " + r.err;
    }
    if (::setns(there_, CLONE_NEWNET) != 0) return "setns failed";
    const std::vector<std::vector<std::string>> thereSteps = {
        {ip, "link", "set", "lo", "up"},
        {ip, "addr", "add", std::string(kThere) + "/24", "dev", "klthere"},
        {ip, "neigh", "add", kHere, "lladdr", kHereMac, "dev", "klthere", "nud", "permanent"},
        {ip, "link", "set", "klthere", "up"}};
    std::string error;
    for (const auto &step : thereSteps)
      if (error.empty() && runProgram(step).status != 0) error = "ip " + step[1] + " failed";
    if (::setns(here_, CLONE_NEWNET) != 0) return "setns failed";
    if (!error.empty()) return error;
    // The cable carries nothing until both ends report it up; the fixed
    // neighbour entries spare the first datagram an address lookup.
    for (int i = 0; i < 200; i++) {
      if (runProgram({ip, "link", "show", "klhere"}).out.find("LOWER_UP") != std::string::npos)
        return "";
      ::usleep(10000);
    }
    return "the virtual cable does not come up";
  }

  // The receiver's own channel socket as the system knows it: a datagram
  // socket of this process bound to port on every address; -1 when there
  // is none.
  static int receiverSocket(int port = 60) {
    for (int fd = 0; fd < 1024; fd++) {
      int type = 0;
      socklen_t typeLength = sizeof type;
      sockaddr_in a{};
      socklen_t length = sizeof a;
      if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
          ::getsockname(fd, (sockaddr *)&a, &length) == 0 && a.sin_family == AF_INET &&
          ntohs(a.sin_port) == port && a.sin_addr.s_addr == htonl(INADDR_ANY))
        return fd;
    }
    return -1;
  }

  // A UDP socket of the peer bound to port on its address, non-blocking;
  // -1 on failure.
  int peerSocket(int port) {
    if (::setns(there_, CLONE_NEWNET) != 0) return -1;
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = address(kThere, port);
    if (s >= 0 && ::bind(s, (sockaddr *)&a, sizeof a) != 0) {
      ::close(s);
      s = -1;
    }
    ::setns(here_, CLONE_NEWNET);
    return s;
  }

  // Runs f inside the peer's namespace: sockets it makes and programs it
  // starts live there.
  template <class F>
  auto there(F f) -> decltype(f()) {
    struct Back {
      int fd;
      ~Back() { ::setns(fd, CLONE_NEWNET); }
    } back{here_};
    ::setns(there_, CLONE_NEWNET);
    return f();
  }

  static sockaddr_in address(const char *ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
  }

 private:
  static std::string ipTool() {
    for (const char *p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
      if (::access(p, X_OK) == 0) return p;
    return "";
  }

  // Moves the process into a new network namespace and keeps a handle on it.
  static bool enter(int &fd) {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    fd = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    return fd >= 0;
  }

  int there_ = -1, here_ = -1;
};

}  // namespace kltest
