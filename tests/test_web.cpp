// The web remote's HTTP side: a Remote on an ephemeral port of 127.0.0.1
// running the receiver with the probe plug-in (which hands back every key
// but 1, 3 and 4), driven through its requests as a browser would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <png.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/keys.h"
#include "sim/core.h"
#include "sim/runtime.h"
#include "sim/web.h"
#include "support/tmpdir.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Makes a file of `size` bytes (sparse) on the disk, with its folders.
void diskFile(const std::string &disk, const std::string &path, uintmax_t size) {
  // The path is appended to the folder as plain text, so it has to begin with a slash. Its parent
  // folders are made first because writeFile is then asked to create the file inside them.
  fs::create_directories(fs::path(disk + path).parent_path());
  ASSERT_TRUE(kltest::writeFile(disk + path, ""));
  // Growing the empty file gives it its length without writing the contents, which is what makes
  // the recordings of many megabytes in these tests cheap.
  fs::resize_file(disk + path, size);
}

// A connection of the test's own to the remote on 127.0.0.1, for requests
// written byte by byte, as a browser would not write them.
class Raw {
 public:
  explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    connected_ = fd_ >= 0 && ::connect(fd_, (sockaddr *)&a, sizeof a) == 0;
    // Each wait for the server is short; answer() keeps on waiting.
    timeval tv{0, 100000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Raw() {
    if (fd_ >= 0) ::close(fd_);
  }
  Raw(const Raw &) = delete;
  Raw &operator=(const Raw &) = delete;

  bool send(const std::string &text) {
    return connected_ &&
           ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == (ssize_t)text.size();
  }

  // Reads what the server sends until it closes the connection, at most
  // until `end` of real time; whether it closed it by then.
  bool closedBy(std::chrono::steady_clock::time_point end) {
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        return true;
      if (n > 0) received.append(buf, (size_t)n);
    }
    return false;
  }

  std::string received;

 private:
  int fd_;
  bool connected_ = false;
};

// Sends one request on a connection of its own; the answer's status code,
// 0 when none came.  The answer's text goes into *body.
int ask(int port, const std::string &request, std::string *body = nullptr) {
  Raw c(port);
  if (!c.send(request) || !c.closedBy(std::chrono::steady_clock::now() + std::chrono::seconds(10)))
    return 0;
  if (body) *body = c.received;
  return c.received.rfind("HTTP/1.", 0) == 0 ? std::atoi(c.received.c_str() + 9) : 0;
}

