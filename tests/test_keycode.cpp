// Key codes written as numbers in scripts fill all 32 bits, on the 32-bit
// receiver as on the host.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/script.h"

namespace {

TEST(KeyCode, NumbersCoverAll32Bits) {
  struct Case {
    const char *text;
    bool valid;
    uint32_t code;
  } cases[] = {
      {"0x10025", true, 0x10025},
      {"0X1003c", true, 0x1003C},
      {"0x7FFFFFFF", true, 0x7FFFFFFF},
      {"0x80000000", true, 0x80000000},  // above a 32-bit long
      {"0xFFFFFFFF", true, 0xFFFFFFFF},
      {"0x100000000", false, 0},  // more than 32 bits
      {"0x0", false, 0},          // no key
      {"0x", false, 0},
      {"0x-5", false, 0},
      {"0x12g", false, 0},
      {"65573", false, 0},  // decimal codes are not key names
  };
  for (const Case &c : cases) {
    uint32_t code = 0;
    EXPECT_EQ(sim::script::keyCode(c.text, code), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
}

}  // namespace
