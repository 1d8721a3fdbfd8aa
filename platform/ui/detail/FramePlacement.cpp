#include "platform/ui/detail/FramePlacement.h"

#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/ServerMonitors.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

namespace platform::ui::detail {

namespace {

bool Titled(const QWidget& window) {
  if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
  const Qt::WindowType type = window.windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

bool FixedSize(const QWidget& window) { return window.minimumSize() == window.maximumSize(); }

// Maximised or full screen: the window manager gives such a window its frame.
bool Enlarged(Qt::WindowStates states) { return states & (Qt::WindowMaximized | Qt::WindowFullScreen); }
bool Normal(Qt::WindowStates states) { return !Enlarged(states) && !(states & Qt::WindowMinimized); }

// The screens' work areas; where the X server shows a screen on several monitors (one made of
// parts of an output, which the toolkit does not know), each monitor's part of it, as the
// window manager maximises windows on them.
std::vector<QRect> WorkAreasOr(std::vector<QRect> workAreas) {
  if (!workAreas.empty()) return workAreas;
  const std::vector<QRect> monitors = ServerMonitors();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect available = screen->availableGeometry();
    bool split = false;
    for (const QRect& monitor : monitors) {
      if (monitor == screen->geometry() || !screen->geometry().contains(monitor)) continue;
      split = true;
      if (const QRect part = monitor.intersected(available); !part.isEmpty()) workAreas.push_back(part);
    }
    if (!split) workAreas.push_back(available);
  }
  return workAreas;
}

// The work area nearest to a point (null when there is none).
const QRect* NearestArea(const std::vector<QRect>& workAreas, QPoint point) {
  const QRect* nearest = nullptr;
  long long nearestDistance = LLONG_MAX;
  for (const QRect& area : workAreas) {
    const long long dx = point.x() < area.left() ? area.left() - point.x()
                         : point.x() > area.right() ? point.x() - area.right()
                                                    : 0;
    const long long dy = point.y() < area.top() ? area.top() - point.y()
                         : point.y() > area.bottom() ? point.y() - area.bottom()
                                                     : 0;
    if (dx * dx + dy * dy < nearestDistance) {
      nearestDistance = dx * dx + dy * dy;
      nearest = &area;
    }
  }
  return nearest;
}

std::optional<QRect> WorkAreaNearest(const QRect& frame) {
  const std::vector<QRect> areas = WorkAreasOr({});
  const QRect* nearest = NearestArea(areas, frame.center());
  return nearest ? std::optional<QRect>(*nearest) : std::nullopt;
}

// The work area a window manager maximises a window with this frame on: the one that holds
// the most of the frame, else the nearest.
std::optional<QRect> WorkAreaHoldingMost(const QRect& frame) {
  const std::vector<QRect> areas = WorkAreasOr({});
  const QRect* most = nullptr;
  long long mostHeld = 0;
  for (const QRect& area : areas) {
    const QRect held = area.intersected(frame);
    const long long size = held.isEmpty() ? 0 : (long long)held.width() * held.height();
    if (size > mostHeld) {
      mostHeld = size;
      most = &area;
    }
  }
  return most ? std::optional<QRect>(*most) : WorkAreaNearest(frame);
}

// Whether the frame lies whole on the work areas (across two side by side, say).
bool WholeOn(const std::vector<QRect>& workAreas, const QRect& frame) {
  QRegion areas;
  for (const QRect& area : workAreas) areas += area;
  return QRegion(frame).subtracted(areas).isEmpty();
}

// The frame another window of the program has (a manager frames a program's windows alike).
std::optional<QMargins> OtherWindowsMargins(const QWidget& window) {
  for (const QWidget* other : QApplication::topLevelWidgets())
    if (other != &window && other->isVisible() && Titled(*other) && Normal(other->windowState()) && Framed(*other))
      return Margins(*other);
  return std::nullopt;
}

// The frame the window manager will put round a window it has not framed yet: the one
// another window of the program has, else one as large as the toolkit takes a frame it does
// not know to be (40 pixels above, 10 elsewhere).
QMargins KnownFrameMargins(const QWidget& window) {
  return OtherWindowsMargins(window).value_or(QMargins(10, 40, 10, 10));
}

void StartWorkAreaWatch();

// Keeps, for one top-level window, what was asked of its frame before the frame was known,
// and looks once, when the window first shows framed, that it lies whole on a work area.
class FrameKeeper : public QObject {
 public:
  explicit FrameKeeper(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(kName);
    window.installEventFilter(this);
    StartWorkAreaWatch();
  }

  static FrameKeeper* Of(QWidget& window, bool make) {
    if (FrameKeeper* keeper = Find(window)) return keeper;
    return make ? new FrameKeeper(window) : nullptr;
  }
  static FrameKeeper* Find(const QWidget& window) {
    return window.findChild<FrameKeeper*>(kName, Qt::FindDirectChildrenOnly);
  }

  // The frame the window had when it was hidden, as the program has moved and sized it since.
  const std::optional<QRect>& HiddenFrame() const { return hidden_; }
  void PlaceHidden(std::optional<QPoint> corner, std::optional<QSize> outer) {
    if (!hidden_) return;
    if (corner) hidden_->moveTopLeft(*corner);
    if (outer) hidden_->setSize(*outer);
  }
  // While maximised: the normal frame asked for before the window manager maximised it, and
  // the margins of the normal frame as they were last seen.
  const std::optional<QRect>& AskedNormalFrame() const { return askedNormal_; }
  // No longer maximised, before the window manager's frame for the window shown normally has
  // come: the normal frame it goes back to.
  const std::optional<QRect>& NormalFrameToCome() const { return staleNormal_; }
  const std::optional<QMargins>& NormalMargins() const { return normalMargins_; }

