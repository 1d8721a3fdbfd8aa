#include "NexoraSim/engine/PumpThread.h"

#include "NexoraSim/engine/Pump.h"
#include "platform/kernel/Log.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>

namespace nexora {

bool PumpThread::Start(unsigned settleMs) {
  if (m_timer.running()) return false;
  // The wait is the pump thread's: the caller's event loop goes on showing the window.
  m_firstTickNs = m_clock.now() + int64_t(settleMs) * 1000000;
  m_prioritySet = false;
  return m_timer.StartCounted(kPeriodMs, [this](uint64_t periods) { TickOnThread(periods); });
}

void PumpThread::Stop() { m_timer.Stop(); }

void PumpThread::TickOnThread(uint64_t periods) {
  if (m_clock.now() < m_firstTickNs) return;
  if (!m_prioritySet) {
    // Real-time priority only when the system allows it; otherwise the thread stays normal.
    m_prioritySet = true;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  }
  const uint64_t ticks = std::min(periods, kMaxTicksPerWake);
  if (periods > ticks)
    platform::LogWarning("Nexora", "the packet pump woke %llu ms late: %llu ticks lost, the simulated clock is behind",
                         static_cast<unsigned long long>((periods - 1) * kPeriodMs),
                         static_cast<unsigned long long>(periods - ticks));
  for (uint64_t k = 0; k < ticks; ++k) m_pump.Tick();
}

}  // namespace nexora
