// The script runner: the key table, the command table and the handlers
// behind it.  Time advances only through `wait` (and the activation key's
// short and long presses, which wait for their second code); every other
// command acts at the current tick.  Each handler gets its arguments
// counted by the table and checks their values itself.
#include "sim/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// One row of the key table: a name as scripts write it, the code it sends and whether a second
// code must follow the first.
struct KeyName {
  const char *name;
  uint32_t code;  // kActivation: the activation key of this model
  Press press;
};

// A placeholder that codeOf() replaces. It cannot clash with a typed code, because keyCode()
// refuses 0.
constexpr uint32_t kActivation = 0;

// Names are compared exactly, case included. The order here is also the order in help(),
// keyNames() and namedKeys(). The activation key has three rows that share one code and differ in
// how the press goes on.
const KeyName kKeys[] = {
    {"0", RKEY_0 + 0, Press::Plain},           {"1", RKEY_0 + 1, Press::Plain},
    {"2", RKEY_0 + 2, Press::Plain},           {"3", RKEY_0 + 3, Press::Plain},
    {"4", RKEY_0 + 4, Press::Plain},           {"5", RKEY_0 + 5, Press::Plain},
    {"6", RKEY_0 + 6, Press::Plain},           {"7", RKEY_0 + 7, Press::Plain},
    {"8", RKEY_0 + 8, Press::Plain},           {"9", RKEY_0 + 9, Press::Plain},
    {"Mute", RKEY_Mute, Press::Plain},         {"Left", RKEY_Left, Press::Plain},
    {"Right", RKEY_Right, Press::Plain},       {"Up", RKEY_Up, Press::Plain},
    {"Down", RKEY_Down, Press::Plain},         {"OK", RKEY_Ok, Press::Plain},
    {"Exit", RKEY_Exit, Press::Plain},         {"Menu", RKEY_Menu, Press::Plain},
    {"Info", RKEY_Info, Press::Plain},         {"VolUp", RKEY_VolUp, Press::Plain},
    {"VolDown", RKEY_VolDown, Press::Plain},   {"ChUp", RKEY_ChUp, Press::Plain},
    {"ChDown", RKEY_ChDown, Press::Plain},     {"Pause", RKEY_Pause, Press::Plain},
    {"Play", RKEY_Play, Press::Plain},         {"Stop", RKEY_Stop, Press::Plain},
    {"PrevList", RKEY_PrevList, Press::Plain}, {"NextList", RKEY_NextList, Press::Plain},
    {"Sort", RKEY_Sort, Press::Plain},         {"Mark", RKEY_Mark, Press::Plain},
    {"Sat", RKEY_Sat, Press::Plain},           {"Archive", RKEY_Archive, Press::Plain},
    {"Reset", RKEY_Reset, Press::Plain},       {"Move", RKEY_Move, Press::Plain},
    {"Blue", RKEY_Blue, Press::Plain},         {"PlPrev", RKEY_PlPrev, Press::Plain},
    {"PlNext", RKEY_PlNext, Press::Plain},     {"Power", RKEY_Power, Press::Plain},
    {"White", kActivation, Press::Plain},      {"WhiteShort", kActivation, Press::Short},
    {"WhiteLong", kActivation, Press::Long},
};

// The model is looked up at each call, so the table can stay constant while the activation key's
// code follows the options.
uint32_t codeOf(const KeyName &k) {
  if (k.code != kActivation) return k.code;
  return rx().opt.model == CIPLUS_MODEL ? RKEY_White_CIPlus : RKEY_White;
}

// Base 0 takes decimal, hexadecimal and octal: "16", "0x10" and "020" all give 16. The whole word
// must be used up, so "12a" fails, though v has been overwritten by then. Callers use v only after
// true.
bool number(const std::string &s, long &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  v = std::strtol(s.c_str(), &end, 0);
  return end && *end == 0;
}

// Ticks of "150" or seconds of "1.5s".
bool duration(const std::string &s, uint32_t &ticks) {
  // Without this test back() below would be called on an empty string, which is undefined.
  if (s.empty()) return false;
  char *end = nullptr;
  if (s.back() == 's') {
    double sec = std::strtod(s.c_str(), &end);
    // The number must end exactly at the final "s", so "1.5xs" is refused.
    if (end != s.c_str() + s.size() - 1 || sec < 0 || sec > 1e7) return false;
    // Adding 0.5 before the cast rounds to the nearest tick instead of down.
    ticks = (uint32_t)(sec * kTicksPerSecond + 0.5);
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
  // The check works on the text alone, one step between slashes at a time: "/a/../b" is refused,
  // while "/a/..b" and the empty step in "/a//b" pass.
  std::istringstream in(p);
  for (std::string part; std::getline(in, part, '/');) {
    if (part == "." || part == "..") {
      error = "path outside the disk: " + p;
      return false;
    }
  }
  return true;
}

// Runs the ticks one by one, so that the plug-in gets its injected events and an idle event in
// each, as it would in real time. Zero ticks do nothing.
void wait(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; i++) runtime::tick();
}

