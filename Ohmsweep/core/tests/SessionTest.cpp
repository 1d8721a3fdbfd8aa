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
  // A run that completes with impedances of 100 + channel.
  static void Complete(RunSession& session) {
    session.BeginRun();
    const uint32_t channels = uint32_t(session.FrontEndChannels().size());
    for (uint32_t c = 1; c <= channels; ++c) session.Measurement().Cell(c)->SetValues(0.0, 100.0 + c);
    session.EndRun(RunOutcome::kCompleted, When());
  }
  // A session whose run for the array `array` completed.
  std::unique_ptr<RunSession> Completed(uint32_t channels, const ArrayInfo& array = {}, RunWords words = {}) {
    auto session = Session(channels, words);
    session->Array() = array;
    Complete(*session);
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
  session->BeginRun();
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

  session->BeginRun();
  session->SetCancelled();
  session->EndRun(RunOutcome::kCancelled, When());
  EXPECT_NE(Summary().find("No impedances were measured: the test was cancelled."), std::string::npos);
  EXPECT_TRUE(instance.DrainGlobal().empty());
}

// The user's settings are kept beside the instance from just before a run's first change
// until they are back, and while channels the operator switched off are on again after a
// restore, until they are off again; a session that ends with its changes still in the
// instrument leaves them kept, for whoever looks next.
TEST_F(SessionTest, TheUsersSettingsAreKeptFromTheFirstChangeUntilTheyAreBack) {
  const auto kept = [] {
    std::size_t records = 0;
    for (const std::string& name : platform::RuntimeEntries(".held"))
      if (name.starts_with("qzUserSettings.")) ++records;
    return records;
  };
  auto session = Session(4);
  session->TakeFirstSnapshot();
  session->TakeSecondSnapshot();
  EXPECT_EQ(kept(), 0u);  // nothing changed yet
  session->PrepareChannels(0);
  EXPECT_EQ(kept(), 1u);
  session->PrepareNextPass();
  EXPECT_EQ(kept(), 1u);
  session->RestoreSecondSnapshot();
  EXPECT_FALSE(session->ChannelsChanged());
  EXPECT_EQ(kept(), 0u);

  // Switched off while the settings are back: nothing to keep.
  session->NoteSwitchedOff({2});
  session->SwitchedOffAgain();
  EXPECT_EQ(kept(), 0u);
  session->PrepareChannels(0);
  EXPECT_EQ(kept(), 1u);
  session->RestoreFirstSnapshot();  // channel 2 is on again until it goes off
  EXPECT_EQ(kept(), 1u);
  session->NoteSwitchedOff({2});
  session->SwitchedOffAgain();
  EXPECT_EQ(kept(), 0u);

  session->PrepareChannels(0);
  session.reset();
  EXPECT_EQ(kept(), 1u);
}

// One line a run: a run made once it measured (naming the channels it did not), and a
// run that measured nothing says why.
TEST_F(SessionTest, TheLogFileNamedInTheSharedSettingsGetsOneLineARun) {
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\suite.log");
  auto session = Session(4);
  Complete(*session);
  session->BeginRun();
  for (uint32_t c : {1u, 2u}) session->Measurement().Cell(c)->SetValues(0.0, 100.0 + c);
  session->EndRun(RunOutcome::kCompleted, When());
  session->BeginRun();
  session->EndRun(RunOutcome::kCancelled, When());
  session->BeginRun();
  session->Fail("the page \"Click Next\" timed out");
  session->EndRun(RunOutcome::kFailed, When());
  const std::string log = ReadAll(platform::MapFixedFolder("C:\\Veltrane\\Log\\suite.log"));
  EXPECT_EQ(log,
            "12/03/2026\t14:00:00\tOhmsweep: Ohmsweep ran calculation group!\r\n"
            "12/03/2026\t14:00:00\tOhmsweep: Ohmsweep ran calculation group!\t2 channels were not measured: 3-4.\r\n"
            "12/03/2026\t14:00:00\tOhmsweep: No impedances were measured: the test was cancelled.\r\n"
            "12/03/2026\t14:00:00\tOhmsweep: No impedances were measured: the test failed, the page \"Click Next\" "
            "timed out.\r\n");
}

