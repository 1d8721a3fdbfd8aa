#include "platform/ui/detail/ChildrenPicture.h"

#include "platform/ui/detail/Bridge.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace platform::ui::detail {
namespace {

QEvent::Type ShowNotedType() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// A widget with a native window of its own, a mask or an effect is not painted as a
// plain rectangle of its top-level's backing store.
bool PlainRectangle(const QWidget& widget) {
  return !widget.internalWinId() && !widget.graphicsEffect() && widget.mask().isEmpty();
}

// Whether a visible sibling above `widget` overlaps `area` (in the parent's coordinates).
bool UnderSibling(const QWidget& widget, const QRect& area) {
  const QObjectList& siblings = widget.parentWidget()->children();
  for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(&widget)) + 1; i < siblings.size(); ++i) {
    if (!siblings[i]->isWidgetType()) continue;
    const auto* sibling = static_cast<const QWidget*>(siblings[i]);
    if (!sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(area)) return true;
  }
  return false;
}

// Whether all of `widget` shows in its top-level window: inside each ancestor and under
// no sibling at any level.
bool WhollySeen(const QWidget& widget) {
  if (!widget.isVisible()) return false;
  QRect area = widget.rect();
  for (const QWidget* w = &widget; !w->isWindow(); w = w->parentWidget()) {
    if (!PlainRectangle(*w)) return false;
    area.translate(w->pos());
    if (!w->parentWidget()->rect().contains(area) || UnderSibling(*w, area)) return false;
  }
  return true;
}

bool MakesLayoutStale(QEvent::Type type) {
  switch (type) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ChildrenPicture::Layout::Refresh(const QWidget& parent, QObject* watcher) {
  struct Placed {
    QWidget* widget;
    QRect geometry;
    bool visible;
  };
  std::vector<Placed> now;
  for (QObject* object : parent.children()) {
    if (!object->isWidgetType()) continue;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->isWindow()) continue;
    widget->installEventFilter(watcher);
    now.push_back({widget, widget->geometry(), widget->isVisible()});
  }
  static uint64_t lastNumber = 0;
  number = ++lastNumber;
  const QRect inside = parent.rect();
  for (std::size_t i = 0; i < now.size(); ++i) {
    const Placed& child = now[i];
    auto* surface = dynamic_cast<PaintSurface*>(child.widget);
    if (!surface) continue;
    bool shows = child.visible && inside.contains(child.geometry);
    for (std::size_t above = i + 1; shows && above < now.size(); ++above)
      shows = !(now[above].visible && now[above].geometry.intersects(child.geometry));
    surface->placement = {number, child.geometry, shows};
  }
  stale = false;
}

ChildrenPicture::ChildrenPicture(QWidget* parent) : QObject(parent), parent_(parent) {
  parent->installEventFilter(this);
}

ChildrenPicture::~ChildrenPicture() {
  for (PaintSurface* child : noted_) child->notedIn = nullptr;
}

void ChildrenPicture::Show(PaintSurface* child) {
  if (child->notedIn) return;
  child->notedIn = this;
  noted_.push_back(child);
  if (posted_) return;
  posted_ = true;
  QCoreApplication::postEvent(this, new QEvent(ShowNotedType()));
}

void ChildrenPicture::Forget(PaintSurface* child) {
  noted_.erase(std::remove(noted_.begin(), noted_.end(), child), noted_.end());
}

bool ChildrenPicture::event(QEvent* event) {
  if (event->type() != ShowNotedType()) return QObject::event(event);
  posted_ = false;
  ShowNoted();
  return true;
}

bool ChildrenPicture::eventFilter(QObject*, QEvent* event) {
  if (MakesLayoutStale(event->type())) layout_.stale = true;
  return false;
}

