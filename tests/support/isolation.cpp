// Every test process runs in a network namespace of its own with only a
// loopback interface, made before the first test starts: whatever a test
// makes the plug-in do on the network (its link's UDP socket on port 60,
// the FTP service, wget) stays inside it, never reaches the host's
// network, and cannot meet another test running at the same time.  Where
// no namespace can be made (no privilege) the tests run as they are.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

bool IsolateNetwork() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP;
  up = up && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  ::close(s);
  return up;
}

const bool isolated = IsolateNetwork();

}  // namespace
