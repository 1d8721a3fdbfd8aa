// A unit's rate, bin and index, the unit table, the slot clock through the waiting and
// running states, the stored settings made sound, and the histogram cell's shapes.

#include "Modulation/core/HistogramDrawing.h"
#include "Modulation/core/ModulationSettings.h"
#include "Modulation/core/SlotClock.h"
#include "Modulation/core/UnitTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace modulation {
namespace {

// A unit whose ring holds `spikes` over its four slots.
CUnitModulation WithSpikes(uint32_t spikes, uint32_t bins) {
  CUnitModulation unit(1, 1, bins);
  unit.ring = {spikes, 0, 0, 0};
  return unit;
}

TEST(UnitModulation, RateAndBinTable) {
  struct Case {
    uint32_t spikes;
    int slotMs;
    uint32_t low, high, bins;
    double rate;
    int bin;  // -1: not counted
  };
  const Case cases[] = {
      {7, 50, 0, 50, 10, 35, 7},
      {10, 50, 0, 50, 10, 50, 9},      // the top of the range: the last bin
      {0, 50, 0, 50, 10, 0, 0},        // the bottom of the range
      {11, 50, 0, 50, 10, 55, -1},     // above the range
      {1, 50, 10, 50, 10, 5, -1},      // below the range
      {10, 50, 0, 50, 500, 50, 499},   // the top with every bin: never past the counters
      {100, 50, 0, 500, 500, 500, 499},
      {4, 200, 0, 50, 10, 5, 1},       // 200 ms slots: 4 spikes in 0.8 s
      {3, 300, 0, 50, 10, 2.5, 0},     // long slots keep their fraction of a Hz
      {7, 50, 30, 40, 2, 35, 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(RateOfSlots(c.spikes, c.slotMs), c.rate) << c.spikes << " in " << c.slotMs;
    CUnitModulation unit = WithSpikes(c.spikes, c.bins);
    unit.AddRateSample(c.slotMs, c.low, c.high);
    for (uint32_t i = 0; i < kHistogramSize; ++i)
      EXPECT_EQ(unit.histogram[i], int(i) == c.bin ? 1u : 0u) << c.spikes << " spikes, bin " << i;
  }
  // An empty range, no bins, and a rate that is no number count nowhere.
  EXPECT_FALSE(RateBin(20, 50, 50, 10));
  EXPECT_FALSE(RateBin(20, 0, 50, 0));
  EXPECT_FALSE(RateBin(std::nan(""), 0, 50, 10));
  EXPECT_EQ(CUnitModulation(1, 1, 0).binCount, 2u);
  EXPECT_EQ(CUnitModulation(1, 1, 100000).binCount, 500u);
}

TEST(UnitModulation, IndexIsTheVarianceOfTheBinIndex) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> bins;  // bin, count
    double index;
    const char* shown;
  };
  const Case cases[] = {
      {{{3, 1}}, 0, "0.00"},             // one sample
      {{{5, 9}}, 0, "0.00"},             // all in one bin
      {{{0, 2}, {2, 2}}, 4.0 / 3, "1.33"},
      {{{0, 1}, {499, 1}}, 124500.5, "124500.50"},
  };
  for (const Case& c : cases) {
    CUnitModulation unit(1, 1, 500);
    for (const auto& [bin, count] : c.bins) unit.histogram[bin] = count;
    const double index = unit.ComputeIndex();
    EXPECT_DOUBLE_EQ(index, c.index);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", index);
    EXPECT_STREQ(text, c.shown);
  }
  // Fewer than two samples keep the index computed before.
  CUnitModulation unit(1, 1, 10);
  unit.histogram[0] = 2;
  unit.histogram[2] = 2;
  unit.ComputeIndex();
  unit.ClearHistogram();
  unit.histogram[4] = 1;
  EXPECT_EQ(unit.ComputeIndex(), 0);
  EXPECT_DOUBLE_EQ(unit.index, 4.0 / 3);
}

UnitRecord Record(uint16_t channel, uint8_t unit) { return UnitRecord(new CUnitModulation(channel, unit, 10)); }

