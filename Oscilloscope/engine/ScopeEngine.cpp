/*
 * Feeds packets into the trace histories, finds trigger crossings and decides when a step of the
 * sweep is drawn. A packet passes through a fixed order: pending clear, hold-off, time base
 * change, countdowns, samples, then drawing. With a trigger mode on, the state goes from Armed, by
 * way of Delaying if there is a wait, to Sweeping, and at the end of the sweep back to Armed, or
 * to Held in Single mode. Samples are kept in acquisition_ and vertices in display_, and the
 * drawing methods carry them from one to the other. Spectra are computed from the same histories
 * and drawn as one full-width sweep.
 */
#include "Oscilloscope/engine/ScopeEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace scope {

namespace {
int Index(int trace) { return trace == 1 ? 1 : 0; }
}  // namespace

ScopeEngine::ScopeEngine(ScopeDisplayModel& display, ScopeEngineSink& sink) : display_(display), sink_(sink) {}

void ScopeEngine::SetTraceSource(int trace, const ScopeTraceSource& source) { sources_[Index(trace)] = source; }

void ScopeEngine::SetGroupTickWeight(int group, int ticks) {
  if (group >= 1 && group <= 7 && ticks > 0) tickWeight_[size_t(group)] = ticks;
}

int ScopeEngine::TickWeight(int group) const {
  // Groups outside 1 to 7 weigh one tick, which also keeps the index within the table and the
  // divisor in DrawSpectra above 0.
  return group >= 1 && group <= 7 ? tickWeight_[size_t(group)] : 1;
}

// Picks the highest group among the shown traces, or 0 when none is shown. Only packets of this
// one group run the countdowns; counting those of both traces' groups would make time pass too
// fast.
int ScopeEngine::ClockGroup() const {
  int group = 0;
  for (const auto& source : sources_)
    if (source.shown) group = std::max<int>(group, source.group);
  return group;
}

// ---- packets ----

void ScopeEngine::ProcessPktGroup(const qzPKT_HEADER* packet, size_t bytes) {
  if (!packet || bytes < sizeof(qzPKT_HEADER) || packet->chid != 0) return;
  // SetTriggerMode only sets the flag when the trigger is turned off; the clearing happens here,
  // on the next packet that passes the check above.
  if (clearRequest_) {
    acquisition_.History(0).Clear();
    acquisition_.History(1).Clear();
    display_.ClearTraces();
    if (mode_ == TriggerMode::Normal || mode_ == TriggerMode::Single) state_ = TriggerState::Armed;
    clearRequest_ = false;
  }
  // While history is shown, packets are dropped, so no new sample moves the stored data under the
  // view.
  if (historyShown_) return;

  const int group = packet->type;
  const int weight = TickWeight(group);
  const bool clock = group == ClockGroup();
  // A hold-off of 90 with a weight of 30 lasts three clock packets: the first two are dropped and
  // the third is processed.
  if (clock && startHoldoff_ > 0) startHoldoff_ -= weight;
  if (startHoldoff_ > 0) return;
  if (rescalePending_) {
    sink_.UpdateTimeBase();
    rescalePending_ = false;
    // A triggered sweep drawn on the old time base would sit under the new labels: it goes,
    // and the next sweep is drawn on the new one (Auto's without waiting out a screen of
    // the old one).
    if (mode_ != TriggerMode::Off && !frequencyMode_) {
      display_.ClearTraces();
      if (state_ != TriggerState::Held) {
        state_ = TriggerState::Armed;
        autoCountdown_ = 0;
      }
    }
  }
  // Runs before the samples are stored. A countdown that expires here seeks back 0, so on a trace
  // without offset this packet's sample is the first of the sweep.
  if (clock) CountDown(weight);

  // Samples: only 16-bit words that the packet carries and the slot holds are read.
  const size_t samplesInPacket = std::min<size_t>(size_t(packet->dlen) * 2, (bytes - sizeof(qzPKT_HEADER)) / 2);
  const auto* payload = reinterpret_cast<const unsigned char*>(packet) + sizeof(qzPKT_HEADER);
  bool matched = false;
  for (int t = 0; t < 2; ++t) {
    const ScopeTraceSource& source = sources_[t];
    // The source's instrument number is one higher than the packet's: packet instrument 0 belongs
    // to source instrument 1. Both traces may match the same packet.
    if (!source.shown || source.group != group || source.instrument != packet->instrument + 1) continue;
    matched = true;
    if (source.position < 0 || size_t(source.position) >= samplesInPacket) continue;
    if (!acquisition_.Enabled(t)) continue;
    int16_t word;
    // Copied byte by byte because the payload need not be aligned for a 16-bit read.
    std::memcpy(&word, payload + 2 * size_t(source.position), sizeof word);
    CTraceHistory& history = acquisition_.History(t);
    if (acquisition_.TriggerOn() && acquisition_.TriggerTrace() == t) {
      // The sample is stored before the crossing is handled, so a seek made there already counts
      // it.
      if (history.AppendAndTest(word)) HandleCrossing();
    } else {
      history.Append(word);
    }
  }
  if (!matched) return;
  if (StepReady()) {
    if (frequencyMode_) {
      sink_.SetStateText("Online");
      sink_.SpectrumStepReady();
    } else if (mode_ == TriggerMode::Off) {
      for (int t = 0; t < 2; ++t)
        if (sources_[t].shown) DrawStep(t);
      display_.Flush();
    } else if (state_ == TriggerState::Sweeping) {
      DrawTimeStep();
    }
  }
  if (!sources_[0].shown && !sources_[1].shown) sink_.SetStateText("Online");
}

