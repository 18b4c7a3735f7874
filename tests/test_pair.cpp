// The pair of linked receivers: what the page shows of the cable (frames
// made by hand, fed to a Tap as the capture would), and the peer's address
// written into a disk's link settings.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "link/link.h"
#include "sim/linktap.h"
#include "sim/pair.h"
#include "support/tmpdir.h"

namespace {

using kltest::TempDir;
using nlohmann::json;

// Builds Ethernet frames byte by byte, feeds them to a Tap and checks the JSON it reports about
// datagrams and file transfers. The helpers are layered: frame writes the Ethernet and IPv4 part,
// udp and tcp fill in the transport header, and feed hands over the result with a time chosen by
// the test. The transfer test plays both sides of an FTP session in order, keeping sequence
// numbers for each direction. A last test leaves the cable aside and checks how the peer's address
// is merged into a settings file.
uint32_t address(const char *dotted) {
  uint32_t a = 0;
  inet_pton(AF_INET, dotted, &a);
  return a;
}

// Kept in network byte order as inet_pton delivers them, so frame copies them with memcpy and not
// with put32.
const uint32_t kA = address("10.77.1.1"), kB = address("10.77.1.2");

void put16(std::vector<uint8_t> &f, size_t at, uint32_t v) {
  f[at] = (uint8_t)(v >> 8);
  f[at + 1] = (uint8_t)v;
}
void put32(std::vector<uint8_t> &f, size_t at, uint32_t v) {
  // High half first, as network order demands: 90000 is stored as 00 01 5F 90.
  put16(f, at, v >> 16);
  put16(f, at + 2, v & 0xffff);
}

// An Ethernet frame with an IPv4 packet of protocol proto whose transport
// header (hdr bytes, filled by the caller) is followed by payload.
std::vector<uint8_t> frame(uint32_t src, uint32_t dst, uint8_t proto, size_t hdr,
                           const std::string &payload) {
  // 14 bytes of Ethernet header and 20 of IPv4 put the transport header at offset 34. Hardware
  // addresses and checksums stay zero.
  std::vector<uint8_t> f(14 + 20 + hdr + payload.size(), 0);
  put16(f, 12, 0x0800);
  // IP version 4 with a header of 5 words, that is 20 bytes.
  f[14] = 0x45;
  // The IP length leaves out the Ethernet header: a UDP packet with 2 bytes of payload has 20 + 8
  // + 2 = 30.
  put16(f, 16, (uint32_t)(20 + hdr + payload.size()));
  f[14 + 9] = proto;
  std::memcpy(&f[14 + 12], &src, 4);
  std::memcpy(&f[14 + 16], &dst, 4);
  std::memcpy(f.data() + 14 + 20 + hdr, payload.data(), payload.size());
  return f;
}

std::vector<uint8_t> udp(uint32_t src, uint32_t dst, const std::string &payload) {
  std::vector<uint8_t> f = frame(src, dst, 17, 8, payload);
  put16(f, 34, 60);
  put16(f, 36, 60);
  // The UDP length includes its own 8 byte header.
  put16(f, 38, (uint32_t)(8 + payload.size()));
  return f;
}

constexpr uint8_t kFin = 0x01, kSyn = 0x02, kAck = 0x10;

std::vector<uint8_t> tcp(uint32_t src, uint16_t sport, uint32_t dst, uint16_t dport, uint32_t seq,
                         uint8_t flags, const std::string &payload) {
  std::vector<uint8_t> f = frame(src, dst, 6, 20, payload);
  put16(f, 34, sport);
  put16(f, 36, dport);
  put32(f, 38, seq);
  // The header length in words sits in the upper four bits: 5 words are the 20 bytes reserved by
  // frame.
  f[34 + 12] = 5 << 4;
  f[34 + 13] = flags;
  return f;
}

void feed(sim::linktap::Tap &tap, const std::vector<uint8_t> &f, uint64_t ms = 0) {
  tap.feed(f.data(), f.size(), ms);
}

TEST(LinkTap, DatagramsAreListedAndCountedBySenderAndText) {
  sim::linktap::Tap tap({{kA, "A"}, {kB, "B"}});
  feed(tap, udp(kA, kB, std::string(MSG_PRESENT, 2)), 10);
  feed(tap, udp(kB, kA, std::string(MSG_PRESENT, 2)), 20);
  feed(tap, udp(kA, kB, std::string(MSG_PRESENT, 2)), 5010);
  feed(tap, udp(kB, kA, std::string(MSG_SHUTDOWN, 4)), 6000);
  feed(tap, udp(address("10.77.1.9"), kA, "\x01zz"), 7000);  // not text, from a stranger
  std::vector<uint8_t> cut = udp(kA, kB, MSG_REFRESH);
  cut.resize(14 + 20 + 4);  // its UDP header cut short: ignored
  feed(tap, cut, 8000);

  json j = json::parse(tap.json(9000));
  EXPECT_EQ(j["datagrams"], 5);
  ASSERT_EQ(j["recent"].size(), 5u);
  EXPECT_EQ(j["recent"][3],
            json({{"ms", 6000}, {"from", "B"}, {"to", "A"}, {"text", MSG_SHUTDOWN}}));
  EXPECT_EQ(j["recent"][4]["from"], "10.77.1.9");
  EXPECT_EQ(j["recent"][4]["text"], "\\x01zz");
  bool seen = false;
  for (const json &k : j["kinds"])
    if (k["from"] == "A" && k["text"] == MSG_PRESENT) {
      EXPECT_EQ(k["count"], 2);
      EXPECT_EQ(k["lastMs"], 5010);
      seen = true;
    }
  EXPECT_TRUE(seen) << j["kinds"];
}

// A download from B's FTP service (port 60) to A, ended in different ways.
TEST(LinkTap, TransfersFollowTheirControlConnectionToTheirEnd) {
  struct Case {
    const char *why;
    const char *passive;  // the server's answer to PASV or EPSV
    std::vector<std::string> dataSent;
    std::string end;  // the control connection's last server line, or "" for its FIN
    const char *state, *closedBy;
    uint64_t bytes;
    // Who closes the data connection, and the control connection when end
    // is "": the server B, or the receiving side A, which stops it.
    uint32_t dataCloser = kB, controlCloser = kB;
  };
  const std::string k3000(3000, 'k'), k2000(2000, 'k');
  const Case cases[] = {
      {"every byte, then 226",
       "227 Entering Passive Mode (10,77,1,2,200,10).",
       {k3000, k2000},
       "226 Transfer complete.",
       "finished",
       "",
       5000},
      {"extended passive mode",
       "229 Entering Extended Passive Mode (|||51210|)",
       {k3000, k2000},
       "226 Transfer complete.",
       "finished",
       "",
       5000},
      {"226 short of the size",
       "227 Entering Passive Mode (10,77,1,2,200,10).",
       {k3000},
       "226 Transfer complete.",
       "failed",
       "",
       3000},
      {"an error answer",
       "227 Entering Passive Mode (10,77,1,2,200,10).",
       {k3000},
       "451 Failure reading local file.",
       "failed",
       "",
       3000},
      {"the server goes away",
       "227 Entering Passive Mode (10,77,1,2,200,10).",
       {k3000},
       "",
       "cut off",
       "B",
       3000},
      {"the receiver stops it, then the server's answer",
       "227 Entering Passive Mode (10,77,1,2,200,10).",
       {k3000},
       "426 Failure writing network stream.",
       "stopped",
       "A",
       3000,
       kA},
      {"the receiver leaves before the answer",
       "227 Entering Passive Mode (10,77,1,2,200,10).",
       {k3000},
       "",
       "stopped",
       "A",
       3000,
       kB,
       kA},
  };
  for (const Case &c : cases) {
    sim::linktap::Tap tap({{kA, "A"}, {kB, "B"}});
    uint32_t sseq = 100, cseq = 7000;
    auto server = [&](const std::string &line) {
      feed(tap, tcp(kB, 60, kA, 40000, sseq, kAck, line + "\r\n"));
      sseq += (uint32_t)line.size() + 2;
    };
    auto client = [&](const std::string &line) {
      feed(tap, tcp(kA, 40000, kB, 60, cseq, kAck, line + "\r\n"));
      cseq += (uint32_t)line.size() + 2;
    };
    server("220 ready");
    client("CWD /DataFiles/Clips");
    server("250 Directory successfully changed.");
    client("SIZE Sandmann.rec");
    server("213 5000");
    client("PASV");
    server(c.passive);
    // The data connection: its first sequence number from the SYN, then
    // each segment (the first one twice, as a repeat counts once).  Only
    // the headers of a data segment are captured.
    uint32_t dseq = 90000;
    feed(tap, tcp(kB, 51210, kA, 41000, dseq, kSyn | kAck, ""));
    client("RETR Sandmann.rec");
    server("150 Opening BINARY mode data connection for Sandmann.rec (5000 bytes).");
    dseq++;
    for (size_t i = 0; i < c.dataSent.size(); i++) {
      std::vector<uint8_t> f = tcp(kB, 51210, kA, 41000, dseq, kAck, c.dataSent[i]);
      for (int times = i == 0 ? 2 : 1; times > 0; times--) tap.feed(f.data(), 14 + 20 + 20, 0);
      dseq += (uint32_t)c.dataSent[i].size();
    }
    if (c.dataCloser == kB)
      feed(tap, tcp(kB, 51210, kA, 41000, dseq, kFin | kAck, ""));
    else
      feed(tap, tcp(kA, 41000, kB, 51210, 1, kFin | kAck, ""));
    if (!c.end.empty())
      server(c.end);
    else if (c.controlCloser == kB)
      feed(tap, tcp(kB, 60, kA, 40000, sseq, kFin | kAck, ""));
    else
      feed(tap, tcp(kA, 40000, kB, 60, cseq, kFin | kAck, ""));

    json j = json::parse(tap.json(0));
    ASSERT_EQ(j["transfers"].size(), 1u) << c.why;
    json t = j["transfers"][0];
    EXPECT_EQ(t["from"], "B") << c.why;
    EXPECT_EQ(t["to"], "A") << c.why;
    EXPECT_EQ(t["file"], "/DataFiles/Clips/Sandmann.rec") << c.why;
    EXPECT_EQ(t["total"], 5000) << c.why;
    EXPECT_EQ(t["bytes"], c.bytes) << c.why;
    EXPECT_EQ(t["state"], c.state) << c.why;
    EXPECT_EQ(t["closedBy"], c.closedBy) << c.why;
  }
}

TEST(Pair, ThePeersAddressGoesFirstAndTheOtherSettingsStay) {
  const struct {
    const char *why;
    const char *before;  // nullptr: no file yet
    const char *after;
  } cases[] = {
      {"no settings yet", nullptr, "IP-Address=10.77.1.2\r\n"},
      {"another address, the blaster's after the buffer",
       "Buffer in MB=30\r\nIP-Address=192.0.2.7\r\nBlaster IP-Address=10.77.1.9\r\n",
       "IP-Address=10.77.1.2\r\nBuffer in MB=30\r\nBlaster IP-Address=10.77.1.9\r\n"},
  };
  for (const auto &c : cases) {
    TempDir d;
    const std::string file = d / "ProgramFiles/Settings/Kinolane/Duplink.ini";
    // The folder is made only when a file is to be there, so the first case also requires
    // setPeerAddress to create the missing folders.
    if (c.before) {
      std::filesystem::create_directories(d / "ProgramFiles/Settings/Kinolane");
      ASSERT_TRUE(kltest::writeFile(file, c.before));
    }
    std::string error;
    ASSERT_TRUE(sim::pair::setPeerAddress(d.path(), sim::pair::kAddressB, error)) << error;
    // The old address line is replaced and moved to the top. The blaster's line contains
    // "IP-Address=" too, so a match anywhere in a line would damage it.
    EXPECT_EQ(kltest::readFile(file), c.after) << c.why;
  }
}

}  // namespace
