/*
 * Maps a report type to the list's reaction, and lets a burst of reports share one refill by
 * restarting a timer through callbacks given to the constructor.
 */
#include "Rigtree/core/Refresh.h"

namespace rigtree {

ReportAction RouteReport(uint16_t type) {
  switch (type) {
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45:
    case 0x47: case 0x48: case 0x49: case 0x4B: case 0x4D: case 0x4E:
    case 0x52: case 0x53: case 0x54: case 0x55: return ReportAction::ScheduleRefresh;
    case 0x62: case 0xE2: return ReportAction::ApplySelection;
    case 0x25: case 0x26: case 0x28: return ReportAction::RefreshNow;
    case 0x11: return ReportAction::SpikeLength;
    case 0x23: return ReportAction::FilterReport;
    default: return ReportAction::None;
  }
}

RefreshCoalescer::RefreshCoalescer(std::function<bool()> startTimer, std::function<void()> stopTimer,
                                   std::function<void()> refresh)
    : start_(std::move(startTimer)), stop_(std::move(stopTimer)), refresh_(std::move(refresh)) {}

void RefreshCoalescer::Schedule() {
  stop_();
  pending_ = start_();
  // Without a timer the refill runs at once, so a failed start costs the coalescing but not the
  // refresh.
  if (!pending_) refresh_();
}

void RefreshCoalescer::TimerFired() {
  stop_();
  // Cleared before the refill, so a Schedule made from within refresh_ stays pending.
  pending_ = false;
  refresh_();
}

}  // namespace rigtree