void ScopeEngine::CountDown(int weight) {
  // Auto mode starts a sweep on its own when no crossing has come before the countdown runs out. A
  // crossing during the wait takes the state out of Armed and so stops this countdown.
  if (mode_ == TriggerMode::Auto && state_ == TriggerState::Armed) {
    autoCountdown_ -= weight;
    if (autoCountdown_ > 0) {
      sink_.SetStateText("Hold");
    } else {
      state_ = TriggerState::Sweeping;
      autoCountdown_ = 0;
      acquisition_.SeekBack(0);
    }
  }
  if (mode_ != TriggerMode::Off && state_ == TriggerState::Delaying) {
    delayCountdown_ -= weight;
    if (delayCountdown_ > 0) {
      sink_.SetStateText("Hold");
    } else {
      state_ = TriggerState::Sweeping;
      acquisition_.SeekBack(0);
    }
  }
}

bool ScopeEngine::StepReady() const {
  if (!acquisition_.AnyEnabled()) return false;
  for (int t = 0; t < 2; ++t) {
    if (!acquisition_.Enabled(t)) continue;
    const CTraceHistory& h = acquisition_.History(t);
    // Needs more than the whole samples of a step: at 2.5 samples per step, 2 are too few and 3
    // are enough. Drawable leaves out the offset, and one enabled trace that is short holds back
    // both.
    if (double(h.Drawable()) <= std::trunc(double(h.SamplesPerStep()))) return false;
  }
  return true;
}

void ScopeEngine::DrawTimeStep() {
  BOOL ended = FALSE;
  for (int t = 0; t < 2; ++t)
    if (sources_[t].shown && DrawStep(t)) ended = TRUE;
  // Called even when a trace has already reported the end, since the vertices gathered in this
  // step still have to be queued.
  if (display_.Flush()) ended = TRUE;
  if (!ended) return;
  switch (mode_) {
    case TriggerMode::Single:
      state_ = TriggerState::Held;
      sink_.SetStateText("Hold");
      break;
    case TriggerMode::Normal:
      state_ = TriggerState::Armed;
      break;
    case TriggerMode::Auto:
      // Ten divisions at 30 ticks a millisecond: 5 ms per division gives 1500 ticks, one screen of
      // 50 ms.
      autoCountdown_ = SaturatingInt(double(msPerDivision_) * 300.0);
      state_ = TriggerState::Armed;
      break;
    case TriggerMode::Off:
      break;
  }
}

// ---- trigger crossing ----

void ScopeEngine::HandleCrossing() {
  // Crossings that arrive during a wait or a sweep are ignored, so they can't restart it.
  if (state_ != TriggerState::Armed) return;
  const float d = triggerDelay_;
  const float traceDelay = acquisition_.TraceDelay();
  const int trigger = acquisition_.TriggerTrace();
  const bool correction = acquisition_.Enabled(0) && acquisition_.Enabled(1) && traceDelay != 0.0f;
  // True when the trigger trace is the one that carries the offset: trace 0 for a positive delay,
  // trace 1 for a negative one. Its delay is then added to the trigger delay.
  const bool delayed = correction && ((traceDelay > 0 && trigger == 0) || (traceDelay < 0 && trigger == 1));
  const float absD = std::fabs(d), absT = std::fabs(traceDelay);
  if (d < 0) {
    // A trigger delay of -2 ms with a trace delay of 5 ms leaves a wait of 3 ms. With a trace
    // delay of 1 ms it is a seek back of 1 ms, 30 ticks.
    if (delayed && absT > absD) return Wait(absT - absD);
    const float back = delayed ? absD - absT : absD;
    // If the histories don't reach back far enough, the state stays Armed and the next crossing
    // gets its chance.
    if (acquisition_.SeekBack(SaturatingInt(double(back) * 30.0))) state_ = TriggerState::Sweeping;
    return;
  }
  // A zero wait seeks back 0 also when the correction applies to the other trace, so the
  // sweep always starts at the newest sample.
  Wait(delayed ? d + absT : d);
}

