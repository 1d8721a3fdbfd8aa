// Thresholds, triggers and alignment on synthetic band values, and the two detection packets.

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspMultiRates.h"
#include "tavrelserver/core/tests/CoreTestSupport.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kLane = 9;
constexpr uint32_t kL = 48;

class MultiRates : public coretest::Core {
 protected:
  void SetUp() override {
    Core::SetUp();
    InitAinpProcFunc();
    nspmem->sysinfo.spikelen = kL;
    nspmem->clock = 0;
    Sent();
  }

  static void SetSpike(uint32_t record, int16_t value, int lane = kLane) {
    nspmem->records[record & NSP_RING_MASK].filtered[lane].spike = value;
  }
  static void ManualLane(int lane, int32_t threshold) {
    nspmem->chan[lane].spkopts &= ~qzSPKOPT_AUTOTHRESHOLD;
    nspmem->chan[lane].spkthrlevel = threshold;
  }
  static void AutomaticLane(int lane) { nspmem->chan[lane].spkopts |= qzSPKOPT_AUTOTHRESHOLD; }
  static void NoHolds() {
    for (NspTrigger& t : g_mr.trigger) t.hold = 0;
  }
  // Manual tests over `records` records from `first` on; the records at which a spike
  // was reported, with the index it carried.
  static std::vector<std::pair<uint32_t, uint32_t>> RunManual(uint32_t first, uint32_t records, int lane = kLane) {
    std::vector<std::pair<uint32_t, uint32_t>> spikes;
    for (uint32_t i = first; i < first + records; i += 6) {
      uint32_t index = i & NSP_RING_MASK;
      if (CheckTriggerMan(lane, &index)) spikes.emplace_back(i, index);
    }
    return spikes;
  }
  // An automatic lane with a settled base threshold and its trough levels.
  static void SettledAutomatic(int lane, float base, float tolerance) {
    AutomaticLane(lane);
    NspTrigger& t = g_mr.trigger[lane];
    t = NspTrigger{};
    t.base = base;
    t.tolerance = tolerance;
    t.alpha = base;
    t.trough = NSP_NO_TROUGH;
  }
  // One automatic test per envelope value; the tick indices that reported a spike.
  static std::vector<int> RunAutomatic(const std::vector<float>& values, int lane = kLane) {
    std::vector<int> fired;
    float envelope[NSP_LANES] = {};
    for (size_t k = 0; k < values.size(); ++k) {
      envelope[lane] = values[k];
      uint32_t index = uint32_t(k);
      if (CheckTrigger(envelope, lane, &index)) fired.push_back(int(k));
    }
    return fired;
  }
};

TEST_F(MultiRates, NothingTriggersWhileTheStartHoldRuns) {
  ManualLane(kLane, 10);
  for (uint32_t r = 0; r < NSP_RING_RECORDS; ++r) SetSpike(r, (r / 50) % 2 ? 500 : 0);  // crossings every 100 records
  EXPECT_TRUE(RunManual(0, 30000).empty());
  EXPECT_FALSE(RunManual(30000, 600).empty());

  const int lane = kLane + 1;
  AutomaticLane(lane);
  std::vector<float> values;
  for (int k = 0; k < 30100; ++k) values.push_back(k % 20 < 10 ? 1000.0f : 0.0f);
  const std::vector<int> fired = RunAutomatic(values, lane);
  ASSERT_FALSE(fired.empty());
  EXPECT_GE(fired.front(), int(NSP_START_HOLD));
}

TEST_F(MultiRates, AManualCrossingIsReportedOneSpikeLengthLaterWithTheLastQuietRecord) {
  NoHolds();
  struct Case {
    int32_t threshold;
    int16_t value;
    bool crosses;
  } cases[] = {{-50, -50, false}, {-50, -51, true}, {50, 50, true}, {50, 49, false}, {0, 0, true}};
  for (const Case& c : cases) {
    InitMultiRates();
    NoHolds();
    ManualLane(kLane, c.threshold);
    for (uint32_t r = 0; r < 600; ++r) SetSpike(r, 0);
    if (c.threshold == 0)
      for (uint32_t r = 0; r < 600; ++r) SetSpike(r, -1);
    SetSpike(100, c.value);
    SetSpike(110, c.value);  // a second crossing during the hold
    const auto spikes = RunManual(0, 600);
    if (!c.crosses) {
      EXPECT_TRUE(spikes.empty()) << c.threshold << " " << c.value;
      continue;
    }
    ASSERT_EQ(spikes.size(), 1u) << c.threshold << " " << c.value;
    EXPECT_EQ(spikes[0].second, 99u);  // the last record before the crossing
    // Reported in the test that covers record 100 + L.
    EXPECT_LE(spikes[0].first, 100 + kL);
    EXPECT_GT(spikes[0].first + 6, 100 + kL);
  }
}

