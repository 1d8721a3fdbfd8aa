/*
 * Wraps a horizontal QSplitter as a one-row splitter window. CreateStatic comes first, as it sizes
 * the three per-column lists that the other methods index; SetPane then fills columns,
 * SetColumnInfo records widths, and RecalcLayout turns these into sizes for QSplitter.
 */
#include "platform/ui/Splitter.h"

#include "platform/ui/detail/Bridge.h"

#include <QSplitter>
#include <QVariant>

#include <algorithm>

namespace {
QSplitter* SplitterOf(const CWnd* w) { return dynamic_cast<QSplitter*>(w->GetWidget()); }
}  // namespace

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int columns, DWORD style, UINT id) {
  if (!parent || !parent->GetWidget() || rows != 1 || columns < 1) return FALSE;
  auto* splitter = new QSplitter(Qt::Horizontal, parent->GetWidget());
  // Keeps the operator from dragging a pane down to nothing.
  splitter->setChildrenCollapsible(false);
  splitter->setProperty(platform::ui::detail::kCtrlIdProperty, QVariant(int(id)));
  splitter->setVisible(style & WS_VISIBLE);
  panes_.assign(std::size_t(columns), nullptr);
  ideal_.assign(std::size_t(columns), 0);
  minimum_.assign(std::size_t(columns), 0);
  Attach(splitter, true);
  return TRUE;
}

BOOL CSplitterWnd::SetPane(int row, int column, CWnd* pane) {
  QSplitter* splitter = SplitterOf(this);
  if (!splitter || row != 0 || column < 0 || column >= GetColumnCount() || !pane || !pane->GetWidget()) return FALSE;
  panes_[std::size_t(column)] = pane;
  int index = 0;  // after the panes of the columns before it
  // Columns may be filled in any order: with 0 and 2 filled, column 1 counts one pane before it
  // and goes in at index 1, ahead of column 2.
  for (int c = 0; c < column; ++c) index += panes_[std::size_t(c)] ? 1 : 0;
  splitter->insertWidget(index, pane->GetWidget());
  // Only the last column stretches, so it takes up the change when the window is resized.
  splitter->setStretchFactor(index, column == GetColumnCount() - 1 ? 1 : 0);
  return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int column) const {
  return row == 0 && column >= 0 && column < GetColumnCount() ? panes_[std::size_t(column)] : nullptr;
}

void CSplitterWnd::SetColumnInfo(int column, int ideal, int minimum) {
  if (column < 0 || column >= GetColumnCount()) return;
  ideal_[std::size_t(column)] = std::max(0, ideal);
  minimum_[std::size_t(column)] = std::max(0, minimum);
  // The minimum reaches the widget only here, so the pane has to be in its column before this call
  // for dragging to respect it.
  if (CWnd* pane = panes_[std::size_t(column)]; pane && pane->GetWidget())
    pane->GetWidget()->setMinimumWidth(minimum_[std::size_t(column)]);
}

void CSplitterWnd::GetColumnInfo(int column, int& current, int& minimum) const {
  current = minimum = 0;
  if (column < 0 || column >= GetColumnCount()) return;
  const CWnd* pane = panes_[std::size_t(column)];
  current = pane && pane->GetWidget() ? pane->GetWidget()->width() : 0;
  minimum = minimum_[std::size_t(column)];
}

void CSplitterWnd::RecalcLayout() {
  QSplitter* splitter = SplitterOf(this);
  if (!splitter) return;
  // Every column but the last takes its ideal width; the last takes the rest.
  QList<int> sizes;
  int used = 0;
  for (int c = 0; c < GetColumnCount(); ++c) {
    // QSplitter expects one size for each widget it holds, so an empty column must not add an
    // entry.
    if (!panes_[std::size_t(c)]) continue;
    const int width = c + 1 < GetColumnCount() ? std::max(ideal_[std::size_t(c)], minimum_[std::size_t(c)]) : 0;
    sizes.append(width);
    used += width;
  }
  // In a splitter 600 wide with a first column of 150 and a bar of 5, the last pane gets 600 - 150
  // - 5 = 445.
  if (!sizes.isEmpty()) sizes.last() = std::max(1, splitter->width() - used - splitter->handleWidth() * (sizes.size() - 1));
  splitter->setSizes(sizes);
}
