/*
 * Runs a tool bar on a QToolBar. The entries in buttons_ hold what the program set, MakeItem turns
 * an entry into an action on the bar, and ShowState carries its style bits over to that action.
 * LoadToolBar prepares the images and then has SetButtons rebuild the whole row, while
 * SetButtonInfo and SetButtonStyle change one entry. A separator with a nonzero id is a blank
 * slot, over which the widget keeps the control of the same id. Clicks leave as WM_COMMAND, and
 * CToolBarCtrl reaches the same styles by command id.
 */
#include "platform/ui/ToolBar.h"

#include "platform/ui/detail/Bridge.h"

#include <QAction>
#include <QHelpEvent>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace ui = platform::ui::detail;

namespace {

// The Qt tool bar of a CToolBar: shows the bar's tips and keeps the controls made over
// its slots in place when it lays its buttons out again.
class ToolBarWidget : public QToolBar {
 public:
  explicit ToolBarWidget(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
  }
  // Slot widgets by the command id of the control that sits over them.
  std::vector<std::pair<UINT, QWidget*>> heldSlots;

  // Matches slots to the bar's direct children by id. The layout moves the slots but knows nothing
  // of the controls over them, so this has to run again whenever the slots may have moved.
  void KeepHeldControls() {
    for (const auto& [id, place] : heldSlots) {
      for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant childId = child->property(ui::kCtrlIdProperty);
        if (!childId.isValid() || UINT(childId.toInt()) != id) continue;
        // The slot is as tall as the control's natural height (a combo box is made with
        // its dropped height and takes its own right after).
        const QSize natural = child->sizeHint();
        // A combo box made 200 high with a natural height of 24 asks for a slot of 24.
        const int height = natural.isValid() ? std::min(child->height(), natural.height()) : child->height();
        // Set only when it differs, since a new minimum asks for another layout, and that event
        // leads back here.
        if (place->minimumHeight() != height) place->setMinimumHeight(height);
        const QRect slot = place->geometry();
        // Centres the control in the slot's height: a slot at y 2, 30 high, puts a control of 22
        // at 6. One taller than its slot may come out above the bar and is held at 0.
        child->setGeometry(slot.x(), std::max(0, slot.y() + (slot.height() - child->height()) / 2), slot.width(),
                           child->height());
      }
    }
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) return ShowTip(static_cast<QHelpEvent*>(event));
    // QToolBar goes first, so the slots are read after it has dealt with the event.
    const bool result = QToolBar::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildPolished) KeepHeldControls();
    return result;
  }
  void resizeEvent(QResizeEvent* event) override {
    QToolBar::resizeEvent(event);
    KeepHeldControls();
  }

 private:
  // A tip asked of a button or a held control without one of its own comes here.
  bool ShowTip(QHelpEvent* help) {
    // The owner is asked for a text only over an item with an id and only when the bar has
    // CBRS_TOOLTIPS; otherwise a tip still showing is hidden.
    auto* owner = dynamic_cast<CToolBar*>(CWnd::FromWidget(this));
    const UINT id = IdAt(help->pos());
    const CString text = owner && id && (owner->GetBarStyle() & CBRS_TOOLTIPS) ? owner->GetToolTipText(id) : CString();
    if (text.IsEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), QString::fromUtf8(text.c_str()), this);
    return true;
  }
  UINT IdAt(const QPoint& at) const {
    if (QAction* action = actionAt(at)) return action->data().toUInt();
    // The point may hit an inner part of a held control, so the walk climbs to the nearest widget
    // with an id. It stops before the bar, which carries an id of its own.
    for (QWidget* child = childAt(at); child && child != this; child = child->parentWidget()) {
      const QVariant id = child->property(ui::kCtrlIdProperty);
      if (id.isValid()) return UINT(id.toInt());
    }
    return 0;
  }
};

ToolBarWidget* Bar(const CToolBar* bar) { return dynamic_cast<ToolBarWidget*>(bar->GetWidget()); }

// Always gives an image of the template's size: another size is stretched to it, and a missing
// picture becomes a transparent one, so the later images keep their numbers.
QImage Picture(const ToolBarTemplate& bar, int image) {
  const QSize size(bar.imageSize.cx, bar.imageSize.cy);
  QImage picture = bar.picture ? bar.picture(image) : QImage();
  if (picture.size() == size) return picture;
  if (!picture.isNull()) return picture.scaled(size);
  picture = QImage(size, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  return picture;
}

}  // namespace

CToolBar::CToolBar() : ctrl_(*this) {}

CToolBar::~CToolBar() = default;

BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect, UINT id) {
  // A bar that already has its widget refuses to be created again.
  if (!parent || !parent->GetWidget() || GetWidget()) return FALSE;
  auto* bar = new ToolBarWidget(parent->GetWidget());
  bar->setProperty(ui::kCtrlIdProperty, int(id));
  bar->setIconSize(QSize(imageSize_.cx, imageSize_.cy));
  SetBarStyle(style);
  Attach(bar, true);
  bar->resize(bar->sizeHint());
  bar->setVisible(style & WS_VISIBLE);
  return TRUE;
}

