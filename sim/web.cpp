// The web remote: the receiver in real time behind a small HTTP server
// (cpp-httplib).  sim/web.h describes the requests and the threads.
//
// The receiver and the plug-in are single-threaded, as on the receiver.  So
// no HTTP handler touches them: a handler packs what it needs into a job,
// queues it and waits for the receiver thread to run it at its next tick.
// Only what needs no receiver state (encoding a PNG, walking the disk
// folder, waiting for /events) stays on the HTTP threads.
#include "sim/web.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <png.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/kit/fm.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "sim/status.h"
#include "sim/webserver.h"

namespace sim::web {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTickPeriod(1000 / kTicksPerSecond);

// A late loop runs at most this many ticks at once; time it lost beyond
// that is dropped, so the receiver never rushes to catch up.
constexpr uint64_t kMaxCatchUp = 5;

// Most presses one POST /key may ask for.
constexpr long kMaxPresses = 1000;

// How long a handler waits for the receiver thread before it gives up.
constexpr std::chrono::seconds kJobTimeout(10);

// How often an idle /events stream sends a comment line, which also finds
// clients that went away.
constexpr std::chrono::seconds kKeepAlive(5);

// The body as one line: trailing line ends are dropped; an inner line end
// makes it more than one line.
bool oneLine(std::string body, std::string &line, std::string &error) {
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  if (body.find_first_of("\r\n") != std::string::npos) {
    error = "one line only";
    return false;
  }
  line = body;
  return true;
}

std::string randomToken() {
  std::random_device rd;
  const char hex[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 8; i++) {
    uint32_t v = rd();
    for (int j = 0; j < 4; j++, v >>= 8) {
      t += hex[(v >> 4) & 15];
      t += hex[v & 15];
    }
  }
  return t;
}

// A playable file of the disk as the firmware's own file list shows it.
struct DiskFile {
  std::string path;  // disk path, ISO-8859-1 as on the disk
  uintmax_t size;
  const char *kind;
};

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// What a file of a media folder is to the firmware's file list, by its
// name's extension; nullptr for files the list does not show.
const char *kindOf(const std::string &top, const std::string &name) {
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : lower(name.substr(dot));
  if (top == RECORDINGS_FOLDER) return ext == ".rec" || ext == ".mpg" ? "recording" : nullptr;
  if (top == MUSIC_FOLDER) return ext == ".mp3" ? "music" : nullptr;
  for (const char *v : {".avi", ".mkv", ".mp4", ".m4v", ".mpg", ".mpeg", ".ts", ".m2ts", ".mov",
                        ".wmv", ".divx", ".vob", ".flv", ".webm"})
    if (ext == v) return "media";
  return nullptr;
}

// Walks the three media folders of the disk folder; sorted by path.  Reads
// only the host's file system, never the receiver's state.
std::vector<DiskFile> playableFiles(const std::string &diskRoot) {
  namespace fs = std::filesystem;
  std::vector<DiskFile> files;
  for (const char *folder : {RECORDINGS_FOLDER, MEDIA_FOLDER, MUSIC_FOLDER}) {
    const std::string top = folder;
    std::error_code ec;
    fs::recursive_directory_iterator it(diskRoot + top,
                                        fs::directory_options::skip_permission_denied, ec),
        end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      if (!it->is_regular_file(e2)) continue;
      std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      const char *kind = kindOf(top, name);
      if (!kind) continue;
      std::string rel = it->path().string().substr(diskRoot.size());
      uintmax_t size = it->file_size(e2);
      files.push_back({rel, e2 ? 0 : size, kind});
    }
  }
  std::sort(files.begin(), files.end(),
            [](const DiskFile &a, const DiskFile &b) { return a.path < b.path; });
  return files;
}

