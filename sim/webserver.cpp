// The web remote's HTTP server (sim/webserver.h): the gate that holds a
// connection until its request has arrived, and the listening socket's
// options.
//
// The library's listening thread hands each accepted connection to a task
// queue; ours runs that task at once, and the task (our
// process_and_close_socket) only passes the connection on to the gate.  One
// thread, the watcher, waits for every arriving connection at once
// (epoll, edge-triggered): each time more of a request comes in it looks at
// what has come so far without taking it from the socket (MSG_PEEK), so
// that the library later reads the request as if nobody had looked.  A
// whole request moves on to the handler threads, which let the library
// read and answer it; a connection that runs out of time, hangs up early
// or sends a head too long is closed unanswered.  The library reads the
// request through ConnectionStream, which ends each read at the
// connection's deadline, so that no request takes longer to arrive even
// where the look at its head was wrong.
#include "sim/webserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace sim::web {

namespace {

using Clock = std::chrono::steady_clock;

// The kernel's receive buffer of each connection: large enough that a
// whole request of the longest head and body fits in it unread.
constexpr int kReceiveBuffer = 256 * 1024;

// The library's task queue, run on its listening thread: each task (the
// hand-over of one connection) runs at once.
class InlineQueue : public httplib::TaskQueue {
 public:
  explicit InlineQueue(std::function<void()> onShutdown) : onShutdown_(std::move(onShutdown)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { onShutdown_(); }

 private:
  std::function<void()> onShutdown_;
};

// The address of a socket's own end (getsockname) or of its peer's
// (getpeername) as text, and its port; "" and 0 when there is none.
std::string addressOf(int fd, int (*get)(int, sockaddr *, socklen_t *), int *port) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  char text[INET6_ADDRSTRLEN] = "";
  *port = 0;
  if (get(fd, (sockaddr *)&a, &len) != 0) return "";
  if (a.ss_family == AF_INET) {
    const auto *v4 = (const sockaddr_in *)&a;
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    *port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto *v6 = (const sockaddr_in6 *)&a;
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    *port = ntohs(v6->sin6_port);
  }
  return text;
}

// The socket of one connection as the library reads and writes it: reads
// wait no later than the connection's deadline, each write at most the
// library's write timeout.  Reads are buffered: the library reads a head
// one byte at a time.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, Clock::time_point deadline, std::chrono::milliseconds writeTimeout)
      : fd_(fd), deadline_(deadline), writeTimeout_(writeTimeout) {}

  bool is_readable() const override { return off_ < size_ || wait(POLLIN, remaining()); }
  bool is_writable() const override { return wait(POLLOUT, writeTimeout_); }

  ssize_t read(char *ptr, size_t size) override {
    if (off_ == size_) {
      if (!wait(POLLIN, remaining())) return -1;
      const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      if (n <= 0) return n;
      off_ = 0;
      size_ = (size_t)n;
    }
    const size_t n = std::min(size, size_ - off_);
    std::memcpy(ptr, buffer_ + off_, n);
    off_ += n;
    return (ssize_t)n;
  }

