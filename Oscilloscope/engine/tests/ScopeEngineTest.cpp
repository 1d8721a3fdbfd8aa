// The oscilloscope's packet road driven by synthetic group packets, one sample-clock tick
// per packet of a 30 kS/s group.

#include "Oscilloscope/engine/ScopeEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scope {
namespace {

class RecordingSink : public ScopeEngineSink {
 public:
  void SetStateText(const char* text) override { state = text; }
  void UpdateTimeBase() override { ++timeBaseUpdates; }
  void SpectrumStepReady() override { ++spectrumSteps; }
  std::string state;
  int timeBaseUpdates = 0;
  int spectrumSteps = 0;
};

// A group packet as it sits in the receive ring.
struct Packet {
  Packet(uint16_t group, const std::vector<int16_t>& samples, uint8_t instrument = 0) {
    words.assign(4 + (samples.size() + 1) / 2, 0);
    qzPKT_HEADER header{};
    header.chid = 0;
    header.type = group;
    header.dlen = uint16_t((samples.size() + 1) / 2);
    header.instrument = instrument;
    std::memcpy(words.data(), &header, sizeof header);
    std::memcpy(words.data() + 4, samples.data(), samples.size() * 2);
  }
  const qzPKT_HEADER* get() const { return reinterpret_cast<const qzPKT_HEADER*>(words.data()); }
  size_t bytes() const { return words.size() * 4; }
  std::vector<uint32_t> words;
};

// One 30 kS/s trace at 10 ms per division: a 100 ms screen of 401 columns in ten steps
// of 40 columns, 300 ticks each.
struct Rig {
  explicit Rig(float msPerDivision = 10.0f) {
    display.FitToGrid(401, 301);
    display.SetTraceRange(0, 1000.0f, 1.0f);
    display.SetTraceRange(1, 1000.0f, 1.0f);
    display.SetPointsPerStep(40.0f, TRUE);
    engine.SetTraceSource(0, {true, 5, 0, 1});
    engine.Acquisition().EnableTrace(0);
    engine.SetMsPerDivision(msPerDivision);
    const float screenTicks = msPerDivision * 10.0f * 30.0f;
    engine.Acquisition().SetStepTicks(screenTicks * 40.0f / 400.0f);
    engine.StartHoldoff(0);
  }
  // One tick of data; counts the polylines that reach the render thread.
  void Feed(int16_t sample, uint16_t group = 5) {
    Packet p(group, {sample});
    engine.ProcessPktGroup(p.get(), p.bytes());
    while (auto c = display.Queues().TakeNext())
      if (c->type == ScopeCommandType::Polyline) ++polylines;
  }
  void FeedMany(int n, int16_t sample) {
    for (int i = 0; i < n; ++i) Feed(sample);
  }
  // Sets the trigger level in digital units (the level is in units of 1 digital unit).
  void Trigger(TriggerMode mode, float delayMs, int level = 100) {
    engine.SetTriggerDelay(delayMs);
    display.SetTriggerLevel(level);
    engine.SetTriggerMode(mode);
  }
  ScopeDisplayModel display;
  RecordingSink sink;
  ScopeEngine engine{display, sink};
  int polylines = 0;
};

TEST(ScopeEngine, ModeOffDrawsEveryReadyStep) {
  auto rig = std::make_unique<Rig>();
  rig->FeedMany(3000, 10);  // one screen
  EXPECT_GE(rig->polylines, 9);
  EXPECT_EQ(rig->sink.state, "Online");
  EXPECT_EQ(rig->engine.Acquisition().History(0).Count(), 3000);
}

TEST(ScopeEngine, AutoStartsAFreeSweepAPeriodAfterTheLastOneEnded) {
  auto rig = std::make_unique<Rig>();
  rig->Trigger(TriggerMode::Auto, 0.0f, 10000);  // never crossed
  rig->Feed(0);
  ASSERT_EQ(rig->engine.State(), TriggerState::Sweeping);  // the countdown started at 0
  int ticks = 1;
  while (rig->engine.State() == TriggerState::Sweeping && ticks < 10000) rig->Feed(0), ++ticks;
  ASSERT_EQ(rig->engine.State(), TriggerState::Armed);
  EXPECT_EQ(rig->engine.AutoCountdown(), 3000);  // 10 ms per division x 300
  const int drawn = rig->polylines;
  rig->FeedMany(2999, 0);
  EXPECT_EQ(rig->engine.State(), TriggerState::Armed);
  EXPECT_EQ(rig->sink.state, "Hold");
  EXPECT_EQ(rig->polylines, drawn);
  rig->Feed(0);
  EXPECT_EQ(rig->engine.State(), TriggerState::Sweeping);
  rig->FeedMany(400, 0);
  EXPECT_GT(rig->polylines, drawn);
}

TEST(ScopeEngine, SingleHoldsAfterOneSweepUntilPressedAgain) {
  auto rig = std::make_unique<Rig>();
  rig->Trigger(TriggerMode::Single, 0.0f);
  rig->FeedMany(100, 0);
  EXPECT_EQ(rig->engine.State(), TriggerState::Armed);
  EXPECT_EQ(rig->polylines, 0);
  rig->Feed(200);  // rising through 100
  EXPECT_EQ(rig->engine.State(), TriggerState::Sweeping);
  int ticks = 0;
  while (rig->engine.State() == TriggerState::Sweeping && ticks < 10000) rig->Feed(ticks % 2 ? 0 : 200), ++ticks;
  EXPECT_EQ(rig->engine.State(), TriggerState::Held);
  EXPECT_EQ(rig->sink.state, "Hold");
  EXPECT_NEAR(ticks, 3300, 400);  // about one screen
  const int drawn = rig->polylines;
  for (int i = 0; i < 3000; ++i) rig->Feed(i % 2 ? 0 : 200);  // crossings are ignored
  EXPECT_EQ(rig->polylines, drawn);
  rig->engine.RearmSingle();
  EXPECT_EQ(rig->engine.State(), TriggerState::Armed);
  rig->Feed(0);
  rig->Feed(200);
  EXPECT_EQ(rig->engine.State(), TriggerState::Sweeping);
}

TEST(ScopeEngine, PreTriggerPutsTheCrossingMidScreenOnceEnoughIsStored) {
  auto rig = std::make_unique<Rig>(1000.0f);
  rig->Trigger(TriggerMode::Normal, -5000.0f);
  rig->FeedMany(4 * 30000, 0);
  rig->Feed(200);  // only 4 s stored: stays armed
  EXPECT_EQ(rig->engine.State(), TriggerState::Armed);
  rig->FeedMany(2 * 30000, 0);
  rig->Feed(200);
  ASSERT_EQ(rig->engine.State(), TriggerState::Sweeping);
  const CTraceHistory& h = rig->engine.Acquisition().History(0);
  // The sweep starts 5 s before the crossing, so the crossing is sample 150,000 of its
  // 300,000: the middle of the screen.
  EXPECT_EQ(h.Unread(), 150000 - 30000);  // the first step of 30,000 samples is drawn at once
  const int32_t start = h.IndexBack(150000);
  EXPECT_EQ(h.SampleAt(start + 149999), 200);
  EXPECT_EQ(h.SampleAt(start + 149998), 0);
}

TEST(ScopeEngine, PostTriggerDelayHoldsForItsTicksThenStartsAtTheNewestSample) {
  auto rig = std::make_unique<Rig>();
  rig->Trigger(TriggerMode::Normal, 200.0f);
  rig->FeedMany(10, 0);
  rig->Feed(200);
  ASSERT_EQ(rig->engine.State(), TriggerState::Delaying);
  EXPECT_EQ(rig->engine.DelayCountdown(), 5999);
  rig->FeedMany(5998, 0);
  EXPECT_EQ(rig->engine.State(), TriggerState::Delaying);
  EXPECT_EQ(rig->sink.state, "Hold");
  EXPECT_EQ(rig->polylines, 0);
  rig->Feed(0);
  EXPECT_EQ(rig->engine.State(), TriggerState::Sweeping);
  EXPECT_EQ(rig->engine.Acquisition().History(0).Unread(), 1);  // only what came after
}

TEST(ScopeEngine, OnlyTheClockGroupCountsAndSlowGroupsWeighMore) {
  // The hold-off of a resize: 30,000 ticks of the clock group are dropped.
  struct Case { uint16_t group; int dropped; };
  for (const Case c : {Case{5, 29999}, Case{1, 499}, Case{3, 1999}}) {
    auto rig = std::make_unique<Rig>();
    rig->engine.SetTraceSource(0, {true, c.group, 0, 1});
    rig->engine.StartHoldoff();
    for (int i = 0; i < c.dropped; ++i) {
      Packet p(c.group, {7});
      rig->engine.ProcessPktGroup(p.get(), p.bytes());
    }
    EXPECT_EQ(rig->engine.Acquisition().History(0).Count(), 0) << c.group;
    Packet p(c.group, {7});
    rig->engine.ProcessPktGroup(p.get(), p.bytes());
    EXPECT_EQ(rig->engine.Acquisition().History(0).Count(), 1) << c.group;
  }
  // A 500 S/s trace beside a 30 kS/s one: only group 5 is the clock.
  auto rig = std::make_unique<Rig>();
  rig->engine.SetTraceSource(1, {true, 1, 0, 1});
  rig->engine.Acquisition().EnableTrace(1);
  EXPECT_EQ(rig->engine.ClockGroup(), 5);
  rig->engine.StartHoldoff(100);
  for (int i = 0; i < 1000; ++i) {
    Packet p(1, {7});
    rig->engine.ProcessPktGroup(p.get(), p.bytes());
  }
  EXPECT_EQ(rig->engine.StartHoldoffTicks(), 100);
}

TEST(ScopeEngine, PacketsOfOtherInstrumentsAndPositionsBeyondThePayloadAddNothing) {
  auto rig = std::make_unique<Rig>();
  rig->engine.SetTraceSource(0, {true, 5, 3, 1});
  Packet shortPacket(5, {1, 2});  // two words: position 3 lies beyond it
  rig->engine.ProcessPktGroup(shortPacket.get(), shortPacket.bytes());
  Packet other(5, {1, 2, 3, 4}, 1);  // instrument 2
  rig->engine.ProcessPktGroup(other.get(), other.bytes());
  // A header that claims more words than the slot holds.
  Packet lying(5, {1, 2});
  reinterpret_cast<qzPKT_HEADER*>(lying.words.data())->dlen = 200;
  rig->engine.ProcessPktGroup(lying.get(), lying.bytes());
  rig->engine.SetTraceSource(0, {true, 5, -1, 1});  // channel not in the group
  Packet good(5, {1, 2, 3, 4});
  rig->engine.ProcessPktGroup(good.get(), good.bytes());
  EXPECT_EQ(rig->engine.Acquisition().History(0).Count(), 0);
  rig->engine.SetTraceSource(0, {true, 5, 3, 1});
  rig->engine.ProcessPktGroup(good.get(), good.bytes());
  ASSERT_EQ(rig->engine.Acquisition().History(0).Count(), 1);
  EXPECT_EQ(rig->engine.Acquisition().History(0).SampleAt(0), 4);
}

TEST(ScopeEngine, AClearRequestEmptiesTheRingsAndRearmsNormal) {
  auto rig = std::make_unique<Rig>();
  rig->Trigger(TriggerMode::Normal, 0.0f);
  rig->FeedMany(50, 0);
  rig->Feed(200);
  ASSERT_EQ(rig->engine.State(), TriggerState::Sweeping);
  rig->engine.RequestClear();
  rig->Feed(0);
  EXPECT_EQ(rig->engine.State(), TriggerState::Armed);
  EXPECT_EQ(rig->engine.Acquisition().History(0).Count(), 1);
  rig->engine.RequestRescale();
  rig->Feed(0);
  EXPECT_EQ(rig->sink.timeBaseUpdates, 1);
}

// A render thread that takes each command the moment it is queued, as a loaded machine
// may have it do, and whether the first division it last repainted whole shows the
// trigger line (the flag as it stands when the repaint is taken).
class EagerFirstDivision {
 public:
  explicit EagerFirstDivision(ScopeDisplayModel& display) : display_(display) {
    display_.Queues().SetOnQueued([this] {
      while (auto c = display_.Queues().TakeNext())
        if (c->type == ScopeCommandType::RepaintStrip && c->x1 == 0 && c->width > display_.MajorX())
          lineShown = display_.TriggerLineVisible();
    });
  }
  ~EagerFirstDivision() { display_.Queues().SetOnQueued(nullptr); }
  bool lineShown = false;

