#pragma once
// The recording window in the test process on the offscreen platform, attached to the real
// main program that runs headless in a process of its own.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

#include "File/FileDlg.h"
#include "File/FileResource.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

namespace file_beside_nexora {

using filecore::Layout;
using platform::ui::testing::PumpUntil;

constexpr uint64_t kSamplesPerSecond = 30000;
// The ring's time is that of the packet published last; the frames of the same tick of
// the main program may lie up to a tick later, and the spikes of the tick it sends next up
// to a tick earlier.
constexpr uint64_t kTick = 300;

inline uint64_t InstrumentTime() {
  uint64_t time = 0;
  qzGetRecBufferTime(&time, 0);
  return time;
}

// Runs the window's events for `ms` (a box that stays up runs them too).
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

class FileBesideNexora : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();
    folder = env.folder() + "/data";
    std::filesystem::create_directories(folder);
    nexora = platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"});
    ASSERT_TRUE(nexora);
    ASSERT_TRUE(PumpUntil([] { return qzOpen(0, 0) == 0; }, 60000));
    attached = true;
    ASSERT_TRUE(PumpUntil([] { return qzGetStatusBuffer(0)->counts.total == 541; }, 60000));
    // A low data rate: two channels at 30 kS/s.
    for (uint32_t chan = 1; chan <= 2; ++chan) ASSERT_EQ(qzSetAinpSampling(chan, 0, 5, 0), 0);
    ASSERT_TRUE(PumpUntil(
        [] {
          uint32_t length = 0;
          return qzGetSampleGroupList(1, 5, &length, nullptr) == 0 && length == 2;
        },
        60000));
  }
  void TearDown() override {
    if (window) window->EndRecorderWindow();
    window.reset();
    // A recording's start writes the configuration file on the worker pool, reading the
    // instance as it goes: the instance stays open until that is done, as in the program.
    QThreadPool::globalInstance()->waitForDone();
    if (attached) qzClose(0, 0);
    if (nexora && nexora->IsRunning()) {
      kill(nexora->Pid(), SIGCONT);
      kill(nexora->Pid(), SIGTERM);
      nexora->Wait();
    }
  }

  void Open(Layout layout, filecore::FileSettings settings = {}) {
    settings.filePath = settings.folderPath = folder;
    filecore::RecorderSetup setup;
    setup.layout = layout;
    setup.cartType = "research";
    setup.logFileName = env.folder() + "/log/LogFile.log";
    window = std::make_unique<CFileDlg>(setup, settings, filecore::FileCommandLine{});
    ASSERT_TRUE(window->Create(nullptr));
  }
  QWidget* Widget(int id) const { return window->GetDlgItem(id)->GetWidget(); }
  std::string Text(int id) const { return window->GetDlgItem(id)->GetWindowText().c_str(); }
  void Click(int id) { QTest::mouseClick(Widget(id), Qt::LeftButton); }
  // The button's command at once, with no other event run before it: what came before
  // it in the ring is known exactly.
  void Press(int id) { window->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  filecore::Recorder& Recorder() { return window->GetRecorder(); }
  // Lets `seconds` of instrument time pass while the window runs.
  bool Pass(double seconds) {
    const uint64_t until = InstrumentTime() + uint64_t(seconds * kSamplesPerSecond);
    return PumpUntil([&] { return InstrumentTime() >= until; }, 60000);
  }

  platform::testing::TestEnvironment env;
  std::string folder;
  std::unique_ptr<platform::ChildProcess> nexora;
  bool attached = false;
  std::unique_ptr<CFileDlg> window;
};

}  // namespace file_beside_nexora
