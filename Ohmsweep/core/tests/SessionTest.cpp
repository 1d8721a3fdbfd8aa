// A run's outputs through the session: summary and log beside a test instance, the
// impedance packet only for a completed run, the values file, the CSV run log, the
// archive of a research cart and the stored array information.

#include "Ohmsweep/core/RunSession.h"

#include "ChannelGrid/impedance/ValuesFile.h"
#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ohmsweep {
namespace session_test {

std::tm When() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 3;
  t.tm_hour = 14;
  return t;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() { instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING); }
  std::unique_ptr<RunSession> Session(uint32_t channels, RunWords words = {}) {
    auto session = std::make_unique<RunSession>(profile, words, grid::SingleInstrumentChannels(channels), window);
    for (uint32_t c = 1; c <= channels; ++c) session->Measurement().Cell(c)->SetValues(0.0, 100.0 + c);
    return session;
  }
  // A session whose run completed with impedances of 100 + channel.
  std::unique_ptr<RunSession> Completed(uint32_t channels) {
    auto session = Session(channels);
    session->BeginRun(When());
    for (uint32_t c = 1; c <= channels; ++c) session->Measurement().Cell(c)->SetValues(0.0, 100.0 + c);
    session->EndRun(RunOutcome::kCompleted, When());
    return session;
  }
  std::string Summary() const {
    CString text;
    return std::string(profile.GetGlobalProfileString(text, "Summary", "Impedance", ""));
  }

  instlib::testing::TestInstance instance;
  COvoProfile profile{"Ohmsweep", 0};
  impedance::testing::RecordingWindow window;
};

TEST_F(SessionTest, ACompletedRunSummarisesLogsAndSendsACancelledOneSendsNothing) {
  auto session = Session(96);
  session->BeginRun(When());
  for (uint32_t c = 1; c <= 96; ++c) {
    double z = -1;
    session->Measurement().Cell(c)->GetValues(nullptr, &z);
    ASSERT_EQ(z, 0.0);
  }
  for (uint32_t c = 1; c <= 96; ++c) session->Measurement().Cell(c)->SetValues(0.0, c == 1 || c == 2 ? 5.0 : 100.0);
  session->Measurement().Cell(3)->SetValues(0.0, 900.0);
  session->EndRun(RunOutcome::kCompleted, When());
  EXPECT_NE(Summary().find("Of the 96 channels tested, 2 are below expected and 1 are above expected which is 3.13%"),
            std::string::npos);
  EXPECT_EQ(instance.DrainGlobal().size(), 1u);

  session->BeginRun(When());
  session->SetCancelled();
  session->EndRun(RunOutcome::kCancelled, When());
  EXPECT_NE(Summary().find("No impedances were measured: the test was cancelled."), std::string::npos);
  EXPECT_TRUE(instance.DrainGlobal().empty());
}

TEST_F(SessionTest, TheLogFileNamedInTheSharedSettingsGetsTheRunsLines) {
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\suite.log");
  auto session = Session(4);
  session->BeginRun(When());
  session->EndRun(RunOutcome::kCompleted, When());
  const std::string log = ReadAll(platform::MapFixedFolder("C:\\Veltrane\\Log\\suite.log"));
  EXPECT_EQ(log, "12/03/2026\t14:00:00\tOhmsweep: Ohmsweep ran calculation group!\r\n"
                 "12/03/2026\t14:00:00\tOhmsweep: Ohmsweep ran calculation group!\r\n");
}

TEST_F(SessionTest, ValuesFileAndCsvRunLog) {
  auto session = Completed(3);
  const std::string path = instance.environment().folder() + "/values.txt";
  ASSERT_TRUE(session->SaveValues(path, When()));
  const impedance::ValuesFileContent content = impedance::ReadValuesFile(path);
  ASSERT_EQ(content.cellTexts.size(), 3u);
  EXPECT_EQ(content.cellTexts[2], "\t 103 kOhm\n");
  EXPECT_FALSE(session->SaveValues(instance.environment().folder() + "/none/values.txt", When()));

  session->Array() = {"SN1", "1/1/2026", "EtO", "a, b"};
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  const std::string csv = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.csv";
  const std::string record = "12/03/2026 14:00:00,SN1,1/1/2026,EtO,\"a, b\",101 kOhm,102 kOhm,103 kOhm\n";
  EXPECT_EQ(ReadAll(csv), CsvHeader(3) + record + record);
  // Another channel count starts a new file under the right headings.
  auto bigger = Completed(4);
  bigger->Array() = session->Array();
  ASSERT_TRUE(bigger->AppendImpedanceLog(When()));
  EXPECT_EQ(ReadAll(csv).substr(0, CsvHeader(4).size()), CsvHeader(4));
  const std::string setAside = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.20261203-140000.csv";
  EXPECT_EQ(ReadAll(setAside), CsvHeader(3) + record + record);
  // A second change of the channel count keeps the first file set aside as well.
  auto smaller = Completed(2);
  ASSERT_TRUE(smaller->AppendImpedanceLog(When()));
  EXPECT_EQ(ReadAll(setAside), CsvHeader(3) + record + record);
  EXPECT_EQ(ReadAll(setAside.substr(0, setAside.size() - 4) + ".1.csv").substr(0, CsvHeader(4).size()), CsvHeader(4));
  // Opted out: nothing is written.
  bigger->SetOptOut(true);
  const std::string before = ReadAll(csv);
  ASSERT_TRUE(bigger->AppendImpedanceLog(When()));
  EXPECT_EQ(ReadAll(csv), before);
}

