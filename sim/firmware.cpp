// The firmware's system side: clock and calendar, system variables, state,
// services, memory, formatting, events to the firmware and to other
// plug-ins, and the kit's facts about the receiver (model, slots, PIN),
// firmware symbols by name, key translation, tuner choice and switch-off.
#include "platform/firmware.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/kit.h"
#include "sim/core.h"
#include "sim/firmware.h"
#include "sim/player.h"

using sim::rx;

namespace sim::firmware {

namespace {
// The media player's folder record that "_hddDivxFolder" points to, and the
// work folder the media player starts from.
byte g_divxRecord[FOLDER_RECORD_SIZE];
byte *g_divxPointer = g_divxRecord;
std::string g_selectedFolder;  // path of the last selected folder record
std::string g_workFolder, g_savedWorkFolder;
TapEventHandler g_translated = nullptr;
time_t g_epoch = 0;  // local time at tick 0
bool g_epochSet = false;
uint32_t g_nextSysId = 0;

dword StartPlaybackMedia(const char *name, unsigned int, bool, bool) {
  if (!name || g_workFolder.empty()) return 1;
  return player::start(g_workFolder + "/" + name, PLAYMODE_MEDIA) ? 0 : 1;
}

// Folder records carry the magic word and, in the firmware's private part,
// the selected path; the simulator keeps the path beside them.
dword SelectFolder(void *record, const char *path) {
  if (!record || !path) return 1;
  uint32_t magic;
  std::memcpy(&magic, record, 4);
  if (magic != FOLDER_RECORD_MAGIC) return 1;
  std::string p = path;
  if (p.rfind("mnt/hd", 0) != 0) return 1;
  p = p.substr(6);
  if (p.empty()) p = "/";
  g_selectedFolder = p;
  return 0;
}
void SetWorkFolder(void *record) {
  if (record) g_workFolder = g_selectedFolder;
}
void SaveWorkFolder() { g_savedWorkFolder = g_workFolder; }
void RestoreWorkFolder() { g_workFolder = g_savedWorkFolder; }

struct Symbol {
  const char *name;
  void *address;
};
}  // namespace

void reset() {
  std::memset(g_divxRecord, 0, sizeof g_divxRecord);
  g_divxPointer = g_divxRecord;
  g_selectedFolder.clear();
  g_workFolder.clear();
  g_savedWorkFolder.clear();
  g_translated = nullptr;
  if (!g_epochSet) g_epoch = std::time(nullptr);
}

void setEpoch(time_t t) {
  g_epoch = t;
  g_epochSet = true;
}

time_t now() { return g_epoch + rx().tick / 100; }

TapEventHandler translatedHandler() { return g_translated; }

std::string workFolder() { return g_workFolder; }

}  // namespace sim::firmware

using namespace sim::firmware;

extern "C" {

// ---- Clock and calendar --------------------------------------------------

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

// ---- System variables, state, services ----------------------------------

int TAP_GetSystemVar(int var) {
  auto it = rx().sysvars.find(var);
  return it == rx().sysvars.end() ? 0 : it->second;
}

int TAP_SetSystemVar(int var, int value) {
  rx().sysvars[var] = value;
  return 1;
}

int TAP_WriteSystemVar(void) { return 1; }

int TAP_GetState(dword *state, dword *subState) {
  if (state) *state = rx().state;
  if (subState) *subState = rx().subState;
  return 1;
}

int TAP_Channel_GetCurrent(int *svcType, int *svcNum) {
  const sim::Service &s = rx().services[rx().channel];
  if (svcType) *svcType = s.svcType;
  if (svcNum) *svcNum = s.svcNum;
  return 1;
}

int TAP_Channel_Start(int mainSub, int svcType, int svcNum) {
  if (mainSub != 1) return 0;
  for (size_t i = 0; i < rx().services.size(); i++) {
    if (rx().services[i].svcType == svcType && rx().services[i].svcNum == svcNum) {
      rx().channel = i;
      return 1;
    }
  }
  return 0;
}

int TAP_Channel_IsStarted(int) { return 0; }

int TAP_Channel_GetInfo(int svcType, int svcNum, TYPE_TapChInfo *info) {
  if (!info) return 0;
  for (const sim::Service &s : rx().services) {
    if (s.svcType == svcType && s.svcNum == svcNum) {
      std::memset(info, 0, sizeof *info);
      std::snprintf(info->chName, sizeof info->chName, "%s", s.name.c_str());
      info->svcNum = (word)svcNum;
      info->svcType = (byte)svcType;
      return 1;
    }
  }
  return 0;
}

// ---- Memory and formatting -------------------------------------------------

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

// ---- Events ----------------------------------------------------------------

int TAP_GenerateEvent(word event, dword param1, dword param2) {
  rx().injected.push_back({event, param1, param2});
  if (event == EVT_KEY) rx().injectedKeys.push_back(param1);
  return 1;
}

void TAP_Exit(void) { rx().exitRequested = true; }

// ---- Kit: receiver facts, symbols, keys ------------------------------------

void *TryResolve(const char *symbolName) {
  static const Symbol table[] = {
      {SYM_Appl_StartPlaybackMedia, (void *)&StartPlaybackMedia},
      {SYM_ApplHdd_SelectFolder, (void *)&SelectFolder},
      {SYM_ApplHdd_SetWorkFolder, (void *)&SetWorkFolder},
      {SYM_ApplHdd_SaveWorkFolder, (void *)&SaveWorkFolder},
      {SYM_ApplHdd_RestoreWorkFolder, (void *)&RestoreWorkFolder},
      {SYM_hddDivxFolder, (void *)&g_divxPointer},
      {SYM_tapSysOsdCtrl, (void *)&rx().osdCtrl},
  };
  if (!symbolName) return nullptr;
  for (const Symbol &s : table) {
    if (std::strcmp(s.name, symbolName) == 0) {
      // The OSD control word lives in the receiver state, which moves
      // nowhere, but look it up fresh in case the state was reset.
      if (s.address == (void *)&rx().osdCtrl) return &rx().osdCtrl;
      return s.address;
    }
  }
  return nullptr;
}

dword GetSysID(void) { return 42000 + g_nextSysId; }

const char *GetToppyString(dword sysID) {
  if (sysID != GetSysID()) return "";
  return rx().opt.model.c_str();
}

int HDD_NumberOfRECSlots(void) { return rx().opt.slots == 4 ? 4 : 2; }

word GetEEPROMPin(void) { return (word)rx().opt.pin; }

void KeyTranslate(int enable, TapEventHandler handler) {
  rx().keyTranslate = enable != 0;
  g_translated = enable ? handler : nullptr;
}

void TunerSet(byte tuner) { sim::player::setTuner(tuner); }

void Shutdown(dword code) {
  rx().shutdownCode = code;
  sim::note("receiver switched off (" + std::to_string(code) + ")");
}

int HDD_TAP_SendEvent(dword tapID, int allowParamInterception, word event, dword param1,
                      dword param2) {
  (void)allowParamInterception;
  rx().sentEvents.push_back({tapID, event, param1, param2});
  // No other plug-in runs on the simulated receiver.
  return 0;
}

void PrintNet(const char *text) {
  if (!text) return;
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  sim::note("net: " + s);
}

}  // extern "C"
