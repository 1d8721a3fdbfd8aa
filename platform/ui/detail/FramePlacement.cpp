#include "platform/ui/detail/FramePlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace platform::ui::detail {

namespace {

// Enough of a title bar across to take hold of it.
constexpr int kTitleHold = 100;

bool Titled(const QWidget& window) {
  if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
  const Qt::WindowType type = window.windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

bool FixedSize(const QWidget& window) { return window.minimumSize() == window.maximumSize(); }

// Keeps, for one top-level window, what was asked of its frame before the frame was known,
// and looks once, when the window first shows framed, that its title bar can be reached.
class FrameKeeper : public QObject {
 public:
  explicit FrameKeeper(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(kName);
    window.installEventFilter(this);
  }

  static FrameKeeper* Of(QWidget& window, bool make) {
    if (auto* keeper = window.findChild<FrameKeeper*>(kName, Qt::FindDirectChildrenOnly)) return keeper;
    return make ? new FrameKeeper(window) : nullptr;
  }

  // What is given replaces what was asked before.
  void Ask(std::optional<QPoint> corner, std::optional<QSize> outer) {
    if (corner) corner_ = corner;
    if (outer) outer_ = outer;
    LookSoon();
  }
  // The frame is known: what was asked is done.
  void Done() {
    corner_.reset();
    outer_.reset();
  }
  void ForgetSize() { outer_.reset(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:
      case QEvent::WindowActivate:
        LookSoon();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static constexpr const char* kName = "veltrane-frame-keeper";

  bool Waiting() const { return corner_ || outer_ || (!opened_ && Titled(window_)); }

  // Not inside the event itself: a paint or a move under way finishes first.
  void LookSoon() {
    if (looking_ || !Waiting() || !window_.isVisible() || !Framed(window_)) return;
    looking_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Look(); }, Qt::QueuedConnection);
  }

  void Look() {
    looking_ = false;
    if (!Waiting() || !window_.isVisible() || !Framed(window_)) return;
    const Qt::WindowStates state = window_.windowState();
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
      // The window manager decides where such a window is.
      corner_.reset();
      outer_.reset();
      opened_ = true;
      return;
    }
    const QRect frame = window_.frameGeometry();
    const QSize margins = frame.size() - window_.size();
    QSize outer = outer_.value_or(frame.size());
    // What the window can be: its client's limits and the frame round them.
    outer = outer.expandedTo(window_.minimumSize() + margins).boundedTo(window_.maximumSize() + margins);
    QPoint corner = corner_.value_or(frame.topLeft());
    if (!opened_ && Titled(window_)) {
      opened_ = true;
      corner = CornerWithTitleOnScreen(QRect(corner, outer), window_.geometry().top() - frame.top());
    }
    const std::optional<QSize> client = outer_ ? std::optional<QSize>(outer - margins) : std::nullopt;
    corner_.reset();
    outer_.reset();
    if (client && *client != window_.size()) {
      if (FixedSize(window_))
        window_.setFixedSize(*client);
      else
        window_.resize(*client);
    }
    if (corner != frame.topLeft()) window_.move(corner);
  }

  QWidget& window_;
  std::optional<QPoint> corner_;
  std::optional<QSize> outer_;
  bool opened_ = false;
  bool looking_ = false;
};

}  // namespace

bool Framed(const QWidget& window) { return window.isWindow() && window.frameGeometry() != window.geometry(); }

void PlaceFrame(QWidget& window, std::optional<QPoint> corner, std::optional<QSize> outer) {
  // Once framed, a move puts the frame's corner where it is asked; before, the frame's
  // margins count as nothing until they are known.
  const QSize margins = Framed(window) ? window.frameGeometry().size() - window.size() : QSize(0, 0);
  if (outer) {
    const QSize client = (*outer - margins).expandedTo(QSize(0, 0));
    if (FixedSize(window))
      window.setFixedSize(client);
    else
      window.resize(client);
  }
  if (corner) window.move(*corner);
  if (!Titled(window)) return;
  FrameKeeper* keeper = FrameKeeper::Of(window, true);
  if (Framed(window) && window.isVisible())
    keeper->Done();
  else
    keeper->Ask(corner, outer);
}

void ForgetOuterSize(QWidget& window) {
  if (FrameKeeper* keeper = FrameKeeper::Of(window, false)) keeper->ForgetSize();
}

void KeepTitleOnScreen(QWidget& window) {
  if (Titled(window)) FrameKeeper::Of(window, true);
}

QPoint CornerWithTitleOnScreen(const QRect& frame, int titleHeight, std::vector<QRect> workAreas) {
  if (workAreas.empty()) {
    for (const QScreen* screen : QGuiApplication::screens()) workAreas.push_back(screen->availableGeometry());
  }
  const QRect title(frame.topLeft(), QSize(frame.width(), std::max(1, titleHeight)));
  const int hold = std::min(frame.width(), kTitleHold);
  // A title bar lying whole in height and far enough across in a work area can be dragged.
  const QRect* nearest = nullptr;
  long long nearestDistance = LLONG_MAX;
  for (const QRect& area : workAreas) {
    const QRect inside = title & area;
    if (inside.height() == title.height() && inside.width() >= hold) return frame.topLeft();
    const QPoint centre = title.center();
    const long long dx = centre.x() < area.left()    ? area.left() - centre.x()
                         : centre.x() > area.right() ? centre.x() - area.right()
                                                     : 0;
    const long long dy = centre.y() < area.top()      ? area.top() - centre.y()
                         : centre.y() > area.bottom() ? centre.y() - area.bottom()
                                                      : 0;
    if (dx * dx + dy * dy < nearestDistance) {
      nearestDistance = dx * dx + dy * dy;
      nearest = &area;
    }
  }
  if (!nearest) return frame.topLeft();
  const QRect& area = *nearest;
  // Into the nearest work area: the title bar's top no higher than the area's and its bottom
  // no lower; across, it stays unless too little of it lies over the area.
  const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - title.height()));
  const int overlap = std::min(title.right(), area.right()) - std::max(title.left(), area.left()) + 1;
  const int left =
      overlap >= hold ? frame.left() : std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  return QPoint(left, top);
}

}  // namespace platform::ui::detail
