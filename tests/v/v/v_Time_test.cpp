#include "v/v_Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(ElapsedMilliseconds, StartsNearZeroAndAdvancesWithFractions) {
  const double first = v::GetElapsedMilliseconds();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 5.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double later = v::GetElapsedMilliseconds();
  EXPECT_GE(later - first, 19.0);
  EXPECT_LT(later - first, 1000.0);
  double previous = later;
  bool sawFraction = false;
  for (int i = 0; i < 1000; ++i) {
    const double now = v::GetElapsedMilliseconds();
    ASSERT_GE(now, previous);
    sawFraction = sawFraction || now != static_cast<long long>(now);
    previous = now;
  }
  EXPECT_TRUE(sawFraction);
}
