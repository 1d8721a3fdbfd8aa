#pragma once
// The history of one oscilloscope trace: the last 9,000,000 samples (300 s at 30 kS/s)
// in one ring allocated once, the read position of the sweep, the trace's offset against
// the newest data, and the level-crossing test of an armed trigger.

#include "Oscilloscope/engine/ZeroedSamples.h"

#include <cstddef>
#include <cstdint>

namespace scope {

// Sample-clock ticks per second.
constexpr int kTicksPerSecond = 30000;

class CTraceHistory {
 public:
  static constexpr int32_t kSlots = 9000000;

  CTraceHistory();

  void SetRate(uint32_t rate);
  void SetStepTicks(float ticks);
  void Append(int32_t sample);
  // Appends and reports whether the armed ring's level was crossed by this sample.
  bool AppendAndTest(int32_t sample);
  bool ReadMinMax(int n, int32_t& max, int32_t& min);
  bool ReadOne(int32_t& value);
  bool SeekBack(int ticks);
  void SetOffsetMs(float ms);
  int32_t IndexBack(int32_t n) const;
  void Clear();
  void Arm(bool rising, int32_t level);
  void Disarm() { armed_ = false; }
  void SetLevel(int32_t level);
  void SetEdge(bool rising);

  uint32_t Rate() const { return rate_; }
  float SamplesPerStep() const { return samplesPerStep_; }
  float TicksPerStep() const { return ticksPerStep_; }
  uint32_t TicksPerSample() const { return ticksPerSample_; }
  int32_t WriteIndex() const { return writeIndex_; }
  int32_t ReadIndex() const { return readIndex_; }
  int32_t Count() const { return count_; }
  int32_t Unread() const { return unread_; }
  int32_t Offset() const { return offset_; }
  // Samples beyond the offset that a step may draw (never below 0).
  int32_t Drawable() const { return unread_ > offset_ ? unread_ - offset_ : 0; }
  int32_t Level() const { return level_; }
  bool Armed() const { return armed_; }
  bool Rising() const { return rising_; }
  int32_t SampleAt(int32_t slot) const { return samples_[size_t(slot)]; }

 private:
  static int32_t Next(int32_t slot) { return slot + 1 == kSlots ? 0 : slot + 1; }

  uint32_t rate_ = 30000;
  float samplesPerStep_ = 1.0f;
  float ticksPerStep_ = 1.0f;
  uint32_t ticksPerSample_ = 1;
  int32_t writeIndex_ = 0;
  int32_t readIndex_ = 0;
  int32_t count_ = 0;
  int32_t unread_ = 0;
  int32_t offset_ = 0;
  int32_t level_ = 0;
  bool armed_ = false;
  bool rising_ = true;
  int32_t lastSample_ = 0;
  int32_t lastRead_ = 0;
  bool halfPending_ = false;
  ZeroedSamples samples_;
};

}  // namespace scope
