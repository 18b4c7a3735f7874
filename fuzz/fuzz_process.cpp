// The receiver's process list as "ps" prints it, searched as the buffer
// download and the downloads into "Incoming" search it.  The first byte of
// the input chooses the pattern and the mode of the search, the rest is
// the list: one shell run and one search per input.
#include "fuzz/harness.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  fuzz::begin();
  static const char *const patterns[] = {"mnt/hd/DataFiles/Incoming/", "wget", " "};
  int choice = data[0] % 9;
  fuzz::setProcessList(data + 1, size - 1);
  int pid = 0, count = 0;
  getprocess(patterns[choice / 3], &pid, &count, choice % 3, 0);
  fuzz::end();
  return 0;
}