  // What is given replaces what was asked before.
  void Ask(std::optional<QPoint> corner, std::optional<QSize> outer) {
    applied_.reset();
    staleNormal_.reset();
    if (corner) corner_ = corner;
    if (outer) outer_ = outer;
    LookSoon();
  }
  // A window not shown yet that is to be shown maximised: what is given is the frame it goes
  // back to (its own place and size are the window manager's while it is maximised). It
  // replaces a frame asked before the window was maximised and not made yet, which would
  // otherwise be made after the restore.
  void AskNormal(std::optional<QPoint> corner, std::optional<QSize> outer) {
    const QRect normal = askedNormal_.value_or(NormalOuterRect(window_));
    askedNormal_ = QRect(corner.value_or(normal.topLeft()), outer.value_or(normal.size()));
    if (corner_) corner_ = askedNormal_->topLeft();
    if (outer_) outer_ = askedNormal_->size();
  }
  // The program gave the window a place of its own (it may be where the window was).
  void PlacedByProgram() { placedByProgram_ = true; }
  // The frame is known: what was asked is done.
  void Done() {
    corner_.reset();
    outer_.reset();
    applied_.reset();
    staleNormal_.reset();
  }
  void ForgetSize() {
    outer_.reset();
    if (hidden_) hidden_->setSize(window_.size() + hiddenMargins_);
  }

  // The screens or their work areas have changed (a monitor unplugged, a projector taking
  // over): the window is kept whole on them by the rules it opened by, once the window
  // manager has done with it what it does then (openbox leaves a window partly on the screen,
  // and maximises one again as large as its smallest size lets it).
  void WorkAreaChanged() {
    if (Headless() || !window_.isVisible()) return;
    if (Enlarged(window_.windowState())) {
      SmallestSizeFitsItsWorkArea();
      // The frame it goes back to may lie off the screens now: it is placed as a window's
      // that opens, as one asked before the window was shown.
      if (!askedNormal_) askedNormal_ = NormalOuterRect(window_);
      managerHasNormal_ = false;
      return;
    }
    RefitSoon();
  }

  // The program sizes the shown window, placing it nowhere new: a frame that lay whole on the
  // work areas and would reach past them at the new size is moved back onto the nearest, no
  // further than it must, as it is sized. Sized first and moved once the window manager's
  // answer had stood a look, it would show past the edge meanwhile. A window that grows is
  // moved at its old size first (that frame lies inside the grown one, whole) and sized after:
  // a window made at a fixed size keeps that size at every step (the manager would otherwise
  // show it sizable a while, with a grip at its bottom). Nothing is done (and false said) for
  // a window the keeper is still to place, or not shown framed. A placement still looked
  // after is the new frame from now on.
  bool SizeShown(QSize client) {
    if (Headless() || !window_.isVisible() || !Normal(window_.windowState())) return false;
    if (!Framed(window_)) return SizeUnframed(client);
    if (!ShownFramed(window_) || corner_ || outer_) return false;
    const QMargins frameMargins = Margins(window_);
    const QRect frame = OuterRect(window_);
    const QRect sized(frame.topLeft(), client.grownBy(frameMargins));
    if (!WholeOn(WorkAreasOr({}), frame)) return false;
    const QPoint corner = CornerWithFrameOnScreen(sized);
    if (corner == sized.topLeft()) return false;
    SizeAt(corner + QPoint(frameMargins.left(), frameMargins.top()), client);
    if (applied_) applied_->placed = QRect(corner, sized.size());
    return true;
  }
  // Shown, and not framed yet (a loaded window manager has still to take it in): a window mapped
  // where its frame goes (FitOpeningFrameBeforeMapped) keeps that frame whole on its work area,
  // with the margins it was mapped with, as it is sized; the manager frames it so from the
  // first. Once framed, what was asked of it is made exactly, at its size then.
  bool SizeUnframed(QSize client) {
    if (!mappedMargins_ || outer_) return false;
    const QMargins margins = *mappedMargins_;
    const QRect sized(window_.geometry().marginsAdded(margins).topLeft(), client.grownBy(margins));
    const QPoint corner = CornerWithFrameOnScreen(sized);
    if (corner == sized.topLeft()) return false;
    SizeAt(corner + QPoint(margins.left(), margins.top()), client);
    return true;
  }
  // One that grows is moved at its old size first (that frame lies inside the grown one), so
  // that a window of a fixed size keeps it at every step; one that shrinks is placed at once.
  void SizeAt(QPoint clientCorner, QSize client) {
    const QSize before = window_.size();
    if (client.width() < before.width() || client.height() < before.height()) {
      PlaceClient(QRect(clientCorner, client));
      return;
    }
    MoveItself(clientCorner);
    if (FixedSize(window_))
      window_.setFixedSize(client);
    else
      window_.resize(client);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    // The program placed or sized the window (the window system's own changes come
    // spontaneous): the toolkit has named the client area's corner as its reference point.
    const bool placedHere = (event->type() == QEvent::Move || event->type() == QEvent::Resize) && !event->spontaneous();
    if (placedHere) NameFrameCornerAgain(event->type() == QEvent::Move);
    if (!cornerNamed_) NameFrameCornerSoon();
    if (placedHere && event->type() == QEvent::Move && !movingItself_) placedByProgram_ = true;
    if (placedHere && event->type() == QEvent::Resize) Grown(static_cast<QResizeEvent*>(event)->oldSize());
    if (event->type() == QEvent::Move && event->spontaneous()) SmallestSizeFitsItsWorkArea();
    // Moved and sized both: the window manager's frame for the window no longer maximised has
    // come (it comes as a move and a resize of its own).
    const bool framedHere = (event->type() == QEvent::Move || event->type() == QEvent::Resize) && event->spontaneous();
    if (framedHere && staleClient_ && window_.geometry().topLeft() != staleClient_->topLeft() &&
        window_.size() != staleClient_->size())
      staleClient_.reset();
    if (framedHere && staleNormal_ && !staleClient_) NormalFrameMayHaveCome();
    if (event->type() == QEvent::Resize && event->spontaneous())
      GrownByWindowManager(static_cast<QResizeEvent*>(event)->oldSize());
    switch (event->type()) {
      case QEvent::Hide:
        RememberHiddenFrame();
        break;
      case QEvent::WindowStateChange:
        StateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
        break;
      case QEvent::Show:
        hidden_.reset();
        if (!event->spontaneous()) {
          FitNormalFrameBeforeMapped();
          FitOpeningFrameBeforeMapped();
          SmallestSizeFitsItsWorkArea();
        }
        StartPolling();
        [[fallthrough]];
      case QEvent::Move:
      case QEvent::Resize:
      // A window mapped where its frame goes is neither moved nor sized once it is framed: its
      // frame is seen as it is painted.
      case QEvent::Paint:
      case QEvent::WindowActivate:
        NoteNormalMargins();
        LookSoon();
        break;
      default:
        break;
    }
    const bool placing = event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                         event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show;
    if (placing && Enlarged(window_.windowState()) && !settingStateItself_)
      normalWhileEnlarged_ = NormalOuterRect(window_);
    return false;
  }