TEST_F(MultiRates, TooManySimultaneousTriggersAreAnArtifact) {
  NoHolds();
  g_mr.artifReject.maxSimulChans = 2;
  for (int lane = 0; lane < 3; ++lane) {
    ManualLane(lane, 100);
    SetSpike(0, 0, lane);
    SetSpike(1, 200, lane);
  }
  SettledAutomatic(20, 10, 5);
  ManualLane(5, 100);
  for (int lane = 0; lane < 3; ++lane) {
    uint32_t index = 0;
    EXPECT_EQ(CheckTriggerMan(lane, &index), 0);
  }
  EXPECT_EQ(g_mr.activeTriggers, 3u);
  const auto logs = SentOf(qzTYPE_LOG_REPORT);
  ASSERT_EQ(logs.size(), 1u);
  const auto log = logs[0].As<qzPKT_LOG>();
  EXPECT_EQ(logs[0].header.dlen, 36);
  EXPECT_STREQ(log.desc, "Artifact rejected. Simultaneous channels: 3");
  EXPECT_STREQ(log.name, "NSP");
  EXPECT_EQ(log.mode, 0);
  for (int lane = 0; lane < 3; ++lane) EXPECT_TRUE(g_mr.trigger[lane].state & NSP_MAN_FORCED) << lane;
  EXPECT_EQ(g_mr.trigger[0].hold, 48u);
  EXPECT_EQ(g_mr.trigger[5].hold, 48u);
  EXPECT_EQ(g_mr.trigger[2].hold, 43u);  // 48 from its crossing, less the samples of its test
  EXPECT_EQ(g_mr.trigger[20].hold, 8u);  // automatic lanes in 5 kHz ticks
  // The third lane was forced: its crossing is never reported.
  for (int lane = 0; lane < 3; ++lane)
    for (uint32_t r = 2; r < 200; ++r) SetSpike(r, 200, lane);
  EXPECT_TRUE(RunManual(6, 190, 2).empty());
}

TEST_F(MultiRates, AnArtifactLimitOfZeroLogsAtMostOncePer100Milliseconds) {
  g_mr.artifReject.maxSimulChans = 0;
  ManualLane(kLane, 100);
  SetSpike(0, 0);
  SetSpike(1, 200);
  for (int k = 0; k < 100; ++k) {
    g_mr.trigger[kLane] = NspTrigger{};
    g_mr.activeTriggers = 0;
    nspmem->clock = uint64_t(k) * 100;  // a trigger every 100 samples for 10,000 samples
    uint32_t index = 0;
    CheckTriggerMan(kLane, &index);
  }
  EXPECT_EQ(SentOf(qzTYPE_LOG_REPORT).size(), 4u);  // at 0, 3,000, 6,000 and 9,000
}

TEST_F(MultiRates, AnAutomaticTriggerFiresWhenTheEnvelopeFallsAndHoldsAfterALargePeak) {
  SettledAutomatic(kLane, 100, 20);
  // Rises over alpha at tick 1, peaks at 150, ends below beta (130) at tick 4.
  EXPECT_EQ(RunAutomatic({0, 120, 150, 140, 10}), (std::vector<int>{4}));
  EXPECT_EQ(g_mr.trigger[kLane].hold, 0u);  // the peak stayed under twice the base
  EXPECT_EQ(g_mr.activeTriggers, 0u);

  SettledAutomatic(kLane, 100, 20);
  uint32_t index = 0;
  float envelope[NSP_LANES] = {};
  envelope[kLane] = 250;
  index = 77;
  EXPECT_EQ(CheckTrigger(envelope, kLane, &index), 0);
  envelope[kLane] = 10;
  index = 99;
  EXPECT_EQ(CheckTrigger(envelope, kLane, &index), 1);
  EXPECT_EQ(index, 77u);  // the record of the trigger's start
  EXPECT_EQ(g_mr.trigger[kLane].hold, 4u);  // refractory 30 / 6, less this tick
  // The next four ticks of a new trigger are held.
  EXPECT_EQ(RunAutomatic({250, 250, 250, 250, 250, 10}), (std::vector<int>{5}));
}

