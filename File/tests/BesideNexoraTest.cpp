// The recording window on the offscreen platform, attached to the real main program that
// runs headless in a process of its own: what the operator does with its buttons while the
// main program's ticks come, and what the files hold afterwards.

#include <chrono>
#include <thread>

#include "File/core/RecorderTexts.h"
#include "File/tests/BesideNexora.h"
#include "File/writers/tests/LayoutReader.h"
#include "platform/ui/MessageBox.h"

namespace {

using namespace file_beside_nexora;
using filewriters::testing::ReadContinuousFile;
using filewriters::testing::ReadEventFile;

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