// A fixture that runs the real remote in a thread of its own. From start() until finish() the
// receiver belongs to that thread, so a test looks at it only through HTTP requests. The usual
// order is diskFile(), start(), requests and checks; TearDown() then stops the loop and unloads
// the plug-in.
class Web : public ::testing::Test {
 protected:
  // Starts the receiver and its remote on host:0.  Files made before
  // start() are on the disk.
  void start(const std::string &host = "127.0.0.1") {
    sim::Options opt;
    opt.disk = disk();
    sim::reset(opt);
    std::string error;
    ASSERT_TRUE(sim::runtime::load(PROBE_TAP, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The number
    // is known only after listen(), which is why client() asks the remote for it.
    remote = std::make_unique<sim::web::Remote>(host, 0);
    ASSERT_TRUE(remote->listen(error)) << error;
    ASSERT_GT(remote->port(), 0);
    loop = std::thread([this] { remote->run(); });
  }

  void TearDown() override {
    // The loop has to be over before the plug-in is unloaded, since its thread is the one running
    // the receiver with that plug-in.
    finish();
    sim::runtime::unload();
  }

  // Stops the remote and waits for its loop; the receiver belongs to the
  // test thread again afterwards.
  void finish() {
    // Makes a second call harmless: a test may call finish() itself and TearDown() calls it again.
    // It also covers a start() that gave up before it made the remote.
    if (!remote) return;
    remote->stop();
    // run() is still using the remote until the thread is joined, so the object may be destroyed
    // only after this. The thread is not joinable when listen() failed, because the loop was never
    // started.
    if (loop.joinable()) loop.join();
    remote.reset();
  }

  std::string disk() const { return dir / "disk"; }

  // Each call makes a new client with its own connection, so several threads can send at once
  // without sharing one. The read timeout of ten seconds turns a server that never answers into a
  // failed request instead of a test that hangs.
  httplib::Client client() {
    httplib::Client c("127.0.0.1", remote->port());
    c.set_read_timeout(10, 0);
    return c;
  }

  // The result is empty when no HTTP answer came at all, so it has to be tested before its status
  // is read.
  httplib::Result post(const std::string &path, const std::string &body) {
    return client().Post(path.c_str(), body, "text/plain");
  }

  json status() {
    auto r = client().Get("/status");
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // Without an answer the caller gets a null JSON value.
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body) : json();
  }

  // Waits until the status satisfies `done`, for at most a few seconds of
  // real time; the last status seen.
  template <typename F>
  json waitFor(F done) {
    json s;
    // 500 rounds with a pause of 10 ms make about 5 s, plus the time of the requests. Running out
    // is not reported here: the last status is returned all the same, so the caller has to check
    // the value it waited for.
    for (int i = 0; i < 500; i++) {
      s = status();
      if (done(s)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return s;
  }

  kltest::TempDir dir;
  std::unique_ptr<sim::web::Remote> remote;
  std::thread loop;
};

TEST_F(Web, PageHasTheScreenAndEveryKeyOfTheRemote) {
  start();
  auto r = client().Get("/");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_NE(r->body.find("<img id=\"screen\""), std::string::npos);
  EXPECT_NE(r->body.find("id=\"white\""), std::string::npos);
  for (const char *key :
       {"0",    "1",        "2",        "3",      "4",       "5",       "6",      "7",
        "8",    "9",        "Mute",     "Left",   "Right",   "Up",      "Down",   "OK",
        "Exit", "Menu",     "Info",     "VolUp",  "VolDown", "ChUp",    "ChDown", "Pause",
        "Play", "Stop",     "Mark",     "Sort",   "Sat",     "Archive", "Reset",  "Move",
        "Blue", "PrevList", "NextList", "PlPrev", "PlNext",  "Power"})
    EXPECT_NE(r->body.find(std::string("data-key=\"") + key + "\""), std::string::npos) << key;
  // The page's script and style come from the simulator itself.
  for (auto [path, type] :
       {std::pair{"/remote.js", "text/javascript"}, std::pair{"/style.css", "text/css"}}) {
    auto f = client().Get(path);
    ASSERT_TRUE(f) << path;
    EXPECT_EQ(f->status, 200) << path;
    EXPECT_EQ(f->get_header_value("Content-Type").rfind(type, 0), 0u) << path;
    EXPECT_GT(f->body.size(), 1000u) << path;
  }
}

TEST_F(Web, ScreenIsA720x576Png) {
  start();
  auto r = client().Get("/screen.png");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
  // libpng wants the structure zeroed and its version set before the read begins. Beginning the
  // read parses the header, which is enough for the size; as the pixels are never read, the state
  // must be released by hand.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, r->body.data(), r->body.size()));
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 576u);
  png_image_free(&image);
}

TEST_F(Web, KeysReachThePlugin) {
  start();
  // Key 1 makes the probe inject 2 and 3, of which it hands 2 back; Stop it
  // hands back at once.
  auto r = post("/key", "1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  r = post("/key", "Stop 2\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  json s = status();
  EXPECT_EQ(s["keysToFirmware"], json({RKEY_0 + 2, RKEY_Stop, RKEY_Stop}));
  EXPECT_EQ(s["injected"], json({RKEY_0 + 2, RKEY_0 + 3}));
}

// Presses sent as fast as the requests go, from several connections at
// once, each arrive once and, per connection, in the order sent.
TEST_F(Web, FastKeyPressesAllArriveOnceInOrder) {
  start();
  constexpr int kPresses = 50;
  // Digits 5..9 are handed back by the probe plug-in.
  for (int i = 0; i < kPresses; i++) {
    auto r = post("/key", std::to_string(5 + i % 5));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 204);
  }
  json s = waitFor([](const json &s) { return s["keysToFirmware"].size() >= kPresses; });
  std::vector<uint32_t> expected;
  for (int i = 0; i < kPresses; i++) expected.push_back(RKEY_0 + 5 + i % 5);
  EXPECT_EQ(s["keysToFirmware"].get<std::vector<uint32_t>>(), expected);

  // Two clients pressing at the same time: every press arrives exactly once.
  auto press = [&](int digit) {
    for (int i = 0; i < kPresses / 2; i++) post("/key", std::to_string(digit));
  };
  std::thread a(press, 6), b(press, 7);
  a.join();
  b.join();
  s = waitFor([](const json &s) { return s["keysToFirmware"].size() >= 2 * kPresses; });
  auto keys = s["keysToFirmware"].get<std::vector<uint32_t>>();
  ASSERT_EQ(keys.size(), 2u * kPresses);
  EXPECT_EQ(std::count(keys.begin() + kPresses, keys.end(), RKEY_0 + 6), kPresses / 2);
  EXPECT_EQ(std::count(keys.begin() + kPresses, keys.end(), RKEY_0 + 7), kPresses / 2);
}

// Every viewer gets the same screen: two clients asking at the same moment
// receive the same picture.
TEST_F(Web, TwoViewersSeeTheSameScreen) {
  diskFile(disk(), "/DataFiles/Film.rec", 9024 * 5000);
  start();
  ASSERT_EQ(post("/command", "play /DataFiles/Film.rec")->status, 204);
  // The picture moves with the playback; paused, it stands still, so two
  // requests must get the same picture.
  ASSERT_EQ(post("/key", "Pause")->status, 204);
  // The answer to the key request does not tell that the pause has taken effect; the trick value 4
  // in the status does. Pictures fetched before that could show different positions.
  waitFor([](const json &s) { return s["play"]["trick"] == 4; });
  auto r1 = client().Get("/screen.png");
  auto r2 = client().Get("/screen.png");
  ASSERT_TRUE(r1 && r2);
  // The files are compared byte for byte, so encoding the same picture twice has to give the same
  // PNG as well.
  EXPECT_EQ(r1->body, r2->body);
}

TEST_F(Web, BadKeysAreRefusedWithTheReason) {
  start();
  struct Case {
    const char *body, *reason;
  } cases[] = {
      {"Nope", "unknown key: Nope (a key is one of 0 1"},
      {"OK 0", "bad count"},
      {"OK x", "bad count"},
      {"", "key: K [N]"},
      {"OK 1 2", "key: K [N]"},
      {"OK\nOK", "one line"},
  };
  for (const Case &c : cases) {
    auto r = post("/key", c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, 400) << c.body;
    EXPECT_NE(r->body.find(c.reason), std::string::npos) << c.body << ": " << r->body;
  }
  EXPECT_TRUE(status()["keysToFirmware"].empty());
}

TEST_F(Web, ActivationKeyPressesFollowInRealTime) {
  start();
  struct Case {
    const char *key;
    uint32_t second;
  } cases[] = {{"WhiteShort", 0x01000000 | RKEY_White}, {"WhiteLong", 0x02000000 | RKEY_White}};
  json expected = json::array();
  for (const Case &c : cases) {
    auto r = post("/key", c.key);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 204);
    expected.push_back(RKEY_White);
    expected.push_back(c.second);
    json s = waitFor([&](const json &s) { return s["keysToFirmware"].size() == expected.size(); });
    EXPECT_EQ(s["keysToFirmware"], expected) << c.key;
  }
  // The page asks for the codes instead of knowing them.
  auto k = client().Get("/keys");
  ASSERT_TRUE(k);
  json keys = json::parse(k->body);
  EXPECT_EQ(keys["white"]["plain"], RKEY_White);
  EXPECT_EQ(keys["white"]["short"], 0x01000000 | RKEY_White);
  EXPECT_EQ(keys["white"]["long"], 0x02000000 | RKEY_White);
  EXPECT_EQ(keys["keys"]["OK"], RKEY_Ok);
}

TEST_F(Web, CommandPlayStartsPlayback) {
  // The player counts in blocks of 9024 bytes, so this size gives the total of 1000 that is
  // checked below.
  diskFile(disk(), "/DataFiles/Film.rec", 9024 * 1000);
  start();
  auto r = post("/command", "play /DataFiles/Film.rec");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 204) << r->body;
  json s = status();
  EXPECT_EQ(s["play"]["mode"], 2);
  EXPECT_EQ(s["play"]["path"], "/DataFiles/Film.rec");
  EXPECT_EQ(s["play"]["total"], 1000);
  // Real time: the player moves on without anyone asking.
  s = waitFor([](const json &s) { return s["play"]["current"] > 0; });
  EXPECT_GT(s["play"]["current"], 0);
  r = post("/command", "stop");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  EXPECT_EQ(status()["play"]["mode"], 0);
}