TEST_F(MultiRates, TheTroughFollowsAQuietEnvelopeAndMovesAlpha) {
  SettledAutomatic(kLane, 100, 20);
  RunAutomatic({0, 60});  // no trough yet: the quiet envelope leaves alpha at the base
  EXPECT_EQ(g_mr.trigger[kLane].trough, NSP_NO_TROUGH);
  EXPECT_FLOAT_EQ(g_mr.trigger[kLane].alpha, 100);
  RunAutomatic({120, 70});  // a trigger ends above half the base: the trough starts there
  EXPECT_FLOAT_EQ(g_mr.trigger[kLane].trough, 70);
  EXPECT_FLOAT_EQ(g_mr.trigger[kLane].alpha, 90);
  RunAutomatic({60});
  EXPECT_FLOAT_EQ(g_mr.trigger[kLane].trough, 60);
  EXPECT_FLOAT_EQ(g_mr.trigger[kLane].alpha, 80);
  RunAutomatic({40});  // below half the base: no trough
  EXPECT_EQ(g_mr.trigger[kLane].trough, NSP_NO_TROUGH);
  EXPECT_FLOAT_EQ(g_mr.trigger[kLane].alpha, 100);
}

TEST_F(MultiRates, TheBaseThresholdSettlesAtTheThresholdTimesTheMeanAbsoluteHighBand) {
  AutomaticLane(kLane);
  float noise[NSP_LANES] = {};
  noise[kLane] = 7500 * 40.0f;  // half a second of |high band| 40
  for (int k = 0; k < 200; ++k) UpdateThreshold(noise);
  EXPECT_NEAR(CurrentBaseEnvelopeThreshold(kLane), 2.2f * 40, 0.01);
  EXPECT_NEAR(g_mr.trigger[kLane].tolerance, 1.55f * 40, 0.01);
  EXPECT_NEAR(nspmem->preview[kLane].autoThreshold, 88, 1);
  EXPECT_FLOAT_EQ(g_mr.trigger[kLane].alpha, CurrentBaseEnvelopeThreshold(kLane));
}

// A half second whose high band held a value that is not a number or infinite says nothing
// of the noise: the lane keeps the threshold it had, and later half seconds move it again.
TEST_F(MultiRates, ANoiseSumThatIsNotFiniteLeavesTheBaseThresholdAsItWas) {
  AutomaticLane(kLane);
  float noise[NSP_LANES] = {};
  noise[kLane] = 7500 * 40.0f;
  for (int k = 0; k < 200; ++k) UpdateThreshold(noise);
  for (const float bad : {std::nanf(""), INFINITY}) {
    noise[kLane] = bad;
    UpdateThreshold(noise);
    EXPECT_NEAR(CurrentBaseEnvelopeThreshold(kLane), 88, 0.01) << bad;
    EXPECT_NEAR(nspmem->preview[kLane].autoThreshold, 88, 1) << bad;
  }
  noise[kLane] = 7500 * 80.0f;
  for (int k = 0; k < 200; ++k) UpdateThreshold(noise);
  EXPECT_NEAR(CurrentBaseEnvelopeThreshold(kLane), 2.2f * 80, 0.01);
}

TEST_F(MultiRates, TheEnvelopeIsTheLowPassedAbsoluteHighBandAndTheDividersCount) {
  for (uint32_t row = 0; row < NSP_SPLIT_ROWS; ++row) g_vfSplitRate2High[row][kLane] = (row % 2) ? -30.0f : 30.0f;
  int ticks = 0;
  for (uint32_t row = 0; row < 3000; ++row) {
    ComputeEnvelope(row);
    if (CountDetectionTick()) ++ticks;
  }
  EXPECT_NEAR(g_mr.envelope[kLane], 30.0f, 0.01);  // unit gain at DC
  EXPECT_EQ(ticks, 1000);
  EXPECT_FLOAT_EQ(g_mr.noiseEnergy[kLane], 3000 * 30.0f);
  for (int k = 0; k < 4499; ++k) CountThresholdUpdate();
  EXPECT_EQ(g_mr.startupThreshold, 1u);
  for (int k = 0; k < 3001; ++k) CountThresholdUpdate();  // 7,500 steps in all
  EXPECT_EQ(g_mr.startupThreshold, 0u);
  EXPECT_EQ(g_mr.noiseEnergy[kLane], 0.0f);
}

