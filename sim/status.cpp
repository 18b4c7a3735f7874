// The status JSON of the simulated receiver.
#include "sim/status.h"

#include <cstdio>
#include <sstream>

#include "sim/core.h"
#include "sim/osd.h"
#include "sim/picture.h"

namespace sim::status {

// Builds the literal byte by byte: the quote, the backslash and the control characters are
// escaped, and every other byte goes through unchanged. Multi-byte UTF-8 sequences therefore stay
// whole, and Latin-1 text has to go through latin1ToUtf8 before it comes here.
std::string quote(const std::string &text) {
  std::string out = "\"";
  // The bytes are taken as unsigned, because a signed char of 0x80 or more would be negative and
  // pass the test for control characters below.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += (char)c;
        }
    }
  }
  return out + "\"";
}

namespace {
// Writes v as a JSON array, [] when it is empty. The callback writes one element to the same
// stream; the separator goes before each element but the first, so none is left trailing.
template <typename T, typename F>
void list(std::ostringstream &o, const std::vector<T> &v, F each) {
  o << "[";
  for (size_t i = 0; i < v.size(); i++) {
    if (i) o << ", ";
    each(v[i]);
  }
  o << "]";
}
}  // namespace

// Puts the object together by hand from the receiver state. list() leaves no comma behind its
// array, so the key after an array starts with the comma and the line break; a new key must keep
// to that.
std::string json() {
  const Receiver &r = rx();
  std::ostringstream o;
  o << "{\n";
  o << "  \"tick\": " << r.tick << ",\n";
  o << "  \"resident\": " << (r.resident ? "true" : "false") << ",\n";
  o << "  \"play\": {\"mode\": " << r.play.mode << ", \"trick\": " << r.play.trick
    << ", \"current\": " << r.play.current << ", \"total\": " << r.play.total
    << ", \"path\": " << quote(osd::latin1ToUtf8(r.play.path)) << "},\n";
  o << "  \"state\": {\"state\": " << r.state << ", \"sub\": " << r.subState << "},\n";
  // channel is an index into services, not a service number, and it is not checked here: it must
  // name an existing entry.
  o << "  \"channel\": " << r.services[r.channel].svcNum << ",\n";
  o << "  \"service\": " << quote(r.services[r.channel].name) << ",\n";
  o << "  \"regions\": ";
  list(o, osd::regions(), [&](const osd::RegionInfo &g) {
    o << "{\"x\": " << g.x << ", \"y\": " << g.y << ", \"w\": " << g.w << ", \"h\": " << g.h << "}";
  });
  o << ",\n  \"texts\": ";
  list(o, osd::texts(), [&](const osd::TextInfo &t) {
    o << "{\"region\": " << t.region << ", \"x\": " << t.x << ", \"y\": " << t.y
      << ", \"text\": " << quote(t.text) << "}";
  });
  o << ",\n  \"sysvars\": {";
  bool first = true;
  for (const auto &kv : r.sysvars) {
    // JSON wants strings as keys, so the variable's number is quoted: variable 3 with value 7
    // gives "3": 7.
    o << (first ? "" : ", ") << "\"" << kv.first << "\": " << kv.second;
    first = false;
  }
  o << "},\n";
  // Each element has a byte of the control word, and its lowest bit is reported: 0x00010001 gives
  // infoBox 1, pvrInfo 0, volumeBar 1 and serviceStatus 0.
  auto bit = [&](int element) { return (r.osdCtrl >> (8 * element)) & 1; };
  o << "  \"firmwareOsd\": {\"infoBox\": " << bit(0) << ", \"pvrInfo\": " << bit(1)
    << ", \"volumeBar\": " << bit(2) << ", \"serviceStatus\": " << bit(3) << "},\n";
  o << "  \"slots\": ";
  list(o, r.slots, [&](const Slot &s) {
    // A slot that is not recording reports an empty path and zeros, whatever its other fields
    // still hold.
    o << "{\"recording\": " << (s.recording ? "true" : "false")
      << ", \"path\": " << quote(s.recording ? osd::latin1ToUtf8(s.path) : "")
      << ", \"plannedMinutes\": " << (s.recording ? s.plannedMinutes : 0)
      << ", \"recordedSeconds\": " << (s.recording ? (r.tick - s.startTick) / kTicksPerSecond : 0)
      << "}";
  });
  o << ",\n  \"keysToFirmware\": ";
  list(o, r.keysToFirmware, [&](uint32_t k) { o << k; });
  o << ",\n  \"injected\": ";
  list(o, r.injectedKeys, [&](uint32_t k) { o << k; });
  o << ",\n  \"sentEvents\": ";
  list(o, r.sentEvents, [&](const SentEvent &e) {
    o << "{\"id\": " << e.id << ", \"event\": " << e.event << ", \"p1\": " << e.p1
      << ", \"p2\": " << e.p2 << "}";
  });
  o << ",\n  \"shell\": ";
  list(o, r.shellCommands, [&](const std::string &s) { o << quote(osd::latin1ToUtf8(s)); });
  o << ",\n  \"messages\": ";
  list(o, r.messages, [&](const std::string &s) { o << quote(s); });
  o << ",\n  \"model\": " << quote(r.opt.model);
  o << ",\n  \"keyTranslate\": " << (r.keyTranslate ? "true" : "false");
  o << ",\n  \"normalDepth\": " << r.normalDepth;
  o << ",\n  \"shutdown\": " << r.shutdownCode;
  // Derived from the same code as "shutdown": any code but 0 counts as standby.
  o << ",\n  \"standby\": " << (r.shutdownCode != 0 ? "true" : "false");
  o << ",\n  \"picture\": ";
  list(o, picture::captions(), [&](const std::string &s) { o << quote(osd::latin1ToUtf8(s)); });
  o << ",\n  \"counts\": {\"alloc\": " << r.allocCount << ", \"io\": " << r.ioCount
    << ", \"write\": " << r.writeCount << "}";
  o << ",\n  \"log\": ";
  list(o, r.log, [&](const std::string &s) { o << quote(osd::latin1ToUtf8(s)); });
  o << "\n}\n";
  return o.str();
}

bool write(const std::string &file) {
  FILE *f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  std::string s = json();
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  // fclose comes first in the expression so that the file is closed after a short write too. Its
  // result counts, since buffered data may reach the disk only here.
  return std::fclose(f) == 0 && ok;
}

}  // namespace sim::status
