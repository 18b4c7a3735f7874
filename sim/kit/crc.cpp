// The kit's CRC-32: most significant bit first, polynomial 0x04C11DB7, no
// reflection of input or result and no final inversion, so the caller
// chooses the start value and the CRC of a whole file is the CRC of its
// pieces chained.  The table is built on first use.
#include "platform/kit.h"

namespace {

dword g_table[256];
bool g_tableBuilt = false;

void buildTable() {
  for (dword i = 0; i < 256; i++) {
    dword c = i << 24;
    for (int bit = 0; bit < 8; bit++) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
    g_table[i] = c;
  }
  g_tableBuilt = true;
}

}  // namespace

extern "C" dword CRC32(dword crc, const void *data, dword length) {
  if (!g_tableBuilt) buildTable();
  const byte *p = static_cast<const byte *>(data);
  if (!p) return crc;
  for (dword i = 0; i < length; i++) crc = crc << 8 ^ g_table[(crc >> 24 ^ p[i]) & 0xFF];
  return crc;
}
