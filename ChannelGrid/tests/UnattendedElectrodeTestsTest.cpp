// The electrode tests the main program starts unattended ("--background", "--special"),
// beside the real main program on its simulated instrument, and how each of them ends
// when it cannot do its work: a run whose main program is killed while it measures, a
// second copy of a running test, and a second electrode test started while another runs.
// A run that did not do its work says so in one line on standard error and ends with a
// non-zero status (2: it could not start, 1: it started and did not measure). One that
// started leaves a summary and one log line that say why, at whatever page it ended; one
// that could not start writes nothing, and the summary stays the last run's that ran. The
// log says a run was made only for a run that measured. Two electrode tests never measure
// at once: whatever the order they start in, the second names the test that runs and
// ends, and the first measures every channel and leaves the user's settings as they were,
// also when it is killed; the signal-to-noise run waits until they are back, and measures
// on them.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace unattended_electrode_tests {
namespace {

using grid::testing::ConfigImageCopy;
using grid::testing::CountOf;
using grid::testing::kGlobalSettings;
using grid::testing::LogSince;
using grid::testing::Moment;
using grid::testing::ReadFile;
using grid::testing::RecordingBlock;

constexpr int kStartRefused = 2;
constexpr int kRunFailed = 1;
constexpr int kDeadlineMs = 120000;
constexpr const char* kElectrodeTestGuard = "qzElectrodeTestAppMutex";

// An electrode test as the main program starts it (or an operator does).
struct ElectrodeTest {
  const char* program;
  std::vector<std::string> arguments;
  const char* summaryEntry;  // where it leaves its summary ("" for none)
  const char* impedanceType = "PatientCable";
};

void PrintTo(const ElectrodeTest& test, std::ostream* out) {
  *out << test.program;
  for (const std::string& argument : test.arguments) *out << " " << argument;
}

const ElectrodeTest kCrosstalk{"Crosstalk", {"--background"}, "Crosstalk"};
const ElectrodeTest kOhmsweep{"Ohmsweep", {"--background"}, "Impedance"};
const ElectrodeTest kOhmsweepAttended{"Ohmsweep", {}, ""};
const ElectrodeTest kOhmsweepSpecialCable{"Ohmsweep", {"--special"}, ""};
const ElectrodeTest kOhmsweepSpecialHeadstage{"Ohmsweep", {"--special"}, "", "Halvix"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The test's one line on standard error, "<program>: ..." holding `part` (attended, the
// box that would have said it: "[message box] <program>: ...").
void ExpectOneLineSaying(const std::string& errors, const std::string& program, const std::string& part) {
  const std::vector<std::string> lines = Lines(ReadFile(errors));
  ASSERT_EQ(lines.size(), 1u) << ReadFile(errors);
  const std::string& line = lines[0];
  EXPECT_TRUE(line.starts_with(program + ": ") || line.starts_with("[message box] " + program + ": ")) << line;
  EXPECT_NE(line.find(part), std::string::npos) << line;
}

// A program held still (SIGSTOP) while this lives, let go however the test ends.
class HeldStill {
 public:
  explicit HeldStill(const platform::ChildProcess& program)
      : program_(program), held_(utilities::testing::HoldStill(program)) {}
  ~HeldStill() { LetGo(); }
  HeldStill(const HeldStill&) = delete;
  HeldStill& operator=(const HeldStill&) = delete;
  bool Held() const { return held_; }
  // It was killed while held: there is nothing to let go.
  void Killed() { held_ = false; }
  void LetGo() {
    if (held_) ::kill(program_.Pid(), SIGCONT);
    held_ = false;
  }

 private:
  const platform::ChildProcess& program_;
  bool held_;
};

// The settings, registry and main program every case starts from: a patient cable
// (Ohmsweep measures without a question; channel 125 is its reference) on 128 channels,
// with settings of the user's own that the tests change.
class Beside : public ::testing::Test {
 protected:
  void SetUp() override {
    const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
    user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
    user.SetString(kGlobalSettings, "ImpedanceType", "PatientCable");
    StartMain();
  }
  void TearDown() override {
    if (nexora && nexora->IsRunning()) utilities::testing::EndMainProgram(*nexora);
  }
  void StartMain() {
    nexora = utilities::testing::StartMainProgram({"--chancount", "128"});
    ASSERT_TRUE(nexora);
    measured = grid::testing::MeasuredChannels();
    ASSERT_TRUE(grid::testing::ChooseUserSettings());
    original = std::make_unique<ConfigImageCopy>();
  }
  std::unique_ptr<platform::ChildProcess> Start(const ElectrodeTest& test, const std::string& errors) {
    platform::RegistryTree::CurrentUser().SetString(kGlobalSettings, "ImpedanceType", test.impedanceType);
    return utilities::testing::StartProgram(test.program, test.arguments, errors);
  }
  // Nothing is left changed, held back or kept, and no guard is left (but that of a
  // program killed, which stays until the main program starts again).
  void ExpectLeftAsFound(bool anyKilled = false) {
    ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, *original, 0, kElectrodeTestGuard));
    if (anyKilled) return;
    EXPECT_THAT(grid::testing::ObjectsNamed(env, "qzCrosstalkAppMutex"), ::testing::IsEmpty());
    EXPECT_THAT(grid::testing::ObjectsNamed(env, "qzOhmsweepAppMutex"), ::testing::IsEmpty());
  }

