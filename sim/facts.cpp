// The kit's facts about the receiver and its few direct controls: the
// system id and model name, the recording slots, the parental PIN, the
// tuner of the next recording, switching off, and the network log line.
// The facts come from the command line's options (sim::Options).
#include <string>

#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/player.h"

using sim::rx;

namespace {
constexpr dword kSysId = 42000;  // the system id GetToppyString names
}  // namespace

extern "C" {

dword GetSysID(void) { return kSysId; }

const char *GetToppyString(dword sysID) {
  if (sysID != GetSysID()) return "";
  return rx().opt.model.c_str();
}

int HDD_NumberOfRECSlots(void) { return rx().opt.slots == 4 ? 4 : 2; }

word GetEEPROMPin(void) { return (word)rx().opt.pin; }

void TunerSet(byte tuner) { sim::player::setTuner(tuner); }

void Shutdown(dword code) { sim::player::switchOff(code); }

void PrintNet(const char *text) {
  if (!text) return;
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  sim::note("net: " + s);
}

}  // extern "C"
