// The link settings "Duplink.ini" along their whole way: read through the
// kit's INI routines, corrected and written back beside the old file.
// fuzz_farshelf reads INI text alone.
#include "fuzz/harness.h"
#include "link/link.h"
#include "platform/kit.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put(SETTINGS_FOLDER "/Duplink.ini", data, size);
  HDD_ChangeDir(SETTINGS_FOLDER);
  LoadINI();
  fuzz::end();
  return 0;
}
