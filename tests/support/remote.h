// Driving the loaded plug-in with the remote control and looking at what
// the screen shows: keys, ticks, the long press that opens the list
// window, and the regions and texts that are up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/runtime.h"
#include "sim/script.h"

namespace kltest {

inline void ticks(int n) {
  for (int i = 0; i < n; i++) sim::runtime::tick();
}

inline void keys(const std::vector<uint32_t> &k) {
  for (uint32_t key : k) sim::runtime::pressKey(key);
}

// The plain code of the activation key on the simulated model.
inline uint32_t activationKey() {
  uint32_t white = 0;
  EXPECT_TRUE(sim::script::keyCode("White", white));
  return white;
}

// The long press of the activation key, which opens the list window; keys
// are taken again a second later.
inline void openList() {
  uint32_t white = activationKey();
  sim::runtime::pressKey(white);
  ticks(sim::script::kLongPressTicks);
  sim::runtime::deliver(EVT_KEY, white | RKEY_LONG_PRESS, 0);
  ticks(102);
}

inline bool regionShown(int x, int y, int w, int h) {
  for (const sim::osd::RegionInfo &r : sim::osd::regions())
    if (r.x == x && r.y == y && r.w == w && r.h == h) return true;
  return false;
}
inline bool listShown() { return regionShown(0, 0, 720, 576); }
inline bool smallWindowShown() { return regionShown(180, 212, 360, 155); }
inline bool moveBoxShown() { return regionShown(470, 40, 200, 30); }

inline bool shows(const std::string &text) {
  for (const sim::osd::TextInfo &t : sim::osd::texts())
    if (t.text == text) return true;
  return false;
}

// The disk path of what plays; "" when nothing does.
inline std::string playing() { return sim::rx().play.mode ? sim::rx().play.path : ""; }

// Every file the player started since the receiver's log had seen
// entries, in order, restarts of the same file included.
inline std::vector<std::string> playedSince(size_t seen) {
  std::vector<std::string> out;
  for (size_t i = seen; i < sim::rx().log.size(); i++) {
    const std::string &line = sim::rx().log[i];
    if (line.rfind("play ", 0) != 0) continue;
    out.push_back(line.substr(5, line.rfind(" mode ") - 5));
  }
  return out;
}

}  // namespace kltest
