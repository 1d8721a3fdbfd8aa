// The program as the desktop starts it: one per instance, the simulated instrument
// running, message 1124 from another program, and a clean end on SIGTERM.

#include "NexoraSim/ProgramLog.h"
#include "instlib/qzLib.h"
#include "instlib/testing/Requests.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/testing/PrivateShm.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/kernel/testing/WholeFile.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace nexora {
namespace {

// Waits for a condition another process brings about; the limit (a minute by the clock,
// as a loaded two-core machine may need) only keeps a broken test from hanging.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The exit code once the program has ended; nothing while it still runs a minute on.
std::optional<int> EndOf(platform::ChildProcess& program) {
  if (!WaitFor([&] { return !program.IsRunning(); })) return std::nullopt;
  return program.ExitCode();
}

// Ends a program the test left running (an assertion that failed returned early): it would
// keep the test's output open, and the test would be waited for until its time ran out in
// place of failing. SIGTERM first, as the test would have ended it.
struct EndIfRunning {
  void operator()(platform::ChildProcess* program) const {
    if (program->IsRunning()) {
      program->Terminate();
      if (!EndOf(*program)) kill(program->Pid(), SIGKILL);
      program->Wait();
    }
    delete program;
  }
};
using Program = std::unique_ptr<platform::ChildProcess, EndIfRunning>;

Program StartNexora(std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), "Nexora");
  return Program(platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", arguments).release());
}

const auto ReadFile = &platform::testing::ReadWholeFile;

TEST(NexoraProgram, RunsOncePerInstanceTakesMessagesAndLeavesNothingBehind) {
  platform::testing::TestEnvironment env;
  auto first = StartNexora();
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));
  EXPECT_EQ(qzGetInstrumentState(1), qzINSTRUMENT_RUNNING);
  EXPECT_TRUE(qzIsSimulator(0));  // the main window's title says so
  uint64_t time = 0;
  ASSERT_TRUE(WaitFor([&] { return qzGetRecBufferTime(&time, 0) == 0 && time > 0; }));

  // A second one for the same instance ends at once, without a window.
  auto second = StartNexora({"--instance", "0"});
  ASSERT_TRUE(second);
  EXPECT_EQ(EndOf(*second), 0);
  EXPECT_TRUE(first->IsRunning());

  // Another instance runs beside it.
  auto other = StartNexora({"--instance", "1"});
  ASSERT_TRUE(other);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 1) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(1)->counts.total == 541; }));

  // Another program sets the RMS multiplier through the main window.
  const float multiplier = -4.75f;
  uint32_t bits = 0;
  std::memcpy(&bits, &multiplier, sizeof bits);
  ASSERT_TRUE(PostMessage(qzGetCfgBuffer(0)->mainWindow, WM_USER + 100, bits, 0));
  EXPECT_TRUE(WaitFor([] { return qzGetRmsMultiplier(0) == -4.75f; }));
  EXPECT_FLOAT_EQ(qzGetRmsMultiplier(1), -6.25f);

  // SIGTERM closes them as their close command does.
  for (auto* program : {first.get(), other.get()}) {
    kill(program->Pid(), SIGTERM);
    EXPECT_EQ(EndOf(*program), 0);
  }
  EXPECT_EQ(qzGetCfgBuffer(0)->running, 0u);
  qzClose(0, 1);
  qzClose(0, 0);
  EXPECT_TRUE(env.SharedObjects().empty());
  EXPECT_EQ(qzOpen(0, 0), qzRESULT_NO_MAIN_PROGRAM);

  for (unsigned instance : {0u, 1u}) {
    const std::string log = ReadFile(LogFileNameFor(instance));
    const std::string id = "Instance " + std::to_string(instance);
    EXPECT_NE(log.find("\tNexora: " + id + " started with the simulated instrument.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tNexora: " + id + " shut down.\r\n"), std::string::npos) << log;
  }
}

