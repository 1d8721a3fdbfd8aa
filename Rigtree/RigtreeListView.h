#pragma once
// The right pane: the list of the chosen category. It fills itself from the core's list
// contents, keeps itself current on configuration reports (a burst refills once, keeping
// the selection and the first row shown), takes part in the channel selection shared by
// the programs of the PC, and opens the shared dialog of the selection.

#include "Rigtree/PropertiesDialogs.h"
#include "Rigtree/core/ListContents.h"
#include "Rigtree/core/NaturalSort.h"
#include "Rigtree/core/Refresh.h"
#include "Rigtree/core/Selection.h"
#include "instlib/app/WindowDataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "platform/ui/Images.h"
#include "platform/ui/ListCtrl.h"

#include <memory>
#include <vector>

// The list's four looks (the frame's view commands).
enum class ListLook { Icons, List, Details, FullRowDetails };

class CRigtreeListView : public CWnd, private instlib::client::IPacketSink {
 public:
  CRigtreeListView();
  ~CRigtreeListView() override;

  BOOL CreatePane(CWnd* splitter, UINT id);
  // Starts the data thread.
  void OnInitialUpdate();
  void StopMonitor();

  // Empties the list and fills it with the list of the tree value (0 to 16; another
  // value leaves it empty).
  void ShowList(int value);
  void RefreshList();
  void ShowProperties();
  // Mode 0: to the programs of this PC (and the outputs that follow the selection);
  // mode 1: to the instrument side, which reports it to every PC.
  void BroadcastChannelSelection(int mode);
  void ApplyChanSelection(const void* packet, std::size_t size);
  void SortByColumn(int column);
  void SelectAll();

  void SetLook(ListLook look);
  ListLook GetLook() const { return m_look; }
  // The dialogs Properties opens (tests put a recorder here).
  void SetDialogs(std::unique_ptr<IPropertiesDialogs> dialogs) { m_pDialogs = std::move(dialogs); }

  CListCtrl& List() { return m_list; }
  int ShownValue() const { return m_nValue; }
  bool IsSettingsList() const { return m_bSettingsList; }
  int RememberedTopRow() const { return m_nTopRow; }
  uint32_t FocusedChannel() const { return m_selection.focus; }
  const rigtree::SortState& Sort() const { return m_sort; }
  // How many times the list was filled (tests count the refills).
  int FillCount() const { return m_nFills; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  // A selection the instrument's request queue had no room for is told once the message
  // that sent it is handled.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnUser(WPARAM code, LPARAM);
  LRESULT OnKeyDone(WPARAM, LPARAM);
  void OnItemChanged(NMHDR* header, LRESULT* result);
  void OnClick(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnRightClick(NMHDR* header, LRESULT* result);
  void OnColumnClick(NMHDR* header, LRESULT* result);
  void OnKeyDown(NMHDR* header, LRESULT* result);
  void OnCustomDraw(NMHDR* header, LRESULT* result);
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  bool OnPacket(const qzPKT_HEADER& packet) override;
  void ClearList();
  void Fill(const rigtree::ListContents& contents);
  void AutoSizeColumns();
  void LoadChannelSelection();
  void ReadSelection();
  void ApplyToRows(const rigtree::AppliedSelection& applied);
  void UpdateGlobalSettingsCells();
  void SortRows();
  void ShowSortArrow();
  std::vector<uint32_t> RowIds() const;
  // The picture of the selected rows of the page, on a green that shows through.
  std::unique_ptr<CImageList> MakeDragImage(CRect& bounds);
  void MoveDroppedRows(CPoint drop);

  CListCtrl m_list;
  bool m_bSettingsList = false;
  int m_nValue = -1;
  int m_nColumns = 0;
  int m_nTopRow = 1;
  rigtree::ListSelection m_selection;
  rigtree::SortState m_sort;
  bool m_bRestoreRow = false;
  int m_nRestoreRow = 0;
  ListLook m_look = ListLook::FullRowDetails;
  int m_nFills = 0;
  // A drag of rows under way (pane coordinates).
  bool m_bDragging = false;
  CPoint m_ptDragStart, m_ptOrigin, m_ptHotSpot;
  std::unique_ptr<CImageList> m_pDragImage;
  CWindowDataThread m_dataThread;
  instlib::client::ReceiveRingReader m_reader;
  rigtree::RefreshCoalescer m_refresh;
  std::unique_ptr<IPropertiesDialogs> m_pDialogs;
};
