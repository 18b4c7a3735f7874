// The cable's view for the pair's page: a packet socket on one end of the
// virtual cable, and a small reader of IPv4, UDP, TCP and FTP's control
// lines.  sim/linktap.h describes what is kept.
#include "sim/linktap.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "sim/status.h"

namespace sim::linktap {

namespace {

constexpr size_t kRecentDatagrams = 40;
constexpr size_t kTransfersKept = 12;
constexpr size_t kFlowsKept = 256;
constexpr size_t kLineMax = 1024;  // a longer "line" is not FTP: the flow is left alone
constexpr size_t kTextShown = 40;  // bytes of a datagram shown
// The capture ring: frames of 2 KB (more than a control line's segment
// needs), 4 MB in all.
constexpr unsigned kRingFrame = 2048, kRingBlock = 1 << 20, kRingBlocks = 4;
constexpr uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04;

uint16_t be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

std::string dotted(uint32_t address) {
  char b[INET_ADDRSTRLEN] = "";
  in_addr a{address};
  ::inet_ntop(AF_INET, &a, b, sizeof b);
  return b;
}

// A datagram's bytes as the page shows them: text up to its NUL, other
// bytes as \xNN.
std::string shown(const uint8_t *p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && s.size() < kTextShown; i++) {
    if (p[i] == 0 && i + 1 == n) break;  // the link's texts end with their NUL
    if (p[i] >= 0x20 && p[i] < 0x7f) {
      s += (char)p[i];
    } else {
      char b[5];
      std::snprintf(b, sizeof b, "\\x%02x", p[i]);
      s += b;
    }
  }
  return s;
}

struct Endpoint {
  uint32_t ip;  // network order
  uint16_t port;
  bool operator==(const Endpoint &o) const { return ip == o.ip && port == o.port; }
};

std::string key(const Endpoint &a, const Endpoint &b) {
  // Both directions of a connection share one key.
  bool swap = a.ip > b.ip || (a.ip == b.ip && a.port > b.port);
  const Endpoint &x = swap ? b : a, &y = swap ? a : b;
  return std::to_string(x.ip) + ":" + std::to_string(x.port) + "-" + std::to_string(y.ip) + ":" +
         std::to_string(y.port);
}

}  // namespace

// One TCP connection on the cable.
struct Tap::Flow {
  enum Kind { Unknown, Control, Data, Other } kind = Unknown;
  Endpoint server{}, client{};
  std::string lines[2];  // partial lines: [0] from the server, [1] from the client
  // Control connection: the passive data port offered last, the size
  // answered last and for which file, the transfer running (or -1), and
  // the command the client sent last.
  std::string lastCommand, sizeOf, cwd;
  int64_t size = -1;
  int64_t transfer = -1;
  // Data connection: its control connection and its transfer, and the
  // server's first sequence number and the highest end seen.
  std::string control;
  bool based = false;
  uint32_t base = 0;
  uint64_t end = 0;
};

Tap::Tap(std::vector<std::pair<uint32_t, std::string>> ends) : ends_(std::move(ends)) {}

Tap::~Tap() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  if (socket_ >= 0) ::close(socket_);
}

std::string Tap::name(uint32_t address) const {
  for (const auto &e : ends_)
    if (e.first == address) return e.second;
  return dotted(address);
}

void Tap::feed(const uint8_t *frame, size_t size, uint64_t ms) {
  // size is what was captured, which may be less than the frame: the
  // lengths come from the headers, the bytes read from what is there.
  if (size < 14 + 20 || be16(frame + 12) != ETHERTYPE_IP) return;  // no IPv4 header
  const uint8_t *ip = frame + 14;
  const size_t ihl = (size_t)(ip[0] & 15) * 4;
  const size_t total = be16(ip + 2);
  if ((ip[0] >> 4) != 4 || ihl < 20 || total < ihl || 14 + ihl > size) return;
  if ((be16(ip + 6) & 0x1fff) != 0) return;  // a later fragment: its header is elsewhere
  uint32_t src, dst;
  std::memcpy(&src, ip + 12, 4);
  std::memcpy(&dst, ip + 16, 4);
  const uint8_t *p = ip + ihl;
  const size_t n = total - ihl, captured = std::min(n, size - 14 - ihl);
  std::lock_guard<std::mutex> lock(m_);
  if (ip[9] == IPPROTO_UDP && n >= 8 && captured >= 8) {
    const size_t len = std::min(n, (size_t)be16(p + 4));
    if (len >= 8) udp(src, dst, p + 8, std::min(len, captured) - 8, ms);
  } else if (ip[9] == IPPROTO_TCP && n >= 20 && captured >= 20) {
    tcp(src, dst, p, n, captured);
  }
}

