#include "platform/ui/detail/OverOwner.h"

#include "platform/ui/detail/Bridge.h"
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

// Where a frame `outer` large goes to lie centred over the frame `over`, as near as the work
// area holds it whole.
QPoint CentredCorner(const QRect& over, QSize outer) {
  const QPoint centred(over.left() + (over.width() - outer.width()) / 2,
                       over.top() + (over.height() - outer.height()) / 2);
  return CornerWithFrameOnScreen(QRect(centred, outer));
}

// Centres a dialog over its owner as it shows, and again while the owner is still being
// placed and until the dialog is seen there, for as long as a loaded machine may take. Once it
// was seen there, a place the user gives it stays until it is hidden; one shown again each
// time opens over its owner again.
class OverOwner : public QObject {
 public:
  OverOwner(QWidget& dialog, bool everyShow)
      : QObject(&dialog), dialog_(dialog), everyShow_(everyShow), made_(dialog.pos()) {
    setObjectName(kName);
    // Kept whole on the work areas when they change, as every window is; its keeper hears of
    // the dialog's show after the placement over the owner was asked for.
    KeepFrameOnWorkArea(dialog);
    dialog.installEventFilter(this);
    WhenWorkAreasChange(*this, [this] { WorkAreasChanged(); });
  }

  static OverOwner* Of(QWidget& dialog) { return dialog.findChild<OverOwner*>(kName, Qt::FindDirectChildrenOnly); }

  // The program asked for the dialog centred over its owner: so it opens, wherever it was put.
  void CentreAsItShows() { centreAnyway_ = true; }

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
    afterChange_ = false;
    Reset();
    owner_ = OwnerOf(dialog_);
    // A place of the program's own (a saved one) stays, unless the window opens over its owner
    // each time or the program asked for it centred; a dialog nobody sees needs none.
    if (!owner_ || (PlacedByProgram() && !everyShow_ && !centreAnyway_) ||
        dialog_.testAttribute(Qt::WA_DontShowOnScreen))
      return;
    Centre();
    FollowOwner();
  }

  // A program that lays its dialog out as it opens may size it where it is, which is no place
  // of its own: only a dialog moved from where it was made was placed.
  bool PlacedByProgram() const { return dialog_.testAttribute(Qt::WA_Moved) && dialog_.pos() != made_; }

  // The screens changed under a dialog shown over its owner: once the owner has come whole onto
  // them, the dialog is centred over it again, as near as the work area holds it whole.
  void WorkAreasChanged() {
    if (Headless() || !started_ || !dialog_.isVisible()) return;
    owner_ = OwnerOf(dialog_);
    if (!owner_ || !owner_->isVisible() || dialog_.testAttribute(Qt::WA_DontShowOnScreen)) return;
    afterChange_ = true;
    Reset();
    FollowOwner();
  }

  void Reset() {
    if (follow_) follow_->stop();
    placed_.reset();
    seenThere_ = false;
    looks_ = placings_ = steady_ = 0;
  }

  void FollowOwner() {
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
    if (seenThere_ && ShownFramed(*owner_) && OwnerAtRest()) ++steady_;
    return steady_ < kSteadyLooks;
  }

  // After the screens changed the owner is moved whole onto them, by the window manager or its
  // own keeper, once it has stood still a while: until it lies so, it is followed.
  bool OwnerAtRest() const {
    if (!afterChange_ || !(owner_->windowState() == Qt::WindowNoState)) return true;
    const QRect frame = OuterRect(*owner_);
    return CornerWithFrameOnScreen(frame) == frame.topLeft();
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
    const QPoint corner = CentredCorner(OuterRect(*owner_), OuterSize());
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
  // Where the dialog was made, before the program laid it out.
  const QPoint made_;
  bool centreAnyway_ = false;
  // Following the owner as it comes onto changed screens.
  bool afterChange_ = false;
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
  if (!OverOwner::Of(dialog)) new OverOwner(dialog, false);
}

void OpenOverOwnerEveryTime(QWidget& window) {
  if (!OverOwner::Of(window)) new OverOwner(window, true);
}

bool CentreOverOwner(QWidget& window) {
  QWidget* owner = OwnerOf(window);
  if (!owner) return false;
  if (window.isVisible()) {
    if (!owner->isVisible()) return false;
    PlaceFrame(window, CentredCorner(OuterRect(*owner), OuterRect(window).size()), std::nullopt);
    return true;
  }
  OpenOverOwner(window);
  OverOwner::Of(window)->CentreAsItShows();
  return true;
}

}  // namespace platform::ui::detail
