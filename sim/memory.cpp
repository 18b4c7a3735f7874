// The firmware's memory and formatting operations.  Memory handed to the
// plug-in goes through sim::pluginAlloc (sim/core.h), which counts every
// request and fails them as --fail-alloc asks.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/tap.h"
#include "sim/core.h"

extern "C" {

void *TAP_MemAlloc(dword size) { return sim::pluginAlloc(size); }

int TAP_MemFree(void *addr) {
  sim::pluginFree(addr);
  return 1;
}

void TAP_MemSet(void *dest, byte value, dword count) { std::memset(dest, value, count); }

void TAP_MemCpy(void *dest, const void *src, dword count) { std::memmove(dest, src, count); }

int TAP_SPrint(char *s, dword size, const char *fmt, ...) {
  if (!s || size == 0) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(s, size, fmt, ap);
  va_end(ap);
  if (n < 0) {
    s[0] = 0;
    return 0;
  }
  return n < (int)size ? n : (int)size - 1;
}

}  // extern "C"