bool ChildrenPicture::ShowsDirectly(const PaintSurface& child) {
  if (child.parentWidget() != parent_ || !child.OwnSurface() || child.Invalid() || !PlainRectangle(child)) return false;
  if (child.Image().size() != child.size()) return false;
  const PaintSurface::Placement& placed = child.placement;
  if (placed.layout != layout_.number) return false;
  // A change of place the events did not tell is caught here and taken up at the next turn.
  if (placed.geometry != child.geometry()) {
    layout_.stale = true;
    return false;
  }
  return placed.seen;
}

// Children side by side in a row (at one height, equally high) show one band of rows
// each, the rows of all their changes: a region grows cheaply by rectangles joined in
// reading order that share their top and bottom, and costs a merge for every other one.
void ChildrenPicture::JoinRows(std::vector<Part>& parts) {
  auto row = [](const Part& part) { return std::pair(part.at.y(), part.child->height()); };
  std::sort(parts.begin(), parts.end(),
            [&](const Part& a, const Part& b) { return std::tuple(row(a), a.at.x()) < std::tuple(row(b), b.at.x()); });
  for (auto first = parts.begin(); first != parts.end();) {
    auto last = first;
    int top = first->changed.top(), bottom = first->changed.bottom();
    for (; last != parts.end() && row(*last) == row(*first); ++last) {
      top = std::min(top, last->changed.top());
      bottom = std::max(bottom, last->changed.bottom());
    }
    for (; first != last; ++first) {
      first->changed.setTop(top);
      first->changed.setBottom(bottom);
    }
  }
}

// A fresh painter copies the rows of an opaque 32-bit image as they are onto 32-bit pixels
// (whose alpha, opaque, they carry); so do these, without a painter begun each turn.
void ChildrenPicture::CopyParts(QPaintDevice* device, const std::vector<Part>& parts) {
  auto* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  const bool rowsTarget =
      image && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied);
  const auto rowsSource = [](const Part& part) { return part.child->Image().format() == QImage::Format_RGB32; };
  if (!rowsTarget || !std::all_of(parts.begin(), parts.end(), rowsSource)) {
    QPainter painter(device);
    for (const Part& part : parts)
      painter.drawImage(part.at + part.changed.topLeft(), part.child->Image(), part.changed);
    return;
  }
  uchar* bits = image->bits();
  const qsizetype stride = image->bytesPerLine();
  for (const Part& part : parts) {
    const QRect to = QRect(part.at + part.changed.topLeft(), part.changed.size()) & image->rect();
    const QPoint from = to.topLeft() - part.at;
    const QImage& source = part.child->Image();
    for (int row = 0; row < to.height(); ++row)
      std::memcpy(bits + (to.top() + row) * stride + to.left() * 4, source.constScanLine(from.y() + row) + from.x() * 4,
                  std::size_t(to.width()) * 4);
  }
}

void ChildrenPicture::ShowNoted() {
  showing_.swap(noted_);
  for (PaintSurface* child : showing_) child->notedIn = nullptr;
  QWidget* window = parent_->window();
  QBackingStore* store = window->backingStore();
  QWindow* screenWindow = window->windowHandle();
  const bool direct = store && screenWindow && screenWindow->isExposed() && window->devicePixelRatioF() == 1.0 &&
                      store->size() == window->size() && WhollySeen(*parent_);
  if (direct && layout_.stale) layout_.Refresh(*parent_, this);
  shown_.clear();
  for (PaintSurface* child : showing_) {
    if (direct && ShowsDirectly(*child)) {
      const QRect changed = child->TakeChanged();
      if (!changed.isEmpty()) shown_.push_back({changed, child->mapTo(window, QPoint(0, 0)), child});
    } else {
      child->update();
    }
  }
  showing_.clear();
  if (shown_.empty()) return;
  JoinRows(shown_);
  QRegion region;
  for (const Part& part : shown_) region += part.changed.translated(part.at);
  store->beginPaint(region);
  CopyParts(store->paintDevice(), shown_);
  store->endPaint();
  store->flush(region, screenWindow);
}

}  // namespace platform::ui::detail