  ssize_t write(const char *ptr, size_t size) override {
    if (!wait(POLLOUT, writeTimeout_)) return -1;
    return ::send(fd_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    address(::getsockname, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  std::chrono::milliseconds remaining() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
  }

  bool wait(short events, std::chrono::milliseconds timeout) const {
    pollfd p{fd_, events, 0};
    int n;
    do {
      n = ::poll(&p, 1, (int)timeout.count());
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & (events | POLLHUP | POLLERR));
  }

  void address(int (*get)(int, sockaddr *, socklen_t *), std::string &ip, int &port) const {
    ip = addressOf(fd_, get, &port);
  }

  int fd_;
  Clock::time_point deadline_;
  std::chrono::milliseconds writeTimeout_;
  char buffer_[4096];
  size_t off_ = 0, size_ = 0;  // what of buffer_ is still to be read
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Where the head of a request ends, after its empty line; npos while it
// has not ended.  Lines end with CR LF, or with LF alone.
size_t endOfHead(std::string_view got) {
  const size_t crlf = got.find("\r\n\r\n"), lf = got.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
  return crlf < lf ? crlf + 4 : lf + 2;
}

// How the body that follows a head ends.
struct Body {
  bool chunked = false;
  bool sized = false;  // a Content-Length that is a number
  size_t length = 0;
};

Body bodyOf(std::string_view head) {
  Body b;
  size_t at = head.find('\n');  // after the request line
  while (at != std::string_view::npos && at + 1 < head.size()) {
    const size_t next = head.find('\n', at + 1);
    std::string_view line =
        head.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    at = next;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trimmed(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
    if (sameText(name, "transfer-encoding")) {
      b.chunked = true;
    } else if (sameText(name, "content-length") && !value.empty() && value.size() < 16 &&
               value.find_first_not_of("0123456789") == std::string_view::npos) {
      b.sized = true;
      b.length = std::stoul(std::string(value));
    }
  }
  return b;
}

}  // namespace

bool isLoopbackAddress(const sockaddr *address) {
  if (address->sa_family == AF_INET) {
    const auto *a = reinterpret_cast<const sockaddr_in *>(address);
    return (ntohl(a->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr &a = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
  }
  return false;
}

class Server::Gate {
 public:
  using Serve = std::function<void(int, Clock::time_point)>;
  explicit Gate(Serve serve) : serve_(std::move(serve)) {}
  ~Gate() { close(); }

  // Starts the watcher and the handler threads.
  void open() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    if (epoll_ >= 0 && wake_ >= 0 && ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) == 0)
      watcher_ = std::thread([this] { watch(); });
    for (size_t i = 0; i < kHandlerThreads; i++) handlers_.emplace_back([this] { work(); });
  }

  // Takes an accepted connection; from any thread, returns at once.
  void admit(int fd) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (closing_) {
        ::close(fd);
        return;
      }
      // Without a watcher (no epoll here) the request goes straight on.
      if (!watcher_.joinable()) {
        ready_.push_back({fd, Clock::now() + kRequestDeadline});
        readyChanged_.notify_one();
        return;
      }
      admitted_.push_back(fd);
    }
    wake();
  }

  // Closes every connection that waits, and ends the threads once the
  // requests being answered are answered.
  void close() {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (closing_) return;
      closing_ = true;
    }
    wake();
    readyChanged_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    for (std::thread &t : handlers_) t.join();
    handlers_.clear();
    for (const Arriving &a : ready_) ::close(a.fd);
    for (int fd : admitted_) ::close(fd);
    ready_.clear();
    admitted_.clear();
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
    epoll_ = wake_ = -1;
  }

 private:
  struct Arriving {
    int fd;
    Clock::time_point deadline;
  };
  enum class Arrival { Partial, Whole, Broken };