TEST(UnitTable, SpikesFindTheirRecordAndRemovedUnitsAreNoLongerCounted) {
  UnitTable table;
  table.Assign({Record(9, 2), Record(1, 0), Record(9, 1), Record(300, 5), Record(1, 3)});
  ASSERT_EQ(table.Records().size(), 5u);
  EXPECT_EQ(table.Records()[2]->channel, 9);
  EXPECT_EQ(table.Records()[2]->unit, 1);

  EXPECT_TRUE(table.AddSpike(2, 9, 2));
  EXPECT_TRUE(table.AddSpike(2, 9, 2));
  EXPECT_TRUE(table.AddSpike(0, 300, 5));
  EXPECT_FALSE(table.AddSpike(1, 9, 3)) << "a unit not listed";
  EXPECT_FALSE(table.AddSpike(1, 1, 255)) << "noise";
  EXPECT_FALSE(table.AddSpike(4, 1, 0)) << "no such ring slot";
  EXPECT_FALSE(table.AddSpike(-1, 1, 0));
  EXPECT_EQ(table.Find(9, 2)->ring, (std::array<uint32_t, 4>{0, 0, 2, 0}));
  EXPECT_EQ(table.Find(300, 5)->ring[0], 1u);

  table.Remove(table.Find(9, 2));
  table.Remove(table.Find(1, 0));
  EXPECT_EQ(table.Records().size(), 3u);
  EXPECT_FALSE(table.AddSpike(2, 9, 2));
  EXPECT_TRUE(table.AddSpike(2, 9, 1));

  // A boundary samples every record, then clears the new slot.
  table.Find(1, 3)->ring = {3, 2, 1, 1};  // 7 spikes: 35 Hz
  table.SampleRates(1, 50, 0, 50);
  EXPECT_EQ(table.Find(1, 3)->histogram[7], 1u);
  EXPECT_EQ(table.Find(1, 3)->ring, (std::array<uint32_t, 4>{3, 0, 1, 1}));
}

TEST(ModulationSettings, StoredValuesOutOfRangeTakeTheirDefaults) {
  struct Case {
    Settings stored;
    Settings valid;
  };
  const Case cases[] = {
      {{10, 12, 20, 4, 0, 30}, {10, 12, 20, 4, 0, 30}},
      {{0, 50, 0, 0, 1, 60}, {0, 50, 10, 1, 1, 60}},                  // no bins, no windows
      {{0, 50, 501, 21, 1, 60}, {0, 50, 10, 1, 1, 60}},               // too many
      {{0, 50, 0xFFFFFFFF, 0xFFFFFFFF, 1, 60}, {0, 50, 10, 1, 1, 60}},
      {{20, 20, 10, 1, 1, 60}, {0, 50, 10, 1, 1, 60}},                // top equal to bottom
      {{10, 11, 10, 1, 1, 60}, {0, 50, 10, 1, 1, 60}},                // less than 2 Hz apart
      {{30, 20, 10, 1, 1, 60}, {0, 50, 10, 1, 1, 60}},
      {{499, 500, 10, 1, 1, 60}, {0, 500, 10, 1, 1, 60}},             // low past 498 alone replaced
      {{0, 501, 10, 1, 1, 60}, {0, 50, 10, 1, 1, 60}},
      {{40, 1000, 10, 1, 1, 60}, {40, 50, 10, 1, 1, 60}},             // high alone replaced
      {{498, 500, 500, 20, 1, 60}, {498, 500, 500, 20, 1, 60}},       // every upper limit
  };
  for (const Case& c : cases) {
    const Settings v = ValidSettings(c.stored);
    EXPECT_EQ(std::tie(v.lowHz, v.highHz, v.bins, v.windows, v.autoPause, v.pauseSeconds),
              std::tie(c.valid.lowHz, c.valid.highHz, c.valid.bins, c.valid.windows, c.valid.autoPause,
                       c.valid.pauseSeconds))
        << c.stored.lowHz << " " << c.stored.highHz << " " << c.stored.bins << " " << c.stored.windows;
  }
  EXPECT_FALSE(IsFrequencyRangeAccepted(10, 11));
  EXPECT_TRUE(IsFrequencyRangeAccepted(10, 12));
}

