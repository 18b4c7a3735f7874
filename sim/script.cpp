// The script runner.  Time advances only through `wait`; every other
// command acts at the current tick.
#include "sim/script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "platform/keys.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/player.h"
#include "sim/runtime.h"
#include "sim/shell.h"
#include "sim/status.h"

namespace sim::script {

namespace {

struct KeyName {
  const char *name;
  uint32_t code;
};

const KeyName kKeys[] = {
    {"Mute", RKEY_Mute},         {"Left", RKEY_Left},     {"VolDown", RKEY_VolDown},
    {"Right", RKEY_Right},       {"VolUp", RKEY_VolUp},   {"Up", RKEY_Up},
    {"ChUp", RKEY_ChUp},         {"Down", RKEY_Down},     {"ChDown", RKEY_ChDown},
    {"Info", RKEY_Info},         {"Exit", RKEY_Exit},     {"Pause", RKEY_Pause},
    {"Menu", RKEY_Menu},         {"OK", RKEY_Ok},         {"Reset", RKEY_Reset},
    {"Move", RKEY_Move},         {"Blue", RKEY_Blue},     {"PrevList", RKEY_PrevList},
    {"NextList", RKEY_NextList}, {"Play", RKEY_Play},     {"Stop", RKEY_Stop},
    {"Mark", RKEY_Mark},         {"Sort", RKEY_Sort},     {"Sat", RKEY_Sat},
    {"PlPrev", RKEY_PlPrev},     {"PlNext", RKEY_PlNext}, {"Archive", RKEY_Archive},
};

uint32_t whiteCode() { return rx().opt.model == CIPLUS_MODEL ? RKEY_White_CIPlus : RKEY_White; }

std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

bool number(const std::string &s, long &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  v = std::strtol(s.c_str(), &end, 0);
  return end && *end == 0;
}

// Ticks of "150" or seconds of "1.5s".
bool duration(const std::string &s, uint32_t &ticks) {
  if (s.empty()) return false;
  char *end = nullptr;
  if (s.back() == 's') {
    double sec = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() - 1 || sec < 0 || sec > 1e7) return false;
    ticks = (uint32_t)(sec * 100 + 0.5);
    return true;
  }
  long v;
  if (!number(s, v) || v < 0) return false;
  ticks = (uint32_t)v;
  return true;
}

// An absolute path on the disk without "." or ".." steps.
bool diskPath(const std::string &p, std::string &error) {
  if (p.empty() || p[0] != '/') {
    error = "path must be absolute on the disk: " + p;
    return false;
  }
  std::istringstream in(p);
  for (std::string part; std::getline(in, part, '/');) {
    if (part == "." || part == "..") {
      error = "path outside the disk: " + p;
      return false;
    }
  }
  return true;
}

void wait(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; i++) runtime::tick();
}

void press(const std::string &name, uint32_t code) {
  if (name == "WhiteShort") {
    runtime::pressKey(code);
    wait(kShortPressTicks);
    runtime::pressKey(kShortPressBit | code);
  } else if (name == "WhiteLong") {
    runtime::pressKey(code);
    wait(kLongPressTicks);
    runtime::pressKey(kLongPressBit | code);
  } else {
    runtime::pressKey(code);
  }
}

}  // namespace

bool keyCode(const std::string &name, uint32_t &code) {
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    code = RKEY_0 + (name[0] - '0');
    return true;
  }
  if (name == "White" || name == "WhiteShort" || name == "WhiteLong") {
    code = whiteCode();
    return true;
  }
  for (const KeyName &k : kKeys) {
    if (name == k.name) {
      code = k.code;
      return true;
    }
  }
  // Key codes fill 32 bits; a long has only 31 of them on the receiver.
  if (name.size() < 3 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X') ||
      !std::isxdigit((unsigned char)name[2]))
    return false;
  char *end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(name.c_str(), &end, 16);
  if (errno != 0 || *end != 0 || v == 0 || v > 0xFFFFFFFFull) return false;
  code = (uint32_t)v;
  return true;
}

