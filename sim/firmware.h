// The firmware's system side (sim/firmware.cpp): calendar epoch, the key
// translation handler the kit installed, the media player's work folder.
#pragma once

#include <ctime>
#include <string>

#include "platform/kit.h"

namespace sim::firmware {

void reset();

// Local time at tick 0; by default the host's time when the simulator
// started.  Scripts that need a fixed date set it.
void setEpoch(time_t t);
time_t now();

// The handler the plug-in gave to KeyTranslate, or nullptr.
TapEventHandler translatedHandler();

// Disk folder the firmware's media player was last pointed at.
std::string workFolder();

}  // namespace sim::firmware
