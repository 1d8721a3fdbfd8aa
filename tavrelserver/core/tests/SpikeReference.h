/*
 * Turns ring-buffer samples into sorted spike packets in two steps that meet in m_asSpikes. Detect
 * smooths the high band into an envelope, runs the lane triggers on a detection tick and writes a
 * record at each waveform's start index; Output later reads the records at an index, copies the
 * waveform that begins there, classifies it and queues the packet. Detect therefore has to pass an
 * index before Output does, and the samples of the whole waveform must be in the ring by then.
 * Only the filter memory belongs to the object; triggers, holds and records are global, so two
 * instances would disturb each other.
 */
#pragma once
// Spike extraction in its plainest form, the measure of the emulator's own stages: lane after
// lane and sample after sample, the envelope with a scalar double-precision filter of its own,
// both trigger tests and the artifact rule, the detection tick with its n-trodes, and the
// output step with refractory time, amplitude rejection and classification. It keeps its
// state where the emulator keeps it (g_mr, g_spikes, the detection records) and calls the
// same alignment, feature spaces, sorter, PCA collection and outputs.

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspMultiRates.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspSortUnits.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spikeref {

class ReferenceExtraction {
 public:
  // The detection step on record `index` (FindSpikes).
  void Detect(uint32_t index) {
    index &= NSP_RING_MASK;
    // One envelope row covers two records, so only even indices advance the filter; calling it for
    // odd ones too would run every row twice.
    if (index % 2) return;
    Envelope(index / 2);
    if (CountDetectionTick()) Tick(index);
    CountThresholdUpdate();
  }

  // The output step on record `index` at sample time `clock` (proc_spikepkts).
  void Output(uint64_t clock, uint32_t index) {
    index &= NSP_RING_MASK;
    NspDetection* records = m_asSpikes[index];
    // Members of an n-trode are left to NTrodeSpikes, which gives them one common unit.
    for (int lane = 0; lane < NSP_LANES; ++lane)
      if (records[lane].flag && NTrodeOfLane(lane) == 0) LaneSpike(clock, index, lane, records[lane]);
    for (int n = 0; n < NSP_NTRODES; ++n) NTrodeSpikes(index, n);
  }

 private:
  // Delay memory of two cascaded second-order sections: s1 and s2 belong to the first, t1 and t2
  // to the second.
  struct Section {
    double s1 = 0, s2 = 0, t1 = 0, t2 = 0;
  };
  struct Detected {
    uint32_t start;
    float x = 0, y = 0, z = 0;
    int16_t unit = 0;
  };
  static constexpr uint32_t kTwoTemplate = 0xF000;
  static constexpr uint32_t kPca = 0x1E0000;

  static uint32_t Length() { return std::min<uint32_t>(nspmem->sysinfo.spikelen, qzMAX_SPIKE_LENGTH); }
  // Negative offsets work because the unsigned sum wraps before the mask is applied: index 2 with
  // offset -10 lands eight records before the end of the ring.
  static uint32_t Ring(uint32_t index, int offset) { return (index + uint32_t(offset)) & NSP_RING_MASK; }
  // Adding NSP_SPLIT_ROWS first keeps the sum from going below zero for a negative row offset,
  // since the modulo would otherwise act on a wrapped 32-bit value.
  static uint32_t Row(uint32_t t, int a) { return (t / 2 + NSP_SPLIT_ROWS + uint32_t(a)) % NSP_SPLIT_ROWS; }
  static bool Automatic(int lane) { return nspmem->chan[lane].spkopts & qzSPKOPT_AUTOTHRESHOLD; }

  // |high band| into the noise energy, then the 1,500 Hz low pass, one lane at a time.
  void Envelope(uint32_t row) {
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      const float a = std::fabs(g_vfSplitRate2High[row % NSP_SPLIT_ROWS][lane]);
      g_mr.noiseEnergy[lane] += a;
      Section& f = sections_[lane];
      const double x = a;
      const double w = x - -1.0485996 * f.s1 - 0.29614034 * f.s2;
      const double y1 = 1.0 * f.s2 + w + 2.0 * f.s1;
      f.s2 = f.s1;
      f.s1 = w;
      const double u = y1 - -1.3209134 * f.t1 - 0.63273877 * f.t2;
      // The factor brings the gain at zero frequency to one: the sections give 4 / 0.24754 =
      // 16.159 and 4 / 0.31183 = 12.828, and 16.159 * 12.828 * 0.004824343 is about 1.
      double y = (1.0 * f.t2 + u + 2.0 * f.t1) * 0.004824343;
      f.t2 = f.t1;
      f.t1 = u;
      // Written as a negated range test so that NaN fails it as well. Clearing the section stops a
      // bad value from circulating in the feedback for good.
      if (!(y <= NSP_FILTER_OUTPUT_LIMIT && y >= -NSP_FILTER_OUTPUT_LIMIT)) f = Section{}, y = 0;
      g_mr.envelope[lane] = float(y);
    }
  }

  // The count stops at zero because Gain marks all manual lanes as forced, even those that never
  // added to it, and each of them calls Lose when its hold ends.
  static void Lose() {
    if (g_mr.activeTriggers) --g_mr.activeTriggers;
  }
  // Counts a lane that has just triggered. Once more than maxSimulChans are active, the event is
  // taken as an artifact and every lane is held: 8 ticks for automatic lanes, 48 samples for
  // manual ones, which is the same span at six samples a tick. Longer holds already running are
  // kept.
  static void Gain() {
    if (++g_mr.activeTriggers <= g_mr.artifReject.maxSimulChans) return;
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      NspTrigger& t = g_mr.trigger[lane];
      if (Automatic(lane)) {
        t.hold = std::max(t.hold, 8u);
      } else {
        t.hold = std::max(t.hold, 48u);
        t.state = (t.state & ~NSP_MAN_ARMED) | NSP_MAN_FORCED;
      }
    }
    const uint64_t clock = nspmem->clock;
    // Limits the log to one message per 3000 clock counts; the flag lets the first one through
    // whatever the clock reads.
    if (g_mr.artifactLogged && clock - g_mr.lastArtifactLog < 3000) return;
    g_mr.artifactLogged = true;
    g_mr.lastArtifactLog = clock;
    char text[128];
    snprintf(text, sizeof text, "Artifact rejected. Simultaneous channels: %u", g_mr.activeTriggers);
    qzPKT_LOG log;
    NspFillLogPacket(&log, 0, text);
    QueueTesPkt(&log.header);
  }
  // Lowers the re-trigger level after a peak to just above the valley. With base 10 and tolerance
  // 2, a valley of 7 gives alpha 9, while a valley of 4 is under half the base and restores alpha
  // to 10.
  static void Trough(NspTrigger& t, float v) {
    if (v > 0.5f * t.base) {
      t.trough = v;
      t.alpha = v + t.tolerance;
    } else {
      t.trough = NSP_NO_TROUGH;
      t.alpha = t.base;
    }
  }
  // Level the envelope must fall below to end a peak, never under half the base: with base 10 and
  // tolerance 2, a peak of 12 gives 10 and a peak of 6 gives 5.
  static float Beta(const NspTrigger& t, float v) { return std::max(v - t.tolerance, 0.5f * t.base); }

  // Fires when the envelope falls back below beta, not when it rises, but reports the index
  // stamped at the rise. A new maximum drags beta up with it. Hold is counted in ticks here, and
  // the early returns have already taken their one count.
  static bool AutomaticTest(int lane, uint32_t* index) {
    NspTrigger& t = g_mr.trigger[lane];
    const float v = g_mr.envelope[lane];
    bool fired = false;
    if (t.state != 0) {
      if (v < t.beta) {
        t.state = 0;
        Lose();
        Trough(t, v);
        // A hold that Gain set during the peak swallows the detection, which is how an artifact
        // cancels peaks already in progress.
        if (t.hold > 0) {
          --t.hold;
          return false;
        }
        *index = t.stamp;
        // A peak above twice the base blocks new rises for the refractory time, converted from
        // samples to ticks: a refractoryCount of 30 gives 5, and the decrement below uses one at
        // once.
        if (t.peak > 2 * t.base) t.hold = g_mr.artifReject.refractoryCount / 6;
        fired = true;
      } else if (v > t.peak) {
        t.peak = v;
        t.beta = Beta(t, v);
      }
    } else if (v > t.alpha) {
      if (t.hold > 0) {
        --t.hold;
        return false;
      }
      t.state = 1;
      t.peak = v;
      t.beta = Beta(t, v);
      Gain();
      t.stamp = *index;
    } else if (v < t.trough) {
      Trough(t, v);
    }
    if (t.hold) --t.hold;
    return fired;
  }

  // Tests the six samples of one tick against a fixed threshold, counting hold in samples. A
  // crossing starts a hold of spikelen and fires only when that has run out: with spikelen 48, a
  // crossing at record r fires at r + 48. The lane must then return across the threshold before it
  // can trigger again.
  static bool ManualTest(int lane, uint32_t* index) {
    NspTrigger& t = g_mr.trigger[lane];
    const int32_t threshold = nspmem->chan[lane].spkthrlevel;
    const uint32_t first = *index;
    bool fired = false;
    for (uint32_t k = 0; k < 6; ++k) {
      if (t.hold > 0) {
        --t.hold;
        continue;
      }
      // Forced is tested before ready, so a crossing caught in an artifact is dropped without
      // firing. This must come before the sample test, which may overwrite the stamp.
      if (t.state & NSP_MAN_FORCED) {
        Lose();
      } else if (t.state & NSP_MAN_READY) {
        *index = t.stamp;
        Lose();
        fired = true;
      }
      t.state &= ~(NSP_MAN_READY | NSP_MAN_FORCED);
      const uint32_t record = (first + k) & NSP_RING_MASK;
      const int32_t s = nspmem->records[record].filtered[lane].spike;
      const bool crossed = threshold >= 0 ? s >= threshold : s < threshold;
      if (!crossed) {
        t.state = (t.state & ~(NSP_MAN_CROSSED | NSP_MAN_READY | NSP_MAN_FORCED)) | NSP_MAN_ARMED;
        // The stamp follows the last sample that had not crossed, so a detection points to the
        // record just before the crossing.
        t.stamp = record;
      } else if (!(t.state & NSP_MAN_CROSSED) && (t.state & NSP_MAN_ARMED)) {
        t.state |= NSP_MAN_CROSSED;
        t.hold = nspmem->sysinfo.spikelen;
        Gain();
        // Gain may just have declared an artifact and forced this very lane; it must not become
        // ready then.
        if (!(t.state & NSP_MAN_FORCED)) t.state |= NSP_MAN_READY;
      }
      if (t.hold) --t.hold;
    }
    return fired;
  }

  // Finds the waveform start and the sorting features for a trigger at record t. The offset a
  // counts rows of two records, hence the doubling for d.start and the halving of the pretrigger.
  static Detected Extract(int lane, uint32_t t) {
    const uint32_t options = nspmem->chan[lane].spkopts;
    Detected d;
    int a = 0;
    if (options & qzSPKOPT_AUTOTHRESHOLD) {
      a = AlignSpike(t / 2, lane, false);
      d.start = Ring(t, 2 * a);
    } else {
      const uint32_t pretrigger = nspmem->sysinfo.spikepre;
      a = -int(pretrigger / 2);
      d.start = Ring(t, -int(pretrigger));
    }
    bool featured = false;
    if (options & kTwoTemplate) {
      ComputeFeatureSpace(Row(t, a), lane, &d.x, &d.y);
      const float value = nspmem->records[Ring(d.start, 2)].filtered[lane].spike;
      float vote = std::fabs(value) > 3.5f * CurrentBaseEnvelopeThreshold(lane) ? 1.0f : -1.0f;
      d.unit = int16_t(AnalyzeClustersAndSort(d.x, d.y, &vote, lane));
      // The sorter receives the vote by pointer, so it is read again here. If still positive,
      // start and features are taken anew from the other alignment, while the unit stays as
      // sorted.
      if (vote > 0 && (options & qzSPKOPT_AUTOTHRESHOLD)) {
        const int trough = AlignSpike(t / 2, lane, true);
        d.start = Ring(t, 2 * trough);
        ComputeFeatureSpace(Row(t, trough), lane, &d.x, &d.y);
      }
      d.z = 0;
      featured = true;
    } else if ((options & kPca) && nspmem->preview[lane].pcaBasisValid) {
      ComputePCASpace(d.start, lane, &d.x, &d.y, &d.z);
      featured = true;
    }
    // Without computed features x, y and z are just zeros, so the noise boundary is tested only
    // when they were filled in; 255 replaces any sorted unit.
    if (featured && CheckNoiseBoundary3D(lane, d.x, d.y, d.z)) d.unit = 255;
    return d;
  }

  static void Write(uint32_t start, int lane, const Detected& d) {
    m_asSpikes[start & NSP_RING_MASK][lane] = NspDetection{1, d.unit, d.x, d.y, d.z};
  }

  // Continuous data only: the golden run plays no event file.
  static void Tick(uint32_t index) {
    uint32_t flag[NSP_NTRODES], start[NSP_NTRODES];
    std::fill(std::begin(flag), std::end(flag), 0xFFFFFFFFu);
    memcpy(nspmem->envelope, g_mr.envelope, sizeof nspmem->envelope);
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      const uint32_t ntrode = NTrodeOfLane(lane);
      // N-trode members are tested even with extraction switched off, because one of them can
      // trigger the whole group.
      if (!(nspmem->chan[lane].spkopts & qzSPKOPT_EXTRACT) && ntrode == 0) continue;
      uint32_t t = index;
      bool fired;
      if (Automatic(lane)) {
        fired = AutomaticTest(lane, &t);
      } else {
        // Manual lanes look spikepre records ahead, and Extract steps back by the same amount from
        // the stamp.
        t = Ring(index, int(nspmem->sysinfo.spikepre));
        fired = ManualTest(lane, &t);
      }
      if (!fired) continue;
      const Detected d = Extract(lane, t);
      const uint32_t state = nspmem->preview[lane].pcaState;
      if (m_pktSSStatistics.waveSampleSize == 0 ? state != 2 : state != 1) addToWCM(d.start, lane);
      if (ntrode != 0)
        flag[ntrode - 1] = 0, start[ntrode - 1] = d.start;
      else
        Write(d.start, lane, d);
    }
    const int16_t length = int16_t(Length());
    for (int n = 0; n < NSP_NTRODES; ++n) {
      int16_t& hold = g_spikes.ntrodeHold[n];
      // Six samples pass per tick, so a length of 48 blocks the group for the next seven ticks and
      // frees it on the eighth.
      if (hold > 0) hold = int16_t(hold - 6);
      const qzPKT_NTRODEINFO& ntrode = nspmem->ntrode[n];
      const int members = std::min<int>(ntrode.site, qzMAX_NTRODE_SITES);
      if (hold > 0 || members == 0 || flag[n] != 0) continue;
      hold = length;
      for (int k = 0; k < members; ++k) {
        const int lane = ntrode.chan[k];
        if (lane >= NSP_LANES) continue;
        Detected d;
        ComputeNTrodeSpace(start[n], lane, &d.x, &d.y, &d.z);
        Write(start[n], lane, d);
      }
    }
  }

  static void Begin(qzPKT_SPIKE* spike, int lane, uint32_t length) {
    memset(spike, 0, sizeof *spike);
    spike->header.time = nspmem->clock;
    spike->header.instrument = NspInstrumentByte();
    spike->header.chid = uint16_t(lane + 1);
    spike->header.dlen = qzSpikeDlen(length);
    // Peak and valley start at opposite extremes so that the first sample sets both.
    spike->nPeak = -32768;
    spike->nValley = 32767;
  }

  // Returns false at the first sample outside the limits, leaving the packet partly filled. Limits
  // are scaled from analog to digital units: amplrejpos 500 with digmax 32767 and anamax 8191
  // gives 2000. A zero analog range leaves that side open.
  static bool Copy(qzPKT_SPIKE* spike, int lane, uint32_t start, uint32_t length, bool reject) {
    const qzPKT_CHANINFO& chan = nspmem->chan[lane];
    int64_t above = INT64_MAX, below = INT64_MIN;
    if (reject && chan.scalin.anamax != 0) above = int64_t(chan.amplrejpos) * chan.scalin.digmax / chan.scalin.anamax;
    if (reject && chan.scalin.anamin != 0) below = int64_t(chan.amplrejneg) * chan.scalin.digmin / chan.scalin.anamin;
    for (uint32_t k = 0; k < length; ++k) {
      const int16_t value = nspmem->records[(start + k) & NSP_RING_MASK].filtered[lane].spike;
      if (value > above || value < below) return false;
      spike->wave[k] = value;
      spike->nPeak = std::max(spike->nPeak, value);
      spike->nValley = std::min(spike->nValley, value);
    }
    return true;
  }

  static void Widen(int lane, const qzPKT_SPIKE& spike) {
    if (nspmem->previewCountdown[lane] == 0) return;
    qzPKT_PREVIEW& preview = nspmem->preview[lane];
    preview.spikeMin = std::min(preview.spikeMin, spike.nValley);
    preview.spikeMax = std::max(preview.spikeMax, spike.nPeak);
  }

  static bool Sorted(int unit) { return unit >= 1 && unit <= int(qzMAX_UNITS); }
  // nOverride is zero-based: 2 maps to unit 3, and a value outside the unit range keeps the unit.
  static int Mapped(const qzMANUALUNITMAPPING& mapping, int unit) {
    return Sorted(mapping.nOverride + 1) ? mapping.nOverride + 1 : unit;
  }

  // Manual boundaries take precedence over the sorter. A sorted unit that has a valid boundary is
  // reset to 0 and must earn its number by lying inside; a boundary hit also replaces 255.
  // Counting down lets the lowest matching unit win.
  static int Classify(int lane, const NspDetection& d, const qzPKT_SPIKE& spike) {
    const qzPKT_CHANINFO& chan = nspmem->chan[lane];
    int unit = d.unit;
    if (Sorted(unit) && chan.unitmapping[unit - 1].valid) unit = 0;
    for (int k = int(qzMAX_UNITS); k >= 1; --k) {
      if (!chan.unitmapping[k - 1].valid) continue;
      bool inside = false;
      if (chan.spkopts & kTwoTemplate)
        inside = isInsidePCAFS(k - 1, lane, d.x, d.y, 0);
      else if ((chan.spkopts & kPca) && nspmem->preview[lane].pcaBasisValid)
        inside = isInsidePCAFS(k - 1, lane, d.x, d.y, d.z);
      else if (chan.spkopts & qzSPKOPT_SORT_HOOPS)
        inside = isInsideHoopsFS(k - 1, lane, spike);
      if (inside) unit = k;
    }
    return Sorted(unit) ? Mapped(chan.unitmapping[unit - 1], unit) : unit;
  }

  static void Finish(qzPKT_SPIKE* spike, int lane, int unit, const NspDetection& d) {
    // The mask has 32 bits, so unit 255 shares bit 31.
    nspmem->preview[lane].unitMask |= 1u << (uint32_t(unit) & 31);
    spike->header.type = uint16_t(unit);
    spike->fPattern[0] = d.x;
    spike->fPattern[1] = d.y;
    spike->fPattern[2] = d.z;
    QueueTesPkt(&spike->header);
    PluginProcessSpike(&spike->header);
  }

  static void LaneSpike(uint64_t clock, uint32_t index, int lane, NspDetection& d) {
    uint64_t& last = g_spikes.lastSpike[lane];
    const uint64_t previous = last;
    // Updated before the refractory test, so dropped detections extend the dead time: with a count
    // of 30 and spikes at 100, 120 and 145, the last two are both dropped.
    last = clock;
    if (clock > previous && clock - previous < g_mr.artifReject.refractoryCount) return;
    const uint32_t length = Length();
    qzPKT_SPIKE spike;
    Begin(&spike, lane, length);
    d.flag = 0;
    if (!Copy(&spike, lane, index, length, nspmem->chan[lane].spkopts & qzSPKOPT_AMPLREJ)) return;
    Widen(lane, spike);
    const int unit = TavrelSortEnabled() ? Classify(lane, d, spike) : d.unit;
    Finish(&spike, lane, unit, d);
    TransportSpike(clock, &spike.header);
    ProcessDigitalOutputSpike(index, lane, unit);
    ProcessDigitalOutSpikeUnit(lane, unit);
    ProcessAnalogOutSpike(lane, unit);
  }

  static void NTrodeSpikes(uint32_t index, int n) {
    const qzPKT_NTRODEINFO& ntrode = nspmem->ntrode[n];
    const int members = std::min<int>(ntrode.site, qzMAX_NTRODE_SITES);
    NspDetection* records = m_asSpikes[index];
    if (members == 0 || ntrode.chan[0] >= NSP_LANES) return;
    int found = -1;
    // The unit is sought once, before the loop below clears the flags, and only if the first
    // member has a record. With no match the members go out as unit 0.
    if (records[ntrode.chan[0]].flag)
      for (int k = 0; k < int(qzMAX_UNITS) && found < 0; ++k)
        if (isInsideNtrodeFS(k, n, records)) found = k;
    for (int m = 0; m < members; ++m) {
      const int lane = ntrode.chan[m];
      if (lane >= NSP_LANES || !records[lane].flag) continue;
      NspDetection& d = records[lane];
      qzPKT_SPIKE spike;
      Begin(&spike, lane, Length());
      Copy(&spike, lane, index, Length(), false);
      Widen(lane, spike);
      int unit = 0;
      if (found >= 0) {
        const qzMANUALUNITMAPPING& mapping = nspmem->chan[lane].unitmapping[found];
        unit = mapping.valid ? Mapped(mapping, found + 1) : found + 1;
      }
      Finish(&spike, lane, unit, d);
      ProcessDigitalOutputSpike(index, lane, unit);
      d.flag = 0;
    }
  }

  // Must persist between calls, as each envelope value depends on the rows before it.
  Section sections_[NSP_LANES];
};

}  // namespace spikeref
