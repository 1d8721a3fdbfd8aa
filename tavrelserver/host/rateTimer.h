#pragma once
// Rate timers: event clocks paced by the monotonic counter, each yielding at most one event
// per call, so a timer that fell behind catches up one event per call and never skips.
//
// Time is kept as 64-bit counter ticks and 64-bit event counts; the events due and the
// elapsed seconds are computed from them in double precision, so a run of days stays exact
// to the event. The counter, its frequency and sleeping go through one seam (TimerClock)
// that tests replace with a clock of their own.

#include <cstdint>

// The counter the timers read, its ticks per second, and the sleep that lets it advance.
struct TimerClock {
  uint64_t (*ticks)();
  double frequency;
  void (*sleep)(uint32_t milliseconds);
};

// Puts `clock` behind every timer and the device layer; null puts back the monotonic
// counter of the operating-system layer. The frequency is read again at the next tuning.
void TimerUseClock(const TimerClock* clock);
uint64_t TimerReadCounter();
void TimerSleep(uint32_t milliseconds);

struct RateTimer {
  uint32_t rate;                // events per second
  double speed;                 // multiple of real time; 0 = events as fast as asked for
  double ticksPerEvent;         // counter ticks between events at the speed; 0 = not paced
  double nominalTicksPerEvent;  // counter ticks between events at speed 1
  uint64_t start;               // counter value when the timer was started
  double elapsed;               // seconds of timer time: events done / rate
  uint64_t eventsDone;
  uint64_t eventsDue;           // events the counter allowed at the last reading
};

// Computes both tick spacings from the rate and speed (reads the frequency the first time).
void TimerTune(RateTimer* timer);
// Starts counting at `now` (0: the counter's current value); the elapsed time is kept.
void TimerStart(RateTimer* timer, uint64_t now);
// 1 when an event is due at `now` (0: read the counter, unless earlier-due events wait).
int TimerTick(RateTimer* timer, uint64_t now);
double TimerElapsed(const RateTimer* timer);
// Nanoseconds from now until `events` more events than those done are due: 0 when they are
// due already or the timer is not paced.
uint64_t TimerNsUntilDue(const RateTimer* timer, uint32_t events);
// Whole seconds and microseconds of timer time, exactly, from the event count.
void TimerElapsedParts(const RateTimer* timer, uint32_t* seconds, uint32_t* microseconds);
// Paces a live link's sample clock by the fill of the record ring: faster while it fills,
// unpaced when nearly full, never slower than real time.
void TimerFineTune(RateTimer* timer);
