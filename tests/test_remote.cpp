// The transfers between two receivers over FTP: the peer is an FTP service
// (tcpsvd with vsftpd, as the demo disk's busybox runs it) serving a folder
// of the test's own from the second network namespace, and this receiver
// fetches from it with the sandboxed shell's wget, as the plug-in's code
// does it (called directly).  Also this receiver's own FTP service, which
// must answer the peer and nobody else.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assets/images.h"
#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/demodisk.h"
#include "sim/firmware.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/recinfo.h"
#include "sim/runtime.h"
#include "sim/shell.h"
#include "support/listfile.h"
#include "support/netpair.h"
#include "support/options.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::NetPair;

void idleFor(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; i++) {
    sim::advanceClock(1);
    IdleEvent(0);
  }
}

// The text of the link status box or else of the message line; "" when
// neither is shown.
std::string shown() {
  std::vector<sim::osd::RegionInfo> regions = sim::osd::regions();
  // The message line by its place on the screen.
  auto messageLine = [](const sim::osd::RegionInfo &r) {
    return r.x == 30 && r.y == 65 && r.w == 660 && r.h == 30;
  };
  for (int box = 1; box >= 0; box--)
    for (const sim::osd::TextInfo &t : sim::osd::texts()) {
      const sim::osd::RegionInfo &r = regions[(size_t)t.region];
      if (box ? connectregion && r.handle == connectregion : messageLine(r)) return t.text;
    }
  return "";
}

// Whether the buffering notice is on the screen.
bool bufferingShown() {
  for (const sim::osd::RegionInfo &r : sim::osd::regions())
    if (playinforegion && r.handle == playinforegion) return true;
  return false;
}

class Remote : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    ASSERT_EQ(net.setUp(), "");
    std::string error;
    ASSERT_TRUE(sim::demodisk::writeLinkTools(disk.path(), error)) << error;
    ASSERT_TRUE(sim::demodisk::writeLinkTools(peerDisk.path(), error)) << error;
    makeSettings();
    ::mkdir((settings() + "/External").c_str(), 0755);
    std::snprintf(ipaddress, sizeof ipaddress, "%s", NetPair::kThere);
    buffersize = 30;
  }

  void TearDown() override {
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    sim::shell::shutdown();
  }

  // Starts the peer's FTP service on port 60 of its address, serving
  // peerDisk; extra vsftpd options (a rate limit) when given.
  void startPeer(const std::string &extra = "") {
    const std::string root = peerDisk.path();
    server = net.there([&] {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::setpgid(0, 0);
        std::string conf = root + "/vsftpd.conf";
        std::vector<std::string> args = {"/usr/bin/tcpsvd",
                                         "-v",
                                         "-l",
                                         "peer",
                                         NetPair::kThere,
                                         "60",
                                         "/usr/sbin/vsftpd",
                                         conf,
                                         "-olisten=NO",
                                         "-olisten_ipv6=NO",
                                         "-oanonymous_enable=YES",
                                         "-olocal_enable=NO",
                                         "-ono_anon_password=YES",
                                         "-oanon_root=" + root,
                                         "-osecure_chroot_dir=" + root,
                                         "-orun_as_launching_user=YES",
                                         "-ocheck_shell=NO",
                                         "-oseccomp_sandbox=NO"};
        if (!extra.empty()) args.push_back(extra);
        FILE *f = std::fopen(conf.c_str(), "w");
        if (f) std::fclose(f);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
      }
      return pid;
    });
    ASSERT_GT(server, 0);
    // Until it listens.
    for (int i = 0; i < 100; i++) {
      int s = net.there([] { return ::socket(AF_INET, SOCK_STREAM, 0); });
      sockaddr_in a = NetPair::address(NetPair::kThere, 60);
      bool up = ::connect(s, (sockaddr *)&a, sizeof a) == 0;
      ::close(s);
      if (up) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the peer's FTP service does not listen";
  }

  // Writes a file of the peer's disk, and its folders.
  void peerFile(const std::string &path, const std::string &content) {
    writeWithFolders(peerDisk / path, content);
  }

  static void writeWithFolders(const std::string &host, const std::string &content) {
    std::filesystem::create_directories(host.substr(0, host.rfind('/')));
    ASSERT_TRUE(kltest::writeFile(host, content));
  }

  // Waits (in real time) until the file at hostPath has size bytes.
  static bool arrives(const std::string &hostPath, long long size) {
    for (int i = 0; i < 500; i++) {
      struct stat st;
      if (::stat(hostPath.c_str(), &st) == 0 && st.st_size == size) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The processes below pid, children first found, from /proc.
  static std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found = {pid};
    for (size_t i = 0; i < found.size(); i++) {
      for (const auto &e : std::filesystem::directory_iterator("/proc")) {
        std::string stat = kltest::readFile(e.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == found[i])
          found.push_back(std::atoi(e.path().filename().c_str()));
      }
    }
    found.erase(found.begin());
    return found;
  }

  int wgetRuns() const {
    int n = 0;
    for (const std::string &c : sim::rx().shellCommands)
      if (c.find("./wget") != std::string::npos) n++;
    return n;
  }

  NetPair net;
  kltest::TempDir peerDisk;
  pid_t server = -1;
};

TEST_F(Remote, TheCatalogueIsFetchedOnlyWhenItsChecksumChanged) {
  peerFile("ProgramFiles/Settings/Kinolane/DataFiles.crc", std::string("\x07\0\0\0", 4));
  peerFile("ProgramFiles/Settings/Kinolane/DataFiles.idx", "index one");
  startPeer();
  ASSERT_EQ(TMSGet(ipaddress), 1);
  EXPECT_EQ(kltest::readFile(settings() + "/External/DataFiles.idx"), "index one");
  EXPECT_EQ(kltest::readFile(settings() + "/External/DataFiles.crc"), std::string("\x07\0\0\0", 4));
  EXPECT_EQ(wgetRuns(), 2);
  // The same checksum and a copy held: only the checksum is fetched.
  peerFile("ProgramFiles/Settings/Kinolane/DataFiles.idx", "index two");
  ASSERT_EQ(TMSGet(ipaddress), 1);
  EXPECT_EQ(wgetRuns(), 3);
  EXPECT_EQ(kltest::readFile(settings() + "/External/DataFiles.idx"), "index one");
  // After "refreshed" the held checksum is 0: fetched again.
  ForgetPeerCatalogue();
  ASSERT_EQ(TMSGet(ipaddress), 1);
  EXPECT_EQ(kltest::readFile(settings() + "/External/DataFiles.idx"), "index two");
}

TEST_F(Remote, AFailedFetchIsReportedWithWgetsStatus) {
  startPeer();  // serves no catalogue
  EXPECT_EQ(TMSGet(ipaddress), 0);
  EXPECT_EQ(shown().rfind("Could not load File (", 0), 0u) << shown();
  EXPECT_NE(shown(), "Could not load File (0)");
}

