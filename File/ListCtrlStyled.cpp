/*
 * Keeps style records for the rows, cells and columns of a list view and turns them into the looks
 * the base control draws. A setter changes one record through Restyle, which redraws the row or,
 * for a column, all rows; RedrawRow merges the records with ChooseCellLook and passes the result
 * to SetCellLook. The base control's item data holds a pointer to the item's Row, and the caller's
 * own data lives inside that Row. Items and columns must therefore be added and removed through
 * this class, or the records and the control fall out of step.
 */
#include "File/ListCtrlStyled.h"

#include <algorithm>

namespace {

constexpr int kFontBits = LIS_BOLD | LIS_ITALIC | LIS_UNDERLINE | LIS_STRIKEOUT;

// The flag decides, not the colour value, so black (0) can be set like any other colour. A null
// row or column is one that was shut out and is passed over.
COLORREF Pick(int bit, const ListStyle& cell, const ListStyle* row, const ListStyle* column, COLORREF ListStyle::*field) {
  if (cell.flags & bit) return cell.*field;
  if (row && (row->flags & bit)) return row->*field;
  if (column && (column->flags & bit)) return column->*field;
  return CLR_DEFAULT;
}

}  // namespace

ListCellLook ChooseCellLook(const ListStyle& cell, const ListStyle& row, const ListStyle& column) {
  // The order of these three lines settles conflicts. The cell's veto on the column comes first,
  // because a column that is shut out may not veto the row.
  const bool columnBlockedByCell = cell.flags & LIS_NO_COL_STYLE;
  const bool rowBlocked = (cell.flags & LIS_NO_ROW_STYLE) || (!columnBlockedByCell && (column.flags & LIS_NO_ROW_STYLE));
  // A row that is itself shut out has no say over the column. If the column carries 0x80 and the
  // row 0x40, the row is dropped and the column stays.
  const bool columnBlocked = columnBlockedByCell || (!rowBlocked && (row.flags & LIS_NO_COL_STYLE));
  const ListStyle* r = rowBlocked ? nullptr : &row;
  const ListStyle* c = columnBlocked ? nullptr : &column;
  ListCellLook look;
  // Colours come from the first record that sets one, while font bits add up: a bold cell (0x1) in
  // an italic row (0x2) gives 0x3.
  look.text = Pick(LIS_TXTCOLOR, cell, r, c, &ListStyle::text);
  look.background = Pick(LIS_BGCOLOR, cell, r, c, &ListStyle::background);
  // The font takes every style bit of the records that apply.
  look.fontStyle = unsigned((cell.flags | (r ? r->flags : 0) | (c ? c->flags : 0)) & kFontBits);
  return look;
}

// Calls the base GetItemData by name, since this class's own version returns the caller's value.
// The pointer stays good while other rows come and go, because std::list does not move its
// elements.
CListCtrlStyled::Row* CListCtrlStyled::RowOf(int item) const {
  if (item < 0 || item >= GetItemCount()) return nullptr;
  return reinterpret_cast<Row*>(CListCtrl::GetItemData(item));
}

ListStyle* CListCtrlStyled::RowStyle(int item, bool selected) {
  Row* row = RowOf(item);
  if (!row) return nullptr;
  return selected ? &row->row.selected : &row->row.normal;
}

// The result points into a vector that inserting or deleting a column may reallocate, so use it at
// once and do not keep it.
ListStyle* CListCtrlStyled::CellStyle(int item, int subItem, bool selected) {
  Row* row = RowOf(item);
  if (!row || subItem < 0 || subItem >= int(row->cells.size())) return nullptr;
  return selected ? &row->cells[subItem].selected : &row->cells[subItem].normal;
}

ListStyle* CListCtrlStyled::ColumnStyle(int column, bool selected) {
  if (column < 0 || column >= int(columns_.size())) return nullptr;
  return selected ? &columns_[column].selected : &columns_[column].normal;
}

