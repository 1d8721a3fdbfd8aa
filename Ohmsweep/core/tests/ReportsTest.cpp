// What a run leaves behind as text: the CSV run record, the summary, log lines, the
// archive path, and the stored array information.

#include "Ohmsweep/core/ArrayInfo.h"
#include "Ohmsweep/core/Reports.h"
#include "Ohmsweep/core/RunSession.h"

#include <gtest/gtest.h>

namespace ohmsweep {
namespace {

// Compares the text a run leaves with literal expected strings, line ends included, so a change of
// wording or spacing fails here. When() supplies one fixed time for the stamped texts, and
// Channels() builds the channel lists that CountOutOfRange turns into the counts SummaryText
// prints. The array tests feed each merged string into the next merge, so the order of those calls
// matters. The last test checks how the program's arguments are read.
std::tm When() {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 11 is the 12 in 12/03/2026.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 3;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  return t;
}

TEST(OhmsweepReports, CsvHeaderAndRecordQuoteWhatWouldShiftTheColumns) {
  EXPECT_EQ(CsvHeader(3), "Run Date,Serial Num,Implant Date,Sterilization,Comment,Chan1,Chan2,Chan3\n");
  EXPECT_EQ(CsvRecord(When(), {"A-12", "3/1/2026", "EtO", "fine"}, {"250 kOhm", "<= 15kOhm"}),
            "12/03/2026 14:07:09,A-12,3/1/2026,EtO,fine,250 kOhm,<= 15kOhm\n");
  // The comma, quotes and line break in the comment would each upset a reader, so the field is
  // wrapped in quotes and its inner quotes are doubled. The tab in the channel text needs no
  // quoting.
  const std::string quoted = CsvRecord(When(), {"A", "", "", "left, then \"right\"\nmore"}, {"23.00 uV\t161 kOhm"});
  EXPECT_EQ(quoted, "12/03/2026 14:07:09,A,,,\"left, then \"\"right\"\"\nmore\",23.00 uV\t161 kOhm\n");
  // Five fixed headings and 96 channels make 101 columns; an empty text has 0 columns, not one
  // empty one.
  EXPECT_EQ(CsvColumnCount(CsvHeader(96)), 101u);
  EXPECT_EQ(CsvColumnCount(""), 0u);
}

// Both ends are included: Channels(1, 96) gives 96 channels.
std::vector<uint32_t> Channels(uint32_t first, uint32_t last) {
  std::vector<uint32_t> channels;
  for (uint32_t c = first; c <= last; ++c) channels.push_back(c);
  return channels;
}

TEST(OhmsweepReports, SummaryCountsOutOfRangeAndNeverDividesByZero) {
  std::vector<double> z(96, 100.0);
  // Channel numbers start at 1 and the vector at 0, so this is channel 4. With z[5] it makes the
  // two below 50; z[6] is the one above 800.
  z[3] = 10.0;
  z[4] = 50.0;  // at the minimum: in range
  z[5] = 0.1;
  z[6] = 801.0;
  z[7] = 800.0;  // at the maximum: in range
  const RangeCount count = CountOutOfRange(Channels(1, 96), z, 50.0, 800.0);
  EXPECT_EQ(count.below, 2u);
  EXPECT_EQ(count.above, 1u);
  EXPECT_TRUE(count.notMeasured.empty());
  // 3 of 96 is exactly 3.125%, and the expected text rounds that half up. Formatting that rounds
  // halves to even would print 3.12 and fail.
  EXPECT_EQ(SummaryText(When(), count),
            "Impedance Summary\r\n  The Impedance tool was last run 12/03/2026 at 14:07:09\r\n  Of the 96 channels "
            "tested, 2 are below expected and 1 are above expected which is 3.13% out of range.");
  // An empty count has 0 tested channels, so the text leaves out the percentage, which would
  // divide by that 0.
  EXPECT_EQ(SummaryText(When(), {}),
            "Impedance Summary\r\n  The Impedance tool was last run 12/03/2026 at 14:07:09\r\n  No channels were tested.");
  EXPECT_EQ(NotMeasuredSummaryText(When(), "the test was cancelled"),
            "Impedance Summary\r\n  The Impedance tool was last run 12/03/2026 at 14:07:09\r\n  No impedances were "
            "measured: the test was cancelled.");
}

// A channel without a value is neither tested nor below the minimum: the summary names
// it, so a run that could not measure every channel never passes for one that did.
TEST(OhmsweepReports, ChannelsWithoutAValueAreNamedNotCountedBelow) {
  std::vector<double> z(512, 100.0);
  // 0.0 stands for a channel without a value. Channels 273 to 512 are 240 of them and channel 5,
  // set next, is one more: 241 not measured and 512 - 241 = 271 tested. Only channel 10, at 10.0,
  // is below 15, and 1 of 271 prints as 0.37%.
  for (uint32_t c = 273; c <= 512; ++c) z[c - 1] = 0.0;
  z[4] = 0.0;
  z[9] = 10.0;
  const RangeCount count = CountOutOfRange(Channels(1, 512), z, 15.0, 800.0);
  EXPECT_EQ(count.tested, 271u);
  EXPECT_EQ(count.below, 1u);
  EXPECT_EQ(count.notMeasured.size(), 241u);
  EXPECT_EQ(SummaryText(When(), count),
            "Impedance Summary\r\n  The Impedance tool was last run 12/03/2026 at 14:07:09\r\n  Of the 271 channels "
            "tested, 1 are below expected and 0 are above expected which is 0.37% out of range.\r\n  241 channels were "
            "not measured: 5, 273-512.");
  const RangeCount none = CountOutOfRange({7, 8, 9}, {0.0, 0.0, 0.0}, 15.0, 800.0);
  EXPECT_EQ(SummaryText(When(), none),
            "Impedance Summary\r\n  The Impedance tool was last run 12/03/2026 at 14:07:09\r\n  No channels were "
            "tested.\r\n  3 channels were not measured: 7-9.");
  // The 103 characters skipped are the title line (19), the last-run line (58) and "  No channels
  // were tested." (26), line ends counted. A change to any of that wording moves the offset. What
  // is left shows the singular form for one channel.
  EXPECT_EQ(SummaryText(When(), CountOutOfRange({33}, {0.0}, 15.0, 800.0)).substr(103),
            "\r\n  1 channel was not measured: 33.");

  struct Runs {
    std::vector<uint32_t> channels;
    const char* text;
  };
  // Two neighbours already form a range, a lone channel stands by itself, and an empty list gives
  // an empty text.
  for (const Runs& r : {Runs{{}, ""}, Runs{{4}, "4"}, Runs{{4, 5}, "4-5"}, Runs{{1, 3, 4, 5, 9}, "1, 3-5, 9"}})
    EXPECT_EQ(ChannelRuns(r.channels), r.text);
}

TEST(OhmsweepReports, LogLinesAndArchivePaths) {
  EXPECT_EQ(LogLineText(When(), kLogRanCalculation), "12/03/2026\t14:07:09\tOhmsweep: Ohmsweep ran calculation group!\r\n");
  EXPECT_EQ(LogLineText(When(), kLogLoadCritical), "12/03/2026\t14:07:09\tOhmsweep: Load Level became critical!\r\n");
  // An identifier without a message gives the stamp and the program's prefix only, without a line
  // end.
  EXPECT_EQ(LogLineText(When(), 7), "12/03/2026\t14:07:09\tOhmsweep: ");
  EXPECT_EQ(ArchivePath("P01", "C9", When()).value(),
            "c:\\data.archives\\P01.2026.12.03\\Documents\\P01.C9.2026.12.03.TD1.txt");
  // Both identifiers become parts of the path, so each bad value is tried in both places. A
  // separator or ".." would lead to another folder, and an empty one would leave a gap in the
  // name.
  for (const char* bad : {"", "..", "a/b", "a\\b", "x\ty"}) {
    EXPECT_FALSE(ArchivePath(bad, "C9", When())) << bad;
    EXPECT_FALSE(ArchivePath("P01", bad, When())) << bad;
  }
}

TEST(OhmsweepArrayInfo, ListsKeepWholeItemsOnce) {
  EXPECT_EQ(MergeListItem("", "123"), "123");
  EXPECT_EQ(MergeListItem("123", "12"), "123,12");  // not a substring match
  // The second item equals 12 as a whole, so nothing is added.
  EXPECT_EQ(MergeListItem("123,12", "12"), "123,12");
  EXPECT_EQ(MergeListItem("123", ""), "123");
  // Reading stops at the first empty item, so c after the double comma is not returned.
  EXPECT_EQ(ListItems("a,b,,c"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(IsStorableArrayField("SN-12 x"));
  // The comma separates items and records and the tilde separates a record's fields, so either one
  // inside a field would split it when read back.
  for (const char* bad : {"a,b", "a~b", "a\nb"}) EXPECT_FALSE(IsStorableArrayField(bad)) << bad;
}

TEST(OhmsweepArrayInfo, RecordsNewestFirstMatchedByWholeSerial) {
  // The serials 123, 312 and 12 overlap on purpose: 12 occurs inside both others, so a substring
  // search would replace or find the wrong record. The first record is stored with a trailing
  // comma, which is gone once another is put in front of it.
  std::string stored = MergeCombinedInfo("", {"123", "1/2/2020", "EtO"});
  EXPECT_EQ(stored, "123~1/2/2020~EtO,");
  stored = MergeCombinedInfo(stored, {"312", "5/5/2021", "Steam"});
  stored = MergeCombinedInfo(stored, {"12", "3/3/2022", "Gamma"});
  EXPECT_EQ(stored, "12~3/3/2022~Gamma,312~5/5/2021~Steam,123~1/2/2020~EtO");
  // Saving 12 again replaces its record only; the records around it stay whole.
  stored = MergeCombinedInfo(stored, {"12", "4/4/2024", "EtO"});
  EXPECT_EQ(stored, "12~4/4/2024~EtO,312~5/5/2021~Steam,123~1/2/2020~EtO");

  // An empty serial asks for the newest record, which is the first in the text.
  EXPECT_EQ(FindArrayRecord(stored, "")->serialNumber, "12");
  EXPECT_EQ(FindArrayRecord(stored, "123")->implantDate, "1/2/2020");
  EXPECT_FALSE(FindArrayRecord(stored, "2020"));  // only inside a date
  EXPECT_FALSE(FindArrayRecord(stored, "1"));
  // Empty fields keep their places.
  const auto gap = FindArrayRecord("77~~Steam,88~1/1/2001~EtO", "77");
  // The accesses below dereference the result, so the test must stop here if no record was found.
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->implantDate, "");
  EXPECT_EQ(gap->sterilization, "Steam");
  // A record has three fields. Two are not a record, so even the empty serial, which takes the
  // first one, finds nothing.
  EXPECT_FALSE(HoldsArrayRecords("a~b"));
  EXPECT_FALSE(FindArrayRecord("a~b", ""));
}

// A word counts in any case, bare or after "--" or "/", but only when it is the whole argument:
// neither a longer word nor a path containing it switches anything on.
TEST(OhmsweepWords, SpecialAndBackgroundOnlyAsWholeArguments) {
  struct Case {
    std::vector<std::string> args;
    bool special, background;
  } cases[] = {
      {{"--background", "--instance", "1"}, false, true},
      {{"SPECIAL"}, true, false},
      {{"--Special"}, true, false},
      {{"/background"}, false, true},
      {{"--specialist", "backgrounds"}, false, false},
      {{"--map", "/opt/background/special.cmp"}, false, false},
      {{}, false, false},
  };
  for (const Case& c : cases) {
    const RunWords words = ReadRunWords(c.args);
    EXPECT_EQ(words.special, c.special) << c.args.size();
    EXPECT_EQ(words.background, c.background) << c.args.size();
  }
}

}  // namespace
}  // namespace ohmsweep
