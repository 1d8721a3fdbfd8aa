// The report, log and summary texts against golden text for a fixed time and rows, the
// archive path and the background word, and the outputs written into a test's own
// folders and settings.

#include "Clarimeter/core/SnrOutputs.h"
#include "Clarimeter/core/SnrReports.h"
#include "ListenerView/core/ListenerReports.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace clarimeter {
namespace {

// std::tm counts years from 1900 and months from 0, hence the two subtractions. The weekday and
// day of the year stay 0, so texts built from this time can't be tested for them.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

const std::tm kMarch7 = At(2024, 3, 7, 9, 5, 3);

// Units alternate between 1 and 2, and the signal grows by 1 per row over a fixed noise of 4.25.
// The ratios therefore run 40 / 4.25 = 9.41176, 41 / 4.25 = 9.64706 and so on, which is where the
// golden rows get their numbers.
std::vector<ReportRow> Rows(size_t count) {
  std::vector<ReportRow> rows;
  for (size_t i = 0; i < count; ++i)
    rows.push_back({"chan" + std::to_string(i + 1), uint32_t(i + 1), uint32_t(i % 2 + 1), uint32_t(100 * (i + 1)),
                    int(40 + i), 4.25, (40.0 + i) / 4.25, i == 0 ? "Hoops" : "No Sorting"});
  return rows;
}

// These are the figures of Rows(5): lowest 40 / 4.25, highest 44 / 4.25, average and median 42 /
// 4.25, and 49.4118 as the sum of the five ratios. They are passed in separately from the rows, so
// tests with fewer rows still print the same statistics.
const SnrStatistics kStats{9.41176, 10.3529, 9.88235, 9.88235, 49.4118};

// Two rows are enough for this report to print its statistics, unlike the diagnostics report
// below. Numbers are rounded to two decimals, and the hour is padded with a space but minutes and
// seconds with zeros.
TEST(SnrReports, TheSavedReport) {
  const auto rows = Rows(2);
  EXPECT_EQ(SavedReportText(kMarch7, kStats, rows),
            "* Signal To Noise measurements\n"
            "*  7 March 2024      9:05:03\n"
            "*\n"
            "* Hi  SNR =    10.35\n* Low SNR =     9.41\n* Avg SNR =     9.88\n* Med SNR =     9.88\n*\n"
            "*           Chan  \t  Unit  \t   N    \t Signal \t Noise  \t  SNR   \tSort Method\n"
            "******************\t********\t********\t********\t********\t********\t***********\n"
            "chan1             \t       1\t     100\t      40\t    4.25\t    9.41\tHoops\n"
            "chan2             \t       2\t     200\t      41\t    4.25\t    9.65\tNo Sorting\n");
}

// The number of rows passed decides whether statistics appear: 5 are enough and 3 are not, though
// the units are listed either way. Date and time have no padding here, ratios show six significant
// digits, and the first column is the channel number instead of its label.
TEST(SnrReports, TheDiagnosticsReportWithAndWithoutEnoughUnits) {
  EXPECT_EQ(DiagnosticsReportText(kMarch7, kStats, Rows(5)),
            "* Signal to Noise Measurements\n3/7/2024     9:5:3\n*\n"
            "* Highest SNR = 10.3529\tLowest SNR = 9.41176\t\n* Average SNR = 9.88235\tMedian SNR = 9.88235\t\n*\n"
            "*Chan \t Unit \t SNR  \n******\t******\t******\n"
            "1\t1\t9.41176\n2\t2\t9.64706\n3\t1\t9.88235\n4\t2\t10.1176\n5\t1\t10.3529\n");
  EXPECT_EQ(DiagnosticsReportText(kMarch7, kStats, Rows(3)),
            "* Signal to Noise Measurements\n3/7/2024     9:5:3\n*\n"
            "  Insufficient channels collected to create meaningful statistics \t\n\n"
            "*Chan \t Unit \t SNR  \n******\t******\t******\n"
            "1\t1\t9.41176\n2\t2\t9.64706\n3\t1\t9.88235\n");
}

// Here the caller's flag, not a row count, selects the statistics or the sentence about
// insufficient channels. The log line rounds to two decimals and the summary to three, and the
// summary with statistics has no line end after its last figure while the other forms do.
TEST(SnrReports, TheLogLineAndTheSummary) {
  EXPECT_EQ(LogLineText(kMarch7, kStats, true),
            "03/07/2024\t09:05:03\tSNR: SNR ran a calculation group!\tHighest SNR = 10.35\tLowest SNR = 9.41\t"
            "Average SNR = 9.88\tMedian SNR = 9.88\r\n");
  EXPECT_EQ(LogLineText(kMarch7, kStats, false),
            "03/07/2024\t09:05:03\tSNR: SNR ran a calculation group!\t"
            "  Insufficient channels collected to create meaningful statistics \r\n");
  EXPECT_EQ(SummaryText(kMarch7, kStats, true),
            "Signal to Noise Summary\r\n  Signal to Noise tool was last run on  03/07/2024  at  09:05:03 \r\n"
            "  Highest SNR = 10.353   Lowest SNR = 9.412   Avg SNR = 9.882   Median SNR = 9.882");
  EXPECT_EQ(SummaryText(kMarch7, kStats, false),
            "Signal to Noise Summary\r\n  Signal to Noise tool was last run on  03/07/2024  at  09:05:03 \r\n"
            "  Insufficient channels collected to create meaningful statistics \r\n");
  EXPECT_EQ(NotRunSummaryText(kMarch7, "another copy of it is running"),
            "Signal to Noise Summary\r\n  Signal to Noise tool could not run on  03/07/2024  at  09:05:03 : another "
            "copy of it is running \r\n");
}

TEST(SnrReports, NamesPathsAndTheBackgroundWord) {
  EXPECT_EQ(SortMethodName(0x0), "No Sorting");
  EXPECT_EQ(SortMethodName(0x10001), "Hoops") << "only the method bits count";
  EXPECT_EQ(SortMethodName(0x100000), "DBSCAN PCA");
  // A value without a known method gives an empty name, which is distinct from the "No Sorting" of
  // 0.
  EXPECT_EQ(SortMethodName(0x3000), "");
  // Month and day are padded to two digits and the time of day is left out, so two runs on one day
  // for the same identifiers share a path. The diagnostics path below includes the time down to
  // the second.
  EXPECT_EQ(ArchivePath("P7", "C2", At(2024, 3, 5, 1, 2, 3)),
            "c:\\data.archives\\P7.2024.03.05\\Documents\\P7.C2.2024.03.05.SNR.txt");
  EXPECT_EQ(DiagnosticsReportPath(kMarch7), "C:\\Veltrane\\Diagnostics\\SNR20240307-090503.txt");
  EXPECT_TRUE(IsBackgroundRun({"--background"}));
  EXPECT_TRUE(IsBackgroundRun({"--instance", "1", "--BackGround"}));
  // The word is found anywhere inside an argument and in any letter case, so it need not be an
  // option by itself.
  EXPECT_TRUE(IsBackgroundRun({"--mode=inbackgrounds"}));
  EXPECT_FALSE(IsBackgroundRun({"--instance", "1"}));
  EXPECT_FALSE(IsBackgroundRun({}));
}

// Binary mode keeps the "\r\n" line ends for exact comparison. A file that can't be opened reads
// as an empty string, so a missing report shows up as a text mismatch.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SnrOutputsTest : public ::testing::Test {
 protected:
  // The cart type goes into the machine's settings tree, while the tests set the log name and
  // identifiers through the profile.
  void SetCart(const char* kind) {
    platform::RegistryTree(env.machineConfigFolder(), false)
        .SetString("Software\\Veltrane\\GlobalSettings", "CartType", kind);
  }
  std::string Summary() {
    CString text;
    profile.GetGlobalProfileString(text, "Summary", "Signal To Noise", "");
    return std::string(text);
  }
  std::string Root() const { return env.rootFolder(); }

