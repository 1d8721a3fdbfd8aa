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

// Whether a user sees the monitors: not on a headless run (Qt's offscreen platform), whose
// screen is nobody's.
bool MonitorsSeen();

// Where a frame goes so that it lies whole on the monitors' work areas: unchanged when it
// does, else moved onto the work area nearest to it no further than it must, across or down
// alike (one larger than that area has its top-left corner in it). Unchanged when there is
// no monitor.
CPoint CornerOnWorkAreas(const CRect& frame, const std::vector<MonitorInfo>& monitors);
