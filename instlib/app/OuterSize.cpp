/*
 * Turns a wanted outer window size into a client size by taking off the frame's margins.
 * SizeWindowOuter applies it at once; for a hidden top-level window whose margins still read zero
 * it leaves a FrameWait behind, which corrects the size from a later event.
 */
#include "instlib/app/OuterSize.h"

#include "platform/ui/Wnd.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

QSize FrameMargins(const QWidget& window) { return window.frameGeometry().size() - window.size(); }

// Clamped at 0 for an outer size smaller than its frame; 800 x 600 with margins 10 x 40 gives 790
// x 560.
QSize ClientSize(QSize outer, QSize margins) {
  return QSize(std::max(0, outer.width() - margins.width()), std::max(0, outer.height() - margins.height()));
}

// Waits on the window for its frame: once the margins are known the client shrinks by
// them; a size that someone else gave the window meanwhile ends the wait.
class FrameWait : public QObject {
 public:
  // Built after SetWindowPos, so given_ holds the size that call left; as the window's child, it
  // is destroyed with it.
  FrameWait(QWidget& window, QSize outer) : QObject(&window), window_(window), outer_(outer), given_(window.size()) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        break;
      default:
        return false;
    }
    if (window_.size() != given_) {
      window_.removeEventFilter(this);
      deleteLater();
    } else if (const QSize margins = FrameMargins(window_); !margins.isNull()) {
      deleteLater();
      // Removed before the resize, whose own Resize event would otherwise re-enter this method.
      window_.removeEventFilter(this);
      window_.resize(ClientSize(outer_, margins));
    }
    return false;
  }

 private:
  QWidget& window_;
  const QSize outer_;
  const QSize given_;
};

}  // namespace

void SizeWindowOuter(CWnd* window, int width, int height) {
  QWidget* widget = window ? window->GetWidget() : nullptr;
  if (!widget) return;
  const QSize outer(width, height);
  const QSize margins = FrameMargins(*widget);
  window->SetWindowPos(nullptr, 0, 0, ClientSize(outer, margins).width(), ClientSize(outer, margins).height(),
                       SWP_NOMOVE | SWP_NOZORDER);
  if (margins.isNull() && widget->isWindow() && !widget->isVisible()) new FrameWait(*widget, outer);
}
