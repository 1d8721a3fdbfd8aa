#pragma once
// The shown top-level windows of this process as LayoutCheck.h looks at them: each window's
// client area and every shown widget in it, with its rectangle on the screen, and a status
// bar's painted panes as parts of the bar, so that a pane the bar cuts lies outside it.

#include "platform/ui/testing/LayoutCheck.h"

#include <vector>

class QWidget;

namespace platform::ui::testing {

LaidOutWindow LayoutOf(const QWidget* window);
// Every shown window of the application (not its menus and tips).
std::vector<QWidget*> ShownWindows();

}  // namespace platform::ui::testing
