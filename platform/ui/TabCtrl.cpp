/*
 * Runs a tab control on a QTabBar, which alone holds the tabs, their texts and the selection.
 * Create builds the bar, and OnAttached ties its change signal to a WM_NOTIFY for the parent. The
 * calls that insert, delete or select block the bar's signals while they work, which keeps their
 * own changes from reaching that handler.
 */
#include "platform/ui/TabCtrl.h"

#include "platform/ui/detail/Bridge.h"

#include <QSignalBlocker>
#include <QVariant>
#include <QTabBar>

#include <algorithm>

namespace {

// Gives null both when there is no widget and when it is not a QTabBar; the callers test for that.
QTabBar* TabBar(const CWnd* w) { return dynamic_cast<QTabBar*>(w->GetWidget()); }

}  // namespace

BOOL CTabCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!parent || !parent->GetWidget()) return FALSE;
  auto* bar = new QTabBar(parent->GetWidget());
  bar->setExpanding(false);
  bar->setDrawBase(false);
  bar->setUsesScrollButtons(false);
  // Tabs as compact as a dialog's: its row holds every tab without scroll arrows.
  bar->setStyleSheet(
      "QTabBar::tab { padding: 1px 6px; border: 1px solid #a0a0a0; border-bottom: none;"
      " border-top-left-radius: 2px; border-top-right-radius: 2px; background: #e4e4e4; }"
      "QTabBar::tab:selected { background: #ffffff; }");
  bar->setProperty(platform::ui::detail::kCtrlIdProperty, int(id));
  bar->setGeometry(rect.left, rect.top, std::max(0, int(rect.Width())), std::max(0, int(rect.Height())));
  bar->setVisible(style & WS_VISIBLE);
  bar->setEnabled(!(style & WS_DISABLED));
  Attach(bar, true);
  return TRUE;
}

void CTabCtrl::OnAttached() {
  QTabBar* bar = TabBar(this);
  if (!bar) return;
  QObject::connect(bar, &QTabBar::currentChanged, SignalContext(), [this](int) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // The notice lives on this stack frame, so a handler must copy what it wants to keep beyond
    // the call.
    NMHDR change{m_hWnd, UINT_PTR(GetDlgCtrlID()), TCN_SELCHANGE};
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&change));
  });
}

int CTabCtrl::InsertItem(int index, const char* text) {
  QTabBar* bar = TabBar(this);
  if (!bar) return -1;
  // The first tab inserted becomes the current one, which would otherwise signal a change.
  const QSignalBlocker quiet(bar);
  // An index outside the row goes to the nearer end: with 2 tabs, 9 appends at 2 and -3 inserts at
  // 0.
  return bar->insertTab(std::clamp(index, 0, bar->count()), QString::fromUtf8(text));
}

BOOL CTabCtrl::DeleteItem(int index) {
  QTabBar* bar = TabBar(this);
  if (!bar || index < 0 || index >= bar->count()) return FALSE;
  // Removing the selected tab makes the bar select another without telling the parent, so a caller
  // that shows pages must ask GetCurSel afterwards.
  const QSignalBlocker quiet(bar);
  bar->removeTab(index);
  return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
  QTabBar* bar = TabBar(this);
  if (!bar) return FALSE;
  const QSignalBlocker quiet(bar);
  while (bar->count() > 0) bar->removeTab(0);
  return TRUE;
}

int CTabCtrl::GetItemCount() const { return TabBar(this) ? TabBar(this)->count() : 0; }

int CTabCtrl::GetCurSel() const { return TabBar(this) ? TabBar(this)->currentIndex() : -1; }

int CTabCtrl::SetCurSel(int index) {
  QTabBar* bar = TabBar(this);
  if (!bar || index < 0 || index >= bar->count()) return -1;
  const int before = bar->currentIndex();
  const QSignalBlocker quiet(bar);
  bar->setCurrentIndex(index);
  return before;
}

CString CTabCtrl::GetItemText(int index) const {
  QTabBar* bar = TabBar(this);
  if (!bar || index < 0 || index >= bar->count()) return CString();
  // The UTF-8 bytes are a temporary that lasts to the end of this statement, long enough for
  // CString to copy them.
  return CString(bar->tabText(index).toUtf8().constData());
}
