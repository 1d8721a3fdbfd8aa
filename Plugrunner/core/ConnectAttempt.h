#pragma once
// One Connect: the library's open of an instance, which waits seconds for an instrument that
// does not answer, runs on a thread of the attempt's own, and the attempt says how it ended.
//
// Cancel may come at any moment of it and never waits. An attempt cancelled before its open
// began opens nothing. While its open runs, a second thread of the attempt closes the
// instance, which ends the open's wait; a close that comes before the library has taken the
// open up finds nothing to end, so that thread closes again until one reaches the open. What
// the open connected all the same is closed before the attempt ends: a cancelled attempt
// leaves the instance closed.
//
// Attempts on one instance take turns: one begins its open only once the one before it has
// ended, so the closes of a cancelled attempt never reach the next one's open.
//
//   ConnectAttempt attempt(instance, [](qzSdkResult opened) { ... post it to the window ... });
//   attempt.Start();
//   attempt.Cancel();   // at once; the attempt ends soon, its instance closed

#include "Plugrunner/sdk/qzsdk.h"
#include "platform/kernel/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace plugrunner {

class ConnectAttempt {
 public:
  // Called once, on the attempt's thread, as the last thing the attempt does: the open's
  // result, or QZSDK_CLOSED when the attempt was cancelled.
  using Ended = std::function<void(qzSdkResult)>;

  ConnectAttempt(uint32_t instance, Ended ended);
  // Cancels the attempt and waits for its threads, which a cancel ends soon.
  ~ConnectAttempt();
  ConnectAttempt(const ConnectAttempt&) = delete;
  ConnectAttempt& operator=(const ConnectAttempt&) = delete;

  // False when the system could not start its threads.
  bool Start();
  // Returns at once. True when the attempt leaves its instance closed; false when it came
  // too late: the open had already answered Result(), and a connection it made is the
  // caller's to close.
  bool Cancel();
  uint32_t Instance() const { return m_instance; }
  // The open's answer, once the attempt has taken it as its result.
  std::optional<qzSdkResult> Result() const;
  // It has done all it does with its instance (a cancelled attempt has closed it, or was
  // cancelled before its open began); its answer may be still on its way.
  bool Done() const { return m_done.load(); }
  // Its threads have returned: destroying it waits for nothing.
  bool Over() const { return !m_opener.Running(); }

 private:
  void Open();
  void CloseWhileOpening();
  // Marks the open as under way; false when the attempt was cancelled first.
  bool BeginOpening();
  // Marks the open as over (answered `opened`, or never to be called); whether the attempt
  // was cancelled before.
  bool EndOpening(std::optional<qzSdkResult> opened);

  const uint32_t m_instance;
  const Ended m_ended;
  mutable std::mutex m_mutex;  // what follows
  std::condition_variable m_changed;
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_done{false};
  bool m_opening = false;   // the library's open has been called and has not returned
  bool m_openOver = false;  // it has returned, or will never be called
  std::optional<qzSdkResult> m_result;
  platform::WorkerThread m_closer;
  platform::WorkerThread m_opener;
};

}  // namespace plugrunner
