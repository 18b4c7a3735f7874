// The web remote's HTTP server: cpp-httplib's server, with the handling of
// connections in front of it that a server open to web pages and to the
// LAN needs.
//
// A connection reaches the library's request handling only once its whole
// request has arrived: the head and, by its Content-Length (or the end of
// its chunks), the body.  Until then it waits here, with no thread of its
// own, for at most kRequestDeadline after it was accepted and among at most
// kMaxArriving others (a new one pushes out the one that has waited
// longest).  So connections that never finish a request, or say nothing at
// all, hold none of the kHandlerThreads threads and keep no other client
// from an answer.  The library then reads the request through a stream of
// ours that ends every read at the same deadline.  Each connection carries
// one request and is closed after its answer: a connection kept open would
// hold a thread while it waits for its next request.
//
// The listening socket takes SO_REUSEADDR but not SO_REUSEPORT, so that a
// port on which another program (another simulator too) listens cannot be
// bound a second time.
#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace sim::web {

// How long a request may take to arrive, from the accept of its connection.
constexpr std::chrono::seconds kRequestDeadline(3);

// Most connections that wait for their request at once.
constexpr size_t kMaxArriving = 64;

// Threads that answer whole requests.  Each /events client holds one for as
// long as it listens, and a browser keeps several streams open.
constexpr size_t kHandlerThreads = 32;

// Connections that may wait to be accepted.
constexpr int kBacklog = 128;

// Longest head and body of a request; a longer one is refused.
constexpr size_t kMaxHead = 32 * 1024;
constexpr size_t kMaxBody = 64 * 1024;

// True for an address of 127.0.0.0/8 or ::1 (also ::ffff:127.0.0.0/104).
bool isLoopbackAddress(const sockaddr *address);

class Server : public httplib::Server {
 public:
  Server();
  ~Server() override;

  // After a successful bind: lets kBacklog connections wait to be accepted
  // (the library's own queue holds five, too few for a browser's burst).
  void widenBacklog();

  // After a successful bind: whether the listening socket's address is a
  // loopback one, and that address as text ("127.0.0.1", "::1").
  bool boundToLoopback() const;
  std::string boundAddress() const;

 private:
  class Gate;

  // Called by the library's listening thread for each accepted connection:
  // hands it to the gate, which serves it once its request has arrived.
  bool process_and_close_socket(socket_t sock) override;

  // Lets the library read the request of a connection, reading no later
  // than deadline, and answer it; then closes the connection.
  void serve(int fd, std::chrono::steady_clock::time_point deadline);

  std::unique_ptr<Gate> gate_;
};

}  // namespace sim::web