 private:
  static constexpr const char* kName = "veltrane-frame-keeper";

  // Hidden, the window soon loses its frame (the window manager lets it go): what it was is
  // kept from the moment it was hidden, when the frame is still known.
  void RememberHiddenFrame() {
    if (window_.isVisible() || !Framed(window_)) return;
    hidden_ = window_.geometry().marginsAdded(Margins(window_));
    hiddenMargins_ = hidden_->size() - window_.size();
  }

  // A window the window manager maximises is made no smaller than its program's smallest
  // size (openbox does so), however small the work area (a monitor) it is maximised on: that
  // size yields, less the frame round it, to the work area the window lies on most (where the
  // manager maximises it), before the window is maximised: as it shows, and whenever the user
  // moves it onto another monitor. A window maximised with a smallest size its program set
  // since has it yield then, and the manager fits the window again.
  void SmallestSizeFitsItsWorkArea() {
    if (Headless() || FixedSize(window_)) return;
    const bool shown = window_.isVisible() && Framed(window_);
    const bool enlarged = Enlarged(window_.windowState());
    if (!shown && !enlarged) return;
    // Not shown yet, it is maximised on the work area its normal frame lies on most.
    const std::optional<QRect> area = WorkAreaHoldingMost(shown ? OuterRect(window_) : NormalOuterRect(window_));
    if (!area) return;
    // Nobody knows the frame of a window not shown yet: the one it or another window of the
    // program had, else one as large as the toolkit assumes of a frame it does not know.
    const QMargins frame = enlarged || !shown ? normalMargins_.value_or(KnownFrameMargins(window_)) : Margins(window_);
    const QSize room = area->marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    const QSize smallest = window_.minimumSize();
    if (smallest.width() > room.width() || smallest.height() > room.height())
      window_.setMinimumSize(smallest.boundedTo(room));
  }

  // A window shown maximised is mapped so, and the window manager gives it back, once it is
  // restored, the frame it was mapped with. That frame is made now, before the window is
  // mapped, as the frame of a window that opens (whole on a work area and, larger than it,
  // fitted to it), with the margins the manager will put round it: the first frame the user
  // sees after a restore is then the fitted one, and the one saved meanwhile is the one that
  // will show.
  void FitNormalFrameBeforeMapped() {
    QWindow* handle = window_.windowHandle();
    const Qt::WindowStates states = window_.windowState();
    if (Headless() || FixedSize(window_) || !Enlarged(states) || !handle || handle->isExposed()) return;
    QRect asked = NormalOuterRect(window_);
    settingStateItself_ = true;
    window_.setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    // Asked with the window's properties as it shows normally: a maximised frame has other
    // borders.
    const std::optional<QMargins> known = NormalMarginsToCome();
    const QMargins margins = known.value_or(KnownFrameMargins(window_));
    asked.setSize(asked.size().expandedTo(window_.minimumSize() +
                                          QSize(margins.left() + margins.right(), margins.top() + margins.bottom())));
    const QRect fitted = FittedAsOpening(asked);
    const QRect client = fitted.marginsRemoved(margins);
    window_.setMinimumSize(window_.minimumSize().boundedTo(client.size()));
    movingItself_ = true;
    window_.setGeometry(client);
    movingItself_ = false;
    window_.setWindowState(states);
    settingStateItself_ = false;
    askedNormal_ = fitted;
    // With margins only guessed, the frame given back is placed exactly once it is there.
    if (known) normalMargins_ = margins;
    managerHasNormal_ = known.has_value();
    givenBackClient_ = known ? std::nullopt : std::optional<QRect>(client);
    beenEnlarged_ = true;
  }

  // A window that opens shown normally is mapped with the frame it opens with: the one asked
  // for before it was shown (a place and size saved on a larger screen, say), whole on a work
  // area and, larger than it, fitted to it, with the margins the window manager will put round
  // it. Placed only once it is framed, it would show as it was asked for as long as a loaded
  // machine takes to get round to it. What was asked stays asked: the frame is made from it
  // exactly once the margins are known (they may only have been guessed here), and one made
  // larger than its work area is still asked at that size. A window given only a place, where
  // its frame lies whole with margins as large as a frame has, is left to the window manager,
  // which puts the frame's corner there.
  void FitOpeningFrameBeforeMapped() {
    const QWindow* handle = window_.windowHandle();
    if (Headless() || !Opening() || !Normal(window_.windowState()) || !handle || handle->isExposed() || Framed(window_))
      return;
    const QPoint corner = corner_.value_or(window_.geometry().topLeft());
    const QRect guessed(corner, outer_.value_or(window_.size().grownBy(KnownFrameMargins(window_))));
    if (!outer_ && FittedAsOpening(guessed) == guessed) {
      // Left where its program put it, if it did: the window manager places one it did not.
      if (corner_ || placedByProgram_) mappedMargins_ = KnownFrameMargins(window_);
      return;
    }
    const QMargins margins = NormalMarginsToCome().value_or(KnownFrameMargins(window_));
    mappedMargins_ = margins;
    const QSize frameSize = window_.size().grownBy(margins);
    QSize outer = FixedSize(window_) ? frameSize : outer_.value_or(frameSize);
    outer = outer.expandedTo(window_.minimumSize().grownBy(margins)).boundedTo(window_.maximumSize().grownBy(margins));
    const QRect fitted = FittedAsOpening(QRect(corner, outer));
    if (!outer_ && fitted.size() != outer) outer_ = outer;
    PlaceClient(fitted.marginsRemoved(margins));
  }