bool endsWith(const std::string &s, const std::string &end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The content type of a page file, by its name's extension.
const char *contentType(const std::string &name) {
  if (endsWith(name, ".html")) return "text/html; charset=utf-8";
  if (endsWith(name, ".css")) return "text/css; charset=utf-8";
  if (endsWith(name, ".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

bool parseAddress(const std::string &text, std::string &host, int &port, std::string &error) {
  host = kDefaultHost;
  port = kDefaultPort;
  if (text.empty()) return true;
  std::string p = text;
  if (text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "bad address " + text + " (use [ADDR]:PORT for IPv6)";
      return false;
    }
    host = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      error = "bad address " + text + " (use [ADDR]:PORT for IPv6)";
      return false;
    }
  }
  if (host.empty() || p.empty() || p.size() > 5 ||
      p.find_first_not_of("0123456789") != std::string::npos || std::stol(p) > 65535) {
    error = "bad address " + text + " (expected [ADDR:]PORT)";
    return false;
  }
  port = (int)std::stol(p);
  return true;
}

bool isLoopback(const std::string &host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  bool loopback = found != nullptr;
  for (const addrinfo *a = found; a; a = a->ai_next)
    loopback = loopback && isLoopbackAddress(a->ai_addr);
  ::freeaddrinfo(found);
  return loopback;
}

namespace {

// localhost or a literal loopback address: the names of a loopback remote
// whose meaning no answer of a name server can change.
bool loopbackName(const std::string &name) {
  if (lower(name) == "localhost") return true;
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  v4.sin_family = AF_INET;
  v6.sin6_family = AF_INET6;
  if (::inet_pton(AF_INET, name.c_str(), &v4.sin_addr) == 1)
    return isLoopbackAddress((const sockaddr *)&v4);
  if (::inet_pton(AF_INET6, name.c_str(), &v6.sin6_addr) == 1)
    return isLoopbackAddress((const sockaddr *)&v6);
  return false;
}

// Whether a request's Host names a loopback remote on port: a loopback
// name, an IPv6 address in brackets, and the port (none is port 80).
bool ownLoopbackHost(const std::string &value, int port) {
  std::string name, portText;
  size_t colon;
  if (!value.empty() && value[0] == '[') {
    const size_t close = value.find(']');
    if (close == std::string::npos) return false;
    name = value.substr(1, close - 1);
    colon = close + 1 < value.size() ? close + 1 : std::string::npos;
    if (colon != std::string::npos && value[colon] != ':') return false;
  } else {
    colon = value.find(':');
    name = value.substr(0, colon);
  }
  if (colon == std::string::npos) return port == 80 && loopbackName(name);
  portText = value.substr(colon + 1);
  return !portText.empty() && portText.size() <= 5 &&
         portText.find_first_not_of("0123456789") == std::string::npos &&
         std::stoi(portText) == port && loopbackName(name);
}

}  // namespace

// Everything of a Remote that the HTTP threads share with the receiver
// thread.  Fields under `m` are the job queue; fields under `feedMutex` are
// what /events streams.
struct Remote::State {
  std::string host;
  int port = 0;
  std::string token;
  bool loopback = false;  // bound to a loopback address: no token, only loopback Hosts
  std::string diskRoot;   // copied at start: the HTTP threads walk it
  Server server;
  std::thread listener;
  std::string pairJson;               // empty: not one of a pair
  std::function<std::string()> link;  // the cable's view, for /link

  std::mutex m;
  std::deque<std::function<void()>> jobs;
  bool closed = false;  // no more jobs are taken

  std::mutex feedMutex;
  std::condition_variable feedChanged;
  uint64_t feedGeneration = 0;
  std::string feedData;  // the last change event's JSON
  bool feedClosed = false;

  // Receiver thread only: presses due at a later tick (the activation
  // key's short and long codes), and what the last published event showed.
  struct Press {
    uint32_t tick;
    uint32_t code;
  };
  std::deque<Press> scheduled;
  uint64_t seenChanges = ~0ull;
  Playback seenPlay;
  uint32_t seenShutdown = 0;

  // Runs f on the receiver thread and returns its result; nothing when the
  // remote is ending or the receiver did not answer in time.
  template <typename F>
  auto call(F f) -> std::optional<decltype(f())> {
    using R = decltype(f());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
    std::future<R> result = task->get_future();
    {
      std::lock_guard<std::mutex> lock(m);
      if (closed) return std::nullopt;
      jobs.push_back([task] { (*task)(); });
    }
    if (result.wait_for(kJobTimeout) != std::future_status::ready) return std::nullopt;
    return result.get();
  }

  void runJobs() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(m);
      now.swap(jobs);
    }
    for (auto &job : now) job();
  }

  void runScheduled() {
    // Presses are kept in tick order; the ones of the same tick in the
    // order they were asked for.
    while (!scheduled.empty() && (int32_t)(rx().tick - scheduled.front().tick) >= 0) {
      uint32_t code = scheduled.front().code;
      scheduled.pop_front();
      runtime::pressKey(code);
    }
  }

  void schedule(uint32_t tick, uint32_t code) {
    auto at =
        std::upper_bound(scheduled.begin(), scheduled.end(), tick,
                         [](uint32_t t, const Press &p) { return (int32_t)(t - p.tick) < 0; });
    scheduled.insert(at, {tick, code});
  }

  // Receiver thread: a press as the script's `key K [N]` asks for it, but in
  // real time: the follow-up codes of WhiteShort and WhiteLong come at
  // later ticks instead of holding the receiver up.
  std::string press(const std::string &line) {
    std::vector<std::string> w = script::words(line);
    if (w.empty() || w.size() > 2) return "key: K [N]";
    uint32_t code;
    script::Press kind;
    if (!script::keyCode(w[0], code, kind)) return script::unknownKey(w[0]);
    long times = 1;
    if (w.size() == 2) {
      char *end = nullptr;
      times = std::strtol(w[1].c_str(), &end, 10);
      if (*end || times < 1 || times > kMaxPresses) return "key: bad count " + w[1];
    }
    if (kind == script::Press::Plain) {
      for (long i = 0; i < times; i++) runtime::pressKey(code);
      return "";
    }
    const uint32_t delay = script::followUpTicks(kind);
    const uint32_t second = script::followUpCode(code, kind);
    runtime::pressKey(code);
    for (long i = 0; i < times; i++) {
      uint32_t at = rx().tick + (uint32_t)(i + 1) * delay;
      schedule(at, second);
      if (i + 1 < times) schedule(at, code);
    }
    return "";
  }

  // Receiver thread: wakes the /events clients when the screen or the
  // playback differs from the last event.
  void publish() {
    const uint64_t changes = osd::changes();
    const Playback &p = rx().play;
    const uint32_t shutdown = rx().shutdownCode;
    if (changes == seenChanges && p.mode == seenPlay.mode && p.trick == seenPlay.trick &&
        p.current == seenPlay.current && p.total == seenPlay.total && p.path == seenPlay.path &&
        shutdown == seenShutdown)
      return;
    seenChanges = changes;
    seenPlay = p;
    seenShutdown = shutdown;
    std::ostringstream o;
    o << "{\"tick\": " << rx().tick << ", \"changes\": " << changes
      << ", \"play\": {\"mode\": " << p.mode << ", \"trick\": " << p.trick
      << ", \"current\": " << p.current << ", \"total\": " << p.total
      << ", \"path\": " << status::quote(osd::latin1ToUtf8(p.path))
      << "}, \"shutdown\": " << shutdown << "}";
    {
      std::lock_guard<std::mutex> lock(feedMutex);
      feedGeneration++;
      feedData = o.str();
    }
    feedChanged.notify_all();
  }

  // Ends the remote: takes no more jobs (with answerWaiting, runs those
  // that wait, so that their handlers answer), ends the /events streams so
  // that the server can join their threads, then stops the server.
  void close(bool answerWaiting) {
    {
      std::lock_guard<std::mutex> lock(m);
      closed = true;
    }
    if (answerWaiting) runJobs();
    {
      std::lock_guard<std::mutex> lock(feedMutex);
      feedClosed = true;
    }
    feedChanged.notify_all();
    server.stop();
    if (listener.joinable()) listener.join();
  }

  // Answers with the JSON that make() returns on the receiver thread.
  template <typename F>
  void answerJson(httplib::Response &res, F make);

  // The server's handlers, one family each; routes() installs them all.
  void routes();
  void guard();
  void pages();
  void pairRoutes();
  void receiverRoutes();
  void diskRoutes();
  void inputRoutes();
  void events();
};

