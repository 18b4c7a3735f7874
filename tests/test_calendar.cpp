// Modified Julian Day arithmetic of the firmware clock.
#include <gtest/gtest.h>

#include "platform/tap.h"

TEST(Calendar, KnownDays) {
  struct Case {
    int y, m, d;
    dword mjd;
    int weekDay;  // 0 Monday
  } cases[] = {
      {1858, 11, 17, 0, 2},    {1900, 3, 1, 15079, 3},   {2000, 1, 1, 51544, 5},
      {2000, 2, 29, 51603, 1}, {2012, 12, 24, 56285, 0}, {2026, 12, 22, 61396, 1},
      {2038, 1, 19, 65442, 1},
  };
  // Both directions are checked against the same table, which starts at day 0 of the count and
  // includes a 29 February.
  for (const Case &c : cases) {
    EXPECT_EQ(TAP_MakeMjd(c.y, c.m, c.d), c.mjd) << c.y << "-" << c.m << "-" << c.d;
    word y;
    byte m, d, wd;
    ASSERT_TRUE(TAP_ExtractMjd(c.mjd, &y, &m, &d, &wd));
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(wd, c.weekDay) << c.mjd;
  }
}

TEST(Calendar, EveryDayRoundTrips) {
  // The counter is a dword because a word would wrap from 0xFFFF to 0 and the loop would not end.
  for (dword mjd = 0; mjd <= 0xFFFF; mjd++) {
    word y;
    byte m, d, wd;
    TAP_ExtractMjd((word)mjd, &y, &m, &d, &wd);
    ASSERT_EQ(TAP_MakeMjd(y, m, d), mjd);
    // Day 0 is a Wednesday, 2 when Monday is 0; day 5 gives (5 + 2) % 7 = 0, a Monday.
    ASSERT_EQ(wd, (mjd + 2) % 7);
  }
}
