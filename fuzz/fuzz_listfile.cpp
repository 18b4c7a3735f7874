// The quick-start list file: read, every record looked up on the disk
// (moved items searched for), the file rewritten, read again beside the
// same bytes as the peer's list, a resume point looked up and one item
// removed.
#include <cstring>

#include "catalogue/catalogue.h"
#include "fuzz/harness.h"
#include "link/link.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  if (size > LIST_FILE_SIZE) size = LIST_FILE_SIZE;
  fuzz::put(SETTINGS_FOLDER "/" LIST_FILE, data, size);
  showfiles = 9;  // more lines than the file holds records
  domedia = 1;    // every kind of record is shown
  NASFolder[0] = 0;
  ReadListe();
  // The same bytes as the peer's list, fetched beside our own (the shell
  // of the harness reports every fetch as done).
  fuzz::put(EXTERNAL_FOLDER "/" LIST_FILE, data, size);
  continueon = 1;
  connected = 1;
  strcpy(ipaddress, "127.0.0.1");
  ReadListe();
  continueon = 0;
  connected = 0;
  ipaddress[0] = 0;
  ListEntry first;
  std::memset(&first, 0, sizeof first);
  std::memcpy(&first, data, size < sizeof first ? size : sizeof first);
  int resume = 0, total = 0;
  FindResume(first.inode, first.size, &resume, &total);
  RemovefromListe(first.inode, first.size);
  fuzz::end();
  return 0;
}