// Reads the receive ring until `found` accepts a packet (bounded).
bool ReadUntil(const std::function<bool(const qzPKT_HEADER&)>& found) {
  for (int wakes = 0; wakes < 3000; ++wakes) {
    if (qzWaitForData(0) == qzRESULT_NO_MAIN_PROGRAM) return false;
    unsigned level = 0;
    if (qzCheckRecBuffer(&level, nullptr, 0) != 0) qzResyncRecBuffer(0);
    while (const qzPKT_HEADER* packet = qzGetNextRecPacket(0))
      if (found(*packet)) return true;
  }
  return false;
}

// A program that puts a processor report of another protocol version (or a system
// report in the older header format) into the local ring cannot end the instance: the
// version check listens to the instrument only.
TEST(NexoraProgram, AForgedVersionReportFromAProgramLeavesTheInstanceRunning) {
  platform::testing::TestEnvironment env;
  auto nexora = StartNexora();
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));
  qzResyncRecBuffer(0);

  qzPKT_PROCINFO forged = qzGetCfgBuffer(0)->procinfo[0];
  forged.header.type = qzTYPE_PROCINFO_REPORT;
  forged.version = 0x30001;
  forged.idcode = 0x0807;
  ASSERT_EQ(qzSendLocalPacket(&forged.header, 0), 0);
  qzPKT_HEADER older{};
  older.chid = qzCHID_CONFIG;
  older.type = 0x0612;
  ASSERT_EQ(qzSendLocalPacket(&older, 0), 0);
  ASSERT_TRUE(ReadUntil([](const qzPKT_HEADER& p) { return p.chid == qzCHID_CONFIG && p.type == 0x0612; }));

  // The window handles what the pump posted before a message sent after both were
  // published: the multiplier arrives, so the instance is still there.
  const float multiplier = -5.5f;
  uint32_t bits = 0;
  std::memcpy(&bits, &multiplier, sizeof bits);
  ASSERT_TRUE(PostMessage(qzGetCfgBuffer(0)->mainWindow, WM_USER + 100, bits, 0));
  EXPECT_TRUE(WaitFor([] { return qzGetRmsMultiplier(0) == -5.5f; }));
  EXPECT_TRUE(nexora->IsRunning());
  EXPECT_EQ(qzGetCfgBuffer(0)->running, qzRUNNING_MARKER);
  EXPECT_EQ(qzGetCfgBuffer(0)->procinfo[0].version, qzGetLibraryVersion());

  kill(nexora->Pid(), SIGTERM);
  EXPECT_EQ(EndOf(*nexora), 0);
  qzClose(0, 0);
}

// A program queues a burst of sampling requests for every front-end channel, half as
// many again as an analog input dialog once left queued (each answered by a channel
// report and the sample groups' reports); a label and a threshold sent after it take
// effect seconds later, not after the minute the burst takes at four requests a tick.
TEST(NexoraProgram, ChangesSentAfterABurstOfRequestsTakeEffectSoon) {
  constexpr uint32_t kBurst = 25000;
  platform::testing::TestEnvironment env;
  auto nexora = StartNexora();
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));
  for (uint32_t k = 0; k < kBurst; ++k) ASSERT_EQ(qzSetAinpSampling(1 + k % 512, 6, 0, 0), 0);
  char label[16] = "after the burst";
  ASSERT_EQ(qzSetChanLabel(3, label, 0, nullptr, 0), 0);
  ASSERT_EQ(qzSetAinpSpikeThreshold(3, -200, 0), 0);

  const auto start = std::chrono::steady_clock::now();
  bool done = false;
  while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(45)) {
    const qzPKT_CHANINFO& chan = qzGetCfgBuffer(0)->chaninfo[2];
    done = std::strncmp(chan.label, label, sizeof label) == 0 && chan.spkthrlevel == -200;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(done) << "the changes still wait behind the burst";

  kill(nexora->Pid(), SIGTERM);
  EXPECT_EQ(EndOf(*nexora), 0);
  qzClose(0, 0);
}

