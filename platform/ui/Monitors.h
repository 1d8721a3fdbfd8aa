#pragma once
// The monitors of the desktop, in screen coordinates.

#include "platform/ui/Types.h"

#include <optional>
#include <vector>

struct MonitorInfo {
  CRect rcMonitor;  // the whole monitor
  CRect rcWork;     // the part not taken by panels and task bars
  bool primary = false;
};

// The monitors as the desktop reports them now (the primary one first).
std::vector<MonitorInfo> EnumMonitors();

// The monitor that contains the point, else the one nearest to it; nothing when there is
// no monitor.
std::optional<MonitorInfo> MonitorFromPoint(CPoint point, const std::vector<MonitorInfo>& monitors);
inline std::optional<MonitorInfo> MonitorFromPoint(CPoint point) { return MonitorFromPoint(point, EnumMonitors()); }
