// The recording program on a desktop with its "disk is out of space" box open (a file-size
// limit plays the full disk), beside the real main program running headless: File still
// reads the instance, so the main program's request to close it is taken; and when the
// main program ends, File ends too. Either way the box goes first and the files stay whole.

#include "File/writers/tests/LayoutReader.h"
#include "instlib/qzLib.h"
#include "instlib/testing/Requests.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/kernel/testing/WholeFile.h"
#include "platform/ui/testing/Desktop.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace file_ending_test {
namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::WaitFor;
using platform::ui::testing::XWindow;

// Nexora headless on instance 0, attached to from this process.
std::unique_ptr<platform::ChildProcess> StartMainProgram() {
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto nexora = platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"});
  setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  if (!nexora || !WaitFor([] { return qzOpen(0, 0) == 0 && qzGetStatusBuffer(0)->counts.total == 541; }))
    return nullptr;
  return nexora;
}

// File recording to `base` from its start, in a process whose files may not grow beyond
// 2 MB: a disk that is full a few seconds into the recording.
std::unique_ptr<platform::ChildProcess> StartRecordingOnAFullDisk(const std::string& base) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const rlimit small{2u << 20, before.rlim_max};
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);  // a refused write fails; it does not kill
  setrlimit(RLIMIT_FSIZE, &small);
  auto file = platform::SpawnProgram(VELTRANE_BIN_DIR "/File",
                                     {"File", "--start", "--filename", base, "--comment", "full disk"});
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);
  return file;
}

// The box File shows over its window: a window of its process transient for another.
XWindow BoxOf(const Desktop& desktop, pid_t pid) {
  const std::vector<XWindow> windows = desktop.WindowsOf(pid);
  for (XWindow window : windows)
    for (XWindow owner : windows)
      if (desktop.TransientFor(window) == owner && desktop.Framed(window)) return window;
  return 0;
}

// What the log at `path` gained after its first `from` bytes.
std::string LogSince(const std::string& path, size_t from) {
  const std::string log = platform::testing::ReadWholeFile(path);
  return from < log.size() ? log.substr(from) : std::string();
}

// Ends a program that did not end by itself, so the test goes on.
void EndAnyway(platform::ChildProcess& program) {
  if (program.IsRunning()) kill(program.Pid(), SIGKILL);
}

TEST(FileEnding, WithTheDiskFullBoxOpenTheCloseRequestIsTakenAndTheMainProgramsEndEndsIt) {
  platform::testing::TestEnvironment env;
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  // A research cart records plain files.
  platform::RegistryTree(env.machineConfigFolder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "research");
  auto nexora = StartMainProgram();
  ASSERT_TRUE(nexora);
  const std::string log = env.rootFolder() + "/Log/LogFile.log";
  // Sixteen channels at 30 kS/s fill the 2 MB in about a second.
  for (uint32_t chan = 1; chan <= 16; ++chan) ASSERT_EQ(qzSetAinpSampling(chan, 0, 5, 0), 0);

  const auto recordUntilTheBox = [&](const std::string& base) -> std::unique_ptr<platform::ChildProcess> {
    const size_t logged = platform::testing::ReadWholeFile(log).size();
    auto file = StartRecordingOnAFullDisk(base);
    EXPECT_TRUE(file);
    if (!file) return nullptr;
    XWindow box = 0;
    EXPECT_TRUE(WaitFor([&] { return (box = BoxOf(desktop, file->Pid())) != 0 || !file->IsRunning(); }));
    EXPECT_NE(box, 0u) << "no disk-full box";
    EXPECT_NE(LogSince(log, logged).find("File: Disk Out of Free Space!"), std::string::npos);
    // The configuration file written beside the recording does not fit either. File ends
    // only once that write is through, and on a loaded machine the write of a whole
    // configuration takes long: the endings below are timed from its end.
    EXPECT_TRUE(WaitFor([&] { return LogSince(log, logged).find("File: Could NOT open TCF File!") != std::string::npos; },
                        180000))
        << LogSince(log, logged);
    return file;
  };
  const auto expectWhole = [](const std::string& base) {
    EXPECT_EQ(filewriters::testing::ReadEventFile(base + "001.nev").problem, "");
    EXPECT_EQ(filewriters::testing::ReadContinuousFile(base + "001.ns5").problem, "");
  };

  {
    SCOPED_TRACE("close request");
    const std::string base = env.folder() + "/recordings/closed";
    auto file = recordUntilTheBox(base);
    ASSERT_TRUE(file);
    const size_t logged = platform::testing::ReadWholeFile(log).size();
    ASSERT_EQ(instlib::testing::SendFileConfig(qzFILECFG_CLOSE), 0);
    EXPECT_TRUE(WaitFor([&] { return !file->IsRunning(); })) << "File did not take the request";
    EndAnyway(*file);
    EXPECT_EQ(file->Wait(), 0);
    EXPECT_NE(LogSince(log, logged).find("File: File application programatically closed"), std::string::npos)
        << LogSince(log, logged);
    EXPECT_FALSE(platform::IsLockHeld("qzFileAppMutex"));
    expectWhole(base);
  }
  {
    SCOPED_TRACE("the main program ends");
    const std::string base = env.folder() + "/recordings/orphaned";
    auto file = recordUntilTheBox(base);
    ASSERT_TRUE(file);
    const size_t logged = platform::testing::ReadWholeFile(log).size();
    kill(nexora->Pid(), SIGTERM);
    EXPECT_EQ(nexora->Wait(), 0);
    EXPECT_TRUE(WaitFor([&] { return !file->IsRunning(); })) << "File runs on without the main program";
    EndAnyway(*file);
    EXPECT_EQ(file->Wait(), 0);
    EXPECT_NE(LogSince(log, logged).find("File: Patient Data Halted - Dlg Closed!"), std::string::npos)
        << LogSince(log, logged);
    expectWhole(base);
  }
  qzClose(0, 0);
}

}  // namespace
}  // namespace file_ending_test