using Words = std::vector<std::string>;

// ---- The commands, in the order of the command table -------------------

bool keyCommand(const Words &w, std::string &error, bool &) {
  uint32_t code;
  Press press;
  if (!keyCode(w[1], code, press)) {
    error = unknownKey(w[1]);
    return false;
  }
  long times = 1;
  // A missing count leaves times at 1. The range is tested only after number() has succeeded.
  if (w.size() == 3 && (!number(w[2], times) || times < 1 || times > 100000)) {
    error = "key: bad count " + w[2];
    return false;
  }
  // Plain presses follow each other within the same tick: "key Down 3" moves no time. For
  // WhiteShort and WhiteLong each round is the key, the waiting time, then the second code, so
  // "key WhiteShort 2" waits twice.
  for (long i = 0; i < times; i++) {
    runtime::pressKey(code);
    if (press == Press::Plain) continue;
    wait(followUpTicks(press));
    runtime::pressKey(followUpCode(code, press));
  }
  return true;
}

bool waitCommand(const Words &w, std::string &error, bool &) {
  uint32_t ticks;
  if (!duration(w[1], ticks)) {
    error = "wait: bad time " + w[1];
    return false;
  }
  wait(ticks);
  return true;
}

bool settleCommand(const Words &w, std::string &error, bool &) {
  // At most T seconds ("30" or "30s"), 30 by default.
  double seconds = 30;
  if (w.size() == 2) {
    std::string t = w[1];
    if (!t.empty() && t.back() == 's') t.pop_back();
    char *end = nullptr;
    // An empty text, as "settle s" leaves, never reaches strtod, so end stays null; the test below
    // therefore asks for t.empty() before it reads *end.
    seconds = t.empty() ? -1 : std::strtod(t.c_str(), &end);
    // The range is written as a negated "inside" test so that a NaN, which strtod accepts as text,
    // is refused as well.
    if (t.empty() || *end || !(seconds >= 0 && seconds <= 86400)) {
      error = "settle: bad time " + w[1];
      return false;
    }
  }
  shell::settle(seconds);
  return true;
}

bool playCommand(const Words &w, std::string &error, bool &) {
  if (!diskPath(w[1], error)) return false;
  if (!player::startFromFileList(w[1])) {
    error = "play: no such file " + w[1];
    return false;
  }
  return true;
}

// Succeeds even when nothing plays, so a script may stop without knowing the state.
bool stopCommand(const Words &, std::string &, bool &) {
  player::stop();
  return true;
}

