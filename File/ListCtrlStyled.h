#pragma once
// A list view whose rows, cells and columns carry styles of their own: font style bits,
// a text colour and a background colour, and a second style that applies while the row
// is selected. A cell's style wins over its row's, the row's over its column's; a cell's
// 0x80 ignores the row, a cell's or row's 0x40 ignores the column, a column's 0x80
// ignores the row. Where none sets a colour, the list's own colours show (the highlight
// colours on a selected row).

#include "platform/ui/ListCtrl.h"

#include <functional>
#include <list>
#include <vector>

// Style flags.
constexpr int LIS_BOLD = 0x1;
constexpr int LIS_ITALIC = 0x2;
constexpr int LIS_UNDERLINE = 0x4;
constexpr int LIS_STRIKEOUT = 0x8;
constexpr int LIS_TXTCOLOR = 0x10;
constexpr int LIS_BGCOLOR = 0x20;
constexpr int LIS_NO_COL_STYLE = 0x40;
constexpr int LIS_NO_ROW_STYLE = 0x80;

struct ListStyle {
  int flags = 0;
  COLORREF text = 0;
  COLORREF background = 0;
};

// The style of one row, cell or column, and the one it has while its row is selected.
// A selected row shows the highlight colours unless its selected styles set others, and
// keeps its font unless they set one.
struct iLS_item {
  ListStyle normal;
  ListStyle selected;
};

// One change of a style record (its flags, or a colour with the flag that sets it).
using ListStyleChange = std::function<void(ListStyle&)>;

// How a cell is drawn from its cell's, row's and column's styles.
ListCellLook ChooseCellLook(const ListStyle& cell, const ListStyle& row, const ListStyle& column);

class CListCtrlStyled : public CListCtrl {
 public:
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
  BOOL DeleteColumn(int column);
  int InsertItem(int item, const char* text, LPARAM userData = 0);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  // The item data is the caller's; the list keeps its styles beside it.
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  int FindItemByData(DWORD_PTR data) const;
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData);

  void SetRowStyle(int item, int flags, bool selected = false);
  void SetRowTextColor(int item, COLORREF color, bool redraw = true, bool selected = false);
  void SetRowBgColor(int item, COLORREF color, bool redraw = true, bool selected = false);
  void SetCellStyle(int item, int subItem, int flags, bool selected = false);
  void SetCellTextColor(int item, int subItem, COLORREF color, bool redraw = true, bool selected = false);
  void SetCellBgColor(int item, int subItem, COLORREF color, bool redraw = true, bool selected = false);
  void SetColumnStyle(int column, int flags, bool selected = false);
  void SetColumnTextColor(int column, COLORREF color, bool redraw = true, bool selected = false);
  void SetColumnBgColor(int column, COLORREF color, bool redraw = true, bool selected = false);

  // Draws every cell with what its styles say now.
  void RedrawStyles();

 private:
  struct Row {
    DWORD_PTR data = 0;
    iLS_item row;
    std::vector<iLS_item> cells;  // one per column
  };
  Row* RowOf(int item) const;
  ListStyle* RowStyle(int item, bool selected);
  ListStyle* CellStyle(int item, int subItem, bool selected);
  ListStyle* ColumnStyle(int column, bool selected);
  // Every row/cell/column setter: the change to its record (none when it has none), then
  // a redraw of the row, or of every row for a column (kEveryRow).
  static constexpr int kEveryRow = -1;
  void Restyle(ListStyle* style, const ListStyleChange& change, bool redraw, int item);
  void RedrawRow(int item);

  std::list<Row> rows_;
  std::vector<iLS_item> columns_;
};
