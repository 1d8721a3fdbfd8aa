#include "platform/ui/detail/ChildrenPicture.h"

#include "platform/ui/detail/Bridge.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <algorithm>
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
  std::vector<Part> shown;
  for (const QPointer<PaintSurface>& child : noted) {
    if (!child) continue;
    if (direct && ShowsDirectly(*child)) {
      const QRect changed = child->TakeChanged();
      if (!changed.isEmpty()) shown.push_back({changed, child->mapTo(window, QPoint(0, 0)), child.data()});
    } else {
      child->update();
    }
  }
  if (shown.empty()) return;
  JoinRows(shown);
  QRegion region;
  for (const Part& part : shown) region += part.changed.translated(part.at);
  store->beginPaint(region);
  {
    QPainter painter(store->paintDevice());
    for (const Part& part : shown)
      painter.drawImage(part.at + part.changed.topLeft(), part.child->Image(), part.changed);
  }
  store->endPaint();
  store->flush(region, screenWindow);
}

}  // namespace platform::ui::detail
