// The kit's CRC-32: most significant bit first, polynomial 0x04C11DB7, no
// reflection of input or result and no final inversion, so the caller
// chooses the start value and the CRC of a whole file is the CRC of its
// pieces chained.  The tables are built on first use; eight bytes at a
// time go through them at once.
#include <cstdint>
#include <cstring>

#include "platform/kit.h"

namespace {

// g_table[0] is the byte table; g_table[k] advances a byte through k more
// zero bytes, so that eight bytes go in with eight lookups.
dword g_table[8][256];
bool g_tableBuilt = false;

void buildTable() {
  for (dword i = 0; i < 256; i++) {
    dword c = i << 24;
    for (int bit = 0; bit < 8; bit++) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
    g_table[0][i] = c;
  }
  for (int k = 1; k < 8; k++)
    for (dword i = 0; i < 256; i++) {
      dword c = g_table[k - 1][i];
      g_table[k][i] = c << 8 ^ g_table[0][c >> 24];
    }
  g_tableBuilt = true;
}

// The four bytes at p as a number, the first the most significant: one
// load where the compiler sees it.
dword bigEndian(const byte *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

}  // namespace

extern "C" dword CRC32(dword crc, const void *data, dword length) {
  if (!g_tableBuilt) buildTable();
  const byte *p = static_cast<const byte *>(data);
  if (!p) return crc;
  dword i = 0;
  for (; i + 8 <= length; i += 8) {
    dword x = crc ^ bigEndian(p + i);
    dword y = bigEndian(p + i + 4);
    crc = g_table[7][x >> 24] ^ g_table[6][x >> 16 & 0xFF] ^ g_table[5][x >> 8 & 0xFF] ^
          g_table[4][x & 0xFF] ^ g_table[3][y >> 24] ^ g_table[2][y >> 16 & 0xFF] ^
          g_table[1][y >> 8 & 0xFF] ^ g_table[0][y & 0xFF];
  }
  for (; i + 4 <= length; i += 4) {
    dword x = crc ^ bigEndian(p + i);
    crc = g_table[3][x >> 24] ^ g_table[2][x >> 16 & 0xFF] ^ g_table[1][x >> 8 & 0xFF] ^
          g_table[0][x & 0xFF];
  }
  for (; i < length; i++) crc = crc << 8 ^ g_table[0][(crc >> 24 ^ p[i]) & 0xFF];
  return crc;
}
