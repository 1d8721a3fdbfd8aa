#pragma once
// CUnitListFormView: a listener view whose one control is a list of units (a channel
// and a unit per row, the row's item data pointing at the program's unit record). The
// list takes part in the channel selection of the PC: a click, or the arrow keys once
// they rest with Shift up, announce the selected units with one selection packet per
// running instrument on the local ring, and selections announced by other programs or
// echoed by an instrument select the matching rows. A double-click starts Single on the
// row's channel; a heading click sorts by the program's comparison for that column.

#include "ListenerView/ListenerFormView.h"
#include "ListenerView/SizingListCtrl.h"
#include "ListenerView/core/UnitListRules.h"
#include "ListenerView/core/UnitSelection.h"
#include "ListenerView/core/UnitVisibility.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CUnitListFormView : public CListenerFormView {
 public:
  CUnitListFormView(UINT templateId, UINT listId, int initialSortColumn);

  CSizingListCtrl& List() { return m_list; }
  UINT GetListId() const { return m_nListId; }

  // Announces the selected rows; `channel` (0: none) is the focused one.
  void BroadcastSelection(uint32_t channel);
  // After keyboard moves: announces the channel of the last or first selected row.
  void SendSelectionOfCaret();
  // The last selection of each running instrument the main program keeps.
  void ShowStoredSelection();
  void ProcessPktChanSelection(const qzPKT_HEADER* packet) override;

  const listener::SortOrder& Sort() const { return m_sort; }
  const listener::UnitListOptions& Options() const { return m_options; }
  // The local time of the reports (tests fix it).
  void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

  // A command of the frame's menus, tool bar or keys: true when the view took it.
  virtual bool OnViewCommand(UINT id) = 0;
  // The check state of a command's menu item or button.
  virtual bool IsCommandChecked(UINT id) const = 0;

 protected:
  // The channel and unit of a row's record.
  virtual listener::UnitRow RowUnit(DWORD_PTR itemData) const = 0;
  // The comparison of a column's rows (called with the direction as sort data); null
  // when the column does not sort.
  virtual PFNLVCOMPARE ColumnCompare(int column) const = 0;
  // The heading of a column was clicked: sorts by default.
  virtual void OnColumnClick(int column);
  // Text for the frame's first status pane.
  virtual void SetStatusText(const std::string& text) = 0;

  std::tm Now() const;
  // "All Units" and "Unclassified Units" are never both on: each switches the other off.
  void ToggleAllUnits();
  void ToggleUnclassifiedUnits();

  // Makes the list as the view's child filling it.
  BOOL CreateList(DWORD style);
  std::vector<listener::UnitRow> Rows() const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnSize(UINT type, int cx, int cy) override;
  // A size the view took while its frame was still hidden is laid out once it shows.
  bool OnWidgetEvent(QEvent* event) override;
  // A notification of the list: the view's answer.
  virtual LRESULT OnListNotify(NMHDR* header);
  // The column whose cells the view draws itself with DrawCell (-1: none); the list
  // draws every other cell.
  virtual int DrawnColumn() const { return -1; }
  virtual void DrawCell(NMLVCUSTOMDRAW* /*draw*/) const {}

  CSizingListCtrl m_list;
  listener::SortOrder m_sort;
  listener::SelectionKeyTimer m_keys;
  listener::InstanceNumbering m_numbering;
  listener::UnitListOptions m_options;
  std::function<std::tm()> m_now;

 private:
  void OnRowDoubleClick(int item);
  UINT m_nListId;
};
