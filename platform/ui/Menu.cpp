/*
 * Menus are built here on Qt: each menu wraps a QMenu and keeps its own item list beside it, with
 * pop-ups owned by their entry and pointing back to their parent. A chosen item's triggered signal
 * runs Dispatch, which walks up the parents to the nearest menu with a window and sends the
 * command there. Opening a pop-up sends WM_INITMENU through the topmost menu instead. A menu must
 * be created before items are appended; the bar is rebuilt from the QMenu's actions on each append
 * and when a window is attached.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace {
// The tick the program gave an item.
constexpr const char* kCheckedByProgram = "veltraneMenuChecked";
// Set once an action has its tick-restoring connection, so that repeated calls do not add another.
constexpr const char* kCheckKept = "veltraneMenuCheckKept";
// The pictures that stand in for the tick, when the program gave any.
constexpr const char* kPictures = "veltraneMenuPictures";
constexpr const char* kPictureUnchecked = "veltraneMenuPictureUnchecked";
constexpr const char* kPictureChecked = "veltraneMenuPictureChecked";

// An unticked item is not even checkable, so no empty box shows. The icon is touched only when
// pictures were given.
void ShowCheck(QAction* action, bool checked) {
  action->setCheckable(checked);
  action->setChecked(checked);
  if (action->property(kPictures).toBool())
    action->setIcon(action->property(checked ? kPictureChecked : kPictureUnchecked).value<QIcon>());
}

// A null picture becomes an empty icon, which clears whichever picture the other state showed.
QIcon PictureIcon(const QImage& picture) { return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)); }

// A window's menu bar spans the window whatever width the window takes later.
class BarFollowsWindow : public QObject {
 public:
  // Being a child of the bar, the filter is destroyed with it and cannot outlive the pointer it
  // keeps.
  explicit BarFollowsWindow(QMenuBar* bar) : QObject(bar), bar_(bar) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == bar_->parentWidget() &&
        bar_->width() != bar_->parentWidget()->width())
      bar_->resize(bar_->parentWidget()->width(), bar_->height());
    // The event is only observed; the window still handles its own resize.
    return false;
  }

 private:
  QMenuBar* bar_;
};

// One responder serves the whole program, created empty on first use.
PopupMenuResponder& PopupResponder() {
  static PopupMenuResponder responder;
  return responder;
}
}  // namespace

// The program's tick is stored as a property because Qt's own checked state changes on a click.
// The property is written first, as the restoring connection reads it later.
void SetMenuItemCheck(QAction* action, bool checked) {
  action->setProperty(kCheckedByProgram, checked);
  ShowCheck(action, checked);
  if (action->property(kCheckKept).toBool()) return;
  action->setProperty(kCheckKept, true);
  // Qt flips a checkable item when it is chosen; put back the tick the program gave it.
  QObject::connect(action, &QAction::triggered, action,
                   [action] { ShowCheck(action, action->property(kCheckedByProgram).toBool()); });
}

bool MenuItemChecked(const QAction* action) { return action->property(kCheckedByProgram).toBool(); }

// The earlier responder is handed back so that a caller can put it back afterwards.
PopupMenuResponder SetPopupMenuResponder(PopupMenuResponder responder) {
  PopupMenuResponder before = std::move(PopupResponder());
  PopupResponder() = std::move(responder);
  return before;
}

CMenu::CMenu() = default;

// Pop-ups go first, while the QMenu they were added to still exists. The bar pointer is already
// null if the window deleted its bar before this.
CMenu::~CMenu() {
  items_.clear();
  if (bar_) delete bar_;
}

BOOL CMenu::CreateMenu() {
  menu_ = std::make_unique<QMenu>();
  isBar_ = true;
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  menu_ = std::make_unique<QMenu>();
  isBar_ = false;
  return TRUE;
}

namespace {
// Child items decide first, then a missing text: an entry with children is a pop-up, one with
// neither children nor text a separator, the rest commands. Recursion handles pop-ups at deeper
// levels.
void Fill(CMenu& menu, const std::vector<MenuTemplate>& items) {
  for (const MenuTemplate& item : items) {
    if (!item.items.empty()) {
      auto popup = std::make_unique<CMenu>();
      popup->CreatePopupMenu();
      Fill(*popup, item.items);
      menu.AppendMenu(MF_POPUP, std::move(popup), item.text);
    } else if (!item.text) {
      menu.AppendMenu(MF_SEPARATOR);
    } else {
      menu.AppendMenu(MF_STRING, item.id, item.text);
    }
  }
}
}  // namespace

BOOL CMenu::LoadMenu(const std::vector<MenuTemplate>& bar) {
  CreateMenu();
  Fill(*this, bar);
  return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
  if (!menu_ || (flags & MF_POPUP)) return FALSE;
  QAction* action = nullptr;
  if (flags & MF_SEPARATOR) {
    action = menu_->addSeparator();
    // Id 0 keeps separators out of lookups by command, which skip it.
    id = 0;
  } else {
    action = menu_->addAction(QString::fromUtf8(text ? text : ""));
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    SetMenuItemCheck(action, flags & MF_CHECKED);
    const UINT command = UINT(id);
    // The window is looked up when the item is chosen, so the menu may be attached after its items
    // are added. The tick was connected earlier and is therefore restored before the command goes
    // out.
    QObject::connect(action, &QAction::triggered, menu_.get(), [this, command] { Dispatch(command); });
  }
  items_.push_back({UINT(id), action, nullptr});
  ShowBar();
  return TRUE;
}

// The pop-up keeps a plain pointer to this menu, so a menu must stay at its address; copying is
// disabled.
BOOL CMenu::AppendMenu(UINT, std::unique_ptr<CMenu> popup, const char* text) {
  if (!menu_ || !popup || !popup->menu_) return FALSE;
  popup->parent_ = this;
  popup->menu_->setTitle(QString::fromUtf8(text ? text : ""));
  QObject::connect(popup->menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { InitMenu(); });
  QAction* action = menu_->addMenu(popup->menu_.get());
  items_.push_back({kMenuNotFound, action, std::move(popup)});
  ShowBar();
  return TRUE;
}

// Searches this menu alone. With three items, position 2 gives 2 and position 3 gives -1; by
// command, pop-ups and id 0 never match.
int CMenu::IndexOf(UINT item, UINT flags) const {
  if (flags & MF_BYPOSITION) return item < items_.size() ? int(item) : -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == item && !items_[i].popup && items_[i].id != 0) return int(i);
  return -1;
}

// Goes depth first in item order, so the first of several equal ids wins.
QAction* CMenu::FindAction(UINT id) const {
  for (const Item& item : items_) {
    if (item.popup) {
      if (QAction* inner = item.popup->FindAction(id)) return inner;
    } else if (item.id == id && id != 0) {
      return item.action;
    }
  }
  return nullptr;
}

BOOL CMenu::RemoveMenu(UINT item, UINT flags) {
  const int index = IndexOf(item, flags);
  if (index < 0) {
    // By command the item may sit in a pop-up.
    if (!(flags & MF_BYPOSITION))
      for (Item& entry : items_)
        if (entry.popup && entry.popup->RemoveMenu(item, flags)) return TRUE;
    return FALSE;
  }
  Item& entry = items_[size_t(index)];
  menu_->removeAction(entry.action);
  if (bar_) bar_->removeAction(entry.action);
  // A pop-up's action belongs to its own QMenu and goes when the entry is erased; a plain item's
  // action has to be deleted here.
  if (!entry.popup) delete entry.action;
  items_.erase(items_.begin() + index);
  return TRUE;
}

CMenu* CMenu::GetSubMenu(int position) const {
  return position >= 0 && size_t(position) < items_.size() ? items_[size_t(position)].popup.get() : nullptr;
}

UINT CMenu::GetMenuItemID(int position) const {
  if (position < 0 || size_t(position) >= items_.size() || items_[size_t(position)].popup) return kMenuNotFound;
  return items_[size_t(position)].id;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  const int index = IndexOf(item, flags);
  // Only a lookup by command goes on into the pop-ups; a bad position finds nothing.
  QAction* action = index >= 0 ? items_[size_t(index)].action : (flags & MF_BYPOSITION) ? nullptr : FindAction(item);
  text = action ? CString(action->text().toUtf8().toStdString()) : CString();
  return text.GetLength();
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
  const int index = IndexOf(item, flags);
  QAction* action = index >= 0 ? items_[size_t(index)].action : (flags & MF_BYPOSITION) ? nullptr : FindAction(item);
  if (!action) return kMenuNotFound;
  const UINT previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
  // Either flag disables, and neither enables: MF_BYPOSITION alone (0x0400) therefore enables the
  // item.
  action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
  return previous;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
  const int index = IndexOf(item, flags);
  QAction* action = index >= 0 ? items_[size_t(index)].action : (flags & MF_BYPOSITION) ? nullptr : FindAction(item);
  if (!action) return kMenuNotFound;
  const UINT previous = MenuItemChecked(action) ? MF_CHECKED : MF_UNCHECKED;
  SetMenuItemCheck(action, flags & MF_CHECKED);
  return previous;
}

BOOL CMenu::SetMenuItemBitmaps(UINT item, UINT flags, const QImage& unchecked, const QImage& checked) {
  const int index = IndexOf(item, flags);
  QAction* action = index >= 0 ? items_[size_t(index)].action : (flags & MF_BYPOSITION) ? nullptr : FindAction(item);
  if (!action || action->isSeparator() || action->menu()) return FALSE;
  action->setProperty(kPictureUnchecked, PictureIcon(unchecked));
  action->setProperty(kPictureChecked, PictureIcon(checked));
  action->setProperty(kPictures, true);
  // Shows the new picture at once, for the tick the item has now.
  ShowCheck(action, MenuItemChecked(action));
  return TRUE;
}

BOOL CMenu::Choose(UINT id) {
  QAction* action = FindAction(id);
  if (!action || !action->isEnabled()) return FALSE;
  action->trigger();
  return TRUE;
}

void CMenu::InitMenu() {
  CMenu* root = const_cast<CMenu*>(Root());
  if (root->window_ && root->window_->IsWindow()) root->window_->SendMessage(WM_INITMENU, WPARAM(root), 0);
}

BOOL CMenu::TrackPopupMenu(UINT /*flags*/, int x, int y, CWnd* owner) {
  if (!menu_ || isBar_ || !owner) return FALSE;
  // The owner takes the commands while the pop-up is open; after, they go where they went.
  const QPointer<QMenu> shown = menu_.get();
  CWnd* const window = std::exchange(window_, owner);
  const UINT commandMessage = std::exchange(commandMessage_, WM_COMMAND);
  if (PopupResponder()) {
    // The answered id is sent directly, without triggering an action.
    if (const UINT id = PopupResponder()(*this)) Dispatch(id);
  } else {
    menu_->exec(QPoint(x, y));
  }
  if (shown) {
    window_ = window;
    commandMessage_ = commandMessage;
  }
  return TRUE;
}

