// A recording's information file, as the folder views and the panel read
// it: the texts of the information panel, the lock flag and the start
// time.  fuzz_extinfo reads the extended text of the same files.
#include "fuzz/harness.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put("/DataFiles/Fuzz.rec.inf", data, size);
  static char t[5][INFO_TEXT_SIZE];
  int minutes = 0;
  ReadInfo("/DataFiles", "Fuzz.rec", t[0], t[1], t[2], t[3], t[4], &minutes);
  ReadCrypt("/DataFiles", "Fuzz.rec");
  static dword inode = 1;
  ReadFileTime("/DataFiles", "Fuzz.rec", inode++, 9024);  // a new item: read, not cached
  fuzz::end();
  return 0;
}