  // Members are built in this order and destroyed in reverse: the environment has to be in place
  // before the profile, and `outputs` is built from `profile`.
  platform::testing::TestEnvironment env;
  COvoProfile profile{"Clarimeter", 0};
  SnrOutputs outputs{profile};
};

TEST_F(SnrOutputsTest, ABackgroundEndWritesReportOneLogLineAndSummary) {
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\snr.log");
  // Three rows are too few for statistics, so the log line and summary are expected in their
  // `false` form. Comparing the whole log file also proves that exactly one line was written.
  outputs.WriteBackgroundEnd(kMarch7, kStats, Rows(3));
  EXPECT_EQ(Read(Root() + "/Diagnostics/SNR20240307-090503.txt"), DiagnosticsReportText(kMarch7, kStats, Rows(3)));
  EXPECT_EQ(Read(Root() + "/Log/snr.log"), LogLineText(kMarch7, kStats, false));
  EXPECT_EQ(Summary(), SummaryText(kMarch7, kStats, false));
  EXPECT_FALSE(std::filesystem::exists(Root() + "/data.archives")) << "not a mindara cart";
}

TEST_F(SnrOutputsTest, MindaraCartsGetAnArchiveCopyWithoutASecondLogLine) {
  SetCart("MINDARA");
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\snr.log");
  profile.WriteGlobalProfileString("", "PatientId", "P7");
  profile.WriteGlobalProfileString("", "CableSN", "C2");
  // Six rows are enough for statistics, hence `true` in the expected log line. The archive copy
  // has the same text as the diagnostics report, and writing it must not add to the log.
  outputs.WriteBackgroundEnd(kMarch7, kStats, Rows(6));
  EXPECT_EQ(Read(Root() + "/data.archives/P7.2024.03.07/Documents/P7.C2.2024.03.07.SNR.txt"),
            DiagnosticsReportText(kMarch7, kStats, Rows(6)));
  EXPECT_EQ(Read(Root() + "/Log/snr.log"), LogLineText(kMarch7, kStats, true));
}

