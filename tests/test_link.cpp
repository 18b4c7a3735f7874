// The UDP message channel, the link status box and the infrared command,
// with the plug-in's code called directly on a simulated receiver and a
// peer socket in a network namespace of the test's own (tests/support/
// netpair.h): presence both ways, the "Connected"/"Disconnected" box, the
// refresh request, keep-awake and switch-off messages, the sender check,
// and the blaster's datagram.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/keys.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "support/netpair.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/screen.h"

namespace {

using kltest::NetPair;
using kltest::textAt;

// The text the link status box shows; "" when it is not shown.
std::string boxText() {
  if (!connectisActive) return "";
  std::vector<sim::osd::RegionInfo> regions = sim::osd::regions();
  for (const sim::osd::TextInfo &t : sim::osd::texts())
    if (regions[(size_t)t.region].handle == connectregion) return t.text;
  return "(empty box)";
}

// Whether the confirmation dialog is on the screen.
bool dialogShown() {
  for (const sim::osd::RegionInfo &r : sim::osd::regions())
    if (dialogregion && r.handle == dialogregion) return true;
  return false;
}

// Idle events for ticks ticks, one a tick, as the firmware sends them.
void idleFor(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; i++) {
    sim::advanceClock(1);
    IdleEvent(0);
  }
}

class Link : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    std::string why = net.setUp();
    ASSERT_EQ(why, "");
    std::snprintf(ipaddress, sizeof ipaddress, "%s", NetPair::kThere);
    ASSERT_EQ(NetworkOpen(ipaddress, 60), 1);
    peer = net.peerSocket(60);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override {
    NetworkClose();
    if (peer >= 0) ::close(peer);
  }

  // Whether a datagram waits on socket within ms milliseconds: the virtual
  // cable delivers a moment after the send.
  static bool waiting(int socket, int ms) {
    pollfd p = {socket, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
  }

  // The texts the peer received since the last call, in order; waits a
  // second for the first one to arrive.
  std::string received(int socket = -1, int ms = 1000) {
    if (socket < 0) socket = peer;
    std::string all;
    if (!waiting(socket, ms)) return all;
    char buffer[256];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n;
    while ((n = ::recvfrom(socket, buffer, sizeof buffer, 0, (sockaddr *)&from, &length)) > 0) {
      all += std::string(buffer, (size_t)n) + "|";
      fromPort = ntohs(from.sin_port);
    }
    return all;
  }

  // Sends text from the peer and waits until it has arrived here.
  void send(const std::string &text) {
    sockaddr_in to = NetPair::address(NetPair::kHere, 60);
    ASSERT_EQ(::sendto(peer, text.c_str(), text.size() + 1, 0, (sockaddr *)&to, sizeof to),
              (ssize_t)text.size() + 1);
    ASSERT_TRUE(waiting(NetPair::receiverSocket(), 1000));
  }

  // Nothing arrives at the peer (a short wait, since nothing is expected).
  std::string nothing(int socket = -1) { return received(socket, 50); }

  NetPair net;
  int peer = -1;
  int fromPort = 0;
  std::string pending;  // texts the peer received and the test has not looked at
};

TEST_F(Link, PresenceIsSentEveryFiveSecondsAndShownOnlyWhenItBegins) {
  idleFor(1);
  // Each message is its text with the NUL, from port 60.
  EXPECT_EQ(received(), std::string(MSG_PRESENT "\0|", 3));
  EXPECT_EQ(fromPort, 60);
  idleFor(499);
  EXPECT_EQ(nothing(), "");
  idleFor(2);
  EXPECT_EQ(received(), std::string(MSG_PRESENT "\0|", 3));

  send(MSG_PRESENT);
  idleFor(1);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(boxText(), "Connected");
  // The box closes three seconds later; a second presence shows nothing.
  idleFor(301);
  EXPECT_EQ(boxText(), "");
  send(MSG_PRESENT);
  idleFor(1);
  EXPECT_EQ(boxText(), "");
  EXPECT_EQ(connected, 1);
}

TEST_F(Link, APeerSilentForTenSecondsIsLost) {
  send(MSG_PRESENT);
  idleFor(1);
  keepalivetick = sim::rx().tick + 60000;
  idleFor(1000);
  EXPECT_EQ(connected, 1);
  idleFor(1);
  EXPECT_EQ(connected, 0);
  EXPECT_EQ(boxText(), "Disconnected");
  EXPECT_EQ(keepalivetick, 0u);
  // Lost once: the box closes and is not shown again.
  idleFor(301);
  EXPECT_EQ(boxText(), "");
  EXPECT_EQ(connected, 0);
}

