// The options file "Kinolane.ini" as a test writes it before the plug-in
// starts.
#pragma once

#include <cstring>
#include <string>

#include "shell/shell.h"
#include "support/tmpdir.h"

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

// Gives the plug-in's code in this program the options o as its start
// does: writes them to "Kinolane.ini" in settingsFolder (a host path, which
// must exist) and reads them with LoadOptions.  False when that failed.
inline bool loadOptions(const std::string &settingsFolder, const OptionsFile &o) {
  return writeFile(settingsFolder + "/Kinolane.ini", std::string((const char *)&o, sizeof o)) &&
         LoadOptions() == 1;
}

// Changes the option at byte offset of the options file to value, the
// others kept as they are: the options saved, that byte changed, the file
// read again.  False when that failed.
inline bool setOption(const std::string &settingsFolder, int offset, int8_t value) {
  if (SaveOptions() != 1) return false;
  std::string file = readFile(settingsFolder + "/Kinolane.ini");
  if (file.size() != sizeof(OptionsFile)) return false;
  file[(size_t)offset] = (char)value;
  return writeFile(settingsFolder + "/Kinolane.ini", file) && LoadOptions() == 1;
}

}  // namespace kltest