// ---- columns and rows ----

int CListCtrlStyled::InsertColumn(int column, const char* heading, int format, int width) {
  // The base control goes first: if it refuses, the records are untouched, and the index it
  // returns is the one they must follow.
  const int at = CListCtrl::InsertColumn(column, heading, format, width);
  if (at < 0) return at;
  columns_.insert(columns_.begin() + at, iLS_item{});
  // Styles to the right move along with their columns: inserting at 1 shifts the old styles 1 and
  // 2 to 2 and 3. The min keeps the position inside a row that has fewer cells.
  for (Row& row : rows_) row.cells.insert(row.cells.begin() + std::min<size_t>(at, row.cells.size()), iLS_item{});
  RedrawStyles();
  return at;
}

BOOL CListCtrlStyled::DeleteColumn(int column) {
  if (!CListCtrl::DeleteColumn(column)) return FALSE;
  columns_.erase(columns_.begin() + column);
  for (Row& row : rows_)
    if (column < int(row.cells.size())) row.cells.erase(row.cells.begin() + column);
  RedrawStyles();
  return TRUE;
}

int CListCtrlStyled::InsertItem(int item, const char* text, LPARAM userData) {
  const int at = CListCtrl::InsertItem(item, text);
  if (at < 0) return at;
  // Records are appended whatever the item's position, so the order of rows_ says nothing about
  // display order; only the item data links the two.
  Row& row = rows_.emplace_back();
  row.data = DWORD_PTR(userData);
  row.cells.resize(columns_.size());
  // Has to precede RedrawRow, which finds the record through this pointer. The class's own
  // SetItemData would look for a Row that is not linked yet.
  CListCtrl::SetItemData(at, DWORD_PTR(&row));
  RedrawRow(at);
  return at;
}

BOOL CListCtrlStyled::DeleteItem(int item) {
  // Fetched before the deletion, after which the same index means the following item. The record
  // is freed only once the control has let go of the item.
  Row* row = RowOf(item);
  if (!row || !CListCtrl::DeleteItem(item)) return FALSE;
  rows_.remove_if([row](const Row& r) { return &r == row; });
  return TRUE;
}

BOOL CListCtrlStyled::DeleteAllItems() {
  if (!CListCtrl::DeleteAllItems()) return FALSE;
  rows_.clear();
  return TRUE;
}

BOOL CListCtrlStyled::SetItemData(int item, DWORD_PTR data) {
  Row* row = RowOf(item);
  if (!row) return FALSE;
  row->data = data;
  return TRUE;
}

// Returns 0 for an index out of range too, which a caller cannot tell from a stored 0.
DWORD_PTR CListCtrlStyled::GetItemData(int item) const {
  const Row* row = RowOf(item);
  return row ? row->data : 0;
}

// Searches in display order and returns the first match when several items share the same data. It
// relies on InsertItem having linked a Row to each item.
int CListCtrlStyled::FindItemByData(DWORD_PTR data) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (RowOf(i)->data == data) return i;
  return -1;
}

namespace {
struct SortContext {
  PFNLVCOMPARE compare;
  DWORD_PTR sortData;
};
// The comparison lambda below captures nothing, so that it can convert to a plain function
// pointer, and finds the caller's function here. Being per thread, sorts on different threads do
// not mix.
thread_local const SortContext* currentSort = nullptr;
}  // namespace

BOOL CListCtrlStyled::SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData) {
  if (!compare) return FALSE;
  // The rows' records stand in the item data; the caller compares its own data.
  const SortContext context{compare, sortData};
  // Points at a local, so it is valid only during the sort and is cleared right after it.
  currentSort = &context;
  const BOOL sorted = CListCtrl::SortItems(
      [](LPARAM a, LPARAM b, LPARAM) {
        return currentSort->compare(LPARAM(reinterpret_cast<const Row*>(a)->data),
                                    LPARAM(reinterpret_cast<const Row*>(b)->data), LPARAM(currentSort->sortData));
      },
      0);
  currentSort = nullptr;
  return sorted;
}