TEST_F(MultiRates, AlignmentFindsTheLargestClosedLobe) {
  const uint32_t row = 2000;
  auto window = [&](const std::vector<float>& values) {
    for (int k = 0; k < 24; ++k) g_vfSplitRate2High[row - 10 + k][kLane] = values[k];
  };
  // No negative value closes a lobe: p stays 12 and the refinement picks the best triple.
  std::vector<float> flat(24, 1.0f);
  flat[0] = 0;
  flat[14] = 5;
  window(flat);
  EXPECT_EQ(AlignSpike(row, kLane, false), 14 - 19);
  // Two lobes: the larger one (at 16) wins; of the equal triples around it the highest.
  std::vector<float> lobes(24, -1.0f);
  lobes[5] = 3;
  lobes[16] = 8;
  window(lobes);
  EXPECT_EQ(AlignSpike(row, kLane, false), 17 - 19);
  // Inverted, the trough becomes the lobe; a lobe at the edge is taken as it is.
  std::vector<float> edge(24, 1.0f);
  edge[0] = 0;
  edge[1] = -9;
  edge[2] = 1;
  window(edge);
  EXPECT_EQ(AlignSpike(row, kLane, true), 1 - 19);
}

TEST_F(MultiRates, FeatureSpacesOfASpike) {
  const uint32_t index = 8190;  // the spike wraps the ring
  for (uint32_t k = 0; k < kL; ++k) SetSpike(index + k, 7);
  float x, y, z;
  ComputeNTrodeSpace(index, kLane, &x, &y, &z);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(z, 0);
  SetSpike(index + 3, -20);
  SetSpike(index + 40, 90);
  ComputeNTrodeSpace(index, kLane, &x, &y, &z);
  EXPECT_EQ(x, 90);
  EXPECT_EQ(y, -20);

  // Unit vectors as the basis: the projections are samples 0, 1 and 2.
  float (*basis)[NSP_PCA_SAMPLES] = nspmem->pca.eigenvectors[kLane];
  for (int k = 0; k < NSP_PCA_SAMPLES; ++k) basis[k][0] = basis[k][1] = basis[k][2] = 0;
  basis[0][0] = basis[1][1] = basis[3][2] = 1;
  ComputePCASpace(index, kLane, &x, &y, &z);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(z, -20);

  // The templates against themselves.
  const uint32_t row = 4090;
  for (int k = 0; k < 36; ++k) {
    g_vfSplitRate2High[(row + k) % NSP_SPLIT_ROWS][kLane] = k == 9 ? 5.0f : 0.0f;
    g_vfSplitRate2Low[(row + k) % NSP_SPLIT_ROWS][kLane] = k == 19 ? 5.0f : 0.0f;
  }
  ComputeFeatureSpace(row, kLane, &x, &y);
  EXPECT_NEAR(x, 4.505465f, 1e-5);
  EXPECT_NEAR(y, 1.04393f, 1e-5);
}

TEST_F(MultiRates, DetectionPacketsAreStoredAndReported) {
  qzPKT_SS_DETECT detect{};
  detect.threshold = 3.0f;
  detect.multiplier = -1.0f;  // odd, but a number: taken
  Request(detect, qzTYPE_SS_DETECT_SET);
  auto reports = SentOf(qzTYPE_SS_DETECT_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].As<qzPKT_SS_DETECT>().multiplier, -1.0f);
  EXPECT_EQ(reports[0].header.dlen, 2);

  // A threshold of 0 or below, or not a number, would make every tolerance NaN: the
  // settings in force are kept and reported.
  for (const float bad : {0.0f, -2.0f, NAN, INFINITY}) {
    detect.threshold = bad;
    detect.multiplier = 1.0f;
    Request(detect, qzTYPE_SS_DETECT_SET);
    reports = SentOf(qzTYPE_SS_DETECT_REPORT);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].As<qzPKT_SS_DETECT>().threshold, 3.0f) << bad;
  }
  detect.threshold = 2.0f;
  detect.multiplier = NAN;
  Request(detect, qzTYPE_SS_DETECT_SET);
  EXPECT_EQ(g_mr.detect.threshold, 3.0f);

  qzPKT_SS_ARTIF_REJECT artif{};
  artif.maxSimulChans = 5;
  artif.refractoryCount = 60;
  Request(artif, qzTYPE_SS_ARTIF_REJECT_SET);
  reports = SentOf(qzTYPE_SS_ARTIF_REJECT_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].As<qzPKT_SS_ARTIF_REJECT>().refractoryCount, 60u);

  mr_ReplyConfigAll();
  const auto all = Sent();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].header.type, qzTYPE_SS_DETECT_REPORT);
  EXPECT_EQ(all[1].As<qzPKT_SS_ARTIF_REJECT>().maxSimulChans, 5u);
}

}  // namespace
