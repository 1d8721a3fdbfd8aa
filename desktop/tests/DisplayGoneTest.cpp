// Every program with a window, on an X display of the test's own beside the real main program
// (headless), when that display goes away under it (its server ended with SIGTERM or killed),
// stops answering and the program is then asked to end, or the terminal it was started from
// closes (SIGHUP). Each ends by itself with one line and a status that is not a signal's (the
// toolkit's exit() destroyed the instance's mappings under the running data thread: a core),
// and gives back what it held of the instance: its workspace entry, the recording block, an
// electrode test's turn and every channel it changed. What its close does beyond its windows
// is done: a recording's files are finished as after a request to end, and a background run
// stores the summary and log line of a run cut short, saying why. The main program whose
// display goes removes its instance as its close does.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "File/writers/tests/LayoutReader.h"
#include "desktop/tests/PlacementTable.h"
#include "desktop/tests/PrivateDisplay.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace display_gone_test {
namespace {

using desktop::testing::PrivateDisplay;
using grid::testing::kGlobalSettings;
using grid::testing::LogSince;
using grid::testing::PollUntil;
using grid::testing::ReadFile;

constexpr int kDeadlineMs = 120000;
// What a program that could not close as asked ends with; 128 + a signal's number is a
// program killed by it.
constexpr int kEndedUnclosed = 1;
constexpr int kKilledBySignal = 128;

struct Program {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void()> prepare;  // what it needs of the instance before it starts
};

// Every program with a window but the main program, each as a user starts it.
const std::vector<Program>& ProgramsBesideTheMainProgram() {
  static const std::vector<Program> programs = {
      {"File", {}, {}},
      {"Single", {"1"}, {}},
      {"NTrode", {"1"}, {}},
      {"Oscilloscope", {}, {}},
      {"Raster", {}, {}},
      {"Panel", {}, {}},
      {"Heatgrid", {}, {}},
      {"Ohmsweep", {}, {}},
      {"Crosstalk", {}, {}},
      {"Clarimeter", {}, {}},
      {"Modulation", {}, {}},
      {"Rigtree", {}, {}},
      {"Levelgate", {}, {}},
      {"Pinwriter", {}, {}},
      {"Linewarden", {}, {}},
      {"Pinwarden", {}, {}},
      {"TavrelGUI", {}, desktop::testing::AnnounceAPlayer},
      {"Plugrunner", {}, {}},
  };
  return programs;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; lines.size() < 50 && std::getline(file, line);) lines.push_back(line);
  return lines;
}

// What a program said from its `from`-th line on: what it says as it ends, apart from what it
// said while it ran (an X error of a focus asked for with no window manager, say).
std::vector<std::string> LinesFrom(const std::string& path, size_t from) {
  std::vector<std::string> lines = Lines(path);
  lines.erase(lines.begin(), lines.begin() + std::min(from, lines.size()));
  return lines;
}

std::string Said(const std::vector<std::string>& lines) {
  std::string said;
  for (const std::string& line : lines) said += line + "\n";
  return said;
}

// The workspace entries of the attached instance that a program holds.
int TakenWorkspaceEntries() {
  int taken = 0;
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  for (uint32_t n = 1; status && n <= 10; ++n) {
    uint32_t app = 0;
    if (qzGetWorkspaceWindow(status, n, &app, nullptr, nullptr, nullptr, nullptr, nullptr) == n) ++taken;
  }
  return taken;
}

struct Started {
  std::string program;
  std::string errors;
  std::unique_ptr<platform::ChildProcess> process;
};

// Starts `program` on `display` (the X platform, whatever the test's own is).
Started StartOn(const PrivateDisplay& display, const platform::testing::TestEnvironment& env,
                const std::string& program, const std::vector<std::string>& arguments, const std::string& run) {
  const platform::testing::VariablesChanged environment({{"DISPLAY", display.Name()},
                                                         {"XAUTHORITY", display.Authority()},
                                                         {"QT_QPA_PLATFORM", "xcb"},
                                                         {"WAYLAND_DISPLAY", std::nullopt}});
  const std::string errors = env.folder() + "/" + program + "." + run + ".errors";
  return {program, errors, utilities::testing::StartProgram(program, arguments, errors)};
}

