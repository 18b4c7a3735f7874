// Common ground of the fuzz targets: one simulated receiver per process on
// a copy of the demo disk, a receiver's shell that runs nothing, and the
// checks every input ends with.
//
// Each target defines LLVMFuzzerTestOneInput and calls fuzz::begin() at its
// start and fuzz::end() at its end; the disk, the platform and the
// plug-in's globals stay from one input to the next, as they do on the
// receiver from one event to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "shell/shell.h"

namespace fuzz {

// The receiver, made on first use: on the disk folder that the environment
// variable KINOLANE_FUZZ_DISK names, else on the demo disk written to a
// fresh folder under $TMPDIR (removed at exit).
void setUp();

// Makes the receiver anew on the disk folder dir, writing the demo disk
// there when dir does not exist yet.
void useDisk(const std::string &dir);

// Host path of a disk path ("/DataFiles/a.rec").
std::string host(const std::string &diskPath);

// Writes data as the whole content of the file at diskPath; aborts when it
// cannot, since every later result would be meaningless.
void put(const std::string &diskPath, const uint8_t *data, size_t size);
void put(const std::string &diskPath, const std::string &text);

// What the shell's "ps" prints from now on.
void setProcessList(const uint8_t *data, size_t size);

// Aborts with what when ok is false: a result that no input may give.
void expect(bool ok, const char *what);

// Starts one input: sets the receiver up when needed, empties the
// receiver's histories (message line, log, commands) so that they do not
// grow over millions of inputs, and notes the plug-in's memory in use.
void begin();

// Ends one input: aborts when the plug-in holds more memory blocks than at
// begin(), the one fault AddressSanitizer cannot see because the
// simulator's allocations are all alive until the end.
void end();

// Writes data, cut to 144000 bytes, as the quick-start list file, and sets
// the options so that every record it holds may be shown (showfiles 9,
// domedia 1, no NAS folder).  Returns the bytes written.  Inline: it calls
// and sets the plug-in's own, which the targets link and this library does
// not.
inline size_t putListFile(const uint8_t *data, size_t size) {
  if (size > LIST_FILE_SIZE) size = LIST_FILE_SIZE;
  put(SETTINGS_FOLDER "/" LIST_FILE, data, size);
  // More lines than the file holds records: showfiles 9 in the options
  // file, the other options as they are, read once as at a start.
  static bool longList = false;
  if (!longList) {
    OptionsFile o;
    std::string ini = host(SETTINGS_FOLDER "/Kinolane.ini");
    std::FILE *f = SaveOptions() ? std::fopen(ini.c_str(), "rb") : nullptr;
    bool read = f && std::fread(&o, sizeof o, 1, f) == 1;
    if (f) std::fclose(f);
    o.showfiles = 9;
    if (read) put(SETTINGS_FOLDER "/Kinolane.ini", (const uint8_t *)&o, sizeof o);
    expect(read && LoadOptions() == 1 && QuickStartLength() == 100, "options with showfiles 9");
    longList = true;
  }
  domedia = 1;  // every kind of record is shown
  NASFolder[0] = 0;
  return size;
}

}  // namespace fuzz