// The CSV record holds what a run measured: a run cancelled or failed has no record (its
// summary says nothing was measured, whatever a cell took before the end), and a
// completed run leaves the field of a channel without a value empty rather than write
// the text of a small value; its summary names that channel.
TEST_F(SessionTest, TheCsvRecordHoldsOnlyMeasuredValues) {
  const std::string csv = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.csv";
  auto session = Session(4);
  session->BeginRun(When());
  session->Measurement().Cell(1)->SetValues(0.0, 250.0);
  session->SetCancelled();
  session->EndRun(RunOutcome::kCancelled, When());
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  EXPECT_FALSE(std::filesystem::exists(csv)) << ReadAll(csv);

  session->BeginRun(When());
  session->Measurement().Cell(1)->SetValues(0.0, 250.0);
  session->Fail("the page \"Collecting impedance data.\" timed out");
  session->EndRun(RunOutcome::kFailed, When());
  EXPECT_TRUE(session->SummaryFailed());
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  EXPECT_FALSE(std::filesystem::exists(csv)) << ReadAll(csv);

  session->BeginRun(When());
  for (uint32_t c : {1u, 2u, 4u}) session->Measurement().Cell(c)->SetValues(0.0, 100.0 + c);
  session->EndRun(RunOutcome::kCompleted, When());
  EXPECT_FALSE(session->SummaryFailed());
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  EXPECT_EQ(ReadAll(csv), CsvHeader(4) + "12/03/2026 14:00:00,,,,,101 kOhm,102 kOhm,,104 kOhm\n");
  EXPECT_NE(Summary().find("Of the 3 channels tested, 0 are below expected and 0 are above expected which is 0.00% "
                           "out of range.\r\n  1 channel was not measured: 3."),
            std::string::npos)
      << Summary();
}

TEST_F(SessionTest, ArchiveOnlyOnResearchCartsWithSafeIdentifiers) {
  auto session = Session(2, {false, true});
  EXPECT_EQ(session->WriteArchive(When()), "");  // "meridane" by default
  platform::RegistryTree machine(instance.environment().machineConfigFolder(), false);
  ASSERT_TRUE(machine.SetString("Software\\Veltrane\\GlobalSettings", "CartType", "MINDARA"));
  EXPECT_EQ(session->WriteArchive(When()), "");  // no identifiers
  profile.WriteGlobalProfileString("", "PatientId", "..");
  profile.WriteGlobalProfileString("", "CableSN", "C7");
  EXPECT_EQ(session->WriteArchive(When()), "");
  profile.WriteGlobalProfileString("", "PatientId", "P3");
  const std::string written = session->WriteArchive(When());
  EXPECT_EQ(written, platform::MapFixedFolder("c:\\data.archives\\P3.2026.12.03\\Documents\\P3.C7.2026.12.03.TD1.txt"));
  EXPECT_EQ(impedance::ReadValuesFile(written).cellTexts.size(), 2u);
}

TEST_F(SessionTest, ArrayInformationIsStoredOnceNewestFirstAndReadBack) {
  auto session = Session(2);
  session->Array() = {"123", "1/2/2020", "EtO", ""};
  ASSERT_TRUE(session->SaveArrayInfo());
  session->Array() = {"12", "3/3/2022", "Gamma", ""};
  ASSERT_TRUE(session->SaveArrayInfo());
  ASSERT_TRUE(session->SaveArrayInfo());
  const OhmsweepStore& store = session->Store();
  EXPECT_EQ(store.BinaryText("General", "SerialNumbers"), "123,12");
  EXPECT_EQ(store.BinaryText("General", "Sterilizations"), "EtO,Gamma");
  EXPECT_EQ(store.String("General", "CombinedInfo", ""), "12~3/3/2022~Gamma,123~1/2/2020~EtO");
  session->Array() = {"x,y", "", "", ""};
  EXPECT_FALSE(session->SaveArrayInfo());
  EXPECT_EQ(store.BinaryText("General", "SerialNumbers"), "123,12");

  session->Array() = {};
  ASSERT_TRUE(session->LoadArrayRecord(""));
  EXPECT_EQ(session->Array().serialNumber, "12");
  ASSERT_TRUE(session->LoadArrayRecord("123"));
  EXPECT_EQ(session->Array().implantDate, "1/2/2020");
  EXPECT_FALSE(session->LoadArrayRecord("999"));  // a new array: fields cleared, no error
  EXPECT_EQ(session->Array().sterilization, "");
}

}  // namespace session_test
}  // namespace ohmsweep
