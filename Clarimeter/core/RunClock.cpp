/*
 * Turns one instrument's heartbeats into ticks, seconds and a pause decision, returned as a
 * ClockStep for the caller to act on.
 */
#include "Clarimeter/core/RunClock.h"

namespace clarimeter {

void RunClock::Enter() {
  countdown_ = kTicksPerSecond;
  firstTick_ = true;
  instrument_ = -1;
}

ClockStep RunClock::OnHeartbeat(uint8_t instrument, bool autoPause, uint32_t pauseSeconds) {
  ClockStep step;
  // The first heartbeat after Enter picks the instrument.
  if (instrument_ < 0) instrument_ = instrument;
  if (instrument != instrument_) return step;  // another instrument's time
  if (divider_-- != 1) return step;
  divider_ = kHeartbeatsPerTick;
  step.tick = true;
  const bool second = countdown_-- == 1;
  if (second) {
    countdown_ = kTicksPerSecond;
    step.updateValues = true;
  }
  // The first tick counts as 0, so with a pause of 60 seconds the 20th tick shows 59, the 1200th
  // shows 0 and the 1201st pauses.
  if (firstTick_) {
    firstTick_ = false;
    tickCount_ = 0;
  } else {
    ++tickCount_;
  }
  seconds_ = tickCount_ / kTicksPerSecond;
  if (autoPause && int64_t(seconds_) >= int64_t(pauseSeconds)) {
    step.pause = true;
    return step;
  }
  if (!second) return step;
  step.showCounter = true;
  if (autoPause)
    step.counter = int(int64_t(pauseSeconds) - seconds_ - 1);
  else
    step.counter = seconds_ < kMinutesFromSeconds ? seconds_ + 1 : seconds_ / 60;
  step.minutesLabel = seconds_ == kMinutesFromSeconds;
  return step;
}

}  // namespace clarimeter
