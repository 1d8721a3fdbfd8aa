// The recording window on the offscreen platform, attached to the real main program that
// runs headless in a process of its own: what the operator does with its buttons while the
// main program's ticks come, and what the files hold afterwards.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "File/FileDlg.h"
#include "File/FileResource.h"
#include "File/core/RecorderTexts.h"
#include "File/writers/tests/LayoutReader.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using filecore::Layout;
using filewriters::testing::ReadContinuousFile;
using filewriters::testing::ReadEventFile;
using platform::ui::testing::PumpUntil;

constexpr uint64_t kSamplesPerSecond = 30000;
// The ring's time is that of the packet published last; the frames of the same tick of
// the main program may lie up to a tick later.
constexpr uint64_t kTick = 300;

uint64_t InstrumentTime() {
  uint64_t time = 0;
  qzGetRecBufferTime(&time, 0);
  return time;
}

// Runs the window's events for `ms` (a box that stays up runs them too).
void PumpFor(int ms) {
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

// Plain files of specification 2.2: recorded, paused, a resume refused while another
// utility blocks recording (its box left up while the main program misses its ticks),
// then resumed while the window had not yet read what came meanwhile. Not one sample or
// event of the paused time is in the files.
TEST_F(FileBesideNexora, NothingOfThePausedTimeIsWrittenWhateverWasRefusedMeanwhile) {
  filecore::FileSettings settings;
  settings.fileType = 1;
  Open(Layout::Files, settings);
  Click(IDC_START);
  ASSERT_TRUE(Recorder().Recording());
  ASSERT_TRUE(Pass(1.0));
  const uint64_t pausedAt = InstrumentTime();
  Press(IDC_PAUSE);
  ASSERT_TRUE(Recorder().Paused());
  ASSERT_TRUE(Pass(0.5));

  // The refusal's box stays up; meanwhile the main program is late with its ticks.
  qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  qzRaiseRecordingBlock(status);
  std::vector<std::string> told;
  const auto previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
    told.push_back(request.text);
    kill(nexora->Pid(), SIGSTOP);
    PumpFor(800);
    kill(nexora->Pid(), SIGCONT);
    PumpFor(300);
    return IDOK;
  });
  Press(IDC_PAUSE);
  SetMessageBoxResponder(previous);
  EXPECT_EQ(told, std::vector<std::string>{filecore::kBlockedText});
  EXPECT_TRUE(Recorder().Paused());
  ASSERT_TRUE(Pass(1.0));
  qzLowerRecordingBlock(status);

  // The operator resumes while the main program's packets of the last half second are
  // still unread: they belong to the pause.
  const uint64_t until = InstrumentTime() + kSamplesPerSecond / 2;
  while (InstrumentTime() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const uint64_t resumedAt = InstrumentTime();
  Press(IDC_PAUSE);
  ASSERT_TRUE(PumpUntil([&] { return !Recorder().Paused(); }, 60000));
  ASSERT_TRUE(Pass(1.0));
  // The stop ends the files at what the window has read, which on a busy machine may lie
  // well behind the ring or, once it has caught up, a few ticks beyond where it was.
  const uint64_t passedAt = InstrumentTime();
  ASSERT_TRUE(PumpUntil([&] { return Recorder().CurrentInstrumentTime() >= passedAt; }, 60000));
  const uint64_t stoppedAt = Recorder().CurrentInstrumentTime();
  Click(IDC_STOP);
  ASSERT_FALSE(Recorder().Recording());

  const auto data = ReadContinuousFile(folder + "/datafile001.ns5");
  ASSERT_EQ(data.problem, "");
  EXPECT_EQ(data.version, 22);
  ASSERT_EQ(data.runs.size(), 2u);
  EXPECT_LE(data.runs[0].time + data.runs[0].count, pausedAt + kTick) << "the first stretch ends at the pause";
  EXPECT_GT(data.runs[1].time, resumedAt) << "the second stretch begins after the resume, "
                                          << resumedAt - std::min(resumedAt, data.runs[1].time) << " samples too early";
  EXPECT_LT(data.runs[1].time, resumedAt + kSamplesPerSecond / 2) << "and at once";
  EXPECT_EQ(data.runs[1].framesPresent, data.runs[1].count);
  EXPECT_NEAR(double(data.runs[1].count), double(stoppedAt - data.runs[1].time), 600.0);

  const auto events = ReadEventFile(folder + "/datafile001.nev");
  ASSERT_EQ(events.problem, "");
  for (const auto& p : events.packets)
    EXPECT_FALSE(p.time >= pausedAt + kTick && p.time <= resumedAt) << "an event of id " << p.id << " at " << p.time;
}

// A timed recording shows the whole time it recorded when it ends, and its countdown at 0:
// plain files stop, a session pauses.
TEST_F(FileBesideNexora, ATimedRecordingShowsItsWholeTimeWhenItEnds) {
  for (const Layout layout : {Layout::Files, Layout::Sessions}) {
    SCOPED_TRACE(layout == Layout::Files ? "plain files" : "session");
    filecore::FileSettings settings;
    settings.recordFor = 2;
    Open(layout, settings);
    Click(IDC_RECORD_FOR);
    ASSERT_EQ(Text(IDC_RECORD_FOR_SECONDS), "2");
    Click(IDC_START);
    ASSERT_TRUE(Recorder().Recording());
    if (layout == Layout::Files) {
      ASSERT_TRUE(PumpUntil([&] { return !Recorder().Recording(); }, 60000));
    } else {
      ASSERT_TRUE(PumpUntil([&] { return Recorder().Paused(); }, 60000));
      EXPECT_EQ(Text(IDC_RECORDED), "00:00:02");
    }
    EXPECT_EQ(Text(IDC_RECORD_FOR_SECONDS), "0");
    window->EndRecorderWindow();
    window.reset();
  }
}

}  // namespace
