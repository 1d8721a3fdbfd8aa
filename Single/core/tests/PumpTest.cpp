// The pump over packets built by the test: spikes by unit and filter, local
// classification during a hoop drag, previews (noise, envelope, slow update, RMS
// estimate), line-noise previews, heartbeats, reports of this and other channels.

#include "Single/core/ChannelEcho.h"
#include "Single/core/SinglePump.h"
#include "instlib/qzLib.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzSortingRecords.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace single {
namespace {

// One DrawSpike call as the pump made it. The waveform is not kept, so the tests check only where
// a spike went and under which unit.
struct Drawn {
  int window;
  uint32_t unit;
};

// Stands in for the window: callbacks are counted or logged, and tests read the results. Some
// members also steer the pump, because drawnCount, stripThresholdMode and rmsCancelled are what it
// gets back when it asks the view.
class RecordingView : public ISingleView {
 public:
  uint32_t AllUnitsDrawnCount() override { return drawnCount; }
  void RestartAllUnitsWindow() override {
    ++restarts;
    drawnCount = 0;
  }
  void DrawSpike(int window, const qzPKT_SPIKE&, uint32_t unit) override {
    drawn.push_back({window, unit});
    // Only window 0 counts, since the pump compares this number with spikesToShow for the
    // all-units window. Counting the unit windows too would restart it early.
    if (window == 0) ++drawnCount;
  }
  void AddInterval(int unit, uint64_t) override { intervals.push_back(unit); }
  void AddFeaturePoint(const float[3], uint32_t unit) override { points.push_back(unit); }
  void ClearIdleWindow(int window) override { idleCleared.push_back(window); }
  bool StripShowsThreshold() override { return stripThresholdMode; }
  void SetStripThreshold(int32_t level) override { stripThreshold = level; }
  void SetWaveformsCollected(uint32_t count) override { collected = count; }
  void AddPreview(const qzPKT_PREVIEW&, bool slow) override {
    ++previews;
    if (slow) ++slowUpdates;
  }
  void SetDistribution(double noise, int32_t, int32_t) override { distributions.push_back(noise); }
  void AddLncPreview(const qzPKT_LNC_PREVIEW&) override { ++lncPreviews; }
  void ShowLineFrequency(const std::string& text) override { lineFrequency = text; }
  bool RmsCancelled() override { return rmsCancelled; }
  void RmsStep() override {
    // The step count is raised before the comparison, so it is at least 1 here and the default
    // cancelAtStep of 0 never cancels.
    if (++rmsSteps == cancelAtStep) rmsCancelled = true;  // Esc taken while the step pumped
  }
  void RmsFinished(double rms) override { rmsResults.push_back(rms); }
  void RequestPreviews() override { ++previewRequests; }
  void RefreshUnitMarks() override { ++markRefreshes; }
  void EchoChannelReport(const qzPKT_CHANINFO&, uint32_t steps) override { echoes.push_back(steps); }
  void ScheduleChannelListRebuild() override { ++listRebuilds; }
  void FollowSelection(uint32_t channel) override { followed.push_back(channel); }
  void UpdateNoiseBoundary(const float[3], const float[3][3]) override { ++boundaries; }
  void ShowSpikeLengthReport(const std::string& text) override { spikeLength = text; }
  void ReloadSpikeOptionsLater() override { ++optionReloads; }
  void SetBasisWaveforms(const float*) override { ++bases; }
  void SetBasisPending() override { ++basisPending; }
  void OnFilterReport() override { ++filterReports; }
  void RecordingCheck() override { ++recordingChecks; }

