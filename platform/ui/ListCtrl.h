#pragma once
// A list view in report form: rows of cells under column headings, with check boxes in
// the first column when asked (LVS_EX_CHECKBOXES). The operator's check clicks and
// selection changes reach the parent as WM_NOTIFY LVN_ITEMCHANGED with an NMLISTVIEW; the
// program's own calls never notify.
//
//   {IDC_OPTIONS, ControlKind::ListView, "", 7, 60, 180, 80, LVS_REPORT | LVS_SINGLESEL}
//   list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
//   list->InsertColumn(0, "Type", LVCFMT_LEFT, 86);
//   const int row = list->InsertItem(list->GetItemCount(), "Spike Events");
//   list->SetCheck(row, TRUE);
//
// Each cell can carry its own look (colours and font style bits) for its normal and for
// its selected state; a selected row without a selected look shows the highlight colours.
//
// The operator's clicks also notify: NM_CLICK, NM_DBLCLK and NM_RCLICK (an NMITEMACTIVATE, iItem -1
// beside the rows) once the click has changed the selection, LVN_COLUMNCLICK (iSubItem
// the column) for a heading, LVN_KEYDOWN before the list handles the key. The focused row
// (LVIS_FOCUSED) is the list's current row; the selection mark is the anchor a click or
// an arrow key without Shift leaves, where a Shift selection grows from.
//
// Icon and small-icon views show every row at a position of its own, which the program
// may change: GetItemPosition tells where a row's upper-left corner shows in the client
// area, SetItemPosition takes view coordinates (the client point plus GetOrigin, the
// view's scroll offset). New rows are laid out in rows of cells. In these views the top
// index is 0 and a page holds every row, as the shown rows are no run of the list.
//
// Dragging a row with the left button tells the parent LVN_BEGINDRAG (an NMLISTVIEW:
// iItem the row, ptAction where the button went down, in client coordinates) once the
// pointer has moved a few pixels. A parent that calls SetCapture() while handling it gets
// the rest of the drag as its own WM_MOUSEMOVE and WM_LBUTTONUP (and the list changes no
// selection for it); otherwise the drag selects rows as before. CreateDragImage paints a
// row as a picture to drag (CImageList::BeginDrag and the others).
//
// Custom draw: for every cell it paints in the report and list views, the list sends its
// parent NM_CUSTOMDRAW at the sub-item stage (CDDS_ITEMPREPAINT | CDDS_SUBITEM) with a
// device context drawing into the cell alone, whose rc is the cell (its top-left corner
// at 0, 0); CDRF_SKIPDEFAULT keeps what the parent drew instead of the cell's text.

#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CImageList;
class QWidget;

// Styles.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
// Column alignment.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
// Item states: selection, and the check box as state image 1 (clear) or 2 (checked).
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) { return index << 12; }
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
constexpr UINT LVN_BEGINDRAG = static_cast<UINT>(-109);
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
// Custom-draw stages and answers.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
// GetSubItemRect and GetItemRect: the cell's or row's rectangle, or its label part (the
// same here).
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_LABEL = 2;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;
// Views: report (details) shows every column with headings; icon, small-icon and list
// views show the rows' icons and texts alone (icon view with large icons).
// SetColumnWidth: fitted to the cells, or to the cells and the heading.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr DWORD LV_VIEW_ICON = 0;
constexpr DWORD LV_VIEW_DETAILS = 1;
constexpr DWORD LV_VIEW_SMALLICON = 2;
constexpr DWORD LV_VIEW_LIST = 3;

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  CPoint ptAction;
  LPARAM lParam;
};
using NM_LISTVIEW = NMLISTVIEW;

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  CPoint ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

class CDC;
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  CDC* hdc;  // draws into the cell (see above)
  CRect rc;
  DWORD_PTR dwItemSpec;  // the row
  UINT uItemState;
  LPARAM lItemlParam;  // the row's item data
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};

// Font style bits of a cell's look.
constexpr unsigned kListFontBold = 0x1, kListFontItalic = 0x2, kListFontUnderline = 0x4, kListFontStrikeOut = 0x8;

// How one cell is drawn; CLR_DEFAULT takes the list's own colour.
struct ListCellLook {
  COLORREF text = CLR_DEFAULT;
  COLORREF background = CLR_DEFAULT;
  unsigned fontStyle = 0;
  bool operator==(const ListCellLook&) const = default;
};

using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortData);

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  DWORD SetExtendedStyle(DWORD style);  // -> the previous one
  DWORD GetExtendedStyle() const;

  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
  BOOL DeleteColumn(int column);
  int GetColumnCount() const;
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);

  int InsertItem(int item, const char* text);  // -> its index, -1 when it failed
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemText(int item, int subItem, const char* text);
  CString GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  BOOL GetCheck(int item) const;
  BOOL SetCheck(int item, BOOL check = TRUE);
  // LVIS_SELECTED and the check box's state image.
  UINT GetItemState(int item, UINT mask) const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  // Selects and deselects many rows in one update of the list (as SetItemState with
  // LVIS_SELECTED would row by row); `focus` (-1: unchanged) becomes the focused row.
  // Items that do not exist are passed over.
  struct ItemSelection {
    int item;
    bool selected;
  };
  void SetItemsSelected(const std::vector<ItemSelection>& items, int focus = -1);
  // The next item after `start` (-1: from the first) with the flags (LVNI_SELECTED).
  int GetNextItem(int start, UINT flags) const;
  UINT GetSelectedCount() const;
  // The anchor of a Shift selection: -1 when none.
  int GetSelectionMark() const;
  int SetSelectionMark(int item);  // -> the one before
  // The cell's rectangle in the list's client coordinates (the rows' area).
  BOOL GetSubItemRect(int item, int subItem, int area, CRect& rect) const;
  // The row's rectangle in client coordinates: icon and label in icon views, every
  // column in the report view.
  BOOL GetItemRect(int item, CRect* rect, UINT area) const;
  // Icon and small-icon views only (see above).
  BOOL GetItemPosition(int item, CPoint* point) const;
  BOOL SetItemPosition(int item, CPoint point);
  BOOL GetOrigin(CPoint* point) const;
  // The row as it is drawn unselected (its first cell in the report view), as a list of
  // one picture that the caller deletes; `upperLeft` gets where it lies in the client
  // area. Null for no row.
  CImageList* CreateDragImage(int item, CPoint* upperLeft);
  BOOL EnsureVisible(int item, BOOL partialOk);
  // Repaints the rows (the custom-drawn cells with them).
  BOOL RedrawItems(int first, int last);
  // Orders the rows by their item data.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData);

  DWORD SetView(DWORD view);  // -> the previous one
  DWORD GetView() const;
  // The row's icon (Icons.h); null shows none.
  BOOL SetItemIcon(int item, HICON icon);
  HICON GetItemIcon(int item) const;
  // The arrow on a column's heading: 1 ascending, -1 descending, 0 none (on any column).
  void SetSortArrow(int column, int direction);
  // The first row shown, and how many rows fit the rows' area whole (0 and every row in
  // icon views).
  int GetTopIndex() const;
  int GetCountPerPage() const;

  void SetCellLook(int item, int subItem, const ListCellLook& normal, const ListCellLook& selected = {});
  ListCellLook GetCellLook(int item, int subItem, bool selected = false) const;

 protected:
  void OnAttached() override;
};

// Inside the window layer: the widget of ControlKind::ListView.
QWidget* CreateListViewWidget(DWORD style, QWidget* parent);