TEST_F(Web, CommandsThatCannotRunAreRefused) {
  diskFile(disk(), "/DataFiles/Film.rec", 9024 * 10);
  fs::create_directories(dir / "outside");
  diskFile(dir.path(), "/outside/x.rec", 9024 * 10);
  start();
  struct Case {
    const char *line, *reason;
  } cases[] = {
      {"play /DataFiles/../../outside/x.rec", "outside the disk"},
      {"play /DataFiles/Missing.rec", "no such file"},
      {"play DataFiles/Film.rec", "absolute"},
      {"record 0 /../outside/y.rec 30", "outside the disk"},
      {"record 0 /DataFiles/Film.rec 30", "record: /DataFiles/Film.rec exists"},
      {"record-stop 1", "not recording"},
      {"channel 99", "no service"},
      {"lang fr", "en or de"},
      {"shot /tmp/web.png", "not a command"},
      {"status /tmp/web.json", "not a command"},
      {"exit", "not a command"},
      {"wait 1s", "not a command"},
      {"key OK", "not a command"},
      {"frobnicate", "not a command"},
      {"", "empty"},
  };
  for (const Case &c : cases) {
    auto r = post("/command", c.line);
    ASSERT_TRUE(r) << c.line;
    EXPECT_EQ(r->status, 400) << c.line;
    EXPECT_NE(r->body.find(c.reason), std::string::npos) << c.line << ": " << r->body;
  }
  json s = status();
  EXPECT_EQ(s["play"]["mode"], 0);
  EXPECT_TRUE(s["resident"]);
  EXPECT_FALSE(fs::exists(dir / "outside/y.rec"));
  EXPECT_FALSE(fs::exists("/tmp/web.png"));
  EXPECT_EQ(fs::file_size(disk() + "/DataFiles/Film.rec"), 9024u * 10);
}

