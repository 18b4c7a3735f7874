// The receiver's 64-bit division and shifts (base/longarith.cpp).  The
// plug-in brings its own, since the receiver offers none; in the suite
// built for the receiver's CPU every 64-bit / and % and variable shift of
// the plug-in and of these tests goes through them, so the tables below
// check what the receiver runs.
#include <gtest/gtest.h>

#include <cstdint>

#include "shell/shell.h"

namespace {

// Operands through a volatile, so that the compiler cannot fold the
// operations at compile time and calls what the CPU needs.
template <class T>
T opaque(T v) {
  volatile T x = v;
  return x;
}

TEST(LongArith, UnsignedQuotientAndRemainder) {
  const struct {
    uint64_t n, d, q, r;
  } cases[] = {
      {0, 1, 0, 0},
      {7, 7, 1, 0},
      {6, 7, 0, 6},                           // divisor above the dividend
      {0xFFFFFFFFull, 0xFFFFFFFFull, 1, 0},   // both 32-bit
      {0x100000000ull, 2, 0x80000000ull, 0},  // a 33-bit dividend
      {0xFFFFFFFFFFFFFFFFull, 3, 0x5555555555555555ull, 0},
      {0xFFFFFFFFFFFFFFFFull, 10, 1844674407370955161ull, 5},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 1, 0},
      {0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull, 0, 0xFFFFFFFFFFFFFFFEull},
      {0x8000000000000000ull, 0x100000001ull, 0x7FFFFFFFull, 0x80000001ull},
      {9024ull * 6000000, 9024, 6000000, 0},  // a recording's blocks
      {5000000000ull, 1000000007ull, 4, 999999972},
      {0x123456789ABCDEFull, 0x1000000000ull, 0x123456, 0x789ABCDEFull},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " / " << c.d);
    uint64_t r = ~0ull;
    EXPECT_EQ(UDivMod64(c.n, c.d, &r), c.q);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(UDivMod64(c.n, c.d, nullptr), c.q);
    EXPECT_EQ(opaque(c.n) / opaque(c.d), c.q);
    EXPECT_EQ(opaque(c.n) % opaque(c.d), c.r);
  }
}

// Every quotient and remainder of a spread of operands satisfies
// n = q * d + r with r < d (only multiplication and comparison, which the
// CPU does itself).
TEST(LongArith, QuotientTimesDivisorPlusRemainderIsTheDividend) {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 4000; i++) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const uint64_t n = x, d = (x * 0xBF58476D1CE4E5B9ull) >> (i % 64) | 1;
    uint64_t r;
    const uint64_t q = UDivMod64(n, d, &r);
    ASSERT_LT(r, d) << n << " / " << d;
    ASSERT_EQ(q * d + r, n) << n << " / " << d;
    ASSERT_TRUE(q == 0 || q * d / q == d) << "the product must not wrap: " << n << " / " << d;
  }
}

TEST(LongArith, SignedDivisionTruncatesTowardZero) {
  const struct {
    int64_t n, d, q, r;
  } cases[] = {
      {7, 2, 3, 1},
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {-7, -2, 3, -1},
      {-6000000000ll, 7, -857142857, -1},
      {INT64_MIN, 1, INT64_MIN, 0},
      {INT64_MIN, INT64_MAX, -1, -1},
      {INT64_MAX, INT64_MIN, 0, INT64_MAX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " / " << c.d);
    EXPECT_EQ(opaque(c.n) / opaque(c.d), c.q);
    EXPECT_EQ(opaque(c.n) % opaque(c.d), c.r);
  }
}

TEST(LongArith, ShiftsByEveryCount) {
  // The single bits, made by doubling: no shift by a variable count.
  uint64_t bit[64];
  bit[0] = 1;
  for (int i = 1; i < 64; i++) bit[i] = bit[i - 1] + bit[i - 1];
  const uint64_t u = 0x8123456789ABCDEFull;
  const int64_t s = (int64_t)u;  // negative
  for (int b = 0; b < 64; b++) {
    SCOPED_TRACE(b);
    uint64_t left = 0, right = 0, arith = 0;
    for (int i = 0; i < 64; i++) {
      if (i >= b && (u & bit[i - b])) left |= bit[i];
      if (i + b < 64 && (u & bit[i + b])) right |= bit[i];
      if (i + b < 64 ? (u & bit[i + b]) != 0 : s < 0) arith |= bit[i];
    }
    EXPECT_EQ(opaque(u) << opaque(b), left);
    EXPECT_EQ(opaque(u) >> opaque(b), right);
    EXPECT_EQ((uint64_t)(opaque(s) >> opaque(b)), arith);
  }
}

}  // namespace