TEST(ModulationSettings, WindowsGiveTheSlotTiming) {
  EXPECT_EQ(TimingForWindows(1), (SlotTiming{20, 50, 5}));
  EXPECT_EQ(TimingForWindows(4), (SlotTiming{5, 200, 20}));
  EXPECT_EQ(TimingForWindows(6), (SlotTiming{3, 300, 30}));
  EXPECT_EQ(TimingForWindows(20), (SlotTiming{1, 1000, 100}));
  EXPECT_EQ(TimingForWindows(0), (SlotTiming{20, 50, 5}));
  EXPECT_EQ(TimingForWindows(21), (SlotTiming{20, 50, 5}));
}

// The clock and a one-unit table driven together as the view drives them.
struct Measurement {
  SlotClock clock;
  UnitTable table;
  bool running = false;
  int refreshes = 0;
  std::vector<SlotStep> shown;

  Measurement() {
    table.Assign({Record(1, 1)});
    clock.EnterWaiting();
    table.ClearRings();
  }
  CUnitModulation& Unit() { return *table.Records()[0]; }
  void Spike() {
    if (!running) {
      if (const auto slot = clock.WaitingSpikeSlot()) table.AddSpike(*slot, 1, 1);
    } else {
      table.AddSpike(clock.CurrentSlot(), 1, 1);
    }
  }
  SlotStep Heartbeat(uint8_t instrument = 0, bool autoPause = false, uint32_t pauseSeconds = 60) {
    if (!running) {
      const SlotStep step = clock.WaitingHeartbeat(instrument);
      if (step.startRunning) {
        running = true;
        clock.EnterRunning();
      }
      return step;
    }
    const SlotStep step = clock.RunningHeartbeat(instrument, autoPause, pauseSeconds);
    if (step.refresh) ++refreshes;
    if (step.boundary) table.SampleRates(step.slot, clock.Timing().slotMs, 0, 50);
    if (step.showCounter) shown.push_back(step);
    return step;
  }
  // One slot: `spikes` spikes, then its heartbeats.
  void Slot(uint32_t spikes) {
    for (uint32_t i = 0; i < spikes; ++i) Spike();
    for (int i = 0; i < clock.Timing().heartbeatsPerSlot; ++i) Heartbeat();
  }
};

TEST(SlotClock, TheFirstSlotIsNotCountedAndTheRunStartsWithSlotsZeroToTwoFilled) {
  Measurement run;
  run.Slot(9);  // not counted
  EXPECT_EQ(run.Unit().ring, (std::array<uint32_t, 4>{0, 0, 0, 0}));
  run.Slot(1);
  run.Slot(2);
  EXPECT_FALSE(run.running);
  run.Slot(3);
  ASSERT_TRUE(run.running) << "after three more slots";
  EXPECT_EQ(run.Unit().ring, (std::array<uint32_t, 4>{1, 2, 3, 0}));
  EXPECT_EQ(run.clock.CurrentSlot(), 3);
  EXPECT_EQ(run.Unit().SampleCount(), 0u);

  // The first running slot completes four slots: 1 + 2 + 3 + 1 = 7 spikes, 35 Hz.
  run.Slot(1);
  EXPECT_EQ(run.Unit().histogram[7], 1u);
  EXPECT_EQ(run.Unit().ring, (std::array<uint32_t, 4>{0, 2, 3, 1})) << "slot 0 starts empty";
  // From then on every sample covers the last four slots.
  run.Slot(4);  // 2 + 3 + 1 + 4 = 10: 50 Hz, the last bin
  EXPECT_EQ(run.Unit().histogram[9], 1u);
  run.Slot(0);  // 3 + 1 + 4 + 0 = 8: 40 Hz
  EXPECT_EQ(run.Unit().histogram[8], 1u);
  EXPECT_EQ(run.Unit().SampleCount(), 3u);
}

TEST(SlotClock, AnotherInstrumentsHeartbeatsNeitherShortenTheWaitNorTheSlots) {
  Measurement run;
  run.Heartbeat(0);
  for (int i = 0; i < 100; ++i) run.Heartbeat(1);
  EXPECT_FALSE(run.running);
  EXPECT_EQ(run.clock.HeartbeatCountdown(), 4);
  for (int i = 0; i < 19; ++i) run.Heartbeat(0);
  EXPECT_TRUE(run.running) << "four slots of instrument 0";
}