  platform::testing::TestEnvironment env;
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<ConfigImageCopy> original;
  uint32_t measured = 0;
};

// The main program killed while a background run has begun to change the channels: the
// run cannot measure any more. It ends by itself with status 1, its summary and its one
// log line say that it could not run because the main program has gone (no "ran
// calculation group" line), and standard error says so in one line. Ended instead, the
// main program takes a while and the instrument delivers what it was asked for
// meanwhile: the run may measure from that, and its status then says it did its work.
// (The run is held still while the main program goes.)
class MainProgramGone : public Beside, public ::testing::WithParamInterface<std::pair<ElectrodeTest, int>> {};

TEST_P(MainProgramGone, TheRunEndsNonZeroAndSaysWhyInOneLine) {
  const ElectrodeTest& test = GetParam().first;
  const int signal = GetParam().second;
  const std::size_t logBefore = grid::testing::LogSize();
  const std::string errors = env.folder() + "/errors";
  auto program = Start(test, errors);
  ASSERT_TRUE(program);
  ASSERT_TRUE(grid::testing::ReachMoment(Moment::kPreparing, *original, measured, test.summaryEntry))
      << "it never began";

  HeldStill held(*program);
  ASSERT_TRUE(held.Held());
  ASSERT_EQ(::kill(nexora->Pid(), signal), 0);
  nexora->Wait();
  qzClose(0, 0);
  held.LetGo();
  const std::optional<int> status = grid::testing::WaitForEndOrKill(*program, kDeadlineMs);
  const std::string summary = grid::testing::Summary(test.summaryEntry);
  const std::string log = LogSince(logBefore);
  const bool measuredWhole = summary.find("Of the ") != std::string::npos &&
                             summary.find("(run cancelled") == std::string::npos &&
                             summary.find("not measured") == std::string::npos;
  const bool measuredPart = summary.find("(run cancelled") != std::string::npos;
  if (signal == SIGTERM && (measuredWhole || measuredPart)) {
    EXPECT_EQ(status, std::optional<int>(measuredWhole ? 0 : kRunFailed)) << summary;
    EXPECT_EQ(grid::testing::CountOf(log, "ran calculation group"), 1u) << log;
    if (measuredPart) ExpectOneLineSaying(errors, test.program, "incomplete: the main program has gone.");
    return;
  }
  EXPECT_EQ(status, std::optional<int>(kRunFailed)) << summary;
  ExpectOneLineSaying(errors, test.program, "the main program has gone");
  EXPECT_NE(summary.find("the main program has gone."), std::string::npos) << summary;
  EXPECT_EQ(log.find("ran calculation group"), std::string::npos) << "no run was made:\n" << log;
  EXPECT_EQ(grid::testing::CountOf(log, std::string(test.program) + ": "), 1u) << log;
  EXPECT_NE(log.find("the main program has gone"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Background, MainProgramGone,
                         ::testing::Values(std::pair{kCrosstalk, SIGKILL}, std::pair{kOhmsweep, SIGKILL},
                                           std::pair{kCrosstalk, SIGTERM}, std::pair{kOhmsweep, SIGTERM}),
                         [](const auto& info) {
                           return std::string(info.param.first.program) +
                                  (info.param.second == SIGKILL ? "Killed" : "Ended");
                         });

// A second copy of a running test, as a second start of the main program's test makes one:
// it ends at once with status 2 and says so in one line, and writes nothing: neither over
// the running copy's summary (that the run did not finish) nor in the log. The first measures on and ends by itself
// with its result, the summary left is its own, and the log says that one run was made.
struct CopyCase {
  const char* name;
  ElectrodeTest first;
  ElectrodeTest second;
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class SecondCopy : public Beside, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SecondCopy, EndsAtOnceNonZeroWritingNothingAndTheFirstMeasuresOn) {
  const CopyCase& c = GetParam();
  const std::size_t logBefore = grid::testing::LogSize();
  auto running = Start(c.first, env.folder() + "/first");
  ASSERT_TRUE(running);
  ASSERT_TRUE(grid::testing::ReachMoment(Moment::kMeasuring, *original, measured, c.first.summaryEntry));

  // Held still meanwhile, so that it cannot have ended (nor written) before the copy has.
  HeldStill held(*running);
  ASSERT_TRUE(held.Held());
  const std::string summaryBefore = grid::testing::Summary(c.first.summaryEntry);
  const std::size_t logAtCopy = grid::testing::LogSize();
  const std::string errors = env.folder() + "/second";
  auto copy = Start(c.second, errors);
  ASSERT_TRUE(copy);
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*copy, kDeadlineMs), std::optional<int>(kStartRefused));
  EXPECT_EQ(grid::testing::Summary(c.first.summaryEntry), summaryBefore) << "the refused copy wrote the summary";
  const std::string copyLog = LogSince(logAtCopy);
  EXPECT_EQ(copyLog.find(std::string(c.second.program) + ": "), std::string::npos) << "it wrote in the log:\n"
                                                                                   << copyLog;
  held.LetGo();
  ExpectOneLineSaying(errors, c.second.program, "another copy of it is running");

  EXPECT_EQ(grid::testing::WaitForEndOrKill(*running, kDeadlineMs), std::optional<int>(0))
      << ReadFile(env.folder() + "/first");
  const std::string summary = grid::testing::Summary(c.first.summaryEntry);
  EXPECT_NE(summary.find("Of the "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("not measured"), std::string::npos) << summary;
  EXPECT_EQ(grid::testing::CountOf(LogSince(logBefore), "ran calculation group"), 1u) << LogSince(logBefore);
  ExpectLeftAsFound();
}

const CopyCase kCopies[] = {
    {"Crosstalk", kCrosstalk, kCrosstalk},
    {"Ohmsweep", kOhmsweep, kOhmsweep},
    {"OhmsweepSpecialBesideOhmsweep", kOhmsweep, kOhmsweepSpecialCable},
};

INSTANTIATE_TEST_SUITE_P(Background, SecondCopy, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return std::string(info.param.name); });

