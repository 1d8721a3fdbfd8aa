/*
 * Computes the expected continuous, spike and half-rate outputs for one sample of raw words at a
 * time. Construction copies filters, DC switches and line-noise settings, so the configuration has
 * to be in place first; referencing and the adaptive filter read the image again on each step. A
 * step runs DC removal, referencing, adaptive filter, line-noise templates and the two cascades,
 * and leaves its results in public arrays. The phase tracker decides where the soft template
 * restarts. State carries over between steps, so samples must come in sequence.
 */
#pragma once
// The analog-input chain written once more, plainly: one lane at a time, every value in
// double precision (the tracker keeps the few values its definition stores as floats), its
// own state beside the chain's. It reads the same configuration from the memory image.

#include "tavrelserver/core/nspImage.h"

#include "instlib/qzRecords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace ainptest {

// Two second-order sections in series, each with its own two past values. Their leading numerator
// coefficients are taken as 1, so a single gain at the end is enough.
struct ReferenceCascade {
  double c[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};  // a1 a2 b1 b2, a1' a2' b1' b2', gain
  double s1 = 0, s2 = 0, t1 = 0, t2 = 0;

  // Filter numbers count from 1. Number 0 loads zeros and a gain of 1, so Run returns its input
  // unchanged.
  void Load(uint32_t filter) {
    for (int k = 0; k < 9; ++k) c[k] = filter == 0 ? (k == 8 ? 1.0 : 0.0) : double(nspmem->filterCoefs[filter - 1][k]);
  }
  double Run(double x) {
    const double w = x - c[0] * s1 - c[1] * s2;
    const double y1 = w + c[2] * s1 + c[3] * s2;
    s2 = s1;
    s1 = w;
    const double u = y1 - c[4] * t1 - c[5] * t2;
    const double y = (u + c[6] * t1 + c[7] * t2) * c[8];
    t2 = t1;
    t1 = u;
    return y;
  }
};

// The line-noise phase tracker as it is defined: double precision but for the phase table,
// the table position and the frequency drift, which it keeps as floats.
struct ReferenceTracker {
  // At 60 Hz the period is 500 samples. Step reads up to table[period], so 50 Hz, with a period of
  // 600, just fits the 601 entries; a longer period would not.
  explicit ReferenceTracker(double hz) : line(hz), period(int(30000.0 / hz)) {
    for (int k = 0; k < 601; ++k) table[k] = float(std::cos(k * 2.0 * M_PI * hz / 30000.0 - M_PI / 2.0));
  }

  // A turn is 30000 units. Values from 15000 up to 18750 stay as they are, so one hovering near
  // half a turn does not flip back and forth; 18750 becomes -11250.
  static void Wrap(double* value, int* moved) {
    *moved = 0;
    if (*value >= 18750) {
      *moved = -1;
      while (*value >= 15000) *value -= 30000;
    } else if (*value < -18750) {
      *moved = 1;
      while (*value < -15000) *value += 30000;
    }
  }
  // Moves a past value into the turn of its wrapped successor, so their difference holds no false
  // turn: with phi going from 18750 to -11250, a prevPhi of 18740 becomes -11260.
  static void Follow(double* value, int moved) {
    while (moved < 0 && *value >= 15000) *value -= 30000;
    while (moved > 0 && *value < -15000) *value += 30000;
  }

