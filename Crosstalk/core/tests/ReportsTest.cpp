// Golden texts of a crosstalk run (report, summary, log line, paths) and the outputs in
// a test's own folders and settings.

#include "Crosstalk/core/CrosstalkOutputs.h"
#include "Crosstalk/core/CrosstalkReports.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace crosstalk {
namespace {

// std::tm counts years from 1900 and months from 0, so 124 and 2 give March 2024. The one-digit
// day, hour, minute and second show how each text pads them: spaces for day and hour in the
// report's header, zeros in the summary, log line and file names.
std::tm March7() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

const std::string kHeader =
    "* Crosstalk measurement\n"
    "*  7 March 2024  9:05:03\n"
    "*\n"
    "*             Chan \t         Crosstalk\tCorrelation\n"
    " *****************\t *****************\t*****************\n";

// With no channels the report is the header alone. A channel without pairs still gets a line, with
// "-" for the partner and "None" for the class. The omitted third field of ReportChannel leaves
// the channel counted as measured; otherwise the line would read "Not measured".
TEST(CrosstalkReport, HeaderOnlyWithoutMeasuredChannelsAndNoneForAChannelWithoutPairs) {
  EXPECT_EQ(ReportText(March7(), {}), kHeader);
  EXPECT_EQ(ReportText(March7(), {{"chan1", {}}}), kHeader + "             chan1\t                 -\t       None\n");
}

TEST(CrosstalkReport, PairsUnderBothChannelsLongLabelsAndPercentSigns) {
  // Each label is set right-aligned in 18 characters, and a channel's second pair leaves the first
  // column blank. The label with "%s%n" must come out unchanged, which shows that labels are
  // printed as data and never taken as a format.
  const std::vector<ReportChannel> channels = {
      {"chan1", {{"chan4", kClassStrong}, {"50%_of_%s%n", kClassWeak}}},
      {"chan4", {{"chan1", kClassStrong}}},
      {"a-label-of-16-ch-and-more", {{"chan2", kClassModerate}}},
  };
  EXPECT_EQ(ReportText(March7(), channels), kHeader +
                                                "             chan1\t             chan4\t     Strong\n"
                                                "                  \t       50%_of_%s%n\t       Weak\n"
                                                "             chan4\t             chan1\t     Strong\n"
                                                "  a-label-of-16-ch\t             chan2\t   Moderate\n");
  // A label of more than 18 characters would push the columns right: labels are held
  // to the instrument's 16, so the columns stay.
}

// The percentage is withCrosstalk over tested with two decimals: 5 / 96 = 5.208, printed as 5.21%.
// Each listed channel is followed by a space, so the list ends with one. Lines are joined by
// "\r\n" and the summary has none at its end, while a log line closes with its own.
TEST(CrosstalkSummary, CountsPercentageListAndTheRunsThatDidNotFinish) {
  RunCounts counts;
  counts.tested = 96;
  counts.withCrosstalk = 5;
  counts.channels = {4, 17, 20, 21, 96};
  EXPECT_EQ(SummaryText(March7(), counts),
            "Crosstalk Summary\r\n  The Crosstalk tool was last run 03/07/2024 at 09:05:03"
            "\r\n  Of the 96 channels tested, 5 have crosstalk which is 5.21%."
            "\r\n  The following channels have crosstalk:\r\n    4 17 20 21 96 ");
  EXPECT_EQ(LogLineText(March7(), kLogRun, counts),
            "03/07/2024\t09:05:03\tCrosstalk: Crosstalk ran calculation group!\t96 channels tested\t5 have "
            "crosstalk\t5.21% crosstalking.\r\n");

  // With no crosstalking channels the heading of the list is left out too, not just the numbers.
  RunCounts none;
  none.tested = 64;
  EXPECT_EQ(SummaryText(March7(), none),
            "Crosstalk Summary\r\n  The Crosstalk tool was last run 03/07/2024 at 09:05:03"
            "\r\n  Of the 64 channels tested, 0 have crosstalk which is 0.00%.");

  RunCounts cancelled;
  cancelled.tested = 10;
  cancelled.withCrosstalk = 1;
  cancelled.channels = {2};
  cancelled.cancelled = true;
  // rfind from position 0 matches only at the start, so this checks the first line alone. The
  // three escaped bytes are a dash in UTF-8. A cancelled run still reports the counts it reached.
  EXPECT_EQ(SummaryText(March7(), cancelled).rfind("Crosstalk Summary (run cancelled \xE2\x80\x94 incomplete)\r\n", 0),
            0u);
  EXPECT_NE(SummaryText(March7(), cancelled).find("Of the 10 channels tested, 1 have crosstalk which is 10.00%."),
            std::string::npos);

  // Zero tested channels would make the percentage a division by zero, so words take its place in
  // both texts.
  const RunCounts nothing;
  EXPECT_EQ(SummaryText(March7(), nothing),
            "Crosstalk Summary\r\n  The Crosstalk tool was last run 03/07/2024 at 09:05:03"
            "\r\n  Of the 0 channels tested, 0 have crosstalk: no channels tested.");
  EXPECT_EQ(LogLineText(March7(), kLogRun, nothing),
            "03/07/2024\t09:05:03\tCrosstalk: Crosstalk ran calculation group!\t0 channels tested\t0 have "
            "crosstalk\tno channels tested.\r\n");
  // This kind of log line takes nothing from the counts. The next one, kind 7, has no message and
  // yields just the time stamp and prefix, without a line end.
  EXPECT_EQ(LogLineText(March7(), kLogLoadCritical, nothing),
            "03/07/2024\t09:05:03\tCrosstalk: Load Level became critical!\r\n");
  EXPECT_EQ(LogLineText(March7(), 7, nothing), "03/07/2024\t09:05:03\tCrosstalk: ");
  EXPECT_EQ(NotRunSummaryText(March7(), "why"),
            "Crosstalk Summary\r\n  The Crosstalk tool was last run 03/07/2024 at 09:05:03"
            "\r\n  The Crosstalk tool could not run: why.");
}

// A run that could not measure every channel names those it did not, in the summary
// (before the list of channels with crosstalk, which the main program switches off), in
// the log line and on their lines of the report; it counts only what it measured.
TEST(CrosstalkSummary, ChannelsNotMeasuredAreNamedAndNotCounted) {
  RunCounts counts;
  counts.tested = 128;
  counts.withCrosstalk = 2;
  counts.channels = {3, 17};
  // 129 to 512 are 384 channels, and channel 5 put in front makes 385. Consecutive numbers are
  // folded into a range, a lone one stands by itself: "5, 129-512". The percentage divides by the
  // 128 tested only: 2 / 128 = 1.56%.
  for (uint32_t channel = 129; channel <= 512; ++channel) counts.notMeasured.push_back(channel);
  counts.notMeasured.insert(counts.notMeasured.begin(), 5);
  EXPECT_EQ(SummaryText(March7(), counts),
            "Crosstalk Summary\r\n  The Crosstalk tool was last run 03/07/2024 at 09:05:03"
            "\r\n  Of the 128 channels tested, 2 have crosstalk which is 1.56%."
            "\r\n  385 channels were not measured: 5, 129-512."
            "\r\n  The following channels have crosstalk:\r\n    3 17 ");
  EXPECT_EQ(LogLineText(March7(), kLogRun, counts),
            "03/07/2024\t09:05:03\tCrosstalk: Crosstalk ran calculation group!\t128 channels tested\t2 have "
            "crosstalk\t1.56% crosstalking.\t385 channels were not measured: 5, 129-512.\r\n");

  // A single channel takes the singular wording, "1 channel was".
  RunCounts none;
  none.notMeasured = {7};
  EXPECT_EQ(SummaryText(March7(), none),
            "Crosstalk Summary\r\n  The Crosstalk tool was last run 03/07/2024 at 09:05:03"
            "\r\n  Of the 0 channels tested, 0 have crosstalk: no channels tested."
            "\r\n  1 channel was not measured: 7.");
  EXPECT_EQ(LogLineText(March7(), kLogRun, none),
            "03/07/2024\t09:05:03\tCrosstalk: Crosstalk ran calculation group!\t0 channels tested\t0 have "
            "crosstalk\tno channels tested.\t1 channel was not measured: 7.\r\n");

  EXPECT_EQ(ReportText(March7(), {{"chan1", {{"chan2", kClassWeak}}, true}, {"chan2", {}, false}}),
            kHeader +
                "             chan1\t             chan2\t       Weak\n"
                "             chan2\t                 -\tNot measured\n");
}

TEST(CrosstalkSummary, PathsBackgroundWordAndTestedChannels) {
  // The report's name carries date and time to the second, whereas the archive's carries the date
  // only, so the same patient and cable give the same archive path all day.
  EXPECT_EQ(DiagnosticsReportPath(March7()), "C:\\Veltrane\\Diagnostics\\Crosstalk20240307-090503.txt");
  EXPECT_EQ(ArchivePath("P7", "C2", March7()),
            "c:\\data.archives\\P7.2024.03.07\\Documents\\P7.C2.2024.03.07.xtalk.txt");
  // The word counts in any position and any case, with or without the leading dashes.
  EXPECT_TRUE(IsBackgroundRun({"--background"}));
  EXPECT_TRUE(IsBackgroundRun({"x", "BACKGROUND"}));
  EXPECT_FALSE(IsBackgroundRun({"--special"}));
  struct Case {
    const char* cart;
    const char* impedance;
    uint32_t frontEnd, total, tested;
  };
  // Only the exact pair Meridane and PatientCable limits the count, to 96 or to the total if that
  // is smaller: 272 gives 96, 48 gives 48. The other cases give the front-end count, and the last
  // shows that the impedance name is compared with its case.
  for (const Case& c : {Case{"Meridane", "PatientCable", 256, 272, 96}, Case{"Meridane", "PatientCable", 32, 48, 48},
                        Case{"research", "PatientCable", 256, 272, 256}, Case{"Meridane", "Halvix", 256, 272, 256},
                        Case{"Meridane", "patientcable", 128, 144, 128}})
    EXPECT_EQ(TestedChannelCount(c.cart, c.impedance, c.frontEnd, c.total), c.tested) << c.cart << c.impedance;
}

// Binary mode keeps "\r\n" as written. A file that is missing reads as an empty string, so a
// comparison with expected text fails instead of the test stopping.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Outputs : public ::testing::Test {
 protected:
  // The cart type is written to the machine's configuration, not through the profile that holds
  // the other settings.
  void SetCart(const char* kind) {
    platform::RegistryTree(env.machineConfigFolder(), false)
        .SetString("Software\\Veltrane\\GlobalSettings", "CartType", kind);
  }
  std::string Root() const { return env.rootFolder(); }
  // Members are built in this order: the environment has to exist before the profile, and outputs
  // is built on that profile, so what a test writes there steers it.
  platform::testing::TestEnvironment env;
  COvoProfile profile{"Crosstalk", 0};
  CrosstalkOutputs outputs{profile};
};