// Starts every program beside the main program on `display` and waits until each shows its
// window there (looking a few times a second: each look asks the server, which the programs
// starting want).
std::vector<Started> StartAllOn(PrivateDisplay& display, const platform::testing::TestEnvironment& env,
                                const std::string& run) {
  std::vector<Started> started;
  for (const Program& program : ProgramsBesideTheMainProgram()) {
    if (program.prepare) program.prepare();
    started.push_back(StartOn(display, env, program.name, program.arguments, run));
    EXPECT_TRUE(started.back().process) << program.name;
    if (!started.back().process) started.pop_back();
  }
  std::vector<bool> shown(started.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  for (bool waiting = true; waiting && std::chrono::steady_clock::now() < deadline;) {
    waiting = false;
    for (size_t i = 0; i < started.size(); ++i) {
      if (!shown[i] && started[i].process->IsRunning()) shown[i] = display.ShowsAWindow(started[i].process->Pid());
      waiting |= !shown[i] && started[i].process->IsRunning();
    }
    if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  for (size_t i = 0; i < started.size(); ++i)
    EXPECT_TRUE(shown[i]) << started[i].program << " showed no window; it said:\n" << Said(Lines(started[i].errors));
  return started;
}

// Waits for every program's end (killing what still runs at the deadline): the exit codes.
std::vector<std::optional<int>> EndsOf(std::vector<Started>& started) {
  PollUntil(
      [&] {
        for (Started& s : started)
          if (s.process->IsRunning()) return false;
        return true;
      },
      kDeadlineMs);
  std::vector<std::optional<int>> statuses;
  for (Started& s : started) statuses.push_back(utilities::testing::WaitForEndOrKill(*s.process, 0));
  return statuses;
}

// The ways a display goes away: its server ended, or killed.
struct DisplayEnd {
  const char* name;
  int signal;
};
constexpr DisplayEnd kDisplayEnds[] = {{"its server ended", SIGTERM}, {"its server killed", SIGKILL}};

std::string GoneLine(const std::string& program, const PrivateDisplay& display) {
  return program + ": the display \"" + display.Name() + "\" has gone; it ends without closing its windows";
}

TEST(ProgramsWhoseDisplayGoes, EachSaysSoInOneLineEndsWithoutACoreAndGivesBackItsWorkspaceEntry) {
  platform::testing::TestEnvironment env;
  auto nexora = grid::testing::StartMainProgramOffscreen({});
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  for (const DisplayEnd& way : kDisplayEnds) {
    SCOPED_TRACE(way.name);
    PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server started";
    std::vector<Started> started = StartAllOn(display, env, way.name);
    EXPECT_TRUE(PollUntil([] { return TakenWorkspaceEntries() > 0; }, kDeadlineMs)) << "no program took an entry";

    std::vector<size_t> saidBefore;
    for (const Started& s : started) saidBefore.push_back(Lines(s.errors).size());
    display.End(way.signal);
    const std::vector<std::optional<int>> statuses = EndsOf(started);
    for (size_t i = 0; i < started.size(); ++i) {
      SCOPED_TRACE(started[i].program);
      ASSERT_TRUE(statuses[i]) << "still runs two minutes after its display went";
      EXPECT_LT(*statuses[i], kKilledBySignal) << "killed by signal " << *statuses[i] - kKilledBySignal;
      EXPECT_EQ(*statuses[i], kEndedUnclosed);
      const std::vector<std::string> lines = LinesFrom(started[i].errors, saidBefore[i]);
      EXPECT_THAT(lines, ::testing::ElementsAre(GoneLine(started[i].program, display)))
          << Said(Lines(started[i].errors));
    }
    EXPECT_TRUE(PollUntil([] { return TakenWorkspaceEntries() == 0; }, kDeadlineMs))
        << TakenWorkspaceEntries() << " workspace entries are still taken";
    EXPECT_TRUE(utilities::testing::RequestsAnswered()) << "the main program no longer answers";
  }
}

// An X server started as most are (without -noreset) resets when its last client leaves, and
// drops as it does every connection whose set-up it is still reading. A program starting on
// such a display with another program's connection being set up there leaves that connection
// as it was: its look whether the display answers leaves no server without a client.
TEST(ProgramsStartingOnADisplayOfNoOtherClient, LeaveTheConnectionsOfOthersStartingTheSameMoment) {
  platform::testing::TestEnvironment env;
  auto nexora = grid::testing::StartMainProgramOffscreen({});
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "no X server started";
  desktop::testing::ConnectionBeingSetUp other(display);
  ASSERT_TRUE(other.Made());
  // Asked nothing of the display until the program has its window, which takes its entry.
  Started raster = StartOn(display, env, "Raster", {}, "beside another starting");
  ASSERT_TRUE(raster.process);
  EXPECT_TRUE(PollUntil([&] { return TakenWorkspaceEntries() > 0 || !raster.process->IsRunning(); }, kDeadlineMs));
  EXPECT_TRUE(other.Finish()) << "the display dropped the connection being set up beside Raster";
  EXPECT_TRUE(PollUntil([&] { return display.ShowsAWindow(raster.process->Pid()); }, kDeadlineMs))
      << "Raster showed no window; it said:\n"
      << Said(Lines(raster.errors));
  ::kill(raster.process->Pid(), SIGTERM);
  EXPECT_EQ(utilities::testing::WaitForEndOrKill(*raster.process, kDeadlineMs), 0) << Said(Lines(raster.errors));
}

// A display held still takes requests and answers none: a program asked to end then may
// find its window thread held in a call to it. Each ends all the same, not by a signal, saying
// which display held it, and gives back its workspace entry; the display going on later
// changes nothing. SIGHUP, as a closed terminal sends it, ends each as SIGTERM does.
TEST(ProgramsWhoseDisplayGoes, AskedToEndWhileTheirDisplayIsHeldStillOrByAHangUpEachEndsAndGivesBack) {
  platform::testing::TestEnvironment env;
  auto nexora = grid::testing::StartMainProgramOffscreen({});
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  const struct {
    const char* name;
    bool holdDisplay;
    int signal;
  } ways[] = {{"SIGTERM with the display held still", true, SIGTERM}, {"SIGHUP", false, SIGHUP}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server started";
    std::vector<Started> started = StartAllOn(display, env, way.name);
    EXPECT_TRUE(PollUntil([] { return TakenWorkspaceEntries() > 0; }, kDeadlineMs)) << "no program took an entry";
    if (way.holdDisplay) {
      ASSERT_TRUE(display.HoldStill());
    }
    std::vector<size_t> saidBefore;
    for (const Started& s : started) saidBefore.push_back(Lines(s.errors).size());
    for (Started& s : started) ::kill(s.process->Pid(), way.signal);
    const std::vector<std::optional<int>> statuses = EndsOf(started);
    for (size_t i = 0; i < started.size(); ++i) {
      SCOPED_TRACE(started[i].program);
      ASSERT_TRUE(statuses[i]) << "still runs two minutes after the request to end; it said:\n"
                               << Said(Lines(started[i].errors));
      EXPECT_LT(*statuses[i], kKilledBySignal) << "killed by signal " << *statuses[i] - kKilledBySignal;
      // With its display answering, a hang-up is its close box; held in a call to a display
      // held still, it ends without its windows, and says so.
      const std::vector<std::string> lines = LinesFrom(started[i].errors, saidBefore[i]);
      if (!way.holdDisplay) {
        EXPECT_EQ(*statuses[i], 0) << Said(lines);
      } else if (*statuses[i] != 0) {
        EXPECT_EQ(*statuses[i], kEndedUnclosed);
        EXPECT_THAT(lines, ::testing::ElementsAre(started[i].program + ": its window thread is held by the display \"" +
                                                  display.Name() +
                                                  "\", which does not answer; it ends without closing its windows"));
      }
    }
    EXPECT_TRUE(PollUntil([] { return TakenWorkspaceEntries() == 0; }, kDeadlineMs))
        << TakenWorkspaceEntries() << " workspace entries are still taken";
    display.LetGoOn();
  }
}

// The main program on a display that goes: it ends with one line, not by a signal, and the
// instance's objects go with it, as its close removes them; it starts again as usual.
TEST(ProgramsWhoseDisplayGoes, TheMainProgramEndsAndRemovesItsInstance) {
  platform::testing::TestEnvironment env;
  PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "no X server started";
  std::unique_ptr<platform::ChildProcess> nexora;
  {
    const platform::testing::VariablesChanged environment({{"DISPLAY", display.Name()},
                                                           {"XAUTHORITY", display.Authority()},
                                                           {"QT_QPA_PLATFORM", "xcb"},
                                                           {"WAYLAND_DISPLAY", std::nullopt}});
    // Its standard error is the test's: what it says is read from a file of its own.
    const int saved = dup(STDERR_FILENO);
    const std::string errors = env.folder() + "/Nexora.errors";
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
    nexora = utilities::testing::StartMainProgram();
    dup2(saved, STDERR_FILENO);
    close(saved);
    ASSERT_TRUE(nexora) << "it did not start; it said:\n" << Said(Lines(errors));
    ASSERT_TRUE(PollUntil([&] { return display.ShowsAWindow(nexora->Pid()); }, kDeadlineMs));

    const size_t saidBefore = Lines(errors).size();
    display.End(SIGKILL);
    const std::optional<int> status = utilities::testing::WaitForEndOrKill(*nexora, kDeadlineMs);
    qzClose(0, 0);
    ASSERT_TRUE(status) << "still runs two minutes after its display went";
    EXPECT_LT(*status, kKilledBySignal) << "killed by signal " << *status - kKilledBySignal;
    EXPECT_EQ(*status, kEndedUnclosed);
    EXPECT_THAT(LinesFrom(errors, saidBefore), ::testing::ElementsAre(GoneLine("Nexora", display)))
        << Said(Lines(errors));
  }
  // Its single-copy guard's window record stays, as a killed program's, until the next start.
  std::vector<std::string> left = platform::SharedObjectNames("");
  std::erase_if(left, [](const std::string& name) { return name.ends_with(".window"); });
  EXPECT_THAT(left, ::testing::IsEmpty());

  nexora = grid::testing::StartMainProgramOffscreen({});
  ASSERT_TRUE(nexora);
  utilities::testing::EndMainProgram(*nexora);
}

// Every spike of the channel passes unit 1's hoop, so a signal-to-noise run has units to
// measure.
void SortIntoUnitOne(uint32_t channel) {
  qzHOOP hoops[qzMAX_UNITS][qzMAX_HOOPS] = {};
  hoops[0][0] = {1, 0, -32768, 32767};
  qzSetAinpSpikeHoops(channel, hoops, 0);
  qzMANUALUNITMAPPING mapping[qzMAX_UNITS] = {};
  mapping[0].valid = 1;
  qzSetChanUnitMapping(channel, mapping, 0);
}

// An electrode test whose display goes while it measures: its turn is free, it holds no
// recording back and no workspace entry, and every channel it changed goes back as the user
// had it. A background run says in its summary and its log line that it was cut short
// because its display went; an attended one writes nothing of the kind.
TEST(ProgramsWhoseDisplayGoes, AnElectrodeTestWhoseDisplayGoesWhileItMeasuresLeavesEveryChannelAsTheUserHadIt) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  // Ohmsweep on a patient cable measures without a question.
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(kGlobalSettings, "ImpedanceType", "PatientCable");
  auto nexora = grid::testing::StartMainProgramOffscreen({"--chancount", "128"});
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  ASSERT_TRUE(grid::testing::ChooseUserSettings());
  constexpr uint32_t kSortedChannels = 8;
  for (uint32_t channel = 1; channel <= kSortedChannels; ++channel) SortIntoUnitOne(channel);
  ASSERT_TRUE(PollUntil(
      [] {
        for (uint32_t channel = 1; channel <= kSortedChannels; ++channel)
          if (!qzIsUnitDefined(channel, 1)) return false;
        return true;
      },
      kDeadlineMs))
      << "the instrument reports the units back";
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const uint32_t measured = grid::testing::MeasuredChannels();
  const grid::testing::ConfigImageCopy original;

  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* summaryEntry;
    bool changesChannels;
    const char* summarySays;  // what its summary ends with; empty: left alone
    const char* logSays;      // its line in the log; empty: none
  } runs[] = {
      {"Crosstalk",
       {"--background"},
       "Crosstalk",
       true,
       "The Crosstalk tool could not run: the display has gone.",
       "Crosstalk: Crosstalk could not run: the display has gone\r\n"},
      {"Ohmsweep",
       {"--background"},
       "Impedance",
       true,
       "No impedances were measured: the test failed, the display has gone.",
       "Ohmsweep: No impedances were measured: the test failed, the display has gone.\r\n"},
      {"Clarimeter",
       {"--background"},
       "Signal To Noise",
       false,
       "could not run on  ",
       "SNR: SNR could not run: the display has gone\r\n"},
      {"Ohmsweep", {}, "Impedance", true, "", ""},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.program) + (run.arguments.empty() ? "" : " " + run.arguments[0]));
    PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server started";
    const size_t logBefore = grid::testing::LogSize();
    Started test = StartOn(display, env, run.program, run.arguments, "measuring");
    ASSERT_TRUE(test.process);
    if (run.changesChannels) {
      ASSERT_TRUE(grid::testing::ReachMoment(grid::testing::Moment::kMeasuring, original, measured, run.summaryEntry))
          << "it never measured; it said:\n"
          << Said(Lines(test.errors));
    } else {
      ASSERT_TRUE(PollUntil(
          [&] {
            return qzTestTurnHolder(0) == run.program &&
                   grid::testing::Summary(run.summaryEntry).find("the test did not finish") != std::string::npos;
          },
          kDeadlineMs))
          << "it never measured; it said:\n"
          << Said(Lines(test.errors));
    }
    EXPECT_EQ(qzTestTurnHolder(0), run.program);
    const std::string summaryBefore = grid::testing::Summary(run.summaryEntry);

    const size_t saidBefore = Lines(test.errors).size();
    display.End(SIGKILL);
    const std::optional<int> status = utilities::testing::WaitForEndOrKill(*test.process, kDeadlineMs);
    ASSERT_TRUE(status) << "still runs two minutes after its display went";
    EXPECT_EQ(*status, kEndedUnclosed);
    EXPECT_THAT(LinesFrom(test.errors, saidBefore), ::testing::ElementsAre(GoneLine(run.program, display)))
        << Said(Lines(test.errors));
    EXPECT_EQ(qzTestTurnHolder(0), "");
    EXPECT_EQ(TakenWorkspaceEntries(), 0);
    const std::string summary = grid::testing::Summary(run.summaryEntry);
    const std::string log = LogSince(logBefore);
    if (*run.summarySays) {
      EXPECT_THAT(summary, ::testing::HasSubstr(run.summarySays));
      EXPECT_THAT(summary, ::testing::HasSubstr("the display has gone"));
      EXPECT_EQ(grid::testing::CountOf(log, run.logSays), 1u) << log;
    } else {
      EXPECT_EQ(summary, summaryBefore);
    }
    ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectPutBackAfterItWasKilled(env, original, 0));
  }
}