  void Step(double r) {
    // The added turn keeps the position positive, as phi is at least -18750 after Wrap. At 60 Hz
    // phi 0 gives t 500 and so index n; phi 15000 gives 750, half a cycle on.
    const float t = float((phi + 30000.0) / line);
    const int i = int(std::floor(t));
    const int idx = (i + n) % period;
    const float c = table[idx] + (table[idx + 1] - table[idx]) * (t - float(i));
    const double xd = double(c) * r;
    const double y = 0.000279174785324 * (xd + prevX) + 0.999441650429352 * prevY;
    prevX = xd;
    prevY = y;
    int moved;
    // The low-passed product corrects the estimate on every 1800th step; in between the estimate
    // moves on by the drift alone.
    if (filtTime == 1799) {
      filtTime = 0;
      const double e = -y;
      est = phi + 24 * e + 0.2 * (e - prevPhiErr);
      prevPhiErr = e;
      Wrap(&est, &moved);
      wraps[0] += moved != 0;
    } else {
      ++filtTime;
      est += lnDF;
    }
    const double p = 0.0002445467568529726 * (err - 0.9999245339974342 * prevErr) + 2 * prevPhi - prevPrevPhi;
    prevErr = err;
    phi = p;
    err = est - p;
    Wrap(&err, &moved);
    wraps[1] += moved != 0;
    Follow(&prevErr, moved);
    // Taken before phi is wrapped, while p and prevPhi share a turn; later the change could come
    // out near 30000.
    const float d = float(p - prevPhi);
    drift = std::clamp(float(0.99999367 * drift + 6.33e-6 * d), -3.0f, 3.0f);
    lnDF = drift;
    Wrap(&phi, &moved);
    wraps[2] += moved != 0;
    Follow(&prevPhi, moved);
    prevPrevPhi = prevPhi;
    prevPhi = phi;
    offset += line;
    if (++n == period) {
      n = 0;
      offset = 7500;
    }
  }

  // Where the soft template's row index starts again.
  bool PeriodComplete(uint32_t softIndex) const {
    // With phi 0 at 60 Hz, s reaches 30000 at n 375 and leaves remainder 0. The next sample's 60
    // is also below 120, and the floor of 256 keeps it from ending a second period.
    const double s = offset + phi;
    return softIndex >= 256 && 2 * line > std::fabs(s - std::trunc(s / 30000.0) * 30000.0);
  }

  double line;
  int period;
  float table[601];
  double offset = 7500, phi = 0, prevPhi = 0, prevPrevPhi = 0, err = 0, prevErr = 0, est = 0, prevPhiErr = 0;
  double prevX = 0, prevY = 0;
  float drift = 0, lnDF = 0;
  int filtTime = 0, n = 0;
  int wraps[3] = {};  // of the estimate, the error and the phase
};

class ReferenceChain {
 public:
  static constexpr int kLanes = NSP_LANES;

  // Takes the lanes' filters, DC switches and line-noise controls from the channel records.
  ReferenceChain() : soft_(NSP_LNC_ROWS * kLanes, 0.0), hard_(NSP_LNC_ROWS * kLanes, 0.0), tracker_(kLine) {
    for (int lane = 0; lane < kLanes; ++lane) {
      const qzPKT_CHANINFO& chan = nspmem->chan[lane];
      Lane& l = lanes_[lane];
      l.smp.Load(chan.smpfilter);
      l.spk.Load(chan.spkfilter);
      l.dcOn = (chan.ainpopts & qzAINPOPT_AC_COUPLING) ? 1.0 : 0.0;
      const uint32_t mode = chan.ainpopts & qzAINPOPT_LNC_MASK;
      l.soft = mode == 2 ? 1.0 : 0.0;
      l.hard = mode == 1 ? 1.0 : 0.0;
      hardLanes_ += mode == 1;
      const uint32_t rate = chan.lncrate;
      // Rate 10000 gives exp(-1/600), about 0.9983. Rate 0 makes the template equal the sample, so
      // a lane with cancellation on becomes 0; from 1000000 up the template no longer changes.
      l.memory = rate == 0 ? 0.0 : rate < 1000000 ? std::exp(-1.0 / (kLine * 0.001 * rate)) : 1.0;
    }
  }

  // One sample of raw words in lane order at ring index `index`.
  void Step(const uint16_t* raw, uint32_t index) {
    double v[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      Lane& l = lanes_[lane];
      v[lane] = 32768.0 - raw[lane];
      l.dc = 0.9999937 * l.dc + 6.33e-6 * v[lane];
      v[lane] -= l.dc * l.dcOn;
    }
    Reference(v, qzAINPOPT_REFELEC_CONT);
    Adaptive(v, 1);
    LineNoise(v);
    // A side branch: v itself stays unfiltered here, and the spike stages go on from it.
    for (int lane = 0; lane < kLanes; ++lane) cont[lane] = lanes_[lane].smp.Run(v[lane]);
    Reference(v, qzAINPOPT_REFELEC_SPIKE);
    Adaptive(v, 2);
    for (int lane = 0; lane < kLanes; ++lane) spike[lane] = v[lane] = lanes_[lane].spk.Run(v[lane]);
    if (index % 2) return;
    for (int lane = 0; lane < kLanes; ++lane) {
      Lane& l = lanes_[lane];
      const double w0 = v[lane] - (-1.4189826 * l.w1 + 0.55326986 * l.w2);
      high[lane] = (w0 + l.w2 - 2.0 * l.w1) * 0.74306315;
      low[lane] = (w0 + l.w2 + 2.0 * l.w1) * 0.03357181;
      l.w2 = l.w1;
      l.w1 = w0;
    }
  }