// ---- styles ----

namespace {

// Replaces all flags, colour bits included: setting LIS_BOLD on a row that had a text colour
// switches that colour off, though its value stays in the record.
ListStyleChange Flags(int flags) {
  return [flags](ListStyle& style) { style.flags = flags; };
}

// Adds its bit to the flags instead of replacing them, so font bits and the other colour survive.
ListStyleChange TextColor(COLORREF color) {
  return [color](ListStyle& style) {
    style.text = color;
    style.flags |= LIS_TXTCOLOR;
  };
}

ListStyleChange BgColor(COLORREF color) {
  return [color](ListStyle& style) {
    style.background = color;
    style.flags |= LIS_BGCOLOR;
  };
}

}  // namespace

// A null style means the index was out of range, and the call then does nothing. With redraw false
// the change shows only after a later redraw, which lets a caller batch many changes and finish
// with RedrawStyles.
void CListCtrlStyled::Restyle(ListStyle* style, const ListStyleChange& change, bool redraw, int item) {
  if (!style) return;
  change(*style);
  if (!redraw) return;
  if (item == kEveryRow) RedrawStyles();
  else RedrawRow(item);
}

void CListCtrlStyled::SetRowStyle(int item, int flags, bool selected) {
  Restyle(RowStyle(item, selected), Flags(flags), true, item);
}
void CListCtrlStyled::SetRowTextColor(int item, COLORREF color, bool redraw, bool selected) {
  Restyle(RowStyle(item, selected), TextColor(color), redraw, item);
}
void CListCtrlStyled::SetRowBgColor(int item, COLORREF color, bool redraw, bool selected) {
  Restyle(RowStyle(item, selected), BgColor(color), redraw, item);
}
void CListCtrlStyled::SetCellStyle(int item, int subItem, int flags, bool selected) {
  Restyle(CellStyle(item, subItem, selected), Flags(flags), true, item);
}
void CListCtrlStyled::SetCellTextColor(int item, int subItem, COLORREF color, bool redraw, bool selected) {
  Restyle(CellStyle(item, subItem, selected), TextColor(color), redraw, item);
}
void CListCtrlStyled::SetCellBgColor(int item, int subItem, COLORREF color, bool redraw, bool selected) {
  Restyle(CellStyle(item, subItem, selected), BgColor(color), redraw, item);
}
void CListCtrlStyled::SetColumnStyle(int column, int flags, bool selected) {
  Restyle(ColumnStyle(column, selected), Flags(flags), true, kEveryRow);
}
void CListCtrlStyled::SetColumnTextColor(int column, COLORREF color, bool redraw, bool selected) {
  Restyle(ColumnStyle(column, selected), TextColor(color), redraw, kEveryRow);
}
void CListCtrlStyled::SetColumnBgColor(int column, COLORREF color, bool redraw, bool selected) {
  Restyle(ColumnStyle(column, selected), BgColor(color), redraw, kEveryRow);
}

void CListCtrlStyled::RedrawRow(int item) {
  const Row* row = RowOf(item);
  if (!row) return;
  for (size_t c = 0; c < columns_.size() && c < row->cells.size(); ++c) {
    const ListCellLook normal = ChooseCellLook(row->cells[c].normal, row->row.normal, columns_[c].normal);
    ListCellLook selected = ChooseCellLook(row->cells[c].selected, row->row.selected, columns_[c].selected);
    // Without font bits of its own the selected look takes the normal font: a bold row stays bold
    // when selected. A selected style therefore cannot ask for a plain font over a bold one.
    if (selected.fontStyle == 0) selected.fontStyle = normal.fontStyle;
    SetCellLook(item, int(c), normal, selected);
  }
}

void CListCtrlStyled::RedrawStyles() {
  for (int i = 0; i < GetItemCount(); ++i) RedrawRow(i);
}