  // The margins of the frame the window manager will put round the window shown normally:
  // the ones it had, another window's of the program, else the manager's own word; nothing
  // when it did not answer in time.
  std::optional<QMargins> NormalMarginsToCome() const {
    if (normalMargins_) return normalMargins_;
    if (const std::optional<QMargins> other = OtherWindowsMargins(window_)) return other;
    return FrameMarginsAhead(window_.winId(), kMarginsAskMs);
  }

  // The program sized the window, and placed it nowhere new (as a window laid out again once
  // it knows what it shows grows at its bottom): one that lay whole on a work area and now
  // reaches past it is moved back onto it, as little as it must. A program that placed it too
  // keeps the place it gave.
  void Grown(QSize before) {
    const QSize now = window_.size();
    if (now.width() <= before.width() && now.height() <= before.height()) return;
    if (!window_.isVisible() || !ShownFramed(window_) || !Normal(window_.windowState()) || corner_ || outer_) return;
    const QRect frame = OuterRect(window_);
    const QRect was(frame.topLeft(), before + (frame.size() - now));
    if (growing_) {
      grownTo_ = now;
      return;
    }
    if (CornerWithFrameOnScreen(was) != was.topLeft()) return;
    growing_ = true;
    grownTo_ = now;
    placedByProgram_ = false;
    grownLooks_ = 0;
    grownSeen_.reset();
    QMetaObject::invokeMethod(
        this, [this] { KeepGrownFrameOnScreen(); }, Qt::QueuedConnection);
  }
  // A program that grows its window in steps (a row at a time) has the window manager answer
  // each step, and until the last answer is in, the window reads at a size and place of an
  // earlier one: it is judged once it reads at the size the program gave last and its frame
  // has stood still for a look.
  void KeepGrownFrameOnScreen() {
    if (placedByProgram_ || !ShownFramed(window_) || !Normal(window_.windowState()) || corner_ || outer_) {
      growing_ = false;
      return;
    }
    const QRect frame = OuterRect(window_);
    if ((window_.size() != grownTo_ || grownSeen_ != frame) && ++grownLooks_ < kPollLimit) {
      grownSeen_ = frame;
      QTimer::singleShot(kPollMs, this, [this] { KeepGrownFrameOnScreen(); });
      return;
    }
    growing_ = false;
    const QPoint corner = CornerWithFrameOnScreen(frame);
    if (corner == frame.topLeft()) return;
    const QMargins frameMargins = Margins(window_);
    MoveItself(corner + QPoint(frameMargins.left(), frameMargins.top()));
    applied_ = Applied{frame, QRect(corner, frame.size()), frameMargins};
    StartPolling();
  }
  // The window manager made the frame larger across or down than its work area (nobody
  // drags a frame so large): a frame it gives back from before the window was maximised in
  // that direction, or one it made for a larger screen. It is fitted as a window that opens.
  void GrownByWindowManager(QSize before) {
    if (Headless() || FixedSize(window_) || !window_.isVisible() || !ShownFramed(window_) ||
        !Normal(window_.windowState()) || corner_ || outer_)
      return;
    const QRect frame = OuterRect(window_);
    const std::optional<QRect> area = WorkAreaNearest(frame);
    if (!area) return;
    const QSize was = before + (frame.size() - window_.size());
    if ((frame.width() > area->width() && was.width() <= area->width()) ||
        (frame.height() > area->height() && was.height() <= area->height()))
      RefitSoon();
  }

  void RefitSoon() {
    changedLooks_ = 0;
    refitPolls_ = 0;
    changedSeen_.reset();
    if (!refitting_) {
      refitting_ = true;
      QTimer::singleShot(kPollMs, this, [this] { RefitAfterWorkAreaChange(); });
    }
  }

  // Judged once its frame has stood still for a few looks (the window manager may move it
  // meanwhile): a frame no longer whole on the work areas is placed as one that opens there,
  // moved onto the nearest no further than it must and, larger than it, fitted to it.
  void RefitAfterWorkAreaChange() {
    if (!window_.isVisible() || !Normal(window_.windowState())) {
      refitting_ = false;
      return;
    }
    const QRect frame = OuterRect(window_);
    const bool still = ShownFramed(window_) && changedSeen_ == frame;
    changedSeen_ = frame;
    if (!still || ++changedLooks_ < kStillLooks) {
      changedLooks_ = still ? changedLooks_ : 0;
      if (++refitPolls_ < kPollLimit) {
        QTimer::singleShot(kPollMs, this, [this] { RefitAfterWorkAreaChange(); });
        return;
      }
    }
    refitting_ = false;
    refitPolls_ = 0;
    if (WholeOn(WorkAreasOr({}), frame) || corner_ || outer_) return;
    corner_ = frame.topLeft();
    outer_ = frame.size();
    placeAsOpening_ = true;
    applied_.reset();
    StartPolling();
    LookSoon();
  }