BOOL CToolBar::LoadToolBar(const ToolBarTemplate& bar) {
  if (!GetWidget()) return FALSE;
  imageSize_ = bar.imageSize;
  Bar(this)->setIconSize(QSize(imageSize_.cx, imageSize_.cy));
  // The images must be in place before SetButtons runs, because MakeItem takes the icons from
  // them.
  images_.clear();
  for (int image = 0; image < bar.imageCount; ++image) images_.push_back(Picture(bar, image));
  return SetButtons(bar.buttons.data(), int(bar.buttons.size()));
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  ToolBarWidget* bar = Bar(this);
  // A count of 0 or less is accepted even with null ids and empties the bar.
  if (!bar || (count > 0 && !ids)) return FALSE;
  for (Button& button : buttons_) delete button.action;  // deleting an action takes it off the bar
  // The slot widgets were destroyed with the actions that owned them, so these pointers must go
  // too.
  bar->heldSlots.clear();
  buttons_.assign(size_t(std::max(count, 0)), Button{});
  int image = 0;
  for (int i = 0; i < count; ++i) {
    buttons_[size_t(i)].id = ids[i];
    buttons_[size_t(i)].style = ids[i] == ID_SEPARATOR ? TBBS_SEPARATOR : TBBS_BUTTON;
    // Pictures are numbered over the buttons alone: a button, a separator and a button get 0, 0
    // and 1.
    buttons_[size_t(i)].image = ids[i] == ID_SEPARATOR ? 0 : image++;
    MakeItem(i);
  }
  // The bar only grows here: a hint of 200 by 30 on a bar of 300 by 24 gives 300 by 30.
  bar->resize(bar->sizeHint().expandedTo(bar->size()));
  return TRUE;
}

// Puts button `index` on the bar in its place, replacing its earlier item.
void CToolBar::MakeItem(int index) {
  ToolBarWidget* bar = Bar(this);
  Button& button = buttons_[size_t(index)];
  if (button.action) {
    // The slot is forgotten before its action is deleted, since the lookup needs the action and
    // the widget goes with it.
    bar->heldSlots.erase(
        std::remove_if(bar->heldSlots.begin(), bar->heldSlots.end(),
                       [&](const auto& slot) { return bar->widgetForAction(button.action) == slot.second; }),
        bar->heldSlots.end());
    delete button.action;
    button.action = nullptr;
  }
  QAction* before = nullptr;
  // Finds the next item already on the bar to insert in front of. While SetButtons fills the row
  // from the left there is none, and null appends.
  for (int next = index + 1; next < GetCount() && !before; ++next) before = buttons_[size_t(next)].action;
  if ((button.style & TBBS_SEPARATOR) && button.id != 0) {
    auto* place = new QWidget;
    // For a slot, image is the width in pixels and not a picture number.
    place->setFixedWidth(std::max(0, button.image));
    button.action = bar->insertWidget(before, place);
    bar->heldSlots.emplace_back(button.id, place);
  } else if (button.style & TBBS_SEPARATOR) {
    button.action = bar->insertSeparator(before);
  } else {
    button.action = new QAction(bar);
    // A number outside the loaded images leaves the button without an icon.
    if (button.image >= 0 && size_t(button.image) < images_.size())
      button.action->setIcon(QIcon(QPixmap::fromImage(images_[size_t(button.image)])));
    bar->insertAction(before, button.action);
    // The click handler keeps its own copy of the id, as the entry in buttons_ may be replaced
    // while the bar lives.
    const UINT id = button.id;
    QObject::connect(button.action, &QAction::triggered, SignalContext(),
                     [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(m_hWnd)); });
  }
  // IdAt reads the id back from here to find the tip.
  button.action->setData(button.id);
  ShowState(button);
}

void CToolBar::ShowState(const Button& button) {
  if (button.style & TBBS_SEPARATOR) return;
  button.action->setEnabled(!(button.style & TBBS_DISABLED));
  // TBBS_CHECKED alone also makes the button checkable, as only a checkable action can show as
  // checked.
  button.action->setCheckable((button.style & (TBBS_CHECKBOX | TBBS_CHECKED)) != 0);
  button.action->setChecked(button.style & TBBS_CHECKED);
  // An action has no pressed state, so it is set on the tool button that shows it.
  if (auto* widget = qobject_cast<QToolButton*>(Bar(this)->widgetForAction(button.action)))
    widget->setDown(button.style & TBBS_PRESSED);
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
  if (!ValidIndex(index) || !GetWidget()) return;
  Button& button = buttons_[size_t(index)];
  button.id = id;
  button.style = style;
  button.image = image;
  MakeItem(index);
  // A remade slot is a new widget, so the control that belongs over it is placed again.
  Bar(this)->KeepHeldControls();
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
  if (!ValidIndex(index)) {
    id = 0;
    style = 0;
    image = 0;
    return;
  }
  id = buttons_[size_t(index)].id;
  // Goes through GetButtonStyle so that a check changed by a click is included.
  style = GetButtonStyle(index);
  image = buttons_[size_t(index)].image;
}