TEST_F(SessionTest, ValuesFileAndCsvRunLog) {
  const ArrayInfo array{"SN1", "1/1/2026", "EtO", "a, b"};
  auto session = Completed(3, array);
  const std::string path = instance.environment().folder() + "/values.txt";
  ASSERT_TRUE(session->SaveValues(path, When()));
  const impedance::ValuesFileContent content = impedance::ReadValuesFile(path);
  ASSERT_EQ(content.cellTexts.size(), 3u);
  EXPECT_EQ(content.cellTexts[2], "\t 103 kOhm\n");
  EXPECT_FALSE(session->SaveValues(instance.environment().folder() + "/none/values.txt", When()));

  // Each completed run has written its one record as it ended; asking again adds none.
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  Complete(*session);
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  const std::string csv = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.csv";
  const std::string record = "12/03/2026 14:00:00,SN1,1/1/2026,EtO,\"a, b\",101 kOhm,102 kOhm,103 kOhm\n";
  EXPECT_EQ(ReadAll(csv), CsvHeader(3) + record + record);
  // Another channel count starts a new file under the right headings.
  auto bigger = Completed(4, array);
  EXPECT_EQ(ReadAll(csv).substr(0, CsvHeader(4).size()), CsvHeader(4));
  const std::string setAside = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.20261203-140000.csv";
  EXPECT_EQ(ReadAll(setAside), CsvHeader(3) + record + record);
  // A second change of the channel count keeps the first file set aside as well.
  auto smaller = Completed(2);
  EXPECT_EQ(ReadAll(setAside), CsvHeader(3) + record + record);
  EXPECT_EQ(ReadAll(setAside.substr(0, setAside.size() - 4) + ".1.csv").substr(0, CsvHeader(4).size()), CsvHeader(4));
  // Opted out: nothing is written.
  bigger->SetOptOut(true);
  const std::string before = ReadAll(csv);
  Complete(*bigger);
  ASSERT_TRUE(bigger->AppendImpedanceLog(When()));
  EXPECT_EQ(ReadAll(csv), before);
  EXPECT_FALSE(bigger->RecordFailed());
}

// A completed run keeps its values where they are due as it ends: the run log unless the
// operator opted out, and in the background a research cart's archive. A background run
// whose values none of those places took says in its summary, after the counts, that
// nothing was saved; an attended run's operator is told by the program instead, and a
// run with no place due (opted out, no research cart) has lost nothing.
TEST_F(SessionTest, ABackgroundRunWhoseValuesNoPlaceTookSaysNothingWasSaved) {
  struct Case {
    const char* name;
    bool background;
    bool runLogWritable;
    bool optOut;
    bool researchCart;
    bool identifiers;  // the patient identifier and cable serial number the archive needs
    bool lost;
    const char* why;
  };
  const Case cases[] = {
      {"run log written", true, true, false, false, false, false, ""},
      {"run log unwritable", true, false, false, false, false, true, "the run log could not be written"},
      {"run log unwritable, archive written", true, false, false, true, true, false, ""},
      {"opted out, archive written", true, true, true, true, true, false, ""},
      {"opted out, no archive identifiers", true, true, true, true, false, true, "the archive could not be written"},
      {"run log unwritable, no archive identifiers", true, false, false, true, false, true,
       "the run log and the archive could not be written"},
      {"opted out, no research cart", true, true, true, false, false, false, ""},
      {"attended, run log unwritable", false, false, false, false, false, false, ""},
  };
  const std::string csv = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.csv";
  platform::RegistryTree machine(instance.environment().machineConfigFolder(), false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(csv);
    if (!c.runLogWritable) std::filesystem::create_directories(csv);  // a folder where the file would be
    ASSERT_TRUE(
        machine.SetString("Software\\Veltrane\\GlobalSettings", "CartType", c.researchCart ? "Mindara" : "meridane"));
    profile.WriteGlobalProfileString("", "PatientId", c.identifiers ? "P3" : "");
    profile.WriteGlobalProfileString("", "CableSN", c.identifiers ? "C7" : "");
    auto session = Session(3, {false, c.background});
    session->SetOptOut(c.optOut);
    Complete(*session);

    EXPECT_EQ(session->ValuesLost(), c.lost);
    EXPECT_EQ(session->RecordFailed(), !c.optOut && !c.runLogWritable);
    const std::string summary = Summary();
    EXPECT_NE(summary.find("Of the 3 channels tested, "), std::string::npos) << summary;
    if (c.lost) {
      EXPECT_EQ(summary.substr(summary.find(" out of range.")),
                std::string(" out of range.\r\n  Nothing was saved: ") + c.why + ".");
    } else {
      EXPECT_EQ(summary.find("Nothing was saved"), std::string::npos) << summary;
    }
    if (c.runLogWritable && !c.optOut) EXPECT_EQ(ReadAll(csv).substr(CsvHeader(3).size(), 20), "12/03/2026 14:00:00,");
    // The next run starts with nothing lost.
    session->BeginRun();
    EXPECT_FALSE(session->ValuesLost());
    EXPECT_FALSE(session->RecordFailed());
  }
}