  // The normal frame a window no longer maximised goes back to stays its normal frame until
  // the window has it (the window manager gave it, or the keeper placed it), or has a frame
  // the manager gave that is plainly not one maximised either way. Given back across only,
  // the window is still the manager's down (or the other way round), and reads as high as its
  // work area: its place is still the frame it goes back to. So is it while the frame given
  // back down has not reached a loaded program yet, which reads the frame given back across
  // as the manager's word that the window is maximised neither way has come.
  void NormalFrameMayHaveCome() {
    const QRect frame = OuterRect(window_);
    if (frame == *staleNormal_) {
      staleNormal_.reset();
      return;
    }
    const std::optional<QRect> area = WorkAreaNearest(frame);
    const bool spansItsArea = area && (frame.width() >= area->width() || frame.height() >= area->height());
    if (!spansItsArea && !MaximisedEitherWay(window_.winId())) staleNormal_.reset();
  }

  // The frame is the one a maximised window has: its work area, whole.
  bool CoversItsWorkArea() const {
    const QRect frame = OuterRect(window_);
    const std::optional<QRect> area = WorkAreaNearest(frame);
    return area && frame.contains(*area);
  }

  // The keeper's own move is no place the program gave.
  void MoveItself(QPoint client) { MoveItself(QRect(client, window_.size())); }
  void MoveItself(const QRect& client) {
    movingItself_ = true;
    window_.setGeometry(client);
    movingItself_ = false;
  }

  void NoteNormalMargins() {
    if (window_.isVisible() && Normal(window_.windowState()) && Framed(window_)) normalMargins_ = Margins(window_);
  }

  // A frame asked for and not yet made when the window is maximised is the one it goes back
  // to. The window manager knows only the client area the window had then, so the frame is
  // made once the manager has given the window back its normal size.
  void StateChanged(Qt::WindowStates before) {
    if (settingStateItself_) return;
    const Qt::WindowStates now = window_.windowState();
    if (Normal(before) && Enlarged(now)) {
      SmallestSizeFitsItsWorkArea();
      managerHasNormal_ = false;
      // Maximised again, the window goes back to the frame it has now.
      if (window_.isVisible()) givenBackClient_.reset();
      askedNormal_.reset();
      if (corner_ || outer_) {
        const QRect frame = OuterRect(window_);
        askedNormal_ = QRect(corner_.value_or(frame.topLeft()), outer_.value_or(frame.size()));
      }
    }
    if (Enlarged(now)) beenEnlarged_ = true;
    if (Enlarged(before) && Normal(now)) {
      staleClient_ = window_.geometry();
      staleNormal_ = askedNormal_ ? askedNormal_ : normalWhileEnlarged_;
    } else if (Enlarged(now)) {
      staleClient_.reset();
      staleNormal_.reset();
    }
    if (Normal(now) && !Normal(before) && askedNormal_ && managerHasNormal_) {
      // The window manager gives back the frame it was given, fitted: nothing to place.
      askedNormal_.reset();
      managerHasNormal_ = false;
    } else if (Normal(now) && !Normal(before) && askedNormal_) {
      corner_ = askedNormal_->topLeft();
      outer_ = askedNormal_->size();
      askedNormal_.reset();
      applied_.reset();
      // Asked for before the window was shown, it may have been made for a larger screen.
      placeAsOpening_ = true;
      if (window_.isVisible()) enlargedClient_ = window_.geometry();
      StartPolling();
      LookSoon();
    }
  }

  // The frame placed next is the first the window shows with on the screen.
  bool Opening() const { return (!opened_ || placeAsOpening_) && Titled(window_); }
  bool Waiting() const { return corner_ || outer_ || Opening() || Checking(); }
  bool Checking() const { return applied_.has_value(); }

  // The frame can come round a window with no event of the window's own (the window manager
  // reparents a window that keeps its place): a shown window still waiting for it is looked
  // at now and then until it is framed, for as long as a loaded machine may take.
  void StartPolling() {
    if (!poll_) {
      poll_ = new QTimer(this);
      poll_->setInterval(kPollMs);
      connect(poll_, &QTimer::timeout, this, [this] {
        if (!Waiting() || ++polls_ > (Checking() ? kCheckPolls : kPollLimit)) {
          poll_->stop();
          applied_.reset();
          if (!cornerNamed_) NameFrameCornerSoon();
          return;
        }
        LookSoon();
      });
    }
    polls_ = 0;
    poll_->start();
  }

  // A window manager keeps each window's place by a reference point the window names (its
  // gravity): its frame's outer corner or its client area's. The toolkit names the client
  // area's corner from the moment the program places or sizes the client area, the frame's
  // only while it places the frame. Moved by another program that names the other point (a
  // pager, or wmctrl, naming the frame's corner), openbox keeps the point it was given as
  // though it were the window's own: the user's next drag, or a restore from maximised, then
  // puts the window off by its frame's border and title bar. A window's place here is its
  // frame's, so every shown window names its frame's corner, asked for where the frame is.
  //
  // The program has just placed or sized the window (the toolkit has sent its request, and
  // knows the frame the program asked for): named again at once, after that request. Naming
  // the corner asks for the frame where the toolkit has it, and a name given later would ask
  // for the frame the window manager told last, which on a loaded desktop may be its answer
  // to an earlier request: the window would go back there. A place the program gave is
  // therefore named as soon as the frame's margins are known, placed by the window manager
  // yet or not; a size alone only once the window manager has placed the window, whose place
  // until then may be one it has on the way.
  void NameFrameCornerAgain(bool placed) {
    cornerNamed_ = false;
    if (!window_.isVisible() || !Normal(window_.windowState())) return;
    if (placed ? Framed(window_) : ShownFramed(window_)) NameFrameCorner();
  }
  // Shown with nothing placed since (as the window manager placed it): named once the
  // placement of its opening is done and stands, where no request of the program's own is on
  // its way (the frame known is the one the window manager last told). Not while the window
  // is maximised, whose place is the window manager's.
  void NameFrameCornerSoon() {
    if (namingCorner_ || !ShownFramed(window_)) return;
    namingCorner_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          namingCorner_ = false;
          if (!cornerNamed_ && ShownFramed(window_) && Normal(window_.windowState()) && !Waiting()) NameFrameCorner();
        },
        Qt::QueuedConnection);
  }
  void NameFrameCorner() {
    // Not while the window manager still holds the window maximised one way (openbox keeps a
    // place asked then as the one it gives back, read as the client area's), nor before the
    // frame it gave back has reached the window (the place would be asked with the maximised
    // window's size and margins). Nor while the frame it goes back to has still to come: a
    // window given back across only reads as high as the screen while the manager may already
    // be giving it back down, and the place asked then, read with that frame, would undo it.
    if (staleClient_ || staleNormal_) return;
    if (beenEnlarged_ && MaximisedEitherWay(window_.winId())) return;
    if (QWindow* handle = window_.windowHandle()) {
      handle->setFramePosition(OuterRect(window_).topLeft());
      cornerNamed_ = true;
    }
  }

