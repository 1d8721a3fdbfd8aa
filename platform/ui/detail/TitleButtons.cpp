#include "platform/ui/detail/TitleButtons.h"

#include "platform/ui/App.h"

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

// The program's own window, also one its program runs as a modal dialog, waits for nobody.
bool IsMainWindow(const QWidget& window) {
  const CWnd* main = AfxGetMainWnd();
  return main && main->GetWidget() == &window;
}

// Waits for an answer: its owner takes no input until it ends.
bool Waits(const QWidget& window) {
  if (qobject_cast<const QMessageBox*>(&window) != nullptr) return true;
  return window.windowModality() != Qt::NonModal && !IsMainWindow(window);
}

// The buttons are the native window's: the widget's own flags stay as the program gave them
// (changing those would make the window anew). Both are set either way, since the toolkit
// asks for neither on a dialog and for both on a frame.
void OfferUsableButtons(QWidget& window) {
  QWindow* handle = window.windowHandle();
  if (!handle || !Titled(window)) return;
  const bool waits = Waits(window);
  const bool sizable = window.minimumSize() != window.maximumSize();
  Qt::WindowFlags flags = handle->flags();
  flags.setFlag(Qt::WindowMinimizeButtonHint, !waits);
  flags.setFlag(Qt::WindowMaximizeButtonHint, sizable && !waits);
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