 private:
  ScopeDisplayModel& display_;
};

// With no data coming, the picture's trigger line follows the mode however early the
// render thread takes the mode's repaint: shown with a trigger in time mode, hidden with
// the trigger off and in frequency mode.
TEST(ScopeEngine, TheTriggerLineFollowsTheModeWhenEachCommandIsTakenAtOnce) {
  for (const TriggerMode mode : {TriggerMode::Auto, TriggerMode::Normal, TriggerMode::Single}) {
    SCOPED_TRACE(int(mode));
    auto rig = std::make_unique<Rig>();
    EagerFirstDivision picture(rig->display);
    rig->engine.SetTriggerMode(mode);
    EXPECT_TRUE(picture.lineShown) << "trigger on";
    rig->engine.SetTriggerMode(TriggerMode::Off);
    EXPECT_FALSE(picture.lineShown) << "trigger off";
    rig->engine.SetTriggerMode(mode);
    ASSERT_TRUE(picture.lineShown);
    rig->engine.SetFrequencyMode(true);
    rig->engine.SetTriggerMode(mode);
    EXPECT_FALSE(picture.lineShown) << "frequency mode";
  }
}

TEST(ScopeEngine, FrequencyModeComputesTheSpectrumOfTheNewestTicks) {
  auto rig = std::make_unique<Rig>();
  rig->engine.SetFrequencyMode(true);
  for (int i = 0; i < 40000; ++i) rig->Feed(int16_t(i % 20 < 10 ? 1000 : -1000));  // 1500 Hz square
  EXPECT_GT(rig->sink.spectrumSteps, 0);
  const double divisor[2] = {1.0, 1.0};
  std::array<int32_t, kSpectrumBins> out[2];
  out[1].fill(7);
  ASSERT_TRUE(rig->engine.ComputeSpectra(divisor, out));
  const auto peak = std::max_element(out[0].begin(), out[0].end()) - out[0].begin();
  EXPECT_NEAR(double(peak), 1638.4, 1.0);
  EXPECT_EQ(out[1][0], 7);  // trace 2 is not shown
}

TEST(ScopeEngineSpectra, TheFrequencyWindowSpreadsItsBinsOverTheColumns) {
  auto rig = std::make_unique<Rig>();
  rig->engine.SetTraceSource(0, {true, 3, 0, 1});  // 2 kS/s: Nyquist 1000 Hz
  rig->display.SetTraceRange(0, 30.1f, 1.0f);       // one pixel per dB
  rig->display.SetTraceOffset(0, 100);
  std::array<int32_t, kSpectrumBins> spectra[2];
  spectra[0].fill(kSpectrumFloorDb);
  spectra[0][4095] = 40;  // 250 Hz
  spectra[0][8191] = 30;  // the last bin below 500 Hz
  spectra[0][8192] = 90;  // outside a window up to 500 Hz
  spectra[1].fill(0);
  while (rig->display.Queues().TakeNext()) {
  }
  rig->engine.DrawSpectra(spectra, 0, 500);
  std::vector<ScopeCommand> lines;
  while (auto c = rig->display.Queues().TakeNext())
    if (c->type == ScopeCommandType::Polyline) lines.push_back(std::move(*c));
  ASSERT_EQ(lines.size(), 1u);  // trace 2 is not shown
  ASSERT_EQ(lines[0].count, 2 * 401);
  int highest = INT32_MIN, highestX = -1;
  for (int i = 0; i < lines[0].count; ++i) {
    if (lines[0].vertices[size_t(i)].y > highest) {
      highest = lines[0].vertices[size_t(i)].y;
      highestX = lines[0].vertices[size_t(i)].x;
    }
  }
  EXPECT_NEAR(highest, 100 + 40, 1);            // bin 8192 is not shown
  EXPECT_EQ(highestX, 4095 * 401 / 8192);       // 250 Hz half way across
  EXPECT_NEAR(lines[0].vertices[801].y, 100 + 30, 1);  // the last column ends at 500 Hz
  EXPECT_LT(lines[0].vertices[0].y, 0);         // the floor lies far below the area
}

// The paused view draws a stretch of three screens' history: the newest screen, spread
// over the 400 columns of a 401-pixel display whatever the samples per column (1.5 or a
// half), so its oldest sample is in the first column and its newest in the last.
TEST(ScopeEngine, AHistoryStretchSpansEveryColumnWithTheNewestSampleLast) {
  struct Case {
    const char* name;
    uint32_t rate;
    int samples;  // a screen's worth
    int ticksPerSample;
  } cases[] = {{"1.5 samples a column", 30000, 600, 1}, {"half a sample a column", 1000, 200, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    CTraceHistory& history = rig.engine.Acquisition().History(0);
    history.SetRate(c.rate);
    for (int i = 0; i < 3 * c.samples; ++i) history.Append(int16_t(i < 3 * c.samples - 1 ? 0 : 100));
    const int screen = c.samples * c.ticksPerSample;
    rig.engine.Acquisition().SetStepTicks(float(screen));
    rig.display.ClearTraces();
    rig.display.SetPointsPerStep(400.0f, TRUE);
    rig.display.SetStartColumn(0);
    ASSERT_TRUE(rig.engine.Acquisition().SeekBack(screen));
    rig.engine.DrawHistoryStretch(0, 400);
    rig.display.ShowScreen();
    std::vector<ScopeVertex> vertices;
    while (auto command = rig.display.Queues().TakeNext())
      if (command->type == ScopeCommandType::Polyline)
        vertices.insert(vertices.end(), command->vertices.get(), command->vertices.get() + command->count);
    ASSERT_FALSE(vertices.empty());
    EXPECT_EQ(vertices.front().x, 0);
    EXPECT_GE(vertices.back().x, 399);
    EXPECT_LE(vertices.back().x, 400);
    EXPECT_GT(vertices.back().y, vertices.front().y) << "the newest sample, the only high one, last";
    EXPECT_EQ(history.Unread(), 0) << "the whole stretch read";
  }
}

}  // namespace
}  // namespace scope
