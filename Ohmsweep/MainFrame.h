#pragma once
// The impedance program's main window: menu, the grid's tool bar, the load-level tool
// bar, status bar and the impedance view as its one pane. Commands go to the view first. Closing asks the view, which
// may run the closing wizard and may keep the program open.

#include "Ohmsweep/ViewOhmsweep.h"
#include "Optiform/CStatusToolbar.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <memory>

class CMainFrame : public CWnd {
 public:
  CMainFrame(const COvoProfile& profile, const ohmsweep::RunWords& words);
  ~CMainFrame() override;

  BOOL CreateFrame();
  CViewOhmsweep* GetView() const { return m_pView.get(); }
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CStatusToolbar& LevelBar() { return m_levelBar; }
  CStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CMenu& GetMenu() { return m_menu; }
  // The marks of the tool bar's hold and magnify buttons and of View > Status Bar.
  void ShowChecks();
  // "Ohmsweep", "\\Instance<n>" for instances 1 to 3, and the method.
  static std::string Title(int instance, bool patientCable);

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnClose() override;
  void OnSetFocus(CWnd* old) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL CreateBars();
  void LoadSettings();
  void SaveSettings();
  void OnFrameCommand(UINT id);
  void ShowLoadLevel(unsigned level);

  const COvoProfile& profile_;
  ohmsweep::RunWords words_;
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  CStatusToolbar m_levelBar;
  std::unique_ptr<CViewOhmsweep> m_pView;
  instlib::client::WorkspaceEntry m_workspace;
  // The window was made whole, with the user's settings and place: only then are they
  // saved as it goes (a start refused while it was made keeps what the user had).
  bool m_bMade = false;
  CMenu m_menu;
};