// Two electrode tests at once. A second test (background, special or attended) started
// while another measures does not start: it names the one that measures in one line
// (attended, in its box) and ends with status 2, changing nothing. The first measures
// every channel as if alone and ends by itself; killed or ended instead, its settings go
// back to the user's, and the second, started again, then runs whole. A "special" check
// of a head-stage changes no channel and runs beside.
struct TogetherCase {
  const char* name;
  ElectrodeTest first;
  ElectrodeTest second;
  bool secondRefused = true;
  int firstEnded = 0;  // the signal that ends it after the second was refused; the second then starts again
};

const TogetherCase kTogether[] = {
    {"OhmsweepThenCrosstalk", kOhmsweep, kCrosstalk},
    {"CrosstalkThenOhmsweep", kCrosstalk, kOhmsweep},
    {"CrosstalkThenOhmsweepAttended", kCrosstalk, kOhmsweepAttended},
    {"CrosstalkThenOhmsweepCheckingACable", kCrosstalk, kOhmsweepSpecialCable},
    {"CrosstalkThenOhmsweepCheckingAHeadstage", kCrosstalk, kOhmsweepSpecialHeadstage, false},
    {"OhmsweepKilledThenCrosstalk", kOhmsweep, kCrosstalk, true, SIGKILL},
    {"CrosstalkKilledThenOhmsweep", kCrosstalk, kOhmsweep, true, SIGKILL},
    {"OhmsweepEndedThenCrosstalk", kOhmsweep, kCrosstalk, true, SIGTERM},
    {"CrosstalkEndedThenOhmsweep", kCrosstalk, kOhmsweep, true, SIGTERM},
};

void PrintTo(const TogetherCase& c, std::ostream* out) { *out << c.name; }

class TwoTests : public Beside, public ::testing::WithParamInterface<TogetherCase> {};

