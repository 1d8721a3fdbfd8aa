#pragma once
// Multi-rate threshold, trigger and alignment, and the detection and artifact packets.
//
// Three rates: the envelope of the 15 kHz high band on every even sample record, the
// trigger tests on every third of those (5 kHz), the automatic threshold every 7,500 of
// them (0.5 s). All state is the processing loop's own.

#include "tavrelserver/core/nspImage.h"

#include "instlib/qzRecords.h"

#include <cstdint>

constexpr uint32_t NSP_START_HOLD = 30000;  // no trigger for this many tests after start
constexpr float NSP_NO_TROUGH = 1.17549435e-38f;  // the smallest normal float

// The trigger state of one lane.
struct NspTrigger {
  float base;       // base threshold of the automatic trigger
  float tolerance;  // hysteresis step
  float alpha;      // level that starts a trigger
  float beta;       // level below which a trigger ends
  float peak;       // highest envelope of the current trigger
  float trough;     // lowest envelope since the last trigger, NSP_NO_TROUGH for none
  uint32_t state;   // automatic: 0 idle, else triggered; manual: the NSP_MAN_* bits
  uint32_t stamp;   // record index recorded for the current trigger
  uint32_t hold;    // tests (5 kHz ticks or samples) before the lane may trigger again
};

// Bits of a manually triggered lane's state.
constexpr uint32_t NSP_MAN_CROSSED = 0x1;  // crossed, waiting for the hold to run out
constexpr uint32_t NSP_MAN_READY = 0x4;    // a spike is ready to be reported
constexpr uint32_t NSP_MAN_ARMED = 0x8;    // the last sample was on the quiet side
constexpr uint32_t NSP_MAN_FORCED = 0x10;  // held by the artifact rule

struct NspMultiRates {
  alignas(16) float envelope[NSP_LANES];     // envelope of the high band, low-pass filtered
  alignas(16) float noiseEnergy[NSP_LANES];  // sum of |high band| since the last threshold update
  NspTrigger trigger[NSP_LANES];
  uint32_t activeTriggers;   // lanes counted as triggered now
  uint32_t startupThreshold; // 1 until the first threshold update
  int32_t countRate3;        // divider of the 5 kHz tick
  int32_t countRate4;        // divider of the threshold update
  uint64_t lastArtifactLog;  // sample clock of the last artifact log packet
  bool artifactLogged;
  qzPKT_SS_DETECT detect;             // threshold and multiplier in force
  qzPKT_SS_ARTIF_REJECT artifReject;  // maximum simultaneous channels, refractory count
};

extern NspMultiRates g_mr;

// Start-up values; the envelope filter and the energy sums are cleared too.
void InitMultiRates();

// Envelope of the 15 kHz row `row` of the split: |high band| of every lane, added to the
// noise energy, then low-pass filtered. Runs on every even sample record.
void ComputeEnvelope(uint32_t row);
// Counts the 5 kHz divider: true on every third envelope step.
bool CountDetectionTick();
// Counts the threshold divider; every 7,500 envelope steps the thresholds are updated
// from the noise energy, the energy cleared and the sorter's half-second tick run.
void CountThresholdUpdate();

void UpdateThreshold(const float* noiseEnergy);
float CurrentBaseEnvelopeThreshold(int lane);
// Automatic test of one 5 kHz tick on the lane's envelope value: 1 when a spike is to be
// extracted, `index` then holding the record index of the trigger's start.
int CheckTrigger(const float* envelope, int lane, uint32_t* index);
// Manual test over the six sample records from `index` against the lane's threshold
// level: 1 when a spike completed, `index` then holding the last record before the crossing.
int CheckTriggerMan(int lane, uint32_t* index);

// The tests of a 5 kHz tick as the detection step runs them over every lane: the quiet cases,
// which are most of them, settle without the whole test.
//
// Crossing bits of the manual test for every lane: bit k set when the lane's spike value in
// record index + k (k = 0..5) crosses the lane's threshold level; four lanes side by side.
void ManualCrossings(uint32_t index, const int32_t thresholds[NSP_LANES], uint8_t crossings[NSP_LANES]);

// CheckTriggerMan of the six records from *index whose crossings are known. A hold lasting
// the six samples, six samples on the quiet side, and six beyond the threshold that start no
// spike settle at once; everything else takes the whole test.
inline int CheckTriggerManKnown(int lane, uint32_t* index, uint32_t crossings) {
  NspTrigger& t = g_mr.trigger[lane];
  if (t.hold >= 6) {  // every sample is skipped
    t.hold -= 6;
    return 0;
  }
  if (t.hold == 0 && !(t.state & (NSP_MAN_READY | NSP_MAN_FORCED))) {
    if (crossings == 0) {  // each sample arms the lane and becomes the stamp
      t.state = (t.state & ~NSP_MAN_CROSSED) | NSP_MAN_ARMED;
      t.stamp = (*index + 5) & NSP_RING_MASK;
      return 0;
    }
    constexpr uint32_t kAllSix = 0x3F;
    if (crossings == kAllSix && ((t.state & NSP_MAN_CROSSED) || !(t.state & NSP_MAN_ARMED))) return 0;
  }
  return CheckTriggerMan(lane, index);
}

// CheckTrigger with an idle lane whose envelope neither rises above alpha nor falls below its
// trough settled at once.
inline int CheckTriggerQuiet(const float* envelope, int lane, uint32_t* index) {
  NspTrigger& t = g_mr.trigger[lane];
  const float v = envelope[lane];
  if (t.state == 0 && !(v > t.alpha) && !(v < t.trough)) {
    if (t.hold) --t.hold;
    return 0;
  }
  return CheckTrigger(envelope, lane, index);
}

// Offset in 15 kHz samples of the spike's lobe from `row` (negative: earlier).
int AlignSpike(uint32_t row, int lane, bool invert);
// Correlations with the two spike templates from 15 kHz row `row` on.
int ComputeFeatureSpace(uint32_t row, int lane, float* x, float* y);
// Projections of the spike from record `index` on the lane's three basis vectors.
int ComputePCASpace(uint32_t index, int lane, float* x, float* y, float* z);
// Largest and smallest spike value from record `index` on.
int ComputeNTrodeSpace(uint32_t index, int lane, float* x, float* y, float* z);

void ProcessPktSSDetect(const qzPKT_HEADER* request);
void ProcessPktSSArtifReject(const qzPKT_HEADER* request);
// The detection and artifact reports of the configuration dump.
void mr_ReplyConfigAll();