void Tap::udp(uint32_t src, uint32_t dst, const uint8_t *p, size_t n, uint64_t ms) {
  Datagram d{ms, name(src), name(dst), shown(p, n)};
  datagrams_++;
  Kind &k = kinds_[{d.from, d.text}];
  k.count++;
  k.lastMs = ms;
  recent_.push_back(std::move(d));
  if (recent_.size() > kRecentDatagrams) recent_.pop_front();
}

Tap::Transfer *Tap::transfer(int64_t index) {
  if (index < (int64_t)transfersDropped_) return nullptr;
  uint64_t i = (uint64_t)index - transfersDropped_;
  return i < transfers_.size() ? &transfers_[i] : nullptr;
}

void Tap::tcp(uint32_t src, uint32_t dst, const uint8_t *p, size_t n, size_t captured) {
  size_t off = (size_t)(p[12] >> 4) * 4;
  if (off < 20 || off > n) return;
  // Only the lines of a control connection are read, and they come in
  // small segments that are captured whole.
  const size_t have = captured > off ? captured - off : 0;
  const uint8_t flags = p[13];
  const uint32_t seq = be32(p + 4);
  const Endpoint from{src, be16(p)}, to{dst, be16(p + 2)};
  const uint8_t *data = p + off;
  const size_t len = n - off;
  const std::string k = key(from, to);
  auto it = flows_.find(k);
  if (it == flows_.end()) {
    if (flows_.size() >= kFlowsKept) flows_.erase(flows_.begin());
    Flow f;
    for (const Endpoint &e : {from, to}) {
      auto pv = passive_.find({e.ip, e.port});
      if (pv == passive_.end()) continue;
      f.kind = Flow::Data;
      f.control = pv->second;
      f.server = e;
      f.client = e == from ? to : from;
      passive_.erase(pv);
      break;
    }
    it = flows_.emplace(k, std::move(f)).first;
  }
  Flow &f = it->second;

  if (f.kind == Flow::Data && from == f.server) {
    if (flags & kSyn) {
      f.based = true;
      f.base = seq + 1;
    } else if (!f.based && len) {
      f.based = true;
      f.base = seq;
    }
    if (f.based && len) {
      // Sequence numbers wrap; the distance from the first one does not
      // for anything shorter than 4 GB.
      uint64_t end = (uint64_t)(uint32_t)(seq - f.base) + len;
      if (end > f.end) f.end = end;
      auto c = flows_.find(f.control);
      if (c != flows_.end())
        if (Transfer *t = transfer(c->second.transfer)) t->bytes = f.end;
    }
  }

  if (f.kind == Flow::Unknown && len) {
    // An FTP server speaks first, with its greeting.
    if (have >= 4 && std::memcmp(data, "220", 3) == 0) {
      f.kind = Flow::Control;
      f.server = from;
      f.client = to;
    } else {
      f.kind = Flow::Other;
    }
  }
  if (f.kind == Flow::Control && len) {
    std::string &buf = f.lines[from == f.server ? 0 : 1];
    if (have < len) f.kind = Flow::Other;  // a line was lost: nothing more is read here
    buf.append((const char *)data, have);
    size_t nl;
    while ((nl = buf.find('\n')) != std::string::npos) {
      std::string line = buf.substr(0, nl);
      buf.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (from == f.server)
        serverLine(f, k, line);
      else
        clientLine(f, line);
    }
    if (buf.size() > kLineMax) f.kind = Flow::Other;
  }

  if (flags & (kFin | kRst)) {
    if (f.kind == Flow::Control) closed(f, name(from.ip));
    // The receiving side let go of the data before the server had sent
    // it all: the download was stopped there (wget ended), whatever the
    // server answers on the control connection afterwards.
    if (f.kind == Flow::Data && from == f.client) {
      auto c = flows_.find(f.control);
      Transfer *t = c == flows_.end() ? nullptr : transfer(c->second.transfer);
      if (t && t->state == "running") {
        t->state = "stopped";
        t->closedBy = name(from.ip);
      }
    }
    flows_.erase(it);
  }
}

