/*
 * Keeps the program's icons in one process-wide table by resource number and puts them on windows,
 * buttons and labels. A handle is the address of a table entry; entries are never removed, so a
 * handle outlives changes of its picture. SetIcon stores the handle as a number in a widget
 * property, where the next call finds the previous icon to return. The mutex is not recursive, so
 * IconPicture must not be called while holding it.
 */
#include "platform/ui/Icons.h"

#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>

struct IconResource {
  UINT id;
  QImage picture;  // an image needs no running application, so icons register at any time
};

namespace {

std::mutex iconMutex;
// Built on first use, so icons can register while other static objects are still being
// constructed. Call it with iconMutex held.
std::map<UINT, std::unique_ptr<IconResource>>& Icons() {
  static std::map<UINT, std::unique_ptr<IconResource>> icons;
  return icons;
}

constexpr const char kIconProperty[] = "veltraneIcon";

}  // namespace

HICON RegisterIcon(UINT id, const QImage& picture) {
  std::lock_guard lock(iconMutex);
  std::unique_ptr<IconResource>& icon = Icons()[id];
  if (!icon) icon = std::make_unique<IconResource>(IconResource{id, {}});
  // The entry keeps its address, but widgets already showing the icon keep their copy of the old
  // picture until SetIcon runs again.
  icon->picture = picture;
  return icon.get();
}

HICON LoadIcon(UINT id) {
  std::lock_guard lock(iconMutex);
  const auto found = Icons().find(id);
  return found == Icons().end() ? nullptr : found->second.get();
}

QIcon IconPicture(HICON icon) {
  std::lock_guard lock(iconMutex);
  return icon ? QIcon(QPixmap::fromImage(icon->picture)) : QIcon();
}

UINT IconResourceId(HICON icon) { return icon ? icon->id : 0; }

// ---- windows and buttons ----

HICON CWnd::SetIcon(HICON icon, BOOL) {
  QWidget* widget = GetWidget();
  if (!widget) return nullptr;
  const HICON previous = reinterpret_cast<HICON>(widget->property(kIconProperty).value<quintptr>());
  widget->setProperty(kIconProperty, QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
  widget->setWindowIcon(IconPicture(icon));
  return previous;
}

HICON CButton::SetIcon(HICON icon) {
  auto* button = dynamic_cast<QAbstractButton*>(GetWidget());
  if (!button) return nullptr;
  const HICON previous = GetIcon();
  button->setProperty(kIconProperty, QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
  button->setIcon(IconPicture(icon));
  // The picture fills the button as an icon button's does, with a small margin.
  const int side = std::max(8, std::min(button->width(), button->height()) - 8);
  // A 40 by 24 button gets 24 - 8 = 16 pixels; one whose shorter side is under 16 still gets 8.
  button->setIconSize(QSize(side, side));
  return previous;
}

HICON CStatic::SetIcon(HICON icon) {
  auto* label = dynamic_cast<QLabel*>(GetWidget());
  if (!label) return nullptr;
  const HICON previous = reinterpret_cast<HICON>(label->property(kIconProperty).value<quintptr>());
  label->setProperty(kIconProperty, QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
  const QIcon picture = IconPicture(icon);
  // A null handle and an icon registered with an empty picture both end here.
  if (picture.isNull())
    label->clear();
  else
    label->setPixmap(picture.pixmap(picture.availableSizes().value(0, label->size())));
  return previous;
}

HICON CButton::GetIcon() const {
  const QWidget* widget = GetWidget();
  return widget ? reinterpret_cast<HICON>(widget->property(kIconProperty).value<quintptr>()) : nullptr;
}
