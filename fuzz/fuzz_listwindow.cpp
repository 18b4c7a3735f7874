// The quick-start list file along the whole way a user takes it: read, the
// list window drawn in the extended style with the information panel of
// the first line (its progress bar with the minutes seen), the first line
// started and its resume jump made, then one item removed.
#include <cstring>

#include "catalogue/catalogue.h"
#include "fuzz/harness.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  size = fuzz::putListFile(data, size);
  style = 1;
  playprogress = 3;
  filelistisActive = 0;
  if (ReadListe() && maxfiles > 0) {
    DisplayWindow(0);
    HideWindow();
    // A start at tick 0 would arm no resume jump, since 0 means none: the
    // receiver has been on for a moment.
    if (TAP_GetTick() == 0) sim::advanceClock(1);
    RequestStartOf(START_LINE);
    StartSequence();
    SampleEvent();
    ResumeJump();
    sim::player::stop();
    resumetick = 0;
  }
  ListEntry first;
  std::memset(&first, 0, sizeof first);
  std::memcpy(&first, data, size < sizeof first ? size : sizeof first);
  RemovefromListe(first.inode, first.size);
  fuzz::end();
  return 0;
}
