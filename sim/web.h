// The web remote (`kinolane-sim --web [ADDR:]PORT`): the receiver in real
// time, served to a browser over HTTP.
//
// One thread, the one that calls Remote::run(), owns the receiver: it ticks
// it 100 times a second of the monotonic clock and is the only thread that
// touches rx(), the plug-in or the firmware modules.  The HTTP handlers run
// on the server's own threads; whatever they need from the receiver they
// hand to the receiver thread as a job and wait for its result.  Each tick
// runs the waiting jobs first, then the tick itself, then compares what the
// screen and the playback show with the tick before and wakes the clients
// of /events when something changed.
//
// Requests (all answers are uncached):
//   GET  /             the remote page (embedded in the binary)
//   GET  /style.css, /remote.js   the page's style and script
//   GET  /screen.png   the composed screen now, 720 x 576
//   GET  /status       the status JSON
//   GET  /events       server-sent events, one "change" event per tick in
//                      which the screen or the playback changed, or the
//                      firmware was told to switch off; its data is
//                      {"tick", "changes", "play": {mode, trick, current,
//                      total, path}, "shutdown"}
//   GET  /keys         {"model", "white": {"plain", "short", "long"},
//                      "keys": {name: code}}: the key codes of this model
//   GET  /services     [{"type", "num", "name"}]: the services to tune
//   GET  /files        [{"path", "size", "kind"}]: the files the firmware's
//                      own file list plays (kind "recording", "media" or
//                      "music"), names decoded from ISO-8859-1
//   POST /key          body "K [N]" as the script's key command; 204, or
//                      400 with the reason
//   POST /command      body one script line of a command that the command
//                      table (sim/script.h) lets the web remote run: the
//                      firmware's side (play, stop, record, ...); 204, or
//                      400 with the reason
//   POST /play         body a path from /files (UTF-8, spaces allowed); the
//                      firmware plays it as its file list would; 204 or 400
//
// A receiver of a linked pair (`--pair`, sim/pair.h) serves three more:
//   GET  /pair         the page for both receivers side by side
//   GET  /pair.json    {"self", "receivers": [{"name", "url", "address"}]}
//   GET  /link         what went over the cable (sim/linktap.h)
//
// On an address outside 127.0.0.0/8 and ::1 (the address the name was
// bound to decides) every request must carry the token printed at start,
// as ?token= or the header X-Token; else 403.  On a loopback address every
// request must name the remote as its Host (127.0.0.1:PORT, localhost:PORT,
// [::1]:PORT or another loopback address), so that a site whose name leads
// to 127.0.0.1 is not answered; else 403.  A POST that names an Origin must
// come from the same host.  sim/webserver.h says how long a request may
// take to arrive and how connections are held.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim::web {

// The web remote's address unless the command line names another.
constexpr const char *kDefaultHost = "127.0.0.1";
constexpr int kDefaultPort = 8080;

// Splits "[ADDR:]PORT" ("8080", "0.0.0.0:8080", "[::1]:8080"); an empty
// text is 127.0.0.1:8080.  PORT 0 asks for a free port.  false with a
// reason when the text is not an address.
bool parseAddress(const std::string &text, std::string &host, int &port, std::string &error);

// True when every address that host resolves to is a loopback one
// (127.0.0.0/8, ::1): "localhost", "127.0.0.1", but not "127.lan.example"
// unless it leads there.  A remote bound to such an address asks no token.
bool isLoopback(const std::string &host);

class Remote {
 public:
  // A remote for the receiver as it is now (reset, plug-in started).  Must
  // be made on the thread that owns the receiver; nothing listens yet.
  Remote(const std::string &host, int port);
  ~Remote();
  Remote(const Remote &) = delete;
  Remote &operator=(const Remote &) = delete;

  // Binds the listening socket and starts the HTTP threads; requests wait
  // for run().  false with a reason when the address cannot be bound.
  bool listen(std::string &error);

  // The two halves of listen(): bind() makes the listening socket and
  // starts no thread, so that the process may enter namespaces of its own
  // afterwards (the socket stays where it was made); start() starts the
  // HTTP threads.
  bool bind(std::string &error);
  void start();

  // Makes this remote one of a linked pair: /pair.json answers pairJson,
  // /link answers what link() returns (called on the HTTP threads).  Before
  // start().
  void setPair(const std::string &pairJson, std::function<std::string()> link);

  // The bound port (the chosen one for port 0) and the token requests must
  // carry; the token is empty on a loopback address.  Both are known once
  // bound.
  int port() const;
  const std::string &token() const;

  // The address to open in a browser, with the token when one is needed.
  std::string url() const;

  // Runs the receiver in real time on the calling thread until stop().
  // Then answers the requests still waiting, and ends the HTTP threads.
  void run();

  // Ends run() at its next tick.  Safe from any thread and from a signal
  // handler.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> s_;
  std::atomic<bool> stopping_{false};
};

// Runs the remote (started already) until SIGINT or SIGTERM, which it takes
// for the time: calls ready() once the signals reach it, and at the end
// sends the stop event to the plug-in.  The plug-in is unloaded by the
// caller.
void serveUntilSignal(Remote &remote, const std::function<void()> &ready);

// `--web [ADDR:]PORT`: serves until SIGINT or SIGTERM, prints the address
// (and the token) on standard output, then sends the stop event to the
// plug-in.  The exit status of the simulator: 0, or 2 when the address is
// wrong or cannot be bound.
int serve(const std::string &address);

// The page's files (index.html, style.css, remote.js, pair.html, pair.js),
// compiled into the simulator from sim/web/ at build time (the build's
// list of them is the only one): false when there is no such file.
bool pageFile(const std::string &name, const unsigned char *&data, size_t &size);

// The names of the page's files, in the build's order.
std::vector<std::string> pageFileNames();

}  // namespace sim::web