bool filelistCommand(const Words &w, std::string &error, bool &) {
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

bool recordCommand(const Words &w, std::string &error, bool &) {
  long slot, minutes;
  // Only the minutes are limited here, to one day (1440). Whether the slot exists and is free is
  // decided by player::record(), which fills in its own error.
  if (!number(w[1], slot) || !number(w[3], minutes) || minutes < 1 || minutes > 24 * 60) {
    error = "record: SLOT PATH MINUTES";
    return false;
  }
  if (!diskPath(w[2], error)) return false;
  return player::record((int)slot, w[2], (int)minutes, error);
}

bool recordStopCommand(const Words &w, std::string &error, bool &) {
  long slot;
  // One message covers a word that is no number, a slot that does not exist and a slot that is
  // idle, since recordStop() returns false for the last two alike.
  if (!number(w[1], slot) || !player::recordStop((int)slot)) {
    error = "record-stop: slot " + w[1] + " is not recording";
    return false;
  }
  return true;
}

bool channelCommand(const Words &w, std::string &error, bool &) {
  long num;
  if (!number(w[1], num) || !TAP_Channel_Start(1, SVC_TYPE_Tv, (int)num)) {
    error = "channel: no service " + w[1];
    return false;
  }
  return true;
}

bool langCommand(const Words &w, std::string &error, bool &) {
  if (w[1] != "en" && w[1] != "de") {
    error = "lang: en or de, not " + w[1];
    return false;
  }
  rx().sysvars[SYSVAR_OsdLan] = languageValue(w[1]);
  return true;
}

bool sysvarCommand(const Words &w, std::string &error, bool &) {
  long var, value;
  if (!number(w[1], var) || !number(w[2], value)) {
    error = "sysvar: N V";
    return false;
  }
  rx().sysvars[(int)var] = (int)value;
  return true;
}

bool eventCommand(const Words &w, std::string &error, bool &) {
  long e, p1, p2;
  // The event must fit the 16 bits that deliver() takes. The parameters may be negative: -1
  // arrives as 0xFFFFFFFF.
  if (!number(w[1], e) || !number(w[2], p1) || !number(w[3], p2) || e < 0 || e > 0xFFFF) {
    error = "event: E P1 P2";
    return false;
  }
  runtime::deliver((uint16_t)e, (uint32_t)p1, (uint32_t)p2);
  // Events that the plug-in injects in answer are delivered at once, but unlike a key press no
  // idle event follows.
  runtime::deliverInjected();
  return true;
}

bool shotCommand(const Words &w, std::string &error, bool &) {
  if (!osd::writePng(w[1])) {
    error = "shot: cannot write " + w[1];
    return false;
  }
  return true;
}

bool statusCommand(const Words &w, std::string &error, bool &) {
  if (!status::write(w[1])) {
    error = "status: cannot write " + w[1];
    return false;
  }
  return true;
}

bool exitCommand(const Words &, std::string &, bool &ended) {
  // Injected events still waiting are delivered before the stop event. Setting ended then makes
  // run() leave its loop, so later lines of the script are not read.
  runtime::stop();
  ended = true;
  return true;
}

// The web remote runs only what acts on the firmware's side at once: key
// has a route of its own that keeps real time, wait and settle would hold
// the live receiver up, shot and status write files on the host, and exit
// is the remote's own stop.
const Command kCommands[] = {
    {"key", 1, 2, false, keyCommand, "key K [N]", "press key K N times (default 1)"},
    {"wait", 1, 1, false, waitCommand, "wait T", "advance T ticks (150) or seconds (1.5s)"},
    {"settle", 0, 1, false, settleCommand, "settle [T]",
     "wait in real time for the shell's background jobs (at most T s, 30)"},
    {"play", 1, 1, true, playCommand, "play PATH", "the firmware plays PATH from its file list"},
    {"stop", 0, 0, true, stopCommand, "stop", "the firmware stops the playback"},
    {"filelist", 1, 1, true, filelistCommand, "filelist open|close",
     "the firmware shows or leaves its file list"},
    {"record", 3, 3, true, recordCommand, "record SLOT PATH MINUTES",
     "slot SLOT records the current service into PATH for MINUTES"},
    {"record-stop", 1, 1, true, recordStopCommand, "record-stop SLOT", "the slot stops recording"},
    {"channel", 1, 1, true, channelCommand, "channel N", "the firmware tunes to service N"},
    {"lang", 1, 1, true, langCommand, "lang en|de", "changes the menu language"},
    {"sysvar", 2, 2, true, sysvarCommand, "sysvar N V", "sets system variable N to V"},
    {"event", 3, 3, true, eventCommand, "event E P1 P2", "sends the plug-in a raw event"},
    {"shot", 1, 1, false, shotCommand, "shot FILE", "writes the screen as PNG"},
    {"status", 1, 1, false, statusCommand, "status FILE", "writes the status JSON"},
    {"exit", 0, 0, false, exitCommand, "exit", "sends the stop event, then ends the script"},
};

}  // namespace

bool keyCode(const std::string &name, uint32_t &code) {
  // The kind of press is dropped here: "WhiteShort" and "WhiteLong" both give the plain activation
  // code, and a caller that needs the second code must use the other overload.
  Press press;
  return keyCode(name, code, press);
}

// The table is searched first, so "0" is the digit key and not a number. Other words must be
// hexadecimal codes with 0x, which count as plain presses. On failure code is left unchanged.
bool keyCode(const std::string &name, uint32_t &code, Press &press) {
  press = Press::Plain;
  for (const KeyName &k : kKeys) {
    if (name == k.name) {
      code = codeOf(k);
      press = k.press;
      return true;
    }
  }
  // Key codes fill 32 bits; a long has only 31 of them on the receiver.
  if (name.size() < 3 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X') ||
      !std::isxdigit((unsigned char)name[2]))
    return false;
  char *end = nullptr;
  // strtoull reports an overflow through errno and does not clear it on success, so an old value
  // would make a good code fail.
  errno = 0;
  unsigned long long v = std::strtoull(name.c_str(), &end, 16);
  if (errno != 0 || *end != 0 || v == 0 || v > 0xFFFFFFFFull) return false;
  code = (uint32_t)v;
  return true;
}