// The stored style is what the program last set; the check bit is taken from the action, which a
// click changes without touching buttons_.
UINT CToolBar::GetButtonStyle(int index) const {
  if (!ValidIndex(index)) return 0;
  const Button& button = buttons_[size_t(index)];
  UINT style = button.style;
  // A check button the operator clicked has flipped its own state.
  if (button.action && button.action->isCheckable())
    style = button.action->isChecked() ? style | TBBS_CHECKED : style & ~TBBS_CHECKED;
  return style;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  if (!ValidIndex(index) || !GetWidget()) return;
  Button& button = buttons_[size_t(index)];
  // A separator and a button are different kinds of item, so only a change between them needs a
  // new one; otherwise the action stays and is updated.
  const bool remake = (button.style & TBBS_SEPARATOR) != (style & TBBS_SEPARATOR);
  button.style = style;
  if (remake)
    MakeItem(index);
  else
    ShowState(button);
}

// The first match wins. Slots are found as well, although GetItemID gives 0 for them.
int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (buttons_[size_t(i)].id == id) return i;
  return -1;
}

UINT CToolBar::GetItemID(int index) const {
  if (!ValidIndex(index) || (buttons_[size_t(index)].style & TBBS_SEPARATOR)) return 0;
  return buttons_[size_t(index)].id;
}

void CToolBar::GetItemRect(int index, CRect* rect) const {
  ToolBarWidget* bar = Bar(this);
  if (!rect) return;
  *rect = CRect();
  if (!bar || !ValidIndex(index)) return;
  // QToolBar hides items that do not fit its width, so a bar too narrow is widened first.
  // Activating the layout then carries out any pending change, so the geometry read below is
  // current.
  if (bar->width() < bar->sizeHint().width()) bar->resize(bar->sizeHint().width(), bar->height());
  bar->layout()->activate();
  if (QWidget* item = bar->widgetForAction(buttons_[size_t(index)].action)) {
    // The right and bottom edges are left plus width and top plus height, because QRect's own
    // right() is one less: left 10 and width 23 give 33.
    const QRect place = item->geometry();
    *rect = CRect(place.left(), place.top(), place.left() + place.width(), place.top() + place.height());
  }
}

int CToolBar::GetBarHeight() const {
  ToolBarWidget* bar = Bar(this);
  if (!bar) return 0;
  bar->KeepHeldControls();  // a held control taller than the buttons makes the bar taller
  return bar->sizeHint().height();
}

QWidget* CToolBar::GetButtonWidget(UINT id) const {
  const int index = CommandToIndex(id);
  if (!ValidIndex(index) || (buttons_[size_t(index)].style & TBBS_SEPARATOR)) return nullptr;
  return Bar(this)->widgetForAction(buttons_[size_t(index)].action);
}

CString CToolBar::OnToolTipText(UINT) { return CString(); }

// ---- button states by command ----

BOOL CToolBarCtrl::SetState(UINT id, UINT state, bool on) {
  const int index = bar_.CommandToIndex(id);
  if (index < 0) return FALSE;
  // Starting from the live style keeps the operator's click: disabling a button just checked by
  // hand leaves it checked.
  const UINT style = bar_.GetButtonStyle(index);
  bar_.SetButtonStyle(index, on ? style | state : style & ~state);
  return TRUE;
}

BOOL CToolBarCtrl::EnableButton(UINT id, BOOL enable) { return SetState(id, TBBS_DISABLED, !enable); }
BOOL CToolBarCtrl::CheckButton(UINT id, BOOL check) { return SetState(id, TBBS_CHECKED, check); }
BOOL CToolBarCtrl::PressButton(UINT id, BOOL press) { return SetState(id, TBBS_PRESSED, press); }

BOOL CToolBarCtrl::IsButtonEnabled(UINT id) const {
  // An unknown command counts as not enabled, and likewise as not checked and not pressed below.
  const int index = bar_.CommandToIndex(id);
  return index >= 0 && !(bar_.GetButtonStyle(index) & TBBS_DISABLED);
}

BOOL CToolBarCtrl::IsButtonChecked(UINT id) const {
  const int index = bar_.CommandToIndex(id);
  return index >= 0 && (bar_.GetButtonStyle(index) & TBBS_CHECKED);
}

BOOL CToolBarCtrl::IsButtonPressed(UINT id) const {
  const int index = bar_.CommandToIndex(id);
  return index >= 0 && (bar_.GetButtonStyle(index) & TBBS_PRESSED);
}

int CToolBarCtrl::GetButtonCount() const { return bar_.GetCount(); }

// Returns the style that was set before.
DWORD CToolBarCtrl::SetExtendedStyle(DWORD style) { return std::exchange(bar_.extendedStyle_, style); }
DWORD CToolBarCtrl::GetExtendedStyle() const { return bar_.extendedStyle_; }
