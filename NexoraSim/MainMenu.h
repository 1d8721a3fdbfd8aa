#pragma once
// The menu bar of the main window, built from a table. Choosing an item sends the
// window WM_COMMAND with the item's command id, as a menu does.

#include "platform/ui/Wnd.h"

#include <vector>

class QMenuBar;
class QMenu;
class QAction;

namespace nexora {

struct MenuItem {
  UINT id;  // 0: a separator
  const char* text;
};

struct MenuTemplate {
  const char* title;
  std::vector<MenuItem> items;
};

class MainMenu {
 public:
  // Puts the menu bar above the window's controls (they move down by its height and the
  // window grows by as much), and widens the window where its bar needs more room to show
  // every menu title.
  void Attach(CWnd* window, const std::vector<MenuTemplate>& menus);

  // Removes the command from menu `menu` (0 the first); false when it is not there.
  bool RemoveCommand(int menu, UINT id);
  // Removes the separators at the top of a menu.
  void RemoveLeadingSeparators(int menu);
  bool HasCommand(int menu, UINT id) const;
  // The items of a menu as shown: command ids, 0 for separators.
  std::vector<UINT> Items(int menu) const;
  // Check mark and enabled state of a command's item (nothing when no menu holds it).
  void SetChecked(UINT id, bool checked);
  void SetEnabled(UINT id, bool enabled);
  bool IsChecked(UINT id) const;
  bool IsEnabled(UINT id) const;
  // Chooses the item as the operator would; false when no menu holds it.
  bool Trigger(UINT id);
  int Height() const;

 private:
  QMenu* MenuAt(int menu) const;
  QAction* ActionOf(UINT id) const;
  CWnd* window_ = nullptr;
  QMenuBar* bar_ = nullptr;
  std::vector<QMenu*> menus_;
};

}  // namespace nexora
