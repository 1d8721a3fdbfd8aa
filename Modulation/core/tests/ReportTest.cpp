// The saved report against golden text for a fixed time and rows, with the global index
// as the frame shows it (also empty, before the first refresh); the histogram heading.

#include "Modulation/core/ModulationReport.h"

#include <gtest/gtest.h>

namespace modulation {
namespace {

std::tm March7() {
  std::tm t{};
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 3;
  return t;
}

const char kHeader[] =
    "*Spike Modulation\n"
    "*\n"
    "*  7 March 2024      9:05:03\n"
    "*\n";
const char kColumns[] =
    "*             Chan\t  Unit\tMod Index\n"
    "******************\t******\t*********\n";

TEST(ModulationReport, GoldenTextWithRowsInListOrder) {
  const std::vector<IndexRow> rows = {{"elec1", 1, 1.3333}, {"a-very-long-label", 5, 124500.5}, {"", 0, 0}};
  EXPECT_EQ(ModulationReportText(March7(), "0.67", rows),
            std::string(kHeader) + "*Global Index =\t0.67\n*\n" + kColumns +
                "             elec1\t     1\t   1.33\n"
                " a-very-long-label\t     5\t124500.50\n"
                "                  \t     0\t   0.00\n");
}

TEST(ModulationReport, AnEmptyIndexCounterIsRepeatedAsItIs) {
  EXPECT_EQ(ModulationReportText(March7(), "", {}), std::string(kHeader) + "*Global Index =\t\n*\n" + kColumns);
}

TEST(ModulationReport, HeadingAndMeanIndex) {
  Settings settings;
  EXPECT_EQ(HistogramHeading(settings, 50, false), "Modulation:  0 to 50 Hz in 10 Bins - sample size of 50 ms");
  settings.lowHz = 10, settings.highHz = 12, settings.bins = 500;
  EXPECT_EQ(HistogramHeading(settings, 200, true), "Modulation:  10 to 12 Hz in 500 Bins - window size of 200 ms");
  EXPECT_FALSE(MeanIndex({}));
  EXPECT_DOUBLE_EQ(*MeanIndex({0, 1.5, 3}), 1.5);
}

}  // namespace
}  // namespace modulation
