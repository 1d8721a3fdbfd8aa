// The recording program as the main program starts it: Nexora runs headless, a
// recording request starts "File --start --filename ... --comment ...", a remote input
// pauses and resumes it, the main program's stop request stops it, a second File for
// the same instance ends at once, and a close request ends the first. The files must
// hold their headers and data as long as the recording was.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "File/writers/tests/LayoutReader.h"
#include "instlib/qzLib.h"
#include "instlib/testing/Requests.h"
#include "instlib/qzRecordText.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

namespace {

using filewriters::testing::ReadContinuousFile;
using filewriters::testing::ReadEventFile;

constexpr uint32_t kSamplesPerSecond = 30000;

// Waits for something another process brings about; the limit only keeps a broken test
// from hanging.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 60000) {
  for (int waited = 0; waited < limitMs; waited += 10) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

uint64_t InstrumentTime() {
  uint64_t time = 0;
  qzGetRecBufferTime(&time, 0);
  return time;
}

// Lets `seconds` of instrument time pass.
bool Pass(double seconds) {
  const uint64_t until = InstrumentTime() + uint64_t(seconds * kSamplesPerSecond);
  return WaitFor([&] { return InstrumentTime() >= until; });
}

uint32_t RecordingOption() {
  qzPKT_FILECFG info{};
  return qzGetFileCfg(&info, 0) == 0 ? info.options : UINT32_MAX;
}

// A serial input as the instrument reports it, through the loop-back of this PC.
void SendSerialInput(uint32_t value) {
  qzPKT_SERIAL_EVENT input{};
  input.header.chid = uint16_t(qzGetNthSerialChan(1, 0));
  input.header.dlen = 1;
  input.value = value;
  ASSERT_NE(input.header.chid, 0);
  ASSERT_EQ(qzSendLocalPacket(&input.header, 0), 0);
}

// The main program of the test, ended with the test however the test ends (the
// recording program it started ends when it goes).
class MainProgram {
 public:
  MainProgram() : process_(platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"})) {}
  ~MainProgram() {
    if (process_ && process_->IsRunning()) {
      kill(process_->Pid(), SIGTERM);
      process_->Wait();
    }
  }
  bool Started() const { return process_ != nullptr; }
  // Closes it as a termination signal does: its exit code.
  int Close() {
    kill(process_->Pid(), SIGTERM);
    return process_->Wait();
  }

 private:
  std::unique_ptr<platform::ChildProcess> process_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileProgram, RecordsWhatTheMainProgramAsksPausesResumesAndStops) {
  platform::testing::TestEnvironment env;
  // A research cart records plain files; the serial inputs 'P' and 'R' pause and resume.
  platform::RegistryTree(env.machineConfigFolder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "research");
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  const std::string remote = "Software\\Veltrane\\File\\RemoteCtrl";
  user.SetDword(remote, "Enabled", 1);
  for (const char* rule : {"PauseOn", "PauseOff"}) user.SetDword(remote, rule, 0x00FF);
  user.SetDword(remote, "ResPauseOn", 'P');
  user.SetDword(remote, "ResPauseOff", 'R');
  user.SetDword(remote, "PauseOnMode", 2);
  user.SetDword(remote, "PauseOffMode", 2);

  MainProgram nexora;
  ASSERT_TRUE(nexora.Started());
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));
  // Four channels at 30 kS/s and two at 1 kS/s.
  for (uint32_t chan = 1; chan <= 6; ++chan) ASSERT_EQ(qzSetAinpSampling(chan, 0, chan <= 4 ? 5 : 2, 0), 0);
  ASSERT_TRUE(WaitFor([] {
    uint32_t fast = 0, slow = 0;
    return qzGetSampleGroupList(1, 5, &fast, nullptr) == 0 && qzGetSampleGroupList(1, 2, &slow, nullptr) == 0 &&
           fast == 4 && slow == 2;
  }));