TEST_F(Outputs, ReportSummaryLogAndArchiveGoWhereTheSettingsSay) {
  // Settings hold fixed "C:\\Veltrane" paths, which the test finds again under Root().
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\xt.log");
  EXPECT_TRUE(outputs.WriteDiagnosticsReport(March7(), "report"));
  EXPECT_EQ(Read(Root() + "/Diagnostics/Crosstalk20240307-090503.txt"), "report");
  outputs.WriteSummary("summary");
  CString summary;
  profile.GetGlobalProfileString(summary, "Summary", "Crosstalk", "");
  EXPECT_EQ(std::string(summary), "summary");
  outputs.WriteLogLine("one\r\n");
  // The second line must follow the first, as the log is appended to and not replaced.
  outputs.WriteLogLine("two\r\n");
  EXPECT_EQ(Read(Root() + "/Log/xt.log"), "one\r\ntwo\r\n");

  EXPECT_FALSE(outputs.WriteArchive(March7(), "report")) << "not a mindara cart";
  SetCart("Mindara");
  profile.WriteGlobalProfileString("", "PatientId", "P7");
  profile.WriteGlobalProfileString("", "CableSN", "C2");
  EXPECT_TRUE(outputs.WriteArchive(March7(), "report"));
  EXPECT_EQ(Read(Root() + "/data.archives/P7.2024.03.07/Documents/P7.C2.2024.03.07.xtalk.txt"), "report");
}

