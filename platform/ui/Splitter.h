#pragma once
// A static splitter of one row and several columns: each pane is a window made as the
// splitter's child and placed with SetPane; the operator drags the bars between them.
//
//   m_splitter.CreateStatic(this, 1, 2);
//   m_tree.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 100), &m_splitter, m_splitter.IdFromRowCol(0, 0));
//   m_splitter.SetPane(0, 0, &m_tree);
//   m_splitter.SetColumnInfo(0, 150, 0);

#include "platform/ui/Wnd.h"

#include <vector>

constexpr UINT kSplitterPaneFirst = 0xE900;

class CSplitterWnd : public CWnd {
 public:
  // Only one row is supported.
  BOOL CreateStatic(CWnd* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
                    UINT id = kSplitterPaneFirst);
  UINT IdFromRowCol(int row, int column) const { return kSplitterPaneFirst + row * 16 + column; }
  BOOL SetPane(int row, int column, CWnd* pane);
  CWnd* GetPane(int row, int column) const;
  int GetColumnCount() const { return int(panes_.size()); }
  // The column's wanted width (applied by RecalcLayout) and its minimum.
  void SetColumnInfo(int column, int ideal, int minimum);
  void GetColumnInfo(int column, int& current, int& minimum) const;
  void RecalcLayout();

 private:
  std::vector<CWnd*> panes_;
  std::vector<int> ideal_, minimum_;
};
