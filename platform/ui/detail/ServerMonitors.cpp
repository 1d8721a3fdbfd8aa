#include "platform/ui/detail/ServerMonitors.h"

#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform::ui::detail {

std::vector<QRect> ServerMonitors() {
  std::vector<QRect> monitors;
  if (!QX11Info::isPlatformX11()) return monitors;
  Display* display = QX11Info::display();
  int event = 0, error = 0, major = 0, minor = 0;
  if (!display || !XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 5) || major < 1)
    return monitors;
  int count = 0;
  XRRMonitorInfo* named = XRRGetMonitors(display, Window(QX11Info::appRootWindow()), True, &count);
  for (int k = 0; named && k < count; ++k)
    monitors.emplace_back(named[k].x, named[k].y, named[k].width, named[k].height);
  if (named) XRRFreeMonitors(named);
  return monitors;
}

}  // namespace platform::ui::detail
