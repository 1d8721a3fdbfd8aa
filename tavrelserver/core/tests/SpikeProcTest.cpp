// Spike extraction on spikes shaped like the detection templates: where triggers put the
// spike window, refractory time, amplitude rejection, each kind of classification, the
// n-trodes and their member lists, and the detection stage's distance from the filter.

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspMultiRates.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/tests/SortTestSupport.h"
#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/tests/RecordingWriter.h"

#include <cmath>
#include <limits>
#include <map>

namespace {

using tavreltest::Packet;

constexpr uint32_t kL = 48;
constexpr uint32_t kP = 10;

// A spike of the template's shape at 30 kHz, `scale` times the template (48 samples).
std::vector<int16_t> TemplateSpike(float scale) {
  std::vector<int16_t> wave(kL);
  for (uint32_t k = 0; k < kL; ++k) wave[k] = tavreltest::TemplateSpikeSample(k, scale);
  return wave;
}

// The first sample of the wave below the threshold.
uint32_t Crossing(const std::vector<int16_t>& wave, int threshold) {
  return uint32_t(std::find_if(wave.begin(), wave.end(), [&](int16_t v) { return v < threshold; }) - wave.begin());
}

class Spikes : public sorttest::PcaStage {
 protected:
  void SetUp() override {
    PcaStage::SetUp();
    g_playback.noNsx = false;  // continuous data, as from a played file
    NspAinpColdStart();
    init_nspconfig();  // the filters of the default configuration
    InitSortProcFunc();
    initPca();
    nspmem->sysinfo.spikelen = kL;
    nspmem->sysinfo.spikepre = kP;
    for (int lane = 0; lane < NSP_LANES; ++lane) nspmem->chan[lane].spkopts = 0;
    for (int k = 0; k < NSP_DOUT_OUTPUTS; ++k) SetDigitalOutput(k, false, 0, 0, 0, 0, 0);
    nspmem->clock = 0;
    Sent();
  }