TEST_F(Link, KeepAwakeIsSentEveryTenMinutesAndPressesAKeyAtThePeer) {
  keepalivetick = sim::rx().tick + 60000;
  idleFor(60000);
  received();
  idleFor(1);
  EXPECT_NE(received().find(std::string(MSG_KEEPAWAKE "\0|", 3)), std::string::npos);
  EXPECT_EQ(keepalivetick, sim::rx().tick + 60000);

  send(MSG_KEEPAWAKE);
  idleFor(1);
  ASSERT_FALSE(sim::rx().injected.empty());
  EXPECT_EQ(sim::rx().injected.back().p1, (uint32_t)RKEY_Activity);
}

TEST_F(Link, ARefreshRequestRebuildsTheCatalogueAndIsAnswered) {
  DisplayWindow(0);
  filelistisActive = 0;
  // The catalogue as published before, its files gone since.
  makeSettings();
  const std::string index = sim::hostPath(SETTINGS_FOLDER "/" INDEX_FILE);
  const std::string checksum = sim::hostPath(SETTINGS_FOLDER "/" CHECKSUM_FILE);
  ASSERT_EQ(WalkRecordings(0), 1);
  ASSERT_TRUE(std::filesystem::remove(index));
  ASSERT_TRUE(std::filesystem::remove(checksum));
  idleFor(1);
  received();
  send(MSG_REFRESH);
  idleFor(1);
  EXPECT_EQ(isActive, 0);
  EXPECT_EQ(filelistisActive, 1);
  EXPECT_STREQ(openfolder, "/DataFiles");
  // The unchanged catalogue is published again.
  EXPECT_TRUE(std::filesystem::exists(index));
  EXPECT_TRUE(std::filesystem::exists(checksum));
  EXPECT_EQ(received(), std::string(MSG_REFRESHED "\0|", 3));

  // Our own request goes out at the next idle event and says "Please wait".
  RequestPeerRefresh();
  EXPECT_EQ(boxText(), "Please wait...");
  idleFor(1);
  EXPECT_EQ(received(), std::string(MSG_REFRESH "\0|", 3));
  // Asked once.
  idleFor(1);
  EXPECT_EQ(nothing(), "");
}

// While the channel is closed nothing goes out but the presence timer runs
// on: reopened, the channel sends its presence when it is due, not at once.
TEST_F(Link, ThePresenceTimerRunsWhileTheChannelIsClosed) {
  idleFor(1);
  EXPECT_EQ(received(), std::string(MSG_PRESENT "\0|", 3));
  ASSERT_EQ(NetworkClose(), 1);
  idleFor(501);  // a presence was due: none can go
  ASSERT_EQ(NetworkOpen(ipaddress, 60), 1);
  idleFor(1);
  EXPECT_EQ(nothing(), "");
  idleFor(498);
  EXPECT_EQ(nothing(), "");
  idleFor(2);
  EXPECT_EQ(received(), std::string(MSG_PRESENT "\0|", 3));
}

// 200 datagrams a second from another host of the network, while the peer
// says it is there every five seconds as it should: its presence is never
// lost among them.
TEST_F(Link, AFloodFromAnotherHostDoesNotHideThePeersPresence) {
  send(MSG_PRESENT);
  idleFor(1);
  ASSERT_EQ(connected, 1);
  int stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = NetPair::address(NetPair::kHere, 60);
  const char *const junk[] = {MSG_PRESENT, "x"};
  bool lost = false;
  for (int tick = 1; tick <= 1600 && !lost; tick++) {
    for (const char *text : junk)
      ::sendto(stranger, text, std::strlen(text) + 1, 0, (sockaddr *)&to, sizeof to);
    if (tick % 500 == 0) {
      ::sendto(peer, MSG_PRESENT, 2, 0, (sockaddr *)&to, sizeof to);
      ::usleep(2000);  // over the cable
    }
    idleFor(1);
    lost = connected == 0 || boxText() == "Disconnected";
  }
  ::close(stranger);
  EXPECT_FALSE(lost);
}

// Anyone can send with the peer's address: a refresh request every tick
// costs one walk of the catalogue (each answered with "3") per five
// seconds, and the last request is still answered.
TEST_F(Link, RefreshRequestsAtAnyRateWalkTheCatalogueOnceInFiveSeconds) {
  auto answers = [&] {
    int n = 0;
    for (size_t at = 0;
         (at = pending.find(std::string(MSG_REFRESHED "\0|", 3), at)) != std::string::npos; at++)
      n++;
    pending.clear();
    return n;
  };
  sockaddr_in to = NetPair::address(NetPair::kHere, 60);
  for (int tick = 0; tick < 750; tick++) {
    ::sendto(peer, MSG_REFRESH, 2, 0, (sockaddr *)&to, sizeof to);
    if (tick == 0) {
      ASSERT_TRUE(waiting(NetPair::receiverSocket(), 1000));
    }
    idleFor(1);
    pending += received(peer, 0);
  }
  EXPECT_EQ(answers(), 2);  // at once, and five seconds later
  idleFor(300);
  pending += received(peer, 50);
  EXPECT_EQ(answers(), 1) << "the last request waits for its turn";
}