// A peer on port 60 that keeps its first caller waiting: its greeting
// comes one byte every quarter of a second, always soon enough for wget's
// time-out of ten seconds, for half a minute.  Callers after the first are
// hung up on at once.  hungUp tells whether the first caller gave up
// before the greeting was over.
class SlowPeer {
 public:
  explicit SlowPeer(NetPair &net) {
    listener_ = net.there([] { return ::socket(AF_INET, SOCK_STREAM, 0); });
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = NetPair::address(NetPair::kThere, 60);
    ok_ = ::bind(listener_, (sockaddr *)&a, sizeof a) == 0 && ::listen(listener_, 8) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  ~SlowPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  bool ok() const { return ok_; }
  bool hungUp() const { return hungUp_; }

 private:
  void serve() {
    for (int calls = 0; !stop_;) {
      pollfd p = {listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      if (calls++ == 0) trickle(c);
      ::close(c);
    }
  }
  void trickle(int c) {
    const std::string greeting = "220-" + std::string(200, '.') + "\r\n220 ready\r\n";
    for (size_t i = 0; i < greeting.size() && !stop_; i++) {
      if (::send(c, &greeting[i], 1, MSG_NOSIGNAL) != 1) break;
      pollfd p = {c, POLLIN, 0};
      char b;
      // The caller's end: its close, or anything it says before the
      // greeting is over, which it may not.
      if (::poll(&p, 1, 250) == 1 && ::recv(c, &b, 1, MSG_DONTWAIT) <= 0) {
        hungUp_ = true;
        return;
      }
    }
  }

  int listener_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false}, hungUp_{false};
  std::thread thread_;
};

// A fetch the receiver waits for ends after a few seconds however slowly
// the peer sends, and is reported as failed: the catalogue, and the side
// files of a download.
TEST_F(Remote, ASlowPeerCannotHoldTheReceiver) {
  const struct {
    const char *what;
    int (*fetch)();
    const char *leftover;  // a file of this receiver the fetch must not leave, if any
  } cases[] = {
      {"the catalogue's checksum", [] { return TMSGet(ipaddress); }, nullptr},
      {"a recording's side files", [] { return Download(ipaddress, "/DataFiles", "Film.rec", 4); },
       "DataFiles/Incoming/Film.rec.inf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SlowPeer peer(net);
    ASSERT_TRUE(peer.ok());
    HideLog();
    EXPECT_EQ(c.fetch(), 0);
    EXPECT_TRUE(peer.hungUp()) << "the receiver waited as long as the peer liked";
    const std::vector<std::string> &said = sim::rx().messages;
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back().rfind("Could not load File (", 0), 0u) << said.back();
    if (c.leftover) {
      EXPECT_FALSE(exists(disk / c.leftover));
    }
  }
}

// The catalogue is taken only as large as the tables hold it (up to the
// next whole block of the disk); anything larger is stopped as it arrives
// and not kept.
TEST_F(Remote, APeerCatalogueLargerThanTheTablesIsNotKept) {
  const long long most = INDEX_FILE_MAX, huge = 64ll << 20;
  const struct {
    const char *what;
    long long checksumSize, indexSize;
    bool kept;
  } cases[] = {
      {"as large as the tables hold", 4, most, true},
      {"a block larger", 4, most + 1024, false},
      {"64 MB", 4, huge, false},
      {"a checksum file of 64 MB", huge, 100, false},
  };
  const std::string crc = peerDisk / "ProgramFiles/Settings/Kinolane/DataFiles.crc";
  const std::string idx = peerDisk / "ProgramFiles/Settings/Kinolane/DataFiles.idx";
  const std::string copy = settings() + "/External/DataFiles.idx";
  const std::string checksumCopy = settings() + "/External/DataFiles.crc";
  peerFile("ProgramFiles/Settings/Kinolane/DataFiles.crc", "");
  peerFile("ProgramFiles/Settings/Kinolane/DataFiles.idx", "");
  startPeer();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(copy.c_str());
    ::unlink(checksumCopy.c_str());
    ASSERT_EQ(::truncate(crc.c_str(), 0), 0);
    ASSERT_TRUE(kltest::writeFile(crc, "\x01\x02\x03\x04"));  // a new checksum each time
    ASSERT_EQ(::truncate(crc.c_str(), c.checksumSize), 0);
    ASSERT_EQ(::truncate(idx.c_str(), 0), 0);
    ASSERT_EQ(::truncate(idx.c_str(), c.indexSize), 0);
    ForgetPeerCatalogue();
    HideLog();
    EXPECT_EQ(TMSGet(ipaddress), c.kept ? 1 : 0);
    struct stat st = {};
    if (c.kept) {
      ASSERT_EQ(::stat(copy.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, c.indexSize);
    } else {
      EXPECT_NE(::stat(copy.c_str(), &st), 0) << st.st_size << " bytes kept";
      // The checksum is kept only when it is one.
      EXPECT_EQ(::stat(checksumCopy.c_str(), &st) == 0, c.checksumSize == 4);
      const std::vector<std::string> &said = sim::rx().messages;
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said.back().rfind("Could not load File (", 0), 0u) << said.back();
    }
  }
}

TEST_F(Remote, ADownloadGetsAFreeNameWithItsSideFiles) {
  const std::string film(200000, 'f');
  peerFile("DataFiles/Krimi/Film.rec", film);
  peerFile("DataFiles/Krimi/Film.rec.inf", "info");
  writeWithFolders(disk / "DataFiles/Incoming/Film.rec", "mine");
  startPeer();
  ASSERT_EQ(Download(ipaddress, "/DataFiles/Krimi", "Film.rec", (int64_t)film.size()), 1);
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Incoming/Film-2.rec.inf"), "info");
  EXPECT_TRUE(arrives(disk / "DataFiles/Incoming/Film-2.rec.part", (long long)film.size()));
  ASSERT_TRUE(sim::shell::settle(30));
  idleFor(501);  // the monitor's count names it
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Incoming/Film-2.rec"), film);
  EXPECT_FALSE(exists(disk / "DataFiles/Incoming/Film-2.rec.part"));
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Incoming/Film.rec"), "mine");
  // The peer has no navigation file for it: none is left behind.
  EXPECT_FALSE(exists(disk / "DataFiles/Incoming/Film-2.rec.nav"));
  EXPECT_EQ(shown(), "Finished");
}

// A download whose information file cannot be fetched is not started, and
// leaves no side file behind.
TEST_F(Remote, ADownloadWithoutItsInformationFileLeavesNothing) {
  peerFile("DataFiles/Film.rec", "film");
  peerFile("DataFiles/Film.rec.nav", "nav");
  startPeer();
  EXPECT_EQ(Download(ipaddress, "/DataFiles", "Film.rec", 4), 0);
  ASSERT_FALSE(sim::rx().messages.empty());
  EXPECT_EQ(sim::rx().messages.back().rfind("Could not load File (", 0), 0u);
  ASSERT_TRUE(sim::shell::settle(30));
  std::vector<std::string> left;
  for (const auto &e : std::filesystem::directory_iterator(disk / "DataFiles/Incoming"))
    left.push_back(e.path().filename());
  EXPECT_TRUE(left.empty()) << left[0];
}

// A second download of a name whose first still arrives gets the next
// free name, not the same partial file.
TEST_F(Remote, ADownloadOfANameStillArrivingGetsTheNextName) {
  writeWithFolders(disk / "DataFiles/Incoming/Film.rec.part", "arriving");
  writeWithFolders(disk / "DataFiles/Incoming/Film-2.rec.part", "arriving");
  peerFile("DataFiles/Film.rec", "film");
  peerFile("DataFiles/Film.rec.inf", "info");
  startPeer();
  ASSERT_EQ(Download(ipaddress, "/DataFiles", "Film.rec", 4), 1);
  EXPECT_TRUE(arrives(disk / "DataFiles/Incoming/Film-3.rec.part", 4));
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Incoming/Film-3.rec.inf"), "info");
  for (const char *other : {"Film.rec.part", "Film-2.rec.part"})
    EXPECT_EQ(kltest::readFile(disk / ("DataFiles/Incoming/" + std::string(other))), "arriving");
  EXPECT_FALSE(exists(disk / "DataFiles/Incoming/Film.rec"));
}

