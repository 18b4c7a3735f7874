// The header of an AVI file: codec, picture size and aspect class of the
// information panel.
#include "fuzz/harness.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put("/MediaFiles/Fuzz.avi", data, size);
  static char t[5][INFO_TEXT_SIZE];
  int minutes = 0;
  ReadInfo("/MediaFiles", "Fuzz.avi", t[0], t[1], t[2], t[3], t[4], &minutes);
  fuzz::end();
  return 0;
}
