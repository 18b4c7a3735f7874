// Events the plug-in raises: keys and events it injects for itself, its
// own end, events to other plug-ins, and the kit's key translation, whose
// handler the event loop (sim/runtime.cpp) then calls instead of the
// plug-in's own.
#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/firmware.h"

using sim::rx;

namespace sim::firmware {

namespace {
TapEventHandler g_translated = nullptr;  // the handler given to KeyTranslate
}  // namespace

void resetEvents() { g_translated = nullptr; }

TapEventHandler translatedHandler() { return g_translated; }

}  // namespace sim::firmware

extern "C" {

int TAP_GenerateEvent(word event, dword param1, dword param2) {
  rx().injected.push_back({event, param1, param2});
  if (event == EVT_KEY) rx().injectedKeys.push_back(param1);
  return 1;
}

void TAP_Exit(void) { rx().exitRequested = true; }

int HDD_TAP_SendEvent(dword tapID, int allowParamInterception, word event, dword param1,
                      dword param2) {
  (void)allowParamInterception;
  rx().sentEvents.push_back({tapID, event, param1, param2});
  // No other plug-in runs on the simulated receiver.
  return 0;
}

void KeyTranslate(int enable, TapEventHandler handler) {
  rx().keyTranslate = enable != 0;
  sim::firmware::g_translated = enable ? handler : nullptr;
}

}  // extern "C"
