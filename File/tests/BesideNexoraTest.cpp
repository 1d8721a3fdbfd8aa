// The recording window on the offscreen platform, attached to the real main program that
// runs headless in a process of its own: what the operator does with its buttons while the
// main program's ticks come, and what the files hold afterwards.

#include <signal.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "File/core/RecorderTexts.h"
#include "File/tests/BesideNexora.h"
#include "File/writers/tests/LayoutReader.h"
#include "platform/ui/MessageBox.h"
#include "utilities/testing/MainProgram.h"

namespace {

using namespace file_beside_nexora;
using filewriters::testing::ReadContinuousFile;
using filewriters::testing::ReadEventFile;

// Holds the main program still (SIGSTOP) while it sends the last third of a tick's frames,
// as a loaded machine holds it at times: the ring's time then runs ahead of the spikes of
// the tick it sends next, which lie in the first two thirds. It is let go on a few packets
// at a time from wherever it was first held until it gets there. The ring's time it is
// held at; nothing, and the main program running, when it did not get there in time.
std::optional<uint64_t> HoldInsideATick(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && utilities::testing::HoldStill(pid)) {
    // Held half-way through a publication, the ring's words are read only once the reader
    // has given up waiting for its end (200 ms), and are not whole: it goes on from there.
    const auto before = std::chrono::steady_clock::now();
    const uint64_t time = InstrumentTime();
    const bool whole = std::chrono::steady_clock::now() - before < std::chrono::milliseconds(100);
    if (whole && time % kTick >= 2 * kTick / 3) return time;
    kill(pid, SIGCONT);
  }
  kill(pid, SIGCONT);
  return std::nullopt;
}

// Plain files of specification 2.2: recorded, paused, a resume refused while another
// utility blocks recording (its box left up while the main program misses its ticks),
// then resumed while the window had not yet read what came meanwhile and the main program
// was half-way through a tick. Not one sample or event of the paused time is in the files.
TEST_F(FileBesideNexora, NothingOfThePausedTimeIsWrittenWhateverWasRefusedMeanwhile) {
  filecore::FileSettings settings;
  settings.fileType = 1;
  Open(Layout::Files, settings);
  Click(IDC_START);
  ASSERT_TRUE(Recorder().Recording());
  ASSERT_TRUE(Pass(1.0));
  // The pause takes effect at once, at what the window has read: up to the heartbeat it
  // read last (the recorder's time) and at most the tick that follows it.
  const uint64_t sentAtPause = InstrumentTime();
  Press(IDC_PAUSE);
  ASSERT_TRUE(Recorder().Paused());
  const uint64_t readAtPause = Recorder().CurrentInstrumentTime();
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
  // still unread: they belong to the pause, and what it sends after the resume does not.
  const uint64_t until = InstrumentTime() + kSamplesPerSecond / 2;
  while (InstrumentTime() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::optional<uint64_t> held = HoldInsideATick(nexora->Pid());
  if (!held) std::cout << "the main program was not held inside a tick: it was resumed where it was\n";
  const uint64_t sentAtResume = held ? *held : InstrumentTime();
  Press(IDC_PAUSE);
  kill(nexora->Pid(), SIGCONT);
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
  const uint64_t firstEnd = data.runs[0].time + data.runs[0].count;
  EXPECT_LE(firstEnd, readAtPause + 2 * kTick) << "the first stretch ends with what the window had read at the pause";
  EXPECT_LE(firstEnd, sentAtPause + kTick) << "and never past what the main program had sent";
  EXPECT_GT(data.runs[1].time, sentAtResume)
      << "the second stretch begins after the resume, " << sentAtResume - std::min(sentAtResume, data.runs[1].time)
      << " samples too early";
  EXPECT_LT(data.runs[1].time, sentAtResume + kSamplesPerSecond / 2) << "and at once";
  // Held, the main program had sent exactly what the ring shows: the next frame is the first.
  if (held) {
    EXPECT_EQ(data.runs[1].time, *held + 1) << "the second stretch begins with the first frame after the resume";
  }
  EXPECT_EQ(data.runs[1].framesPresent, data.runs[1].count);
  EXPECT_NEAR(double(data.runs[1].count), double(stoppedAt - data.runs[1].time), 600.0);

  const auto events = ReadEventFile(folder + "/datafile001.nev");
  ASSERT_EQ(events.problem, "");
  // The paused time of the events: from the tick after what the window had read at the
  // pause to the tick before what the main program had sent at the resume, whose next
  // spikes may lie up to a tick before the frames it had sent.
  for (const auto& p : events.packets)
    EXPECT_FALSE(p.time >= readAtPause + kTick && p.time + kTick <= sentAtResume)
        << "an event of id " << p.id << " at " << p.time << ", paused from " << readAtPause << " to " << sentAtResume;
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
