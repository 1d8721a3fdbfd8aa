#pragma once
// The oscilloscope's two trace histories with which trace takes samples, the delay of
// one trace against the other and the trigger settings that the armed history carries.

#include "Oscilloscope/engine/CTraceHistory.h"

namespace scope {

class CScopeAcquisition {
 public:
  void EnableTrace(int trace);
  void DisableTrace(int trace);
  void SetTrigger(bool rising, int32_t level, int trace);
  void SetTriggerSource(int trace);
  void SetTriggerEdge(bool rising);
  void SetTriggerLevel(int32_t level);
  void DisarmAll();
  void SetTraceDelay(float ms);
  bool SeekBack(int ticks);
  int64_t HistoryTicks() const;
  void SetStepTicks(float ticks);

  bool Enabled(int trace) const { return enabled_[Index(trace)]; }
  bool AnyEnabled() const { return enabled_[0] || enabled_[1]; }
  float TraceDelay() const { return traceDelay_; }
  bool TriggerOn() const { return triggerOn_; }
  int TriggerTrace() const { return triggerTrace_; }
  bool TriggerRising() const { return triggerRising_; }
  int32_t TriggerLevel() const { return triggerLevel_; }
  CTraceHistory& History(int trace) { return history_[Index(trace)]; }
  const CTraceHistory& History(int trace) const { return history_[Index(trace)]; }
  static constexpr uint32_t kHistorySeconds = CTraceHistory::kSlots / kTicksPerSecond;

 private:
  static int Index(int trace) { return trace == 1 ? 1 : 0; }
  bool enabled_[2] = {false, false};
  float traceDelay_ = 0.0f;
  bool triggerOn_ = false;
  int triggerTrace_ = 0;
  bool triggerRising_ = true;
  int32_t triggerLevel_ = 0;
  CTraceHistory history_[2];
};

}  // namespace scope