void CMenu::Dispatch(UINT id) const {
  const CMenu* sender = Sender();
  if (sender->window_ && sender->window_->IsWindow()) sender->window_->SendMessage(sender->commandMessage_, id, 0);
}

void CMenu::AttachTo(CWnd* window, UINT commandMessage) {
  window_ = window;
  commandMessage_ = commandMessage;
  ShowBar();
}

// The window's own menu shows as a bar above the window's contents, which move down by its
// height. Any other menu attached to the window only sends it its commands.
void CMenu::ShowBar() {
  // Appending to a pop-up or to a menu not yet taken by a window ends here.
  if (!isBar_ || !window_ || window_->GetMenu() != this || !window_->GetWidget()) return;
  QWidget* widget = window_->GetWidget();
  if (!bar_) {
    bar_ = new QMenuBar(widget);
    // The bar has to lie inside the window, since the contents are moved down to make room for it.
    bar_->setNativeMenuBar(false);
    widget->installEventFilter(new BarFollowsWindow(bar_));
  }
  bar_->clear();
  for (QAction* action : menu_->actions()) bar_->addAction(action);
  const int height = bar_->sizeHint().height();
  if (bar_->height() != height || !bar_->isVisible()) {
    // A visible bar growing from 20 to 40 pixels moves the contents by 20, not 40.
    const int shift = height - (bar_->isVisible() ? bar_->height() : 0);
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (child != bar_) child->move(child->x(), child->y() + shift);
    // Equal limits mean a fixed height, which a plain resize could not exceed; both limits have to
    // move.
    if (widget->minimumHeight() == widget->maximumHeight()) widget->setFixedHeight(widget->height() + shift);
    else widget->resize(widget->width(), widget->height() + shift);
  }
  bar_->setGeometry(0, 0, widget->width(), height);
  bar_->show();
}
