// A small plug-in that records the events it gets, for tests of the
// simulated receiver's loader and event loop.  Key 1 injects keys 2 and 3
// and is consumed; key 2 is handed back; key 3 is consumed; key 4 ends the
// plug-in.  Every other key is handed back.
#include <cstdio>
#include <cstring>

#include "platform/kit.h"
#include "platform/tap.h"

#ifndef PROBE_MAIN_RESULT
#define PROBE_MAIN_RESULT 1
#endif

static char g_log[4096];

extern "C" const char *probe_log(void) { return g_log; }

static void note(const char *fmt, word event, dword p1) {
  size_t n = std::strlen(g_log);
  std::snprintf(g_log + n, sizeof g_log - n, fmt, event, p1);
}

extern "C" int TAP_Main(void) {
  KeyTranslate(1, TAP_EventHandler);
  return PROBE_MAIN_RESULT;
}

extern "C" dword TAP_EventHandler(word event, dword param1, dword) {
  note("%x:%x ", event, param1);
  if (event != EVT_KEY) return param1;
  switch (param1) {
    case 0x10001:
      TAP_GenerateEvent(EVT_KEY, 0x10002, 0x10002);
      TAP_GenerateEvent(EVT_KEY, 0x10003, 0x10003);
      return 0;
    case 0x10003:
      return 0;
    case 0x10004:
      TAP_Exit();
      return 0;
    default:
      return param1;
  }
}
