#pragma once
// The data thread of a client program: it waits for the main program's tick on the
// instance's signal event, in slices of 250 ms, and reports each wait's code:
//   qzRESULT_OK (0)               new packets are in the receive ring
//   qzRESULT_TIMEOUT (11)         a quiet slice; the main program runs
//   qzRESULT_NO_MAIN_PROGRAM (2)  the main program has gone
// Codes 11 and 2 are reported at every wait that ends so; code 0 only while no earlier
// report of new packets is pending. Every report sets the pending mark; the reader
// clears it when it has read (ClearPending), so at most one "new packets" report waits
// at a time however fast the ticks come.
//
// A reader whose window changes less often than the ticks come may ask for a report
// interval: after each report of new packets the thread pauses for it, and the ticks
// that came meanwhile make one report after the pause.
//
// The thread only waits and reports: the reader drains the ring on its own thread (a
// window's, see instlib/app/WindowDataThread.h for the WM_USER form). Stop (also the
// destructor) ends the thread within one slice and joins it.

#include "platform/kernel/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace instlib::client {

class DataThread {
 public:
  // Called on the data thread with the code of a wait; it must not block.
  using Report = std::function<void(int code)>;

  DataThread() = default;
  ~DataThread() { Stop(); }
  DataThread(const DataThread&) = delete;
  DataThread& operator=(const DataThread&) = delete;

  // Starts waiting on `instance` (0 reaches the one instance the process attached).
  // False when it runs already or `report` is empty.
  bool Start(Report report, unsigned instance = 0);
  // Before Start: reports of new packets at most once per `interval` (0: at every tick).
  void SetReportInterval(std::chrono::milliseconds interval) { interval_ = interval; }
  void Stop();
  bool IsRunning() const { return worker_.Joinable(); }

  // The reader has handled a report: the next tick may report new packets again.
  void ClearPending() { pending_.store(false, std::memory_order_release); }
  // Holds back reports of new packets until ClearPending (a reader that is busy
  // elsewhere, such as a notice being shown, skips the backlog afterwards).
  void MarkPending() { pending_.store(true, std::memory_order_release); }

 private:
  void Run();
  void Deliver(int code);

  Report report_;
  unsigned instance_ = 0;
  std::chrono::milliseconds interval_{0};
  std::atomic<bool> pending_{false};
  platform::WorkerThread worker_;
};

}  // namespace instlib::client
