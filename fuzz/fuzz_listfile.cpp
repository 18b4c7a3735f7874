// The quick-start list file, read alone: every record looked up on the
// disk (moved items searched for), the file rewritten when something moved
// or vanished, and what the window and the resume jumps compute from the
// blocks of every record (the percentage, the resume target), without
// drawing.  Those are computed from the records as the file holds them,
// whether or not their files exist, so that an input keeps its meaning on
// another copy of the disk.  Then the same bytes are read again as the
// peer's list beside our own.  fuzz_listwindow takes the same input through
// the window and a start.
#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.h"
#include "fuzz/harness.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"

namespace {

// What the list window and the resume jumps make of record e.
void computeFrom(const ListEntry &e) {
  // The window's line of the record carries its blocks.
  ListLine line;
  std::memset(&line, 0, sizeof line);
  line.resumeBlock = e.resumeBlock;
  line.totalBlocks = e.totalBlocks;
  int p = Percentage(&line);
  fuzz::expect(p == NEVER_PLAYED || (p >= 0 && p <= 100), "a percentage of 0 to 100");
  for (int kind : {e.kind, (int)PLAYMODE_PLAYING, (int)PLAYMODE_MEDIA})
    for (int recording = 0; recording <= 1; recording++) {
      dword target = 0;
      if (ResumeTarget(kind, e.resumeBlock, e.totalBlocks, recording, &target))
        fuzz::expect(target >= 1 && target <= (dword)e.totalBlocks,
                     "a resume target inside the item");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  size = fuzz::putListFile(data, size);
  ReadListe();
  for (size_t at = 0; at < size; at += sizeof(ListEntry)) {
    ListEntry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(&e, data + at, std::min(size - at, sizeof e));
    computeFrom(e);
  }
  // The same bytes as the peer's list, fetched beside our own (the shell
  // of the harness reports every fetch as done).
  fuzz::put(EXTERNAL_FOLDER "/" LIST_FILE, data, size);
  continueon = 1;
  connected = 1;
  NotePeerConnected(1);
  strcpy(ipaddress, "127.0.0.1");
  ReadQuickStartList();
  continueon = 0;
  connected = 0;
  NotePeerConnected(0);
  ipaddress[0] = 0;
  ListEntry first;
  std::memset(&first, 0, sizeof first);
  std::memcpy(&first, data, std::min(size, sizeof first));
  int resumeBlock = 0, totalBlocks = 0;
  if (FindResume(first.inode, first.size, &resumeBlock, &totalBlocks)) {
    dword target;
    ResumeTarget(PLAYMODE_MEDIA, resumeBlock, totalBlocks, 0, &target);
  }
  fuzz::end();
  return 0;
}
