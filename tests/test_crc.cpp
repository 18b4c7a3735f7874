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

TEST(Crc32, EveryLengthAndAlignmentAgreesWithTheBitwiseDefinition) {
  auto bitwise = [](dword crc, const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; i++) {
      crc ^= (dword)p[i] << 24;
      for (int bit = 0; bit < 8; bit++) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
  };
  std::string data;
  for (int i = 0; i < 1031; i++) data += static_cast<char>(i * 7 + (i >> 2) * 29);
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data.data());
  for (size_t at : {0, 1, 2, 3})
    for (size_t n : {0, 1, 3, 4, 5, 7, 8, 9, 12, 13, 16, 255, 1024}) {
      EXPECT_EQ(CRC32(0xFFFFFFFFu, bytes + at, (dword)n), bitwise(0xFFFFFFFFu, bytes + at, n))
          << "at " << at << ", " << n << " bytes";
      EXPECT_EQ(CRC32(0x1234ABCDu, bytes + at, (dword)n), bitwise(0x1234ABCDu, bytes + at, n));
    }
}

TEST(Crc32, NoDataKeepsTheStartValue) {
  EXPECT_EQ(CRC32(0x12345678u, "", 0), 0x12345678u);
  EXPECT_EQ(CRC32(0xCAFEBABEu, nullptr, 5), 0xCAFEBABEu);
}

}  // namespace
