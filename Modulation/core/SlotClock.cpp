/*
 * Turns heartbeats into steps that tell the caller what to do; no spikes are held here. A
 * heartbeat passes the instrument filter before it reaches the countdown, so a foreign one leaves
 * the count alone. The clock does not change state by itself: after a step with startRunning the
 * caller has to call EnterRunning.
 */
#include "Modulation/core/SlotClock.h"

namespace modulation {

void SlotClock::SetTiming(const SlotTiming& timing) {
  timing_ = timing;
  countdown_ = timing.heartbeatsPerSlot;
}

void SlotClock::EnterWaiting() {
  waitedSlots_ = 0;
  instrument_ = -1;
}

// The waiting state filled ring slots 0 to 2; the first running slot is slot 3, so the
// first sample covers exactly the four slots counted.
void SlotClock::EnterRunning() {
  currentSlot_ = kWaitingSlots;
  refreshCountdown_ = timing_.slotsPerRefresh;
  instrument_ = -1;
  firstBoundary_ = true;
}

bool SlotClock::Accepts(uint8_t instrument) {
  if (instrument_ < 0) instrument_ = instrument;
  return instrument == instrument_;
}

bool SlotClock::Boundary() {
  if (countdown_-- != 1) return false;
  countdown_ = timing_.heartbeatsPerSlot;
  return true;
}

std::optional<int> SlotClock::WaitingSpikeSlot() const {
  if (waitedSlots_ == 0) return std::nullopt;
  return waitedSlots_ - 1;
}

SlotStep SlotClock::WaitingHeartbeat(uint8_t instrument) {
  SlotStep step;
  if (!Accepts(instrument) || !Boundary()) return step;
  step.boundary = true;
  // Compares the count before the increment: successive boundaries see 0, 1, 2 and 3, so the
  // fourth starts the run.
  step.startRunning = waitedSlots_++ == kWaitingSlots;
  return step;
}

SlotStep SlotClock::RunningHeartbeat(uint8_t instrument, bool autoPause, uint32_t pauseSeconds) {
  SlotStep step;
  if (!Accepts(instrument) || !Boundary()) return step;
  step.boundary = true;
  if (refreshCountdown_-- == 1) {
    refreshCountdown_ = timing_.slotsPerRefresh;
    step.refresh = true;
  }
  currentSlot_ = (currentSlot_ + 1) % kRingSlots;
  step.slot = currentSlot_;
  // The first boundary counts as zero elapsed slots, so with 50 ms slots the 21st boundary reaches
  // one second.
  if (firstBoundary_) {
    firstBoundary_ = false;
    slotCount_ = 0;
  } else {
    ++slotCount_;
  }
  // Seconds of slots, whatever their length.
  seconds_ = int(int64_t(slotCount_) * timing_.slotMs / 1000);
  if (autoPause && int64_t(seconds_) >= int64_t(pauseSeconds)) {
    step.pause = true;
    return step;
  }
  if (!step.refresh) return step;
  step.showCounter = true;
  // Below the pause limit here, so the seconds left end at 0: 60 s with 1 s run shows 58.
  if (autoPause)
    step.counter = int(int64_t(pauseSeconds) - seconds_ - 1);
  else
    step.counter = seconds_ < kMinutesFromSeconds ? seconds_ + 1 : seconds_ / 60;
  step.minutesLabel = seconds_ >= kMinutesFromSeconds;
  return step;
}

}  // namespace modulation
