// The options file "Kinolane.ini" as a test writes it before the plug-in
// starts.
#pragma once

#include <cstring>

#include "shell/shell.h"

namespace kltest {

// The options file of a first start: the initial values that the plug-in
// writes when it finds no options file, the rest zero.
inline OptionsFile firstStartOptions() {
  OptionsFile o;
  std::memset(&o, 0, sizeof o);
  o.showfiles = 1;
  o.deletedialog = 2;
  o.forcepause = 1;
  o.klactivate = 1;
  o.klplayactivate = 1;
  o.playprogress = 3;
  o.deleteprogress = 1;
  o.style = 1;
  o.domedia = 1;
  o.mp3screensaver = 2;
  o.sortbydate = 1;
  return o;
}

}  // namespace kltest
