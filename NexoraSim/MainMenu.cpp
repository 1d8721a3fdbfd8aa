/*
 * Builds a Qt menu bar from a table and turns a chosen item into a WM_COMMAND posted to the
 * window. Attach has to run first, since it fills the list of menus that the other methods search.
 * The command id travels on the action itself, so lookups by id still work after items are
 * removed.
 */
#include "NexoraSim/MainMenu.h"

#include "platform/ui/Menu.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace nexora {

namespace {
// The dynamic property that holds an action's command id; an action without it would read as 0,
// the value Items uses for separators.
constexpr const char* kCommandProperty = "veltraneCommand";

UINT CommandOf(const QAction* action) { return action->property(kCommandProperty).toUInt(); }

// The width that shows every menu title: a bar narrower than that hides the last titles
// behind an extension button, where nobody looks for them.
int WidthForAllTitles(const QMenuBar* bar) {
  // The bar places every title in one row, whatever its width; it hides those that end
  // past its right edge.
  int right = 0;
  // QRect::right() is the last pixel inside, hence the 1: a title at 100 with width 50 has right()
  // 149 and ends at 150.
  for (QAction* action : bar->actions()) right = std::max(right, bar->actionGeometry(action).right() + 1);
  const QStyle* style = bar->style();
  return right + style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
         style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar);
}
}  // namespace

void MainMenu::Attach(CWnd* window, const std::vector<MenuTemplate>& menus) {
  window_ = window;
  QWidget* widget = window->GetWidget();
  bar_ = new QMenuBar(widget);
  for (const MenuTemplate& menuTemplate : menus) {
    QMenu* menu = bar_->addMenu(QString::fromUtf8(menuTemplate.title));
    menus_.push_back(menu);
    for (const MenuItem& item : menuTemplate.items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(item.text));
      action->setProperty(kCommandProperty, item.id);
      const UINT id = item.id;
      // The bar is the connection's context object, so the connection ends with the bar. The id is
      // captured by value because the loop variable is gone when the item is chosen.
      QObject::connect(action, &QAction::triggered, bar_, [this, id] {
        if (window_) window_->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
      });
    }
  }
  const int height = bar_->sizeHint().height();
  for (QObject* child : widget->children()) {
    // Child windows of their own, such as dialogs, keep their place; the bar is itself a child by
    // now and must stay at the top.
    auto* control = qobject_cast<QWidget*>(child);
    if (control && control != bar_ && !control->isWindow()) control->move(control->x(), control->y() + height);
  }
  const int width = std::max(widget->width(), WidthForAllTitles(bar_));
  bar_->setGeometry(0, 0, width, height);
  // A window 300 high with a bar of 22 becomes 322 high, which makes up for the controls' move
  // down.
  widget->setFixedSize(width, widget->height() + height);
}

int MainMenu::Height() const { return bar_ ? bar_->height() : 0; }

QMenu* MainMenu::MenuAt(int menu) const {
  // An index outside the list gives null, which callers treat as an empty menu.
  return menu >= 0 && size_t(menu) < menus_.size() ? menus_[size_t(menu)] : nullptr;
}

bool MainMenu::RemoveCommand(int menu, UINT id) {
  QMenu* target = MenuAt(menu);
  if (!target) return false;
  for (QAction* action : target->actions()) {
    if (!action->isSeparator() && CommandOf(action) == id) {
      // Removing an action from a menu does not delete it, so both steps are needed. The method
      // returns at once and so takes out the first match alone.
      target->removeAction(action);
      delete action;
      return true;
    }
  }
  return false;
}

void MainMenu::RemoveLeadingSeparators(int menu) {
  QMenu* target = MenuAt(menu);
  if (!target) return;
  // Asks for the list anew in each round, because the previous front action has just been deleted.
  while (!target->actions().isEmpty() && target->actions().front()->isSeparator()) {
    QAction* separator = target->actions().front();
    target->removeAction(separator);
    delete separator;
  }
}

bool MainMenu::HasCommand(int menu, UINT id) const {
  for (UINT item : Items(menu))
    if (item == id) return true;
  return false;
}

std::vector<UINT> MainMenu::Items(int menu) const {
  std::vector<UINT> items;
  if (QMenu* target = MenuAt(menu))
    for (QAction* action : target->actions()) items.push_back(action->isSeparator() ? 0 : CommandOf(action));
  return items;
}

bool MainMenu::Trigger(UINT id) {
  for (QMenu* menu : menus_)
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && CommandOf(action) == id) {
        // The result tells that the item was found: trigger() has no effect on a disabled action,
        // yet this returns true.
        action->trigger();
        return true;
      }
  return false;
}

QAction* MainMenu::ActionOf(UINT id) const {
  for (QMenu* menu : menus_)
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && CommandOf(action) == id) return action;
  return nullptr;
}

void MainMenu::SetChecked(UINT id, bool checked) {
  if (QAction* action = ActionOf(id)) SetMenuItemCheck(action, checked);
}

void MainMenu::SetEnabled(UINT id, bool enabled) {
  if (QAction* action = ActionOf(id)) action->setEnabled(enabled);
}

bool MainMenu::IsChecked(UINT id) const {
  const QAction* action = ActionOf(id);
  return action && MenuItemChecked(action);
}

bool MainMenu::IsEnabled(UINT id) const {
  const QAction* action = ActionOf(id);
  return action && action->isEnabled();
}

}  // namespace nexora
