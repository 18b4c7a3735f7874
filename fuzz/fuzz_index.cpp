// The peer's catalogue as it arrives: the first four bytes of the input are
// the checksum file, the rest the index.  It is fetched (the shell's wget
// leaves the files as they are), loaded, and its "/DataFiles" shown as the
// peer's folder view.
#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.h"
#include "fuzz/harness.h"
#include "link/link.h"
#include "osd/osd.h"
#include "shell/shell.h"

#define EXTERNAL SETTINGS_FOLDER "/External/"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  size_t crc = std::min<size_t>(size, 4);
  fuzz::put(EXTERNAL "DataFiles.crc", data, crc);
  fuzz::put(EXTERNAL "DataFiles.idx", data + crc, size - crc);
  std::strcpy(ipaddress, "127.0.0.1");
  ForgetPeerCatalogue();
  TMSGet(ipaddress);  // the caller fetches, the catalogue loads the copy
  FilesToArray(AREA_PEER, "");
  filelistisActive = AREA_PEER;
  ReadFileListe("/DataFiles");
  fuzz::end();
  return 0;
}
