// What goes over the virtual cable between two linked receivers, for the
// pair's page: every UDP datagram (the link's short messages) and every FTP
// transfer with its progress.
//
// A Tap reads the cable's Ethernet frames as they pass (a packet socket on
// one end of the cable sees both directions) and keeps a small summary:
// the last datagrams, a count per sender and text, and the transfers.  A
// transfer is followed on its FTP control connection: the passive port of
// the data connection (227 or 229), the size (213 after SIZE, or the 150
// line's "(N bytes)"), the file (RETR), and its end: 226 with every byte
// is "finished"; a 4xx/5xx answer, or 226 short of the size, is "failed";
// a control connection that the server closed before the answer is "cut
// off"; one that the receiving side closed, or a data connection that it
// closed before the server had sent everything, is "stopped" there (the
// user stopped the playback or the download, and wget ended).  The bytes
// of a transfer are counted from the data connection's sequence numbers,
// so a repeated segment counts once.
//
// feed() and json() may be called from different threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim::linktap {

class Tap {
 public:
  // ends: the receivers on the cable, by IPv4 address in network order and
  // a name for the page ("A", "B"); other addresses show as dotted text.
  explicit Tap(std::vector<std::pair<uint32_t, std::string>> ends);
  ~Tap();
  Tap(const Tap &) = delete;
  Tap &operator=(const Tap &) = delete;

  // One Ethernet frame seen on the cable at ms milliseconds since start,
  // of which size bytes were captured (a large segment's payload may be
  // cut off; its length comes from its headers).  Frames that are not IPv4
  // UDP or TCP, or whose headers are cut short, are ignored.
  void feed(const uint8_t *frame, size_t size, uint64_t ms);

  // The summary as JSON: {"now", "ends": [{"name", "address"}], "datagrams":
  // total, "recent": [{"ms", "from", "to", "text"}], "kinds": [{"from",
  // "text", "count", "lastMs"}], "transfers": [{"from", "to", "file",
  // "bytes", "total", "state", "closedBy"}]}; total is -1 when unknown.
  std::string json(uint64_t nowMs) const;

  // Starts reading the frames of interface (of the calling thread's network
  // namespace) on a thread of its own, until the Tap is destroyed; ms
  // counts from this call.  false with a reason when no packet socket can
  // be opened there.
  bool capture(const std::string &interface, std::string &error);

 private:
  struct Flow;
  struct Transfer {
    std::string from, to, file;
    uint64_t bytes = 0;
    int64_t total = -1;
    std::string state = "running";
    std::string closedBy;
  };
  struct Datagram {
    uint64_t ms;
    std::string from, to, text;
  };
  struct Kind {
    uint64_t count = 0, lastMs = 0;
  };

  std::string name(uint32_t address) const;
  void udp(uint32_t src, uint32_t dst, const uint8_t *p, size_t n, uint64_t ms);
  void tcp(uint32_t src, uint32_t dst, const uint8_t *p, size_t n, size_t captured);
  void serverLine(Flow &f, const std::string &k, const std::string &line);
  void clientLine(Flow &f, const std::string &line);
  Transfer *transfer(int64_t index);
  void closed(Flow &f, const std::string &by);

  std::vector<std::pair<uint32_t, std::string>> ends_;
  mutable std::mutex m_;
  uint64_t datagrams_ = 0;
  std::deque<Datagram> recent_;
  std::map<std::pair<std::string, std::string>, Kind> kinds_;
  std::deque<Transfer> transfers_;
  uint64_t transfersDropped_ = 0;  // transfers_ index of the oldest kept
  std::map<std::string, Flow> flows_;
  std::map<std::pair<uint32_t, uint16_t>, std::string> passive_;  // offered data port: its control

  int socket_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace sim::linktap
