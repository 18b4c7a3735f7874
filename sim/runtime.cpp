// The plug-in loader and the event loop.
#include "sim/runtime.h"

#include <dlfcn.h>

#include "platform/keys.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/firmware.h"
#include "sim/player.h"
#include "sim/shell.h"
#include "sim/tapfile.h"

using sim::rx;

namespace sim::runtime {

namespace {
void *g_handle = nullptr;
int (*g_main)(void) = nullptr;
dword (*g_handler)(word, dword, dword) = nullptr;
int g_depth = 0;  // nesting of deliver(), for events sent from inside events
}  // namespace

bool load(const std::string &path, std::string &error) {
  // Like the receiver's loader, look at the file before loading it: a file
  // for another machine or without the identity never runs any code.
  if (!tapfile::check(path, error)) return false;
  // RTLD_NOW: a platform symbol the simulator lacks fails the load here,
  // as it would on the receiver, instead of later at the first call.
  g_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_handle) {
    const char *e = ::dlerror();
    error = e ? e : "cannot open " + path;
    return false;
  }
  g_main = reinterpret_cast<int (*)(void)>(::dlsym(g_handle, "TAP_Main"));
  g_handler =
      reinterpret_cast<dword (*)(word, dword, dword)>(::dlsym(g_handle, "TAP_EventHandler"));
  if (!g_main || !g_handler) {
    error = path + " does not export TAP_Main and TAP_EventHandler";
    ::dlclose(g_handle);
    g_handle = nullptr;
    return false;
  }
  return true;
}

void attach(int (*main)(void), uint32_t (*handler)(uint16_t, uint32_t, uint32_t)) {
  g_handle = nullptr;
  g_main = main;
  g_handler = handler;
}

int start() {
  if (!g_main) return 0;
  int r = g_main();
  rx().resident = r == 1 && !rx().exitRequested;
  return r;
}

void deliver(uint16_t event, uint32_t p1, uint32_t p2) {
  // In standby the plug-in hears nothing but the firmware's stop; the power
  // key switches the receiver on.
  if (rx().shutdownCode != 0 && event != EVT_STOP) {
    if (event == EVT_KEY && p1 == RKEY_Power) player::switchOn();
    return;
  }
  if (!rx().resident || !g_handler) {
    // Without the plug-in the firmware gets every key itself.
    if (event == EVT_KEY) player::firmwareKey(p1);
    return;
  }
  TapEventHandler h = firmware::translatedHandler();
  g_depth++;
  dword r = h ? h(event, p1, p2) : g_handler(event, p1, p2);
  g_depth--;
  if (event == EVT_KEY && r != 0) {
    rx().keysToFirmware.push_back(r);
    player::firmwareKey(r);
  }
  if (rx().exitRequested && g_depth == 0) {
    rx().resident = false;
    note("the plug-in ended itself");
  }
}

void deliverInjected() {
  // An injected key may make the plug-in inject more; bound the chain so a
  // plug-in that re-injects every key cannot hang the receiver.
  for (int n = 0; !rx().injected.empty() && n < 1000; n++) {
    Event e = rx().injected.front();
    rx().injected.pop_front();
    deliver(e.event, e.p1, e.p2);
  }
}

void pressKey(uint32_t code) {
  deliver(EVT_KEY, code, 0);
  deliverInjected();
  deliver(EVT_IDLE, 0, 0);
}

void tick() {
  advanceClock(1);
  deliverInjected();
  deliver(EVT_IDLE, 0, 0);
}

void stop() {
  deliverInjected();
  deliver(EVT_STOP, 0, 0);
}

void unload() {
  shell::shutdown();
  if (g_handle) ::dlclose(g_handle);
  g_handle = nullptr;
  g_main = nullptr;
  g_handler = nullptr;
  rx().resident = false;
}

}  // namespace sim::runtime
