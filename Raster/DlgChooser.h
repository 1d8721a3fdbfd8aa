#pragma once
// CDlgChooser: two lists of lines, "Show in Raster" and "Do NOT show in Raster", each
// ordered by line id, with buttons that move the selected or all entries across.

#include "Raster/core/ChooserEntries.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CDlgChooser : public CDialog {
 public:
  explicit CDlgChooser(CWnd* parent = nullptr);
  void AddEntry(const char* text, int lineId, bool shown) { m_entries.push_back({text, lineId, shown}); }
  const std::vector<raster::ChooserEntry>& Entries() const { return m_entries; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Moves (selected or all) items of one list to the other.
  void MoveItems(int fromId, int toId, bool all);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void OnMoveRight() { MoveItems(IDC_HIDDEN_LIST, IDC_SHOWN_LIST, false); }
  void OnMoveLeft() { MoveItems(IDC_SHOWN_LIST, IDC_HIDDEN_LIST, false); }
  void OnAllRight() { MoveItems(IDC_HIDDEN_LIST, IDC_SHOWN_LIST, true); }
  void OnAllLeft() { MoveItems(IDC_SHOWN_LIST, IDC_HIDDEN_LIST, true); }
  void OnSelChange() { EnableMoves(); }
  void EnableMoves();
  CListBox* List(int id) { return static_cast<CListBox*>(GetDlgItem(id)); }

  static constexpr int IDC_SHOWN_LIST = 1003;
  static constexpr int IDC_HIDDEN_LIST = 1005;
  std::vector<raster::ChooserEntry> m_entries;
};
