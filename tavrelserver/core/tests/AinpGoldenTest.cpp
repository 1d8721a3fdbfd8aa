// The chain against its plain double-precision reference, sample by sample, with every
// combination of the per-lane features spread over the 272 lanes and each adaptive mode;
// and line noise of 50 and 60 Hz taken out of a signal that keeps its other content.

#include "tavrelserver/core/tests/AinpReference.h"
#include "tavrelserver/core/tests/AinpTestSupport.h"

#include <cinttypes>
#include <sstream>

namespace {

using ainptest::Chain;
using ainptest::ReferenceChain;

constexpr double kTwoPi = 2.0 * M_PI;
constexpr int kFilters = 13;  // no filter and the twelve default ones
constexpr int kLncReference = 30;  // the lane the line-noise tracker follows

// Deterministic noise in [-1, 1).
double Noise(uint32_t lane, uint32_t sample) {
  uint32_t x = lane * 2654435761u ^ (sample + 0x9E3779B9u) * 2246822519u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return (x & 0xFFFFFF) / double(0x800000) - 1.0;
}

// Offset, line noise of its own phase and size (large on the tracker's reference lane, so
// that its phase moves by whole periods), a slow sine, noise and a spike every 20 ms; the
// last two lanes swing beyond the 16-bit range.
int TestSignal(int lane, uint32_t k, double lineHz = 60.0) {
  if (lane >= 270) return (k / 97) % 2 ? 40000 : -40000;
  const double t = k / 30000.0;
  const double offset = ((lane * 37) % 41 - 20) * 100.0;
  const double lineSize = lane == kLncReference ? 3000.0 : 100.0 + (lane % 7) * 100.0;
  const double line = lineSize * std::sin(kTwoPi * lineHz * t + lane);
  const double slow = 300.0 * std::sin(kTwoPi * 7.0 * t + 0.3 * lane);
  const uint32_t intoSpike = (k + lane * 53) % 600;
  const double spike = intoSpike < 12 ? -800.0 * std::sin(M_PI * intoSpike / 12.0) : 0.0;
  return int(std::lround(offset + line + slow + spike + 60.0 * Noise(lane, k)));
}

struct Features {
  uint32_t smp, spk, ainpopts, rate, refelecchan;
};

// The features of each lane, so that the lanes together hold every combination of DC
// removal, both filters, the two reference stages (and both bits), line-noise mode and
// template time constant, some lanes referencing each other.
Features LaneFeatures(int lane) {
  static const uint32_t kRates[] = {0, 50, 200, 10000, 1000000};
  static const uint32_t kStages[] = {0, qzAINPOPT_REFELEC_CONT, qzAINPOPT_REFELEC_SPIKE,
                                     qzAINPOPT_REFELEC_CONT | qzAINPOPT_REFELEC_SPIKE};
  Features f;
  f.smp = lane % kFilters;
  f.spk = (lane / 2 + lane / 26) % kFilters;
  const uint32_t dc = lane % 2 ? qzAINPOPT_AC_COUPLING : 0;
  const uint32_t stage = kStages[(lane / 3) % 4];
  const uint32_t lnc = (lane / 5) % 3;
  f.ainpopts = dc | stage | lnc;
  f.rate = kRates[(lane / 7) % 5];
  f.refelecchan = (lane % 8 == 3) ? uint32_t((lane ^ 1) + 1) : uint32_t((lane * 7 + 3) % NSP_LANES + 1);
  return f;
}

std::string Describe(int lane) {
  const Features f = LaneFeatures(lane);
  std::ostringstream text;
  text << "lane " << lane << " (filters " << f.smp << "/" << f.spk << ", options 0x" << std::hex << f.ainpopts
       << std::dec << ", rate " << f.rate << ", reference " << f.refelecchan << ")";
  return text.str();
}

class Golden : public Chain {
 protected:
  // Runs `samples` samples through the chain and the reference, and counts every 16-bit
  // value (continuous, spike, and the split bands on even samples) more than 1 apart.
  void RunAgainstReference(uint32_t adaptMode, uint32_t samples) {
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      const Features f = LaneFeatures(lane);
      Configure(lane, f.smp, f.spk, f.ainpopts, f.rate, f.refelecchan);
    }
    nspmem->adapt.mode = adaptMode;
    nspmem->adapt.learningRate = 2.0e-10f;
    nspmem->adapt.refLane[0] = 40;
    nspmem->adapt.refLane[1] = 41;
    g_ainp.nLncRefChan = kLncReference;
    ReferenceChain reference;
    reference.lncRefLane_ = kLncReference;
    int mismatches = 0;
    uint16_t raw[NSP_LANES];
    for (uint32_t k = 0; k < samples; ++k) {
      const NspSampleRecord& record = Step([k](int lane) { return TestSignal(lane, k); });
      for (int lane = 0; lane < NSP_LANES; ++lane) raw[lane] = NspRawWord(record, lane);
      reference.Step(raw, lastIndex_);
      auto check = [&](const char* what, double expected, double got) {
        if (std::abs(NspRoundToInt16(float(expected)) - NspRoundToInt16(float(got))) <= 1) return;
        if (++mismatches <= 10)
          ADD_FAILURE() << what << " of " << Describe(lane_) << " at sample " << k << ": reference " << expected
                        << ", chain " << got;
      };
      for (lane_ = 0; lane_ < NSP_LANES; ++lane_) {
        check("continuous value", reference.cont[lane_], record.filtered[lane_].cont);
        check("spike value", reference.spike[lane_], record.filtered[lane_].spike);
        if (lastIndex_ % 2) continue;
        check("high band", reference.high[lane_], g_vfSplitRate2High[lastIndex_ / 2][lane_]);
        check("low band", reference.low[lane_], g_vfSplitRate2Low[lastIndex_ / 2][lane_]);
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  int lane_ = 0;
};

TEST_F(Golden, EveryFeatureCombinationWithoutTheAdaptiveCanceller) { RunAgainstReference(0, 9000); }
TEST_F(Golden, EveryFeatureCombinationWithTheCancellerBeforeTheContinuousFilter) { RunAgainstReference(1, 9000); }
TEST_F(Golden, EveryFeatureCombinationWithTheCancellerBeforeTheSpikeFilter) { RunAgainstReference(2, 9000); }

// A line off its nominal frequency, whose phase also jumps now and then, drives the
// tracker's phase, estimate and error through whole periods; the chain's tracker keeps to
// its definition exactly.
TEST_F(Chain, TheLinePhaseTrackerFollowsItsDefinitionThroughWholePeriods) {
  ConfigureAllPlain();
  g_ainp.nLncRefChan = 0;
  ainptest::ReferenceTracker reference(60.0);
  uint32_t softIndex = 0;
  double phase = 0;
  int apart = 0;
  for (uint32_t k = 0; k < 120000; ++k) {
    phase += kTwoPi * 62.0 / 30000.0 + (k % 20000 == 10000 ? 2.5 : 0.0);
    const int value = int(std::lround(3000.0 * std::sin(phase)));
    Step([value](int lane) { return lane == 0 ? value : 0; });
    softIndex = reference.PeriodComplete(softIndex) ? 0 : softIndex + 1;
    reference.Step(value);
    const NspLncTracker& tracker = g_ainp.tracker;
    if ((tracker.fPllPhi != reference.phi || tracker.nLncIdx != softIndex) && ++apart <= 5)
      ADD_FAILURE() << "sample " << k << ": phase " << tracker.fPllPhi << " against " << reference.phi << ", row "
                    << tracker.nLncIdx << " against " << softIndex;
  }
  EXPECT_EQ(apart, 0);
  for (int wraps : reference.wraps) EXPECT_GT(wraps, 0);
}

// Amplitude of the `hz` component of `values` sampled at 30 kHz (a single DFT bin).
double Amplitude(const std::vector<double>& values, double hz) {
  double re = 0, im = 0;
  for (size_t k = 0; k < values.size(); ++k) {
    re += values[k] * std::cos(kTwoPi * hz * k / 30000.0);
    im += values[k] * std::sin(kTwoPi * hz * k / 30000.0);
  }
  return 2.0 * std::hypot(re, im) / values.size();
}

class LineNoise : public Chain {
 protected:
  // Line noise of `hz` (amplitude 1000, 5% noise) on top of a 10 Hz sine of 300 on every
  // lane; soft cancellation with a 300 ms template on the even lanes, none on the odd ones.
  // After 3 s, the last second of each lane's continuous values.
  void Run(uint32_t hz) {
    qzPKT_LNC lnc{};
    lnc.frequency = hz;
    lnc.refchan = 1;
    Request(lnc, qzTYPE_LNC_SET);
    ASSERT_EQ(g_ainp.fLN, float(hz));
    for (int lane = 0; lane < NSP_LANES; ++lane) Configure(lane, 0, 0, lane % 2 ? 0 : 2, 300);
    const uint32_t samples = 90000, kept = 30000;
    cancelled_.assign(kept, 0.0);
    plain_.assign(kept, 0.0);
    for (uint32_t k = 0; k < samples; ++k) {
      const double t = k / 30000.0;
      const double line = 1000.0 * std::sin(kTwoPi * hz * t + 0.4);
      const double slow = 300.0 * std::sin(kTwoPi * 10.0 * t);
      const NspSampleRecord& record =
          Step([&](int lane) { return int(std::lround(line + slow + 86.6 * Noise(lane, k))); });
      if (k < samples - kept) continue;
      cancelled_[k - (samples - kept)] = record.filtered[4].cont;
      plain_[k - (samples - kept)] = record.filtered[5].cont;
    }
  }
  void ExpectLineRemoved(double hz) {
    const double before = Amplitude(plain_, hz), after = Amplitude(cancelled_, hz);
    const double attenuation = 20.0 * std::log10(before / after);
    RecordProperty("attenuation_dB", std::to_string(attenuation));
    EXPECT_NEAR(before, 1000.0, 20.0);
    EXPECT_GE(attenuation, 40.0) << "line amplitude " << before << " became " << after;
    // What is not line noise stays.
    EXPECT_NEAR(Amplitude(cancelled_, 10.0), 300.0, 300.0 * 0.1);
  }

  std::vector<double> cancelled_, plain_;
};

TEST_F(LineNoise, SixtyHertzIsTakenOut) {
  Run(60);
  ExpectLineRemoved(60.0);
}

TEST_F(LineNoise, FiftyHertzIsTakenOut) {
  Run(50);
  ExpectLineRemoved(50.0);
}

}  // namespace
