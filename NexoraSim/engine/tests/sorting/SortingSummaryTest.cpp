// The summary text and the log line at a fixed time, and the unit count of a real instance.
#include "NexoraSim/engine/SortingSummary.h"

#include <gtest/gtest.h>

#include "instlib/qzBuffers.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzPacket.h"
#include "instlib/testing/TestInstance.h"

namespace {

using namespace nexora;

std::tm FixedTime() {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 126 and 2 have to print as 2026 and 03.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

TEST(SortingSummary, TextsForEachOutcome) {
  const struct {
    int outcome;
    const char* statusLine;
    const char* event;
  } cases[] = {
      {0, "  Spike Sorting completed normally\r\n", "Spike Sorting completed normally!\r\n"},
      {1, "  Spike Sorting was locked\r\n", "Spike Sorting was locked!\r\n"},
      {2, "  Spike Sort AND Unit Stats Locked\r\n", "Spike Sort 'AND' Unit Stats were locked!\r\n"},
      {3, "  Spike Sorting was loaded from a previously saved model\r\n", "Spike Sorting loaded from previous model!\r\n"},
      {4, "", nullptr},
  };
  // 40 units on 32 channels give the 1.25 in the last line. Outcome 4 has no text of its own: the
  // summary leaves out the status line but keeps the rest, and the log line is empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    EXPECT_EQ(SortingSummaryText(c.outcome, FixedTime(), 32, 40),
              std::string("Auto Spike Sorting Summary\r\n"
                          "  Auto spike sorting was last run 03/07/2026 at 09:05:03\r\n") +
                  c.statusLine + "  32 Channels Sorted into an average 1.25 Units");
    EXPECT_EQ(SortingEventLine(c.outcome, FixedTime()),
              c.event ? std::string("03/07/2026\t09:05:03\tNexora: Auto Spike Sorting initiated calculations!\t") +
                            c.event
                      : std::string());
  }
  // No front-end channel: an average of nothing is 0.
  const std::string none = SortingSummaryText(0, FixedTime(), 0, 0);
  // Comparing from the last "  0 Channels" to the end checks that nothing follows the average. If
  // the phrase were missing, substr would throw and the test would fail.
  EXPECT_EQ(none.substr(none.rfind("  0 Channels")), "  0 Channels Sorted into an average 0.00 Units");
}

TEST(SortingSummary, UnitsDefinedOnTheFrontEndChannelsAreCounted) {
  instlib::testing::TestInstance instance;
  qzCFGBUFF* cfg = qzGetWritableCfgBuffer(instance.instance());
  for (uint32_t chan = 1; chan <= 3; ++chan) {
    qzPKT_CHANINFO& rec = cfg->chaninfo[chan - 1];
    rec.header.chid = qzCHID_CONFIG;
    rec.header.type = qzTYPE_CHANINFO_REPORT;
    rec.chan = chan;
    // The override numbers are filled in while valid is still 0, so a count that went by them
    // instead of by valid would come out too high.
    for (int u = 0; u < 5; ++u) rec.unitmapping[u].nOverride = static_cast<int16_t>(u);
  }
  cfg->chaninfo[0].unitmapping[0].valid = 1;
  cfg->chaninfo[0].unitmapping[3].valid = 1;
  cfg->chaninfo[1].unitmapping[4].valid = 1;
  cfg->chaninfo[2].unitmapping[1].valid = 1;  // beyond the front-end channels counted

  // Two channels hold 2 + 1 = 3 valid units; a third channel adds its one to make 4. Zero channels
  // count nothing, whatever the records hold.
  EXPECT_EQ(CountDefinedUnits(2, instance.instance()), 3u);
  EXPECT_EQ(CountDefinedUnits(3, instance.instance()), 4u);
  EXPECT_EQ(CountDefinedUnits(0, instance.instance()), 0u);
}

}  // namespace
