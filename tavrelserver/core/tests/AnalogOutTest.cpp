// The analog and audio outputs: waveforms as a client stores them, their triggers, the
// monitors' scaling, and the output words of the sample record.

#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/tests/CoreTestSupport.h"

#include <cmath>
#include <vector>

namespace {

// Drives the outputs without the processing loop: waveforms go in as request packets, and each
// ProcessAnalogOut call makes one sample. Outputs are numbered 0 to 3 for analog and 4 to 5 for
// audio, the first index of m_AnalogOutWaveform and m_activeTrigNum.
class AnalogOut : public coretest::Core {
 protected:
  void SetUp() override {
    Core::SetUp();
    InitializeAnalogOutWaveformData();
    for (int o = 0; o < 4; ++o) nspmem->chan[g_nFirstChanIndexAout + o].aoutopts = qzAOUTOPT_SOURCE_B;
    for (int o = 0; o < 2; ++o) nspmem->chan[g_nFirstChanIndexAudio + o].aoutopts = qzAOUTOPT_SOURCE_B;
    for (int32_t& source : nspmem->aoutSource) source = 0;
    Sent();
  }

  // Builds an active waveform for the first analog output; packet channels count from 1, hence the
  // + 1. Needs at least as many amplitudes as durations.
  static qzPKT_AOUT_WAVEFORM Phases(std::vector<uint16_t> durations, std::vector<int16_t> amplitudes) {
    qzPKT_AOUT_WAVEFORM p{};
    p.chan = uint16_t(g_nFirstChanIndexAout + 1);
    p.mode = qzWAVEMODE_PHASES;
    p.active = 1;
    p.wave.parameters.phases = uint16_t(durations.size());
    for (size_t k = 0; k < durations.size(); ++k) {
      p.wave.parameters.duration[k] = durations[k];
      p.wave.parameters.amplitude[k] = amplitudes[k];
    }
    return p;
  }
  static qzPKT_AOUT_WAVEFORM Sine(uint16_t hz, int16_t amplitude, int16_t offset = 0) {
    qzPKT_AOUT_WAVEFORM p{};
    p.chan = uint16_t(g_nFirstChanIndexAout + 1);
    p.mode = qzWAVEMODE_SINE;
    p.active = 1;
    p.wave.offset = offset;
    p.wave.sine.frequency = hz;
    p.wave.sine.amplitude = amplitude;
    return p;
  }
  // The echo of a stored waveform.
  qzPKT_AOUT_WAVEFORM Store(const qzPKT_AOUT_WAVEFORM& p) {
    // SentOf has to find exactly this one echo, so SetUp takes away whatever was sent before.
    Request(p, qzTYPE_AOUT_WAVEFORM_SET);
    const auto echoes = SentOf(qzTYPE_AOUT_WAVEFORM_REPORT);
    EXPECT_EQ(echoes.size(), 1u);
    return echoes.empty() ? qzPKT_AOUT_WAVEFORM{} : echoes[0].As<qzPKT_AOUT_WAVEFORM>();
  }
  // The words of output `o` over `samples` samples.
  static std::vector<int> Words(int samples, int o = 0) {
    std::vector<int> words;
    NspSampleRecord& record = nspmem->records[0];
    for (int k = 0; k < samples; ++k) {
      // The waveforms' positions live outside the record, so a second call of Words goes on where
      // the first stopped.
      ProcessAnalogOut(&record, nspmem->aoutSource);
      words.push_back(o < 4 ? record.aout[o] : record.audout[o - 4]);
    }
    return words;
  }
  // Output words are inverted around 32768: level 110 is word 32658, level -40 is word 32808 and
  // silence is 32768.
  static std::vector<int> Levels(std::vector<int> values) {
    for (int& v : values) v = 32768 - v;
    return values;
  }
};

// One pass is three samples of 100 + 10 and two of -50 + 10; the 999 of the empty phase does not
// show. After two passes, ten samples, the output drops to 0 and not to the offset. Trigger
// channel 4 is bit 3, mask 0x8, and it starts the sequence from its first phase again.
TEST_F(AnalogOut, APhaseSequenceSkipsPhasesOfNoLengthAndStopsAfterItsRepeats) {
  qzPKT_AOUT_WAVEFORM p = Phases({3, 0, 2}, {100, 999, -50});
  p.repeats = 2;
  p.wave.offset = 10;
  p.trigType = qzWAVETRIG_DINP_RISING;
  p.trigChan = 4;
  Store(p);
  EXPECT_EQ(Words(12), Levels({110, 110, 110, -40, -40, 110, 110, 110, -40, -40, 0, 0}));
  EXPECT_FALSE(m_AnalogOutWaveform[0][0].active);
  ProcessAnalogOutDinpRedge(0x4);  // another bit
  EXPECT_EQ(Words(1), Levels({0}));
  ProcessAnalogOutDinpRedge(0x8);
  EXPECT_EQ(Words(4), Levels({110, 110, 110, -40}));
}

// A second is 30000 samples, so 60001 samples hold two whole seconds and the first sample of a
// third, which is why two repeats are counted. With repeats left at 0 the sine goes on.
TEST_F(AnalogOut, ASineRestartsAtPhaseZeroEverySecond) {
  Store(Sine(1000, 1000));
  const std::vector<int> words = Words(60001);
  EXPECT_EQ(words[0], 32768);
  EXPECT_EQ(words[30000], 32768);
  EXPECT_EQ(words[60000], 32768);
  for (int k : {7, 1234, 29999}) EXPECT_EQ(words[k], words[30000 + k]) << k;
  // The factor is 2 pi / 30000. Sample 7 stands at 84 degrees, 994.52 is cut to 994, and the word
  // is 31774.
  EXPECT_EQ(words[7], 32768 - int(1000 * std::sin(7 * 1000 * 0.00020943951)));
  EXPECT_EQ(m_AnalogOutWaveform[0][0].repeatsDone, 2u);
}

TEST_F(AnalogOut, ValuesBeyondTheRangeSaturateInsteadOfWrapping) {
  Store(Phases({1, 1}, {-20000, 20000}));
  // The offset is changed in the stored waveform directly. -20000 - 20000 would need word 72768
  // and stops at 65535, while 20000 - 20000 gives the silent 32768.
  m_AnalogOutWaveform[0][0].wave.offset = -20000;
  EXPECT_EQ(Words(2), (std::vector<int>{65535, 32768}));
  m_AnalogOutWaveform[0][0].wave.offset = 20000;
  EXPECT_EQ(Words(2), (std::vector<int>{32768, 0}));
  // A full-scale sine with an offset stays at the end of the range at its crest.
  Store(Sine(1, 32767, 32767));
  // 7500 samples are the rising quarter of a 1 Hz sine. The sum starts at 32767, word 1, and soon
  // passes the range; a wrapped value would show as a word above 32768.
  const std::vector<int> words = Words(7500);
  EXPECT_EQ(words[7499], 0);
  for (int w : words) EXPECT_LE(w, 32768);
}

TEST_F(AnalogOut, TheWaveformPacketIsCorrectedAndEchoed) {
  qzPKT_AOUT_WAVEFORM p = Phases(std::vector<uint16_t>(246, 1), std::vector<int16_t>(246, 5));
  p.wave.parameters.phases = 300;
  EXPECT_EQ(Store(p).wave.parameters.phases, 246);
  // A sequence whose phases all have no length would never produce a sample, so it comes back
  // disabled.
  EXPECT_EQ(Store(Phases({0, 0}, {1, 2})).mode, qzWAVEMODE_DISABLED);
  struct Case {
    uint8_t type;
    uint16_t chan;
    bool kept;
  } cases[] = {{qzWAVETRIG_SPIKEUNIT, 0, false}, {qzWAVETRIG_SPIKEUNIT, 285, false}, {qzWAVETRIG_SPIKEUNIT, 284, true},
               {qzWAVETRIG_DINP_RISING, 17, false}, {qzWAVETRIG_DINP_FALLING, 0, false}, {qzWAVETRIG_DINP_FALLING, 16, true}};
  // Spike triggers accept channels up to 284, the default channel count, and digital input
  // triggers accept 1 to 16. A refused packet comes back disabled with its trigger channel set to
  // 1.
  for (const Case& c : cases) {
    qzPKT_AOUT_WAVEFORM w = Sine(10, 10);
    w.trigType = c.type;
    w.trigChan = c.chan;
    const qzPKT_AOUT_WAVEFORM echo = Store(w);
    EXPECT_EQ(echo.mode, c.kept ? qzWAVEMODE_SINE : qzWAVEMODE_DISABLED) << int(c.type) << " " << c.chan;
    EXPECT_EQ(echo.trigChan, c.kept ? c.chan : 1);
  }
  // A channel that is no output, or a trigger number above 4, is only echoed.
  InitializeAnalogOutWaveformData();
  qzPKT_AOUT_WAVEFORM w = Sine(10, 10);
  w.chan = 3;
  Store(w);
  w.chan = uint16_t(g_nFirstChanIndexAudio + 2);
  w.trigNum = 5;
  Store(w);
  // Store has already taken its own echoes, so a report found after this would come from the dump,
  // that is, from a waveform wrongly stored.
  SendAnalogOutWaveform();
  EXPECT_TRUE(SentOf(qzTYPE_AOUT_WAVEFORM_REPORT).empty());
  // The dump reports every stored waveform; a tracking trigger keeps its channel word.
  w.trigNum = 2;
  w.active = 0;
  w.trigType = qzWAVETRIG_ROI;
  w.trigChan = 0x12;
  w.trigValue = 0x3456;
  Store(w);
  // Channel word 0x12 becomes the upper part above the 16 bits of 0x3456. The report splits them
  // again, but the trigger compares the joined value, so 0x3456 alone starts nothing.
  EXPECT_EQ(m_AnalogOutWaveform[5][2].trigValue, 0x123456u);
  SendAnalogOutWaveform();
  const auto reports = SentOf(qzTYPE_AOUT_WAVEFORM_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  const auto report = reports[0].As<qzPKT_AOUT_WAVEFORM>();
  EXPECT_EQ(report.chan, g_nFirstChanIndexAudio + 2);
  EXPECT_EQ(report.trigNum, 2);
  EXPECT_EQ(report.trigValue, 0x3456);
  EXPECT_EQ(reports[0].header.dlen, 252);
  ProcessAnalogOutCommentColor(0x3456);
  EXPECT_EQ(m_activeTrigNum[5], 0);
  ProcessAnalogOutCommentColor(0x123456);
  EXPECT_EQ(m_activeTrigNum[5], 2);
}

// Number 3 is stored before number 1, so the order of storing cannot be what makes 1 win. Each
// waveform's amplitude is its own number, which lets the output word tell which one runs.
TEST_F(AnalogOut, TriggersStartTheFirstMatchingWaveformOfEachLane) {
  for (uint8_t j : {3, 1}) {  // two waveforms on the same bit: the lower number wins
    qzPKT_AOUT_WAVEFORM p = Phases({1}, {int16_t(j)});
    p.trigNum = j;
    p.active = 0;
    p.trigType = qzWAVETRIG_DINP_FALLING;
    p.trigChan = 2;
    Store(p);
  }
  EXPECT_EQ(Words(1), Levels({0}));
  ProcessAnalogOutDinpFedge(0x2);
  EXPECT_EQ(m_activeTrigNum[0], 1);
  EXPECT_EQ(Words(1), Levels({1}));

  qzPKT_AOUT_WAVEFORM spike = Phases({1}, {77});
  spike.chan = uint16_t(g_nFirstChanIndexAout + 2);
  spike.active = 0;
  spike.trigNum = 4;
  spike.trigType = qzWAVETRIG_SPIKEUNIT;
  spike.trigChan = 10;  // lane 9
  spike.trigValue = 254;  // any unit
  Store(spike);
  // Trigger channels count from 1 but lanes from 0, so lane 8 must leave a waveform on channel 10
  // alone.
  ProcessAnalogOutSpike(8, 0);
  EXPECT_FALSE(m_AnalogOutWaveform[1][4].active);
  ProcessAnalogOutSpike(9, 0);
  EXPECT_TRUE(m_AnalogOutWaveform[1][4].active);
  EXPECT_EQ(Words(1, 1), Levels({77}));

  qzPKT_AOUT_WAVEFORM ext = Phases({1}, {5});
  ext.active = 0;
  ext.trigNum = 2;
  ext.trigType = qzWAVETRIG_EXTENSION;
  Store(ext);
  // An extension names output and trigger number directly. Number 7 and output -1 do not exist, so
  // waveform 1 must keep running until the valid pair arrives.
  ProcessAnalogOutExt(0, 7);
  ProcessAnalogOutExt(-1, 2);
  EXPECT_EQ(m_activeTrigNum[0], 1);
  ProcessAnalogOutExt(0, 2);
  EXPECT_EQ(m_activeTrigNum[0], 2);
}

TEST_F(AnalogOut, AMonitorScalesItsWordByTheOutputsDigitalMaximum) {
  const int chan = g_nFirstChanIndexAout + 3;
  nspmem->chan[chan].aoutopts = qzAOUTOPT_SPIKES;
  // The source is a byte offset into the sample record: four bytes for each filtered lane, here
  // lane 5. Words uses records[0], so the test value has to be written to that same record.
  nspmem->aoutSource[3] = int32_t(offsetof(NspSampleRecord, filtered) + 4 * 5 + offsetof(NspFiltered, spike));
  NspSampleRecord& record = nspmem->records[0];
  struct Case {
    int16_t digmax;
    int16_t value;
    int word;
  } cases[] = {{8192, 8192, 0}, {8192, -8192, 65535}, {8192, 4096, 16384}, {1, 1, 0}, {1, -32768, 65535}};
  for (const Case& c : cases) {
    nspmem->chan[chan].scalout.digmax = c.digmax;
    // The gain is worked out here and not per sample, so a new digmax needs this call. With 8192
    // the factor is 4: 4096 becomes 16384 and the word 32768 - 16384.
    UpdateAnalogOutGain(chan);
    record.filtered[5].spike = c.value;
    EXPECT_EQ(Words(1, 3), (std::vector<int>{c.word})) << c.digmax << " " << c.value;
  }
  nspmem->chan[chan].scalout.digmax = 8192;
  UpdateAnalogOutGain(chan);
  // The factor of 4 is held as 512, that is, in steps of 1/128.
  EXPECT_EQ(m_aiAnalogOutGain[3], 512);
  nspmem->chan[chan].scalout.digmax = -4;  // would invert the output: kept
  UpdateAnalogOutGain(chan);
  EXPECT_EQ(m_aiAnalogOutGain[3], 512);
  nspmem->aoutSource[3] = int32_t(sizeof(NspSampleRecord));  // outside the record: silence
  EXPECT_EQ(Words(1, 3), (std::vector<int>{32768}));
}

}  // namespace