constexpr uint32_t kSamplesPerSecond = 30000;

uint64_t InstrumentTime() {
  uint64_t time = 0;
  qzGetRecBufferTime(&time, 0);
  return time;
}

// A recording whose display goes while it records, its data at full rate: the recording
// stops as after a request to end. Its event file ends with the stop, every data packet of
// its continuous files holds as many frames as its header counts and none is cut short, the
// last reaches the stop, the log says the recording halted as its window closed, and the
// main program knows it stopped.
TEST(ProgramsWhoseDisplayGoes, ARecordingWhoseDisplayGoesIsFinishedAsAfterARequestToEnd) {
  platform::testing::TestEnvironment env;
  // A research cart records plain files.
  platform::RegistryTree(env.machineConfigFolder(), false).SetString(kGlobalSettings, "CartType", "research");
  auto nexora = grid::testing::StartMainProgramOffscreen({});
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  // Sixteen channels at 30 kS/s and two at 1 kS/s.
  for (uint32_t chan = 1; chan <= 18; ++chan) ASSERT_EQ(qzSetAinpSampling(chan, 0, chan <= 16 ? 5 : 2, 0), 0);
  ASSERT_TRUE(PollUntil(
      [] {
        uint32_t fast = 0, slow = 0;
        return qzGetSampleGroupList(1, 5, &fast, nullptr) == 0 && qzGetSampleGroupList(1, 2, &slow, nullptr) == 0 &&
               fast == 16 && slow == 2;
      },
      kDeadlineMs));

  for (const DisplayEnd& way : kDisplayEnds) {
    SCOPED_TRACE(way.name);
    PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server started";
    const std::string base = env.folder() + "/recordings/" + (way.signal == SIGTERM ? "ended" : "killed");
    const size_t logBefore = grid::testing::LogSize();
    Started file =
        StartOn(display, env, "File", {"--start", "--filename", base, "--comment", "display gone"}, way.name);
    ASSERT_TRUE(file.process);
    ASSERT_TRUE(PollUntil([] { return qzIsRecording(0); }, kDeadlineMs)) << Said(Lines(file.errors));
    const uint64_t recordingSince = InstrumentTime();
    ASSERT_TRUE(PollUntil([&] { return InstrumentTime() >= recordingSince + 2 * kSamplesPerSecond; }, kDeadlineMs));

    const size_t saidBefore = Lines(file.errors).size();
    display.End(way.signal);
    const std::optional<int> status = utilities::testing::WaitForEndOrKill(*file.process, kDeadlineMs);
    ASSERT_TRUE(status) << "still runs two minutes after its display went";
    EXPECT_EQ(*status, kEndedUnclosed);
    EXPECT_THAT(LinesFrom(file.errors, saidBefore), ::testing::ElementsAre(GoneLine("File", display)))
        << Said(Lines(file.errors));
    EXPECT_TRUE(PollUntil([] { return !qzIsRecording(0); }, kDeadlineMs)) << "the main program records on";
    EXPECT_THAT(LogSince(logBefore), ::testing::HasSubstr("File: Patient Data Halted - Dlg Closed!"));

    const auto events = filewriters::testing::ReadEventFile(base + "001.nev");
    ASSERT_EQ(events.problem, "");
    EXPECT_EQ(events.trailing, 0u);
    std::vector<std::pair<uint8_t, uint64_t>> states;  // started 0, stopped 1
    for (const auto& packet : events.packets)
      if (packet.id == 0xFFF9 && !packet.body.empty()) states.emplace_back(packet.body[0], packet.time);
    ASSERT_EQ(states.size(), 2u) << "the recording's start and stop";
    EXPECT_EQ(states[0].first, 0);
    EXPECT_EQ(states[1].first, 1);
    EXPECT_GE(states[1].second - states[0].second, 2 * kSamplesPerSecond);
    for (const auto& [extension, period] : {std::pair{".ns5", 1u}, std::pair{".ns2", 30u}}) {
      SCOPED_TRACE(extension);
      const auto data = filewriters::testing::ReadContinuousFile(base + "001" + extension);
      ASSERT_EQ(data.problem, "");
      EXPECT_EQ(data.trailing, 0u);
      ASSERT_FALSE(data.runs.empty());
      for (const auto& run : data.runs) EXPECT_EQ(run.framesPresent, run.count);
      const auto& last = data.runs.back();
      EXPECT_NEAR(double(last.time + uint64_t(last.count) * period), double(states[1].second), 600.0)
          << "the data reaches the stop";
    }
  }
}

}  // namespace
}  // namespace display_gone_test
