#include "desktop/randomuser/MemoryTrend.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace randomuser {
namespace {

struct TrendCase {
  const char* what;
  std::vector<uint64_t> samples;
  bool rising;
  int longest;
};

// Rising at every one of the last samples is growth; a cache that levels off, or memory
// that comes back down once, is not.
TEST(RandomUserMemory, RisingAtEverySampleIsGrowth) {
  const std::vector<TrendCase> cases = {
      {"rising at each of four samples", {100, 101, 105, 106, 200}, true, 4},
      {"rising, then one sample the same", {100, 101, 105, 106, 106}, false, 3},
      {"rising, then once lower", {100, 101, 105, 106, 104}, false, 3},
      {"rising again after a dip, three times", {100, 101, 90, 91, 92, 93}, false, 3},
      {"rising again after a dip, four times", {100, 101, 90, 91, 92, 93, 94}, true, 4},
      {"flat", {100, 100, 100, 100, 100, 100}, false, 0},
      {"one sample", {100}, false, 0},
  };
  for (const TrendCase& c : cases) {
    MemoryTrend trend(4);
    for (uint64_t kilobytes : c.samples) trend.Add(kilobytes);
    EXPECT_EQ(trend.RisesAtEverySample(), c.rising) << c.what << ": " << trend.Summary();
    EXPECT_EQ(trend.LongestRise(), c.longest) << c.what;
  }
}

TEST(RandomUserMemory, ReadsAProcesssAnonymousMemory) {
  EXPECT_GT(AnonymousKilobytes(getpid()).value_or(0), 0u);
  EXPECT_FALSE(AnonymousKilobytes(-1).has_value());
}

}  // namespace
}  // namespace randomuser
