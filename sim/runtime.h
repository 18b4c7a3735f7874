// Loading the plug-in and handing it events, as the firmware's plug-in
// loader and event loop do.
#pragma once

#include <cstdint>
#include <string>

namespace sim::runtime {

// Checks the file's identity, machine and word size (sim/tapfile.h), then
// opens the shared object and resolves TAP_Main and TAP_EventHandler; the
// plug-in's own references to platform symbols are resolved from this
// program.  false with a reason when it cannot be loaded.
bool load(const std::string &path, std::string &error);

// Takes the entry points of a plug-in that another loader has put into
// memory and bound (a firmware's own, such as the tests' minimal loader):
// start(), deliver() and the rest then call them as they would a loaded
// file's.  unload() forgets them; the memory stays the other loader's.
void attach(int (*main)(void), uint32_t (*handler)(uint16_t, uint32_t, uint32_t));

// Calls TAP_Main once; its result (1 keeps the plug-in resident).
int start();

// Hands one event to the plug-in (through the kit's key translation when
// the plug-in installed it).  A key that comes back goes to the firmware.
// Nothing happens once the plug-in is no longer resident.
void deliver(uint16_t event, uint32_t p1, uint32_t p2);

// Delivers the events the plug-in injected, in order, including those that
// they inject in turn.
void deliverInjected();

// A key press: the key, the injected events, then one idle event.
void pressKey(uint32_t code);

// One tick of virtual time: the clock advances, injected events are
// delivered, then the idle event.
void tick();

// The stop event 0x900.
void stop();

// Unloads the plug-in and ends the shell sandbox.
void unload();

}  // namespace sim::runtime
