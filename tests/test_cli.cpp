// kinolane-sim's command line and scripts, run as a separate program the
// way acceptance tests drive it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/keys.h"
#include "support/tmpdir.h"

using kltest::runProgram;
using kltest::TempDir;
using nlohmann::json;

namespace {

kltest::RunResult sim(const TempDir &d, const std::string &script,
                      std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {KINOLANE_SIM, "--disk", d / "disk", "--script", "-"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return runProgram(argv, script);
}

bool pngSize(const std::string &file, unsigned &w, unsigned &h) {
  FILE *f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

TEST(Cli, WaitShotStatusExit) {
  TempDir d;
  std::string script = "status " + (d / "s0.json") + "\nwait 1s\nshot " + (d / "f.png") +
                       "\nstatus " + (d / "s.json") + "\nexit\n";
  auto r = sim(d, script);
  ASSERT_EQ(r.status, 0) << r.err;
  unsigned w = 0, h = 0;
  ASSERT_TRUE(pngSize(d / "f.png", w, h));
  EXPECT_EQ(w, 720u);
  EXPECT_EQ(h, 576u);
  json s0 = json::parse(kltest::readFile(d / "s0.json"));
  json s = json::parse(kltest::readFile(d / "s.json"));
  EXPECT_EQ(s["tick"].get<int>() - s0["tick"].get<int>(), 100);
  for (const char *field :
       {"tick", "resident", "play", "state", "channel", "regions", "texts", "sysvars",
        "firmwareOsd", "slots", "keysToFirmware", "injected", "sentEvents", "shell", "messages"})
    EXPECT_TRUE(s.contains(field)) << field;
  for (const char *field : {"mode", "trick", "current", "total", "path"})
    EXPECT_TRUE(s["play"].contains(field)) << field;
  EXPECT_TRUE(s["resident"].get<bool>());
  EXPECT_EQ(s["play"]["mode"], 0);
  EXPECT_EQ(s["play"]["path"], "");
  EXPECT_EQ(s["state"]["state"], 0);
  EXPECT_EQ(s["state"]["sub"], 31);
  EXPECT_EQ(s["sysvars"]["1"], 0);
  EXPECT_EQ(s["slots"].size(), 2u);
  for (const char *field : {"infoBox", "pvrInfo", "volumeBar", "serviceStatus"})
    EXPECT_EQ(s["firmwareOsd"][field], 1) << field;
}

TEST(Cli, OptionsReachTheReceiver) {
  TempDir d;
  auto r = sim(d, "status " + (d / "s.json") + "\n", {"--lang", "de", "--slots", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  json s = json::parse(kltest::readFile(d / "s.json"));
  EXPECT_EQ(s["sysvars"]["1"], 2);
  EXPECT_EQ(s["slots"].size(), 4u);
}

// settle waits in real time only: the virtual clock stands still.
TEST(Cli, SettleLeavesVirtualTimeAlone) {
  TempDir d;
  auto r = sim(d, "wait 7\nstatus " + (d / "s0.json") + "\nsettle\nsettle 0.5s\nsettle 2\nstatus " +
                      (d / "s.json") + "\nexit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  json s0 = json::parse(kltest::readFile(d / "s0.json"));
  json s = json::parse(kltest::readFile(d / "s.json"));
  EXPECT_EQ(s["tick"], s0["tick"]);
}

TEST(Cli, ScriptErrorsNameFileAndLine) {
  TempDir d;
  struct Case {
    std::string script;
    int line;
  } cases[] = {
      {"wait 1\nfrobnicate\n", 2},
      {"# comment\n\nkey NoSuchKey\n", 3},
      {"wait soon\n", 1},
      {"play /../../etc/passwd\n", 1},
      {"play relative.rec\n", 1},
      {"record 7 /DataFiles/x.rec 10\n", 1},
      {"lang fr\n", 1},
      {"settle soon\n", 1},
      {"wait 1\nsettle 1 2\n", 2},
  };
  for (const Case &c : cases) {
    kltest::writeFile(d / "bad.txt", c.script);
    auto r = runProgram({KINOLANE_SIM, "--disk", d / "disk", "--script", d / "bad.txt"});
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find((d / "bad.txt") + ":" + std::to_string(c.line) + ": "), std::string::npos)
        << c.script << " gave: " << r.err;
  }
}

TEST(Cli, PluginThatCannotBeLoadedExitsOne) {
  TempDir d;
  for (const std::string &tap :
       {std::string(d / "missing.so"), std::string(NOENTRY_TAP), std::string(MAINZERO_TAP)}) {
    auto r = sim(d, "wait 1\n", {"--tap", tap});
    EXPECT_EQ(r.status, 1) << tap << ": " << r.err;
  }
}

TEST(Cli, UsageErrorsExitTwo) {
  TempDir d;
  for (std::vector<std::string> argv : std::vector<std::vector<std::string>>{
           {KINOLANE_SIM},
           {KINOLANE_SIM, "--slots", "3", "--script", "-"},
           {KINOLANE_SIM, "--bogus"},
           {KINOLANE_SIM, "--disk", d / "disk", "--script", d / "none.txt"},
           {KINOLANE_SIM, "--pair", "0", "--script", "-"},
           {KINOLANE_SIM, "--disk", d / "pair", "--pair", "0.0.0.0:8080"}}) {
    EXPECT_EQ(runProgram(argv).status, 2) << argv.back();
  }
}

// A port another program holds: the pair ends at once with the reason,
// and leaves no receiver behind.
TEST(Cli, PairOnAPortInUseExitsTwo) {
  TempDir d;
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(s, (sockaddr *)&a, sizeof a), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  ASSERT_EQ(::getsockname(s, (sockaddr *)&a, &len), 0);
  const std::string port = std::to_string(ntohs(a.sin_port));
  auto r = runProgram({KINOLANE_SIM, "--disk", d / "pair", "--pair", port});
  ::close(s);
  if (r.err.find("namespace") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("receiver A: cannot listen on 127.0.0.1:" + port), std::string::npos)
      << r.err;
}

// Whether something listens on the loopback port.
bool listening(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)port);
  bool ok = ::connect(s, (sockaddr *)&a, sizeof a) == 0;
  ::close(s);
  return ok;
}

// The receivers of a pair end with the process that started them, even
// when it is killed.
TEST(Cli, PairEndsWithItsStartingProcess) {
  TempDir d;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(KINOLANE_SIM, KINOLANE_SIM, "--disk", (d / "pair").c_str(), "--pair", "0", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while (text.find("one page") == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0)
    text.append(buf, (size_t)n);
  ::close(out[0]);
  std::vector<int> ports;
  for (size_t at = 0; (at = text.find("on http://127.0.0.1:", at)) != std::string::npos; at++)
    ports.push_back(std::atoi(text.c_str() + at + 20));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (ports.size() != 2) GTEST_SKIP() << "the pair did not start here: " << text;
  for (int port : ports) {
    bool gone = false;
    for (int i = 0; i < 250 && !gone; i++) {
      gone = !listening(port);
      if (!gone) ::usleep(20000);
    }
    EXPECT_TRUE(gone) << port;
  }
}

// What the receiver's shell commands print (the plug-in's killall at start
// and exit) goes to the file --shell-log names, and nothing of it to the
// terminal.
TEST(Cli, ShellOutputGoesToTheShellLog) {
  TempDir d;
  auto plain = sim(d, "wait 1\nexit\n");
  ASSERT_EQ(plain.status, 0) << plain.err;
  if (plain.err.find("killall") == std::string::npos)
    GTEST_SKIP() << "no shell output here: " << plain.err;
  auto logged = sim(d, "wait 1\nexit\n", {"--shell-log", d / "shell.log"});
  ASSERT_EQ(logged.status, 0) << logged.err;
  EXPECT_EQ(logged.err, "");
  EXPECT_EQ(logged.out, "");
  EXPECT_EQ(kltest::readFile(d / "shell.log"), plain.err);
  auto missing = sim(d, "exit\n", {"--shell-log", d / "no/such/folder/shell.log"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no/such/folder/shell.log"), std::string::npos) << missing.err;
}

// The demo disk is a receiver's disk of its own size: the free space the
// list window shows is the demo disk's, whatever the PC's disk holds.
TEST(Cli, TheDemoDiskHasASizeOfItsOwn) {
  const int64_t gb = int64_t(1) << 30, mb = int64_t(1) << 20;
  struct Case {
    std::vector<std::string> extra;
    int64_t size;
  } cases[] = {
      {{}, 320 * gb},                                         // the default
      {{"--disk-size", std::to_string(400 * gb)}, 400 * gb},  // beyond a 32-bit long
      {{"--disk-size", std::to_string(10 * gb)}, 10 * gb},    // smaller than the demo's files
  };
  for (const Case &c : cases) {
    TempDir d;
    std::vector<std::string> argv = {KINOLANE_SIM, "--script", "-"};
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    auto r = kltest::runProgramIn(d.path(), argv,
                                  "wait 1s\nkey WhiteLong\nwait 2s\nstatus s.json\nexit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    int64_t used = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(d / "demo-disk"))
      if (e.is_regular_file() && !e.is_symlink()) used += (int64_t)e.file_size();
    const int64_t free = used < c.size ? (c.size - used) / mb >> 10 : 0;
    const std::string line =
        std::to_string(free) + " GB Free / " + std::to_string(c.size / mb >> 10) + " GB";
    json s = json::parse(kltest::readFile(d / "s.json"));
    bool shown = false;
    for (const json &t : s["texts"]) shown = shown || t["text"] == line;
    EXPECT_TRUE(shown) << line << " in " << s["texts"].dump();
  }
}

TEST(Cli, KeysGoToThePluginAndBackToTheFirmware) {
  TempDir d;
  auto r =
      sim(d, "key 1\nkey 7 2\nkey 0x10025\nstatus " + (d / "s.json") + "\n", {"--tap", PROBE_TAP});
  ASSERT_EQ(r.status, 0) << r.err;
  json s = json::parse(kltest::readFile(d / "s.json"));
  EXPECT_EQ(s["keysToFirmware"], json::array({RKEY_0 + 2, RKEY_0 + 7, RKEY_0 + 7, RKEY_Move}));
  EXPECT_EQ(s["injected"], json::array({RKEY_0 + 2, RKEY_0 + 3}));
  EXPECT_EQ(s["tick"], 0);
}

}  // namespace