// A download that ends short of the catalogue's size is no recording: the
// partial file and its side files go, and the message line says so
// instead of the status box saying "Finished".
TEST_F(Remote, ADownloadThatEndsShortIsRemovedAndReported) {
  const std::string film(4 << 20, 'f');
  peerFile("DataFiles/Film.rec", film);
  peerFile("DataFiles/Film.rec.inf", "info");
  peerFile("DataFiles/Film.rec.nav", "nav");
  const struct {
    const char *what;
    int64_t catalogueSize;
    bool cutOff;  // the peer goes away during the transfer
    int lang;
    const char *message;
  } cases[] = {
      {"the peer goes away", (int64_t)film.size(), true, 0, "Download of 'Film.rec' failed"},
      {"the file is shorter than the catalogue says", (int64_t)film.size() + 9024, false,
       LANG_GERMAN, "Download von 'Film.rec' fehlgeschlagen"},
      {"the file is longer than the catalogue says", 100000, false, 0,
       "Download of 'Film.rec' failed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    lang = c.lang;
    startPeer(c.cutOff ? "-oanon_max_rate=500000" : "");
    ASSERT_EQ(Download(ipaddress, "/DataFiles", "Film.rec", c.catalogueSize), 1);
    if (c.cutOff) {
      const std::string partial = disk / "DataFiles/Incoming/Film.rec.part";
      struct stat st = {};
      for (int i = 0; i < 500 && (::stat(partial.c_str(), &st) != 0 || st.st_size == 0); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The service and the processes serving its connections end at once.
      for (pid_t p : descendants(server)) ::kill(p, SIGKILL);
      ::kill(server, SIGKILL);
      ::waitpid(server, nullptr, 0);
      server = -1;
    }
    ASSERT_TRUE(sim::shell::settle(30));
    // Whatever the peer sends, the disk never holds much more of it than
    // the catalogue said: one block of the disk at most.
    struct stat st = {};
    if (::stat((disk / "DataFiles/Incoming/Film.rec.part").c_str(), &st) == 0) {
      EXPECT_LE(st.st_size, c.catalogueSize + 512);
    }
    idleFor(501);
    EXPECT_EQ(sim::rx().messages.back(), c.message);
    EXPECT_NE(shown(), "Finished");
    for (const char *gone : {"Film.rec", "Film.rec.part", "Film.rec.inf", "Film.rec.nav"})
      EXPECT_FALSE(exists(disk / ("DataFiles/Incoming/" + std::string(gone)))) << gone;
    EXPECT_EQ(pendingdownloads, 0);
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
      server = -1;
    }
  }
}

// What only carries the name of a file a transfer writes is left alone: a
// FIFO where the peer's checksum goes fails the fetch before wget would
// wait on it for ever (in a child process that an alarm ends, so that a
// wait fails the test), and a folder named like a download's side file
// stays with what it holds when the download comes short.
TEST_F(Remote, FifosAndFoldersInTheWayOfATransferStay) {
  const std::string fifo = settings() + "/External/DataFiles.crc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  startPeer();
  EXPECT_EXIT(
      {
        ::alarm(20);
        bool ok = TMSGet(ipaddress) == 0 && shown().rfind("Could not load File (", 0) == 0;
        sim::shell::shutdown();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  peerFile("DataFiles/Film.rec", "film");
  peerFile("DataFiles/Film.rec.inf", "info");
  peerFile("DataFiles/Film.rec.nav", "nav");
  writeWithFolders(disk / "DataFiles/Incoming/Film.rec.nav/notes", "mine");
  ASSERT_EQ(Download(ipaddress, "/DataFiles", "Film.rec", 9024), 1);
  ASSERT_TRUE(sim::shell::settle(30));
  idleFor(501);
  EXPECT_EQ(sim::rx().messages.back(), "Download of 'Film.rec' failed");
  for (const char *gone : {"Film.rec", "Film.rec.part", "Film.rec.inf"})
    EXPECT_FALSE(exists(disk / ("DataFiles/Incoming/" + std::string(gone)))) << gone;
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Incoming/Film.rec.nav/notes"), "mine");
}

// Names that mean something in a URL or to a shell are fetched as they
// are, and nothing runs.
TEST_F(Remote, NamesWithUrlAndShellCharactersAreFetchedAsTheyAre) {
  const std::vector<std::string> names = {"Tatort #1?.rec", "50% Rabatt; $(touch x).rec",
                                          "It's `here`.rec"};
  for (const std::string &name : names) {
    peerFile("DataFiles/Odd/" + name, "rec " + name);
    peerFile("DataFiles/Odd/" + name + ".inf", "inf");
  }
  startPeer();
  for (const std::string &name : names) {
    ASSERT_EQ(Download(ipaddress, "/DataFiles/Odd", name.c_str(), (int64_t)name.size() + 4), 1)
        << name;
    EXPECT_EQ(kltest::readFile(disk / ("DataFiles/Incoming/" + name + ".inf")), "inf");
  }
  ASSERT_TRUE(sim::shell::settle(30));
  idleFor(501);
  for (const std::string &name : names)
    EXPECT_EQ(kltest::readFile(disk / ("DataFiles/Incoming/" + name)), "rec " + name) << name;
  EXPECT_FALSE(exists(disk / "ProgramFiles/x"));
  EXPECT_FALSE(exists(disk / "DataFiles/Incoming/x"));
}

// The monitor sees the downloads only in the process list: two processes
// whose command lines name the "Incoming" folder stand for two downloads
// that take long, as Download leaves them counted.
TEST_F(Remote, RunningDownloadsAreCountedUntilTheyAreFinished) {
  for (const char *name : {"A.rec", "B.rec"})
    ASSERT_EQ(sim::shell::run(std::string("sh -c 'sleep 30; :' /mnt/hd/DataFiles/Incoming/") +
                              name + " > /dev/null 2>&1 &"),
              0);
  lprocessnum = 2;
  extdownloadtick = sim::rx().tick + 500;
  idleFor(501);
  EXPECT_EQ(lprocessnum, 2);
  EXPECT_EQ(shown(), "Active Downloads: 2");
  ASSERT_EQ(sim::shell::run("pkill -f /mnt/hd/DataFiles/Incoming/A.rec"), 0);
  idleFor(501);
  EXPECT_EQ(shown(), "Active Downloads: 1");
  ASSERT_EQ(sim::shell::run("pkill -f /mnt/hd/DataFiles/Incoming/B.rec"), 0);
  idleFor(501);
  EXPECT_EQ(lprocessnum, 0);
  EXPECT_EQ(shown(), "Finished");
  idleFor(301);
  EXPECT_EQ(connectisActive, 0);
  // With none left the monitor stops.
  sim::rx().shellCommands.clear();
  idleFor(600);
  EXPECT_TRUE(sim::rx().shellCommands.empty());
}

TEST_F(Remote, APeerRecordingPlaysFromTheBufferAndTheBufferGoesAfterwards) {
  const std::string film(9024 * 40, 'r');
  peerFile("DataFiles/Film.rec", film);
  peerFile("DataFiles/Film.rec.inf", "info");
  startPeer();
  // A recording this small arrives before the process list is read; a
  // process with the download's command line stands for one that runs on.
  ASSERT_EQ(
      sim::shell::run("sh -c 'sleep 30; :' 'wget -t 1 --timeout=10 ftp://" +
                      std::string(NetPair::kThere) + ":60/DataFiles/Film.rec' > /dev/null 2>&1 &"),
      0);
  ListEntry e;
  std::memset(&e, 0, sizeof e);
  std::snprintf(e.folder, sizeof e.folder, "/DataFiles");
  std::snprintf(e.fileName, sizeof e.fileName, "Film.rec");
  e.size = (int64_t)film.size();
  StartPeerRecording(&kltest::showRecord(NewLastFiles[0], e));
  ASSERT_EQ(startexternalplayback, 1);
  EXPECT_TRUE(bufferingShown());
  EXPECT_EQ(autoshutdown, 1);
  EXPECT_STREQ(DeleteFolder, "/DataFiles/Duplink");
  // The whole file arrives (it is smaller than the buffer): it plays.
  ASSERT_TRUE(arrives(disk / "DataFiles/Duplink/Film.rec", (long long)film.size()));
  idleFor(11);
  EXPECT_EQ(startexternalplayback, 0);
  EXPECT_FALSE(bufferingShown());
  EXPECT_EQ(sim::rx().play.path, "/DataFiles/Duplink/Film.rec");
  const int download = process;
  EXPECT_GT(download, 1);
  // Once it ended and the grace time passed, the download is ended and the
  // buffer folder goes.
  sim::player::stop();
  idleFor(301);
  EXPECT_EQ(process, 0);
  EXPECT_FALSE(exists(disk / "DataFiles/Duplink"));
  // Ended: gone once the sandbox's init has reaped it.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; i++) {
    gone = sim::shell::run("kill -0 " + std::to_string(download) + " 2> /dev/null") != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

// A long recording plays once more than buffersize MB have arrived: here
// the peer's catalogue says 2 GB, the first part comes over FTP and the
// rest of the growing file is written by the test.
TEST_F(Remote, ALongRecordingPlaysOnceTheBufferHoldsMoreThanItsSize) {
  peerFile("DataFiles/Long.rec", std::string(9024 * 10, 'l'));
  peerFile("DataFiles/Long.rec.inf", "info");
  startPeer();
  buffersize = 50;
  ListEntry e;
  std::memset(&e, 0, sizeof e);
  std::snprintf(e.folder, sizeof e.folder, "/DataFiles");
  std::snprintf(e.fileName, sizeof e.fileName, "Long.rec");
  e.size = 2000000000;
  StartPeerRecording(&kltest::showRecord(NewLastFiles[0], e));
  ASSERT_EQ(startexternalplayback, 1);
  const std::string buffer = disk / "DataFiles/Duplink/Long.rec";
  ASSERT_TRUE(arrives(buffer, 9024 * 10));
  const struct {
    long long size;
    bool plays;
  } steps[] = {{25000000, false}, {50000999, false}, {50001000, true}};
  for (const auto &step : steps) {
    ASSERT_EQ(::truncate(buffer.c_str(), step.size), 0);
    idleFor(11);
    EXPECT_EQ(startexternalplayback == 0, step.plays) << step.size;
    EXPECT_EQ(!bufferingShown(), step.plays);
  }
  EXPECT_EQ(sim::rx().play.path, "/DataFiles/Duplink/Long.rec");
}

TEST_F(Remote, WithoutItsToolsTheLinkDoesNotStart) {
  const struct {
    const char *missing, *message;
    int lang;
  } cases[] = {{"wget", "File wget is missing!", 0},
               {"busybox", "File busybox is missing!", 0},
               {"wget", "Datei wget fehlt!", LANG_GERMAN}};
  for (const auto &c : cases) {
    std::string error;
    ASSERT_TRUE(sim::demodisk::writeLinkTools(disk.path(), error)) << error;
    ::unlink((disk / "ProgramFiles/" + c.missing).c_str());
    ASSERT_TRUE(kltest::writeFile(settings() + "/DataFiles.idx", "stale"));
    lang = c.lang;
    connected = 1;
    StartLink();
    EXPECT_EQ(shown(), c.message);
    EXPECT_EQ(connected, 0);
    EXPECT_LT(NetPair::receiverSocket(), 0);
    // The stale catalogue goes all the same.
    EXPECT_FALSE(exists(settings() + "/DataFiles.idx"));
    HideLog();
  }
}

TEST_F(Remote, OwnServiceAnswersOnlyThePeer) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Shared.rec", "shared"));
  ASSERT_EQ(sim::rx().tick, 0u);  // the start of a receiver
  StartLink();
  EXPECT_GE(NetPair::receiverSocket(), 0);
  // The first catalogue walk follows at once and publishes for the peer.
  idleFor(2);
  EXPECT_TRUE(exists(settings() + "/DataFiles.crc"));

  const std::string got = peerDisk / "got";
  const std::string url = std::string("ftp://") + NetPair::kHere + ":60/DataFiles/Shared.rec";
  // From the peer's address it is served.
  bool served = false;
  for (int i = 0; i < 50 && !served; i++) {
    kltest::RunResult r = net.there([&] {
      return kltest::runProgram({"/usr/bin/wget", "-q", "-t", "1", "--timeout=5", url, "-O", got});
    });
    served = r.status == 0;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(served);
  EXPECT_EQ(kltest::readFile(got), "shared");
  // From any other address it is not.
  kltest::RunResult other = kltest::runProgram(
      {"/usr/bin/wget", "-q", "-t", "1", "--timeout=5", url, "-O", peerDisk / "other"});
  EXPECT_NE(other.status, 0);
  NetworkClose();
}

// One anonymous FTP session with this receiver's service, from the peer's
// address: logs in, sends "COMMAND path" over a passive data connection and
// returns the final reply's code with what came over the data connection;
// 0 when the service cannot be reached.
struct FtpAnswer {
  int code;
  std::string data;
};

FtpAnswer ftpAsk(NetPair &net, const std::string &command, const std::string &path) {
  return net.there([&]() -> FtpAnswer {
    int control = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit = {5, 0};
    ::setsockopt(control, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a = NetPair::address(NetPair::kHere, 60);
    if (::connect(control, (sockaddr *)&a, sizeof a) != 0) {
      ::close(control);
      return {0, ""};
    }
    std::string pending;
    // The code of the next reply, multi-line replies read to their end.
    auto reply = [&](std::string *text = nullptr) {
      for (;;) {
        size_t nl;
        while ((nl = pending.find("\r\n")) == std::string::npos) {
          char b[512];
          ssize_t n = ::recv(control, b, sizeof b, 0);
          if (n <= 0) return 0;
          pending.append(b, (size_t)n);
        }
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 2);
        if (line.size() >= 4 && line[3] == ' ') {
          if (text) *text = line;
          return std::atoi(line.c_str());
        }
      }
    };
    auto send = [&](const std::string &line) {
      std::string l = line + "\r\n";
      return ::send(control, l.data(), l.size(), 0) == (ssize_t)l.size();
    };
    FtpAnswer answer = {0, ""};
    std::string pasv;
    int h1, h2, h3, h4, p1 = -1, p2 = -1;
    // Without a password the login is done after USER (230), else after PASS.
    int login = reply() == 220 && send("USER anonymous") ? reply() : 0;
    if (login == 331 && send("PASS peer")) login = reply();
    if (login == 230 && send("TYPE I") && reply() == 200 && send("PASV") && reply(&pasv) == 227 &&
        std::sscanf(pasv.c_str() + pasv.find('('), "(%d,%d,%d,%d,%d,%d)", &h1, &h2, &h3, &h4, &p1,
                    &p2) == 6) {
      int data = ::socket(AF_INET, SOCK_STREAM, 0);
      ::setsockopt(data, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      sockaddr_in d = NetPair::address(NetPair::kHere, p1 * 256 + p2);
      if (::connect(data, (sockaddr *)&d, sizeof d) == 0 && send(command + " " + path)) {
        answer.code = reply();
        if (answer.code == 150) {
          char b[4096];
          ssize_t n;
          while ((n = ::recv(data, b, sizeof b, 0)) > 0) answer.data.append(b, (size_t)n);
          answer.code = reply();
        }
      }
      ::close(data);
    }
    ::close(control);
    return answer;
  });
}

// The service serves the disk as its root: files of the disk by their disk
// paths, and nothing of the PC above it, however the path is written.
void expectOnlyTheDiskServed(NetPair &net) {
  FtpAnswer first = {0, ""};
  for (int i = 0; i < 100 && first.code == 0; i++) {
    first = ftpAsk(net, "RETR", "/DataFiles/Shared.rec");
    if (first.code == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(first.code, 226);
  EXPECT_EQ(first.data, "shared");
  const struct {
    const char *command, *path;
    bool served;
    const char *why;
  } cases[] = {
      {"RETR", "/etc/passwd", false, "a file of the PC"},
      {"RETR", "../../../../../etc/passwd", false, "climbing out of the disk"},
      {"RETR", "/DataFiles/../../../etc/passwd", false, "climbing out from below"},
      {"RETR", "/mnt/hd/DataFiles/Shared.rec", false, "the disk is the root, not a folder of it"},
      {"RETR", "DataFiles/Shared.rec", true, "relative to the root"},
      {"NLST", "/", true, "the root lists the disk"},
      {"NLST", "/..", true, "above the root is the root"},
      {"NLST", "../..", true, "above the root is the root"},
  };
  for (const auto &c : cases) {
    FtpAnswer got = ftpAsk(net, c.command, c.path);
    SCOPED_TRACE(std::string(c.command) + " " + c.path + ": " + c.why);
    if (!c.served) {
      EXPECT_GE(got.code, 500);
      EXPECT_EQ(got.data, "");
    } else if (std::string(c.command) == "RETR") {
      EXPECT_EQ(got.code, 226);
      EXPECT_EQ(got.data, "shared");
    } else {
      EXPECT_EQ(got.code, 226);
      EXPECT_EQ(got.data.find("etc"), std::string::npos) << got.data;
      EXPECT_NE(got.data.find("DataFiles"), std::string::npos) << got.data;
      EXPECT_NE(got.data.find("ProgramFiles"), std::string::npos) << got.data;
    }
  }
}

TEST_F(Remote, OwnServiceServesTheDiskAndNothingAboveIt) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Shared.rec", "shared"));
  ::chmod(disk.path().c_str(), 0755);  // as a disk is: anonymous listings skip private folders
  StartLink();
  ASSERT_GE(NetPair::receiverSocket(), 0);
  expectOnlyTheDiskServed(net);
  NetworkClose();
}

// The same when the simulator runs as an ordinary user, whose sandbox is a
// user namespace: the receiver's start runs in a child that dropped to
// nobody, and the peer asks while it lives.
TEST_F(Remote, OwnServiceServesTheDiskAndNothingAboveItWithoutRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root and drops to an unprivileged user";
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Shared.rec", "shared"));
  kltest::TempDir tmp;
  for (const auto &e : std::filesystem::recursive_directory_iterator(disk.path()))
    ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
  for (const std::string &own : {disk.path(), tmp.path()}) {
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
  }
  // Port 60 is below the ports an ordinary user may open; in the test's own
  // network namespace that limit can go.
  ASSERT_TRUE(kltest::writeFile("/proc/sys/net/ipv4/ip_unprivileged_port_start", "0"));
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(1);
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    StartLink();
    char started = NetPair::receiverSocket() >= 0 && system(":") == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &started, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    sim::shell::shutdown();
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char started = 0;
  ASSERT_EQ(::read(ready[0], &started, 1), 1);
  if (started == 'y') expectOnlyTheDiskServed(net);
  ::close(done[1]);
  int st = 0;
  ::waitpid(child, &st, 0);
  ::close(ready[0]);
  if (started != 'y') GTEST_SKIP() << "no user namespace for an ordinary user here";
}

}  // namespace

namespace {

// Browsing and playing the peer's recordings through the keys of the
// loaded plug-in: its start-up starts the link, the peer's presence makes
// it connected, its catalogue view comes from the index the peer published,
// and OK on a recording buffers and plays it.
class PeerView : public Remote {
 protected:
  void TearDown() override {
    sim::runtime::unload();
    if (udp >= 0) ::close(udp);
    Remote::TearDown();
  }

  // The peer's disk: a recording and the index its own walk published.
  void peerRecordings() {
    peerFile("DataFiles/Krimi.rec", std::string(9024 * 1500, 'k'));
    peerFile("DataFiles/Krimi.rec.inf", "i");
    peerFile("ProgramFiles/Settings/Kinolane/.keep", "");
    sim::Options peer;
    peer.disk = peerDisk.path();
    sim::reset(peer);
    ASSERT_EQ(WalkRecordings(1), 1);
    ASSERT_TRUE(exists(peerDisk / "ProgramFiles/Settings/Kinolane/DataFiles.idx"));
    boot();
    makeSettings();
  }

  // Starts the plug-in linked to the peer, which serves its disk over FTP
  // and says on the channel that it is there.
  void startLinked() {
    std::string error;
    ASSERT_TRUE(sim::demodisk::writeLinkTools(disk.path(), error)) << error;
    ::mkdir((settings() + "/External").c_str(), 0755);
    ASSERT_TRUE(kltest::writeFile(settings() + "/Duplink.ini",
                                  std::string("IP-Address=") + NetPair::kThere + "\r\n"));
    startPeer();
    udp = net.peerSocket(60);
    ASSERT_GE(udp, 0);
    ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
    sockaddr_in to = NetPair::address(NetPair::kHere, 60);
    ASSERT_EQ(::sendto(udp, MSG_PRESENT, 2, 0, (sockaddr *)&to, sizeof to), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kltest::ticks(2);
  }

  std::string textsShown() {
    std::string all;
    for (const sim::osd::TextInfo &t : sim::osd::texts()) all += t.text + "|";
    return all;
  }

  int udp = -1;
};

TEST_F(PeerView, ThePeersRecordingsAreListedAndOnePlaysFromTheBuffer) {
  peerRecordings();
  startLinked();  // the peer says it is there
  EXPECT_TRUE(kltest::shows("Connected")) << textsShown();

  kltest::openList();
  kltest::keys({RKEY_PrevList});  // previous list: from the quick-start list to the peer's
  EXPECT_TRUE(kltest::shows("Duplink")) << textsShown();
  EXPECT_TRUE(kltest::shows("Krimi")) << textsShown();
  EXPECT_TRUE(exists(settings() + "/External/DataFiles.idx"));

  kltest::keys({RKEY_Ok});  // OK
  for (int i = 0; i < 500 && kltest::playing().empty(); i++) {
    kltest::ticks(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(kltest::playing(), "/DataFiles/Duplink/Krimi.rec");
  // The peer is asked to stay awake while its recording plays here.
  char buffer[16] = {0};
  bool keepAwake = false;
  for (int i = 0; i < 100 && !keepAwake; i++) {
    ssize_t n = ::recv(udp, buffer, sizeof buffer, 0);
    if (n == 2 && std::string(buffer) == MSG_KEEPAWAKE) keepAwake = true;
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(keepAwake);
}

// Play on a peer recording starts it from its beginning, once: the next
// start of an item of the own list resumes again.
TEST_F(PeerView, PlayOnAPeerRecordingLeavesTheNextLocalStartResuming) {
  peerRecordings();
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Film.rec", ""));
  std::filesystem::resize_file(disk / "DataFiles/Film.rec", 9024LL * 6000);
  ASSERT_TRUE(kltest::writeListFile(
      settings(), {kltest::listRecord(disk.path(), "/DataFiles/Film.rec", 2, 5000, 6000)}));
  startLinked();
  kltest::openList();
  kltest::keys({RKEY_PrevList});
  ASSERT_TRUE(kltest::shows("Krimi")) << textsShown();
  kltest::keys({RKEY_Play});
  for (int i = 0; i < 500 && kltest::playing().empty(); i++) {
    kltest::ticks(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(kltest::playing(), "/DataFiles/Duplink/Krimi.rec");
  sim::player::stop();
  kltest::ticks(2);

  kltest::openList();
  kltest::keys({RKEY_NextList});  // back from the peer's view to the quick-start list
  ASSERT_TRUE(kltest::shows("Film")) << textsShown();
  kltest::keys({RKEY_Ok});
  kltest::ticks(3);
  ASSERT_EQ(kltest::playing(), "/DataFiles/Film.rec");
  EXPECT_GE(sim::rx().play.current, 4700u);
  EXPECT_LE(sim::rx().play.current, 4703u);
}

// Switched off by the peer, the receiver goes to standby: a black screen,
// keys that do nothing, no presence of its own, until the power key
// switches it on again.
TEST_F(PeerView, SwitchedOffItStandsByUntilThePowerKey) {
  std::string error;
  ASSERT_TRUE(sim::demodisk::writeLinkTools(disk.path(), error)) << error;
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Local.rec", std::string(9024 * 2000, 'l')));
  ASSERT_TRUE(kltest::writeFile(settings() + "/Duplink.ini",
                                std::string("IP-Address=") + NetPair::kThere + "\r\n"));
  udp = net.peerSocket(60);
  ASSERT_GE(udp, 0);
  ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
  ASSERT_EQ(sim::runtime::start(), 1);
  // What the peer hears within ticks of this receiver's time.
  auto heard = [&](int ticks) {
    std::string all;
    char buffer[16];
    for (int i = 0; i < ticks; i++) {
      kltest::ticks(1);
      for (ssize_t n; (n = ::recv(udp, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        all += std::string(buffer, (size_t)n) + "|";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (ssize_t n; (n = ::recv(udp, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
      all += std::string(buffer, (size_t)n) + "|";
    return all;
  };
  auto black = [] {
    for (uint32_t px : sim::osd::compose())
      if ((px & 0xFFFFFF) != 0) return false;
    return true;
  };
  ASSERT_NE(heard(1000).find(MSG_PRESENT), std::string::npos);
  ASSERT_TRUE(sim::player::startFromFileList("/DataFiles/Local.rec"));
  EXPECT_FALSE(black());

  sockaddr_in to = NetPair::address(NetPair::kHere, 60);
  ASSERT_EQ(::sendto(udp, MSG_SHUTDOWN, 4, 0, (sockaddr *)&to, sizeof to), 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kltest::ticks(2);
  EXPECT_TRUE(black());
  EXPECT_EQ(kltest::playing(), "");
  const size_t handedBack = sim::rx().keysToFirmware.size();
  kltest::keys({RKEY_Stop, RKEY_Archive, RKEY_Menu});
  kltest::openList();
  EXPECT_TRUE(black());
  EXPECT_EQ(sim::rx().keysToFirmware.size(), handedBack);
  EXPECT_EQ(sim::rx().state, (uint32_t)STATE_Normal);  // Archive opened no file list
  EXPECT_EQ(heard(1000), "");

  kltest::keys({RKEY_Power});
  EXPECT_FALSE(black());
  EXPECT_NE(heard(1000).find(MSG_PRESENT), std::string::npos);
  kltest::openList();
  EXPECT_TRUE(kltest::listShown());

  // The power key, which the plug-in hands back, switches it off again.
  kltest::ticks(200);
  kltest::keys({RKEY_Exit});
  kltest::ticks(200);
  kltest::keys({RKEY_Power});
  EXPECT_TRUE(black());
}

// Starting a recording of this receiver while a peer recording plays from
// the buffer ends that download and removes the buffer folder.
TEST_F(PeerView, StartingALocalRecordingEndsTheBufferDownload) {
  peerRecordings();
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Local.rec", std::string(9024 * 20, 'l')));
  startLinked();
  // A small recording arrives before the process list is read; this
  // process stands for its download running on.
  ASSERT_EQ(
      sim::shell::run("sh -c 'sleep 30; :' 'wget -t 1 --timeout=10 ftp://" +
                      std::string(NetPair::kThere) + ":60/DataFiles/Krimi.rec' > /dev/null 2>&1 &"),
      0);
  kltest::openList();
  kltest::keys({RKEY_PrevList, RKEY_Ok});  // the peer's list, OK on its recording
  for (int i = 0; i < 500 && kltest::playing().empty(); i++) {
    kltest::ticks(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(kltest::playing(), "/DataFiles/Duplink/Krimi.rec");

  // A second after the list closed the activation key opens it again
  // during playback, on the peer's list it showed last; the recordings,
  // OK on the local recording.
  kltest::ticks(110);
  kltest::keys({RKEY_White});
  kltest::ticks(110);  // the keys after opening are held a second
  kltest::keys(
      {RKEY_NextList, RKEY_NextList});  // the previous list was the peer's: on to the recordings
  EXPECT_TRUE(kltest::shows("Local")) << textsShown();
  kltest::keys({RKEY_Ok});
  kltest::ticks(5);
  EXPECT_EQ(kltest::playing(), "/DataFiles/Local.rec");
  EXPECT_FALSE(exists(disk / "DataFiles/Duplink"));
  bool ended = false;
  for (const std::string &c : sim::rx().shellCommands)
    if (c.rfind("kill -15 ", 0) == 0) ended = true;
  EXPECT_TRUE(ended);
}

}  // namespace

namespace {

// The lock of a peer's recording holds across the link: its information
// file says whether the PIN is asked before the buffered playback starts,
// and the peer's list shows the lock mark once that is known.
class PeerLock : public PeerView {
 protected:
  static constexpr const char *kName = "Late Night Thriller.rec";

  // The peer's recording kName, with an information file of this lock
  // flag (-1: none), in its published catalogue.
  void peerRecording(int crypt) {
    peerFile(std::string("DataFiles/") + kName, std::string(9024 * 1500, 't'));
    if (crypt >= 0) lockAtPeer(crypt);
    peerRecordings();
  }

  void lockAtPeer(int crypt) {
    sim::RecInfoFile inf;
    inf.title = "Late Night Thriller";
    inf.crypt = crypt;
    ASSERT_TRUE(sim::writeRecInfo(peerDisk / (std::string("DataFiles/") + kName + ".inf"), inf));
  }

  // Starts the plug-in linked to the peer, which serves its disk and says
  // it is there, with the PIN pin, and opens the peer's list on kName.
  void openPeersList(int pin = 1234) {
    sim::Options o;
    o.pin = pin;
    boot(o);
    makeSettings();
    startLinked();
    kltest::openList();
    kltest::keys({RKEY_PrevList});
    row = -1;
    for (const sim::osd::TextInfo &t : sim::osd::texts())
      if (t.text.rfind("Late Night Thriller", 0) == 0) row = (t.y - 101) / 37;
    ASSERT_GE(row, 0) << textsShown();
    for (int i = 0; i < row; i++) kltest::keys({RKEY_Down});
  }

  // Ends the plug-in and the peer's service, for the next case.
  void closeDown() {
    sim::runtime::stop();
    sim::runtime::unload();
    if (udp >= 0) ::close(udp);
    udp = -1;
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    server = -1;
  }

  bool lockMarkShown() const {
    return kltest::showsImage(sim::osd::compose(), _blockedGd, 634, 96 + 37 * row + 9);
  }
  static bool pinAsked() {
    return kltest::smallWindowShown() && kltest::shows("PIN Code required");
  }

  // What plays once the buffer had time to fill (up to 300 tenths of a
  // second, or tries tenths); "" when nothing does.  The peer keeps saying
  // it is there meanwhile.
  std::string playsSoon(int tries = 300) {
    sockaddr_in to = NetPair::address(NetPair::kHere, 60);
    for (int i = 0; i < tries && kltest::playing().empty(); i++) {
      ::sendto(udp, MSG_PRESENT, 2, 0, (sockaddr *)&to, sizeof to);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      kltest::ticks(10);
    }
    return kltest::playing();
  }

  // Whether any part of the recording itself came into the buffer folder.
  bool buffered() const { return exists(disk / (std::string("DataFiles/Duplink/") + kName)); }

  int row = -1;
};

const std::vector<uint32_t> kPin = {RKEY_0 + 1, RKEY_0 + 2, RKEY_0 + 3, RKEY_0 + 4};

TEST_F(PeerLock, ALockedRecordingOfThePeerAsksForThePinAndShowsItsMark) {
  peerRecording(8);
  openPeersList();
  EXPECT_FALSE(lockMarkShown());  // the peer's catalogue does not say
  // OK and Play both ask first; nothing of the recording is fetched.
  for (uint32_t key : {RKEY_Ok, RKEY_Play}) {
    kltest::keys({key});
    EXPECT_TRUE(pinAsked()) << std::hex << key;
    EXPECT_TRUE(lockMarkShown()) << std::hex << key;
    EXPECT_EQ(playsSoon(30), "");
    EXPECT_FALSE(buffered());
    kltest::keys({RKEY_Exit});
    EXPECT_FALSE(kltest::smallWindowShown());
    EXPECT_TRUE(kltest::listShown());
  }
  kltest::keys({RKEY_Ok});
  kltest::keys(kPin);
  EXPECT_EQ(playsSoon(), std::string("/DataFiles/Duplink/") + kName);

  // The list opened again during playback still marks it.
  kltest::ticks(110);
  kltest::keys({RKEY_White});
  kltest::ticks(110);
  ASSERT_TRUE(kltest::listShown()) << textsShown();
  EXPECT_TRUE(lockMarkShown());
}

// The peer locks the recording after it was picked and before its start:
// the information file fetched with the playback still holds it back.
TEST_F(PeerLock, ALockSetAtThePeerAfterThePickIsHeldAtTheStart) {
  peerRecording(0);
  openPeersList();
  sim::runtime::deliver(EVT_KEY, RKEY_Ok, 0);  // the key alone; its start follows
  EXPECT_FALSE(kltest::listShown());
  lockAtPeer(8);
  kltest::ticks(1);
  EXPECT_TRUE(pinAsked());
  EXPECT_EQ(playsSoon(30), "");
  EXPECT_FALSE(buffered());
  kltest::keys(kPin);
  EXPECT_EQ(playsSoon(), std::string("/DataFiles/Duplink/") + kName);
}

// Without its information file nothing says the recording is free: with
// a PIN set it is asked; the playback then fails on the missing file.
TEST_F(PeerLock, AnInformationFileThatCannotBeFetchedCountsAsLockedWithAPin) {
  const struct {
    int pin;
    bool asked;
  } cases[] = {{1234, true}, {0, false}};
  peerRecording(-1);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pin);
    openPeersList(c.pin);
    kltest::keys({RKEY_Ok});
    EXPECT_EQ(pinAsked(), c.asked);
    EXPECT_EQ(lockMarkShown(), c.asked);
    EXPECT_FALSE(buffered());
    if (c.asked) kltest::keys(kPin);
    EXPECT_EQ(playsSoon(30), "");
    EXPECT_FALSE(kltest::smallWindowShown());
    ASSERT_FALSE(sim::rx().messages.empty());
    EXPECT_EQ(sim::rx().messages.back().rfind("Could not load File (", 0), 0u);
    closeDown();
  }
}

}  // namespace

namespace {

// The plug-in started on a disk that a previous run left behind.
class Restart : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::runtime::unload(); }
};

// A stop of the program while downloads ran leaves their partial files and
// side files in "Incoming", which nothing would ever name: the next start
// removes them, and only files, never a folder.
TEST_F(Restart, WhatUnfinishedDownloadsLeftGoesAtTheNextStart) {
  const std::string incoming = disk / "DataFiles/Incoming/";
  const struct {
    const char *name;
    bool folder, stays;
  } entries[] = {
      {"Film.rec.part", false, false},
      {"Film.rec.inf", false, false},
      {"Film.rec.nav", false, false},
      {"Done.rec", false, true},
      {"Done.rec.inf", false, true},
      {"Folder.part", true, true},
      {"Folder.part/x.rec.part", false, true},
      {"Odd.rec.part", false, false},
      {"Odd.rec.inf", true, true},
      {"Lone.rec.nav", false, true},
  };
  std::filesystem::create_directories(incoming);
  for (const auto &e : entries) {
    if (e.folder)
      std::filesystem::create_directories(incoming + e.name);
    else
      ASSERT_TRUE(kltest::writeFile(incoming + e.name, "x"));
  }
  std::string error;
  ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
  ASSERT_EQ(sim::runtime::start(), 1);
  for (const auto &e : entries) EXPECT_EQ(exists(incoming + e.name), e.stays) << e.name;
}

}  // namespace

namespace {

// The quick-start list across the link ("Continue on Peer" in the link
// settings): this receiver is B; its peer A is the peer's disk, served by
// the peer's FTP service, where the real simulator, run as a program of
// its own on that disk, plays the part of receiver A.
class Continue : public PeerView {
 protected:
  static constexpr int kBlocks = 3000;  // the film's length in blocks
  static constexpr int kMiddle = 1500;  // where A stops watching

  void SetUp() override {
    PeerView::SetUp();
    peerFile("DataFiles/Film.rec", std::string(9024 * kBlocks, 'f'));
    peerFile("DataFiles/Film.rec.inf", "i");
    peerFile("ProgramFiles/Settings/Kinolane/Kinolane.ini", shortPlaysStored());
    struct stat st;
    ASSERT_EQ(::stat((peerDisk / "DataFiles/Film.rec").c_str(), &st), 0);
    filmInode = (int)(dword)st.st_ino;
  }

  // Options under which a playback of more than a second is stored.
  static std::string shortPlaysStored() {
    OptionsFile o = kltest::firstStartOptions();
    o.storeshortplayed = 1;
    return std::string((const char *)&o, sizeof o);
  }

  // Runs receiver A, the simulator on the peer's disk at local time
  // atTime, in the peer's namespace, with the script.
  void runA(const std::string &atTime, const std::string &script) {
    kltest::RunResult r = net.there([&] {
      return kltest::runProgram({KINOLANE_SIM, "--disk", peerDisk.path(), "--tap", KINOLANE_PLUGIN,
                                 "--time", atTime, "--script", "-"},
                                script);
    });
    EXPECT_EQ(r.status, 0) << r.err;
  }

  // Starts B with the link settings extra (besides the peer's address),
  // connected to its peer at local time 21:00 of the first day.
  void startB(const std::string &extra) {
    std::string error;
    ASSERT_TRUE(kltest::writeFile(
        settings() + "/Duplink.ini",
        std::string("IP-Address=") + NetPair::kThere + "\r\nBuffer in MB=30\r\n" + extra));
    ASSERT_TRUE(kltest::writeFile(settings() + "/Kinolane.ini", shortPlaysStored()));
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 0, t.tm_mday = 1, t.tm_hour = 21, t.tm_isdst = -1;
    sim::firmware::setEpoch(std::mktime(&t));
    startPeer();
    ASSERT_TRUE(sim::runtime::load(KINOLANE_PLUGIN, error)) << error;
    ASSERT_EQ(sim::runtime::start(), 1);
    // Made after the start, so that the shell's processes, which start
    // with it, hold no copy that keeps the port once it is closed.
    udp = net.peerSocket(60);
    ASSERT_GE(udp, 0);
    sockaddr_in to = NetPair::address(NetPair::kHere, 60);
    ASSERT_EQ(::sendto(udp, MSG_PRESENT, 2, 0, (sockaddr *)&to, sizeof to), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kltest::ticks(2);
    ASSERT_TRUE(kltest::shows("Connected")) << textsShown();
  }

  // OK on the first line of B's list, until it plays.
  void playFirstLine() {
    kltest::keys({RKEY_Ok});
    for (int i = 0; i < 500 && kltest::playing().empty(); i++) {
      kltest::ticks(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // A watches the film from its start to the middle and stops.
  void watchOnA() {
    runA("2026-01-01 20:00", "wait 1s\nplay /DataFiles/Film.rec\nwait " + std::to_string(kMiddle) +
                                 "\nstop\nwait 1s\nexit\n");
    std::vector<ListEntry> a = kltest::readListFile(peerDisk / "ProgramFiles/Settings/Kinolane");
    ASSERT_EQ(a[0].inode, filmInode);
    ASSERT_NEAR(a[0].resumeBlock, kMiddle, 5);
  }

  int filmInode = 0;
};

// Stop in one room, resume in the other, and back: A's position reaches
// B, which resumes there and keeps its later position of A's film, which
// A, opening its list, takes back.
TEST_F(Continue, APositionFollowsTheViewerToThePeerAndBack) {
  watchOnA();
  std::string error;
  ASSERT_TRUE(sim::demodisk::writeLinkTools(disk.path(), error)) << error;
  startB("Continue on Peer=1\r\n");

  kltest::openList();
  EXPECT_TRUE(kltest::shows("Duplink: Film")) << textsShown();
  playFirstLine();
  ASSERT_EQ(kltest::playing(), "/DataFiles/Duplink/Film.rec");
  kltest::ticks(5);
  // The usual margin of three seconds before where A stopped.
  EXPECT_GE((int)sim::rx().play.current, kMiddle - 300);
  EXPECT_LT((int)sim::rx().play.current, kMiddle - 300 + 30);
  kltest::ticks(800);
  const int stoppedAt = (int)sim::rx().play.current;
  sim::player::stop();
  kltest::ticks(2);

  // B keeps A's film in its own list: A's inode and size, A's folder.
  std::vector<ListEntry> b = kltest::readListFile(settings());
  EXPECT_EQ(std::string((const char *)b[0].reserved1, 4), LIST_PEER_MARK);
  EXPECT_EQ(b[0].inode, filmInode);
  EXPECT_EQ(b[0].size, 9024LL * kBlocks);
  EXPECT_STREQ(b[0].folder, "/DataFiles");
  EXPECT_STREQ(b[0].fileName, "Film.rec");
  EXPECT_NEAR(b[0].resumeBlock, stoppedAt, 5);
  ASSERT_GT(b[0].resumeBlock, kMiddle);

  // Watched on both receivers, the film is one line of B's list.
  kltest::ticks(6001);  // a minute on: the peer's list is fetched again
  sockaddr_in to = NetPair::address(NetPair::kHere, 60);
  ASSERT_EQ(::sendto(udp, MSG_PRESENT, 2, 0, (sockaddr *)&to, sizeof to), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kltest::ticks(2);
  kltest::openList();
  int lines = 0;
  for (const sim::osd::TextInfo &t : sim::osd::texts()) lines += t.text == "Duplink: Film";
  EXPECT_EQ(lines, 1) << textsShown();

  // A, the next day, hears B and opens its list: B's later position.
  ::close(udp);
  udp = -1;
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  server = -1;
  peerFile("ProgramFiles/Settings/Kinolane/Duplink.ini",
           std::string("IP-Address=") + NetPair::kHere + "\r\nContinue on Peer=1\r\n");
  int presence = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(presence, 0);
  std::atomic<bool> done{false};
  std::thread present([&] {  // B's presence, in real time while A runs
    sockaddr_in there = NetPair::address(NetPair::kThere, 60);
    while (!done) {
      ::sendto(presence, MSG_PRESENT, 2, 0, (sockaddr *)&there, sizeof there);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::string shot = peerDisk / "status.json";
  runA("2026-01-02 10:00",
       "settle 1\nwait 20\nkey WhiteLong\nwait 2s\nstatus " + shot + "\nkey Exit\nwait 1s\nexit\n");
  done = true;
  present.join();
  ::close(presence);
  std::vector<ListEntry> a = kltest::readListFile(peerDisk / "ProgramFiles/Settings/Kinolane");
  EXPECT_EQ(a[0].inode, filmInode);
  EXPECT_EQ(a[0].resumeBlock, b[0].resumeBlock);
  EXPECT_STREQ(a[0].dateText, b[0].dateText);
  EXPECT_FALSE(IsPeerLine(&a[0]));
  // A shows its own film once, and not as B's.
  const std::string status = kltest::readFile(shot);
  EXPECT_NE(status.find("\"Film\""), std::string::npos) << status;
  EXPECT_EQ(status.find("Duplink: Film"), std::string::npos) << status;
}

// The way back: the peer's list holds its record of our film, marked as
// ours; opening our list takes its position only when it is newer.
TEST_F(Continue, APeersNewerPositionOfAnOwnRecordingIsTakenBack) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Film.rec", std::string(9024 * kBlocks, 'f')));
  makeSettings();
  ::mkdir((settings() + "/External").c_str(), 0755);
  ListEntry own = kltest::listRecord(disk.path(), "/DataFiles/Film.rec", 2, kMiddle, kBlocks);
  std::strcpy(own.dateText, "01/01/2026 20:00");
  startPeer();
  continueon = 1;
  connected = 1;
  NotePeerConnected(1);
  const struct {
    const char *date;
    bool marked, taken;
  } cases[] = {
      {"01/01/2026 21:00", true, true},    // watched later on the peer
      {"01/01/2026 19:59", true, false},   // older than ours
      {"01/01/2026 20:00", true, false},   // the same minute
      {"01/01/2026 21:00", false, false},  // the peer's own recording of that inode and size
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.date);
    ASSERT_TRUE(kltest::writeListFile(settings(), {own}));
    ListEntry theirs = own;
    theirs.resumeBlock = kMiddle + 500;
    std::strcpy(theirs.dateText, c.date);
    if (c.marked) std::memcpy(theirs.reserved1, LIST_PEER_MARK, 4);
    ASSERT_TRUE(kltest::writeListFile(peerDisk / "ProgramFiles/Settings/Kinolane", {theirs}));
    sim::advanceClock(6001);
    ASSERT_EQ(ReadQuickStartList(), 1);
    std::vector<ListEntry> mine = kltest::readListFile(settings());
    EXPECT_EQ(mine[0].resumeBlock, c.taken ? kMiddle + 500 : kMiddle);
    EXPECT_STREQ(mine[0].dateText, c.taken ? c.date : own.dateText);
    EXPECT_FALSE(IsPeerLine(&mine[0]));
    EXPECT_EQ(mine[1].inode, 0);
    const ListLine *line = &NewLastFiles[0];
    if (IsPeerLine(line)) line = &NewLastFiles[1];
    EXPECT_EQ(line->resumeBlock, mine[0].resumeBlock);
  }
}

// Without the option nothing of the peer's list shows, and a peer
// recording played from the buffer leaves nothing in the list.
TEST_F(Continue, OffNothingOfThePeersAppearsAndNothingIsWritten) {
  ASSERT_TRUE(kltest::writeListFile(
      peerDisk / "ProgramFiles/Settings/Kinolane",
      {kltest::listRecord(peerDisk.path(), "/DataFiles/Film.rec", 2, kMiddle, kBlocks)}));
  peerRecordings();
  std::string error;
  ASSERT_TRUE(sim::demodisk::writeLinkTools(disk.path(), error)) << error;
  ::mkdir((settings() + "/External").c_str(), 0755);
  startB("");
  kltest::openList();
  EXPECT_FALSE(kltest::shows("Duplink: Film")) << textsShown();
  EXPECT_EQ(maxfiles, 0);
  for (const std::string &c : sim::rx().shellCommands)
    EXPECT_EQ(c.find(LIST_FILE), std::string::npos) << c;

  kltest::keys({RKEY_PrevList});  // the peer's recordings
  EXPECT_TRUE(kltest::shows("Film")) << textsShown();
  playFirstLine();
  ASSERT_EQ(kltest::playing().rfind(BUFFER_FOLDER "/", 0), 0u) << kltest::playing();
  kltest::ticks(300);
  sim::player::stop();
  kltest::ticks(2);
  EXPECT_EQ(kltest::readFile(settings() + "/" LIST_FILE), std::string(LIST_FILE_SIZE, '\0'));
}

// Whatever the peer's list file is, B's own list shows and keeps what it
// would without a peer.
TEST_F(Continue, APeerListMissingShortOrHostileChangesNothingOfTheOwnList) {
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Own.rec", std::string(9024 * 50, 'o')));
  makeSettings();
  ::mkdir((settings() + "/External").c_str(), 0755);
  ASSERT_TRUE(kltest::writeListFile(
      settings(), {kltest::listRecord(disk.path(), "/DataFiles/Own.rec", 2, 20, 50)}));
  const std::string own = kltest::readFile(settings() + "/" LIST_FILE);

  ListEntry film = kltest::listRecord(peerDisk.path(), "/DataFiles/Film.rec", 2, kMiddle, kBlocks);
  auto bad = [&](auto change) {
    ListEntry e = film;
    change(e);
    return e;
  };
  auto image = [](const std::vector<ListEntry> &records) {
    std::string s(LIST_FILE_SIZE, '\0');
    std::memcpy(&s[0], records.data(), records.size() * sizeof(ListEntry));
    return s;
  };
  const struct {
    const char *why;
    bool present;
    std::string content;
  } peers[] = {
      {"no list file", false, ""},
      {"a short file", true, std::string(100, '\x7f')},
      {"longer than a list file", true, std::string(LIST_FILE_SIZE + 1, 'x')},
      {"a name that leaves the buffer folder", true,
       image({bad([](ListEntry &e) { std::strcpy(e.fileName, "../../ProgramFiles/x"); })})},
      {"a relative folder", true, image({bad([](ListEntry &e) { std::strcpy(e.folder, "x"); })})},
      {"a media file", true, image({bad([](ListEntry &e) { e.kind = 6; })})},
      {"a size of zero", true, image({bad([](ListEntry &e) { e.size = 0; })})},
      {"our own item, marked, with an older date", true, image({bad([&](ListEntry &e) {
         e = kltest::listRecord(disk.path(), "/DataFiles/Own.rec", 2, 40, 50);
         std::strcpy(e.dateText, "01/01/2000 00:00");
         std::memcpy(e.reserved1, LIST_PEER_MARK, 4);
       })})},
      {"texts without their ends", true, std::string(LIST_FILE_SIZE, '\x01')},
  };
  startPeer();
  continueon = 1;
  connected = 1;
  NotePeerConnected(1);
  int fetches = 0;
  for (const auto &p : peers) {
    SCOPED_TRACE(p.why);
    const std::string path = peerDisk / "ProgramFiles/Settings/Kinolane/" LIST_FILE;
    if (p.present)
      peerFile("ProgramFiles/Settings/Kinolane/" LIST_FILE, p.content);
    else
      std::filesystem::remove(path);
    sim::advanceClock(6001);  // the peer's list is fetched again
    const int before = wgetRuns();
    ASSERT_EQ(ReadQuickStartList(), 1);
    fetches += wgetRuns() - before;
    ASSERT_EQ(maxfiles, 1);
    EXPECT_STREQ(NewLastFiles[0].fileName, "Own.rec");
    EXPECT_EQ(NewLastFiles[0].resumeBlock, 20);
    EXPECT_FALSE(IsPeerLine(&NewLastFiles[0]));
    EXPECT_TRUE(kltest::readFile(settings() + "/" LIST_FILE) == own);
  }
  EXPECT_EQ(fetches, (int)(sizeof peers / sizeof peers[0]));
  // A usable list of the peer's, for contrast: its film joins the list.
  peerFile("ProgramFiles/Settings/Kinolane/" LIST_FILE, image({film}));
  sim::advanceClock(6001);
  ASSERT_EQ(ReadQuickStartList(), 1);
  ASSERT_EQ(maxfiles, 2);
  EXPECT_TRUE(IsPeerLine(&NewLastFiles[1]));
  EXPECT_EQ(NewLastFiles[1].resumeBlock, kMiddle);
  // Within the minute the copy held serves: no fetch.
  const int before = wgetRuns();
  ASSERT_EQ(ReadQuickStartList(), 1);
  EXPECT_EQ(wgetRuns(), before);
  EXPECT_EQ(maxfiles, 2);
}

// The longest list there can be: 100 records of ours and 100 items of the
// peer's, each in a folder of its own, merged into 100 lines by the time
// they were watched; every line shows the folder, name and date of the
// record of its item.  Without memory for the peer's list our own lines
// are shown alone, and the message line says so.
TEST_F(Continue, EveryLineOfTheLongestMergedListShowsItsOwnRecord) {
  makeSettings();
  ::mkdir((settings() + "/External").c_str(), 0755);
  // Minute m of the day as a list file's date text.
  auto dated = [](ListEntry e, int m) {
    std::snprintf(e.dateText, sizeof e.dateText, "02/01/2026 %02d:%02d", m / 60, m % 60);
    return e;
  };
  std::vector<ListEntry> own, peer;
  for (int i = 0; i < LIST_RECORDS; i++) {
    const std::string folder =
        "/DataFiles/" + std::string(150, (char)('a' + i % 26)) + std::to_string(i);
    std::filesystem::create_directories(disk / folder.substr(1));
    ASSERT_TRUE(
        kltest::writeFile(disk / (folder.substr(1) + "/Own.rec"), std::string(100 + i, 'o')));
    own.push_back(dated(kltest::listRecord(disk.path(), folder + "/Own.rec", 2, 1, 2), 2 * i));
    ListEntry p = kltest::listRecord(200000 + i, 5000 + i, "/DataFiles/Peer" + std::to_string(i),
                                     "Peer.rec", 2, 1, 2);
    peer.push_back(dated(p, 2 * i + 1));
  }
  ASSERT_TRUE(kltest::writeListFile(settings(), own));
  std::string image(LIST_FILE_SIZE, '\0');
  std::memcpy(&image[0], peer.data(), LIST_FILE_SIZE);
  peerFile("ProgramFiles/Settings/Kinolane/" LIST_FILE, image);
  const std::string ownFile = kltest::readFile(settings() + "/" LIST_FILE);
  startPeer();
  continueon = 1;
  connected = 1;
  NotePeerConnected(1);
  // 100 lines, as a damaged options file can ask.
  ASSERT_TRUE(kltest::setOption(settings(), offsetof(OptionsFile, showfiles), 9));

  // The record each line stands for, found by its side and inode.
  auto recordOf = [&](const ListLine &line) -> const ListEntry * {
    for (const ListEntry &r : IsPeerLine(&line) ? peer : own)
      if (r.inode == line.inode) return &r;
    return nullptr;
  };
  ASSERT_EQ(ReadQuickStartList(), 1);
  ASSERT_EQ(maxfiles, LIST_RECORDS);
  int peers = 0;
  for (int i = 0; i < maxfiles; i++) {
    const ListLine &line = NewLastFiles[i];
    const ListEntry *r = recordOf(line);
    ASSERT_NE(r, nullptr) << i;
    peers += IsPeerLine(&line);
    EXPECT_STREQ(LineFolder(&line), r->folder) << i;
    EXPECT_STREQ(line.fileName, r->fileName) << i;
    EXPECT_STREQ(LineDate(&line), r->dateText) << i;
    // Newest first: the minutes count down from the last of the peer's.
    EXPECT_STREQ(r->dateText, dated(*r, 2 * LIST_RECORDS - 1 - i).dateText) << i;
  }
  EXPECT_EQ(peers, LIST_RECORDS / 2);
  EXPECT_TRUE(kltest::readFile(settings() + "/" LIST_FILE) == ownFile);

  sim::advanceClock(6001);
  sim::rx().messages.clear();
  sim::rx().opt.failAlloc = sim::rx().allocCount + 1;
  ASSERT_EQ(ReadQuickStartList(), 1);
  sim::rx().opt.failAlloc = 0;
  ASSERT_EQ(maxfiles, LIST_RECORDS);
  for (int i = 0; i < maxfiles; i++) {
    EXPECT_FALSE(IsPeerLine(&NewLastFiles[i])) << i;
    EXPECT_STREQ(LineFolder(&NewLastFiles[i]), own[i].folder) << i;  // in the order of the file
  }
  EXPECT_EQ(sim::rx().messages,
            std::vector<std::string>{"Failed to reserve memory for the directory list"});
  EXPECT_TRUE(kltest::readFile(settings() + "/" LIST_FILE) == ownFile);
}

}  // namespace

namespace {

// A locked recording of the peer in the quick-start list asks for the PIN
// before anything of it is buffered, as in the peer's own list.
TEST_F(Continue, ALockedPeerItemAsksForThePinBeforeItIsBuffered) {
  sim::RecInfoFile inf;
  inf.title = "Film";
  inf.crypt = 8;
  ASSERT_TRUE(sim::writeRecInfo(peerDisk / "DataFiles/Film.rec.inf", inf));
  ASSERT_TRUE(kltest::writeListFile(
      peerDisk / "ProgramFiles/Settings/Kinolane",
      {kltest::listRecord(peerDisk.path(), "/DataFiles/Film.rec", 2, kMiddle, kBlocks)}));
  std::string error;
  ASSERT_TRUE(sim::demodisk::writeLinkTools(disk.path(), error)) << error;
  startB("Continue on Peer=1\r\n");
  kltest::openList();
  ASSERT_TRUE(kltest::shows("Duplink: Film")) << textsShown();
  kltest::keys({RKEY_Ok});
  EXPECT_TRUE(kltest::smallWindowShown() && kltest::shows("PIN Code required")) << textsShown();
  kltest::ticks(50);
  EXPECT_EQ(kltest::playing(), "");
  EXPECT_FALSE(exists(disk / "DataFiles/Duplink/Film.rec"));
  kltest::keys({RKEY_0 + 1, RKEY_0 + 2, RKEY_0 + 3, RKEY_0 + 4});
  for (int i = 0; i < 500 && kltest::playing().empty(); i++) {
    kltest::ticks(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(kltest::playing(), "/DataFiles/Duplink/Film.rec");
}

}  // namespace
