#include "Plugrunner/core/ConnectAttempt.h"

#include <chrono>

namespace plugrunner {
namespace {

// Where Connect opens: the library's UDP connection to the processor on this machine.
const qzSdkConnection kWhere{51002, 51001, 0x800000, "", "", 0};
// How soon a close that found the open not yet taken up is made again: the open is taken up
// as soon as its thread runs on, so this only spares the processor while it does not.
constexpr auto kCloseAgain = std::chrono::milliseconds(10);

// Whose turn it is to open each instance.
class Turns {
 public:
  // Waits until no other attempt holds the instance's turn, then takes it; false (and no
  // turn taken) once `givenUp` holds.
  bool Take(uint32_t instance, const std::atomic<bool>& givenUp) {
    if (instance >= QZSDK_INSTANCES) return !givenUp;  // the open refuses it
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_taken[instance] || givenUp; });
    if (givenUp) return false;
    m_taken[instance] = true;
    return true;
  }
  void Give(uint32_t instance) {
    if (instance >= QZSDK_INSTANCES) return;
    {
      std::lock_guard lock(m_mutex);
      m_taken[instance] = false;
    }
    m_changed.notify_all();
  }
  // For a waiter whose `givenUp` now holds: under the lock, so one between its look and its
  // sleep cannot miss it.
  void Wake() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_taken[QZSDK_INSTANCES] = {};
};

Turns& InstanceTurns() {
  static Turns turns;
  return turns;
}

}  // namespace

ConnectAttempt::ConnectAttempt(uint32_t instance, Ended ended) : m_instance(instance), m_ended(std::move(ended)) {}

ConnectAttempt::~ConnectAttempt() {
  Cancel();
  m_opener.Join();
  m_closer.Join();
}

bool ConnectAttempt::Start() {
  if (!m_closer.Start([this] { CloseWhileOpening(); })) return false;
  if (m_opener.Start([this] { Open(); })) return true;
  EndOpening(std::nullopt);
  m_closer.Join();
  return false;
}

bool ConnectAttempt::Cancel() {
  {
    std::lock_guard lock(m_mutex);
    if (m_result) return false;
    m_cancelled = true;
    // An open not yet begun never will be: the attempt is done with its instance now, not
    // only once its thread, which a busy machine may run much later, has seen the cancel.
    if (!m_opening && !m_openOver) m_done = true;
  }
  m_changed.notify_all();
  InstanceTurns().Wake();
  return true;
}

std::optional<qzSdkResult> ConnectAttempt::Result() const {
  std::lock_guard lock(m_mutex);
  return m_result;
}

void ConnectAttempt::Open() {
  qzSdkResult result = QZSDK_CLOSED;
  const bool turn = InstanceTurns().Take(m_instance, m_cancelled);
  if (turn && BeginOpening()) {
    const qzSdkResult opened = qzSdkOpen(m_instance, 0, &kWhere);
    const bool cancelled = EndOpening(opened);
    m_closer.Join();
    if (!cancelled)
      result = opened;
    else if (opened == QZSDK_SUCCESS)
      qzSdkClose(m_instance);  // it answered before a close reached it
  } else {
    EndOpening(std::nullopt);
    m_closer.Join();
  }
  // The closes above come before the next attempt on the instance may open it.
  m_done = true;
  if (turn) InstanceTurns().Give(m_instance);
  m_ended(result);
}

bool ConnectAttempt::BeginOpening() {
  std::lock_guard lock(m_mutex);
  if (m_cancelled) return false;
  m_opening = true;
  return true;
}

bool ConnectAttempt::EndOpening(std::optional<qzSdkResult> opened) {
  bool cancelled = false;
  {
    std::lock_guard lock(m_mutex);
    m_opening = false;
    m_openOver = true;
    cancelled = m_cancelled;
    if (opened && !cancelled) m_result = opened;
  }
  m_changed.notify_all();
  return cancelled;
}

// The closer: once the attempt is cancelled while its open runs, closes the instance until a
// close has reached the open or the open has returned by itself.
void ConnectAttempt::CloseWhileOpening() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_cancelled || m_openOver; });
  while (m_cancelled && m_opening) {
    lock.unlock();
    const qzSdkResult closed = qzSdkClose(m_instance);
    lock.lock();
    if (closed == QZSDK_SUCCESS) return;
    m_changed.wait_for(lock, kCloseAgain, [this] { return !m_opening; });
  }
}

}  // namespace plugrunner
