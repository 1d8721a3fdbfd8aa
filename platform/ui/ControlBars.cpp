#include "platform/ui/ControlBars.h"

#include <QMenuBar>
#include <QWidget>

#include <algorithm>
#include <vector>

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  CWnd* owner = GetOwner();
  if (!owner) return FALSE;
  owner->SendMessage(WM_COMMAND, wParam, lParam);
  return TRUE;
}

void CControlBar::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
  if (CWnd* owner = GetOwner())
    owner->SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), LPARAM(scrollBar ? scrollBar->m_hWnd : 0));
}

void CControlBar::OnVScroll(UINT code, UINT pos, CWnd* scrollBar) {
  if (CWnd* owner = GetOwner())
    owner->SendMessage(WM_VSCROLL, MAKEWPARAM(code, pos), LPARAM(scrollBar ? scrollBar->m_hWnd : 0));
}

int CControlBar::GetBarWidth() const { return GetWidget() ? GetWidget()->sizeHint().width() : 0; }

void DockBarNextTo(CControlBar* bar, CControlBar* neighbour) {
  if (bar && bar != neighbour) bar->dockedNextTo_ = neighbour;
}

namespace {

struct BarRow {
  std::vector<CControlBar*> bars;
  int width = 0;
  int height = 0;
};

// The window's bars with ids firstId..lastId, shown or not, in the order they were made.
std::vector<CControlBar*> BarsOf(QWidget* window, UINT firstId, UINT lastId) {
  std::vector<CControlBar*> bars;
  for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromWidget(child));
    const UINT id = bar ? UINT(bar->GetDlgCtrlID()) : 0;
    if (bar && id >= firstId && id <= lastId) bars.push_back(bar);
  }
  return bars;
}

// The shown bar that `bar` sits beside: the one it is docked next to or, while that one is
// hidden, the one that one is docked next to. Only bars of this window are followed.
CControlBar* ShownNeighbour(const CControlBar* bar, const std::vector<CControlBar*>& bars) {
  CControlBar* next = bar->DockedNextTo();
  for (size_t steps = 0; next && steps < bars.size(); ++steps) {
    if (std::find(bars.begin(), bars.end(), next) == bars.end()) return nullptr;
    if (!next->GetWidget()->isHidden()) return next;
    next = next->DockedNextTo();
  }
  return nullptr;
}

// Puts the shown bars of one edge into rows: a bar docked next to a bar of the last row
// joins it while the row has room for it.
std::vector<BarRow> RowsOf(const std::vector<CControlBar*>& bars, bool bottom, int width) {
  std::vector<BarRow> rows;
  for (CControlBar* bar : bars) {
    if (bar->GetWidget()->isHidden() || ((bar->GetBarStyle() & CBRS_ALIGN_BOTTOM) != 0) != bottom) continue;
    const int barWidth = bar->GetBarWidth();
    const CControlBar* neighbour = ShownNeighbour(bar, bars);
    const bool joins = neighbour && !rows.empty() && rows.back().width + barWidth <= width &&
                       std::find(rows.back().bars.begin(), rows.back().bars.end(), neighbour) != rows.back().bars.end();
    if (!joins) rows.emplace_back();
    BarRow& row = rows.back();
    row.bars.push_back(bar);
    row.width += barWidth;
    row.height = std::max(row.height, bar->GetBarHeight());
  }
  return rows;
}

// The bars of a row side by side from the left, the last one to the window's edge.
void PlaceRow(const BarRow& row, int top, int width) {
  int left = 0;
  for (size_t k = 0; k < row.bars.size(); ++k) {
    const bool last = k + 1 == row.bars.size();
    const int barWidth = last ? std::max(0, width - left) : row.bars[k]->GetBarWidth();
    row.bars[k]->GetWidget()->setGeometry(left, top, barWidth, row.height);
    left += barWidth;
  }
}

// The first row below the window's menu bar.
int BelowMenuBar(const QWidget* window) {
  int top = 0;
  for (const QMenuBar* bar : window->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (!bar->isHidden()) top = std::max(top, bar->geometry().bottom() + 1);
  return top;
}

// Lays the bars out when `place` is set; the rest of the window either way.
CRect LayBars(CWnd* window, UINT firstId, UINT lastId, bool place) {
  QWidget* widget = window ? window->GetWidget() : nullptr;
  if (!widget) return CRect();
  const int width = widget->width();
  int top = BelowMenuBar(widget);
  int bottom = widget->height();
  // Hidden children are the bars the operator switched off; a window that is not shown
  // yet still places the bars it will show.
  const std::vector<CControlBar*> bars = BarsOf(widget, firstId, lastId);
  for (const BarRow& row : RowsOf(bars, false, width)) {
    if (place) PlaceRow(row, top, width);
    top += row.height;
  }
  for (const BarRow& row : RowsOf(bars, true, width)) {
    bottom -= row.height;
    if (place) PlaceRow(row, bottom, width);
  }
  return CRect(0, top, width, std::max(top, bottom));
}

}  // namespace

void RepositionBars(CWnd* window, UINT firstId, UINT lastId, UINT leftOverId) {
  const CRect rest = LayBars(window, firstId, lastId, true);
  if (leftOverId == 0 || !window) return;
  CWnd* child = window->GetDlgItem(int(leftOverId));
  if (child && child->GetParent() == window) child->MoveWindow(0, rest.top, rest.Width(), rest.Height());
}

CRect RoomLeftByBars(CWnd* window, UINT firstId, UINT lastId) { return LayBars(window, firstId, lastId, false); }

namespace {

// The least a window can be used at: the smallest size its own widget takes, or a widget
// filling it from its corner (a view's list: its scroll bars and a row).
QSize LeastUsable(const QWidget* widget) {
  QSize least = widget->minimumSizeHint().expandedTo(QSize(0, 0));
  for (const QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->isHidden() && !child->isWindow() && child->pos() == QPoint(0, 0))
      least = least.expandedTo(LeastUsable(child));
  return least;
}

// The smallest client size KeepBarsWhole keeps.
QSize SmallestSizeForBars(CWnd* window, QWidget* widget, UINT firstId, UINT lastId, UINT leftOverId) {
  int width = 0, height = 0;
  for (const QMenuBar* bar : widget->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (bar->isHidden()) continue;
    width = std::max(width, bar->minimumSizeHint().width());
    height += bar->sizeHint().height();
  }
  for (CControlBar* bar : BarsOf(widget, firstId, lastId)) {
    if (bar->GetWidget()->isHidden()) continue;
    width = std::max(width, bar->GetBarWidth());
    height += bar->GetBarHeight();
  }
  CWnd* rest = leftOverId != 0 ? window->GetDlgItem(int(leftOverId)) : nullptr;
  if (rest && rest->GetParent() == window) {
    const QSize least = LeastUsable(rest->GetWidget());
    width = std::max(width, least.width());
    height += least.height();
  }
  return QSize(width, height);
}

}  // namespace

void KeepBarsWhole(CWnd* window, UINT firstId, UINT lastId, UINT leftOverId) {
  QWidget* widget = window ? window->GetWidget() : nullptr;
  if (!widget) return;
  widget->setMinimumSize(
      widget->minimumSize().expandedTo(SmallestSizeForBars(window, widget, firstId, lastId, leftOverId)));
}
