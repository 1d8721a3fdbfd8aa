#include "NexoraSim/engine/PumpThread.h"

#include "NexoraSim/engine/Pump.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace nexora {

bool PumpThread::Start(unsigned settleMs) {
  if (m_timer.running()) return false;
  // The wait is the pump thread's: the caller's event loop goes on showing the window.
  m_firstTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs);
  m_prioritySet = false;
  return m_timer.Start(kPeriodMs, [this] { TickOnThread(); });
}

void PumpThread::Stop() { m_timer.Stop(); }

void PumpThread::TickOnThread() {
  if (std::chrono::steady_clock::now() < m_firstTick) return;
  if (!m_prioritySet) {
    // Real-time priority only when the system allows it; otherwise the thread stays normal.
    m_prioritySet = true;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  }
  m_pump.Tick();
}

}  // namespace nexora
