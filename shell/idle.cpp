/*
** The idle event: the program's clock.
**
** The firmware sends idle events many times a second; each one runs the
** periodic work in a fixed order and never waits.  The steps belong to the
** subsystems that arm their timers; each comes here with its subsystem.
** So far: hiding the message line ten seconds after it was shown.
*/
#include "osd/osd.h"
#include "shell/shell.h"

dword IdleEvent(dword param1) {
  if (debugtick && TAP_GetTick() >= debugtick) HideLog();
  return param1;
}