// Adds the flag of the press to the first code. Anything but Short is taken as Long, so callers
// must sort out Plain first, as keyCommand() does.
uint32_t followUpCode(uint32_t code, Press press) {
  return code | (press == Press::Short ? RKEY_SHORT_PRESS : RKEY_LONG_PRESS);
}

uint32_t followUpTicks(Press press) {
  return press == Press::Short ? kShortPressTicks : kLongPressTicks;
}

// Rows with a follow-up are left out, so the activation key appears once, as "White".
std::vector<NamedKey> namedKeys() {
  std::vector<NamedKey> keys;
  for (const KeyName &k : kKeys)
    if (k.press == Press::Plain) keys.push_back({k.name, codeOf(k)});
  return keys;
}

// Splits at white space; quotes count only at the start of a word. The line play "/DataFiles/My
// Film.rec" gives two words, and "" gives an empty one. On failure w keeps the words read before
// the fault.
bool words(const std::string &line, std::vector<std::string> &w, std::string &error) {
  w.clear();
  const auto space = [](char c) { return std::isspace((unsigned char)c) != 0; };
  size_t i = 0;
  while (true) {
    while (i < line.size() && space(line[i])) i++;
    if (i == line.size()) return true;
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && !space(line[i])) word += line[i++];
      w.push_back(word);
      continue;
    }
    // A quoted word: up to the next quote that no backslash escapes.
    for (i++;; i++) {
      if (i == line.size()) {
        error = "missing closing \" in " + line;
        return false;
      }
      if (line[i] == '"') break;
      // A backslash escapes only a quote or another backslash; before any other character it stays
      // in the word.
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
        i++;
      word += line[i];
    }
    i++;
    // Text right after the closing quote, as in "a"b, is refused rather than joined or split
    // silently.
    if (i < line.size() && !space(line[i])) {
      error = "a quoted word ends with its quote: " + line;
      return false;
    }
    w.push_back(word);
  }
}

std::string keyNames() {
  std::string names;
  for (const KeyName &k : kKeys) names += (names.empty() ? "" : " ") + std::string(k.name);
  return names;
}

std::string unknownKey(const std::string &name) {
  return "unknown key: " + name + " (a key is one of " + keyNames() +
         ", or a code such as 0x10025)";
}

std::string help() {
  std::string text = "script commands (one a line; \"...\" quotes an argument with spaces):\n";
  for (const Command &c : kCommands) {
    std::string line = "  " + std::string(c.usage);
    // Pads the usage to 29 columns so that the summaries line up; a longer usage still keeps one
    // space before its summary.
    line.resize(std::max<size_t>(line.size() + 1, 29), ' ');
    text += line + c.summary + "\n";
  }
  text += "key names:";
  size_t column = 9;
  for (const KeyName &k : kKeys) {
    // Counts the name with the space before it, so that a name that does not fit moves whole to
    // the next line.
    const size_t n = std::strlen(k.name) + 1;
    if (column + n > 79) {
      text += "\n ";
      column = 1;
    }
    text += " " + std::string(k.name);
    column += n;
  }
  return text + "\n  or a key code such as 0x10025\n";
}

// For callers that need no reason: the error is dropped, and a line with a missing quote yields
// the words before it.
std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> w;
  std::string error;
  words(line, w, error);
  return w;
}

// The pointer leads into the constant table, so it stays valid and the caller must not free it;
// null means an unknown name.
const Command *command(const std::string &name) {
  for (const Command &c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

bool runLine(const std::string &line, std::string &error, bool &ended) {
  Words w;
  // A comment is skipped whatever it holds, quotes too.
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return true;
  if (!words(line, w, error)) return false;
  // Catches lines of other white space, such as a lone carriage return, which the search for
  // blanks and tabs above does not skip.
  if (w.empty()) return true;
  const Command *c = command(w[0]);
  if (!c) {
    error = "unknown command: " + w[0];
    return false;
  }
  // The command's name is not counted. The handlers rely on this check when they read w[1] and
  // onwards without looking at the size.
  const size_t n = w.size() - 1;
  if (n < c->minArgs || n > c->maxArgs) {
    error = w[0] + ": wrong number of arguments";
    return false;
  }
  return c->run(w, error, ended);
}

// Stops at the first line that fails, names it on stderr and returns 2; the end of the input or an
// exit command gives 0. Reaching the end sends no stop event from here.
int run(std::istream &in, const std::string &name) {
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    // Scripts with CRLF line ends leave a carriage return that getline does not remove.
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
