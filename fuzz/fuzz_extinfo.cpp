// A recording's information file with its extended text, as the extended
// information window reads it: the short texts and the extended
// description broken into indented lines.
#include "fuzz/harness.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put("/DataFiles/Fuzz.rec.inf", data, size);
  static char t[5][INFO_TEXT_SIZE];
  static char ext[EXTINFO_TEXT_SIZE];
  ReadExtInfo("/DataFiles", "Fuzz.rec", t[0], t[1], t[2], t[3], t[4], ext);
  fuzz::end();
  return 0;
}