// "3" answers our own refresh request; one that nobody asked for must not
// open the list window over the programme the user watches.
TEST_F(Link, CatalogueRefreshedOpensTheListOnlyWhenARefreshWasAskedFor) {
  const struct {
    const char *why;
    bool ask;  // the peer's view asked for a refresh, then the list closed
    bool opens;
  } cases[] = {
      {"unsolicited, over live television", false, false},
      {"the answer to our request", true, true},
      {"once more, with nothing asked since", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    if (c.ask) {
      filelistisActive = AREA_PEER;
      DisplayWindow(0);
      RequestPeerRefresh();
      idleFor(1);
      ASSERT_NE(received().find(std::string(MSG_REFRESH "\0|", 3)), std::string::npos);
      HideWindow();
    }
    ASSERT_FALSE(kltest::listShown());
    idleFor(600);  // beyond the five seconds between reloads
    send(MSG_REFRESHED);
    idleFor(1);
    EXPECT_EQ(kltest::listShown(), c.opens);
    if (c.opens) {
      EXPECT_EQ(boxText(), "");  // "Please wait..." has closed
    }
    if (isActive) HideWindow();
  }
}

// A refresh request and a "refreshed" taken in one idle event: the walk
// for the peer closes the list window over the peer's catalogue, so the
// "refreshed" opens it again only when we had asked for one.
TEST_F(Link, ARefreshRequestAndRefreshedAtOnceOpenTheListOnlyWhenAsked) {
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    filelistisActive = AREA_PEER;
    DisplayWindow(0);
    if (asked) {
      RequestPeerRefresh();
      idleFor(1);
      ASSERT_NE(received().find(std::string(MSG_REFRESH "\0|", 3)), std::string::npos);
    }
    send(MSG_REFRESH);
    sockaddr_in to = NetPair::address(NetPair::kHere, 60);
    ASSERT_EQ(::sendto(peer, MSG_REFRESHED, 2, 0, (sockaddr *)&to, sizeof to), 2);
    ::usleep(50000);  // over the cable
    idleFor(1);
    // The walk is answered.
    EXPECT_NE(received().find(std::string(MSG_REFRESHED "\0|", 3)), std::string::npos);
    EXPECT_EQ(kltest::listShown(), asked);
    if (isActive) HideWindow();
    idleFor(600);  // beyond the five seconds between walks and reloads
    received(-1, 50);
  }
}

// The peer falls silent while its shutdown question is open over its
// catalogue: the question closes, the catalogue empties and the status box
// says "Disconnected" for three seconds.
TEST_F(Link, ALostPeerTakesItsShutdownQuestionAndItsLinesAway) {
  send(MSG_PRESENT);
  idleFor(1);
  ASSERT_EQ(connected, 1);
  filelistisActive = AREA_PEER;
  std::memset(&NewLastFiles[0], 0, sizeof NewLastFiles[0]);
  NewLastFiles[0].inode = 7;
  NewLastFiles[0].size = 7;
  NewLastFiles[0].totalBlocks = 1;
  NewLastFiles[0].kind = ENTRY_RECORDING;
  std::snprintf(NewLastFiles[0].fileName, LIST_NAME_SIZE, "Peer.rec");
  maxfiles = 1;
  selecteditem = 0;
  DisplayWindow(0);
  KeyEvent(RKEY_Sat);
  ASSERT_TRUE(dialogShown());
  idleFor(1000);
  ASSERT_EQ(connected, 1);
  idleFor(1);
  EXPECT_EQ(connected, 0);
  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(maxfiles, 0);
  EXPECT_TRUE(kltest::listShown());
  EXPECT_EQ(boxText(), "Disconnected");
  idleFor(300);
  EXPECT_EQ(boxText(), "Disconnected");
  idleFor(1);
  EXPECT_EQ(boxText(), "");
}

TEST_F(Link, OnlyThePeerCanSwitchThisReceiverOff) {
  // From this receiver's own address, which is not the peer's.
  int stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = NetPair::address(NetPair::kHere, 60);
  ASSERT_EQ(::sendto(stranger, MSG_SHUTDOWN, 4, 0, (sockaddr *)&to, sizeof to), 4);
  ::close(stranger);
  idleFor(1);
  EXPECT_EQ(sim::rx().shutdownCode, 0u);
  send(MSG_SHUTDOWN);
  idleFor(1);
  EXPECT_EQ(sim::rx().shutdownCode, (uint32_t)SHUTDOWN_STANDBY);
}

