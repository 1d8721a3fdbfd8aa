#pragma once
// Menus: a window's menu bar and its pop-ups, and the window's system menu. Choosing an
// item sends WM_COMMAND (code 0, the item's id) to the window; an item of the system menu
// sends WM_SYSCOMMAND with its id. The system menu opens from the window's context menu
// (right click on the window itself). A window gets WM_INITMENU when a menu of its menu
// bar opens. A menu shows as a window's bar only once the window takes it (SetMenu): one
// loaded for a view's context menu and tracked from its sub-menu leaves the window as it was.

#include "platform/ui/String.h"
#include "platform/ui/Types.h"

#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CWnd;
class QMenu;
class QAction;
class QImage;
class QWidget;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT kMenuNotFound = 0xFFFFFFFF;
// The File menu's Exit: a window that does not handle it closes its program's main window
// as the close box does.
constexpr UINT kAppExitCommand = 0xE141;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;

// An item shows a tick only while the program has ticked it (CheckMenuItem); choosing an
// item sends its command and leaves its tick as it was. For menus built on Qt's own
// actions, as CMenu's are.
void SetMenuItemCheck(QAction* action, bool checked);
bool MenuItemChecked(const QAction* action);

// A menu declared in code: items with an id and a text ("&File"), pop-ups with items,
// separators as {0, nullptr}.
struct MenuTemplate {
  UINT id;
  const char* text;
  std::vector<MenuTemplate> items;
};

// Answers a tracked pop-up in tests instead of showing it: the id to choose, 0 for none.
// Returns the responder before; an empty one shows the menus again.
class CMenu;
using PopupMenuResponder = std::function<UINT(const CMenu& menu)>;
PopupMenuResponder SetPopupMenuResponder(PopupMenuResponder responder);

class CMenu {
 public:
  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  BOOL CreateMenu();       // a menu bar
  BOOL CreatePopupMenu();  // a pop-up
  // A menu bar from a template.
  BOOL LoadMenu(const std::vector<MenuTemplate>& bar);

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
  // MF_POPUP: this menu takes the pop-up over.
  BOOL AppendMenu(UINT flags, std::unique_ptr<CMenu> popup, const char* text);
  BOOL RemoveMenu(UINT item, UINT flags);
  BOOL DeleteMenu(UINT item, UINT flags) { return RemoveMenu(item, flags); }
  CMenu* GetSubMenu(int position) const;
  int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
  // The id at a position: 0 for a separator, kMenuNotFound for a pop-up or a bad position.
  UINT GetMenuItemID(int position) const;
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  // -> the previous state (MF_ENABLED or MF_GRAYED, MF_CHECKED or MF_UNCHECKED), or kMenuNotFound.
  UINT EnableMenuItem(UINT item, UINT flags);
  UINT CheckMenuItem(UINT item, UINT flags);
  // Pictures shown in place of the item's tick: `unchecked` while it has none, `checked`
  // while it has one. A null picture leaves the plain tick, or nothing.
  BOOL SetMenuItemBitmaps(UINT item, UINT flags, const QImage& unchecked, const QImage& checked);

  // Chooses an item as the operator would (what a click on it does).
  BOOL Choose(UINT id);
  // Shows this pop-up at the screen point until the operator chooses an item or leaves
  // it; a chosen item's WM_COMMAND goes to `owner`, also when this pop-up is the sub-menu
  // of a loaded menu or of a window's bar. Tests answer with a responder.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);
  // Tells the window that one of its menus opens: WM_INITMENU with the menu bar (a
  // CMenu*) in wParam. A pop-up of the bar does this when it opens.
  void InitMenu();

  // The window this menu's commands go to (set by CWnd::SetMenu and CWnd::GetSystemMenu, and
  // for a pop-up a control opens itself). It shows as the window's bar only when it is the
  // window's menu (SetMenu).
  void AttachTo(CWnd* window, UINT commandMessage);
  QMenu* GetQMenu() const { return menu_.get(); }

 private:
  struct Item {
    UINT id;
    QAction* action;
    std::unique_ptr<CMenu> popup;
  };
  int IndexOf(UINT item, UINT flags) const;
  QAction* FindAction(UINT id) const;
  const CMenu* Root() const { return parent_ ? parent_->Root() : this; }
  // The nearest menu, from this one up, that has a window to send its commands to.
  const CMenu* Sender() const { return window_ || !parent_ ? this : parent_->Sender(); }
  void Dispatch(UINT id) const;
  void ShowBar();

  std::unique_ptr<QMenu> menu_;
  QPointer<QMenuBar> bar_;  // shown in the window, owned by it
  bool isBar_ = false;
  std::vector<Item> items_;
  CMenu* parent_ = nullptr;
  CWnd* window_ = nullptr;
  UINT commandMessage_ = 0;
};