  void wake() {
    const uint64_t one = 1;
    if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
      // Full only when the watcher has yet to read the earlier wake-ups.
    }
  }

  // The watcher thread: waits for the requests of every arriving
  // connection, in the order they were accepted, so that the front one is
  // the first whose time runs out.
  void watch() {
    std::deque<Arriving> arriving;
    epoll_event events[64];
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_);
        if (closing_) break;
        for (int fd : admitted_) {
          while (arriving.size() >= kMaxArriving) {
            ::close(arriving.front().fd);
            arriving.pop_front();
          }
          epoll_event ev{};
          ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
          ev.data.fd = fd;
          if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            continue;
          }
          arriving.push_back({fd, Clock::now() + kRequestDeadline});
        }
        admitted_.clear();
      }
      const Clock::time_point now = Clock::now();
      while (!arriving.empty() && arriving.front().deadline <= now) {
        ::close(arriving.front().fd);
        arriving.pop_front();
      }
      int timeout = -1;
      if (!arriving.empty())
        timeout = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                      arriving.front().deadline - now)
                      .count() +
                  1;
      const int n = ::epoll_wait(epoll_, events, (int)std::size(events), timeout);
      for (int i = 0; i < n; i++) {
        const int fd = events[i].data.fd;
        if (fd == wake_) {
          uint64_t count;
          while (::read(wake_, &count, sizeof count) > 0) {
          }
          continue;
        }
        auto it = std::find_if(arriving.begin(), arriving.end(),
                               [fd](const Arriving &a) { return a.fd == fd; });
        if (it == arriving.end()) continue;
        const Arrival a = arrival(fd, events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR));
        if (a == Arrival::Partial) continue;
        const Arriving whole = *it;
        arriving.erase(it);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        if (a == Arrival::Broken) {
          ::close(fd);
          continue;
        }
        {
          std::lock_guard<std::mutex> lock(m_);
          ready_.push_back(whole);
        }
        readyChanged_.notify_one();
      }
    }
    for (const Arriving &a : arriving) ::close(a.fd);
  }

  // What has arrived of a connection's request, looked at without taking
  // it; hungUp when the client can send no more.
  Arrival arrival(int fd, bool hungUp) {
    if (scratch_.empty()) scratch_.resize(kMaxHead + kMaxBody + 1);
    const ssize_t n = ::recv(fd, scratch_.data(), scratch_.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n < 0)
      return !hungUp && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                 ? Arrival::Partial
                 : Arrival::Broken;
    if (n == 0) return Arrival::Broken;
    const std::string_view got(scratch_.data(), (size_t)n);
    const Arrival waiting = hungUp ? Arrival::Broken : Arrival::Partial;
    const size_t head = endOfHead(got);
    if (head == std::string_view::npos) return got.size() >= kMaxHead ? Arrival::Broken : waiting;
    if (head > kMaxHead) return Arrival::Broken;
    const Body body = bodyOf(got.substr(0, head));
    const std::string_view rest = got.substr(head);
    if (body.chunked) {
      // The last chunk, unless the body is longer than what may be looked
      // at: then the library refuses it.
      const bool last = rest.rfind("0\r\n\r\n", 0) == 0 || rest.find("\r\n0\r\n\r\n") != rest.npos;
      return last || got.size() == scratch_.size() ? Arrival::Whole : waiting;
    }
    // A body too long for the library it refuses at once.
    if (!body.sized || body.length > kMaxBody || rest.size() >= body.length) return Arrival::Whole;
    return waiting;
  }

  // A handler thread: answers the whole requests, one at a time.
  void work() {
    for (;;) {
      Arriving next;
      {
        std::unique_lock<std::mutex> lock(m_);
        readyChanged_.wait(lock, [this] { return closing_ || !ready_.empty(); });
        if (closing_) return;
        next = ready_.front();
        ready_.pop_front();
      }
      serve_(next.fd, next.deadline);
    }
  }

  Serve serve_;  // lets the library read and answer, then closes
  int epoll_ = -1;
  int wake_ = -1;  // eventfd: admit() and close() wake the watcher

  std::mutex m_;  // guards what follows up to the threads
  std::condition_variable readyChanged_;
  std::vector<int> admitted_;   // accepted, not yet watched
  std::deque<Arriving> ready_;  // whole requests, for the handler threads
  bool closing_ = false;

  std::thread watcher_;
  std::vector<std::thread> handlers_;
  std::vector<char> scratch_;  // the watcher's look at a request
};

Server::Server()
    : gate_(std::make_unique<Gate>(
          [this](int fd, Clock::time_point deadline) { serve(fd, deadline); })) {
  new_task_queue = [this] {
    gate_->open();
    return new InlineQueue([this] { gate_->close(); });
  };
  set_payload_max_length(kMaxBody);
  set_socket_options([](socket_t sock) {
    const int yes = 1, size = kReceiveBuffer;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Accepted connections inherit it.
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  });
}

Server::~Server() { gate_->close(); }

bool Server::process_and_close_socket(socket_t sock) {
  gate_->admit(sock);
  return true;
}

void Server::serve(int fd, Clock::time_point deadline) {
  {
    ConnectionStream stream(
        fd, deadline,
        std::chrono::milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    bool closed = false;
    process_request(stream, true, closed, nullptr);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

void Server::widenBacklog() {
  const socket_t s = svr_sock_;
  if (s != INVALID_SOCKET) ::listen(s, kBacklog);
}

bool Server::boundToLoopback() const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  const socket_t s = svr_sock_;
  return s != INVALID_SOCKET && ::getsockname(s, (sockaddr *)&a, &len) == 0 &&
         isLoopbackAddress((const sockaddr *)&a);
}

std::string Server::boundAddress() const {
  const socket_t s = svr_sock_;
  int port;
  return s == INVALID_SOCKET ? "" : addressOf(s, ::getsockname, &port);
}

}  // namespace sim::web
