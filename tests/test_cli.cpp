// kinolane-sim's command line and scripts, run as a separate program the
// way acceptance tests drive it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/keys.h"
#include "platform/tap.h"
#include "support/listfile.h"
#include "support/tmpdir.h"

using kltest::runProgram;
using kltest::TempDir;
using nlohmann::json;

namespace {

// Passes the script on standard input ("-") and keeps the disk in d, so files the script writes
// under d can be read afterwards. The extra options follow the fixed ones.
kltest::RunResult sim(const TempDir &d, const std::string &script,
                      std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {KINOLANE_SIM, "--disk", d / "disk", "--script", "-"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return runProgram(argv, script);
}

// Reads just the PNG header. w and h are set only when the result is true.
bool pngSize(const std::string &file, unsigned &w, unsigned &h) {
  FILE *f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports an error by jumping back to this setjmp, which then returns nonzero. The block
  // is skipped, ok stays false, and the clean-up below still runs.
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
  // One virtual second is 100 ticks. The difference of two status files is compared, so ticks
  // spent before the script began do not matter.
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
  // Two slots are what a start without --slots gives; OptionsReachTheReceiver asks for four.
  EXPECT_EQ(s["slots"].size(), 2u);
  for (const char *field : {"infoBox", "pvrInfo", "volumeBar", "serviceStatus"})
    EXPECT_EQ(s["firmwareOsd"][field], 1) << field;
}

TEST(Cli, OptionsReachTheReceiver) {
  TempDir d;
  auto r = sim(d, "status " + (d / "s.json") + "\n", {"--lang", "de", "--slots", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  json s = json::parse(kltest::readFile(d / "s.json"));
  // System variable 1 carries the language: 0 in the run without --lang, 2 for "de".
  EXPECT_EQ(s["sysvars"]["1"], 2);
  EXPECT_EQ(s["slots"].size(), 4u);
}

// settle waits in real time only: the virtual clock stands still.
TEST(Cli, SettleLeavesVirtualTimeAlone) {
  TempDir d;
  // The first wait moves the clock off its start. Then settle is tried bare, with seconds and with
  // a plain number, and none of them may add a tick between the two status files.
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

// Paths with spaces, as most of the demo disk's names have, are written in
// double quotes; an unquoted word is taken as it is, quotes and all.
TEST(Cli, QuotedArgumentsMayHoldSpaces) {
  TempDir d;
  const struct {
    std::string file, line;
  } cases[] = {
      {"/DataFiles/Das Wetter.rec", "play \"/DataFiles/Das Wetter.rec\""},
      {"/DataFiles/Plain.rec", "play /DataFiles/Plain.rec"},
      {"/DataFiles/Plain.rec", "  play   \"/DataFiles/Plain.rec\"  "},
      {"/DataFiles/Say \"Hi\".rec", "play \"/DataFiles/Say \\\"Hi\\\".rec\""},
      {"/DataFiles/Say\"Hi\".rec", "play /DataFiles/Say\"Hi\".rec"},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(std::filesystem::create_directories(d / "disk/DataFiles") ||
                std::filesystem::is_directory(d / "disk/DataFiles"));
    ASSERT_TRUE(kltest::writeFile(d / ("disk" + c.file), std::string(9024 * 500, 'x')));
    auto r = sim(d, c.line + "\nstatus \"" + (d / "s.json") + "\"\n");
    ASSERT_EQ(r.status, 0) << c.line << ": " << r.err;
    json s = json::parse(kltest::readFile(d / "s.json"));
    EXPECT_EQ(s["play"]["path"], c.file) << c.line;
    std::filesystem::remove(d / ("disk" + c.file));
  }
  for (const std::string line : {"play \"/DataFiles/Das Wetter.rec", "play \"/DataFiles/a\"b.rec\"",
                                 "record 0 \"/x\" 1 2"}) {
    auto r = sim(d, line + "\n");
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_NE(r.err.find("-:1: "), std::string::npos) << line << " gave: " << r.err;
  }
}

// --help lists every script command and key name of the simulator's
// contract, and an unknown key is answered with the names there are.
TEST(Cli, HelpAndErrorsNameWhatThereIs) {
  TempDir d;
  auto help = runProgram({KINOLANE_SIM, "--help"});
  ASSERT_EQ(help.status, 0);
  auto unknown = sim(d, "key Foo\n");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown key: Foo"), std::string::npos) << unknown.err;
  for (const char *command :
       {"key K [N]", "wait T", "play PATH", "stop", "filelist open", "record SLOT PATH MINUTES",
        "record-stop SLOT", "channel N", "lang en", "sysvar N V", "event E P1 P2", "settle [T]",
        "shot FILE", "status FILE", "exit"})
    EXPECT_NE(help.out.find("\n  " + std::string(command)), std::string::npos) << command;
  for (const char *key :
       {"0",     "9",    "Mute",   "Left",     "VolDown",  "Right", "VolUp",      "Up",
        "ChUp",  "Down", "ChDown", "Info",     "Exit",     "Pause", "Menu",       "OK",
        "Reset", "Move", "Blue",   "PrevList", "NextList", "Play",  "Stop",       "Mark",
        "Sort",  "Sat",  "PlPrev", "PlNext",   "Archive",  "White", "WhiteShort", "WhiteLong"}) {
    const std::string word = " " + std::string(key);
    auto named = [&](const std::string &text) {
      for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const char after = at + word.size() < text.size() ? text[at + word.size()] : '\n';
        if (after == ' ' || after == '\n' || after == ',' || after == ')') return true;
      }
      return false;
    };
    EXPECT_TRUE(named(help.out.substr(help.out.find("key names")))) << key;
    EXPECT_TRUE(named(unknown.err)) << key << " not in: " << unknown.err;
  }
  auto noMode = runProgram({KINOLANE_SIM, "--disk", d / "disk"});
  EXPECT_EQ(noMode.status, 2);
  EXPECT_NE(noMode.err.find("--pair"), std::string::npos) << noMode.err;
}

// A recording started for planned minutes ends after them, its file as
// long as those minutes; the picture of a playback shows the file's name
// and its position and length as times.
TEST(Cli, RecordingsEndAfterTheirMinutesAndThePictureShowsTimes) {
  TempDir d;
  auto r =
      sim(d, "record 0 /DataFiles/R.rec 1\nwait 59s\nstatus " + (d / "a.json") +
                 "\nwait 1s\nstatus " + (d / "b.json") + "\nwait 1s\nstatus " + (d / "c.json") +
                 "\nplay /DataFiles/R.rec\nwait 5s\nstatus " + (d / "p.json") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  json a = json::parse(kltest::readFile(d / "a.json"));
  json b = json::parse(kltest::readFile(d / "b.json"));
  json c = json::parse(kltest::readFile(d / "c.json"));
  json p = json::parse(kltest::readFile(d / "p.json"));
  EXPECT_TRUE(a["slots"][0]["recording"].get<bool>());
  EXPECT_FALSE(b["slots"][0]["recording"].get<bool>());
  EXPECT_FALSE(c["slots"][0]["recording"].get<bool>());
  EXPECT_EQ(std::filesystem::file_size(d / "disk/DataFiles/R.rec"), 60u * 100 * 9024);
  EXPECT_EQ(a["picture"], json::array({"arte HD"}));
  EXPECT_EQ(p["play"]["path"], "/DataFiles/R.rec");
  EXPECT_EQ(p["picture"], json::array({"R.rec", "0:05 / 1:00"}));
}

// A disk folder that cannot be used ends the run with the reason; one that
// is made, or written with the demo content, is said so; a disk the
// plug-in cannot write to is said so too.
TEST(Cli, DiskFoldersAreCheckedAndWhatIsMadeIsSaid) {
  TempDir d;
  ASSERT_TRUE(kltest::writeFile(d / "file", "not a folder"));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--disk", d / "no/such/disk", "--script", "-"}, 2, "", "does not exist"},
      {{"--disk", d / "file", "--script", "-"}, 2, "", "not a folder"},
      {{"--disk", d / "no/such/pair", "--pair", "0"}, 2, "", "does not exist"},
      {{"--disk", d / "new", "--script", "-"}, 0, "empty disk", ""},
      {{"--disk", d / "new", "--script", "-"}, 0, "", ""},  // made the first time
  };
  for (const auto &c : cases) {
    std::vector<std::string> argv = {KINOLANE_SIM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = runProgram(argv, "status " + (d / "s.json") + "\n");
    const std::string what = c.args[1] + " " + c.args[2];
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    if (c.out.empty())
      EXPECT_EQ(r.out, "") << what;
    else
      EXPECT_NE(r.out.find(c.out), std::string::npos) << what << ": " << r.out;
    if (c.err.empty())
      EXPECT_EQ(r.err, "") << what;
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(d / "no"));
  // An empty disk, not the demo disk.
  EXPECT_TRUE(std::filesystem::is_empty(d / "new/DataFiles"));

  if (!kltest::makeReadOnly(d / "new", true)) GTEST_SKIP() << "no read-only folders here";
  auto r = sim(d, "status " + (d / "s.json") + "\n", {"--disk", d / "new"});
  ASSERT_TRUE(kltest::makeReadOnly(d / "new", false));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
}

TEST(Cli, PluginThatCannotBeLoadedExitsOne) {
  TempDir d;
  for (const std::string &tap :
       {std::string(d / "missing.so"), std::string(NOENTRY_TAP), std::string(MAINZERO_TAP)}) {
    // Exit status 1 is kept for a plug-in that does not load, apart from the 2 of script and usage
    // errors.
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
    // The arguments go straight to the program without a shell, and its standard input is empty,
    // so "--script -" reads an empty script.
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
  // The port in a is still 0, so the kernel picks a free one; getsockname then tells which. The
  // socket stays open while the pair runs, which is what keeps the port taken.
  ASSERT_EQ(::bind(s, (sockaddr *)&a, sizeof a), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  ASSERT_EQ(::getsockname(s, (sockaddr *)&a, &len), 0);
  const std::string port = std::to_string(ntohs(a.sin_port));
  auto r = runProgram({KINOLANE_SIM, "--disk", d / "pair", "--pair", port});
  ::close(s);
  // A machine that does not allow the namespaces the pair needs fails earlier with another
  // message, which says nothing about ports.
  if (r.err.find("namespace") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("receiver A: cannot listen on 127.0.0.1:" + port), std::string::npos)
      << r.err;
}

// Whether something listens on the loopback port.
bool listening(int port) {
  // A TCP connect to the loopback address succeeds only while some socket is listening there, so
  // no data needs to be exchanged.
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
  // The pair keeps running and holds the pipe open, so reading stops at a known phrase and not at
  // the end of the stream. If the child ends early, read returns 0, because the parent has closed
  // its own write end.
  while (text.find("one page") == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0)
    text.append(buf, (size_t)n);
  ::close(out[0]);
  std::vector<int> ports;
  // The 20 is the length of the searched text, so atoi starts at the first digit of the port.
  // Going on from at + 1 finds the next address.
  for (size_t at = 0; (at = text.find("on http://127.0.0.1:", at)) != std::string::npos; at++)
    ports.push_back(std::atoi(text.c_str() + at + 20));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (ports.size() != 2) GTEST_SKIP() << "the pair did not start here: " << text;
  for (int port : ports) {
    bool gone = false;
    // The receivers end on their own after the kill, so each port gets up to 250 tries 20 ms
    // apart, about five seconds.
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

// A program started with startProgram: its output as it comes, and its end.
class Started {
 public:
  explicit Started(const std::vector<std::string> &argv)
      : pid_(kltest::startProgram(argv, &out_)) {}
  ~Started() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Started(const Started &) = delete;
  Started &operator=(const Started &) = delete;

  // Reads the output until it holds `text` or the program closes it.
  bool waitFor(const std::string &text) {
    char buf[512];
    ssize_t n;
    while (output.find(text) == std::string::npos && out_ >= 0 &&
           (n = ::read(out_, buf, sizeof buf)) > 0)
      output.append(buf, (size_t)n);
    return output.find(text) != std::string::npos;
  }

  // The exit status once the program has ended by itself, within `seconds`
  // of real time; -1 when it still runs then (it is ended) or did not exit.
  int status(int seconds) {
    int ws = 0;
    pid_t done = 0;
    for (int i = 0; i < seconds * 50 && done == 0; i++) {
      done = ::waitpid(pid_, &ws, WNOHANG);
      if (done == 0) ::usleep(20000);
    }
    if (done != pid_) return -1;
    pid_ = -1;
    waitFor("\x01");  // the rest of the output, up to its end
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }

  std::string output;

 private:
  int out_ = -1;
  pid_t pid_;
};

// A port that another simulator listens on is one that another program
// holds: a second --web or --pair on it ends at once with status 2 and the
// reason, instead of listening beside the first and taking every other
// request.
TEST(Cli, APortThatAnotherSimulatorHoldsIsRefused) {
  TempDir d;
  Started first({KINOLANE_SIM, "--disk", d / "first", "--tap", PROBE_TAP, "--web", "127.0.0.1:0"});
  const std::string announced = "web remote on http://127.0.0.1:";
  ASSERT_TRUE(first.waitFor("/\n")) << first.output;
  const size_t at = first.output.find(announced);
  ASSERT_NE(at, std::string::npos) << first.output;
  const std::string port = std::to_string(std::atoi(first.output.c_str() + at + announced.size()));
  struct Case {
    std::vector<std::string> argv;
    std::string reason;
  } cases[] = {
      {{KINOLANE_SIM, "--disk", d / "second", "--tap", PROBE_TAP, "--web", "127.0.0.1:" + port},
       "--web: cannot listen on 127.0.0.1:" + port},
      {{KINOLANE_SIM, "--disk", d / "pair", "--tap", PROBE_TAP, "--pair", port},
       "receiver A: cannot listen on 127.0.0.1:" + port},
  };
  for (const Case &c : cases) {
    Started second(c.argv);
    const int status = second.status(30);
    if (second.output.find("namespace") != std::string::npos) continue;  // no pair here
    EXPECT_EQ(status, 2) << c.argv.back() << ": " << second.output;
    EXPECT_NE(second.output.find(c.reason), std::string::npos) << second.output;
  }
}

// The script's record makes a new recording and its information file on
// the disk and nothing else: a name that exists is refused, as is one whose
// link leads outside the disk, with the reason; what was there stays as it
// was, and nothing appears outside the disk.
TEST(Cli, RecordRefusesNamesThatExistOrLeadOutsideTheDisk) {
  TempDir d;
  const std::string disk = d / "disk", outside = d / "outside";
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((disk + "/DataFiles").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
  ASSERT_TRUE(kltest::writeFile(outside + "/precious", "precious"));
  ASSERT_TRUE(kltest::writeFile(disk + "/DataFiles/Film.rec", "film"));
  ASSERT_TRUE(kltest::writeFile(disk + "/DataFiles/Film.rec.inf", "film info"));
  ASSERT_TRUE(kltest::writeFile(disk + "/DataFiles/Stale.rec.inf", "stale info"));
  ASSERT_EQ(::symlink((outside + "/precious").c_str(), (disk + "/DataFiles/Link.rec").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/new.rec").c_str(), (disk + "/DataFiles/Dangling.rec").c_str()),
            0);
  ASSERT_EQ(::symlink(outside.c_str(), (disk + "/DataFiles/Out").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/precious").c_str(), (disk + "/DataFiles/Info.rec.inf").c_str()),
            0);
  struct Case {
    const char *path, *reason;
  } cases[] = {
      {"/DataFiles/Film.rec", "/DataFiles/Film.rec exists"},          // a recording
      {"/DataFiles/Stale.rec", "/DataFiles/Stale.rec.inf exists"},    // its information file
      {"/DataFiles/Link.rec", "/DataFiles/Link.rec exists"},          // a link to a file outside
      {"/DataFiles/Dangling.rec", "/DataFiles/Dangling.rec exists"},  // a link to no file yet
      {"/DataFiles/Info.rec", "/DataFiles/Info.rec.inf exists"},      // an information file's link
      {"/DataFiles/Out/New.rec", "/DataFiles/Out/New.rec leads outside the disk"},  // a folder's
  };
  for (const Case &c : cases) {
    auto r = sim(d, std::string("record 0 ") + c.path + " 30\n");
    EXPECT_EQ(r.status, 2) << c.path;
    EXPECT_NE(r.err.find(std::string("-:1: record: ") + c.reason), std::string::npos)
        << c.path << " gave: " << r.err;
  }
  EXPECT_EQ(kltest::readFile(outside + "/precious"), "precious");
  EXPECT_EQ(kltest::readFile(disk + "/DataFiles/Film.rec"), "film");
  EXPECT_EQ(kltest::readFile(disk + "/DataFiles/Film.rec.inf"), "film info");
  EXPECT_EQ(kltest::readFile(disk + "/DataFiles/Stale.rec.inf"), "stale info");
  struct stat st;
  EXPECT_NE(::lstat((disk + "/DataFiles/Stale.rec").c_str(), &st), 0);
  EXPECT_NE(::lstat((disk + "/DataFiles/Info.rec").c_str(), &st), 0);
  for (const char *name : {"new.rec", "New.rec", "New.rec.inf", "Dangling.rec.inf"})
    EXPECT_NE(::lstat((outside + "/" + name).c_str(), &st), 0) << name;

  // A new name is recorded into, through a link that stays on the disk too.
  ASSERT_EQ(::symlink("Movies", (disk + "/DataFiles/Films").c_str()), 0);
  ASSERT_EQ(::mkdir((disk + "/DataFiles/Movies").c_str(), 0755), 0);
  auto r = sim(d, "record 0 /DataFiles/Films/New.rec 30\nwait 10\nstatus " + (d / "s.json") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(json::parse(kltest::readFile(d / "s.json"))["slots"][0]["recording"]);
  ASSERT_EQ(::stat((disk + "/DataFiles/Movies/New.rec").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);
  ASSERT_EQ(::stat((disk + "/DataFiles/Movies/New.rec.inf").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);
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

// A disk copied file by file (a backup restored, a disk cloned) has new
// inodes: every item of its quick-start list is still the file at the
// recorded place with the recorded size, and keeps its resume point and
// its thumbnail.
TEST(Cli, ACopiedDiskKeepsItsQuickStartList) {
  TempDir d;
  const std::string disk = d / "disk", settings = disk + "/ProgramFiles/Settings/Kinolane";
  const std::vector<std::string> files = {"/DataFiles/Alpha.rec", "/DataFiles/Serien/Bravo.rec",
                                          "/DataFiles/Charlie.rec"};
  std::filesystem::create_directories(disk + "/DataFiles/Serien");
  std::filesystem::create_directories(settings + "/Thumbs");
  std::vector<ListEntry> records;
  for (size_t i = 0; i < files.size(); i++) {
    // Sizes tell the items apart: equal sizes would clash.
    ASSERT_TRUE(kltest::writeFile(disk + files[i], std::string((i + 2) * 9024, 'x')));
    records.push_back(kltest::listRecord(disk, files[i], PLAYMODE_PLAYING, 10 + (int)i, 20));
  }
  ASSERT_TRUE(kltest::writeListFile(settings, records));
  auto thumb = [&](const std::string &root, const ListEntry &e) {
    return root + "/ProgramFiles/Settings/Kinolane/Thumbs/" + std::to_string(e.inode) +
           std::to_string(e.size) + ".bin";
  };
  ASSERT_TRUE(kltest::writeFile(thumb(disk, records[1]), "picture of Bravo"));

  const std::string copy = d / "copy";
  std::filesystem::copy(disk, copy, std::filesystem::copy_options::recursive);
  auto r = runProgram({KINOLANE_SIM, "--disk", copy, "--script", "-"},
                      "wait 1s\nkey WhiteLong\nwait 2s\nstatus " + (d / "s.json") + "\nexit\n");
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<ListEntry> list = kltest::readListFile(copy + "/ProgramFiles/Settings/Kinolane");
  json s = json::parse(kltest::readFile(d / "s.json"));
  std::string texts = s["texts"].dump();
  for (size_t i = 0; i < files.size(); i++) {
    const ListEntry now = kltest::listRecord(copy, files[i], PLAYMODE_PLAYING, 0, 0);
    ASSERT_NE(now.inode, records[i].inode) << "the copy kept the inode of " << files[i];
    EXPECT_EQ(std::string(list[i].folder) + "/" + list[i].fileName, files[i]);
    EXPECT_EQ(list[i].inode, now.inode) << files[i];
    EXPECT_EQ(list[i].size, records[i].size) << files[i];
    EXPECT_EQ(list[i].resumeBlock, 10 + (int)i) << files[i];
    EXPECT_EQ(list[i].totalBlocks, 20) << files[i];
    const std::string stem =
        files[i].substr(files[i].rfind('/') + 1, files[i].size() - 4 - files[i].rfind('/') - 1);
    EXPECT_NE(texts.find(stem), std::string::npos) << stem << " not shown in " << texts;
  }
  EXPECT_EQ(list[3].inode, 0);
  const ListEntry bravo = kltest::listRecord(copy, files[1], PLAYMODE_PLAYING, 0, 0);
  EXPECT_EQ(kltest::readFile(thumb(copy, bravo)), "picture of Bravo");
  EXPECT_FALSE(std::filesystem::exists(thumb(copy, records[1])));
}

}  // namespace