  double cont[kLanes] = {}, spike[kLanes] = {}, high[kLanes] = {}, low[kLanes] = {};

 private:
  static constexpr double kLine = 60.0;

  struct Lane {
    ReferenceCascade smp, spk;
    double dc = 0, dcOn = 0;
    double soft = 0, hard = 0, memory = 0;
    double weight[2] = {0, 0};
    double w1 = 0, w2 = 0;
  };

  void Reference(double* v, uint32_t stage) {
    double before[kLanes];
    // Subtracting from a copy makes the result independent of lane order: a reference lane that is
    // itself referenced still counts with its earlier value.
    std::copy(v, v + kLanes, before);
    for (int lane = 0; lane < kLanes; ++lane) {
      const qzPKT_CHANINFO& chan = nspmem->chan[lane];
      if ((chan.ainpopts & 0x30) == stage && chan.refelecchan >= 1 && chan.refelecchan <= uint32_t(kLanes))
        v[lane] -= before[chan.refelecchan - 1];
    }
  }

  void Adaptive(double* v, uint32_t mode) {
    const NspAdaptFilter& adapt = nspmem->adapt;
    if (adapt.mode != mode) return;
    // Read before the loop, which overwrites v, the reference lanes included.
    const double r1 = v[adapt.refLane[0]], r2 = v[adapt.refLane[1]], mu = adapt.learningRate;
    for (int lane = 0; lane < kLanes; ++lane) {
      double* w = lanes_[lane].weight;
      const double e = v[lane] - w[0] * r1 - w[1] * r2;
      v[lane] = e;
      w[0] += e * mu * r1;
      w[1] += e * mu * r2;
    }
  }

  double* SoftRow() {
    if (tracker_.PeriodComplete(softIndex_)) {
      // Rows this period did not reach take the last row's values, so a longer period later finds
      // a recent estimate there.
      for (uint32_t row = softIndex_ + 1; row < NSP_LNC_ROWS; ++row)
        std::copy_n(&soft_[softIndex_ * kLanes], kLanes, &soft_[row * kLanes]);
      softIndex_ = 0;
    } else {
      ++softIndex_;
    }
    return &soft_[(softIndex_ % NSP_LNC_ROWS) * kLanes];
  }

  // The hard template's row follows the loop's phase index: 0..500, row 500 copied on.
  double* HardRow() {
    if (hardPhase_ < 500) {
      ++hardPhase_;
    } else {
      if (hardPhase_ == 500)
        for (int row = 501; row < NSP_LNC_ROWS; ++row) std::copy_n(&hard_[500 * kLanes], kLanes, &hard_[row * kLanes]);
      hardPhase_ = 0;
    }
    return &hard_[hardPhase_ * kLanes];
  }

  void Template(double* v, double* row, double Lane::*control) {
    for (int lane = 0; lane < kLanes; ++lane) {
      const Lane& l = lanes_[lane];
      const double estimate = (1 - l.memory) * v[lane] + l.memory * row[lane];
      row[lane] = estimate;
      v[lane] -= estimate * (l.*control);
    }
  }

  void LineNoise(double* v) {
    double* soft = SoftRow();
    // Taken before the soft template is subtracted, so the tracker still sees the line noise. The
    // soft row above was chosen from the tracker's state before this sample.
    const double r = v[lncRefLane_];
    Template(v, soft, &Lane::soft);
    tracker_.Step(r);
    if (hardLanes_ > 0) Template(v, HardRow(), &Lane::hard);
  }

 public:
  uint32_t lncRefLane_ = 0;

 private:
  std::array<Lane, kLanes> lanes_;
  std::vector<double> soft_, hard_;
  ReferenceTracker tracker_;
  int hardLanes_ = 0;
  uint32_t hardPhase_ = 0;
  uint32_t softIndex_ = 0;
};

}  // namespace ainptest
