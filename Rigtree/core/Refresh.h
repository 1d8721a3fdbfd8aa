#pragma once
// How the list answers the packets its data thread hands it, and the refresh that a burst
// of configuration reports coalesces into: each report restarts a 200 ms timer, and the
// list refills once when it fires.

#include <cstdint>
#include <functional>

namespace rigtree {

enum class ReportAction : uint8_t {
  None,
  ScheduleRefresh,   // channel and sorting reports
  RefreshNow,        // adaptive, reference-electrode and line-noise filters
  ApplySelection,    // 0x62, 0xE2
  SpikeLength,       // rewrite the Global Settings cells
  FilterReport,      // remember the selected row, then schedule a refresh
};
ReportAction RouteReport(uint16_t type);

constexpr unsigned kRefreshDelayMs = 200;

class RefreshCoalescer {
 public:
  // `startTimer` (re)starts the one-shot timer and says whether it could; `stopTimer`
  // stops it; `refresh` refills the list.
  RefreshCoalescer(std::function<bool()> startTimer, std::function<void()> stopTimer, std::function<void()> refresh);
  void Schedule();
  void TimerFired();
  bool Pending() const { return pending_; }

 private:
  std::function<bool()> start_;
  std::function<void()> stop_;
  std::function<void()> refresh_;
  bool pending_ = false;
};

}  // namespace rigtree
