#pragma once
// The main window of the crosstalk program: menu, tool bar, the load-level tool bar,
// status bar, and the view as its one pane. Commands go to the view first. A background run keeps it hidden.

#include "Crosstalk/ViewCrosstalk.h"
#include "Optiform/CStatusToolbar.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <memory>
#include <string>

namespace crosstalk {

class CMainFrame : public CWnd, public ICrosstalkFrame {
 public:
  explicit CMainFrame(bool background);
  ~CMainFrame() override;

  // Makes the frame (hidden) with its bars and view; the caller shows it.
  BOOL CreateFrame();
  CViewCrosstalk* GetView() const { return m_pView.get(); }
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CStatusToolbar& LevelBar() { return m_levelBar; }
  CStatusBar& GetStatusBar() { return m_wndStatusBar; }
  uint32_t WorkspaceNumber() const { return m_workspace.Number(); }

  void ShowLoadLevel(unsigned level) override;
  void CloseProgram() override;
  void EndNow() override;
  void ShowChecks();

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnClose() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL CreateBars();
  void OnFrameCommand(UINT id);
  void Relayout();
  // The view's flags in the per-instance section "General".
  std::string GeneralSection() const;
  void LoadSettings();
  void SaveSettings() const;

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  CStatusToolbar m_levelBar;
  std::unique_ptr<CViewCrosstalk> m_pView;
  instlib::client::WorkspaceEntry m_workspace;
  // The window was made whole, with the user's settings and place: only then are they
  // saved as it goes (a start refused while it was made keeps what the user had).
  bool m_bMade = false;
  CMenu m_menu;
  bool m_bBackground;
};

}  // namespace crosstalk