  // Not inside the event itself: a paint or a move under way finishes first.
  void LookSoon() {
    if (looking_ || !Waiting() || !ShownFramed(window_)) return;
    looking_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Look(); }, Qt::QueuedConnection);
  }

  void Look() {
    looking_ = false;
    if (!Waiting() || !ShownFramed(window_)) return;
    if (!corner_ && !outer_ && opened_) {
      Check();
      return;
    }
    if (enlargedClient_) {
      // Back from maximised: the window manager's own move comes first, unless it came before
      // the news that the window is no longer maximised (the frame no longer covers its work
      // area): a window waiting for it then would wait for ever.
      if (window_.geometry() == *enlargedClient_ && CoversItsWorkArea()) return;
      enlargedClient_.reset();
    }
    const Qt::WindowStates state = window_.windowState();
    if (!Normal(state)) {
      // The window manager decides where such a window is.
      corner_.reset();
      outer_.reset();
      opened_ = true;
      return;
    }
    // Given back one way only (restored across, say), the window is still the window
    // manager's the other way: openbox keeps a place and size asked then as the ones it gives
    // back, the place read as the client area's, and the window would come back a title bar
    // lower. It is placed once the manager has given it back both ways (the manager's word
    // that it has may come after its frame: it is looked at again meanwhile).
    if (beenEnlarged_ && MaximisedEitherWay(window_.winId())) {
      if (!poll_ || !poll_->isActive()) StartPolling();
      return;
    }
    const QMargins frameMargins = Margins(window_);
    const QRect frame = OuterRect(window_);
    const QSize margins = frame.size() - window_.size();
    QSize outer = outer_.value_or(frame.size());
    // What the window can be: its client's limits and the frame round them.
    const QSize smallest = window_.minimumSize() + margins;
    outer = outer.expandedTo(smallest).boundedTo(window_.maximumSize() + margins);
    QPoint corner = corner_.value_or(frame.topLeft());
    bool sized = outer_.has_value();
    const bool opening = Opening() && !Headless();
    if (Opening()) {
      const QRect frameOpening = OpeningFrame(QRect(corner, outer));
      sized = sized || frameOpening.size() != outer;
      corner = frameOpening.topLeft();
      outer = frameOpening.size();
    }
    const std::optional<QSize> client = sized ? std::optional<QSize>(outer - margins) : std::nullopt;
    corner_.reset();
    outer_.reset();
    const QSize clientSize = client.value_or(window_.size());
    if (clientSize != window_.size() || corner != frame.topLeft())
      PlaceClient(QRect(corner + QPoint(frameMargins.left(), frameMargins.top()), clientSize));
    const QRect placed(corner, outer);
    if (placed != frame) {
      applied_ = Applied{frame, placed, frameMargins, opening};
      StartPolling();
    }
  }

  // Where and how large a window opens, or comes back from maximised to a frame asked for
  // before it was shown: whole on a work area. One larger than its work area (made for a
  // larger screen, or saved on one) is made to fit it (also when the program would have it
  // larger still), or, made at a fixed size, has its top-left corner moved onto it; one that
  // lies partly off the work areas (a place saved on a larger screen) is moved onto the
  // nearest as little as it must. A headless run's screen is nobody's, and its windows keep
  // their place and size.
  QRect OpeningFrame(const QRect& asked) {
    opened_ = true;
    placeAsOpening_ = false;
    if (Headless()) return asked;
    return FittedAsOpening(asked);
  }
  QRect FittedAsOpening(const QRect& asked) const {
    const std::optional<QRect> fitted = FrameFittedToWorkArea(asked, FixedSize(window_) ? asked.size() : QSize());
    if (fitted) return *fitted;
    return QRect(CornerWithFrameOnScreen(asked), asked.size());
  }

  // The window manager may still answer a request sent before this placement with the
  // frame the window had before it, or change the frame's margins after the placement was
  // reckoned with the old ones (as it does when it gives a maximised window its normal frame
  // back): the placement is made again while that is so. Any other frame is the user's, and
  // stays; so is every frame once the placement has stood after
  // being asked for once more (a user may well drag the window back to where it first was).
  void Check() {
    // Maximised (or minimised) since, the window is the window manager's: a placement made
    // now would reach the manager as the frame to give back on the restore, read by the client
    // area's corner, and the window would come back off by its frame's margins. A loaded
    // program hears of a maximise late: the manager's word on the window is asked too.
    if (!Normal(window_.windowState()) || (beenEnlarged_ && MaximisedEitherWay(window_.winId()))) {
      applied_.reset();
      return;
    }
    const QRect now = OuterRect(window_);
    if (now == applied_->placed) {
      // A request sent while the window manager is still taking the window in can be lost
      // with no word back: once it has settled, the placement is asked for once more.
      if (!applied_->askedAgainAt && polls_ >= kConfirmPolls) {
        applied_->askedAgainAt = polls_;
        NameFrameCorner();
      } else if (applied_->askedAgainAt && polls_ >= *applied_->askedAgainAt + kConfirmPolls) {
        applied_.reset();
      }
      return;
    }
    const QMargins m = Margins(window_);
    const bool marginsChanged = m != applied_->margins;
    // A window that opens (or comes back from maximised, or meets a smaller screen) whole on a
    // work area and is then reported off it has met the window manager's late answer to an
    // earlier request (its own restore, say): no user drags it off the screen so soon.
    // So has one that comes back from maximised and is then reported at the frame the manager
    // was given to give back, with margins only guessed: the restore reached the window after
    // the manager's word that the window is maximised neither way, and the placement made in
    // between reaches the manager after the restore.
    const bool givenBack = givenBackClient_ && window_.geometry() == *givenBackClient_;
    const bool undone = now == applied_->before || givenBack || (applied_->opening && !WholeOn(WorkAreasOr({}), now));
    if ((!undone && !marginsChanged) || ++applied_->again > kAgainLimit) {
      applied_.reset();
      return;
    }
    applied_->margins = m;
    PlaceClient(applied_->placed.marginsRemoved(m));
  }

  // The client area placed and sized in one request: sized first and placed after, the frame
  // would show a while at its old corner with its new size, past the work area it is fitted
  // to. A window made at a fixed size takes the size as its fixed one. A smallest size the
  // program gave that is larger (one that would not fit the work area) yields to it.
  void PlaceClient(const QRect& client) {
    const bool fixed = FixedSize(window_);
    window_.setMinimumSize(window_.minimumSize().boundedTo(client.size()));
    window_.setMaximumSize(window_.maximumSize().expandedTo(client.size()));
    MoveItself(client);
    if (fixed) window_.setFixedSize(client.size());
  }

  static constexpr int kPollMs = 100;
  static constexpr int kPollLimit = 600;
  // How long a window about to be shown maximised waits for the window manager to say what
  // frame it will have: a loaded desktop answers in well under this.
  static constexpr int kMarginsAskMs = 1000;
  // How long a placement is looked after, and how often it is made again.
  static constexpr int kCheckPolls = 50;
  static constexpr int kAgainLimit = 3;
  static constexpr int kConfirmPolls = 5;

  struct Applied {
    QRect before;
    QRect placed;
    QMargins margins;  // the frame's margins the placement was made with
    bool opening = false;  // placed whole on a work area as a window that opens
    int again = 0;
    std::optional<int> askedAgainAt;  // the poll the placement was asked for once more
  };
  std::optional<Applied> applied_;

  std::optional<QRect> hidden_;
  QSize hiddenMargins_;
  std::optional<QRect> askedNormal_;
  // The window manager was given askedNormal_ as the frame to give back before it maximised
  // the window (and the work areas have not changed since).
  bool managerHasNormal_ = false;
  // The client area the window manager was given as the one to give back, with the frame's
  // margins only guessed: the keeper places the frame it asked once the window is restored.
  std::optional<QRect> givenBackClient_;
  std::optional<QMargins> normalMargins_;
  // The margins a window that opens was mapped with, where its frame goes: nothing when the
  // window manager places it.
  std::optional<QMargins> mappedMargins_;
  // The client area the window had when it stopped being maximised.
  std::optional<QRect> enlargedClient_;
  // The same, until the window manager's frame for the window no longer maximised has come.
  std::optional<QRect> staleClient_;
  // Meanwhile, and until the window has that frame, the normal frame the window goes back to
  // (the window reads the maximised client area with the margins of the frame to come, a frame
  // never shown, or the frame given back one way only), and, while it is maximised, that frame
  // as it stands.
  std::optional<QRect> staleNormal_;
  std::optional<QRect> normalWhileEnlarged_;
  // The window has been maximised: the window manager may hold it maximised one way.
  bool beenEnlarged_ = false;

  QWidget& window_;
  QTimer* poll_ = nullptr;
  int polls_ = 0;
  std::optional<QPoint> corner_;
  std::optional<QSize> outer_;
  bool opened_ = false;
  // The frame asked next was asked before the window was shown (the normal frame of a window
  // shown maximised): it is placed as the frame of a window that opens.
  bool placeAsOpening_ = false;
  bool looking_ = false;
  // The window names its frame's corner as its reference point (see NameFrameCornerAgain).
  bool cornerNamed_ = false;
  bool namingCorner_ = false;
  // The program has placed the window since it last grew it; a look at a grown window is due.
  bool placedByProgram_ = false;
  bool growing_ = false;
  // While a grown window is waiting to be judged: the size the program gave it last, the
  // frame it read at the last look, and how many looks it has had.
  QSize grownTo_;
  std::optional<QRect> grownSeen_;
  int grownLooks_ = 0;
  bool movingItself_ = false;
  // The keeper takes the window out of its maximised state and back, to give it its normal frame.
  bool settingStateItself_ = false;
  // After the work areas changed: a look at the frame is due, and how long it has stood still.
  bool refitting_ = false;
  std::optional<QRect> changedSeen_;
  int changedLooks_ = 0;
  int refitPolls_ = 0;
  static constexpr int kStillLooks = 3;
};

