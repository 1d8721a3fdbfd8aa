// Spike extraction against its plain lane-by-lane form (SpikeReference.h): two seconds of
// spike-band and 15 kHz band values with spikes of every size and sign, bursts that trip the
// artifact rule, values that restart the envelope filter, lanes of every trigger and classification kind, three
// n-trodes, and the configuration changed half way, run once through the emulator's stages and once through the
// reference from the same start. Every packet sent, byte for byte, and the state left behind
// must be the same.

#include "tavrelserver/core/tests/SortTestSupport.h"
#include "tavrelserver/core/tests/SpikeReference.h"
#include "tavrelserver/host/playback/playbackState.h"

#include <limits>
#include <map>
#include <memory>

namespace {

constexpr uint32_t kSamples = 60000;
constexpr uint32_t kLead = 200;      // records filled ahead of the detection index
constexpr uint32_t kOutputLag = 65;  // the output index behind the detection index
constexpr uint32_t kChange = 30000;  // the configuration changes here
constexpr uint32_t kCalm = 45000;    // and the artifact rule is lifted here

// Deterministic noise in [-1, 1).
double Noise(uint32_t lane, uint32_t sample) {
  uint32_t x = lane * 2654435761u ^ (sample + 0x9E3779B9u) * 2246822519u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return (x & 0xFFFFFF) / double(0x800000) - 1.0;
}

// A lane's spike value at sample k: noise, a spike of its own size and sign every 300..799
// samples (every third one on rejecting lanes far beyond their limits, a second spike close
// behind on every fifth lane), and a burst on two lanes of three every 4,000 samples.
int16_t SpikeValue(int lane, uint32_t k) {
  double value = 30.0 * Noise(uint32_t(lane), k);
  const uint32_t period = 300 + uint32_t(lane * 37) % 500;
  const uint32_t phase = (k + uint32_t(lane) * 53) % period;
  double size = 150.0 + (lane * 13) % 400;
  if (lane % 8 == 6 && (k + uint32_t(lane) * 53) / period % 3 == 0) size = 1500;
  if (lane % 8 == 1) size = -size;
  if (phase < 30) value -= size * std::sin(M_PI * phase / 30.0);
  if (lane % 5 == 0 && phase >= 40 && phase < 70) value -= 0.8 * size * std::sin(M_PI * (phase - 40) / 30.0);
  const uint32_t burst = k % 4000;
  if (lane % 3 != 2 && burst >= 100 && burst < 130) value -= 900.0 * std::sin(M_PI * (burst - 100) / 30.0);
  return int16_t(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

class SpikeGolden : public sorttest::Sorter {
 protected:
  struct Outcome {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<NspTrigger> triggers;
    std::vector<float> envelope, noise;
    uint32_t activeTriggers = 0;
    std::vector<uint64_t> lastSpike;
    std::vector<int16_t> ntrodeHold;
    std::vector<qzPKT_PREVIEW> previews;
    std::unique_ptr<NspDetection[]> detections;
  };

  template <typename Detect, typename Output>
  Outcome Run(Detect detect, Output output) {
    Start();
    Outcome outcome;
    for (uint32_t i = 0; i < kSamples; ++i) {
      Fill(i + kLead);
      if (i == kChange) Change();
      if (i == kCalm) g_mr.artifReject.maxSimulChans = NSP_LANES;
      nspmem->clock = i;
      detect(i);
      if (i >= kOutputLag) output(i, i - kOutputLag);
      if (i % 8 == 7) Collect(&outcome.packets);
    }
    Collect(&outcome.packets);
    outcome.triggers.assign(std::begin(g_mr.trigger), std::end(g_mr.trigger));
    outcome.envelope.assign(std::begin(g_mr.envelope), std::end(g_mr.envelope));
    outcome.noise.assign(std::begin(g_mr.noiseEnergy), std::end(g_mr.noiseEnergy));
    outcome.activeTriggers = g_mr.activeTriggers;
    outcome.lastSpike.assign(std::begin(g_spikes.lastSpike), std::end(g_spikes.lastSpike));
    outcome.ntrodeHold.assign(std::begin(g_spikes.ntrodeHold), std::end(g_spikes.ntrodeHold));
    outcome.previews.assign(std::begin(nspmem->preview), std::end(nspmem->preview));
    outcome.detections.reset(new NspDetection[NSP_RING_RECORDS * NSP_LANES]);
    memcpy(outcome.detections.get(), m_asSpikes, sizeof m_asSpikes);
    return outcome;
  }

 private:
  // Everything from its start: chain, triggers, detection records, configuration, sorter,
  // PCA and outputs.
  void Start() {
    g_playback.noNsx = false;  // continuous data, as from a played file
    NspAinpColdStart();
    init_nspconfig();
    InitSortProcFunc();
    initPca();
    InitializeAnalogOutWaveformData();
    for (int k = 0; k < NSP_DOUT_OUTPUTS; ++k) SetDigitalOutput(k, false, 0, 0, 0, 0, 0);
    nspmem->sysinfo.spikelen = 48;
    nspmem->sysinfo.spikepre = 10;
    g_mr.artifReject.maxSimulChans = 100;
    for (int lane = 0; lane < NSP_LANES; ++lane) Configure(lane);
    JoinNTrode(3, {40, 41, 45}, 1);
    JoinNTrode(10, {100, 101, 102, 103}, 2);
    JoinNTrode(136, {270, 271}, 0);
    nspmem->chan[g_nFirstChanIndexDout].doutopts = 0x3F000000;
    SetDigitalOutput(0, true, 16, 0, 0, 0, 0);
    nspmem->clock = 0;
    Sent();
  }

  // Lanes by kind: manual with hoops, manual on positive spikes with a preview running,
  // automatic with two-template sorting, automatic with amplitude rejection, manual in PCA
  // space, off, manual with amplitude rejection, automatic with hoops.
  static void Configure(int lane) {
    qzPKT_CHANINFO& chan = nspmem->chan[lane];
    static const uint32_t kOptions[8] = {qzSPKOPT_EXTRACT | qzSPKOPT_SORT_HOOPS,
                                         qzSPKOPT_EXTRACT,
                                         qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD | qzSPKOPT_SORT_HISTPEAK,
                                         qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD | qzSPKOPT_AMPLREJ,
                                         qzSPKOPT_EXTRACT | qzSPKOPT_SORT_MANUALPCA,
                                         0,
                                         qzSPKOPT_EXTRACT | qzSPKOPT_AMPLREJ,
                                         qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD | qzSPKOPT_SORT_HOOPS};
    static const int32_t kThresholds[8] = {-120, 100, 0, 0, -150, -120, -100, 0};
    chan.spkopts = kOptions[lane % 8];
    chan.spkthrlevel = kThresholds[lane % 8];
    chan.amplrejpos = 300;
    chan.amplrejneg = -250;
    for (int unit = 0; unit < 5; ++unit) {
      chan.unitmapping[unit].valid = (lane + unit) % 3 == 0;
      chan.unitmapping[unit].nOverride = int16_t(unit == 2 && lane % 2 ? 0 : unit);
      const int16_t centre[3] = {int16_t(-200 + 40 * unit), int16_t(-300 + 25 * unit), 0};
      memcpy(chan.unitmapping[unit].center, centre, sizeof centre);
      const int16_t axes[3][3] = {{int16_t(150 + unit), 0, 0}, {0, 200, 0}, {0, 0, 300}};
      memcpy(chan.unitmapping[unit].axes, axes, sizeof axes);
      chan.spkhoops[unit][0] = qzHOOP{1, int16_t(12 + unit), int16_t(-600 + 60 * unit), int16_t(-20 * unit)};
      chan.spkhoops[unit][1] = qzHOOP{1, int16_t(30 + unit), -200, 200};
    }
    if (lane % 8 == 1) nspmem->previewCountdown[lane] = 5;
    if (lane % 8 == 4) {
      float(*basis)[NSP_PCA_SAMPLES] = nspmem->pca.eigenvectors[lane];
      for (int k = 0; k < NSP_PCA_SAMPLES; ++k)
        for (int c = 0; c < 3; ++c) basis[k][c] = float(0.1 * std::sin(0.2 * (c + 1) * k + lane));
      nspmem->preview[lane].pcaBasisValid = 1;
      nspmem->preview[lane].pcaState = 2;
    }
    g_mr.trigger[lane].hold = 0;  // no start hold: triggers from the first tick on
  }

  static void JoinNTrode(uint32_t number, std::initializer_list<int> lanes, uint16_t space) {
    for (int lane : lanes) {
      nspmem->chan[lane].spkgroup = number;
      updateChanNtrode(lane, number);
    }
    qzPKT_NTRODEINFO& n = nspmem->ntrode[number - 1];
    n.featurespace = space;
    for (int pair = 0; pair < 6; ++pair)
      for (int unit = 0; unit < 5; ++unit) {
        qzMANUALUNITMAPPING& e = n.ellipses[pair][unit];
        e.valid = (pair + unit) % 2;
        e.center[0] = int16_t(100 + 50 * unit);
        e.center[1] = int16_t(150 + 40 * pair);
        e.axes[0][0] = 400;
        e.axes[1][1] = int16_t(300 + 20 * unit);
      }
  }

  // Half way: lanes change kind and threshold, n-trode members come and go, a longer
  // refractory time, a longer pretrigger.
  static void Change() {
    nspmem->chan[5].spkopts = qzSPKOPT_EXTRACT;
    nspmem->chan[8].spkopts |= qzSPKOPT_AUTOTHRESHOLD;
    nspmem->chan[16].spkthrlevel = -300;
    nspmem->chan[43].spkgroup = 3;
    updateChanNtrode(43, 3);
    updateChanNtrode(102, 0);
    nspmem->chan[102].spkgroup = 0;
    g_mr.artifReject.refractoryCount = 90;
    nspmem->sysinfo.spikepre = 20;
  }

  // Record r as the filter stage leaves it: spike values, the 15 kHz bands on even records,
  // no detection flags.
  static void Fill(uint32_t k) {
    NspSampleRecord& record = nspmem->records[k & NSP_RING_MASK];
    for (int lane = 0; lane < NSP_LANES; ++lane) record.filtered[lane].spike = SpikeValue(lane, k);
    for (NspDetection& d : m_asSpikes[k & NSP_RING_MASK]) d.flag = 0;
    if (k % 2) return;
    const uint32_t row = (k & NSP_RING_MASK) / 2;
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      g_vfSplitRate2High[row][lane] = float(0.8 * SpikeValue(lane, k) + 12.0 * Noise(uint32_t(lane) + 999, k));
      g_vfSplitRate2Low[row][lane] = float(0.3 * SpikeValue(lane, k - 6) + 10.0 * Noise(uint32_t(lane) + 555, k));
    }
    // Values that make the envelope filter start again: not a number, infinite, far too large.
    if (k >= 1000 && k < 1004) g_vfSplitRate2High[row][19] = std::numeric_limits<float>::quiet_NaN();
    if (k >= 1000 && k < 1002) g_vfSplitRate2High[row][130] = std::numeric_limits<float>::infinity();
    if (k >= 2000 && k < 2002) g_vfSplitRate2High[row][211] = 1e35f;
  }

  void Collect(std::vector<std::vector<uint8_t>>* packets) {
    for (const tavreltest::Packet& p : Sent()) packets->push_back(p.bytes);
  }
};

std::string Describe(const std::vector<uint8_t>& bytes) {
  qzPKT_HEADER header{};
  memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
  return "time " + std::to_string(header.time) + " chid " + std::to_string(header.chid) + " type " +
         std::to_string(header.type) + " bytes " + std::to_string(bytes.size());
}

TEST_F(SpikeGolden, TheStagesSendWhatThePlainFormSends) {
  const Outcome stages =
      Run([](uint32_t i) { FindSpikes(i); }, [](uint64_t clock, uint32_t o) { proc_spikepkts(clock, o); });
  spikeref::ReferenceExtraction reference;
  const Outcome plain =
      Run([&](uint32_t i) { reference.Detect(i); }, [&](uint64_t clock, uint32_t o) { reference.Output(clock, o); });

  // A run that shows every kind of event: spikes of each lane kind, sorted and unsorted
  // units, artifact logs, n-trode members.
  std::map<int, int> byType;
  int spikes = 0, logs = 0;
  for (const auto& bytes : plain.packets) {
    qzPKT_HEADER header;
    memcpy(&header, bytes.data(), sizeof header);
    if (header.chid >= 1 && header.chid <= NSP_LANES) ++spikes, ++byType[header.type];
    if (header.chid == qzCHID_CONFIG && header.type == qzTYPE_LOG_REPORT) ++logs;
  }
  EXPECT_GT(spikes, 20000);
  EXPECT_GT(logs, 5);
  for (int unit : {0, 1, 2, 3, 4, 5, 255}) EXPECT_GT(byType[unit], 0) << unit;

  ASSERT_EQ(stages.packets.size(), plain.packets.size());
  for (size_t k = 0; k < plain.packets.size(); ++k)
    ASSERT_EQ(stages.packets[k], plain.packets[k]) << "packet " << k << ": " << Describe(plain.packets[k]);
  ASSERT_EQ(memcmp(stages.triggers.data(), plain.triggers.data(), sizeof g_mr.trigger), 0);
  EXPECT_EQ(memcmp(stages.envelope.data(), plain.envelope.data(), sizeof g_mr.envelope), 0);
  EXPECT_EQ(memcmp(stages.noise.data(), plain.noise.data(), sizeof g_mr.noiseEnergy), 0);
  EXPECT_EQ(stages.activeTriggers, plain.activeTriggers);
  EXPECT_EQ(stages.lastSpike, plain.lastSpike);
  EXPECT_EQ(stages.ntrodeHold, plain.ntrodeHold);
  EXPECT_EQ(memcmp(stages.previews.data(), plain.previews.data(), sizeof nspmem->preview), 0);
  EXPECT_EQ(memcmp(stages.detections.get(), plain.detections.get(), sizeof m_asSpikes), 0);
}

}  // namespace
