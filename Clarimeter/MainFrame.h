#pragma once
// The main window of the signal-to-noise program: menu, tool bar with the seconds
// counter, status bar, and the view as its one pane. Commands go to the view first. A
// background run keeps the window hidden.

#include "Clarimeter/ClarimeterFrameText.h"
#include "Clarimeter/ViewClarimeter.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <memory>

class CMainFrame : public CWnd, public IClarimeterFrame {
 public:
  explicit CMainFrame(bool background);
  ~CMainFrame() override;

  // Makes the frame (hidden) with its bars and view; the caller shows it.
  BOOL CreateFrame();
  CViewClarimeter* GetView() const { return m_pView.get(); }
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CEdit& GetCounter() { return m_wndCounter; }
  CStatic& GetCounterLabel() { return m_wndCounterLabel; }
  uint32_t WorkspaceNumber() const { return m_workspace.Number(); }

  void SetCounter(int value) override;
  void SetCounterLabel(const char* text) override;
  void SetStatusText(const std::string& text) override;
  void CloseProgram() override;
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

  CStatic m_wndCounterLabel;
  CEdit m_wndCounter;
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  std::unique_ptr<CViewClarimeter> m_pView;
  instlib::client::WorkspaceEntry m_workspace;
  CMenu m_menu;
  bool m_bBackground;
};
