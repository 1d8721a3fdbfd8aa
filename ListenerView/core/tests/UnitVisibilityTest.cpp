// Which units the analysis programs list, on a made-up configuration; the saved
// reports' date lines and text files.

#include "ListenerView/core/ListenerReports.h"
#include "ListenerView/core/UnitVisibility.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace listener {
namespace {

// Channel 1: spikes, unit 2 defined; channel 2: analog input without spike extraction;
// channel 3: digital input; channel 4: in n-trode 7, whose feature space 5 defines unit 4.
struct FakeConfig : IUnitConfig {
  bool SpikeExtraction(uint32_t c) const override { return c == 1 || c == 4; }
  bool UnitDefined(uint32_t c, uint32_t u) const override { return c == 1 && u == 2; }
  // Channels 1 and 4 are analog inputs that also extract spikes, so both rules apply to them.
  bool AnalogInput(uint32_t c) const override { return c == 1 || c == 2 || c == 4; }
  uint32_t NTrodeGroup(uint32_t c) const override { return c == 4 ? 7 : 0; }
  bool NTrodeUnitValid(uint32_t n, uint32_t space, uint32_t u) const override { return n == 7 && space == 5 && u == 4; }
};

// Writes each shown unit as channel.unit and a space, by channel and then unit, so one string
// comparison checks all 24 decisions.
std::string Shown(const UnitListOptions& options) {
  FakeConfig config;
  std::string shown;
  for (uint32_t c = 1; c <= 4; ++c)
    for (uint32_t u = 0; u < kUnitsPerChannel; ++u)
      if (IsUnitShown(c, u, options, config)) shown += std::to_string(c) + "." + std::to_string(u) + " ";
  return shown;
}

TEST(UnitVisibility, DefinedUnitsUnclassifiedSpikesAllUnitsAndNTrodeUnits) {
  // Channel 4 extracts spikes but defines no unit itself; 4.4 comes from its n-trode, and only
  // from the last feature space tried.
  EXPECT_EQ(Shown({}), "1.2 4.4 ");
  // There is no 2.0, since unclassified spikes need spike extraction.
  EXPECT_EQ(Shown({false, true}), "1.0 1.2 4.0 4.4 ");
  // Channel 3 stays out because it is not an analog input.
  EXPECT_EQ(Shown({true, false}), "1.0 1.1 1.2 1.3 1.4 1.5 2.0 2.1 2.2 2.3 2.4 2.5 4.0 4.1 4.2 4.3 4.4 4.5 ");
}

TEST(ListenerReports, DateLinesAndWholeTextFiles) {
  std::tm t{};
  // The year counts from 1900 and the month from 0, so 124 and 2 mean March 2024.
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 3;
  // Day and hour are padded with a space, minutes and seconds with a zero.
  EXPECT_EQ(ReportDateLines(t), "*  7 March 2024      9:05:03\n*\n");
  t.tm_mon = 11, t.tm_mday = 31, t.tm_hour = 23;
  EXPECT_EQ(ReportDateLines(t), "* 31 December 2024     23:05:03\n*\n");

  platform::testing::TestEnvironment env;
  const std::string path = env.folder() + "/report.txt";
  ASSERT_TRUE(WriteTextFile(path, "first\n"));
  // The third argument makes the write append, so the first line survives.
  ASSERT_TRUE(WriteTextFile(path, "second\n", true));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "first\nsecond\n");
  // A missing folder is reported as failure and not created.
  EXPECT_FALSE(WriteTextFile(env.folder() + "/no/such/folder/report.txt", "x"));
}

}  // namespace
}  // namespace listener