// The first's summary reports every channel measured.
void ExpectEveryChannelMeasured(const ElectrodeTest& test) {
  const std::string summary = grid::testing::Summary(test.summaryEntry);
  EXPECT_NE(summary.find("Of the "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Of the 0 "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("not measured"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("could not run"), std::string::npos) << summary;
}

TEST_P(TwoTests, NeverMeasureAtOnceAndTheUsersSettingsComeBack) {
  const TogetherCase& c = GetParam();
  auto first = Start(c.first, env.folder() + "/first");
  ASSERT_TRUE(first);
  ASSERT_TRUE(grid::testing::ReachMoment(Moment::kMeasuring, *original, measured, c.first.summaryEntry))
      << "the first never measured";

  // Held still meanwhile, so that it cannot have ended before the second starts.
  HeldStill held(*first);
  ASSERT_TRUE(held.Held());
  const std::string errors = env.folder() + "/second";
  const std::string secondSummary = grid::testing::Summary(c.second.summaryEntry);
  const std::size_t logAtSecond = grid::testing::LogSize();
  auto second = Start(c.second, errors);
  ASSERT_TRUE(second);
  const std::optional<int> secondStatus = grid::testing::WaitForEndOrKill(*second, kDeadlineMs);
  const std::string secondLog = LogSince(logAtSecond);
  held.LetGo();
  if (c.secondRefused) {
    EXPECT_EQ(secondStatus, std::optional<int>(kStartRefused));
    ExpectOneLineSaying(errors, c.second.program,
                        std::string(c.first.program) + " is testing the electrodes of this instance");
    // A refused start writes nothing: its summary stays that of its last run that ran.
    EXPECT_EQ(grid::testing::Summary(c.second.summaryEntry), secondSummary);
    EXPECT_EQ(secondLog.find(std::string(c.second.program) + ": "), std::string::npos) << secondLog;
  } else {
    EXPECT_EQ(secondStatus, std::optional<int>(0)) << ReadFile(errors);
  }

  if (c.firstEnded != 0) {
    ASSERT_EQ(::kill(first->Pid(), c.firstEnded), 0);
    first->Wait();
    ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectPutBackAfterItWasKilled(env, *original, 0));
    auto again = Start(c.second, errors);
    ASSERT_TRUE(again);
    EXPECT_EQ(grid::testing::WaitForEndOrKill(*again, kDeadlineMs), std::optional<int>(0)) << ReadFile(errors);
    ExpectEveryChannelMeasured(c.second);
  } else {
    EXPECT_EQ(grid::testing::WaitForEndOrKill(*first, kDeadlineMs), std::optional<int>(0))
        << ReadFile(env.folder() + "/first");
    ExpectEveryChannelMeasured(c.first);
  }
  ExpectLeftAsFound(c.firstEnded == SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(BesideTheMainProgram, TwoTests, ::testing::ValuesIn(kTogether),
                         [](const auto& info) { return std::string(info.param.name); });

// A background impedance run cut short on its first page, before it changed any channel:
// with the array information asked for, that page waits for the operator. Ended there
// (SIGTERM) or left by its main program (killed), it ends with status 1, and its summary,
// its one line on standard error and its one line in the log all say that no impedances
// were measured, and why.
struct CutCase {
  const char* name;
  bool mainKilled;  // else the run is ended with SIGTERM
  const char* why;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class CutShortOnItsFirstPage : public Beside, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutShortOnItsFirstPage, LogsWhyAsItsSummaryAndStandardErrorSay) {
  const CutCase& c = GetParam();
  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 0);
  const std::size_t logBefore = grid::testing::LogSize();
  const std::string errors = env.folder() + "/errors";
  auto program = Start(kOhmsweep, errors);
  ASSERT_TRUE(program);
  ASSERT_TRUE(grid::testing::PollUntil(
      [] { return grid::testing::Summary("Impedance").find("the test did not finish") != std::string::npos; },
      kDeadlineMs))
      << "it never began";
  ASSERT_TRUE(grid::testing::PollUntil([] { return RecordingBlock() == 1; }, kDeadlineMs));
  if (c.mainKilled) {
    ASSERT_EQ(::kill(nexora->Pid(), SIGKILL), 0);
    nexora->Wait();
    qzClose(0, 0);
  } else {
    ASSERT_EQ(::kill(program->Pid(), SIGTERM), 0);
  }
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*program, kDeadlineMs), std::optional<int>(kRunFailed));
  const std::string sentence = std::string("No impedances were measured: the test failed, ") + c.why + ".";
  const std::string summary = grid::testing::Summary("Impedance");
  EXPECT_EQ(summary.substr(summary.rfind("\r\n  ") + 4), sentence) << summary;
  EXPECT_EQ(ReadFile(errors), "Ohmsweep: " + sentence + "\n");
  const std::string log = LogSince(logBefore);
  EXPECT_EQ(grid::testing::CountOf(log, "Ohmsweep: "), 1u) << log;
  EXPECT_NE(log.find("Ohmsweep: " + sentence + "\r\n"), std::string::npos) << log;
  if (!c.mainKilled) ExpectLeftAsFound();
}