  const std::string base = env.folder() + "/recordings/run";
  const uint64_t requested = InstrumentTime();
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 1, base, "end to end"), 0);
  ASSERT_TRUE(WaitFor([] { return qzIsRecording(0); })) << "File did not start recording";
  ASSERT_TRUE(platform::IsLockHeld("qzFileAppMutex"));
  ASSERT_TRUE(Pass(2.0));
  SendSerialInput('P');
  ASSERT_TRUE(WaitFor([] { return RecordingOption() == qzFILECFG_PAUSED; }));
  ASSERT_TRUE(Pass(1.0));
  SendSerialInput('R');
  ASSERT_TRUE(WaitFor([] { return RecordingOption() == qzFILECFG_RECORDING; }));
  ASSERT_TRUE(Pass(1.5));
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 0), 0);
  ASSERT_TRUE(WaitFor([] { return RecordingOption() == qzFILECFG_STOPPED; }));

  // A second File for the instance brings the first forward and ends.
  auto second = platform::SpawnProgram(VELTRANE_BIN_DIR "/File", {"File"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(platform::IsLockHeld("qzFileAppMutex"));
  // The close request ends the first.
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_CLOSE, 0), 0);
  EXPECT_TRUE(WaitFor([] { return !platform::IsLockHeld("qzFileAppMutex"); }));

  // The event file: headers, then the recording states at instrument times.
  const auto events = ReadEventFile(base + "001.nev");
  ASSERT_EQ(events.problem, "");
  EXPECT_TRUE(events.v30);
  std::vector<std::pair<uint8_t, uint64_t>> states;
  for (const auto& p : events.packets)
    if (p.id == 0xFFF9) states.emplace_back(p.body[0], p.time);
  ASSERT_EQ(states.size(), 4u);
  const uint8_t expected[] = {0, 2, 3, 1};  // started, paused, resumed, stopped
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(states[k].first, expected[k]);
  EXPECT_GE(states[1].second - states[0].second, 2 * kSamplesPerSecond);
  EXPECT_GE(states[3].second - states[2].second, 3 * kSamplesPerSecond / 2);

  // The continuous files: their channels, and one data packet per stretch of recording
  // that runs without a hole from its first frame to the pause or the stop (within a
  // tick of the main program, 300 samples).
  const std::pair<const char*, uint32_t> groups[] = {{".ns5", 1}, {".ns2", 30}};
  for (const auto& [extension, period] : groups) {
    SCOPED_TRACE(extension);
    const auto data = ReadContinuousFile(base + "001" + extension);
    ASSERT_EQ(data.problem, "");
    EXPECT_EQ(data.version, 30);
    EXPECT_EQ(data.channels, period == 1 ? 4u : 2u);
    EXPECT_EQ(data.period, period);
    ASSERT_EQ(data.runs.size(), 2u);
    // The first stretch began with the start (what arrived since the request while File
    // started and made the files included, nothing older), the second with the resume.
    EXPECT_LE(data.runs[0].time, states[0].second);
    EXPECT_GE(data.runs[0].time, requested);
    EXPECT_NEAR(double(data.runs[1].time), double(states[2].second), 600.0);
    const uint64_t ends[] = {states[1].second, states[3].second};
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(data.runs[k].framesPresent, data.runs[k].count);
      const double recorded = double(data.runs[k].count) * period;
      EXPECT_NEAR(recorded, double(ends[k] - data.runs[k].time), 600.0) << "stretch " << k;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(base + "001.tcf"));

  // The main program's log holds the recording program's lines.
  const std::string log = ReadText(env.rootFolder() + "/Log/LogFile.log");
  for (const char* line : {"File: Patient Data Save started from command line!", "File: NXX files Split!",
                           "File: Patient Data Save stopped Programmatically!",
                           "File: File application programatically closed"})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  EXPECT_EQ(nexora.Close(), 0);
  qzClose(0, 0);
}

// A normal recording's event file, read with the reader of the layout tables: the spikes
// of the simulated instrument, which sends each tick's spikes channel by channel spread
// over the tick, and every other packet come in time order.
TEST(FileProgram, TheEventFileIsInTimeOrder) {
  platform::testing::TestEnvironment env;
  platform::RegistryTree(env.machineConfigFolder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "research");
  MainProgram nexora;
  ASSERT_TRUE(nexora.Started());
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));

  const std::string base = env.folder() + "/recordings/order";
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 1, base, "in time order"), 0);
  ASSERT_TRUE(WaitFor([] { return qzIsRecording(0); })) << "File did not start recording";
  ASSERT_TRUE(Pass(3.0));
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 0), 0);
  ASSERT_TRUE(WaitFor([] { return RecordingOption() == qzFILECFG_STOPPED; }));
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_CLOSE, 0), 0);
  ASSERT_TRUE(WaitFor([] { return !platform::IsLockHeld("qzFileAppMutex"); }));

  const auto events = ReadEventFile(base + "001.nev");
  ASSERT_EQ(events.problem, "");
  EXPECT_EQ(events.trailing, 0u);
  size_t spikes = 0, earlier = 0;
  for (size_t k = 0; k < events.packets.size(); ++k) {
    const uint16_t id = events.packets[k].id;
    spikes += id >= 1 && id <= 512 ? 1 : 0;
    if (k > 0 && events.packets[k].time < events.packets[k - 1].time) {
      if (earlier++ < 5)
        ADD_FAILURE() << "packet " << k << " (id " << id << ") at " << events.packets[k].time << " after "
                      << events.packets[k - 1].time;
    }
  }
  EXPECT_GT(spikes, 100u) << "a recording with spikes";
  EXPECT_EQ(earlier, 0u) << "of " << events.packets.size() << " packets";

  EXPECT_EQ(nexora.Close(), 0);
  qzClose(0, 0);
}

}  // namespace
