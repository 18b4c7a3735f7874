// The firmware's system side, one family of platform operations a file:
//   sim/clock.cpp     the clock and the calendar;
//   sim/sysstate.cpp  system variables, the firmware's state, services;
//   sim/memory.cpp    memory and formatting;
//   sim/events.cpp    injected events, the plug-in's end, events to other
//                     plug-ins, the kit's key translation;
//   sim/symbols.cpp   firmware symbols by name, the media player's folders;
//   sim/facts.cpp     the kit's facts about the receiver (model, slots,
//                     PIN), the tuner, switching off, the network log.
// What the rest of the simulator needs of them is declared here.
#pragma once

#include <ctime>
#include <string>

#include "platform/kit.h"

namespace sim::firmware {

// Each part forgets its state; reset() is all of them (sim::reset calls it).
void resetClock();
void resetEvents();
void resetSymbols();
inline void reset() {
  resetClock();
  resetEvents();
  resetSymbols();
}

// Local time at tick 0; by default the host's time when the simulator
// started.  Scripts that need a fixed date set it.
void setEpoch(time_t t);
time_t now();

// The handler the plug-in gave to KeyTranslate, or nullptr.
TapEventHandler translatedHandler();

// Disk folder the firmware's media player was last pointed at.
std::string workFolder();

}  // namespace sim::firmware
