#include "platform/ui/detail/TitleButtons.h"

#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

namespace platform::ui::detail {

namespace {

bool Titled(const QWidget& window) {
  const Qt::WindowType type = window.windowType();
  return window.isWindow() && !window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
         (type == Qt::Window || type == Qt::Dialog);
}

// Waits for an answer: its owner takes no input until it ends.
bool Waits(const QWidget& window) {
  return window.windowModality() != Qt::NonModal || qobject_cast<const QMessageBox*>(&window) != nullptr;
}

// The buttons are the native window's: the widget's own flags stay as the program gave them
// (changing those would make the window anew).
void OfferUsableButtons(QWidget& window) {
  QWindow* handle = window.windowHandle();
  if (!handle || !Titled(window)) return;
  Qt::WindowFlags flags = handle->flags();
  if (window.minimumSize() == window.maximumSize() || Waits(window)) flags &= ~Qt::WindowMaximizeButtonHint;
  if (Waits(window)) flags &= ~Qt::WindowMinimizeButtonHint;
  if (flags != handle->flags()) handle->setFlags(flags);
}

class TitleButtons : public QObject {
 public:
  explicit TitleButtons(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(kName);
    window.installEventFilter(this);
  }
  static bool Watches(const QWidget& window) {
    return window.findChild<TitleButtons*>(kName, Qt::FindDirectChildrenOnly) != nullptr;
  }

 protected:
  // Before the window goes to the screen, so the window manager frames it as it is.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show) OfferUsableButtons(window_);
    return false;
  }

 private:
  static constexpr const char* kName = "veltrane-title-buttons";
  QWidget& window_;
};

}  // namespace

void OfferOnlyUsableTitleButtons(QWidget& window) {
  if (!TitleButtons::Watches(window)) new TitleButtons(window);
}

}  // namespace platform::ui::detail
