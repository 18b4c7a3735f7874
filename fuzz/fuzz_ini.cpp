// The link settings "Duplink.ini" (read, corrected and written back) and
// the network disk's "Farshelf.ini", both through the kit's INI routines.
#include "fuzz/harness.h"
#include "link/link.h"
#include "platform/kit.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put(SETTINGS_FOLDER "/Duplink.ini", data, size);
  HDD_ChangeDir(SETTINGS_FOLDER);
  LoadINI();
  fuzz::put("/ProgramFiles/Settings/Farshelf/Farshelf.ini", data, size);
  if (HDD_ChangeDir("/ProgramFiles/Settings/Farshelf")) LoadNAS();
  fuzz::end();
  return 0;
}
