/*
** The forced pause: a pause with a still picture and a progress display
** instead of the firmware's own pause.
**
** Only its state lives here so far; the pause itself comes with the pause
** display.
*/
#include "shell/shell.h"

int CurrentState; /* 0 no playback, 1 playing, 2 paused by the firmware, 3 forced */
