#include "platform/ui/detail/ChildrenPicture.h"

#include "platform/ui/detail/Bridge.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <algorithm>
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

}  // namespace

void ChildrenPicture::Layout::Refresh(const QWidget& parent) {
  std::vector<Child> now;
  now.reserve(children.size());
  for (QObject* object : parent.children()) {
    if (!object->isWidgetType()) continue;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow()) now.push_back({widget, widget->geometry(), widget->isVisible()});
  }
  if (now == children) return;
  children = std::move(now);
  seen.clear();
  const QRect inside = parent.rect();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Child& child = children[i];
    bool shows = child.visible && inside.contains(child.geometry);
    for (std::size_t above = i + 1; shows && above < children.size(); ++above)
      shows = !(children[above].visible && children[above].geometry.intersects(child.geometry));
    seen[child.widget] = shows;
  }
}

ChildrenPicture::ChildrenPicture(QWidget* parent) : QObject(parent), parent_(parent) {}

void ChildrenPicture::Show(PaintSurface* child) {
  if (child->showNoted) return;
  child->showNoted = true;
  noted_.emplace_back(child);
  if (posted_) return;
  posted_ = true;
  QCoreApplication::postEvent(this, new QEvent(ShowNotedType()));
}

bool ChildrenPicture::event(QEvent* event) {
  if (event->type() != ShowNotedType()) return QObject::event(event);
  posted_ = false;
  ShowNoted();
  return true;
}

bool ChildrenPicture::ShowsDirectly(const PaintSurface& child) const {
  if (child.parentWidget() != parent_ || !child.OwnSurface() || child.Invalid() || !PlainRectangle(child)) return false;
  if (child.Image().size() != child.size()) return false;
  const auto found = layout_.seen.find(&child);
  return found != layout_.seen.end() && found->second;
}

void ChildrenPicture::ShowNoted() {
  std::vector<QPointer<PaintSurface>> noted;
  noted.swap(noted_);
  for (const QPointer<PaintSurface>& child : noted)
    if (child) child->showNoted = false;
  QWidget* window = parent_->window();
  QBackingStore* store = window->backingStore();
  QWindow* screenWindow = window->windowHandle();
  const bool direct = store && screenWindow && screenWindow->isExposed() && window->devicePixelRatioF() == 1.0 &&
                      store->size() == window->size() && WhollySeen(*parent_);
  if (direct) layout_.Refresh(*parent_);
  std::vector<std::pair<QPoint, const PaintSurface*>> shown;
  for (const QPointer<PaintSurface>& child : noted) {
    if (!child) continue;
    if (direct && ShowsDirectly(*child)) {
      const QPoint at = child->mapTo(window, QPoint(0, 0));
      shown.emplace_back(at, child.data());
    } else {
      child->update();
    }
  }
  if (shown.empty()) return;
  // Rectangles in reading order join the region at its end, each without a merge.
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
  });
  QRegion region;
  for (const auto& [at, child] : shown) region += QRect(at, child->size());
  store->beginPaint(region);
  {
    QPainter painter(store->paintDevice());
    for (const auto& [at, child] : shown) painter.drawImage(at, child->Image());
  }
  store->endPaint();
  store->flush(region, screenWindow);
}

}  // namespace platform::ui::detail
