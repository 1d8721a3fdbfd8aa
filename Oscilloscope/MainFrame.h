#pragma once
// The oscilloscope's main window: menu, tool bar (open, save, pause/play), a coloured
// status bar (state, the two traces' values and the time under the mouse, play state,
// NUM) and the view. It keeps the window's place, the workspace entry, and the play or
// pause state. Commands go to the view first.

#include "Optiform/CColoredStatusBar.h"
#include "Oscilloscope/OscilloscopeView.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"

#include <memory>
#include <string>
#include <vector>

// The oscilloscope's number in the workspace table and the launcher.
constexpr uint32_t kLauncherOscilloscope = 15;

class CMainFrame : public CWnd, public IScopeFrame {
 public:
  CMainFrame(unsigned instance, std::vector<std::string> arguments);
  ~CMainFrame() override;

  BOOL CreateFrame();
  COscilloscopeView* GetView() const { return m_pView.get(); }
  CToolBar& ToolBar() { return m_wndToolBar; }
  CColoredStatusBar& StatusBar() { return m_wndStatusBar; }
  CMenu& Menu() { return m_menu; }
  const CString& PlayText() const { return m_strPlay; }
  const CString& StateText() const { return m_strLastState; }
  uint32_t WorkspaceNumber() const { return m_workspace.Number(); }
  // The menu's greying and check marks as WM_INITMENU sets them.
  void ShowMenuStates();

  // IScopeFrame
  void SetStateText(const CString& text) override;
  void SetCursorPanes(const CString& trace1, const CString& trace2, const CString& horizontal) override;
  void SetTracePaneColor(int trace) override;
  void CollectFrameSettings(oscilloscope::ScopeSettings& settings) const override;
  void ApplyFrameSettings(const oscilloscope::ScopeSettings& settings, bool resize) override;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMove(int x, int y) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  BOOL CreateBars();
  void RestoreWorkspacePlacement();
  void RegisterWorkspace();
  void SavePlacement();
  void Reposition();
  void OnFrameCommand(UINT id);
  void SetPlaying(bool playing);

  unsigned m_nInstance;
  std::vector<std::string> m_arguments;
  CToolBar m_wndToolBar;
  CColoredStatusBar m_wndStatusBar;
  CMenu m_menu;
  std::unique_ptr<COscilloscopeView> m_pView;
  instlib::client::WorkspaceEntry m_workspace;
  CString m_strPlay = "Play";
  CString m_strLastState;
  bool m_bSaved = false;
};