TEST(NexoraProgram, EndsWhenItsInstanceBelongsToAnotherCreator) {
  platform::testing::TestEnvironment env;
  ASSERT_EQ(qzOpen(1, 2), 0);  // this test holds instance 2 as its creator
  auto refused = StartNexora({"--instance", "2"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(EndOf(*refused), 2);                            // after its two boxes, answered on the offscreen platform
  EXPECT_EQ(qzGetCfgBuffer(2)->running, qzRUNNING_MARKER);  // the instance is untouched
  qzClose(1, 2);
}

std::string StderrFile(const std::string& folder) { return folder + "/nexora-stderr.txt"; }

// Starts Nexora with its standard error going to StderrFile(folder).
Program StartNexoraWritingStderr(const std::string& folder, std::vector<std::string> arguments) {
  const int saved = dup(2);
  const int file = open(StderrFile(folder).c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  dup2(file, 2);
  auto program = StartNexora(std::move(arguments));
  dup2(saved, 2);
  close(file);
  close(saved);
  return program;
}

// Runs Nexora to its end with its standard error going to a file: its exit status and
// what it wrote there.
std::pair<int, std::string> RunNexoraToEnd(const std::string& folder, std::vector<std::string> arguments) {
  auto program = StartNexoraWritingStderr(folder, std::move(arguments));
  const int status = program ? EndOf(*program).value_or(-1) : -1;
  return {status, ReadFile(StderrFile(folder))};
}

// A channel count the simulated instrument cannot lay out is refused where the user
// sees it (a box; on a display-less run its line on standard error), and the
// instrument starts with the default count, as the box says.
TEST(NexoraProgram, ARefusedChannelCountIsShownAndTheDefaultIsUsed) {
  platform::testing::TestEnvironment env;
  auto nexora = StartNexoraWritingStderr(env.folder(), {"--chancount", "600"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));
  EXPECT_EQ(qzGetStatusBuffer(0)->counts.frontEnd, 512u);
  EXPECT_NE(ReadFile(StderrFile(env.folder()))
                .find("--chancount 600 ignored: the channel count must be a multiple of 32 from 32 to 512. "
                      "The simulated instrument starts with 512 front-end channels."),
            std::string::npos)
      << ReadFile(StderrFile(env.folder()));
  kill(nexora->Pid(), SIGTERM);
  EXPECT_EQ(EndOf(*nexora), 0);
  qzClose(0, 0);
}

// Every start Nexora refuses says why and ends with a non-zero status; none leaves an
// instance behind.
TEST(NexoraProgram, EveryRefusedStartSaysWhyAndEndsWithANonZeroStatus) {
  platform::testing::TestEnvironment env;
  for (const char* bad : {"5", "-1", "one"}) {
    const auto [status, text] = RunNexoraToEnd(env.folder(), {"--instance", bad});
    EXPECT_EQ(status, 2) << bad;
    EXPECT_NE(text.find("The instance number must be 0, 1, 2 or 3"), std::string::npos) << text;
  }
  EXPECT_EQ(qzOpen(0, 0), qzRESULT_NO_MAIN_PROGRAM);  // it did not run on instance 0 instead
  EXPECT_TRUE(env.SharedObjects().empty());

  // Too little room in /dev/shm for the instance (a /dev/shm of its own, in a child).
  const int room = instlib::testing::RunInChild([&env] {
    std::string why;
    if (!platform::testing::MountPrivateShm("400m", &why)) return 77;
    const auto [status, text] = RunNexoraToEnd(env.folder(), {});
    if (text.find("not enough room for the instance's shared memory") == std::string::npos) return 3;
    return status == 2 ? 0 : 1;
  });
  if (room != 77) {
    EXPECT_EQ(room, 0) << "1 ended with status 0, 3 said nothing";
  }

  // No private runtime folder to be had: every candidate belongs to another user.
  if (getuid() == 0) {
    const std::string runtime = env.runtimeFolder() + "/veltrane";
    for (int n = 0; n <= 15; ++n) {
      const std::string folder = n == 0 ? runtime : runtime + "-" + std::to_string(n);
      ASSERT_TRUE(mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    const auto [status, text] = RunNexoraToEnd(env.folder(), {});
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find("no private runtime folder"), std::string::npos) << text;
    for (int n = 0; n <= 15; ++n) rmdir((n == 0 ? runtime : runtime + "-" + std::to_string(n)).c_str());
  }
}

// Autoload takes whatever file the settings name: one nested deeper than any
// configuration, or far larger than one, is refused with its message and the program
// runs on.
TEST(NexoraProgram, AutoloadOfAFileNoConfigurationCouldBeIsRefusedAndTheProgramRunsOn) {
  platform::testing::TestEnvironment env;
  const std::string deep = env.folder() + "/deep.tcf";
  {
    std::ofstream file(deep);
    file << "<?xml version='1.0'?><TCF Version=\"12\">";
    for (int k = 0; k < 100000; ++k) file << "<a>";
  }
  const std::string huge = env.folder() + "/huge.tcf";
  std::ofstream(huge) << "<TCF Version=\"12\">";
  ASSERT_EQ(truncate(huge.c_str(), off_t(1) << 30), 0);

  const auto user = platform::RegistryTree::CurrentUser();
  const std::string settings = "Software\\Veltrane\\Nexora\\Settings";
  ASSERT_TRUE(user.SetDword(settings, "AutoloadEnabled", 1));
  ASSERT_TRUE(user.SetDword(settings, "AutoloadPrompt", 0));
  struct Case {
    std::string file;
    const char* message;
  };
  for (const Case& c : {Case{deep, "File is not a configuration file or it has the wrong version number"},
                        Case{huge, "The file is larger than 64 MB and is not read"}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(user.SetString(settings, "AutoloadFilename", c.file));  // read once, at the start
    auto nexora = StartNexoraWritingStderr(env.folder(), {});
    ASSERT_TRUE(nexora);
    ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
    ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));
    // What the pump posts when an instrument has come up after a power-up reset.
    ASSERT_TRUE(PostMessage(qzGetCfgBuffer(0)->mainWindow, WM_USER + 25, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return ReadFile(StderrFile(env.folder())).find(c.message) != std::string::npos; }))
        << ReadFile(StderrFile(env.folder()));
    EXPECT_TRUE(nexora->IsRunning());
    kill(nexora->Pid(), SIGTERM);
    EXPECT_EQ(EndOf(*nexora), 0);
    qzClose(0, 0);
    EXPECT_TRUE(env.SharedObjects().empty());
  }
}

TEST(NexoraProgram, StartsAgainAfterACrashLeftTheInstanceBehind) {
  platform::testing::TestEnvironment env;
  auto crashed = StartNexora();
  ASSERT_TRUE(crashed);
  ASSERT_TRUE(WaitFor([&] { return env.SharedObjects().size() >= 6; }));
  kill(crashed->Pid(), SIGKILL);
  EXPECT_EQ(EndOf(*crashed), 128 + SIGKILL);
  EXPECT_FALSE(env.SharedObjects().empty());  // nobody removed them

  auto next = StartNexora();
  ASSERT_TRUE(next);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  EXPECT_TRUE(WaitFor([] { return qzGetInstrumentState(1) == qzINSTRUMENT_RUNNING; }));
  kill(next->Pid(), SIGTERM);
  EXPECT_EQ(EndOf(*next), 0);
  qzClose(0, 0);
  EXPECT_TRUE(env.SharedObjects().empty());
}

// What /proc says of a process: its state letter ('Z' for a zombie) and its parent; state
// 0 once the process has gone.
struct ProcState {
  char state = 0;
  pid_t parent = 0;
};

ProcState StateOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  ProcState result;
  if (close == std::string::npos || close + 2 >= stat.size()) return result;
  result.state = stat[close + 2];
  result.parent = pid_t(std::atoi(stat.c_str() + close + 4));
  return result;
}

// The programs `name` that `parent` started and that run, as the parent's threads list
// their children: a look that takes only those, not every process of a loaded machine, is
// short enough to catch a program that ends as soon as it has started.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid; children >> pid;) {
      std::string comm = ReadFile("/proc/" + std::to_string(pid) + "/comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
      if (comm == name) found.push_back(pid);
    }
  }
  return found;
}

