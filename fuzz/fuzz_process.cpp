// The receiver's process list as "ps" prints it, searched for the buffer
// download and for the downloads into "Incoming".
#include "fuzz/harness.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::setProcessList(data, size);
  static const char *const patterns[] = {"mnt/hd/DataFiles/Incoming/", "wget", " "};
  for (const char *pattern : patterns) {
    for (int mode = 0; mode < 3; mode++) {
      int pid = 0, count = 0;
      getprocess(pattern, &pid, &count, mode, 0);
    }
  }
  fuzz::end();
  return 0;
}
