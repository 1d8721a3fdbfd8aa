#pragma once
// The spike panel's main window: menu, tool bar (map commands, title size, the
// clear-period list, open, refresh, magnify and popup-label checks, broadcast, the scale
// text and slider), the load-level tool bar and the status bar around the view. Commands
// go to the view first; the display choices are kept per instance.

#include "Optiform/CStatusToolbar.h"
#include "Panel/PanelResource.h"
#include "Panel/PanelView.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <memory>
#include <string>
#include <vector>

namespace panel {

class CMainFrame : public CWnd, public IPanelFrame {
 public:
  CMainFrame(unsigned instance, std::vector<std::string> arguments);
  ~CMainFrame() override;

  BOOL CreateFrame();
  CPanelView* GetView() const { return m_pView.get(); }
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CStatusToolbar& LevelBar() { return m_levelBar; }
  CComboBox& ClearPeriodBox() { return m_clearPeriod; }
  CStatic& ScaleText() { return m_scaleText; }
  CSliderCtrl& ScaleSlider() { return m_slider; }

  // IPanelFrame
  void ShowLoadLevel(unsigned level) override;
  bool HasScaleText() const override { return m_scaleText.GetSafeHwnd() != 0; }
  void SetScaleText(const std::string& text) override;
  void MoveScaleSlider(int position) override;
  void ShowChecks() override;
  void EndNow() override { PostMessage(WM_END_NOW); }

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMove(int x, int y) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  void OnSetFocus(CWnd* old) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL CreateBars();
  BOOL CreateToolbarControls();
  void OnFrameCommand(UINT id);
  void Relayout();
  void RegisterWorkspace();
  std::string GeneralSection() const;
  void LoadSettings();
  void SaveSettings() const;

  unsigned m_instance;
  std::vector<std::string> m_arguments;
  CToolBar m_wndToolBar;
  CStatusToolbar m_levelBar;
  CStatusBar m_wndStatusBar;
  CComboBox m_clearPeriod;
  CStatic m_scaleText;
  CSliderCtrl m_slider;
  std::unique_ptr<CPanelView> m_pView;
  instlib::client::WorkspaceEntry m_workspace;
  CMenu m_menu;
};

}  // namespace panel