  uint32_t drawnCount = 0;
  int restarts = 0;
  std::vector<Drawn> drawn;
  std::vector<int> intervals, idleCleared;
  std::vector<uint32_t> points, echoes, followed;
  bool stripThresholdMode = false, rmsCancelled = false;
  int32_t stripThreshold = 0;
  uint32_t collected = 0;
  int previews = 0, slowUpdates = 0, lncPreviews = 0, rmsSteps = 0, cancelAtStep = 0, previewRequests = 0,
      markRefreshes = 0;
  int listRebuilds = 0, boundaries = 0, optionReloads = 0, bases = 0, basisPending = 0, filterReports = 0,
      recordingChecks = 0;
  std::vector<double> distributions, rmsResults;
  std::string lineFrequency, spikeLength;
};

class PumpTest : public ::testing::Test {
 protected:
  // Each test of this fixture starts with channel 7 on instrument index 0 shown, which is why the
  // packet builders default to instrument 0.
  PumpTest() { pump.SwitchTo({7, 0, 7}); }

  static qzPKT_SPIKE Spike(uint16_t chid, uint16_t unit, uint8_t instrument = 0, int16_t at10 = 0) {
    qzPKT_SPIKE spike{};
    spike.header.chid = chid;
    spike.header.type = unit;
    // dlen counts four-byte words after the 16-byte header. Here 16 bytes of fields and 48
    // two-byte samples make 112 bytes, so dlen is 28.
    spike.header.dlen = (16 + 2 * 48) / 4;
    spike.header.instrument = instrument;
    // Sample 10 is the one the hoop test places its hoop on; the other samples stay 0.
    spike.wave[10] = at10;
    return spike;
  }
  static qzPKT_PREVIEW Preview(uint32_t energy, uint32_t mask, int16_t low = 0, int16_t high = 0) {
    qzPKT_PREVIEW p{};
    // A preview carries its channel in the low bits of the configuration id, so channel 7 gives
    // 0x8007.
    p.header.chid = 0x8000 | 7;
    p.header.type = 2;
    p.header.dlen = (sizeof p - 16) / 4;
    p.energy = energy;
    p.unitMask = mask;
    p.spikeMin = low;
    p.spikeMax = high;
    // Fixed marker values that the tests look for again in the strip threshold and the collected
    // count.
    p.autoThreshold = -77;
    p.pcaCollected = 12;
    return p;
  }
  // Builds a bare header with no payload behind it. Pass it to the pump directly only with dlen 0;
  // for a longer report, copy it into the full packet struct first, as the channel report test
  // does.
  static qzPKT_HEADER Config(uint16_t type, uint16_t dlen, uint8_t instrument = 0) {
    qzPKT_HEADER h{};
    h.chid = 0x8000;
    h.type = type;
    h.dlen = dlen;
    h.instrument = instrument;
    return h;
  }

