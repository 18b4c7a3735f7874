// The ID3 tag of a music file: the input is the start of the file, which
// is padded with zeros to the length the reader needs.
#include <string>

#include "fuzz/harness.h"
#include "media/media.h"

#define TAG_BLOCK 30000 /* bytes the reader looks at; a file must be longer */

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::begin();
  std::string file(reinterpret_cast<const char *>(data), size);
  if (file.size() <= TAG_BLOCK) file.resize(TAG_BLOCK + 1, '\0');
  fuzz::put("/MP3Files/Fuzz.mp3", file);
  static char t[5][INFO_TEXT_SIZE];
  ReadID3Tag("/MP3Files", "Fuzz.mp3", t[0], t[1], t[2], t[3], t[4]);
  fuzz::end();
  return 0;
}
