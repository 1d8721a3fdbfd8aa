#pragma once
// The raster's main window: the playback tool bar (play, scroll, pause, fonts, line
// mode, rate, selected line, sizes and order), the channel tool bar (continuous scale,
// toggles, sorting, choosing, opening and broadcasting), the level-of-criticality tool
// bar and the status bar around the view. Commands go to the view first.

#include "Optiform/CStatusToolbar.h"
#include "Raster/RasterView.h"
#include "Raster/core/ScaleControls.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <memory>

// A tool bar whose tips are the second part of each command's text.
class CRasterToolBar : public CToolBar {
 protected:
  CString OnToolTipText(UINT id) override;
};

class CMainFrame : public CWnd, public IRasterFrame {
 public:
  CMainFrame(unsigned instance, std::vector<std::string> arguments);
  ~CMainFrame() override;

  BOOL CreateFrame();
  CRasterView* GetView() const { return m_pView.get(); }
  CToolBar& PlaybackBar() { return m_playbackBar; }
  CToolBar& ChannelBar() { return m_channelBar; }
  CStatusToolbar& LevelBar() { return m_levelBar; }
  CComboBox& RateBox() { return m_rate; }
  CEdit& SelectedLineEdit() { return m_selected; }
  CEdit& ScaleEdit() { return m_scale; }
  CSliderCtrl& ScaleSlider() { return m_slider; }
  CStatusBar& StatusBar() { return m_statusBar; }

  // IRasterFrame
  void OnLineMode(int mode) override;
  void OnContinuousScale(const raster::ContinuousScale& scale) override;
  void SetSelectedLineText(const std::string& text) override;
  void SetToggles(const raster::ToggleStates& toggles) override;
  void UpdateLoadLevel(unsigned level) override;
  void SetStatusText(const std::string& text) override;

  // The slider's scroll message (code and position as the slider sends them).
  void OnSliderScroll(UINT code);
  // The settled slider position applied to the view's selected channels.
  void ApplySlider(int position);

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  BOOL CreateBars();
  BOOL CreateToolbarControls();
  void RestoreWorkspacePlacement();
  void OnFrameCommand(UINT id, WORD code);
  void ShowPlayButtons(const raster::RasterModel::PlayButtons& buttons);
  void ShowToggle(UINT id, raster::TriState state, bool enabled);
  void OnToggle(UINT id);
  void ToggleBar(UINT id);
  void Reposition();
  void ShowChecks();
  void RegisterWorkspace();
  void ShowSortMenu();
  void OpenFile(bool save);

  unsigned m_instance;
  std::vector<std::string> m_arguments;
  CRasterToolBar m_playbackBar;
  CRasterToolBar m_channelBar;
  CStatusToolbar m_levelBar;
  CStatusBar m_statusBar;
  CComboBox m_rate;
  CEdit m_selected;
  CSliderCtrl m_slider;
  CEdit m_scale;
  std::unique_ptr<CRasterView> m_pView;
  instlib::client::WorkspaceEntry m_workspace;
  CMenu m_menu;
  CMenu m_sortMenu;  // the sort button's drop-down
  bool m_frontEnd = true;
  raster::StepTable m_frontEndSteps{};
  raster::StepTable m_analogInSteps{};
  bool m_sliderTimer = false;
  int m_lastSliderPosition = 0;
  raster::ToggleStates m_toggles;
};
