#include "NexoraSim/engine/PumpThread.h"

#include "NexoraSim/engine/Pump.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace nexora {

bool PumpThread::Start(unsigned settleMs) {
  if (m_timer.running()) return false;
  if (settleMs) std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  m_prioritySet = false;
  return m_timer.Start(kPeriodMs, [this] { TickOnThread(); });
}

void PumpThread::Stop() { m_timer.Stop(); }

void PumpThread::TickOnThread() {
  if (!m_prioritySet) {
    // Real-time priority only when the system allows it; otherwise the thread stays normal.
    m_prioritySet = true;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    m_realTime.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0);
  }
  m_pump.Tick();
}

}  // namespace nexora