  // The view must be declared before the pump: members are constructed in this order, and the pump
  // is given a reference to the view.
  RecordingView view;
  SinglePump pump{view};
};

TEST_F(PumpTest, SpikesOfTheShownChannelByUnitAndFilter) {
  // The pump gets only the header but reads the fields behind it, so the header must be the start
  // of a complete packet. The temporary lives until the call returns.
  pump.OnPacket(Spike(7, 3).header);
  // Unit 3 with "Show Spikes": the all-units window, unit window 3 and its histogram.
  ASSERT_EQ(view.drawn.size(), 2u);
  EXPECT_EQ(view.drawn[0].window, 0);
  EXPECT_EQ(view.drawn[1].window, 3);
  EXPECT_EQ(view.intervals, std::vector<int>{3});
  EXPECT_EQ(pump.IdleCountdown(3), SinglePump::kIdleCount);

  // "Show Unit 1": unit 3 goes to its own window and histogram only.
  view.drawn.clear();
  // Only bit 1 is set, so unit 3 fails the filter. The filter governs the all-units window alone,
  // and a sorted spike still reaches its own unit window.
  pump.filter = {1u << 1, false};
  pump.OnPacket(Spike(7, 3).header);
  ASSERT_EQ(view.drawn.size(), 1u);
  EXPECT_EQ(view.drawn[0].window, 3);

  // A noise spike with "Show Spikes" is drawn nowhere, but reaches the feature space and
  // restarts the all-units idle countdown.
  view.drawn.clear();
  // Bit 31 is clear and the flag is false, which leaves out the noise unit 255 while letting the
  // sorted units through.
  pump.filter = {0x7FFFFFFFu, false};
  view.points.clear();
  pump.OnPacket(Spike(7, 255).header);
  EXPECT_TRUE(view.drawn.empty());
  EXPECT_EQ(view.points, std::vector<uint32_t>{255});
  EXPECT_EQ(pump.IdleCountdown(0), SinglePump::kIdleCount);
  // "Show Noise Unit" draws it in the all-units window.
  pump.filter = {0x80000000u, true};
  pump.OnPacket(Spike(7, 255).header);
  ASSERT_EQ(view.drawn.size(), 1u);
  EXPECT_EQ(view.drawn[0].window, 0);

  // Other channels, and the same number on another instrument, are not this channel.
  view.drawn.clear();
  view.points.clear();
  // The widest filter is set so that only the channel or instrument check can turn these spikes
  // away.
  pump.filter = {0xFFFFFFFFu, true};
  pump.OnPacket(Spike(8, 1).header);
  pump.OnPacket(Spike(7, 1, 1).header);
  EXPECT_TRUE(view.drawn.empty());
  EXPECT_TRUE(view.points.empty());
  // A packet too short for its features is passed over.
  qzPKT_SPIKE cut = Spike(7, 1);
  // Two words are 8 bytes, while three float features need 12. Channel and instrument match, so
  // the length alone is what stops this packet.
  cut.header.dlen = 2;
  pump.OnPacket(cut.header);
  EXPECT_TRUE(view.points.empty());
}

TEST_F(PumpTest, AFullAllUnitsWindowRestartsBeforeTheNextSpike) {
  pump.spikesToShow = 5;
  for (int i = 0; i < 12; ++i) pump.OnPacket(Spike(7, 0).header);
  // Spikes 1 to 5 fill the window, the 6th restarts it and counts as 1, the 10th fills it again
  // and the 11th restarts it. The 12th leaves the count at 2.
  EXPECT_EQ(view.restarts, 2);
  EXPECT_EQ(view.drawnCount, 2u);
}

TEST_F(PumpTest, DuringAHoopDragTheLocalHoopsDecideTheUnit) {
  display::HoopTable hoops{};
  // The hoop is on sample 10 between 100 and 200. The first index is zero-based, so row 1 belongs
  // to unit 2.
  hoops[1][0] = {1, 10, 100, 200};
  // The pump holds a pointer to the table, not a copy, so the table must stay alive while packets
  // are being passed.
  pump.hoops = &hoops;
  pump.hoopEditing = true;
  pump.OnPacket(Spike(7, 2, 0, 500).header);  // sorted into 2 by the instrument, outside the hoop
  pump.OnPacket(Spike(7, 4, 0, 150).header);
  // The feature points show the local result: 500 misses the hoop and becomes unit 0 although the
  // packet says 2, while 150 passes and becomes unit 2 although the packet says 4.
  EXPECT_EQ(view.points, (std::vector<uint32_t>{0, 2}));
  // With local classification off, the packet's unit 4 stands, even though 150 would pass the hoop
  // of unit 2.
  pump.classifyWhileEditing = false;
  pump.OnPacket(Spike(7, 4, 0, 150).header);
  EXPECT_EQ(view.points.back(), 4u);
  // The opposite case: classification is allowed but no drag is going on. The hoops would make 500
  // unit 0, so a result of 4 shows that both flags are needed.
  pump.hoopEditing = false;
  pump.classifyWhileEditing = true;
  pump.OnPacket(Spike(7, 4, 0, 500).header);
  EXPECT_EQ(view.points.back(), 4u);
}

TEST_F(PumpTest, PreviewsKeepTheNoiseLevelAndEnvelope) {
  // The first preview sets the level outright. Averaging it in from 0 would give 8 instead of 400.
  pump.OnPacket(Preview(400, 0).header);
  EXPECT_EQ(pump.NoiseLevel(), 400.0);
  pump.OnPacket(Preview(900, 0).header);
  // Later noise previews weigh 2 percent: 392 + 18 = 410.
  EXPECT_DOUBLE_EQ(pump.NoiseLevel(), 400 * 0.98 + 900 * 0.02);
  const double before = pump.NoiseLevel();
  // Bit 31 of the mask marks noise. Such a preview changes neither the level nor the envelope,
  // despite its large energy and range.
  pump.OnPacket(Preview(5000, 0x80000000u, -300, 300).header);
  EXPECT_EQ(pump.NoiseLevel(), before);
  EXPECT_EQ(pump.EnvelopeMin(), 0);
  // The first preview with a unit bit sets the envelope outright. Its energy of 5000 is not added
  // to the noise level, which only decays by 2 percent, from 410 to 401.8.
  pump.OnPacket(Preview(5000, 1u << 2, -320, 160).header);
  EXPECT_EQ(pump.EnvelopeMin(), -320);
  EXPECT_EQ(pump.EnvelopeMax(), 160);
  EXPECT_DOUBLE_EQ(pump.NoiseLevel(), before * 0.98);
  pump.OnPacket(Preview(5000, 1u, -16, 0).header);
  // After the first, the envelope moves by a sixteenth: -4816 >> 4 is -301, and 2400 >> 4 is 150.
  // Bit 0 of the mask counts as a unit here too.
  EXPECT_EQ(pump.EnvelopeMin(), (-320 * 15 - 16) >> 4);
  EXPECT_EQ(pump.EnvelopeMax(), (160 * 15) >> 4);
  EXPECT_EQ(view.collected, 12u);
  EXPECT_EQ(view.stripThreshold, 0) << "the strip takes the level only in its threshold mode";
  view.stripThresholdMode = true;
  pump.OnPacket(Preview(1, 0).header);
  EXPECT_EQ(view.stripThreshold, -77);
}

TEST_F(PumpTest, TheFiftiethPreviewUpdatesTheDistribution) {
  for (int i = 0; i < 49; ++i) pump.OnPacket(Preview(100, 0).header);
  EXPECT_TRUE(view.distributions.empty());
  pump.OnPacket(Preview(100, 0).header);
  // The slow update comes with the fiftieth preview itself, not with the one after it.
  EXPECT_EQ(view.distributions.size(), 1u);
  EXPECT_EQ(view.slowUpdates, 1);
  // Previews of another channel are not counted.
  qzPKT_PREVIEW other = Preview(100, 0);
  other.header.chid = 0x8000 | 8;
  for (int i = 0; i < 60; ++i) pump.OnPacket(other.header);
  // The view still has only the first 50, so previews of another channel are dropped before they
  // reach it.
  EXPECT_EQ(view.previews, 50);
}

TEST_F(PumpTest, TheRmsEstimateOverAHundredPreviews) {
  pump.StartRmsEstimate();
  // The energies run from 100 down to 1, so the lowest readings arrive last and an estimate taken
  // from the early ones would be far too high.
  for (uint32_t i = 1; i <= 100; ++i) pump.OnPacket(Preview(101 - i, 0).header);
  EXPECT_FALSE(pump.RmsCollecting());
  ASSERT_EQ(view.rmsResults.size(), 1u);
  // 15.5 is the mean of 1 to 30, the thirty lowest of the hundred energies. The mean of all of
  // them would be 50.5.
  EXPECT_DOUBLE_EQ(view.rmsResults[0], std::sqrt(15.5));
  EXPECT_EQ(view.rmsSteps, 100);

  // Cancelled: stops at the next preview and sends nothing.
  pump.StartRmsEstimate();
  pump.OnPacket(Preview(1, 0).header);
  view.rmsCancelled = true;
  pump.OnPacket(Preview(1, 0).header);
  EXPECT_FALSE(pump.RmsCollecting());
  // The single result is the one from the first, completed estimate.
  EXPECT_EQ(view.rmsResults.size(), 1u);

  // Cancelled while the hundredth reading's step let the progress window's messages
  // through: nothing is sent either.
  view.rmsCancelled = false;
  // The view counts steps across estimates, so the count must go back to 0 for cancelAtStep to
  // mean the hundredth step of this run.
  view.rmsSteps = 0;
  view.cancelAtStep = 100;
  pump.StartRmsEstimate();
  for (uint32_t i = 1; i <= 100; ++i) pump.OnPacket(Preview(i, 0).header);
  EXPECT_FALSE(pump.RmsCollecting());
  EXPECT_EQ(view.rmsSteps, 100);
  // This holds only if the pump asks RmsCancelled again after the last RmsStep and before it
  // reports a result.
  EXPECT_EQ(view.rmsResults.size(), 1u);
}

TEST_F(PumpTest, LineNoisePreviewsShowTheFrequencyOnlyOnTheRawTab) {
  qzPKT_LNC_PREVIEW lnc{};
  lnc.header.chid = 0x8000 | 7;
  lnc.header.type = 1;
  lnc.header.dlen = (sizeof lnc - 16) / 4;
  // The frequency is in thousandths of a hertz: 60010 is shown as 60.01, with a leading space.
  lnc.freq = 60010;
  pump.OnPacket(lnc.header);
  EXPECT_EQ(view.lineFrequency, "");
  // The tab decides only about the text; the preview itself is passed on either way.
  EXPECT_EQ(view.lncPreviews, 1);
  pump.showsRawLnc = true;
  pump.OnPacket(lnc.header);
  EXPECT_EQ(view.lineFrequency, " 60.01Hz");
}

TEST_F(PumpTest, HeartbeatsRequestPreviewsAndClearIdleWindows) {
  const qzPKT_HEADER beat = Config(qzTYPE_HEARTBEAT, 0);
  // Requests go out on the first beat and then 26 beats later. No spike has come yet, so these
  // beats have no window to clear.
  for (int i = 0; i < 27; ++i) pump.OnPacket(beat);
  EXPECT_EQ(view.previewRequests, 2) << "the first and the 27th";
  EXPECT_EQ(view.markRefreshes, 27);
  const qzPKT_HEADER other = Config(qzTYPE_HEARTBEAT, 0, 1);
  pump.OnPacket(other);
  EXPECT_EQ(view.markRefreshes, 27) << "another instrument's heartbeat";

  pump.OnPacket(Spike(7, 2).header);
  // The spike set the countdowns of windows 0 and 2 to kIdleCount, so exactly that many beats
  // bring both to zero on the last one.
  for (uint32_t i = 0; i < SinglePump::kIdleCount; ++i) pump.OnPacket(beat);
  EXPECT_EQ(view.idleCleared, (std::vector<int>{0, 2}));
  // Once cleared, the all-units window does not rest at zero but starts over from kIdleRestart.
  EXPECT_EQ(pump.IdleCountdown(0), SinglePump::kIdleRestart);
}

TEST_F(PumpTest, ChannelReportsOfTheShownChannelAreEchoed) {
  qzPKT_CHANINFO report{};
  report.header = Config(0x4A, (sizeof report - 16) / 4);
  // The channel is in the payload; the header carries only the plain configuration id 0x8000.
  report.chan = 7;
  pump.OnPacket(report.header);
  ASSERT_EQ(view.echoes.size(), 1u);
  EXPECT_EQ(view.echoes[0], EchoSteps(0x4A));
  EXPECT_FALSE(view.echoes[0] & kEchoClearHistograms);
  report.header.type = 0x49;
  pump.OnPacket(report.header);
  EXPECT_TRUE(view.echoes[1] & kEchoClearHistograms);
  // A label report of another channel rebuilds the list but echoes nothing.
  report.chan = 9;
  report.header.type = 0x41;
  pump.OnPacket(report.header);
  EXPECT_EQ(view.echoes.size(), 2u);
  EXPECT_EQ(view.listRebuilds, 1);
  // A short report is read no further than its length.
  report.chan = 7;
  // The channel matches and the type is one that has steps, so only the length keeps this report
  // from being echoed.
  report.header.dlen = 2;
  pump.OnPacket(report.header);
  EXPECT_EQ(view.echoes.size(), 2u);
}

TEST(ChannelEcho, StepsByReportType) {
  // Type 0x40 asks for nearly everything. The unit label step is masked out, so this line does not
  // settle whether 0x40 includes it.
  EXPECT_EQ(EchoSteps(0x40) & ~kEchoUnitLabels,
            uint32_t(kEchoThreshold | kEchoAutoThreshold | kEchoSpikeFilter | kEchoRangesChanged | kEchoRangesAll |
                     kEchoSampling | kEchoLncOptions | kEchoSpikeOptions | kEchoSpikeOptionsAll | kEchoHoops |
                     kEchoSamplingList | kEchoClearHistograms | kEchoRebuildList));
  EXPECT_EQ(EchoSteps(0x4A), uint32_t(kEchoThreshold));
  EXPECT_EQ(EchoSteps(0x4F), uint32_t(kEchoAutoThreshold));
  EXPECT_EQ(EchoSteps(0x47), uint32_t(kEchoLncOptions | kEchoSamplingList | kEchoClearHistograms));
  EXPECT_EQ(EchoSteps(0x4C), uint32_t(kEchoClearHistograms | kEchoUnitLabels));
  EXPECT_EQ(EchoSteps(0x41), uint32_t(kEchoClearHistograms | kEchoRebuildList));
  // A type that is no channel report gives no steps at all.
  EXPECT_EQ(EchoSteps(0x23), 0u);
}

TEST_F(PumpTest, OtherConfigurationReports) {
  instlib::testing::TestInstance instance;
  qzPKT_CHAN_SELECTION selection{};
  qzInitChanSelectionPacket(&selection, 1, 12);
  pump.OnPacket(selection.header);
  // The view is given the system-wide channel number, not the pair of instrument and channel in
  // the packet.
  EXPECT_EQ(view.followed, std::vector<uint32_t>{qzGetSystemChan(1, 12)});
  qzInitChanSelectionPacket(&selection, 1, 0);
  pump.OnPacket(selection.header);
  EXPECT_EQ(view.followed.size(), 1u) << "no focused channel";

  qzPKT_SS_NOISE_BOUNDARY boundary{};
  boundary.header = Config(qzTYPE_SS_NOISE_BOUNDARY_REPORT, (sizeof boundary - 16) / 4);
  boundary.chan = 7;
  pump.OnPacket(boundary.header);
  // The header's instrument is zero-based, while qzInitChanSelectionPacket above takes it from 1.
  // The same channel number on another instrument must not move the boundary.
  boundary.header.instrument = 1;  // channel 7 of instrument 2
  pump.OnPacket(boundary.header);
  EXPECT_EQ(view.boundaries, 1);

  qzPKT_SYSINFO length{};
  length.header = Config(qzTYPE_SYSINFO_SPKLEN_REPORT, (sizeof length - 16) / 4);
  length.sysfreq = 30000;
  length.spikelen = 48;
  pump.OnPacket(length.header);
  // 48 samples at 30000 per second last 1.6 ms. A rate of 0 must give 0.0 rather than a division
  // by zero.
  EXPECT_EQ(view.spikeLength, "1.6 ms");
  length.sysfreq = 0;
  pump.OnPacket(length.header);
  EXPECT_EQ(view.spikeLength, "0.0 ms");

  instlib::testing::Packet noMode = instlib::testing::MakePacket(0x8000, qzTYPE_SS_STATISTICS_REPORT, 8, {0, 0, 0});
  pump.OnPacket(*instlib::testing::Header(noMode));
  // The mode is the third payload word. It is 1 here, but a dlen of 2 covers only the first two
  // words, so it must not be read.
  instlib::testing::Packet cut = instlib::testing::MakePacket(0x8000, qzTYPE_SS_STATISTICS_REPORT, 2, {0, 0, 1});
  pump.OnPacket(*instlib::testing::Header(cut));
  EXPECT_EQ(view.optionReloads, 0) << "mode 0, and a report too short for its mode";
  instlib::testing::Packet withMode = instlib::testing::MakePacket(0x8000, qzTYPE_SS_STATISTICS_REPORT, 8, {0, 0, 1});
  pump.OnPacket(*instlib::testing::Header(withMode));
  EXPECT_EQ(view.optionReloads, 1);

  auto recalcAll = instlib::testing::MakePacket(0x8000, qzTYPE_SS_RECALC_REPORT, 2, {0, 0});
  auto recalcOther = instlib::testing::MakePacket(0x8000, qzTYPE_SS_RECALC_REPORT, 2, {9, 0});
  auto recalcDone = instlib::testing::MakePacket(0x8000, qzTYPE_SS_RECALC_REPORT, 2, {7, 1});
  auto recalcThis = instlib::testing::MakePacket(0x8000, qzTYPE_SS_RECALC_REPORT, 2, {7, 0});
  for (auto* p : {&recalcAll, &recalcOther, &recalcDone, &recalcThis}) pump.OnPacket(*instlib::testing::Header(*p));
  // The payload is a channel and a state. Channel 0 means all channels, so {0, 0} and {7, 0}
  // count, while channel 9 and the finished state 1 do not.
  EXPECT_EQ(view.basisPending, 2);

  auto basis = instlib::testing::MakePacket(0x8000, qzTYPE_FS_BASIS_REPORT, (sizeof(qzPKT_FS_BASIS) - 16) / 4, {7});
  pump.OnPacket(*instlib::testing::Header(basis));
  // The channel is right, but ten words cannot hold the whole basis struct, so the waveforms must
  // not be handed on.
  auto shortBasis = instlib::testing::MakePacket(0x8000, qzTYPE_FS_BASIS_REPORT, 10, {7});
  pump.OnPacket(*instlib::testing::Header(shortBasis));
  EXPECT_EQ(view.bases, 1);

  auto recording = instlib::testing::MakePacket(0x8000, qzTYPE_FILECFG_REPORT, 4, {3});
  auto other = instlib::testing::MakePacket(0x8000, qzTYPE_FILECFG_REPORT, 4, {1});
  pump.OnPacket(*instlib::testing::Header(recording));
  pump.OnPacket(*instlib::testing::Header(other));
  // Only the report whose first word is 3 leads to a recording check.
  EXPECT_EQ(view.recordingChecks, 1);
  pump.OnPacket(Config(qzTYPE_FILTINFO_REPORT, 0));
  EXPECT_EQ(view.filterReports, 1);
}

TEST_F(PumpTest, ASwitchStartsTheRunningValuesAgain) {
  pump.OnPacket(Preview(400, 0).header);
  // Mask 4 is bit 2, a unit, so this preview gives the envelope values that the switch then has to
  // clear.
  pump.OnPacket(Preview(400, 4, -30, 30).header);
  pump.OnPacket(Spike(7, 1).header);
  pump.SwitchTo({9, 0, 9});
  EXPECT_EQ(pump.NoiseLevel(), 0.0);
  EXPECT_EQ(pump.EnvelopeMin(), 0);
  // A countdown of 0 means nothing is pending, so a spike of the old channel cannot cause a clear
  // after the switch.
  EXPECT_EQ(pump.IdleCountdown(0), 0u);
  view.drawn.clear();
  // Channel 7 was accepted a moment ago; now that 9 is shown, its spikes are turned away.
  pump.OnPacket(Spike(7, 1).header);
  EXPECT_TRUE(view.drawn.empty());
}

}  // namespace
}  // namespace single
