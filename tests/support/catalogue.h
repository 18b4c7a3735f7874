// The catalogue code called directly: a fixture with the options its
// cases assume, and the catalogue tables of the plug-in as text, for
// comparing walks and loaded indexes.
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "osd/osd.h"
#include "shell/shell.h"
#include "sim/disk.h"
#include "support/listfile.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace kltest {

// The path of folder f of the catalogue.
inline std::string catalogueFolder(int f) {
  char path[FILELIST_PATH_SIZE];
  return CatalogueFolder(f, path);
}

// The records of FileinList in use as "folder/name" (folders end in "/").
inline std::vector<std::string> catalogue() {
  std::vector<std::string> out;
  for (int i = 0; i < fccount; i++) {
    const FileEntry &r = FileinList[i];
    out.push_back(catalogueFolder(r.folderIndex) + "/" + r.name +
                  (r.kind == ENTRY_FOLDER ? "/" : ""));
  }
  return out;
}

// The checksum of the catalogue published last, as a peer reads it from
// the settings folder; 0 when none is there.
inline dword publishedChecksum() {
  std::string b = readFile(sim::hostPath(SETTINGS_FOLDER "/" CHECKSUM_FILE));
  if (b.size() != CHECKSUM_FILE_SIZE) return 0;
  dword c = 0;
  for (int i = CHECKSUM_FILE_SIZE - 1; i >= 0; i--) c = c << 8 | (unsigned char)b[i];
  return c;
}

// A receiver on a fresh disk whose catalogue code the cases call directly,
// with no log, English texts, fourrecs off and the lines of a folder view
// of the recordings; folder listings are back in the disk's
// own order after each case.
class CatalogueTest : public ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    debug = 0;
    lang = 0;
    fourrecs = 0;
    filelistisActive = 1;
  }
  void TearDown() override { sim::disk::setOrder({}); }

  // The settings folder with a quick-start list of empty records.
  void makeEmptyList() {
    makeSettings();
    ASSERT_TRUE(writeListFile(settings(), {}));
  }
};

}  // namespace kltest