void Tap::closed(Flow &f, const std::string &by) {
  Transfer *t = transfer(f.transfer);
  if (t && t->state == "running") {
    t->state = by == name(f.client.ip) ? "stopped" : "cut off";
    t->closedBy = by;
  }
  f.transfer = -1;
}

void Tap::clientLine(Flow &f, const std::string &line) {
  std::string verb = line.substr(0, line.find(' '));
  for (char &c : verb) c = (char)std::toupper((unsigned char)c);
  f.lastCommand = verb;
  const std::string arg = line.size() > verb.size() + 1 ? line.substr(verb.size() + 1) : "";
  if (verb == "CWD") {
    f.cwd = !arg.empty() && arg[0] == '/' ? arg : f.cwd + "/" + arg;
  } else if (verb == "SIZE") {
    f.sizeOf = arg;
    f.size = -1;
  } else if (verb == "RETR") {
    Transfer t;
    t.from = name(f.server.ip);
    t.to = name(f.client.ip);
    t.file = !arg.empty() && arg[0] == '/' ? arg : f.cwd + "/" + arg;
    if (f.sizeOf == arg) t.total = f.size;
    transfers_.push_back(t);
    f.transfer = (int64_t)(transfersDropped_ + transfers_.size() - 1);
    if (transfers_.size() > kTransfersKept) {
      transfers_.pop_front();
      transfersDropped_++;
    }
  }
}

void Tap::serverLine(Flow &f, const std::string &k, const std::string &line) {
  if (line.size() < 4 || line[3] != ' ') return;  // continuation lines carry nothing we read
  const int code = std::atoi(line.substr(0, 3).c_str());
  Transfer *t = transfer(f.transfer);
  if (code == 227) {
    unsigned a, b, c, d, p1, p2;
    size_t open = line.find('(');
    if (open != std::string::npos &&
        std::sscanf(line.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &a, &b, &c, &d, &p1, &p2) == 6 &&
        p1 < 256 && p2 < 256)
      passive_[{f.server.ip, (uint16_t)(p1 << 8 | p2)}] = k;
  } else if (code == 229) {
    unsigned port;
    size_t open = line.find("(|||");
    if (open != std::string::npos && std::sscanf(line.c_str() + open, "(|||%u|)", &port) == 1 &&
        port < 65536)
      passive_[{f.server.ip, (uint16_t)port}] = k;
  } else if (code == 213 && f.lastCommand == "SIZE") {
    f.size = std::atoll(line.c_str() + 4);
  } else if (code == 150 && t && t->total < 0) {
    size_t open = line.rfind('(');
    if (open != std::string::npos && line.find(" bytes)", open) != std::string::npos)
      t->total = std::atoll(line.c_str() + open + 1);
  } else if (code == 226 && t) {
    if (t->state == "running")
      t->state = t->total < 0 || (int64_t)t->bytes == t->total ? "finished" : "failed";
    f.transfer = -1;
  } else if (code >= 400 && t) {
    if (t->state == "running") t->state = "failed";
    f.transfer = -1;
  }
}