namespace {

void text(httplib::Response &res, int status, const std::string &body) {
  res.status = status;
  res.set_content(body + "\n", "text/plain; charset=utf-8");
}

void busy(httplib::Response &res) { text(res, 503, "the receiver is not answering"); }

// A request's body as one script line; false (answered 400) when it is
// more than one line.
bool bodyLine(const httplib::Request &req, httplib::Response &res, std::string &line) {
  std::string error;
  if (oneLine(req.body, line, error)) return true;
  text(res, 400, error);
  return false;
}

}  // namespace

template <typename F>
void Remote::State::answerJson(httplib::Response &res, F make) {
  auto json = call(make);
  if (!json) return busy(res);
  res.set_content(*json, "application/json");
}

void Remote::State::routes() {
  server.set_default_headers(
      {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
  guard();
  pages();
  pairRoutes();
  receiverRoutes();
  diskRoutes();
  inputRoutes();
  events();
  server.set_exception_handler(
      [](const httplib::Request &, httplib::Response &res, std::exception_ptr e) {
        std::string why = "internal error";
        try {
          if (e) std::rethrow_exception(e);
        } catch (const std::exception &x) {
          why = x.what();
        } catch (...) {
        }
        text(res, 500, why);
      });
}

// Before any route: the token, or on loopback the Host, and the origin of
// a POST.
void Remote::State::guard() {
  server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
    // Without a token, a page of another site whose name now leads to
    // 127.0.0.1 would be answered as this remote's own: it names its own
    // host.
    if (loopback && !ownLoopbackHost(req.get_header_value("Host"), port)) {
      const std::string p = std::to_string(port);
      text(res, 403,
           "this remote answers only as 127.0.0.1:" + p + ", localhost:" + p + " or [::1]:" + p);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!token.empty()) {
      bool ok = (req.has_param("token") && req.get_param_value("token") == token) ||
                req.get_header_value("X-Token") == token;
      if (!ok) {
        text(res, 403, "this request needs the token that kinolane-sim printed at start");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    // Another site's page in the same browser must not press keys: a POST
    // that names an origin must come from this server's own page.
    if (req.method == "POST" && req.has_header("Origin") &&
        req.get_header_value("Origin") != "http://" + req.get_header_value("Host")) {
      text(res, 403, "requests from another origin are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

// The page's files: /, /pair and each file by its name.
void Remote::State::pages() {
  auto page = [this](const std::string &name) {
    return [this, name](const httplib::Request &, httplib::Response &res) {
      const unsigned char *data = nullptr;
      size_t size = 0;
      if (!pageFile(name, data, size)) return text(res, 404, "missing page file");
      std::string body(reinterpret_cast<const char *>(data), size);
      // The page's own style and script need the token as much as any
      // other request; the script passes it on from the page's address.
      if (!token.empty() && endsWith(name, ".html"))
        for (const std::string &other : pageFileNames())
          for (const char *attr : {"href=\"", "src=\""}) {
            const std::string ref = attr + other;
            if (size_t at = body.find(ref); at != std::string::npos)
              body.insert(at + ref.size(), "?token=" + token);
          }
      res.set_content(body, contentType(name));
    };
  };
  server.Get("/", page("index.html"));
  server.Get("/pair", page("pair.html"));
  server.Get("/favicon.ico",
             [](const httplib::Request &, httplib::Response &res) { res.status = 204; });
  for (const std::string &name : pageFileNames()) server.Get("/" + name, page(name));
}

// What a receiver of a linked pair knows of the pair and its cable.
void Remote::State::pairRoutes() {
  server.Get("/pair.json", [this](const httplib::Request &, httplib::Response &res) {
    // A receiver on its own is a pair of none: the remote page asks every
    // receiver, and an answer of 200 keeps its console clean.
    res.set_content(pairJson.empty() ? "{\"self\": \"\", \"receivers\": []}" : pairJson,
                    "application/json");
  });
  server.Get("/link", [this](const httplib::Request &, httplib::Response &res) {
    if (!link) return text(res, 404, "this receiver is not one of a pair");
    res.set_content(link(), "application/json");
  });
}

// What the receiver shows and knows now, read on the receiver thread.
void Remote::State::receiverRoutes() {
  server.Get("/screen.png", [this](const httplib::Request &, httplib::Response &res) {
    auto screen = call([] { return osd::compose(); });
    if (!screen) return busy(res);
    std::string png = osd::encodePng(*screen, OSD_WIDTH, OSD_HEIGHT);
    if (png.empty()) return text(res, 500, "cannot encode the screen");
    res.set_content(png, "image/png");
  });

  server.Get("/status", [this](const httplib::Request &, httplib::Response &res) {
    answerJson(res, [] { return status::json(); });
  });

  server.Get("/keys", [this](const httplib::Request &, httplib::Response &res) {
    answerJson(res, [] {
      std::ostringstream o;
      uint32_t white = 0;
      script::keyCode("White", white);
      o << "{\"model\": " << status::quote(rx().opt.model) << ", \"white\": {\"plain\": " << white
        << ", \"short\": " << script::followUpCode(white, script::Press::Short)
        << ", \"long\": " << script::followUpCode(white, script::Press::Long) << "}, \"keys\": {";
      bool first = true;
      for (const script::NamedKey &k : script::namedKeys()) {
        o << (first ? "" : ", ") << status::quote(k.name) << ": " << k.code;
        first = false;
      }
      o << "}}";
      return o.str();
    });
  });

  server.Get("/services", [this](const httplib::Request &, httplib::Response &res) {
    answerJson(res, [] {
      std::ostringstream o;
      o << "[";
      for (size_t i = 0; i < rx().services.size(); i++) {
        const Service &s = rx().services[i];
        o << (i ? ", " : "") << "{\"type\": " << s.svcType << ", \"num\": " << s.svcNum
          << ", \"name\": " << status::quote(s.name) << "}";
      }
      o << "]";
      return o.str();
    });
  });
}

// The playable files of the disk, walked on the HTTP thread, and playing
// one of them.
void Remote::State::diskRoutes() {
  server.Get("/files", [this](const httplib::Request &, httplib::Response &res) {
    std::ostringstream o;
    o << "[";
    bool first = true;
    for (const DiskFile &f : playableFiles(diskRoot)) {
      o << (first ? "" : ",\n ") << "{\"path\": " << status::quote(osd::latin1ToUtf8(f.path))
        << ", \"size\": " << f.size << ", \"kind\": \"" << f.kind << "\"}";
      first = false;
    }
    o << "]";
    res.set_content(o.str(), "application/json");
  });

  server.Post("/play", [this](const httplib::Request &req, httplib::Response &res) {
    std::string line;
    if (!bodyLine(req, res, line)) return;
    // Only a file the firmware's own list would show: the walk never leaves
    // the disk folder, so neither can the path.
    std::string diskPath;
    for (const DiskFile &f : playableFiles(diskRoot))
      if (osd::latin1ToUtf8(f.path) == line) diskPath = f.path;
    if (diskPath.empty()) return text(res, 400, "not a playable file of the disk: " + line);
    auto ok = call([diskPath] { return player::startFromFileList(diskPath); });
    if (!ok) return busy(res);
    if (!*ok) return text(res, 400, "cannot play " + line);
    res.status = 204;
  });
}

// Keys and the script commands the command table allows the web remote.
void Remote::State::inputRoutes() {
  server.Post("/key", [this](const httplib::Request &req, httplib::Response &res) {
    std::string line;
    if (!bodyLine(req, res, line)) return;
    auto result = call([this, line] { return press(line); });
    if (!result) return busy(res);
    if (!result->empty()) return text(res, 400, *result);
    res.status = 204;
  });

  server.Post("/command", [this](const httplib::Request &req, httplib::Response &res) {
    std::string line;
    if (!bodyLine(req, res, line)) return;
    std::vector<std::string> w = script::words(line);
    if (w.empty()) return text(res, 400, "empty command");
    const script::Command *c = script::command(w[0]);
    if (!c || !c->web) return text(res, 400, "not a command of the web remote: " + w[0]);
    auto result = call([line] {
      std::string why;
      bool ended = false;
      return script::runLine(line, why, ended) ? std::string() : why;
    });
    if (!result) return busy(res);
    if (!result->empty()) return text(res, 400, *result);
    res.status = 204;
  });
}

// GET /events: one "change" event for each feed generation the client has
// not seen, a comment line when nothing changed for a while.
void Remote::State::events() {
  server.Get("/events", [this](const httplib::Request &, httplib::Response &res) {
    auto seen = std::make_shared<uint64_t>();
    {
      std::lock_guard<std::mutex> lock(feedMutex);
      *seen = feedGeneration;
    }
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream", [this, seen](size_t, httplib::DataSink &sink) {
          std::string msg;
          {
            std::unique_lock<std::mutex> lock(feedMutex);
            feedChanged.wait_for(lock, kKeepAlive,
                                 [&] { return feedClosed || feedGeneration != *seen; });
            if (feedClosed) {
              sink.done();
              return true;
            }
            if (feedGeneration != *seen) {
              *seen = feedGeneration;
              msg = "event: change\ndata: " + feedData + "\n\n";
            } else {
              msg = ": keep-alive\n\n";
            }
          }
          return sink.write(msg.data(), msg.size());
        });
  });
}

Remote::Remote(const std::string &host, int port) : s_(new State) {
  s_->host = host;
  s_->port = port;
  s_->diskRoot = rx().diskRoot;
  s_->routes();
}

Remote::~Remote() {
  if (s_->listener.joinable()) s_->close(false);
}

bool Remote::listen(std::string &error) {
  if (!bind(error)) return false;
  start();
  return true;
}

void Remote::setPair(const std::string &pairJson, std::function<std::string()> link) {
  s_->pairJson = pairJson;
  s_->link = std::move(link);
}

bool Remote::bind(std::string &error) {
  if (s_->port == 0) {
    int p = s_->server.bind_to_any_port(s_->host);
    if (p <= 0) {
      error = "cannot listen on " + s_->host;
      return false;
    }
    s_->port = p;
  } else if (!s_->server.bind_to_port(s_->host, s_->port)) {
    error = "cannot listen on " + s_->host + ":" + std::to_string(s_->port);
    return false;
  }
  s_->server.widenBacklog();
  // What the name means is what it was bound to.
  s_->loopback = s_->server.boundToLoopback();
  if (!s_->loopback) s_->token = randomToken();
  return true;
}

void Remote::start() {
  s_->listener = std::thread([this] { s_->server.listen_after_bind(); });
  // stop() does nothing to a server that has not started listening yet, so
  // whoever ends this remote must find it running.
  for (int i = 0; i < 5000 && !s_->server.is_running(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int Remote::port() const { return s_->port; }

const std::string &Remote::token() const { return s_->token; }

std::string Remote::url() const {
  // A loopback remote answers only to a loopback name: another name that
  // led there is shown as the address.
  const std::string host =
      s_->loopback && !loopbackName(s_->host) ? s_->server.boundAddress() : s_->host;
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::string u = "http://" + h + ":" + std::to_string(s_->port) + "/";
  if (!s_->token.empty()) u += "?token=" + s_->token;
  return u;
}

void Remote::run() {
  State &s = *s_;
  const Clock::time_point start = Clock::now();
  uint64_t done = 0;  // ticks run since start
  s.publish();
  while (!stopping_.load()) {
    const uint64_t due = (uint64_t)((Clock::now() - start) / kTickPeriod);
    if (due > done + kMaxCatchUp) done = due - kMaxCatchUp;
    s.runJobs();
    s.publish();
    while (done < due) {
      s.runScheduled();
      runtime::tick();
      s.publish();
      done++;
    }
    std::this_thread::sleep_until(start + (done + 1) * kTickPeriod);
  }
  s.close(true);
}

void Remote::stop() { stopping_.store(true); }

namespace {

std::atomic<Remote *> g_serving{nullptr};  // the remote of serveUntilSignal()

extern "C" void onSignal(int) {
  if (Remote *r = g_serving.load()) r->stop();
}

}  // namespace

void serveUntilSignal(Remote &remote, const std::function<void()> &ready) {
  static_assert(std::atomic<bool>::is_always_lock_free, "stop() must be safe in a signal handler");
  g_serving = &remote;
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  struct sigaction oldInt, oldTerm;
  sigaction(SIGINT, &sa, &oldInt);
  sigaction(SIGTERM, &sa, &oldTerm);
  // A browser that goes away mid-answer must not end the receiver.
  ::signal(SIGPIPE, SIG_IGN);
  // A process that had them blocked (a receiver of a pair, started so)
  // takes them while it serves, and blocks them again afterwards, so that
  // a second signal cannot cut the plug-in's stop short.
  sigset_t set, oldMask;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGCHLD);
  sigprocmask(SIG_UNBLOCK, &set, &oldMask);
  if (ready) ready();

  remote.run();

  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  g_serving = nullptr;
  runtime::stop();
}

int serve(const std::string &address) {
  std::string host, error;
  int port;
  if (!parseAddress(address, host, port, error)) {
    std::cerr << "kinolane-sim: --web: " << error << "\n";
    return 2;
  }
  Remote remote(host, port);
  if (!remote.listen(error)) {
    std::cerr << "kinolane-sim: --web: " << error << "\n";
    return 2;
  }
  std::cout << "kinolane-sim: web remote on " << remote.url() << std::endl;
  if (!remote.token().empty())
    std::cout << "kinolane-sim: every request needs the token " << remote.token() << std::endl;
  serveUntilSignal(remote, nullptr);
  return 0;
}

}  // namespace sim::web
