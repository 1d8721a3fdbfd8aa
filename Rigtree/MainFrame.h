#pragma once
// The browser's main window: menu, tool bar, status bar, and a splitter with the
// category tree on the left and the list on the right. It keeps its placement, the
// list's look and the tree's selection in the registry, and its place in the main
// program's workspace table.

#include "Rigtree/RigtreeListView.h"
#include "Rigtree/RigtreeTreeView.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <string>

class CMainFrame : public CWnd {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Makes the frame (hidden) with its bars and panes; the caller shows it.
  BOOL CreateFrame();
  CRigtreeTreeView& TreePane() { return m_treeView; }
  CRigtreeListView& ListPane() { return m_listView; }
  CSplitterWnd& Splitter() { return m_splitter; }
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CMenu& GetFrameMenu() { return m_menu; }
  uint32_t WorkspaceNumber() const { return m_workspace.Number(); }
  // Runs a frame command as the menu, the tool bar or an accelerator does.
  void RunCommand(UINT id);
  // The check marks of the view commands.
  bool IsViewChecked(UINT id) const;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  BOOL CreateBars();
  BOOL CreatePanes();
  void RestorePlacement();
  void SavePlacement();
  void UpdateWorkspaceEntry();
  void RestoreLook();
  void ShowChecks();
  std::string Section() const;

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  instlib::client::WorkspaceEntry m_workspace;
  CSplitterWnd m_splitter;
  CRigtreeTreeView m_treeView;
  CRigtreeListView m_listView;
  CMenu m_menu;
  bool m_bClosing = false;
};