void ScopeEngine::Wait(float ms) {
  if (ms > 0) {
    state_ = TriggerState::Delaying;
    // A wait of 10 ms gives 299 ticks; at 30 ticks a packet, the tenth clock packet ends it.
    delayCountdown_ = SaturatingInt(double(ms) * 30.0 - 1.0);
    return;
  }
  if (acquisition_.SeekBack(0)) state_ = TriggerState::Sweeping;
}

// ---- drawing a step ----

BOOL ScopeEngine::DrawStep(int trace) {
  sink_.SetStateText("Online");
  const CTraceHistory& h = acquisition_.History(trace);
  // Without a trigger the step takes whatever is drawable; a triggered sweep takes exactly one
  // step's worth, so its time scale stays fixed.
  const float n = mode_ == TriggerMode::Off ? float(h.Drawable()) : h.SamplesPerStep();
  const int p = std::max(2, display_.PointsPerStep());
  // With 500 samples over 50 points, each column shows the extremes of 10 samples. With 20 samples
  // over 50 points there are fewer samples than columns, so they are drawn one by one.
  if (n / float(p) >= 1.0f) return DrawColumns(trace, p, n / float(p));
  return DrawSamples(trace, SaturatingInt(n));
}

void ScopeEngine::SetUpSweep(int trace, int columns) {
  CChannelDispData& data = display_.Trace(trace);
  const int p = std::max(2, display_.PointsPerStep());
  data.m_nSweepPixels = p;
  data.m_nSweepSamples = columns;
  // N samples have N - 1 gaps between them: 11 samples over 50 pixels stand 5 pixels apart. One
  // sample has no gap and would divide by 0, so it gets the whole step.
  data.m_fPixelsPerSample = columns == 1 ? float(p) : std::max(1.0f, float(p) / float(columns - 1));
}

BOOL ScopeEngine::DrawColumns(int trace, int columns, float samplesPerColumn) {
  SetUpSweep(trace, columns);
  display_.Trace(trace).BeginVertices(2 * columns);
  CTraceHistory& h = acquisition_.History(trace);
  int32_t high = 0, low = 0;
  for (int c = 1; c <= columns; ++c) {
    // Taking the difference of two running totals keeps rounding errors from adding up: 4 columns
    // of 2.5 samples use 10 samples in all, where 2 for each column would use 8.
    const int k = SaturatingInt(double(c) * samplesPerColumn) - SaturatingInt(double(c - 1) * samplesPerColumn);
    h.ReadMinMax(k, high, low);  // too few unread: the previous column again
    if (BOOL ended = display_.AddColumn(trace, high, low)) return ended;
  }
  return FALSE;
}

BOOL ScopeEngine::DrawSamples(int trace, int samples) {
  // At least two points are drawn, and a sample that can't be read counts as 0.
  const int m = std::max(2, samples);
  SetUpSweep(trace, m);
  display_.Trace(trace).BeginVertices(m);
  CTraceHistory& h = acquisition_.History(trace);
  for (int i = 0; i < m; ++i) {
    int32_t value = 0;
    if (!h.ReadOne(value)) value = 0;
    if (BOOL ended = display_.AddPoint(trace, value)) return ended;
  }
  return FALSE;
}

// Draws one stretch without flushing it, so the vertices stay in the trace's lists until a call
// such as ShowScreen queues them.
void ScopeEngine::DrawHistoryStretch(int trace, int columns) {
  if (columns < 1) return;
  display_.Trace(trace).m_bNoJoin = TRUE;
  const float samples = acquisition_.History(trace).SamplesPerStep();
  const float perColumn = samples / float(columns);
  if (perColumn >= 1.0f) DrawColumns(trace, columns, perColumn);
  else DrawSamples(trace, SaturatingInt(samples));
}

// ---- trigger controls ----

void ScopeEngine::ArmTrigger() {
  const CChannelDispData& data = display_.Trace(triggerSource_);
  // The level is kept in display units and the history compares raw samples: level 50 at 4 digital
  // steps per unit arms at 200.
  const int32_t level = SaturatingInt(double(data.m_nLevel) * data.m_fDigitalPerUnit);
  acquisition_.SetTrigger(triggerRising_, level, triggerSource_);
}