// Tells every window's keeper when the screens or their work areas change.
class WorkAreaWatch : public QObject {
 public:
  // Told after every window's keeper, for as long as its receiver lives.
  struct WorkAreaListener {
    QPointer<QObject> receiver;
    std::function<void()> changed;
  };
  static std::vector<WorkAreaListener>& Listeners() {
    static std::vector<WorkAreaListener> listeners;
    return listeners;
  }

  static void Start() {
    // One for each application object (tests make several, one after another).
    static QPointer<WorkAreaWatch> watch;
    if (watch || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    watch = new WorkAreaWatch(QCoreApplication::instance());
  }

 private:
  explicit WorkAreaWatch(QObject* parent) : QObject(parent) {
    for (QScreen* screen : QGuiApplication::screens()) Watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
      Watch(screen);
      Changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [] { Changed(); });
  }
  void Watch(QScreen* screen) {
    connect(screen, &QScreen::availableGeometryChanged, this, [] { Changed(); });
    connect(screen, &QScreen::geometryChanged, this, [] { Changed(); });
  }
  static void Changed() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (FrameKeeper* keeper = FrameKeeper::Find(*window)) keeper->WorkAreaChanged();
    for (WorkAreaListener& listener : Listeners())
      if (listener.receiver) listener.changed();
  }
};

