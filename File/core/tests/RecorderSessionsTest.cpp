// The recorder with table-of-contents sessions: time-stamped sessions, a pause that
// closes the piece, a resume and every split that open the next one, the reports of
// each, the stop that is reported, and the patient fields.

#include "File/core/tests/RecorderTestSupport.h"

namespace filecore::testing {
namespace {

using Report = std::pair<uint32_t, uint32_t>;

class SessionsRecorder : public RecorderTest {
 protected:
  SessionsRecorder() : RecorderTest(Layout::Sessions) {}

  // Heartbeats only, 100 to the second.
  void Beats(int count) {
    for (int k = 0; k < count; ++k) {
      time_ += 300;
      Tick({Heartbeat(time_)});
      if (k % 100 == 99) Second();
    }
  }
  std::vector<std::string> DataFiles(const std::string& extension) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SessionsRecorder, PauseClosesThePieceResumeOpensTheNextAndTheStopIsReported) {
  Recorder& r = Open();
  window.form.patient.id = "P-17";
  r.OnStartButton();
  ASSERT_TRUE(r.Recording());
  const std::string base = r.CurrentBasePath();
  const std::string stamp = LastComponent(base);
  EXPECT_EQ(base, folder + "/" + stamp + "/" + stamp);
  EXPECT_EQ(configurations, (std::vector<std::string>{base + ".tcf"}));
  EXPECT_EQ(sortingRules, (std::vector<std::string>{base + ".csr"}));
  EXPECT_TRUE(std::filesystem::exists(base + ".sif"));
  EXPECT_EQ(Reports(), (std::vector<Report>{{2, 1}, {2, 1}}));

  Record(0.3);
  r.OnPauseButton();
  EXPECT_EQ(window.view.title, "File Storage - Recording S T O P P E D");
  EXPECT_TRUE(window.view.startEnabled);
  EXPECT_FALSE(window.view.pauseEnabled);
  r.OnStartButton();  // Start resumes a stopped session in its next piece
  EXPECT_FALSE(r.Paused());
  Record(0.3);
  r.OnNewSession();  // the stop of a session
  EXPECT_FALSE(r.Recording());
  EXPECT_EQ(Reports(), (std::vector<Report>{{3, 0}, {2, 1}, {3, 0}}));
  EXPECT_EQ(DataFiles(".ns5"), (std::vector<std::string>{stamp + "-001.ns5", stamp + "-002.ns5"}));
  EXPECT_TRUE(window.form.patient.id.empty());
  EXPECT_NE(LogText().find("Patient Data Save resumed!"), std::string::npos);
}

TEST_F(SessionsRecorder, SplitsAtEveryMultipleOfTheIntervalOnceAndNeverWithZero) {
  FileSettings settings;
  settings.fileSplitInterval = 2;
  Recorder& r = Open(settings);
  r.OnStartButton();
  Beats(150);
  EXPECT_EQ(r.Writer()->GetSplitNumber(), 0u);  // TOC 3.0 reports no split number
  Second();                                    // the same second twice splits once
  Beats(100);
  Second();
  Beats(200);
  r.OnNewSession();
  // Pieces at 0, 2 and 4 seconds of recorded time.
  EXPECT_EQ(DataFiles(".nev").size(), 3u);

  settings.fileSplitInterval = 0;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Recorder& never = Open(settings);
  never.OnStartButton();
  Beats(500);
  never.OnNewSession();
  EXPECT_EQ(DataFiles(".nev").size(), 1u);
}

TEST_F(SessionsRecorder, StorageOptionsMoveTheNextSplitAndSwitchTheRawStream) {
  FileSettings settings;
  settings.fileSplitInterval = 0;
  Recorder& r = Open(settings);
  r.OnStartButton();
  Beats(300);  // three seconds: no splitting
  settings.fileSplitInterval = 2;
  settings.disableRaw = true;
  r.OnStorageOptionsChanged(settings);
  const auto* status = reinterpret_cast<const qzSTATUSBUFF*>(instance.views().status);
  EXPECT_NE(qzGetSystemFlags(status) & qzSYSFLAG_RAWSTREAM_OFF, 0u);
  Beats(100);  // the next multiple of 2 s after the change is 4 s
  r.OnNewSession();
  EXPECT_EQ(DataFiles(".nev").size(), 2u);
}

TEST_F(SessionsRecorder, RequestsPauseAndResumeAndFillThePatientFields) {
  Recorder& r = Open();
  Tick({FileConfig(qzFILECFG_COMMAND, 1, folder + "/by-request", "session note")});
  ASSERT_TRUE(r.Recording());
  EXPECT_EQ(r.Form().storageFolder, folder + "/by-request");
  EXPECT_EQ(r.Form().patient.id, "N/A");
  EXPECT_EQ(r.Form().patient.year.size(), 4u);
  Reports();
  Tick({FileConfig(qzFILECFG_COMMAND, 0)});
  EXPECT_TRUE(r.Paused());
  Tick({FileConfig(qzFILECFG_COMMAND, 1)});
  EXPECT_FALSE(r.Paused());
  EXPECT_EQ(Reports(), (std::vector<Report>{{3, 0}, {2, 1}}));
  const std::string log = LogText();
  EXPECT_NE(log.find("paused Programmatically!"), std::string::npos);
  EXPECT_NE(log.find("resumed programmatically!"), std::string::npos);
}

TEST_F(SessionsRecorder, PatientInformationIsTakenWithinItsFields) {
  Recorder& r = Open();
  qzPKT_PATIENT_INFO info{};
  MarkPresent(info, qzTYPE_PATIENT_INFO_REPORT);
  std::memset(info.ID, 'x', sizeof info.ID);  // no NUL in the whole field
  std::strcpy(info.lastname, "Doe");
  info.dobMonth = 7;
  info.dobDay = 4000000000u;  // no day
  info.dobYear = 1970;
  Packet packet(sizeof info / 4);
  std::memcpy(packet.data(), &info, sizeof info);
  Tick({packet});
  EXPECT_EQ(r.Form().patient.id, std::string(50, 'x'));
  EXPECT_EQ(r.Form().patient.last, "Doe");
  EXPECT_EQ(r.Form().patient.month, "07");
  EXPECT_EQ(r.Form().patient.day, "");
  EXPECT_EQ(r.Form().patient.year, "1970");
}

}  // namespace
}  // namespace filecore::testing
