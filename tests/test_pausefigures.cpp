// The pause panel's figures are computed in integer arithmetic so that the
// receiver needs no floating-point unit; they must be exactly those of the
// single-precision formulas the panel is defined by.  Reference() is that
// definition, run on this machine's floating point.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "osd/osd.h"

namespace {

struct Figures {
  std::string text;  // the percentage as the panel shows it
  int whole, bar, marker;
};

Figures Reference(dword total, dword position, int recplay, dword recorded, dword planned,
                  int four) {
  const float k = four ? 2.61f : 2.27f;
  float percent = total > 0 ? (float)position * 100 / (float)total : 0;
  float E = percent;
  Figures f = {"", 0, 0, -1};
  char text[64];
  std::snprintf(text, sizeof text, "%02.02f", percent);
  f.text = text;
  if (recplay) {
    E = planned ? (float)(recorded * 10000 / planned) / 100 : 100;
    f.whole = (int)percent;
    f.marker = (int)(E * (f.whole * k) / 100);
  }
  f.bar = (int)(E * k);
  return f;
}

Figures Integer(dword total, dword position, int recplay, dword recorded, dword planned, int four) {
  PauseFigure p;
  PauseFigures(total, position, recplay, recorded, planned, four, &p);
  char text[64];
  std::snprintf(text, sizeof text, "%llu.%02u", (unsigned long long)(p.percent100 / 100),
                (unsigned)(p.percent100 % 100));
  return {text, p.whole, p.bar, p.marker};
}

// Compares one input; true when both agree.
::testing::AssertionResult Same(dword total, dword position, int recplay, dword recorded,
                                dword planned, int four) {
  Figures r = Reference(total, position, recplay, recorded, planned, four);
  Figures i = Integer(total, position, recplay, recorded, planned, four);
  if (r.text == i.text && r.whole == i.whole && r.bar == i.bar && r.marker == i.marker)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "total " << total << " position " << position << " recplay " << recplay << " recorded "
         << recorded << " planned " << planned << " four " << four << ": float " << r.text << "/"
         << r.whole << "/" << r.bar << "/" << r.marker << ", integer " << i.text << "/" << i.whole
         << "/" << i.bar << "/" << i.marker;
}

TEST(PauseFigures, TableOfCases) {
  struct Case {
    dword total, position;
    int recplay;
    dword recorded, planned;
    const char *text;
    int bar, marker;
    const char *why;
  } cases[] = {
      {1000, 0, 0, 0, 0, "0.00", 0, -1, "start: empty bar"},
      {1000, 500, 0, 0, 0, "50.00", 113, -1, "half: 50 x 2.27 truncated"},
      {1000, 1000, 0, 0, 0, "100.00", 227, -1, "the end fills the bar"},
      {32, 1, 0, 0, 0, "3.12", 7, -1, "3.125 exactly: a tie rounds to even"},
      {32, 3, 0, 0, 0, "9.38", 21, -1, "9.375 exactly: a tie rounds to even"},
      {0, 5, 0, 0, 0, "0.00", 0, -1, "no total yet"},
      {1000, 1500, 0, 0, 0, "150.00", 340, -1, "a position past the total"},
      {0xFFFFFFFFu, 0x7FFFFFFFu, 0, 0, 0, "50.00", 113, -1, "totals above 2^24 round"},
      {16777217, 16777215, 0, 0, 0, "100.00", 226, -1, "2^24 + 1 is no single value"},
      {1000, 900, 1, 900, 1800, "90.00", 113, 102, "live: half recorded, marker at 90 %"},
      {1000, 900, 1, 900, 0, "90.00", 227, 204, "no planned length: complete so far"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(Same(c.total, c.position, c.recplay, c.recorded, c.planned, 0));
    EXPECT_TRUE(Same(c.total, c.position, c.recplay, c.recorded, c.planned, 1));
    Figures i = Integer(c.total, c.position, c.recplay, c.recorded, c.planned, 0);
    EXPECT_EQ(i.text, c.text);
    EXPECT_EQ(i.bar, c.bar);
    EXPECT_EQ(i.marker, c.marker);
  }
  EXPECT_EQ(Integer(1000, 1000, 0, 0, 0, 1).bar, 261);  // four slots: 261 pixels for 100 %
}

// Every position of every total up to a thousand blocks, and a spread
// of large values: where single precision rounds, the integer code rounds
// the same way.
TEST(PauseFigures, SameAsSinglePrecisionForEveryPosition) {
  int failures = 0;
  for (dword total = 1; total <= 1000 && failures < 10; total++)
    for (dword position = 0; position <= total + 2; position++)
      for (int four = 0; four <= 1; four++)
        if (!Same(total, position, 0, 0, 0, four)) {
          ADD_FAILURE() << Same(total, position, 0, 0, 0, four).message();
          failures++;
        }
  uint32_t x = 12345;
  for (int n = 0; n < 100000 && failures < 10; n++) {
    x = x * 1664525u + 1013904223u;
    dword total = x;
    x = x * 1664525u + 1013904223u;
    dword position = (dword)((uint64_t)x * total >> 32);
    if (!Same(total, position, 0, 0, 0, n & 1)) {
      ADD_FAILURE() << Same(total, position, 0, 0, 0, n & 1).message();
      failures++;
    }
  }
}

// The live recording: every recorded share in hundredths up to the
// planned length and a half, at every whole percentage of the pause position.
TEST(PauseFigures, SameAsSinglePrecisionForTheLiveRecording) {
  int failures = 0;
  for (dword share = 0; share <= 15000 && failures < 10; share++)
    for (dword h = 0; h <= 100; h++)
      for (int four = 0; four <= 1; four++)
        if (!Same(100, h, 1, share, 10000, four)) {
          ADD_FAILURE() << Same(100, h, 1, share, 10000, four).message();
          failures++;
        }
}

}  // namespace
