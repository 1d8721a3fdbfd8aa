#include "platform/ui/detail/OverOwner.h"

#include "platform/ui/detail/FramePlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLatin1String>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace platform::ui::detail {

namespace {

// The window a dialog belongs to: its parent's window, or the window it is transient for.
QWidget* OwnerOf(const QWidget& dialog) {
  if (QWidget* parent = dialog.parentWidget()) return parent->window();
  const QWindow* handle = dialog.windowHandle();
  const QWindow* transient = handle ? handle->transientParent() : nullptr;
  if (!transient) return nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != &dialog && window->windowHandle() == transient) return window;
  return nullptr;
}

// Only a window manager frames windows (the offscreen platform has none): without one the
// places of the owner and the dialog are known at once and for good.
bool WindowsAreFramed() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Shown on a display where no window manager framed it: the manager frames a window before
// it shows it.
bool ShownUnframed(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && handle->isExposed() && !Framed(window);
}

// Centres a dialog over its owner as it shows, and again while the owner is still being
// placed and until the dialog is seen there, for as long as a loaded machine may take. Once it
// was seen there, a place the user gives it stays until it is hidden; one shown again each
// time opens over its owner again.
class OverOwner : public QObject {
 public:
  OverOwner(QWidget& dialog, bool everyShow) : QObject(&dialog), dialog_(dialog), everyShow_(everyShow) {
    setObjectName(kName);
    dialog.installEventFilter(this);
  }

  static bool Watches(const QWidget& dialog) {
    return dialog.findChild<OverOwner*>(kName, Qt::FindDirectChildrenOnly) != nullptr;
  }

 protected:
  // Before the dialog's own show: a dialog placed here is not placed again by the toolkit.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &dialog_ && event->type() == QEvent::Show && (!started_ || everyShow_)) Start();
    return false;
  }

 private:
  static constexpr const char* kName = "veltrane-over-owner";
  static constexpr int kFollowMs = 100;
  static constexpr int kFollowLimit = 600;
  // Owner and dialog shown where they are for this many looks: both have their places.
  static constexpr int kSteadyLooks = 5;
  // A window manager that keeps the dialog elsewhere is not asked for ever.
  static constexpr int kPlacingLimit = 10;

  void Start() {
    started_ = true;
    if (follow_) follow_->stop();
    placed_.reset();
    seenThere_ = false;
    looks_ = placings_ = steady_ = 0;
    owner_ = OwnerOf(dialog_);
    // A place of the program's own (a saved one) stays, unless the window opens over its owner
    // each time; a dialog nobody sees needs none.
    if (!owner_ || (dialog_.testAttribute(Qt::WA_Moved) && !everyShow_) ||
        dialog_.testAttribute(Qt::WA_DontShowOnScreen))
      return;
    Centre();
    if (!WindowsAreFramed()) return;
    if (!follow_) {
      follow_ = new QTimer(this);
      follow_->setInterval(kFollowMs);
      connect(follow_, &QTimer::timeout, this, [this] {
        if (!Follow()) follow_->stop();
      });
    }
    follow_->start();
  }

  // Whether to look again.
  bool Follow() {
    if (!owner_ || !dialog_.isVisible() || ShownUnframed(dialog_) || ++looks_ > kFollowLimit) return false;
    if (Centre()) {
      steady_ = 0;
      return true;
    }
    if (seenThere_ && ShownFramed(*owner_)) ++steady_;
    return steady_ < kSteadyLooks;
  }

  // The dialog's frame before the window manager has framed it: the owner's frame round it.
  QSize OuterSize() const {
    if (Framed(dialog_)) return OuterRect(dialog_).size();
    const QMargins margins = Framed(*owner_) ? Margins(*owner_) : QMargins();
    return dialog_.size().grownBy(margins);
  }

  // Places the dialog over its owner, unless it is there; whether it had to be placed. A
  // request the window manager lost while it was taking the dialog in is made again.
  bool Centre() {
    const QRect over = OuterRect(*owner_);
    const QSize outer = OuterSize();
    const QPoint centred(over.left() + (over.width() - outer.width()) / 2,
                         over.top() + (over.height() - outer.height()) / 2);
    const QPoint corner = CornerWithFrameOnScreen(QRect(centred, outer));
    if (placed_ == corner) {
      if (!ShownFramed(dialog_)) return false;
      if (OuterRect(dialog_).topLeft() == corner) seenThere_ = true;
      if (seenThere_) return false;
    }
    if (++placings_ > kPlacingLimit) return false;
    placed_ = corner;
    seenThere_ = false;
    PlaceFrame(dialog_, corner, std::nullopt);
    return true;
  }

  QWidget& dialog_;
  const bool everyShow_;
  QTimer* follow_ = nullptr;
  QPointer<QWidget> owner_;
  std::optional<QPoint> placed_;
  bool seenThere_ = false;
  bool started_ = false;
  int looks_ = 0;
  int placings_ = 0;
  int steady_ = 0;
};

}  // namespace

void OpenOverOwner(QWidget& dialog) {
  if (!OverOwner::Watches(dialog)) new OverOwner(dialog, false);
}

void OpenOverOwnerEveryTime(QWidget& window) {
  if (!OverOwner::Watches(window)) new OverOwner(window, true);
}

}  // namespace platform::ui::detail
