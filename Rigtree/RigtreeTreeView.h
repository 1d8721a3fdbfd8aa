#pragma once
// The left pane: the fixed category tree. Choosing an item fills the list pane with the
// list of the item's value.

#include "platform/ui/TreeCtrl.h"

#include <string>

class CRigtreeListView;

class CRigtreeTreeView : public CWnd {
 public:
  BOOL CreatePane(CWnd* splitter, UINT id, CRigtreeListView* list);
  // Builds the tree once; posts the tree column's width to the main window.
  void OnInitialUpdate();
  // Selects the first shown item with exactly this text, from the top, and fills the
  // list; nothing when none has it.
  void SelectItemByText(const std::string& text);
  // The text of the item chosen last, "" when none was.
  std::string SelectedText() const;
  // The value (the list kind) of the item chosen last, -1 when none was.
  int SelectedValue() const;
  CTreeCtrl& Tree() { return m_tree; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnSelChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowList(HTREEITEM item);
  int WidestSettingsText() const;

  CTreeCtrl m_tree;
  HTREEITEM m_hSelected = nullptr;
  bool m_bFilled = false;
  CRigtreeListView* m_pList = nullptr;
};
