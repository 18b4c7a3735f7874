// The firmware's clock and calendar: the tick counter, TAP_Delay, the
// Modified Julian Dates of the guide and the local time.
//
// Virtual time is rx().tick (sim/core.h): it advances only when the script
// waits, the web remote's loop ticks, or the plug-in delays.  The local
// time is an epoch (the host's time at start, or the one set by --time)
// plus the ticks since.
#include <ctime>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/firmware.h"

using sim::rx;

namespace sim::firmware {

namespace {
time_t g_epoch = 0;  // local time at tick 0
bool g_epochSet = false;
}  // namespace

void resetClock() {
  if (!g_epochSet) g_epoch = std::time(nullptr);
}

void setEpoch(time_t t) {
  g_epoch = t;
  g_epochSet = true;
}

time_t now() { return g_epoch + rx().tick / kTicksPerSecond; }

}  // namespace sim::firmware

using sim::firmware::now;

extern "C" {

dword TAP_GetTick(void) { return rx().tick; }

void TAP_Delay(dword ticks) { sim::advanceClock(ticks); }

dword TAP_MakeMjd(word year, byte month, byte day) {
  // Days from the civil date (proleptic Gregorian), shifted so that
  // 1858-11-17 is day 0.
  int y = year, m = month;
  y -= m <= 2;
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long days = (long)era * 146097 + doe - 719468;  // days since 1970-01-01
  return (dword)(days + 40587);
}

int TAP_ExtractMjd(word mjd, word *year, byte *month, byte *day, byte *weekDay) {
  long z = (long)mjd - 40587 + 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  if (year) *year = (word)y;
  if (month) *month = (byte)m;
  if (day) *day = (byte)d;
  // MJD 0 was a Wednesday; 0 is Monday.
  if (weekDay) *weekDay = (byte)((mjd + 2) % 7);
  return 1;
}

int TAP_GetTime(word *mjd, byte *hour, byte *min, byte *sec) {
  time_t t = now();
  struct tm lt;
  localtime_r(&t, &lt);
  if (mjd) *mjd = (word)TAP_MakeMjd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  if (hour) *hour = lt.tm_hour;
  if (min) *min = lt.tm_min;
  if (sec) *sec = lt.tm_sec;
  return 1;
}

}  // extern "C"