// The program `name` that `parent` started; 0 while there is none.
pid_t ChildNamed(pid_t parent, const std::string& name) {
  const std::vector<pid_t> found = ChildrenNamed(parent, name);
  return found.empty() ? 0 : found.back();
}

// A process's arguments after its program, NUL-separated as /proc has them; none once it
// has gone.
std::optional<std::string> ArgumentsOf(pid_t pid) {
  const std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  const size_t first = line.find('\0');
  if (first == std::string::npos) return std::nullopt;
  return line.substr(first + 1);
}

// Asks File (process `file`) to close, again every second, until it has gone and been
// reaped (a minute at most, by the clock): File reads requests from the receive ring once
// it has attached, and a request sent while it still starts goes by unseen.
bool CloseFileUntilGone(pid_t file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // A request the main program's queue had no room for is sent again with the next.
    instlib::testing::SendFileConfig(qzFILECFG_CLOSE, 0);
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < again) {
      if (StateOf(file).state == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return StateOf(file).state == 0;
}

// The recording program the main program starts is reaped as soon as it ends, by request
// or killed, while the main program runs on: no zombie waits for the main program's end.
TEST(NexoraProgram, AProgramItStartedIsReapedAsSoonAsItEnds) {
  platform::testing::TestEnvironment env;
  auto nexora = StartNexora();
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));

  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "ended by request");
    ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 0), 0);  // the main program starts File
    pid_t file = 0;
    ASSERT_TRUE(WaitFor([&] { return (file = ChildNamed(nexora->Pid(), "File")) != 0; }));
    ASSERT_TRUE(WaitFor([] { return platform::IsLockHeld("qzFileAppMutex"); }));
    if (killed) {
      ASSERT_EQ(kill(file, SIGKILL), 0);
      EXPECT_TRUE(WaitFor([&] { return StateOf(file).state == 0; }));
    } else {
      EXPECT_TRUE(CloseFileUntilGone(file));
    }
    EXPECT_EQ(StateOf(file).state, 0) << "File is " << StateOf(file).state << " under the main program";
  }
  EXPECT_TRUE(nexora->IsRunning());
  kill(nexora->Pid(), SIGTERM);
  EXPECT_EQ(EndOf(*nexora), 0);
  qzClose(0, 0);
}