TEST_F(SnrOutputsTest, AMissingOrUnsafeIdentifierSkipsTheArchiveWithALogLine) {
  SetCart("mindara");
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\snr.log");
  // The identifiers become parts of the archive's folder and file names, so an empty one, a parent
  // folder, either kind of slash or a line break has to be refused.
  for (const char* patient : {"", "..", "a/b", "P\\7", "P\n7"}) {
    profile.WriteGlobalProfileString("", "PatientId", patient);
    profile.WriteGlobalProfileString("", "CableSN", "C2");
    EXPECT_FALSE(outputs.WriteArchiveCopy(kMarch7, kStats, Rows(6))) << patient;
  }
  profile.WriteGlobalProfileString("", "PatientId", "P7");
  profile.WriteGlobalProfileString("", "CableSN", "");
  EXPECT_FALSE(outputs.WriteArchiveCopy(kMarch7, kStats, Rows(6)));
  EXPECT_FALSE(std::filesystem::exists(Root() + "/data.archives"));
  const std::string log = Read(Root() + "/Log/snr.log");
  EXPECT_NE(log.find("SNR: no archive copy"), std::string::npos);
  // Five patient identifiers and one empty cable number give six refusals with one line each. A
  // line break copied from "P\n7" into the log would make the count seven.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
}

TEST_F(SnrOutputsTest, UnwritableReportsFailQuietly) {
  // A file where the report's folder would be.
  std::filesystem::create_directories(Root());
  // A regular file now has the folder's name, so the folder can't be created and the report can't
  // be opened.
  std::ofstream(Root() + "/Diagnostics") << "x";
  EXPECT_EQ(outputs.WriteDiagnosticsReport("C:\\Veltrane\\Diagnostics\\a.txt", kMarch7, kStats, Rows(1), true),
            kReportCannotOpen);
  // The default log name is a folder: appending fails and nothing is made beside it.
  outputs.WriteLogLine("line\r\n");
  // No log name was set in this test, so the write went to the default; the folder must still be a
  // folder afterwards.
  EXPECT_TRUE(std::filesystem::is_directory(Root() + "/Log"));
  EXPECT_FALSE(listener::WriteTextFile(Root() + "/Log", "x"));
}

}  // namespace
}  // namespace clarimeter
