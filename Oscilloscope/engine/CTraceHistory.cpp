/*
 * Stores samples in a ring and hands them back to a reader that may lag behind the writer. Append
 * advances writeIndex_, ReadOne advances readIndex_, and unread_ counts the samples between the
 * two, so code that moves one position must change the count with it. SeekBack and SetOffsetMs
 * place the reader anew, both through IndexBack. SetRate and SetStepTicks each derive
 * samplesPerStep_ from the value the other one set last.
 */
#include "Oscilloscope/engine/CTraceHistory.h"

#include "Oscilloscope/engine/ScopeVertices.h"

#include <algorithm>
#include <cstring>

namespace scope {

CTraceHistory::CTraceHistory() : samples_(size_t(kSlots)) {}

void CTraceHistory::SetRate(uint32_t rate) {
  rate_ = rate;
  switch (rate) {
    case 500: ticksPerSample_ = 60; break;
    case 1000: ticksPerSample_ = 30; break;
    case 2000: ticksPerSample_ = 15; break;
    case 10000: ticksPerSample_ = 3; break;
    case 30000: ticksPerSample_ = 1; break;
    default: break;
  }
  samplesPerStep_ = ticksPerStep_ / float(ticksPerSample_);
}

void CTraceHistory::SetStepTicks(float ticks) {
  ticksPerStep_ = ticks;
  samplesPerStep_ = ticks / float(ticksPerSample_);
}

void CTraceHistory::Append(int32_t sample) {
  if (count_ < kSlots) ++count_;
  // A ring that is wholly unread loses its oldest unread sample: the read position moves
  // on with it, so the position and the unread count keep agreeing.
  if (unread_ >= kSlots && readIndex_ == writeIndex_) readIndex_ = Next(readIndex_);
  samples_[size_t(writeIndex_)] = sample;
  lastSample_ = sample;
  writeIndex_ = Next(writeIndex_);
  if (unread_ < kSlots) ++unread_;
}

bool CTraceHistory::AppendAndTest(int32_t sample) {
  const int32_t previous = lastSample_;
  Append(sample);
  if (!armed_) return false;
  if (previous < level_ && sample < level_) return false;
  // With level 100, going from 99 to 100 is a rising crossing and going from 100 to 99 a falling
  // one, so a sample equal to the level counts as above it.
  if (rising_) return previous < level_ && level_ <= sample;
  return previous >= level_ && level_ > sample;
}

bool CTraceHistory::ReadOne(int32_t& value) {
  // Below one sample per step a stored sample serves two reads; this second one leaves readIndex_
  // and unread_ alone.
  if (halfPending_) {
    halfPending_ = false;
    value = lastRead_ - lastRead_ / 2;
    return true;
  }
  if (readIndex_ < 0 || unread_ <= 0) return false;
  value = lastRead_ = samples_[size_t(readIndex_)];
  readIndex_ = Next(readIndex_);
  --unread_;
  if (samplesPerStep_ < 1.0f) halfPending_ = true;
  return true;
}

bool CTraceHistory::ReadMinMax(int n, int32_t& max, int32_t& min) {
  // On both early returns max and min keep the caller's values, which DrawColumns relies on.
  if (unread_ < n) return false;
  if (n < 1) return true;
  int32_t high = INT32_MIN;
  int32_t low = INT32_MAX;
  for (int i = 0; i < n; ++i) {
    int32_t value = 0;
    if (!ReadOne(value)) value = 0;
    high = std::max(high, value);
    low = std::min(low, value);
  }
  max = high;
  min = low;
  return true;
}

int32_t CTraceHistory::IndexBack(int32_t n) const {
  if (n < 0 || n > count_) return -1;
  int32_t slot = writeIndex_ - n;
  // With writeIndex_ 1 and n 3 the slot is -2 + 9,000,000 = 8,999,998.
  if (slot < 0) slot += kSlots;
  return slot;
}

bool CTraceHistory::SeekBack(int ticks) {
  if (ticks < 0) return false;
  // With offset 10 and 30 ticks per sample, 90 ticks lead to 10 + 3 = 13 samples back.
  const int64_t wanted = int64_t(offset_) + ticks / int64_t(ticksPerSample_);
  if (wanted > count_) return false;
  const int32_t slot = IndexBack(int32_t(wanted));
  if (slot < 0) return false;
  readIndex_ = slot;
  unread_ = int32_t(wanted);
  halfPending_ = false;
  return true;
}

void CTraceHistory::SetOffsetMs(float ms) {
  const int32_t perMs = int32_t(rate_ / 1000);
  const int32_t offset = SaturatingInt(double(perMs) * ms);
  // Swaps the old offset for the new one inside the unread count, so the drawable part stays the
  // same: 500 unread with offset 60 become 590 with offset 150. A result outside the stored
  // samples leaves the old offset in force.
  const int64_t wanted = int64_t(unread_) - offset_ + offset;
  if (wanted < 0 || wanted > count_) return;
  const int32_t slot = IndexBack(int32_t(wanted));
  if (slot < 0) return;
  unread_ = int32_t(wanted);
  offset_ = offset;
  readIndex_ = slot;
}

void CTraceHistory::Clear() {
  writeIndex_ = readIndex_ = count_ = unread_ = 0;
  halfPending_ = false;
  samples_.Clear();
}

void CTraceHistory::Arm(bool rising, int32_t level) {
  if (armed_) return;
  armed_ = true;
  rising_ = rising;
  level_ = level;
}

void CTraceHistory::SetLevel(int32_t level) {
  if (armed_) level_ = level;
}

void CTraceHistory::SetEdge(bool rising) {
  if (armed_) rising_ = rising;
}

}  // namespace scope