std::string Tap::json(uint64_t nowMs) const {
  std::lock_guard<std::mutex> lock(m_);
  std::ostringstream o;
  o << "{\"now\": " << nowMs << ", \"ends\": [";
  for (size_t i = 0; i < ends_.size(); i++)
    o << (i ? ", " : "") << "{\"name\": " << status::quote(ends_[i].second)
      << ", \"address\": " << status::quote(dotted(ends_[i].first)) << "}";
  o << "], \"datagrams\": " << datagrams_ << ", \"recent\": [";
  for (size_t i = 0; i < recent_.size(); i++) {
    const Datagram &d = recent_[i];
    o << (i ? ", " : "") << "{\"ms\": " << d.ms << ", \"from\": " << status::quote(d.from)
      << ", \"to\": " << status::quote(d.to) << ", \"text\": " << status::quote(d.text) << "}";
  }
  o << "], \"kinds\": [";
  bool first = true;
  for (const auto &k : kinds_) {
    o << (first ? "" : ", ") << "{\"from\": " << status::quote(k.first.first)
      << ", \"text\": " << status::quote(k.first.second) << ", \"count\": " << k.second.count
      << ", \"lastMs\": " << k.second.lastMs << "}";
    first = false;
  }
  o << "], \"transfers\": [";
  for (size_t i = 0; i < transfers_.size(); i++) {
    const Transfer &t = transfers_[i];
    o << (i ? ", " : "") << "{\"from\": " << status::quote(t.from)
      << ", \"to\": " << status::quote(t.to) << ", \"file\": " << status::quote(t.file)
      << ", \"bytes\": " << t.bytes << ", \"total\": " << t.total
      << ", \"state\": " << status::quote(t.state)
      << ", \"closedBy\": " << status::quote(t.closedBy) << "}";
  }
  o << "]}";
  return o.str();
}

bool Tap::capture(const std::string &interface, std::string &error) {
  unsigned index = ::if_nametoindex(interface.c_str());
  if (!index) {
    error = "no interface " + interface;
    return false;
  }
  // A ring of small frames shared with the kernel: every frame takes one
  // slot whatever its size, so a fast transfer's large segments do not
  // crowd out the rest as they would in a socket's receive buffer.
  socket_ = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
  int version = TPACKET_V2;
  tpacket_req req{};
  req.tp_block_size = kRingBlock;
  req.tp_block_nr = kRingBlocks;
  req.tp_frame_size = kRingFrame;
  req.tp_frame_nr = kRingBlock / kRingFrame * kRingBlocks;
  sockaddr_ll a{};
  a.sll_family = AF_PACKET;
  a.sll_protocol = htons(ETH_P_ALL);
  a.sll_ifindex = (int)index;
  void *ring = MAP_FAILED;
  if (socket_ >= 0 &&
      ::setsockopt(socket_, SOL_PACKET, PACKET_VERSION, &version, sizeof version) == 0 &&
      ::setsockopt(socket_, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) == 0)
    ring = ::mmap(nullptr, (size_t)kRingBlock * kRingBlocks, PROT_READ | PROT_WRITE, MAP_SHARED,
                  socket_, 0);
  if (ring == MAP_FAILED || ::bind(socket_, (sockaddr *)&a, sizeof a) != 0) {
    error = "cannot read the cable: " + std::string(std::strerror(errno));
    if (ring != MAP_FAILED) ::munmap(ring, (size_t)kRingBlock * kRingBlocks);
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  reader_ = std::thread([this, start, ring, frames = req.tp_frame_nr] {
    uint8_t *base = (uint8_t *)ring;
    unsigned i = 0;
    while (!stop_) {
      auto *h = (tpacket2_hdr *)(base + (size_t)i * kRingFrame);
      if (!(__atomic_load_n(&h->tp_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER)) {
        pollfd p = {socket_, POLLIN, 0};
        ::poll(&p, 1, 200);
        continue;
      }
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
      feed((uint8_t *)h + h->tp_mac, h->tp_snaplen, (uint64_t)ms);
      __atomic_store_n(&h->tp_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
      i = (i + 1) % frames;
    }
    ::munmap(ring, (size_t)kRingBlock * kRingBlocks);
  });
  return true;
}

}  // namespace sim::linktap