// The CSV record holds what a run measured: a run cancelled or failed has no record (its
// summary says nothing was measured, whatever a cell took before the end), and a
// completed run says "not measured" in the field of a channel without a value rather than
// write the text of a small value (its values file leaves it empty); its summary names
// that channel.
TEST_F(SessionTest, TheCsvRecordHoldsOnlyMeasuredValues) {
  const std::string csv = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.csv";
  auto session = Session(4);
  session->BeginRun();
  session->Measurement().Cell(1)->SetValues(0.0, 250.0);
  session->SetCancelled();
  session->EndRun(RunOutcome::kCancelled, When());
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  EXPECT_FALSE(std::filesystem::exists(csv)) << ReadAll(csv);

  session->BeginRun();
  session->Measurement().Cell(1)->SetValues(0.0, 250.0);
  session->Fail("the page \"Collecting impedance data.\" timed out");
  session->EndRun(RunOutcome::kFailed, When());
  EXPECT_TRUE(session->SummaryFailed());
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  EXPECT_FALSE(std::filesystem::exists(csv)) << ReadAll(csv);

  session->BeginRun();
  for (uint32_t c : {1u, 2u, 4u}) session->Measurement().Cell(c)->SetValues(0.0, 100.0 + c);
  session->EndRun(RunOutcome::kCompleted, When());
  EXPECT_FALSE(session->SummaryFailed());
  ASSERT_TRUE(session->AppendImpedanceLog(When()));
  EXPECT_EQ(ReadAll(csv), CsvHeader(4) + "12/03/2026 14:00:00,,,,,101 kOhm,102 kOhm,not measured,104 kOhm\n");
  // The values file (and the archive written from it) leaves that channel's value empty too.
  const std::string values = instance.environment().folder() + "/values.txt";
  ASSERT_TRUE(session->SaveValues(values, When()));
  const impedance::ValuesFileContent content = impedance::ReadValuesFile(values);
  ASSERT_EQ(content.cellTexts.size(), 4u);
  EXPECT_EQ(content.cellTexts[1], "\t 102 kOhm\n");
  EXPECT_EQ(content.cellTexts[2].find("kOhm"), std::string::npos) << content.cellTexts[2];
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

// A background run that measured only some of its channels did not do its work: it says
// so in one sentence naming them (nothing is said when it measured every one); its CSV
// record and summary name them too. A run another test refused names that test and
// leaves nothing: the summary is again the last run's that ran.
TEST_F(SessionTest, ABackgroundRunThatLeftChannelsUnmeasuredSaysWhichAndARefusedOneLeavesNothing) {
  profile.WriteGlobalProfileString("", "Log File Name", "C:\\Veltrane\\Log\\suite.log");
  const std::string log = platform::MapFixedFolder("C:\\Veltrane\\Log\\suite.log");
  auto whole = Completed(6, {}, {false, true});
  EXPECT_EQ(whole->FinishBackgroundRun(), "");
  const std::string measuredSummary = Summary();

  auto partial = Session(6, {false, true});
  partial->BeginRun();
  for (uint32_t c : {1u, 4u}) partial->Measurement().Cell(c)->SetValues(0.0, 100.0 + c);
  partial->EndRun(RunOutcome::kCompleted, When());
  EXPECT_EQ(partial->FinishBackgroundRun(), "The Impedance run is incomplete: 4 channels were not measured: 2-3, 5-6.");
  EXPECT_NE(Summary().find("\r\n  4 channels were not measured: 2-3, 5-6."), std::string::npos) << Summary();
  const std::string csv = platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.csv";
  const std::string records = ReadAll(csv);
  EXPECT_NE(records.find(",101 kOhm,not measured,not measured,104 kOhm,not measured,not measured\n"), std::string::npos)
      << records;
  const std::size_t logBefore = ReadAll(log).size();
  EXPECT_EQ(partial->FinishBackgroundRun(), "The Impedance run is incomplete: 4 channels were not measured: 2-3, 5-6.");
  EXPECT_EQ(ReadAll(log).size(), logBefore) << "the run's end is logged once";

  // Another test has the turn: the run is refused at its first change.
  profile.WriteGlobalProfileString("Summary", "Impedance", measuredSummary.c_str());
  qzTestTurn other;
  ASSERT_TRUE(other.Take("Crosstalk", 0));
  auto refused = Session(6, {false, true});
  refused->Fail("the test did not finish");
  refused->WriteSummary(RunOutcome::kFailed, When());  // as a background run starts
  EXPECT_NE(Summary(), measuredSummary);
  refused->BeginRun();
  EXPECT_FALSE(refused->TakeTestTurn().empty());
  refused->Fail(refused->RefusedBy());
  refused->EndRun(RunOutcome::kFailed, When());
  EXPECT_EQ(refused->FinishBackgroundRun(),
            "No impedances were measured: Crosstalk is testing the electrodes of this instance.");
  EXPECT_EQ(Summary(), measuredSummary);
  EXPECT_EQ(ReadAll(log).size(), logBefore) << ReadAll(log).substr(logBefore);
}

}  // namespace session_test
}  // namespace ohmsweep