void StartWorkAreaWatch() { WorkAreaWatch::Start(); }

}  // namespace

// The window's own record of its frame (QWidget::frameGeometry) is brought up to date only
// when the window itself moves or is sized; the window system's is read afresh once the
// frame has changed.
QMargins Margins(const QWidget& window) {
  if (!window.isWindow()) return {};
  const QWindow* handle = window.windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

// Margins read while the window manager is still building the frame (the window already
// inside a frame not yet sized, say) are not yet the frame's: a framed titled window has a
// title bar above its client area, and no margin is negative.
bool Framed(const QWidget& window) {
  const QMargins margins = Margins(window);
  return margins.left() >= 0 && margins.top() > 0 && margins.right() >= 0 && margins.bottom() >= 0;
}

bool ShownFramed(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return window.isVisible() && Framed(window) && handle && handle->isExposed();
}

QRect OuterRect(const QWidget& window) {
  if (!window.isVisible() && window.isWindow()) {
    if (const FrameKeeper* keeper = FrameKeeper::Find(window); keeper && keeper->HiddenFrame())
      return *keeper->HiddenFrame();
  }
  return Framed(window) ? window.geometry().marginsAdded(Margins(window)) : window.geometry();
}

QRect NormalOuterRect(const QWidget& window) {
  const FrameKeeper* keeper = FrameKeeper::Find(window);
  if (Normal(window.windowState())) {
    if (keeper && keeper->NormalFrameToCome()) return *keeper->NormalFrameToCome();
    return OuterRect(window);
  }
  if (keeper && keeper->AskedNormalFrame()) return *keeper->AskedNormalFrame();
  // A minimised window keeps its client area; Qt keeps the one a window had before it was
  // maximised.
  const QMargins margins = keeper && keeper->NormalMargins() ? *keeper->NormalMargins() : Margins(window);
  const QRect client = Enlarged(window.windowState()) ? window.normalGeometry() : window.geometry();
  return client.marginsAdded(margins);
}

void MoveClient(QWidget& window, QPoint client) {
  // The client area's place: it holds whatever the window's record of its frame says.
  window.setGeometry(QRect(client, window.size()));
}

void PlaceFrame(QWidget& window, std::optional<QPoint> corner, std::optional<QSize> outer) {
  // Sizing or moving a window Qt holds maximised makes it forget that it is; one not shown yet
  // keeps the frame for when it is no longer maximised.
  if (!window.isVisible() && Enlarged(window.windowState()) && Titled(window)) {
    FrameKeeper::Of(window, true)->AskNormal(corner, outer);
    return;
  }
  // Once framed, a move puts the frame's corner where it is asked; before, the frame's
  // margins count as nothing until they are known.
  const bool framed = Framed(window);
  const QMargins frameMargins = framed ? Margins(window) : QMargins();
  const QSize margins(frameMargins.left() + frameMargins.right(), frameMargins.top() + frameMargins.bottom());
  if (outer) {
    const QSize client = (*outer - margins).expandedTo(QSize(0, 0));
    if (FixedSize(window))
      window.setFixedSize(client);
    else
      window.resize(client);
  }
  if (corner) {
    if (framed)
      MoveClient(window, *corner + QPoint(frameMargins.left(), frameMargins.top()));
    else
      window.move(*corner);
  }
  if (!Titled(window)) return;
  FrameKeeper* keeper = FrameKeeper::Of(window, true);
  if (corner) keeper->PlacedByProgram();
  if (!window.isVisible()) keeper->PlaceHidden(corner, outer);
  if (framed && window.isVisible())
    keeper->Done();
  else
    keeper->Ask(corner, outer);
}

bool SizeShownFrame(QWidget& window, QSize client) {
  if (!Titled(window)) return false;
  FrameKeeper* keeper = FrameKeeper::Of(window, false);
  return keeper && keeper->SizeShown(client.expandedTo(QSize(0, 0)));
}

void ForgetOuterSize(QWidget& window) {
  if (FrameKeeper* keeper = FrameKeeper::Of(window, false)) keeper->ForgetSize();
}

void KeepFrameOnWorkArea(QWidget& window) {
  if (Titled(window)) FrameKeeper::Of(window, true);
}

void WhenWorkAreasChange(QObject& receiver, std::function<void()> changed) {
  StartWorkAreaWatch();
  std::vector<WorkAreaWatch::WorkAreaListener>& listeners = WorkAreaWatch::Listeners();
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                 [](const WorkAreaWatch::WorkAreaListener& listener) { return !listener.receiver; }),
                  listeners.end());
  listeners.push_back({&receiver, std::move(changed)});
}

std::optional<QRect> FrameFittedToWorkArea(const QRect& frame, QSize smallest, std::vector<QRect> workAreas) {
  workAreas = WorkAreasOr(std::move(workAreas));
  const QRect* nearest = NearestArea(workAreas, frame.center());
  if (!nearest || (frame.width() <= nearest->width() && frame.height() <= nearest->height())) return std::nullopt;
  const QRect fitted(frame.topLeft(), frame.size().boundedTo(nearest->size()).expandedTo(smallest));
  return QRect(CornerWithFrameOnScreen(fitted, {*nearest}), fitted.size());
}

QPoint CornerWithFrameOnScreen(const QRect& frame, std::vector<QRect> workAreas) {
  workAreas = WorkAreasOr(std::move(workAreas));
  if (WholeOn(workAreas, frame)) return frame.topLeft();
  const QRect* nearest = NearestArea(workAreas, frame.center());
  if (!nearest) return frame.topLeft();
  // Moved no further than it must; a frame larger than the area has its top-left corner in it.
  const QRect& area = *nearest;
  return QPoint(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
}

}  // namespace platform::ui::detail
