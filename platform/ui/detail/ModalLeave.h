#pragma once
// A modal window that goes on an X display under a window manager: once it is gone the
// toolkit looks which window lies under the pointer (to tell that window the pointer is
// back), walking down the windows there one request after the other, the going window's
// frame among them; the window manager takes that frame down as soon as the window is gone,
// and a request into it after that fails ("BadWindow"). So a modal window goes while the X
// server serves this program alone: the walk finds the frame whole, and the window manager
// takes it down once the server serves everybody again.

#include "platform/ui/detail/XServerHeld.h"

#include <QWidget>
#include <QWindow>

namespace platform::ui::detail {

// Whether a shown window is modal.
inline bool ShownModal(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return window.isVisible() && handle && handle->isModal();
}

// A dialog class whose modal window goes as above.
template <class Dialog>
class LeavesWholeWhenModal : public Dialog {
 public:
  using Dialog::Dialog;
  void setVisible(bool visible) override {
    if (visible || !ShownModal(*this)) {
      Dialog::setVisible(visible);
      return;
    }
    const XServerHeld held;
    Dialog::setVisible(false);
  }
};

}  // namespace platform::ui::detail