// A stop request while File runs shows the running File: no second copy starts, which
// could outlive the first (ended by a close request meanwhile) and stay open with nobody
// asking for it. A start request after it starts one, which finds the first and ends.
TEST(NexoraProgram, AStopRequestWhileFileRunsStartsNoSecondFile) {
  platform::testing::TestEnvironment env;
  auto nexora = StartNexora();
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == 0; }));
  ASSERT_TRUE(WaitFor([] { return qzGetStatusBuffer(0)->counts.total == 541; }));
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 0), 0);  // no File yet: it starts
  pid_t file = 0;
  ASSERT_TRUE(WaitFor([&] { return (file = ChildNamed(nexora->Pid(), "File")) != 0; }));
  ASSERT_TRUE(WaitFor([] { return platform::IsLockHeld("qzFileAppMutex"); }));

  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 0), 0);
  ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_COMMAND, 1, env.folder() + "/run", "after the stop"), 0);
  // Every copy started after the first, as long as it runs: the one of the start request
  // is the last.
  std::vector<std::string> started;
  std::vector<pid_t> seen{file};
  ASSERT_TRUE(WaitFor([&] {
    for (pid_t pid : ChildrenNamed(nexora->Pid(), "File")) {
      if (std::find(seen.begin(), seen.end(), pid) != seen.end()) continue;
      const std::optional<std::string> arguments = ArgumentsOf(pid);
      if (!arguments) continue;  // gone
      seen.push_back(pid);
      started.push_back(*arguments);
    }
    return !started.empty() && started.back().starts_with("--start");
  })) << "no File started for the start request";
  EXPECT_EQ(started.size(), 1u) << "a File started for the stop request";
  EXPECT_TRUE(WaitFor([&] { return ChildrenNamed(nexora->Pid(), "File") == std::vector<pid_t>{file}; }));

  EXPECT_TRUE(CloseFileUntilGone(file));
  kill(nexora->Pid(), SIGTERM);
  EXPECT_EQ(EndOf(*nexora), 0);
  qzClose(0, 0);
}

}  // namespace
}  // namespace nexora