const CutCase kCuts[] = {
    {"EndedBySigterm", false, "the program was ended"},
    {"ItsMainProgramKilled", true, "the main program has gone"},
};

INSTANTIATE_TEST_SUITE_P(Background, CutShortOnItsFirstPage, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// The signal-to-noise run the main program starts measures the units on the channels as
// the user set them: started while an electrode test has them changed for its measurement
// (held still here, so that it cannot end meanwhile), it waits, paused, as long as a whole
// run of its own would take and longer; once the test has ended (SIGTERM, its settings
// back) it measures and ends by itself with its result.
TEST_F(Beside, TheSignalToNoiseRunMeasuresOnlyOnceTheElectrodeTestHasEnded) {
  auto crosstalk = Start(kCrosstalk, env.folder() + "/crosstalk");
  ASSERT_TRUE(crosstalk);
  ASSERT_TRUE(grid::testing::ReachMoment(Moment::kMeasuring, *original, measured, kCrosstalk.summaryEntry));
  const std::string errors = env.folder() + "/clarimeter";
  std::unique_ptr<platform::ChildProcess> clarimeter;
  {
    HeldStill held(*crosstalk);
    ASSERT_TRUE(held.Held());
    clarimeter = utilities::testing::StartProgram("Clarimeter", {"--background"}, errors);
    ASSERT_TRUE(clarimeter);
    // Alone, it ends after 60 seconds of the instrument's heartbeats.
    EXPECT_FALSE(grid::testing::PollUntil([&] { return !clarimeter->IsRunning(); }, 75000))
        << "it measured while the channels were changed: " << grid::testing::Summary("Signal To Noise")
        << ReadFile(errors) << clarimeter->ExitCode().value_or(-1);
  }
  ASSERT_EQ(::kill(crosstalk->Pid(), SIGTERM), 0);
  EXPECT_TRUE(grid::testing::WaitForEndOrKill(*crosstalk, kDeadlineMs)) << ReadFile(env.folder() + "/crosstalk");
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*clarimeter, kDeadlineMs), std::optional<int>(0)) << ReadFile(errors);
  const std::string summary = grid::testing::Summary("Signal To Noise");
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool was last run on", 0), 0u) << summary;
  EXPECT_EQ(summary.find("could not run"), std::string::npos) << summary;
  ExpectLeftAsFound();
}

// Every spike of the channel passes unit 1's hoop; unit 1 is defined.
bool SortIntoUnitOne(uint32_t channel) {
  qzHOOP hoops[qzMAX_UNITS][qzMAX_HOOPS] = {};
  hoops[0][0] = {1, 0, -32768, 32767};
  qzMANUALUNITMAPPING mapping[qzMAX_UNITS] = {};
  mapping[0].nOverride = 0;
  mapping[0].valid = 1;
  return qzSetAinpSpikeHoops(channel, hoops, 0) == 0 && qzSetChanUnitMapping(channel, mapping, 0) == 0;
}

// The channels of the unit lines ("channel<tab>unit<tab>ratio") of the signal-to-noise
// run's diagnostics reports.
std::set<uint32_t> ReportedChannels(const platform::testing::TestEnvironment& env) {
  std::set<uint32_t> channels;
  std::error_code ignored;
  for (const auto& file : std::filesystem::directory_iterator(env.rootFolder() + "/Diagnostics", ignored)) {
    if (!file.path().filename().string().starts_with("SNR")) continue;
    for (const std::string& line : Lines(ReadFile(file.path())))
      if (std::isdigit(static_cast<unsigned char>(line[0])) && CountOf(line, "\t") == 2)
        channels.insert(uint32_t(std::stoul(line)));
  }
  return channels;
}

// Killed instead (SIGKILL), the electrode test leaves its settings for whoever takes the
// turn next. The signal-to-noise run that waited takes it first here (the main program,
// whose sweep would send them back too, is held still meanwhile): it sends them back
// itself and measures only once the instrument holds them again, every unit the user's
// settings list, and ends by itself with its result.
class SignalToNoiseAfterAKilledTest : public Beside, public ::testing::WithParamInterface<ElectrodeTest> {};

