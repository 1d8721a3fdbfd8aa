/*
 * Draws 100000 numbers from three generators: equal seeds must repeat each other, and values must
 * stay within 0 to kMax.
 */
#include "NexoraSim/engine/SimRandom.h"

#include <gtest/gtest.h>

TEST(SimRandom, FifteenBitRangeRepeatableBySeed) {
  SimRandom a(7), b(7), c(8);
  int low = SimRandom::kMax, high = 0, differ = 0;
  for (int i = 0; i < 100000; ++i) {
    const int x = a.Next();
    ASSERT_EQ(x, b.Next());
    differ += x != c.Next();
    low = std::min(low, x);
    high = std::max(high, x);
  }
  EXPECT_GE(low, 0);
  EXPECT_LE(high, SimRandom::kMax);
  EXPECT_GT(high, 32000);  // the whole range is used
  EXPECT_LT(low, 700);
  // Different seeds may coincide by chance; up to 999 equal draws pass.
  EXPECT_GT(differ, 99000);
}
