// The network disk's "Farshelf.ini": INI text read through the kit's INI
// routines and its folder name taken, nothing written.
#include "fuzz/harness.h"
#include "link/link.h"
#include "platform/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put("/ProgramFiles/Settings/Farshelf/Farshelf.ini", data, size);
  if (HDD_ChangeDir("/ProgramFiles/Settings/Farshelf")) LoadNAS();
  fuzz::end();
  return 0;
}