TEST_P(SignalToNoiseAfterAKilledTest, TheRunThatTakesItsTurnMeasuresOnTheUsersSettings) {
  const ElectrodeTest& test = GetParam();
  constexpr uint32_t kSorted = 8;
  std::set<uint32_t> listed;  // the user switched one of them off
  for (uint32_t channel = 1; channel <= kSorted; ++channel) {
    ASSERT_TRUE(SortIntoUnitOne(channel));
    if (qzIsSpikeExtractionEnabled(channel, 0)) listed.insert(channel);
  }
  ASSERT_EQ(listed.size(), kSorted - 1);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  original = std::make_unique<ConfigImageCopy>();
  auto measuring = Start(test, env.folder() + "/test");
  ASSERT_TRUE(measuring);
  ASSERT_TRUE(grid::testing::ReachMoment(Moment::kMeasuring, *original, measured, test.summaryEntry));
  // Held still from here on, so that it cannot end by itself before it is killed.
  HeldStill testHeld(*measuring);
  ASSERT_TRUE(testHeld.Held());
  const std::string errors = env.folder() + "/clarimeter";
  auto clarimeter = utilities::testing::StartProgram("Clarimeter", {"--background"}, errors);
  ASSERT_TRUE(clarimeter);
  ASSERT_TRUE(grid::testing::PollUntil(
      [] { return grid::testing::Summary("Signal To Noise").find("the test did not finish") != std::string::npos; },
      kDeadlineMs))
      << "it never began";
  {
    HeldStill mainHeld(*nexora);
    ASSERT_TRUE(mainHeld.Held());
    ASSERT_EQ(::kill(measuring->Pid(), SIGKILL), 0);
    testHeld.Killed();
    measuring->Wait();
    ASSERT_TRUE(grid::testing::PollUntil(
        [&] { return qzTestTurnHolder(0) == "Clarimeter" || !clarimeter->IsRunning(); }, kDeadlineMs))
        << "it never took the turn";
  }
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*clarimeter, kDeadlineMs), std::optional<int>(0)) << ReadFile(errors);
  const std::string summary = grid::testing::Summary("Signal To Noise");
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool was last run on", 0), 0u) << summary;
  EXPECT_NE(summary.find("Highest SNR = "), std::string::npos) << summary;
  std::set<uint32_t> reported;
  for (uint32_t channel : ReportedChannels(env))
    if (channel <= kSorted) reported.insert(channel);
  EXPECT_EQ(reported, listed);
  ExpectLeftAsFound(true);
}

INSTANTIATE_TEST_SUITE_P(Background, SignalToNoiseAfterAKilledTest, ::testing::Values(kCrosstalk, kOhmsweep),
                         [](const auto& info) { return std::string(info.param.program) + "Killed"; });

// Two tests started at the same moment: one runs whole, the other names it and ends.
TEST_F(Beside, TwoTestsStartedAtOnceOneRunsTheOtherNamesIt) {
  auto crosstalk = Start(kCrosstalk, env.folder() + "/crosstalk");
  auto ohmsweep = Start(kOhmsweep, env.folder() + "/ohmsweep");
  ASSERT_TRUE(crosstalk && ohmsweep);
  const std::optional<int> crosstalkStatus = grid::testing::WaitForEndOrKill(*crosstalk, kDeadlineMs);
  const std::optional<int> ohmsweepStatus = grid::testing::WaitForEndOrKill(*ohmsweep, kDeadlineMs);
  ASSERT_TRUE(crosstalkStatus && ohmsweepStatus);
  const bool crosstalkRan = *crosstalkStatus == 0;
  EXPECT_EQ(crosstalkRan ? *ohmsweepStatus : *crosstalkStatus, kStartRefused)
      << "Crosstalk " << *crosstalkStatus << ", Ohmsweep " << *ohmsweepStatus;
  const ElectrodeTest& ran = crosstalkRan ? kCrosstalk : kOhmsweep;
  const ElectrodeTest& refused = crosstalkRan ? kOhmsweep : kCrosstalk;
  ExpectOneLineSaying(env.folder() + (crosstalkRan ? "/ohmsweep" : "/crosstalk"), refused.program,
                      std::string(ran.program) + " is testing the electrodes of this instance");
  ExpectEveryChannelMeasured(ran);
  ExpectLeftAsFound();
}

}  // namespace
}  // namespace unattended_electrode_tests