TEST(SlotClock, TheCountdownKeepsItsCountAcrossStateChanges) {
  SlotClock clock;
  clock.EnterWaiting();
  clock.WaitingHeartbeat(0);
  clock.WaitingHeartbeat(0);
  clock.EnterRunning();
  clock.RunningHeartbeat(0, false, 0);
  clock.RunningHeartbeat(0, false, 0);
  EXPECT_TRUE(clock.RunningHeartbeat(0, false, 0).boundary) << "the fifth heartbeat since the slot began";
}

TEST(SlotClock, RefreshAndCounterTable) {
  struct Case {
    uint32_t windows;
    bool autoPause;
    uint32_t pauseSeconds;
    int slots;           // running slots
    int refreshes;
    int lastCounter;     // -100: none shown
    int seconds;
    bool paused;
  };
  const Case cases[] = {
      {1, false, 60, 20, 1, 1, 0, false},
      {1, false, 60, 40, 2, 2, 1, false},
      {1, true, 60, 40, 2, 58, 1, false},
      {1, true, 2, 41, 2, 0, 2, true},     // paused at the boundary that reaches 2 s
      {4, false, 60, 5, 1, 1, 0, false},   // 200 ms slots, a refresh every 5
      {4, false, 60, 25, 5, 5, 4, false},
      {4, true, 3, 16, 3, 0, 3, true},     // pause seconds are seconds also with long slots
      {20, false, 60, 3, 3, 3, 2, false},  // 1 s slots: every slot refreshes
      {1, false, 0, 12020, 601, 10, 600, false},
  };
  for (const Case& c : cases) {
    SlotClock clock;
    clock.SetTiming(TimingForWindows(c.windows));
    clock.EnterRunning();
    int refreshes = 0, counter = -100;
    bool paused = false, minutes = false;
    for (int slot = 0; slot < c.slots && !paused; ++slot) {
      for (int h = 0; h < clock.Timing().heartbeatsPerSlot; ++h) {
        const SlotStep step = clock.RunningHeartbeat(0, c.autoPause, c.pauseSeconds);
        refreshes += step.refresh;
        paused = paused || step.pause;
        if (step.showCounter) counter = step.counter;
        minutes = minutes || step.minutesLabel;
      }
    }
    EXPECT_EQ(refreshes, c.refreshes) << c.windows << " windows, " << c.slots << " slots";
    EXPECT_EQ(counter, c.lastCounter) << c.windows << " windows, " << c.slots << " slots";
    EXPECT_EQ(clock.Seconds(), c.seconds) << c.windows << " windows, " << c.slots << " slots";
    EXPECT_EQ(paused, c.paused) << c.windows << " windows, " << c.slots << " slots";
    EXPECT_EQ(minutes, c.seconds >= 600 && !c.autoPause);
  }
}

TEST(HistogramDrawing, BarsAgainstTheLargestCountAndLinesAtEachBin) {
  const uint32_t counters[4] = {4, 0, 1, 2};
  const HistogramShapes shapes = HistogramCell(10, 0, 110, 42, counters, 4);
  EXPECT_EQ(shapes.lines, (std::vector<int>{10, 35, 60, 85}));
  ASSERT_EQ(shapes.bars.size(), 3u);
  EXPECT_EQ(shapes.bars[0], (BinBar{11, 0, 25, 40})) << "the largest: the whole height less 2";
  EXPECT_EQ(shapes.bars[1], (BinBar{61, 30, 25, 10}));
  EXPECT_EQ(shapes.bars[2], (BinBar{86, 20, 25, 20}));
  // A count too small for a pixel still shows one; nothing at all without counts.
  const uint32_t small[2] = {1000, 1};
  EXPECT_EQ(HistogramCell(0, 0, 10, 12, small, 2).bars[1].height, 1);
  const uint32_t none[3] = {};
  EXPECT_TRUE(HistogramCell(0, 0, 10, 12, none, 3).lines.empty());
  EXPECT_TRUE(HistogramCell(0, 0, 10, 12, none, 0).bars.empty());
  // More bins than pixels, and a cell with no height.
  std::vector<uint32_t> many(500, 1);
  EXPECT_EQ(HistogramCell(0, 0, 100, 12, many.data(), 500).bars.size(), 500u);
  EXPECT_EQ(HistogramCell(0, 5, 100, 5, many.data(), 500).bars[0].height, 1);
}

}  // namespace
}  // namespace modulation
