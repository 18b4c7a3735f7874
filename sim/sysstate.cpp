// The firmware's system variables, its state and its services: what the
// plug-in reads of the receiver's settings and of what it shows, and the
// tuning of a service.  Everything lives in the receiver state (sim/core.h);
// the script and the web remote change the same fields.
#include <cstdio>
#include <cstring>

#include "platform/tap.h"
#include "sim/core.h"

using sim::rx;

extern "C" {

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

}  // extern "C"
