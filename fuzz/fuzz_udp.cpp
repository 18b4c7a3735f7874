// Datagrams from the peer: each input is one datagram, sent over loopback
// from the peer's address and taken in by the idle processing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "fuzz/harness.h"
#include "link/link.h"
#include "osd/windows.h"
#include "shell/shell.h"

namespace {

int g_peer = -1;         // the peer's socket
sockaddr_in g_receiver;  // where the plug-in's channel listens

// A loopback UDP socket bound to a free port; aborts when none can be had.
int boundSocket(int flags, sockaddr_in *where) {
  int s = ::socket(AF_INET, SOCK_DGRAM | flags, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (s < 0 || ::bind(s, (sockaddr *)&a, sizeof a) != 0 ||
      ::getsockname(s, (sockaddr *)&a, &length) != 0)
    std::abort();
  if (where) *where = a;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  if (g_peer < 0) {
    // The plug-in's channel on a port that was free a moment ago.
    int probe = boundSocket(0, &g_receiver);
    ::close(probe);
    std::strcpy(ipaddress, "127.0.0.1");
    if (!NetworkOpen(ipaddress, ntohs(g_receiver.sin_port))) std::abort();
    g_peer = boundSocket(0, nullptr);
  }
  if (size > 1024) size = 1024;
  if (::sendto(g_peer, data, size, 0, (sockaddr *)&g_receiver, sizeof g_receiver) ==
      (ssize_t)size) {
    IdleEvent(0);
  }
  // The link status box that a message opens holds its screen memory
  // until it closes.
  HideConnectWindow();
  fuzz::end();
  return 0;
}