bool runLine(const std::string &line, std::string &error, bool &ended) {
  std::vector<std::string> w = words(line);
  if (w.empty() || w[0][0] == '#') return true;
  const std::string &cmd = w[0];
  size_t n = w.size() - 1;
  auto args = [&](size_t lo, size_t hi) {
    if (n < lo || n > hi) {
      error = cmd + ": wrong number of arguments";
      return false;
    }
    return true;
  };
  if (cmd == "key") {
    if (!args(1, 2)) return false;
    uint32_t code;
    if (!keyCode(w[1], code)) {
      error = "unknown key: " + w[1];
      return false;
    }
    long times = 1;
    if (n == 2 && (!number(w[2], times) || times < 1 || times > 100000)) {
      error = "key: bad count " + w[2];
      return false;
    }
    for (long i = 0; i < times; i++) press(w[1], code);
    return true;
  }
  if (cmd == "wait") {
    uint32_t ticks;
    if (!args(1, 1)) return false;
    if (!duration(w[1], ticks)) {
      error = "wait: bad time " + w[1];
      return false;
    }
    wait(ticks);
    return true;
  }
  if (cmd == "settle") {
    // At most T seconds ("30" or "30s"), 30 by default.
    double seconds = 30;
    if (!args(0, 1)) return false;
    if (n == 1) {
      std::string t = w[1];
      if (!t.empty() && t.back() == 's') t.pop_back();
      char *end = nullptr;
      seconds = t.empty() ? -1 : std::strtod(t.c_str(), &end);
      if (t.empty() || *end || !(seconds >= 0 && seconds <= 86400)) {
        error = "settle: bad time " + w[1];
        return false;
      }
    }
    shell::settle(seconds);
    return true;
  }
  if (cmd == "play") {
    if (!args(1, 1) || !diskPath(w[1], error)) return false;
    if (!player::startFromFileList(w[1])) {
      error = "play: no such file " + w[1];
      return false;
    }
    return true;
  }
  if (cmd == "stop") {
    if (!args(0, 0)) return false;
    player::stop();
    return true;
  }
  if (cmd == "filelist") {
    if (!args(1, 1)) return false;
    if (w[1] == "open") {
      player::openFileList();
    } else if (w[1] == "close") {
      player::closeFileList();
    } else {
      error = "filelist: open or close, not " + w[1];
      return false;
    }
    return true;
  }
  if (cmd == "record") {
    long slot, minutes;
    if (!args(3, 3)) return false;
    if (!number(w[1], slot) || !number(w[3], minutes) || minutes < 1 || minutes > 24 * 60) {
      error = "record: SLOT PATH MINUTES";
      return false;
    }
    if (!diskPath(w[2], error)) return false;
    return player::record((int)slot, w[2], (int)minutes, error);
  }
  if (cmd == "record-stop") {
    long slot;
    if (!args(1, 1)) return false;
    if (!number(w[1], slot) || !player::recordStop((int)slot)) {
      error = "record-stop: slot " + w[1] + " is not recording";
      return false;
    }
    return true;
  }
  if (cmd == "channel") {
    long num;
    if (!args(1, 1)) return false;
    if (!number(w[1], num) || !TAP_Channel_Start(1, SVC_TYPE_Tv, (int)num)) {
      error = "channel: no service " + w[1];
      return false;
    }
    return true;
  }
  if (cmd == "lang") {
    if (!args(1, 1)) return false;
    if (w[1] != "en" && w[1] != "de") {
      error = "lang: en or de, not " + w[1];
      return false;
    }
    rx().sysvars[SYSVAR_OsdLan] = w[1] == "de" ? 2 : 0;
    return true;
  }
  if (cmd == "sysvar") {
    long var, value;
    if (!args(2, 2)) return false;
    if (!number(w[1], var) || !number(w[2], value)) {
      error = "sysvar: N V";
      return false;
    }
    rx().sysvars[(int)var] = (int)value;
    return true;
  }
  if (cmd == "event") {
    long e, p1, p2;
    if (!args(3, 3)) return false;
    if (!number(w[1], e) || !number(w[2], p1) || !number(w[3], p2) || e < 0 || e > 0xFFFF) {
      error = "event: E P1 P2";
      return false;
    }
    runtime::deliver((uint16_t)e, (uint32_t)p1, (uint32_t)p2);
    runtime::deliverInjected();
    return true;
  }
  if (cmd == "shot") {
    if (!args(1, 1)) return false;
    if (!osd::writePng(w[1])) {
      error = "shot: cannot write " + w[1];
      return false;
    }
    return true;
  }
  if (cmd == "status") {
    if (!args(1, 1)) return false;
    if (!status::write(w[1])) {
      error = "status: cannot write " + w[1];
      return false;
    }
    return true;
  }
  if (cmd == "exit") {
    if (!args(0, 0)) return false;
    runtime::stop();
    ended = true;
    return true;
  }
  error = "unknown command: " + cmd;
  return false;
}

int run(std::istream &in, const std::string &name) {
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string error;
    bool ended = false;
    if (!runLine(line, error, ended)) {
      std::cerr << name << ":" << number << ": " << error << "\n";
      return 2;
    }
    if (ended) break;
  }
  return 0;
}

}  // namespace sim::script
