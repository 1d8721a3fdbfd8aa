/*
 * Keeps two sample histories in step and decides which of them tests for the trigger. The trigger
 * settings are held here and copied into the history that is armed, while the other one is
 * disarmed. Edge and level changes have no effect until SetTrigger has turned the trigger on. A
 * trace delay becomes an offset on one history, so a seek places that trace further back than the
 * other.
 */
#include "Oscilloscope/engine/CScopeAcquisition.h"

#include <algorithm>

namespace scope {

void CScopeAcquisition::EnableTrace(int trace) { enabled_[Index(trace)] = true; }

void CScopeAcquisition::DisableTrace(int trace) {
  enabled_[Index(trace)] = false;
  History(trace).Clear();
  History(1 - Index(trace)).SetOffsetMs(0.0f);
  traceDelay_ = 0.0f;
}

void CScopeAcquisition::SetTrigger(bool rising, int32_t level, int trace) {
  if (!Enabled(trace)) return;
  triggerOn_ = true;
  SetTriggerSource(trace);
  triggerRising_ = rising;
  triggerLevel_ = level;
  // SetTriggerSource leaves a history that is already armed as it was, so the new edge and level
  // have to be written here as well.
  History(trace).SetEdge(rising);
  History(trace).SetLevel(level);
}

void CScopeAcquisition::SetTriggerSource(int trace) {
  if (!Enabled(trace)) return;
  triggerTrace_ = Index(trace);
  History(trace).Arm(triggerRising_, triggerLevel_);
  History(1 - triggerTrace_).Disarm();
}

void CScopeAcquisition::SetTriggerEdge(bool rising) {
  if (!triggerOn_) return;
  triggerRising_ = rising;
  History(triggerTrace_).SetEdge(rising);
}

void CScopeAcquisition::SetTriggerLevel(int32_t level) {
  if (!triggerOn_) return;
  triggerLevel_ = level;
  History(triggerTrace_).SetLevel(level);
}

void CScopeAcquisition::DisarmAll() {
  history_[0].Disarm();
  history_[1].Disarm();
  triggerOn_ = false;
}

void CScopeAcquisition::SetTraceDelay(float ms) {
  if (!enabled_[0] || !enabled_[1]) return;
  traceDelay_ = ms;
  // A delay of 5 ms offsets trace 0 by 5 ms and trace 1 by 0; -5 ms swaps the two, so neither
  // offset is negative.
  history_[0].SetOffsetMs(ms > 0 ? ms : 0.0f);
  history_[1].SetOffsetMs(ms < 0 ? -ms : 0.0f);
}

bool CScopeAcquisition::SeekBack(int ticks) {
  if (!AnyEnabled()) return false;
  bool ok = true;
  for (int t = 0; t < 2; ++t)
    if (enabled_[t] && !history_[t].SeekBack(ticks)) ok = false;
  return ok;
}

int64_t CScopeAcquisition::HistoryTicks() const {
  int64_t smallest = -1;
  for (int t = 0; t < 2; ++t) {
    if (!enabled_[t]) continue;
    const CTraceHistory& h = history_[t];
    const int64_t ticks = std::max<int64_t>(0, int64_t(h.Count()) * h.TicksPerSample() - h.Offset());
    smallest = smallest < 0 ? ticks : std::min(smallest, ticks);
  }
  return smallest < 0 ? 0 : smallest;
}

void CScopeAcquisition::SetStepTicks(float ticks) {
  history_[0].SetStepTicks(ticks);
  history_[1].SetStepTicks(ticks);
}

}  // namespace scope
