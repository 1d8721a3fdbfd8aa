#pragma once
// The main window of the modulation program: menu, tool bar with the index counter and
// the seconds counter and their labels, status bar, and the view as its one pane.
// Commands go to the view first.

#include "Modulation/ModulationFrameText.h"
#include "Modulation/ViewModulation.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <memory>

class CMainFrame : public CWnd, public IModulationFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Makes the frame (hidden) with its bars and view; the caller shows it.
  BOOL CreateFrame();
  CViewModulation* GetView() const { return m_pView.get(); }
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CStatic& GetIndexLabel() { return m_wndIndexLabel; }
  CEdit& GetIndexCounter() { return m_wndIndexCounter; }
  CStatic& GetSecondsLabel() { return m_wndSecondsLabel; }
  CEdit& GetSecondsCounter() { return m_wndSecondsCounter; }
  uint32_t WorkspaceNumber() const { return m_workspace.Number(); }

  void SetIndexText(const std::string& text) override;
  std::string IndexText() const override;
  void SetSeconds(int value) override;
  void SetSecondsLabel(const char* text) override;
  void SetStatusText(const std::string& text) override;
  // The pause button and menu check marks follow the view.
  void ShowChecks();

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  BOOL CreateBars();
  void OnFrameCommand(UINT id);

  CStatic m_wndIndexLabel;
  CEdit m_wndIndexCounter;
  CStatic m_wndSecondsLabel;
  CEdit m_wndSecondsCounter;
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  std::unique_ptr<CViewModulation> m_pView;
  instlib::client::WorkspaceEntry m_workspace;
  CMenu m_menu;
};
