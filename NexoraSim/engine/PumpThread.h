#pragma once
// Runs a pump every 10 ms on a thread of its own, on absolute deadlines (a late tick is
// skipped, never run in a burst), with real-time priority where the system grants it.

#include "platform/kernel/PeriodicTimer.h"

#include <chrono>

namespace nexora {

class Pump;

class PumpThread {
 public:
  static constexpr unsigned kPeriodMs = 10;

  explicit PumpThread(Pump& pump) : m_pump(pump) {}
  ~PumpThread() { Stop(); }
  PumpThread(const PumpThread&) = delete;
  PumpThread& operator=(const PumpThread&) = delete;

  // `settleMs`: how long the first tick waits, for the window to finish showing; Start
  // itself returns at once. False when the thread could not be started.
  bool Start(unsigned settleMs = 250);
  void Stop();
  bool Running() const { return m_timer.running(); }

 private:
  void TickOnThread();

  Pump& m_pump;
  platform::PeriodicTimer m_timer;
  std::chrono::steady_clock::time_point m_firstTick;  // written before the thread starts
  bool m_prioritySet = false;
};

}  // namespace nexora
