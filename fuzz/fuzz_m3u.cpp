// An M3U playlist: counted, and read into the play-all list.
#include "fuzz/harness.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  fuzz::put("/MP3Files/Fuzz.m3u", data, size);
  int valid = 0, invalid = 0;
  CountM3UListe("/MP3Files", "Fuzz.m3u", &valid, &invalid);
  ReadM3UListe("/MP3Files", "Fuzz.m3u");
  fuzz::end();
  return 0;
}