TEST_F(Web, FirmwareCommandsChangeTheReceiver) {
  start();
  // The commands run one after another on the same receiver, and their effects are checked
  // together afterwards, so none of them may undo an earlier one.
  for (const char *line : {"channel 5", "lang de", "sysvar 16 1", "filelist open",
                           "record 1 /DataFiles/News.rec 30"}) {
    auto r = post("/command", line);
    ASSERT_TRUE(r) << line;
    EXPECT_EQ(r->status, 204) << line << ": " << r->body;
  }
  json s = status();
  EXPECT_EQ(s["channel"], 5);
  // The language is kept in system variable 1, where "lang de" leaves the value 2.
  EXPECT_EQ(s["sysvars"]["1"], 2);
  EXPECT_EQ(s["sysvars"]["16"], 1);
  EXPECT_EQ(s["state"]["state"], 6);
  EXPECT_TRUE(s["slots"][1]["recording"]);
  EXPECT_TRUE(fs::exists(disk() + "/DataFiles/News.rec"));
  auto r = post("/command", "record-stop 1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  EXPECT_FALSE(status()["slots"][1]["recording"]);
}

TEST_F(Web, FilesListWhatTheFirmwarePlays) {
  diskFile(disk(), "/DataFiles/b.rec", 9024);
  diskFile(disk(), "/DataFiles/Sub dir/a.mpg", 100);
  diskFile(disk(), "/DataFiles/Sub dir/a.mpg.inf", 100);
  // The name is stored with the single byte 0xfc for the umlaut, and the list has to return it as
  // UTF-8. The literal is split because the letters b and e after \xfc would be read as further
  // hex digits.
  diskFile(disk(),
           "/DataFiles/\xfc"
           "ber.REC",
           9024);
  diskFile(disk(), "/DataFiles/notes.txt", 10);
  diskFile(disk(), "/MediaFiles/Film.avi", 1000);
  diskFile(disk(), "/MediaFiles/Film.mkv", 1000);
  diskFile(disk(), "/MediaFiles/cover.jpg", 1000);
  diskFile(disk(), "/MP3Files/Song.mp3", 2000);
  diskFile(disk(), "/MP3Files/list.m3u", 20);
  diskFile(disk(), "/ProgramFiles/x.rec", 9024);
  start();
  auto r = client().Get("/files");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  // The order counts too, and it is that of the bytes in the path: "Sub dir" comes before "b.rec"
  // because capitals sort first, and "MP3Files" before "MediaFiles" because P sorts before e. An
  // ending in capitals is accepted, while .inf, .txt, .jpg, .m3u and everything under
  // /ProgramFiles stay out.
  json expected = json::array({
      {{"path", "/DataFiles/Sub dir/a.mpg"}, {"size", 100}, {"kind", "recording"}},
      {{"path", "/DataFiles/b.rec"}, {"size", 9024}, {"kind", "recording"}},
      {{"path",
        "/DataFiles/\xc3\xbc"
        "ber.REC"},
       {"size", 9024},
       {"kind", "recording"}},
      {{"path", "/MP3Files/Song.mp3"}, {"size", 2000}, {"kind", "music"}},
      {{"path", "/MediaFiles/Film.avi"}, {"size", 1000}, {"kind", "media"}},
      {{"path", "/MediaFiles/Film.mkv"}, {"size", 1000}, {"kind", "media"}},
  });
  EXPECT_EQ(json::parse(r->body), expected);
}

TEST_F(Web, PlayTakesOnlyFilesOfTheList) {
  diskFile(disk(), "/DataFiles/With Space.rec", 9024 * 100);
  diskFile(disk(), "/MP3Files/Song.mp3", 16 * 5000);
  diskFile(disk(), "/MediaFiles/\xfc.avi", 125 * 5000);
  fs::create_directories(dir / "outside");
  diskFile(dir.path(), "/outside/x.rec", 9024);
  start();
  // The mode follows the kind of file: 2 for a recording, 5 for music, 6 for media. The last path
  // is sent in UTF-8 although its name on the disk has the byte 0xfc, so the server has to find
  // its way back from the listed name to the stored one.
  struct Case {
    const char *path;
    int mode;
  } cases[] = {
      {"/DataFiles/With Space.rec", 2}, {"/MP3Files/Song.mp3", 5}, {"/MediaFiles/\xc3\xbc.avi", 6}};
  // The status carries the playing file's name as it is on the disk, so
  // it is read as text here, not as JSON.
  auto mode = [&] {
    // Finds the number by the exact text before it, spaces included, so a change in how the status
    // is laid out breaks this search. -1 stands for no answer or no such text and matches none of
    // the expected modes.
    auto r = client().Get("/status");
    const std::string key = "\"play\": {\"mode\": ";
    size_t at = r ? r->body.find(key) : std::string::npos;
    return at == std::string::npos ? -1 : std::atoi(r->body.c_str() + at + key.size());
  };
  for (const Case &c : cases) {
    auto r = post("/play", c.path);
    ASSERT_TRUE(r) << c.path;
    ASSERT_EQ(r->status, 204) << c.path << ": " << r->body;
    EXPECT_EQ(mode(), c.mode) << c.path;
  }
  for (const char *bad : {"/DataFiles/../../outside/x.rec", "/DataFiles/Missing.rec", ""}) {
    auto r = post("/play", bad);
    ASSERT_TRUE(r) << bad;
    EXPECT_EQ(r->status, 400) << bad;
  }
  // The refused requests must not have disturbed the film started last.
  EXPECT_EQ(mode(), 6);
}

TEST_F(Web, EventsFollowAChange) {
  diskFile(disk(), "/DataFiles/Film.rec", 9024 * 1000);
  start();
  std::string stream;
  bool connected = false, sawPlay = false;
  std::thread listener([&] {
    auto c = client();
    // Get() blocks for as long as the stream lasts. Its result is not looked at, because a
    // callback that returns false to end the stream makes the request count as cancelled.
    c.Get(
        "/events",
        [&](const httplib::Response &res) {
          connected = res.status == 200 &&
                      res.get_header_value("Content-Type").rfind("text/event-stream", 0) == 0;
          // The page's change comes only after the stream is open.
          auto r = post("/command", "play /DataFiles/Film.rec");
          return connected && r && r->status == 204;
        },
        [&](const char *data, size_t n) {
          // One event may arrive in several pieces, so the search runs over everything received so
          // far and not over the latest piece.
          stream.append(data, n);
          // The first event that shows the playback ends the stream.
          sawPlay = stream.find("event: change\ndata: ") != std::string::npos &&
                    stream.find("\"mode\": 2") != std::string::npos;
          return !sawPlay;
        });
  });
  // The listener writes the text and both flags without a lock; they may be read only once it has
  // been joined.
  listener.join();
  EXPECT_TRUE(connected);
  EXPECT_TRUE(sawPlay) << stream;
  // The event that shows the playback (an earlier one may show another
  // change).
  size_t data = stream.rfind("data: ", stream.find("\"mode\": 2"));
  ASSERT_NE(data, std::string::npos);
  json event = json::parse(stream.substr(data + 6, stream.find('\n', data) - data - 6));
  EXPECT_EQ(event["play"]["path"], "/DataFiles/Film.rec");
  EXPECT_EQ(event["play"]["total"], 1000);
}

TEST_F(Web, StopEndsTheRemoteWhileAStreamIsOpen) {
  start();
  // Atomic because the test thread polls it while the listener is still running.
  std::atomic<bool> open{false};
  std::thread listener([&] {
    auto c = client();
    c.Get(
        "/events",
        [&](const httplib::Response &) {
          open = true;
          return true;
        },
        [&](const char *, size_t) { return true; });
  });
  for (int i = 0; i < 500 && !open; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(open);
  // This has to come before the join: the listener returns when the server closes its stream, so
  // joining first would wait on a stream nobody has ended.
  finish();  // hangs here if the stream kept the server from ending
  listener.join();
  // The receiver is the test thread's again, and the port is closed.
  EXPECT_TRUE(sim::rx().resident);
}

TEST_F(Web, OtherAddressesNeedTheToken) {
  start("0.0.0.0");
  const std::string token = remote->token();
  ASSERT_GE(token.size(), 16u);
  EXPECT_NE(remote->url().find("?token=" + token), std::string::npos);
  struct Case {
    std::string path;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"/status", {}, 403},
      {"/screen.png", {}, 403},
      {"/", {}, 403},
      {"/status?token=wrong", {}, 403},
      {"/status", {{"X-Token", "wrong"}}, 403},
      {"/status?token=" + token, {}, 200},
      {"/status", {{"X-Token", token}}, 200},
      {"/screen.png?token=" + token, {}, 200},
  };
  for (const Case &c : cases) {
    auto r = client().Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
  }
  auto r = client().Post("/key", {{"X-Token", "wrong"}}, "OK", "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  // The page passes the token on to its own script and style.
  r = client().Get(("/?token=" + token).c_str());
  ASSERT_TRUE(r);
  EXPECT_NE(r->body.find("remote.js?token=" + token), std::string::npos);
  EXPECT_NE(r->body.find("style.css?token=" + token), std::string::npos);
  // The fixture's status() sends no token and would get 403 here, so the request is written out.
  // The empty list shows that the refused key press never reached the receiver.
  r = client().Get("/status", {{"X-Token", token}});
  ASSERT_TRUE(r);
  EXPECT_TRUE(json::parse(r->body)["keysToFirmware"].empty());
}

TEST_F(Web, LoopbackNeedsNoTokenButRefusesOtherOrigins) {
  start();
  EXPECT_TRUE(remote->token().empty());
  const std::string self = "http://127.0.0.1:" + std::to_string(remote->port());
  struct Case {
    std::string origin;
    int status;
  } cases[] = {{"", 204}, {self, 204}, {"http://example.invalid", 403}};
  for (const Case &c : cases) {
    httplib::Headers h;
    if (!c.origin.empty()) h.emplace("Origin", c.origin);
    auto r = client().Post("/key", h, "OK", "text/plain");
    ASSERT_TRUE(r) << c.origin;
    EXPECT_EQ(r->status, c.status) << c.origin;
  }
  EXPECT_EQ(status()["keysToFirmware"], json({RKEY_Ok, RKEY_Ok}));
}

// A web page whose name was rebound to 127.0.0.1 reaches the loopback
// remote with its own name as Host (and as Origin of a POST): only the
// remote's own loopback names are answered, for every request.
TEST_F(Web, LoopbackAnswersOnlyToItsOwnNames) {
  start();
  const int port = remote->port();
  const std::string p = std::to_string(port);
  struct Case {
    std::string host;
    bool answered;
  } cases[] = {
      {"127.0.0.1:" + p, true},
      {"localhost:" + p, true},
      {"[::1]:" + p, true},
      {"attacker.example:" + p, false},  // a site rebound to 127.0.0.1
      {"127.0.0.1.attacker.example:" + p, false},
      {"localhost.attacker.example:" + p, false},
      {"127.lan.example:" + p, false},  // a name, though it begins as an address does
      {"127.0.0.1:" + std::to_string(port % 65535 + 1), false},  // another port
      {"127.0.0.1", false},                                      // port 80
      {"", false},                                               // no Host at all
  };
  for (const Case &c : cases) {
    const std::string host = c.host.empty() ? "" : "Host: " + c.host + "\r\n";
    const std::string origin = c.host.empty() ? "" : "Origin: http://" + c.host + "\r\n";
    std::string body;
    EXPECT_EQ(ask(port, "GET /status HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", &body),
              c.answered ? 200 : 403)
        << c.host;
    EXPECT_EQ(body.find("keysToFirmware") != std::string::npos, c.answered) << c.host;
    const std::string post = "Content-Type: text/plain\r\nConnection: close\r\n";
    EXPECT_EQ(
        ask(port, "POST /key HTTP/1.1\r\n" + host + origin + post + "Content-Length: 2\r\n\r\nOK"),
        c.answered ? 204 : 403)
        << c.host;
    if (c.answered) continue;
    const std::string line = "record 0 /DataFiles/Rebound.rec 30";
    EXPECT_EQ(ask(port, "POST /command HTTP/1.1\r\n" + host + origin + post +
                            "Content-Length: " + std::to_string(line.size()) + "\r\n\r\n" + line),
              403)
        << c.host;
  }
  EXPECT_EQ(status()["keysToFirmware"], json({RKEY_Ok, RKEY_Ok, RKEY_Ok}));
  EXPECT_FALSE(fs::exists(disk() + "/DataFiles/Rebound.rec"));
}

// Whether an address is loopback is decided by what it resolves to: a name
// that begins as a loopback address does, but names the wildcard address,
// listens on every address, so its remote asks for the token.  The test's
// own view of /etc/hosts (in a mount namespace of its own) says what the
// names mean.
TEST_F(Web, ANameIsLoopbackOnlyByItsAddress) {
  const std::string hosts = dir / "hosts";
  ASSERT_TRUE(kltest::writeFile(hosts,
                                "127.0.0.1 localhost rx.lan.example\n"
                                "0.0.0.0 127.lan.example\n"));
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of the test's own: " << std::strerror(errno);
  EXPECT_TRUE(sim::web::isLoopback("rx.lan.example"));
  EXPECT_FALSE(sim::web::isLoopback("127.lan.example"));
  {
    // A name that leads to loopback asks no token; the address shown is
    // one the remote answers to.
    sim::Options opt;
    opt.disk = disk();
    sim::reset(opt);
    sim::web::Remote byName("rx.lan.example", 0);
    std::string error;
    ASSERT_TRUE(byName.bind(error)) << error;
    EXPECT_TRUE(byName.token().empty());
    EXPECT_EQ(byName.url(), "http://127.0.0.1:" + std::to_string(byName.port()) + "/");
  }
  start("127.lan.example");
  EXPECT_FALSE(remote->token().empty());
  auto r = client().Get("/status");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
}

// Requests that never finish arriving, more of them than the server has
// threads, keep no other client from an answer, and each is dropped before
// long: connections that say nothing, ones that send their head a byte at
// a time, and ones that follow a whole request with one that never ends.
TEST_F(Web, UnfinishedRequestsNeitherHoldTheServerNorStay) {
  start();
  const int port = remote->port();
  const std::string head =
      "GET /status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ";
  std::vector<std::unique_ptr<Raw>> trickling, silent;
  for (int i = 0; i < 40; i++) {
    trickling.push_back(std::make_unique<Raw>(port));
    ASSERT_TRUE(trickling.back()->send(i % 2 ? head : head + "1\r\n\r\n" + head));
  }
  for (int i = 0; i < 40; i++) silent.push_back(std::make_unique<Raw>(port));
  std::atomic<bool> done{false};
  std::thread drip([&] {
    while (!done) {
      for (auto &c : trickling) c->send("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  auto r = client().Get("/status");
  auto k = post("/key", "OK");
  bool allClosed = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (auto *group : {&trickling, &silent})
    for (auto &c : *group) allClosed = c->closedBy(end) && allClosed;
  done = true;
  drip.join();
  ASSERT_TRUE(r) << "no answer while the unfinished requests wait";
  EXPECT_EQ(r->status, 200);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->status, 204);
  EXPECT_TRUE(allClosed);
  EXPECT_EQ(status()["keysToFirmware"], json({RKEY_Ok}));
}

TEST(WebAddress, ParsesAddressAndPort) {
  struct Case {
    const char *text;
    bool ok;
    const char *host;
    int port;
  } cases[] = {
      {"", true, "127.0.0.1", 8080},
      {"9000", true, "127.0.0.1", 9000},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"localhost:0", true, "localhost", 0},
      {"[::1]:8080", true, "::1", 8080},
      {"x", false, "", 0},
      {"1:2:3", false, "", 0},
      {"65536", false, "", 0},
      {":80", false, "", 0},
      {"host:", false, "", 0},
      {"[::1]8080", false, "", 0},
      {"127.0.0.1:-1", false, "", 0},
  };
  for (const Case &c : cases) {
    std::string host, error;
    // Starts at a value that no valid case expects, so a parse that reports success without
    // setting the port is noticed.
    int port = -1;
    EXPECT_EQ(sim::web::parseAddress(c.text, host, port, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  for (const char *h : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
    EXPECT_TRUE(sim::web::isLoopback(h)) << h;
  for (const char *h : {"0.0.0.0", "::", "192.0.2.1", "128.0.0.1"})
    EXPECT_FALSE(sim::web::isLoopback(h)) << h;
}

}  // namespace
