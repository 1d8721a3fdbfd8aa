// Rate timers on the monotonic counter, and the seam that lets tests drive the counter.

#include "tavrelserver/host/rateTimer.h"

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/host/os/osUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Ring fills (records between the release and write indices) that pace a live link.
constexpr uint32_t kFillUnpacedWarning = 8000;
// TimerFineTune tests these from the top down; a fill of 2000 through 4000 leaves the spacing
// alone.
constexpr uint32_t kFillUnpaced = 7101;
constexpr uint32_t kFillMuchFaster = 5000;
constexpr uint32_t kFillFaster = 4000;
constexpr uint32_t kFillSlower = 2000;

const TimerClock kSystemClock = {UtilHiResGetTicks, 0.0, UtilSleep};
const TimerClock* m_clock = &kSystemClock;
double m_fClockFreq = 0.0;

}  // namespace

// The pointer is kept, so the clock must outlive its use. Clearing the frequency makes the next
// TimerTune read it again; timers tuned earlier keep their old spacing until then.
void TimerUseClock(const TimerClock* clock) {
  m_clock = clock ? clock : &kSystemClock;
  m_fClockFreq = 0.0;
}

uint64_t TimerReadCounter() { return m_clock->ticks(); }

void TimerSleep(uint32_t milliseconds) { m_clock->sleep(milliseconds); }

void TimerTune(RateTimer* timer) {
  // A clock frequency of 0, as in the system clock, means asking the operating-system layer.
  if (!(m_fClockFreq > 0)) m_fClockFreq = m_clock->frequency > 0 ? m_clock->frequency : UtilHiResGetFreq();
  timer->nominalTicksPerEvent = m_fClockFreq / timer->rate;
  // At 1e9 ticks per second, rate 30000 and speed 2, the spacing is about 16667 ticks against a
  // nominal 33333.
  timer->ticksPerEvent = timer->speed == 0 ? 0.0 : m_fClockFreq / (timer->speed * timer->rate);
}

void TimerStart(RateTimer* timer, uint64_t now) {
  timer->start = now ? now : TimerReadCounter();
  timer->eventsDone = 0;
  timer->eventsDue = 0;
}

int TimerTick(RateTimer* timer, uint64_t now) {
  // Events already due are handed out one per call without reading the counter again.
  const bool backlog = now == 0 && timer->eventsDone < timer->eventsDue;
  if (!backlog) {
    if (now == 0) now = TimerReadCounter();
    // A time before the start counts as zero, since the unsigned difference would wrap.
    const uint64_t elapsedTicks = now > timer->start ? now - timer->start : 0;
    // Counted from the start each time, so rounding does not add up: 110000 ticks at a spacing of
    // 33333.3 make 3 events due.
    if (timer->ticksPerEvent > 0) timer->eventsDue = uint64_t(std::floor(double(elapsedTicks) / timer->ticksPerEvent));
    else timer->eventsDue = timer->eventsDone + 1;
    if (timer->eventsDone >= timer->eventsDue) return 0;
  }
  ++timer->eventsDone;
  timer->elapsed = double(timer->eventsDone) / timer->rate;
  return 1;
}

double TimerElapsed(const RateTimer* timer) { return timer->elapsed; }

uint64_t TimerNsUntilDue(const RateTimer* timer, uint32_t events) {
  if (!(timer->ticksPerEvent > 0) || !(m_fClockFreq > 0) || timer->eventsDone < timer->eventsDue) return 0;
  const double dueAt = double(timer->start) + double(timer->eventsDone + events) * timer->ticksPerEvent;
  const double now = double(TimerReadCounter());
  return dueAt > now ? uint64_t((dueAt - now) * 1e9 / m_fClockFreq) : 0;
}

void TimerElapsedParts(const RateTimer* timer, uint32_t* seconds, uint32_t* microseconds) {
  // Integer division keeps this exact: 45000 events at rate 30000 give 1 second and 500000
  // microseconds.
  const uint64_t done = timer->eventsDone;
  *seconds = uint32_t(done / timer->rate);
  *microseconds = uint32_t((done % timer->rate) * 1000000u / timer->rate);
}

void TimerFineTune(RateTimer* timer) {
  if (nspmem->sysinfo.runlevel == NSP_RUNLEVEL_STANDBY) return;
  const uint32_t fill = NspRingDistance(NspLoadOutputIndex(), NspLoadWriteIndex());
  double ticks = timer->ticksPerEvent;
  if (fill > kFillUnpacedWarning) {
    printf("\nDevice buffer is very low; possible data loss!\n"
           "It is recommended to decrease the load and restart the application.\n");
    ticks = 0;
  } else if (fill >= kFillUnpaced) {
    ticks = 0;
  } else if (fill > kFillMuchFaster) {
    ticks *= 0.9;
  } else if (fill > kFillFaster) {
    ticks *= 0.95;
  } else if (fill < kFillSlower) {
    // Roughly undoes one 0.95 step, as 0.95 * 1.053 is 1.00035.
    ticks *= 1.053;
  }
  // The cap keeps a draining ring from slowing the timer below real time.
  timer->ticksPerEvent = std::min(ticks, timer->nominalTicksPerEvent);
}