  static void ManualLane(int lane, int32_t threshold, uint32_t more = 0) {
    nspmem->chan[lane].spkopts = qzSPKOPT_EXTRACT | more;
    nspmem->chan[lane].spkthrlevel = threshold;
    g_mr.trigger[lane].hold = 0;
  }
  // An automatic lane whose base threshold has settled at `base`.
  static void AutomaticLane(int lane, float base, uint32_t more = 0) {
    nspmem->chan[lane].spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD | more;
    NspTrigger& t = g_mr.trigger[lane];
    t = NspTrigger{};
    t.base = t.alpha = base;
    t.tolerance = 0.7f * base;
    t.trough = NSP_NO_TROUGH;
  }
  static void PutSpike(int lane, uint32_t first, const std::vector<int16_t>& wave) {
    for (size_t k = 0; k < wave.size(); ++k) nspmem->records[(first + k) & NSP_RING_MASK].filtered[lane].spike = wave[k];
  }
  // The 15 kHz high band of a template spike from row `row` on.
  static void PutHighBand(int lane, uint32_t row, float scale) {
    for (int k = 0; k < 24; ++k) g_vfSplitRate2High[(row + k) % NSP_SPLIT_ROWS][lane] = scale * tavreltest::kSpikeTemplate[k];
  }
  static void Detect(uint32_t first, uint32_t last) {
    for (uint32_t i = first; i < last; ++i) FindSpikes(i);
  }
  // The output step over records [first, last), the clock at each record's index.
  static void Output(uint32_t first, uint32_t last) {
    for (uint32_t o = first; o < last; ++o) {
      nspmem->clock = o;
      proc_spikepkts(o, o);
    }
  }
  static void Flag(uint32_t record, int lane, int16_t unit = 0, float x = 0, float y = 0, float z = 0) {
    NspRaiseDetection(record, lane, NspDetection{1, unit, x, y, z});
  }
  // The spike packets sent since the last call.
  std::vector<qzPKT_SPIKE> SpikePackets() {
    std::vector<qzPKT_SPIKE> spikes;
    for (const Packet& p : Sent())
      if (p.header.chid >= 1 && p.header.chid <= NSP_LANES) {
        EXPECT_EQ(p.bytes.size(), 32u + 2 * nspmem->sysinfo.spikelen);
        spikes.push_back(p.As<qzPKT_SPIKE>());
      }
    return spikes;
  }
  static std::vector<uint64_t> Times(const std::vector<qzPKT_SPIKE>& spikes) {
    std::vector<uint64_t> times;
    for (const qzPKT_SPIKE& s : spikes) times.push_back(s.header.time);
    return times;
  }
};

TEST_F(Spikes, TemplateSpikesStartTheirWindowWhereEachTriggerPlacesIt) {
  const std::vector<int16_t> wave = TemplateSpike(-100);
  const uint32_t manualStart = 1000 + Crossing(wave, -255) - 1 - kP;
  // A manual lane: the window starts the pretrigger before the last quiet record.
  ManualLane(3, -255);
  PutSpike(3, 1000, wave);
  // An automatic lane: the window starts where the template starts, the alignment putting
  // the largest lobe of the high band 18 records into it.
  AutomaticLane(9, 40);
  PutHighBand(9, 1100, 100);
  PutSpike(9, 2200, wave);
  Detect(0, 2600);
  Output(0, 2600);
  const auto spikes = SpikePackets();
  ASSERT_EQ(spikes.size(), 2u);
  EXPECT_EQ(spikes[0].header.chid, 4);
  EXPECT_EQ(spikes[0].header.time, manualStart);
  EXPECT_EQ(spikes[1].header.chid, 10);
  EXPECT_EQ(spikes[1].header.time, 2200u);
  for (const qzPKT_SPIKE& spike : spikes) {
    EXPECT_EQ(spike.header.dlen, kL / 2 + 4);
    EXPECT_EQ(spike.header.type, 0);
    EXPECT_EQ(spike.nValley, -451);
    EXPECT_EQ(spike.nPeak, *std::max_element(wave.begin(), wave.end()));
  }
  // The manual waveform is the ring's spike values from its start on.
  for (uint32_t k = 0; k < kL; ++k) {
    const uint32_t into = manualStart + k - 1000;
    EXPECT_EQ(spikes[0].wave[k], into < kL ? wave[into] : 0) << k;
  }
  EXPECT_TRUE(std::equal(wave.begin(), wave.end(), spikes[1].wave));
}

TEST_F(Spikes, EveryDetectionWithinTheRefractoryCountMovesTheLastTime) {
  const auto wave = TemplateSpike(-100);
  for (uint32_t start : {100u, 125u, 145u, 180u}) {
    PutSpike(5, start, wave);
    Flag(start, 5);
  }
  Output(0, 300);
  // 125 is within 30 of 100, and 145 within 30 of 125 though 45 after the first.
  EXPECT_EQ(Times(SpikePackets()), (std::vector<uint64_t>{100, 180}));
  // The refractory count of the artifact settings.
  g_mr.artifReject.refractoryCount = 10;
  for (uint32_t start : {1100u, 1111u, 1120u}) Flag(start, 5);
  Output(1000, 1200);
  EXPECT_EQ(Times(SpikePackets()), (std::vector<uint64_t>{1100, 1111}));
  // A clock set back (a played file starting over) is not within the refractory time.
  Flag(1150, 5);
  nspmem->clock = 40;
  proc_spikepkts(40, 1150);
  EXPECT_EQ(Times(SpikePackets()), (std::vector<uint64_t>{40}));
}

TEST_F(Spikes, AmplitudeRejectionWithdrawsTheSpikeAndSendsItNowhere) {
  constexpr int kLane = 6;
  nspmem->chan[kLane].spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_AMPLREJ;
  nspmem->chan[kLane].amplrejpos = 100;  // 400 in digital units: 32764 / 8191 is 4
  nspmem->chan[kLane].amplrejneg = -100;
  // A spike of any unit on the lane pulses digital output 1 for a spike length.
  nspmem->chan[g_nFirstChanIndexDout].doutopts = 0x3F000000;
  SetDigitalOutput(0, true, kLane, 0, 0, 0, 0);
  struct Case {
    int16_t extreme;
    bool sent;
  } cases[] = {{-400, true}, {-401, false}, {400, true}, {401, false}, {-32768, false}, {32767, false}};
  uint32_t start = 1000;
  for (const Case& c : cases) {
    std::vector<int16_t> wave(kL, 10);
    wave[30] = c.extreme;
    PutSpike(kLane, start, wave);
    for (uint32_t r = 0; r < kL; ++r) nspmem->records[start + r].dout = 0;
    Flag(start, kLane);
    nspmem->preview[kLane].unitMask = 0;
    const uint32_t queued = g_PktQueueLen, counted = g_PktRecentCount;
    Output(start, start + 1);
    EXPECT_EQ(g_PktQueueLen == queued, !c.sent) << c.extreme;
    EXPECT_EQ(g_PktRecentCount == counted, !c.sent) << c.extreme;
    EXPECT_EQ(SpikePackets().size(), c.sent ? 1u : 0u) << c.extreme;
    EXPECT_EQ(nspmem->preview[kLane].unitMask, c.sent ? 1u : 0u) << c.extreme;
    EXPECT_EQ(nspmem->records[start + 5].dout, c.sent ? 1u : 0u) << c.extreme;
    EXPECT_EQ(m_asSpikes[start][kLane].flag, 0) << c.extreme;
    start += 100;
  }
  // Without an analog range a side has no limit.
  nspmem->chan[kLane].scalin.anamax = 0;
  std::vector<int16_t> wave(kL, 10);
  wave[3] = 30000;
  PutSpike(kLane, start, wave);
  Flag(start, kLane);
  Output(start, start + 1);
  EXPECT_EQ(SpikePackets().size(), 1u);
}

// A hoop of unit `unit` (1..5) around the template spike's sample `time`, `low` to `high`.
void Hoop(int lane, int unit, int hoop, int16_t time, int16_t low, int16_t high, bool valid = true) {
  nspmem->chan[lane].spkhoops[unit - 1][hoop] = qzHOOP{uint16_t(valid), time, low, high};
}
void Mapping(int lane, int unit, bool valid, int16_t override = -1) {
  qzMANUALUNITMAPPING& m = nspmem->chan[lane].unitmapping[unit - 1];
  m.valid = valid;
  m.nOverride = int16_t(override >= 0 ? override : unit - 1);
}

TEST_F(Spikes, ClassificationByHoopsManualMappingsOverridesAndEllipsoids) {
  constexpr int kLane = 11;
  const auto wave = TemplateSpike(-100);
  struct Case {
    const char* name;
    std::function<void()> setup;
    int16_t detected;  // the unit of the detection record
    int reported;
  } cases[] = {
      {"no manual unit keeps the detected unit", [] {}, 3, 3},
      {"the noise unit stays without manual units", [] {}, 255, 255},
      {"units 2 and 4 both pass: 2 wins",
       [] {
         for (int unit : {2, 4}) {
           Mapping(kLane, unit, true);
           Hoop(kLane, unit, 0, 18, -460, -440);
         }
         Hoop(kLane, 4, 1, 10, 200, 220);
       },
       0, 2},
      {"a failing second hoop fails the unit",
       [] {
         Mapping(kLane, 2, true);
         Hoop(kLane, 2, 0, 18, -460, -440);
         Hoop(kLane, 2, 1, 10, -200, -100, false);  // its valid field is not read
       },
       0, 0},
      {"hoop bounds are inclusive", [] { Mapping(kLane, 5, true), Hoop(kLane, 5, 0, 18, -451, -451); }, 0, 5},
      {"a unit whose first hoop is not in use fails",
       [] { Mapping(kLane, 1, true), Hoop(kLane, 1, 0, 18, -460, -440, false), Hoop(kLane, 1, 1, 18, -460, -440); },
       0, 0},
      {"a hoop time beyond the spike fails the unit",
       [] { Mapping(kLane, 1, true), Hoop(kLane, 1, 0, 18, -460, -440), Hoop(kLane, 1, 2, int16_t(kL), -32768, 32767); },
       0, 0},
      {"a manually defined unit 3 replaces the sorter's 3", [] { Mapping(kLane, 3, true), Hoop(kLane, 3, 0, 18, 0, 10); }, 3, 0},
      {"the sorter's 3 stays when only unit 2 is manual", [] { Mapping(kLane, 2, true), Hoop(kLane, 2, 0, 18, 0, 10); }, 3, 3},
      {"the override reports another unit", [] { Mapping(kLane, 2, true, 4), Hoop(kLane, 2, 0, 18, -460, -440); }, 0, 5},
      {"an override naming no unit reports the unit itself",
       [] { Mapping(kLane, 2, true, 9), Hoop(kLane, 2, 0, 18, -460, -440); }, 0, 2},
      {"the sorter's unit goes through its override", [] { Mapping(kLane, 4, false, 0); }, 4, 1},
  };
  uint32_t start = 100;
  for (const Case& c : cases) {
    for (int unit = 1; unit <= 5; ++unit) {
      Mapping(kLane, unit, false);
      for (int hoop = 0; hoop < 4; ++hoop) Hoop(kLane, unit, hoop, 0, 0, 0, false);
    }
    nspmem->chan[kLane].spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_SORT_HOOPS;
    c.setup();
    nspmem->preview[kLane].unitMask = 0;
    PutSpike(kLane, start, wave);
    Flag(start, kLane, c.detected);
    Output(start, start + 1);
    const auto spikes = SpikePackets();
    ASSERT_EQ(spikes.size(), 1u) << c.name;
    EXPECT_EQ(spikes[0].header.type, c.reported) << c.name;
    EXPECT_EQ(nspmem->preview[kLane].unitMask, 1u << (c.reported & 31)) << c.name;
    start += 100;
  }
}

TEST_F(Spikes, FeatureSpaceUnitsAreEllipsoidsAndAZeroAxisHoldsNothing) {
  constexpr int kLane = 12;
  Mapping(kLane, 3, true);
  qzMANUALUNITMAPPING& m = nspmem->chan[kLane].unitmapping[2];
  const int16_t center[3] = {100, -50, 20};
  memcpy(m.center, center, sizeof center);
  const int16_t axes[3][3] = {{30, 0, 0}, {0, 30, 0}, {0, 0, 30}};
  memcpy(m.axes, axes, sizeof axes);
  nspmem->preview[kLane].pcaBasisValid = 1;
  struct Case {
    uint32_t space;
    float x, y, z;
    int reported;
  } cases[] = {
      {qzSPKOPT_SORT_MANUALPCA, 110, -40, 25, 3},
      {qzSPKOPT_SORT_MANUALPCA, 110, -40, 60, 0},  // outside along z
      {qzSPKOPT_SORT_HISTPEAK, 110, -40, 900, 3},  // two-template space tests at z = 0
      {qzSPKOPT_SORT_HOOPS, 110, -40, 25, 0},      // the hoops decide
  };
  uint32_t start = 100;
  for (const Case& c : cases) {
    nspmem->chan[kLane].spkopts = qzSPKOPT_EXTRACT | c.space;
    Flag(start, kLane, 0, c.x, c.y, c.z);
    Output(start, start + 1);
    const auto spikes = SpikePackets();
    ASSERT_EQ(spikes.size(), 1u);
    EXPECT_EQ(spikes[0].header.type, c.reported) << c.space << " " << c.z;
    EXPECT_EQ(spikes[0].fPattern[0], c.x);
    EXPECT_EQ(spikes[0].fPattern[2], c.z);
    start += 100;
  }
  // A zero axis: nothing is inside, nothing divides by zero.
  nspmem->chan[kLane].spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_SORT_MANUALPCA;
  m.axes[1][1] = 0;
  Flag(start, kLane, 0, 100, -50, 20);
  Output(start, start + 1);
  EXPECT_EQ(SpikePackets().at(0).header.type, 0);
  // Components of full 16-bit size do not overflow the squared length.
  for (auto& axis : m.axes) axis[0] = axis[1] = axis[2] = 32767;
  EXPECT_TRUE(isInsideEllipsoid(100, -50, 20, m.center, m.axes));
  EXPECT_TRUE(isInsideEllipsoid(100 + 10000, -50 + 10000, 20 + 10000, m.center, m.axes));
  EXPECT_FALSE(isInsideEllipsoid(100 + 30000, -50 + 30000, 20 + 30000, m.center, m.axes));
}

TEST_F(Spikes, APointInsideTheNoiseBoundaryIsNoise) {
  constexpr int kLane = 13;
  const auto wave = TemplateSpike(-100);
  // A basis of unit vectors: the projections are samples 10, 18 and 30 of the spike.
  float (*basis)[NSP_PCA_SAMPLES] = nspmem->pca.eigenvectors[kLane];
  for (int k = 0; k < NSP_PCA_SAMPLES; ++k) basis[k][0] = basis[k][1] = basis[k][2] = 0;
  const uint32_t late = Crossing(wave, -255) - 1 - kP;  // the window starts this late into the wave
  const uint32_t at[3] = {10 - late, 18 - late, 30 - late};
  for (int c = 0; c < 3; ++c) basis[at[c]][c] = 1;
  nspmem->preview[kLane].pcaBasisValid = 1;
  nspmem->preview[kLane].pcaState = 2;  // computed: no collection
  ManualLane(kLane, -255, qzSPKOPT_SORT_MANUALPCA);
  const float x = wave[10], y = wave[18], z = wave[30];
  for (bool inside : {false, true}) {
    qzPKT_SS_NOISE_BOUNDARY& noise = m_pktSSNoiseBoundary[kLane];
    const float center[3] = {x + (inside ? 10.0f : 100.0f), y, z};
    memcpy(noise.center, center, sizeof center);
    const uint32_t first = inside ? 3000 : 1000;
    PutSpike(kLane, first, wave);
    Detect(first - 100, first + 200);
    Output(first - 100, first + 200);
    const auto spikes = SpikePackets();
    ASSERT_EQ(spikes.size(), 1u) << inside;
    EXPECT_EQ(spikes[0].fPattern[0], x);
    EXPECT_EQ(spikes[0].fPattern[1], y);
    EXPECT_EQ(spikes[0].fPattern[2], z);
    EXPECT_EQ(spikes[0].header.type, inside ? 255 : 0);
  }
}

TEST_F(Spikes, TheSortersUnitOfATwoTemplatePointIsReported) {
  constexpr int kLane = sorttest::kLane;
  UseMethod(SORT_METHOD_PEAKS);
  AutomaticLane(kLane, 40, SORT_METHOD_PEAKS);
  const auto wave = TemplateSpike(-100);
  auto spikeAt = [&](uint32_t first) {
    for (int k = 0; k < 60; ++k) {  // the low band: one lobe of the low template's shape
      g_vfSplitRate2Low[(first / 2 + k) % NSP_SPLIT_ROWS][kLane] = k < 36 ? -80.0f * std::sin(float(M_PI) * k / 36) : 0;
      g_vfSplitRate2High[(first / 2 + k) % NSP_SPLIT_ROWS][kLane] = 0;
    }
    PutHighBand(kLane, first / 2, 100);
    PutSpike(kLane, first, wave);
    Detect(first - 200, first + 400);
    Output(first - 200, first + 400);
    const auto spikes = SpikePackets();
    EXPECT_EQ(spikes.size(), 1u);
    return spikes.empty() ? qzPKT_SPIKE{} : spikes[0];
  };
  const qzPKT_SPIKE first = spikeAt(2000);
  EXPECT_GT(std::hypot(first.fPattern[0], first.fPattern[1]), 50);  // outside the noise boundary
  Request(sorttest::ModelOf(kLane, 1, -5000, -5000, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  Request(sorttest::ModelOf(kLane, 2, first.fPattern[0], first.fPattern[1], 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  Sent();
  const qzPKT_SPIKE second = spikeAt(4000);
  EXPECT_EQ(second.fPattern[0], first.fPattern[0]);
  EXPECT_EQ(second.header.type, 2);
}

// ---- N-trodes -------------------------------------------------------------------------

std::vector<uint16_t> Members(int ntrode) {
  const qzPKT_NTRODEINFO& n = nspmem->ntrode[ntrode - 1];
  return std::vector<uint16_t>(n.chan, n.chan + n.site);
}

TEST_F(Spikes, NTrodeMemberListsStayInOrderAndHoldFourLanes) {
  for (int lane : {7, 3, 5}) EXPECT_TRUE(updateChanNtrode(lane, 2));
  EXPECT_EQ(Members(2), (std::vector<uint16_t>{3, 5, 7}));
  EXPECT_TRUE(updateChanNtrode(5, 2));  // already in: nothing changes
  EXPECT_TRUE(updateChanNtrode(1, 2));
  EXPECT_FALSE(updateChanNtrode(9, 2));  // a fifth member
  EXPECT_EQ(Members(2), (std::vector<uint16_t>{1, 3, 5, 7}));
  nspmem->chan[3].spkgroup = 2;
  EXPECT_TRUE(updateChanNtrode(3, 0));
  EXPECT_EQ(Members(2), (std::vector<uint16_t>{1, 5, 7}));
  EXPECT_EQ(nspmem->ntrode[1].chan[3], 0);
  EXPECT_FALSE(updateChanNtrode(NSP_LANES, 2));
  EXPECT_FALSE(updateChanNtrode(4, NSP_NTRODES + 1));
}

TEST_F(Spikes, AChannelThatChangesItsNTrodeLeavesTheOldOne) {
  auto setGroup = [&](uint32_t chan, uint32_t group) {
    qzPKT_CHANINFO set = nspmem->chan[chan - 1];
    set.spkgroup = group;
    Request(set, qzTYPE_CHANINFO_NTRODE_GROUP_SET);
    return SentOf(qzTYPE_CHANINFO_NTRODE_GROUP_SET & 0x7F).at(0).As<qzPKT_CHANINFO>().spkgroup;
  };
  EXPECT_EQ(setGroup(4, 3), 3u);
  EXPECT_EQ(Members(3), (std::vector<uint16_t>{3}));
  EXPECT_EQ(setGroup(4, 5), 5u);
  EXPECT_TRUE(Members(3).empty());
  EXPECT_EQ(Members(5), (std::vector<uint16_t>{3}));
  EXPECT_EQ(setGroup(4, 0), 0u);
  EXPECT_TRUE(Members(5).empty());
  for (uint32_t chan : {1u, 2u, 3u, 4u}) EXPECT_EQ(setGroup(chan, 6), 6u);
  EXPECT_EQ(setGroup(5, 6), 0u);  // no room: the channel belongs to none
  EXPECT_EQ(Members(6), (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(setGroup(6, NSP_NTRODES + 1), 0u);  // no such n-trode: kept
}

class NTrodes : public Spikes {
 protected:
  void SetUp() override {
    Spikes::SetUp();
    for (int lane : kMembers) {
      nspmem->chan[lane].spkgroup = kNTrode;
      updateChanNtrode(lane, kNTrode);
      ManualLane(lane, -255);
    }
    nspmem->chan[kMembers[1]].spkopts = 0;  // no spike extraction: tested all the same
  }
  // Simultaneous template spikes on the members, each `scales[k]` times the template.
  void FireAll(uint32_t first, std::vector<float> scales = {-100, -120, -140}) {
    for (int k = 0; k < 3; ++k) PutSpike(kMembers[k], first, TemplateSpike(scales[k]));
  }
  static constexpr int kNTrode = 4;
  static constexpr int kMembers[3] = {20, 21, 22};
};

TEST_F(NTrodes, FireOnceForSimultaneousTriggersThenHoldForASpikeLength) {
  FireAll(1000);
  PutSpike(kMembers[2], 1040, TemplateSpike(-100));  // the third member alone, within the hold
  PutSpike(kMembers[1], 1120, TemplateSpike(-100));  // the second alone, after it
  Detect(900, 1300);
  Output(900, 1300);
  const auto spikes = SpikePackets();
  ASSERT_EQ(spikes.size(), 6u);
  std::map<uint64_t, std::vector<int>> byTime;
  for (const qzPKT_SPIKE& s : spikes) {
    byTime[s.header.time].push_back(s.header.chid);
    EXPECT_EQ(s.header.type, 0);  // no ellipses
    EXPECT_EQ(s.fPattern[0], s.nPeak);  // the amplitude space
    EXPECT_EQ(s.fPattern[1], s.nValley);
  }
  ASSERT_EQ(byTime.size(), 2u);
  for (const auto& [time, chids] : byTime) EXPECT_EQ(chids, (std::vector<int>{21, 22, 23})) << time;
  const uint32_t late = Crossing(TemplateSpike(-100), -255) - 1 - kP;
  EXPECT_EQ(byTime.begin()->first, 1000u + late);  // the lanes' common start
  EXPECT_EQ(byTime.rbegin()->first, 1120u + late);
}

TEST_F(NTrodes, PairEllipsesClassifyTheMembersTogether) {
  qzPKT_NTRODEINFO& n = nspmem->ntrode[kNTrode - 1];
  // Feature space 1: the troughs' sizes (451, 541, 631). Unit 2 holds pairs (0,1) and (1,2).
  n.featurespace = 1;
  auto ellipse = [&](int pair, int unit, int16_t cx, int16_t cy, int16_t a00 = 20, int16_t a11 = 20) {
    qzMANUALUNITMAPPING& e = n.ellipses[pair][unit - 1];
    e = qzMANUALUNITMAPPING{};
    e.valid = 1;
    e.center[0] = cx;
    e.center[1] = cy;
    e.axes[0][0] = a00;
    e.axes[1][1] = a11;
  };
  ellipse(0, 2, 451, 541);
  ellipse(2, 2, 541, 631);
  ellipse(0, 1, 451, 541, 0, 20);  // a zero axis holds nothing, not even its centre
  Mapping(kMembers[2], 2, true, 4);  // member 3 reports unit 2 as 5
  FireAll(1000);
  Detect(900, 1200);
  Output(900, 1200);
  auto spikes = SpikePackets();
  ASSERT_EQ(spikes.size(), 3u);
  EXPECT_EQ(spikes[0].header.type, 2);
  EXPECT_EQ(spikes[1].header.type, 2);
  EXPECT_EQ(spikes[2].header.type, 5);
  // A failing pair fails the unit.
  ellipse(1, 2, 451, 900);
  FireAll(2000);
  Detect(1900, 2200);
  Output(1900, 2200);
  spikes = SpikePackets();
  ASSERT_EQ(spikes.size(), 3u);
  for (const qzPKT_SPIKE& s : spikes) EXPECT_EQ(s.header.type, 0);
}

TEST_F(NTrodes, AnNTrodeOfOneMemberNeverClassifies) {
  for (int lane : {kMembers[1], kMembers[2]}) {
    updateChanNtrode(lane, 0);
    nspmem->chan[lane].spkgroup = 0;
    nspmem->chan[lane].spkopts = 0;
  }
  qzPKT_NTRODEINFO& n = nspmem->ntrode[kNTrode - 1];
  for (auto& pair : n.ellipses)
    for (qzMANUALUNITMAPPING& e : pair) e = qzMANUALUNITMAPPING{1, {0, 0, 0}, {{1000, 0, 0}, {0, 1000, 0}, {}}, 0, 1};
  n.featurespace = 7;  // no test: every pair would pass
  FireAll(1000);
  Detect(900, 1200);
  Output(900, 1200);
  const auto spikes = SpikePackets();
  ASSERT_EQ(spikes.size(), 1u);
  EXPECT_EQ(spikes[0].header.chid, kMembers[0] + 1);
  EXPECT_EQ(spikes[0].header.type, 0);
}

// ---- Through the processing loop ------------------------------------------------------

// The loop on raw samples: template spikes through the real filters on automatic lanes with
// two-template sorting and a short spike length. Rows of the 15 kHz split ahead of the
// filter are made not-a-number, so a feature window that reached a row the filter has not
// written yet would leave a feature that is not a number. (The correlation window runs 36
// rows from the aligned start, 50 records beyond a spike window of 16; and the aligned
// start lies further back than 16 + 6 records from the test that found the trigger.)
TEST_F(Spikes, TheLoopDetectsOnlyOnRecordsTheFilterHasWritten) {
  nspmem->sysinfo.spikelen = 16;
  nspmem->sysinfo.spikepre = 4;
  constexpr int kLanes[3] = {30, 31, 32};
  for (int lane : kLanes) nspmem->chan[lane].spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD | SORT_METHOD_PEAKS;
  nspmem->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
  nspmem->ring = NspRingHeader{};
  const auto wave = TemplateSpike(-600);
  std::vector<qzPKT_SPIKE> spikes;
  constexpr uint32_t kRecords = 40000;
  for (uint32_t n = 0; n < kRecords; ++n) {
    NspSampleRecord& record = nspmem->records[nspmem->ring.write];
    const uint32_t into = n % 900;
    for (int lane : kLanes) {
      const int value = into < kL ? wave[into] : 0;
      record.frontEnd[lane / 32].chan[lane % 32] = uint16_t(32768 - value);
    }
    Produce(1);
    ASSERT_TRUE(NspLoopPass());
    const uint32_t ahead = (nspmem->ring.filter / 2 + 40) % NSP_SPLIT_ROWS;
    for (int lane : kLanes) g_vfSplitRate2High[ahead][lane] = g_vfSplitRate2Low[ahead][lane] = std::numeric_limits<float>::quiet_NaN();
    if (n == 16000)  // the threshold has settled once: no start hold from now on
      for (int lane : kLanes) g_mr.trigger[lane].hold = 0;
    if (n % 1000 == 0)
      for (const qzPKT_SPIKE& s : SpikePackets()) spikes.push_back(s);
  }
  for (const qzPKT_SPIKE& s : SpikePackets()) spikes.push_back(s);
  EXPECT_GT(spikes.size(), 3u * 20);
  for (const qzPKT_SPIKE& s : spikes) {
    EXPECT_TRUE(std::isfinite(s.fPattern[0]) && std::isfinite(s.fPattern[1])) << s.header.chid << " " << s.header.time;
  }
}

}  // namespace
