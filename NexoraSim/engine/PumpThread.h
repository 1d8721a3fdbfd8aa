#pragma once
// Runs a pump every 10 ms on a thread of its own, on absolute deadlines, with real-time
// priority where the system grants it. A wake-up that comes late runs the ticks it
// missed at once, so the simulated clock and the samples keep up with real time; a
// stall longer than a burst may make up is logged, and the ticks beyond it are lost.

#include "platform/kernel/PeriodicTimer.h"

#include <cstdint>

namespace nexora {

class Pump;

class PumpThread {
 public:
  static constexpr unsigned kPeriodMs = 10;
  // The most ticks one wake-up runs: 100 ms of missed time.
  static constexpr uint64_t kMaxTicksPerWake = 10;

  explicit PumpThread(Pump& pump, platform::TimerClock clock = platform::MonotonicTimerClock())
      : m_pump(pump), m_clock(clock), m_timer(std::move(clock)) {}
  ~PumpThread() { Stop(); }
  PumpThread(const PumpThread&) = delete;
  PumpThread& operator=(const PumpThread&) = delete;

  // `settleMs`: how long the first tick waits, for the window to finish showing; Start
  // itself returns at once. False when the thread could not be started.
  bool Start(unsigned settleMs = 250);
  void Stop();
  bool Running() const { return m_timer.running(); }

 private:
  void TickOnThread(uint64_t periods);

  Pump& m_pump;
  const platform::TimerClock m_clock;
  platform::PeriodicTimer m_timer;
  int64_t m_firstTickNs = 0;  // written before the thread starts
  bool m_prioritySet = false;
};

}  // namespace nexora
