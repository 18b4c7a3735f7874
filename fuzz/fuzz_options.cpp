// The options file: read, then the quick-start list window and the
// settings page drawn with what it holds.
#include "catalogue/catalogue.h"
#include "fuzz/harness.h"
#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put(SETTINGS_FOLDER "/Kinolane.ini", data, size);
  if (LoadOptions()) {
    SetActivationKeys();
    ReadListe();
    DisplayWindow(0);
    menuisActive = 1;
    DisplayWindow(0);
    HideWindow();
  }
  fuzz::end();
  return 0;
}