TEST_F(Outputs, UnsafeIdentifiersAndUnwritableReportsAreLoggedNeverAsked) {
  SetCart("mindara");
  // The log is set up first because the refusals below are checked by reading it.
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\xt.log");
  // The identifiers become parts of a path, so an empty one, a parent folder and either kind of
  // separator must be refused. CableSN stays valid, which leaves the patient as the cause.
  for (const char* patient : {"", "..", "a/b", "P\\7"}) {
    profile.WriteGlobalProfileString("", "PatientId", patient);
    profile.WriteGlobalProfileString("", "CableSN", "C2");
    EXPECT_FALSE(outputs.WriteArchive(March7(), "report")) << patient;
  }
  // A refusal must come before any folder is made.
  EXPECT_FALSE(std::filesystem::exists(Root() + "/data.archives"));
  std::filesystem::create_directories(Root());
  // The temporary stream closes at the end of this statement, so the blocking file is in place
  // before the report is tried. It does not create parent folders, hence the line above.
  std::ofstream(Root() + "/Diagnostics") << "x";  // a file where the folder would be
  EXPECT_FALSE(outputs.WriteDiagnosticsReport(March7(), "report"));
  const std::string log = Read(Root() + "/Log/xt.log");
  // Four refused archives and one failed report leave one line each, five in all.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
  EXPECT_NE(log.find("Crosstalk: Crosstalk could not run: the diagnostics report"), std::string::npos) << log;
}

}  // namespace
}  // namespace crosstalk
