/*
 * Turns Qt's screens into plain MonitorInfo values and answers questions of geometry about such a
 * list. EnumMonitors reads the desktop, while MonitorFromPoint and CornerOnWorkAreas work on the
 * list they are given, so a caller can hand them any layout. CornerOnWorkAreas only converts
 * rectangles; CornerWithFrameOnScreen decides the place.
 */
#include "platform/ui/Monitors.h"

#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/FramePlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace {

// QRect::right() is left + width - 1, but a CRect's right edge lies outside it, so the edges are
// summed here.
CRect FromQt(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// Squared distance from the point to the nearest point of the rectangle (0 inside).
long long DistanceSquared(CPoint p, const CRect& r) {
  // The last column inside is right - 1: for a monitor from 0 to 1920, x = 1919 gives 0 and x =
  // 1920 gives 1.
  const long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - (r.right - 1) : 0;
  const long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - (r.bottom - 1) : 0;
  return dx * dx + dy * dy;
}

}  // namespace

std::vector<MonitorInfo> EnumMonitors() {
  std::vector<MonitorInfo> monitors;
  // Without a GUI application there are no screens to ask for, so the list stays empty.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    MonitorInfo info{FromQt(screen->geometry()), FromQt(screen->availableGeometry()), screen == primary};
    if (info.primary) monitors.insert(monitors.begin(), info);
    else monitors.push_back(info);
  }
  return monitors;
}

std::optional<MonitorInfo> MonitorFromPoint(CPoint point, const std::vector<MonitorInfo>& monitors) {
  const MonitorInfo* best = nullptr;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const MonitorInfo& monitor : monitors) {
    const long long distance = DistanceSquared(point, monitor.rcMonitor);
    // The strict comparison keeps the earlier monitor on a tie, which is the primary one in a list
    // from EnumMonitors.
    if (distance < bestDistance) {
      best = &monitor;
      bestDistance = distance;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

bool MonitorsSeen() { return !platform::ui::detail::Headless(); }

CPoint CornerOnWorkAreas(const CRect& frame, const std::vector<MonitorInfo>& monitors) {
  if (monitors.empty()) return frame.TopLeft();
  std::vector<QRect> workAreas;
  for (const MonitorInfo& monitor : monitors)
    workAreas.emplace_back(monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.Width(), monitor.rcWork.Height());
  // A frame of no size yet is a point, which lies on a work area or not as well.
  const QSize size(std::max(1, int(frame.Width())), std::max(1, int(frame.Height())));
  const QPoint corner =
      platform::ui::detail::CornerWithFrameOnScreen(QRect(QPoint(frame.left, frame.top), size), workAreas);
  return CPoint(corner.x(), corner.y());
}
