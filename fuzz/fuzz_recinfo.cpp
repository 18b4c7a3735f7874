// A recording's information file with its extended text: the texts of the
// information panel and of the extended information window, the lock flag
// and the start time.
#include "fuzz/harness.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put("/DataFiles/Fuzz.rec.inf", data, size);
  static char t[6][INFO_TEXT_SIZE];
  static char ext[EXTINFO_TEXT_SIZE];
  int minutes = 0;
  ReadInfo("/DataFiles", "Fuzz.rec", t[0], t[1], t[2], t[3], t[4], &minutes);
  ReadExtInfo("/DataFiles", "Fuzz.rec", t[0], t[1], t[2], t[3], t[4], ext);
  ReadCrypt("/DataFiles", "Fuzz.rec");
  static dword inode = 1;
  ReadFileTime("/DataFiles", "Fuzz.rec", inode++, 9024);  // a new item: read, not cached
  fuzz::end();
  return 0;
}