TEST_F(Link, TheBlasterGetsThePowerCommandAndTheChannelReopens) {
  const struct {
    int code;
    unsigned char b4, b5;
  } cases[] = {// The code is taken as a byte: 261 is 5.
               {1, 0x40, 0x2C}, {2, 0x92, 0x00}, {3, 0x92, 0x99},  {4, 0x04, 0xFB},
               {5, 0x0A, 0x80}, {0, 0, 0},       {261, 0x0A, 0x80}};
  int blaster = net.peerSocket(1414);
  ASSERT_GE(blaster, 0);
  for (const auto &c : cases) {
    ASSERT_EQ(BlasterOnOffCommand(NetPair::kThere, c.code), 1);
    unsigned char want[9] = {0x02, 0x01, 0x15, 0x00, c.b4, c.b5, 0x50, 0xAF, 0x03};
    EXPECT_EQ(received(blaster), std::string((const char *)want, 9) + "|") << c.code;
    EXPECT_EQ(fromPort, 1414);
  }
  ::close(blaster);
  // The link channel is back on port 60 towards the peer.
  nothing();
  idleFor(501);
  EXPECT_EQ(received(), std::string(MSG_PRESENT "\0|", 3));
  EXPECT_EQ(fromPort, 60);
}

TEST_F(Link, ThePowerKeyNeedsBothAddressesAndSendsTwoSecondsLater) {
  int blaster = net.peerSocket(1414);
  blasteripaddress[0] = 0;
  RequestPeerPower();
  EXPECT_EQ(boxText(), "");
  // Nothing was armed: a blaster configured afterwards gets no command.
  std::snprintf(blasteripaddress, sizeof blasteripaddress, "%s", NetPair::kThere);
  blasterremote = 5;
  idleFor(201);
  EXPECT_EQ(nothing(blaster), "");

  RequestPeerPower();
  EXPECT_EQ(boxText(), "Send Blaster Signal");
  idleFor(200);
  EXPECT_EQ(nothing(blaster), "");
  idleFor(1);
  EXPECT_EQ(received(blaster).size(), 10u);
  // Sent once: no second command follows.
  idleFor(201);
  EXPECT_EQ(nothing(blaster), "");
  ::close(blaster);
}

using LinkOff = kltest::ReceiverTest;

// The presence timer runs on meanwhile, as the Link case with the channel
// closed shows.
TEST_F(LinkOff, WithoutAnAddressNothingIsSentOrReceived) {
  EXPECT_LT(NetPair::receiverSocket(), 0);
  EXPECT_EQ(NetworkSend(MSG_PRESENT, 2), 0);
  char buffer[8];
  EXPECT_EQ(NetworkReceive(buffer, sizeof buffer), 0);
  idleFor(502);  // a presence falls due twice
  EXPECT_EQ(connected, 0);
  EXPECT_EQ(NetworkClose(), 0);  // no channel was opened
}

using StatusBox = kltest::ReceiverTest;

TEST_F(StatusBox, ShowsEachKindInBothLanguagesAndRestoresTheList) {
  const struct {
    int kind, lang;
    const char *text;
  } cases[] = {{0, 0, "Connected"},
               {1, 0, "Disconnected"},
               {3, 0, "Finished"},
               {4, 0, "Please wait..."},
               {5, 0, "Send Blaster Signal"},
               {2, 0, "Active Downloads: 12"},
               {2, LANG_GERMAN, "Aktive Downloads: 12"},
               {1, LANG_GERMAN, "Getrennt"},
               {9, 0, "(empty box)"}};
  NoteDownloads(12);  // the count the link last noted
  for (const auto &c : cases) {
    lang = c.lang;
    DisplayConnectWindow(c.kind);
    EXPECT_EQ(boxText(), c.text) << c.kind << " " << c.lang;
  }
  HideConnectWindow();
  EXPECT_EQ(boxText(), "");
  HideConnectWindow();  // closing a closed box does nothing

  // Over the list window: one block of list pixels, put back at the end.
  lang = 0;
  DisplayWindow(0);
  std::vector<uint32_t> before = sim::osd::compose();
  long blocks = sim::rx().liveBlocks;
  DisplayConnectWindow(0);
  DisplayConnectWindow(1);
  EXPECT_EQ(sim::rx().liveBlocks, blocks + 1);
  EXPECT_EQ(boxText(), "Disconnected");
  HideConnectWindow();
  EXPECT_EQ(sim::osd::compose(), before);
  EXPECT_EQ(sim::rx().liveBlocks, blocks) << "the saved pixels are freed";
  HideWindow();
}

}  // namespace
