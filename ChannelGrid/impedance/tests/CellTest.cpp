// The cell's state machine, pulse evaluation, RMS and impedance, with the grid faked.

#include "ChannelGrid/impedance/ImpedanceCell.h"
#include "ChannelGrid/impedance/tests/FakeCellOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace impedance {
namespace {

using testing::FakeCellOwner;

CellSetup Headstage() { return CellSetup{}; }
CellSetup PatientCable() { return CellSetup{.patientCable = true}; }

void Feed(ImpedanceCell& cell, int16_t sample, uint32_t count, uint64_t time = 0) {
  for (uint32_t k = 0; k < count; ++k) cell.AddSample(sample, time);
}

// A cell of channel 10 waiting for its pulse after `quiet` quiet samples, the loud one
// at `time`, the previous channel's pulse at `before`.
uint32_t StateAfterPulse(uint32_t quiet, uint64_t time, uint64_t before) {
  FakeCellOwner owner;
  owner.pulseTimes[9] = before;
  ImpedanceCell cell(owner, 10, 10, Headstage());
  Feed(cell, 0, quiet);
  cell.AddSample(100, time);
  return cell.State();
}

TEST(ImpedanceCell, APulseNeedsMoreThan22500QuietSamplesAndATimelyNeighbour) {
  EXPECT_EQ(StateAfterPulse(22500, 100000, 97000), kWaitForPulse);
  EXPECT_EQ(StateAfterPulse(22501, 100000, 97000), kConfirmPulse);
  // Delay after the previous channel: both bounds exclusive.
  EXPECT_EQ(StateAfterPulse(22501, 100000, 100000 - 1800), kWaitForPulse);
  EXPECT_EQ(StateAfterPulse(22501, 100000, 100000 - 1801), kConfirmPulse);
  EXPECT_EQ(StateAfterPulse(22501, 100000, 100000 - 4199), kConfirmPulse);
  EXPECT_EQ(StateAfterPulse(22501, 100000, 100000 - 4200), kWaitForPulse);
  EXPECT_EQ(StateAfterPulse(22501, 100000, 100100), kWaitForPulse);  // the neighbour came later
}

TEST(ImpedanceCell, TheNextChannelsPulseAfterThisOnesPreviousAlsoConfirms) {
  FakeCellOwner owner;
  ImpedanceCell cell(owner, 10, 10, Headstage());
  Feed(cell, 0, 22501);
  cell.AddSample(-50, 50000);  // a first pulse without timing: its time is kept
  EXPECT_EQ(cell.State(), kWaitForPulse);
  EXPECT_EQ(cell.PulseTime(), 50000u);
  owner.pulseTimes[11] = 53000;
  Feed(cell, 7, 22501);
  cell.AddSample(-8, 900000);
  EXPECT_EQ(cell.State(), kConfirmPulse);

  // Multi-instrument time stamps: the same delays in 33,000 units per sample.
  FakeCellOwner multi;
  multi.pulseTimes[1] = 1000;
  ImpedanceCell late(multi, 2, 2, CellSetup{.multiInstrument = true});
  Feed(late, 0, 22501);
  late.AddSample(9, 1000 + 3000ull * 33000);
  EXPECT_EQ(late.State(), kConfirmPulse);
}

// A cell of channel 10 in state 2 (confirm).
ImpedanceCell ConfirmingCell(FakeCellOwner& owner) {
  owner.pulseTimes[9] = 97000;
  ImpedanceCell cell(owner, 10, 10, Headstage());
  Feed(cell, 0, 22501);
  cell.AddSample(100, 100000);
  return cell;
}

TEST(ImpedanceCell, EightIsQuietWhileConfirmingAndLoudElsewhere) {
  FakeCellOwner owner;
  ImpedanceCell cell = ConfirmingCell(owner);
  ASSERT_EQ(cell.State(), kConfirmPulse);
  Feed(cell, 9, 10);
  EXPECT_EQ(cell.LoudCount(), 10u);
  cell.AddSample(8, 0);  // quiet here: the loud run starts again
  EXPECT_EQ(cell.LoudCount(), 0u);
  Feed(cell, 9, 10);
  EXPECT_EQ(cell.State(), kConfirmPulse);
  cell.AddSample(9, 0);  // the 11th loud sample in a row
  EXPECT_EQ(cell.State(), kCollectPulses);
  EXPECT_TRUE(cell.Samples().empty());

  // Collecting: 8 is not quiet.
  Feed(cell, 0, 50);
  EXPECT_EQ(cell.QuietCount(), 50u);
  cell.AddSample(8, 0);
  EXPECT_EQ(cell.QuietCount(), 0u);

  // Waiting: 8 is loud (it ends the quiet run).
  FakeCellOwner other;
  ImpedanceCell waiting(other, 3, 3, Headstage());
  Feed(waiting, 7, 100);
  waiting.AddSample(8, 0);
  EXPECT_EQ(waiting.QuietCount(), 0u);
}

TEST(ImpedanceCell, AConfirmationGivesUpAfter1501QuietSamples) {
  FakeCellOwner owner;
  ImpedanceCell cell = ConfirmingCell(owner);
  Feed(cell, 0, 1500);
  EXPECT_EQ(cell.State(), kConfirmPulse);
  cell.AddSample(0, 0);
  EXPECT_EQ(cell.State(), kWaitForPulse);
  EXPECT_EQ(cell.QuietCount(), 0u);
}

ImpedanceCell CollectingCell(FakeCellOwner& owner) {
  ImpedanceCell cell = ConfirmingCell(owner);
  Feed(cell, 100, 11);
  return cell;
}

TEST(ImpedanceCell, ATrainOf3000SamplesIsDoneAndPostedOnce) {
  FakeCellOwner owner;
  ImpedanceCell cell = CollectingCell(owner);
  ASSERT_EQ(cell.State(), kCollectPulses);
  Feed(cell, 100, 2999);
  EXPECT_TRUE(owner.collectionsDone.empty());
  cell.AddSample(100, 0);
  EXPECT_EQ(cell.State(), kPulsesDone);
  EXPECT_EQ(owner.collectionsDone, std::vector<uint32_t>{10});
  Feed(cell, 100, 10);  // done: only counted
  EXPECT_EQ(cell.Samples().size(), 3000u);

  // A train that goes quiet after 1,500 samples ended early.
  FakeCellOwner other;
  ImpedanceCell early = CollectingCell(other);
  Feed(early, 100, 1480);
  Feed(early, 0, 61);
  EXPECT_EQ(early.State(), kWaitForPulse);
  EXPECT_TRUE(other.collectionsDone.empty());
}

// Samples of a pulse train: `swings` square waves of `pp` peak to peak after 1,200
// samples of rest.
std::vector<int16_t> PulseTrain(int swings, int pp) {
  std::vector<int16_t> samples(1200, 0);
  for (int s = 0; s < swings; ++s) {
    samples.insert(samples.end(), 20, int16_t(pp / 2));
    samples.insert(samples.end(), 20, int16_t(pp / 2 - pp));
  }
  samples.insert(samples.end(), 20, 0);
  return samples;
}

// Evaluates a train in a cell at state 4 as the view's message would.
double Evaluate(FakeCellOwner& owner, const std::vector<int16_t>& train, double before = 0.0) {
  ImpedanceCell cell(owner, 10, 10, CellSetup{.switchCheck = true});  // state 5 keeps every sample
  cell.SetValues(0.0, before);
  for (int16_t s : train) cell.AddSample(s, 0);
  cell.OnCollectionDone();
  double z = -1;
  cell.GetValues(nullptr, &z);
  EXPECT_TRUE(cell.Samples().empty());
  EXPECT_EQ(owner.timersStarted, std::vector<uint32_t>{10});
  return z;
}

TEST(ImpedanceCell, TheMeanPeakToPeakOfThreeOrMoreSwingsIsTheImpedance) {
  FakeCellOwner owner;
  owner.scaling = {-32764, 32764, -8191, 8191, 1, "uV"};  // 4 units per step
  EXPECT_EQ(Evaluate(owner, PulseTrain(2, 40), 77.0), 77.0);  // two swings: unchanged
  FakeCellOwner three;
  three.scaling = owner.scaling;
  // Each swing: max 20, then falls to -20: pp 40 -> 8191 * 40 / 32764 = 10.
  EXPECT_DOUBLE_EQ(Evaluate(three, PulseTrain(3, 40)), 10.0);
  FakeCellOwner small;
  EXPECT_EQ(Evaluate(small, PulseTrain(5, 4), 5.0), 5.0);  // swings of 5 or less do not count

  // Analog units finer than the samples: the values pass 16 bits unwrapped.
  FakeCellOwner fine;
  fine.scaling = {-32764, 32764, -8191000, 8191000, 1, "nV"};
  EXPECT_DOUBLE_EQ(Evaluate(fine, PulseTrain(4, 600)), 8191000.0 * 600 / 32764);
  // No gain or no digital range: the values stay unscaled.
  FakeCellOwner unscaled;
  unscaled.scaling.anagain = 0;
  EXPECT_DOUBLE_EQ(Evaluate(unscaled, PulseTrain(3, 40)), 40.0);
}

TEST(ImpedanceCell, TheRearmTimerReturnsToWaiting) {
  FakeCellOwner owner;
  ImpedanceCell cell = CollectingCell(owner);
  cell.OnRearmTimer();
  EXPECT_EQ(cell.State(), kWaitForPulse);
  EXPECT_EQ(cell.LoudCount(), 0u);
}

TEST(ImpedanceCell, NoSamplesWhileOnHoldOrWithoutAChannelAndNeverBeyondTheCap) {
  FakeCellOwner owner;
  ImpedanceCell cell(owner, 4, 4, PatientCable());
  owner.hold = true;
  Feed(cell, 5, 10);
  EXPECT_TRUE(cell.Samples().empty());
  owner.hold = false;
  Feed(cell, 5, kMaxCellSamples + 100);
  EXPECT_EQ(cell.Samples().size(), kMaxCellSamples);
  ImpedanceCell none(owner, 0, 0, PatientCable());
  Feed(none, 5, 10);
  EXPECT_TRUE(none.Samples().empty());
  none.SetValues(1.0, 2.0);
  double z = -1;
  none.GetValues(nullptr, &z);
  EXPECT_EQ(z, 0.0);
}

TEST(ImpedanceCell, TheSwitchCheckNotesTheFirstLoudSampleAndJudgesItsTiming) {
  FakeCellOwner owner;
  owner.pulseTimes[9] = 10000;
  ImpedanceCell cell(owner, 10, 10, CellSetup{.switchCheck = true});
  EXPECT_EQ(cell.CheckPulseTiming(), 0u);  // nothing collected
  Feed(cell, 127, 5, 11000);
  EXPECT_EQ(cell.CheckPulseTiming(), 0u);  // +-127 is quiet
  cell.AddSample(-128, 13000);
  cell.AddSample(500, 20000);
  EXPECT_EQ(cell.PulseTime(), 13000u);  // the first loud one
  EXPECT_EQ(cell.CheckPulseTiming(), 1u);  // 3,000 samples after the neighbour
  owner.pulseTimes[9] = 13000 - 1800;
  EXPECT_EQ(cell.CheckPulseTiming(), 2u);
  owner.pulseTimes[9] = 13000 - 1801;
  EXPECT_EQ(cell.CheckPulseTiming(), 1u);
  owner.pulseTimes[9] = 13000 - 4199;
  EXPECT_EQ(cell.CheckPulseTiming(), 1u);
  owner.pulseTimes[9] = 13000 - 4200;
  EXPECT_EQ(cell.CheckPulseTiming(), 2u);
}

TEST(ImpedanceCell, TheWorkedExampleGives142AndTheSimulatorItsFixedValues) {
  FakeCellOwner owner;
  // RMS 20: a 1 kHz sine of 20 * sqrt(2) analog units (4 units per step).
  ImpedanceCell cell(owner, 3, 3, PatientCable());
  cell.SetConstants({5.4, 4460, 34, 0, 800});
  cell.SetReferenceRms(4460);
  for (int i = 0; i < 32000; ++i)
    cell.AddSample(int16_t(std::lround(20 * std::sqrt(2.0) / 0.25 * std::sin(2 * std::numbers::pi * i / 30.0))), 0);
  std::vector<double> scratch;
  cell.ComputeImpedance(kImpedanceFilter, scratch);
  double rms = 0, z = 0;
  cell.GetValues(&rms, &z);
  EXPECT_NEAR(rms, 20.0, 0.2);
  EXPECT_NEAR(z, 142.0, 1.1);
  cell.SetValues(20.0, (4460.0 / 4460.0) * 5.4 * 20.0 + 34.0);
  cell.GetValues(nullptr, &z);
  EXPECT_DOUBLE_EQ(z, 142.0);

  struct Fixed {
    uint32_t channel;
    double rms;
  };
  for (const Fixed& f : {Fixed{65, 0.46}, Fixed{73, 0.46}, Fixed{71, 1150.0}, Fixed{79, 1150.0}, Fixed{123, 4330.0},
                         Fixed{1, 23.0}, Fixed{66, 23.0}}) {
    ImpedanceCell simulated(owner, f.channel, f.channel, CellSetup{.patientCable = true, .simulator = true});
    EXPECT_EQ(simulated.ComputeRms(kImpedanceFilter, scratch), f.rms) << f.channel;
  }
  // The reference channel alternates: 1.5 until 1.5 is its reference, then 4355.
  ImpedanceCell reference(owner, 125, 125, CellSetup{.patientCable = true, .simulator = true});
  EXPECT_EQ(reference.ComputeRms(kImpedanceFilter, scratch), 1.5);
  reference.SetReferenceRms(1.5);
  EXPECT_EQ(reference.ComputeRms(kImpedanceFilter, scratch), 4355.0);
  reference.SetConstants({5.4, 4460, 34, 0, 800});
  reference.ComputeImpedance(kImpedanceFilter, scratch);
  reference.GetValues(nullptr, &z);
  EXPECT_DOUBLE_EQ(z, (4460.0 / 4355.0) * 5.4 * 4355.0 + 34.0);
}

TEST(ImpedanceCell, NoValueWithoutEnoughSamplesScalingOrReference) {
  std::vector<double> scratch;
  double rms = -1, z = -1;
  FakeCellOwner owner;
  ImpedanceCell cell(owner, 3, 3, PatientCable());
  Feed(cell, 1000, 2000);
  EXPECT_EQ(cell.ComputeRms(kImpedanceFilter, scratch), 0.0);  // 2,000 samples are the filter's settling
  cell.ComputeImpedance(kImpedanceFilter, scratch);
  cell.GetValues(&rms, &z);
  EXPECT_EQ(rms, 0.0);
  EXPECT_EQ(z, 0.0);

  Feed(cell, 1000, 10);
  EXPECT_GE(cell.ComputeRms(kImpedanceFilter, scratch), 0.0);
  owner.scaling.digmax = 0;
  EXPECT_EQ(cell.ComputeRms(kImpedanceFilter, scratch), 0.0);
  owner.scaling.digmax = 8191;
  owner.scalingKnown = false;
  EXPECT_EQ(cell.ComputeRms(kImpedanceFilter, scratch), 0.0);

  // A reference of 0: the RMS stays, the impedance has no value.
  FakeCellOwner sine;
  ImpedanceCell measured(sine, 3, 3, PatientCable());
  for (int i = 0; i < 4000; ++i) measured.AddSample(int16_t(1000 * std::sin(2 * std::numbers::pi * i / 30.0)), 0);
  measured.SetReferenceRms(0.0);
  measured.ComputeImpedance(kImpedanceFilter, scratch);
  measured.GetValues(&rms, &z);
  EXPECT_GT(rms, 0.0);
  EXPECT_EQ(z, 0.0);
}

// A sample repeated n times (the simulator's samples count 200 times each) does to a
// cell exactly what n single samples do, in every state and across every change of
// state: runs of quiet and loud samples of every length meet the thresholds of 22,500,
// 1,500, 10 and 3,000 at and around their edges, pulses come early and on time, and
// the window answers what the cell posts as it would.
TEST(ImpedanceCell, ARepeatedSampleDoesWhatAsManySingleSamplesDo) {
  constexpr int16_t kPalette[] = {0, 7, -7, 8, -8, 9, 100, -100, 127, -128, 500};
  constexpr uint32_t kRuns[] = {1, 2, 10, 11, 60, 61, 200, 1500, 1501, 3000, 22500, 22501, 60000};
  struct Kind {
    const char* name;
    CellSetup setup;
  };
  for (const Kind& kind : {Kind{"headstage", Headstage()}, Kind{"patient cable", PatientCable()},
                           Kind{"switch check", CellSetup{.switchCheck = true}}}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(kind.name) + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      FakeCellOwner singleOwner, runOwner;
      ImpedanceCell single(singleOwner, 10, 10, kind.setup), run(runOwner, 10, 10, kind.setup);
      uint64_t time = 0;
      for (int step = 0; step < 400; ++step) {
        // The previous channel's pulse moves, so that some pulses come on time.
        if (random() % 8 == 0) singleOwner.pulseTimes[9] = runOwner.pulseTimes[9] = time - random() % 6000;
        const int16_t sample = kPalette[random() % std::size(kPalette)];
        const uint32_t repeats = kRuns[random() % std::size(kRuns)];
        time += 1 + random() % 5000;
        Feed(single, sample, repeats, time);
        run.AddSamples(sample, time, repeats);
        ASSERT_EQ(run.State(), single.State()) << "step " << step;
        ASSERT_EQ(run.QuietCount(), single.QuietCount()) << "step " << step;
        ASSERT_EQ(run.LoudCount(), single.LoudCount()) << "step " << step;
        ASSERT_EQ(run.PulseTime(), single.PulseTime()) << "step " << step;
        ASSERT_EQ(run.Samples(), single.Samples()) << "step " << step;
        ASSERT_EQ(runOwner.collectionsDone, singleOwner.collectionsDone) << "step " << step;
        // The window's answers: the posted evaluation, now and then the re-arm timer.
        if (singleOwner.collectionsDone.size() > runOwner.timersStarted.size()) {
          single.OnCollectionDone();
          run.OnCollectionDone();
        }
        if (random() % 50 == 0) {
          single.OnRearmTimer();
          run.OnRearmTimer();
        }
        if (random() % 60 == 0 && kind.setup.patientCable) {
          single.ClearSamples();
          run.ClearSamples();
        }
      }
      double singleZ = -1, runZ = -2;
      single.GetValues(nullptr, &singleZ);
      run.GetValues(nullptr, &runZ);
      EXPECT_EQ(runZ, singleZ);
      if (kind.setup.switchCheck) {
        EXPECT_EQ(run.CheckPulseTiming(), single.CheckPulseTiming());
      }
    }
  }
  // Hold and a cell without a channel take no run either.
  FakeCellOwner held;
  held.hold = true;
  ImpedanceCell onHold(held, 4, 4, PatientCable());
  onHold.AddSamples(5, 0, 200);
  EXPECT_TRUE(onHold.Samples().empty());
}

}  // namespace
}  // namespace impedance