void ScopeEngine::SetTriggerMode(TriggerMode mode) {
  if (mode == TriggerMode::Off) {
    clearRequest_ = true;
    mode_ = mode;
    ShowTrigger(false);
    acquisition_.DisarmAll();
    return;
  }
  sink_.SetStateText("Hold");
  mode_ = mode;
  state_ = TriggerState::Armed;
  // Auto mode leaves the picture standing, as its next sweep comes even without a crossing.
  if (mode == TriggerMode::Normal || mode == TriggerMode::Single) display_.ClearTraces();
  ShowTrigger(true);
  ArmTrigger();
}

// The display's trigger line and end-of-sweep request: in time mode both follow the
// trigger; spectra never show the line, and each one ends its sweep.
void ScopeEngine::ShowTrigger(bool on) {
  if (!frequencyMode_) {
    display_.SetTriggerFlags(on ? TRUE : FALSE);
    return;
  }
  display_.SetTriggerFlags(FALSE);
  display_.RequestEndOfSweep();
}

void ScopeEngine::RearmSingle() {
  // Entering the mode again takes the state from Held back to Armed and clears the screen for the
  // next sweep.
  if (mode_ == TriggerMode::Single) SetTriggerMode(TriggerMode::Single);
}

void ScopeEngine::SetTriggerSource(int trace) {
  triggerSource_ = Index(trace);
  // The display goes first because it hands the old trace's level to the new one.
  // UpdateTriggerLevel then reads that level and converts it with the new trace's own scale.
  display_.SetTriggerTrace(triggerSource_);
  acquisition_.SetTriggerSource(triggerSource_);
  UpdateTriggerLevel();
}

void ScopeEngine::SetTriggerEdge(bool rising) {
  triggerRising_ = rising;
  acquisition_.SetTriggerEdge(rising);
}

void ScopeEngine::UpdateTriggerLevel() {
  CChannelDispData& data = display_.Trace(triggerSource_);
  data.RecomputeLevelPixel();
  acquisition_.SetTriggerLevel(SaturatingInt(double(data.m_nLevel) * data.m_fDigitalPerUnit));
}

// ---- spectra ----

void ScopeEngine::DrawSpectra(const std::array<int32_t, kSpectrumBins> spectra[2], uint32_t freqMin, uint32_t freqMax) {
  display_.ClearTraces();
  const int columns = display_.Width();
  bool drawn = false;
  for (int t = 0; t < 2; ++t) {
    if (!sources_[t].shown) continue;
    // The sample rate follows from the tick weight: 30 ticks per sample give 1000 samples a
    // second.
    const uint32_t rate = uint32_t(kTicksPerSecond / TickWeight(sources_[t].group));
    const SpectrumBinRange bins = BinsForWindow(rate, freqMin, freqMax);
    if (bins.last < bins.first || columns < 1) continue;
    CChannelDispData& data = display_.Trace(t);
    data.m_nSweepPixels = data.m_nSweepSamples = columns;
    data.m_fPixelsPerSample = 1.0f;
    data.BeginVertices(2 * columns);
    const int64_t n = bins.last - bins.first + 1;
    for (int c = 0; c < columns; ++c) {
      // Column c shows the bins from c n / C on, at least one of them.
      const int64_t from = bins.first + c * n / columns;
      // With 10 bins on 4 columns the columns take bins 0-1, 2-4, 5-6 and 7-9, so none is left
      // out. With 3 bins on 6 columns each bin is shown twice, because a column never gets an
      // empty range.
      const int64_t to = std::max(from + 1, bins.first + (c + 1) * n / columns);
      const auto first = spectra[t].begin() + from, last = spectra[t].begin() + to;
      const auto [low, high] = std::minmax_element(first, last);
      if (display_.AddColumn(t, *high, *low)) break;
    }
    drawn = true;
  }
  if (drawn) display_.Flush();
}

bool ScopeEngine::ComputeSpectra(const double divisor[2], std::array<int32_t, kSpectrumBins> out[2]) {
  // Moves the read positions of the enabled traces; if one has too little history, the result is
  // false and out is left untouched.
  if (!acquisition_.SeekBack(kPowerBins)) return false;
  std::vector<double> samples[2];
  for (int t = 0; t < 2; ++t) {
    if (!sources_[t].shown || !acquisition_.Enabled(t)) continue;
    samples[t].resize(size_t(kPowerBins));
    const double d = divisor[t] != 0.0 ? divisor[t] : 1.0;
    CTraceHistory& h = acquisition_.History(t);
    for (double& value : samples[t]) {
      int32_t sample = 0;
      if (!h.ReadOne(sample)) sample = 0;
      value = sample / d;
    }
  }
  // A trace that is hidden or disabled has no samples here, and its output array keeps its former
  // contents.
  for (int t = 0; t < 2; ++t)
    if (!samples[t].empty()) TraceSpectrum(samples[t], out[t].data());
  return true;
}

}  // namespace scope
