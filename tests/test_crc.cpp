// The kit's CRC-32: MSB first, polynomial 0x04C11DB7, no reflection, no
// final inversion, start value chosen by the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/kit.h"

namespace {

TEST(Crc32, KnownCheckValues) {
  // "123456789" is the customary check input: 0x0376E6E7 from 0xFFFFFFFF
  // (CRC-32/MPEG-2); from 0 it is the complement of the CRC-32/POSIX check
  // value 0x765E7680, which inverts its result.
  EXPECT_EQ(CRC32(0xFFFFFFFFu, "123456789", 9), 0x0376E6E7u);
  EXPECT_EQ(CRC32(0, "123456789", 9), ~0x765E7680u);
}

TEST(Crc32, PiecesChainToTheWhole) {
  std::string data;
  for (int i = 0; i < 3000; i++) data += static_cast<char>(i * 131 + (i >> 3));
  dword whole = CRC32(0xFFFFFFFFu, data.data(), static_cast<dword>(data.size()));
  dword chained = 0xFFFFFFFFu;
  for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 2 + 1) {
    size_t n = std::min(step, data.size() - at);
    chained = CRC32(chained, data.data() + at, static_cast<dword>(n));
  }
  EXPECT_EQ(chained, whole);
  EXPECT_NE(whole, CRC32(0xFFFFFFFFu, data.data(), static_cast<dword>(data.size() - 1)));
}

TEST(Crc32, NoDataKeepsTheStartValue) {
  EXPECT_EQ(CRC32(0x12345678u, "", 0), 0x12345678u);
  EXPECT_EQ(CRC32(0xCAFEBABEu, nullptr, 5), 0xCAFEBABEu);
}

}  // namespace
