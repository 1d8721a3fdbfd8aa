#pragma once
// CDlgNTrode: NTrode's one window. It shows one n-trode of the instance: the spikes of its
// up to four channels side by side, the continuous preview of its first channel and the
// pair plots of every two of its channels, with the controls that change the channels'
// ranges and thresholds and the plots' features and ellipses. The tool bar lists the
// n-trodes.
//
// The window-free core decides: ntrode::NTrodePump dispatches the packets the data thread
// announces, the core's tables place the channels and plots and build the requests. The
// window implements the pump's view, the spike windows' hosts and the plots' listener.

#include "Optiform/CDialogTools.h"
#include "Optiform/CScopeSlider.h"
#include "Single/display/CDlgGLOptions.h"
#include "Single/display/COpenGLControl.h"
#include "Single/display/CPrevDisp.h"
#include "Single/display/CSpkEditDisp.h"
#include "Single/display/SpikeDisplayHost.h"
#include "Single/display/core/ChannelScaling.h"
#include "instlib/app/WindowDataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/client/WorkspaceEntry.h"
#include "nTrode/NTrodeResource.h"
#include "nTrode/core/NTrodePump.h"
#include "nTrode/core/NTrodeSettings.h"
#include "platform/kernel/Process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CDlgNTrode : public CDialogTools,
                   public display::ISpikeDisplayHost,
                   public display::IChannelWindowHost,
                   public display::COpenGLListener,
                   private ntrode::INTrodeView {
 public:
  static constexpr uint32_t kLauncherId = 12;
  static constexpr UINT_PTR kReevaluateTimer = 0;
  static constexpr UINT_PTR kSwitchRetryTimer = 1;
  static constexpr UINT_PTR kCameraTimer = 2;
  static constexpr UINT kZoomMessage = WM_USER + 1;

  // `requested`: the n-trode of the command line (0 none).
  CDlgNTrode(int requested, unsigned instance);
  ~CDlgNTrode() override;

  // What tests and the application read.
  int CurrentNTrode() const { return m_members.number; }
  const ntrode::NTrodeMembers& Members() const { return m_members; }
  ntrode::NTrodePump& Pump() { return m_pump; }
  display::CSpkEditDisp& SpikeWindow(int k) { return m_wndSpikes[size_t(k)]; }
  display::COpenGLControl& Plot(int k) { return m_wndPlots[size_t(k)]; }
  display::CPrevDisp& Preview() { return m_wndPreview; }
  CScopeSlider& ScopeSlider() { return m_wndScope; }
  int ActivePlot() const { return m_nActivePlot; }
  bool CamerasRestored() const { return m_bCamerasRestored; }
  uint32_t WorkspaceEntryNumber() const { return m_workspace.Number(); }
  // Where Single is started from (tests put a stand-in there); empty: this program's folder.
  std::string m_strProgramFolder;
  // Ends the window as its close box does (settings saved, data thread joined).
  void CloseWindow();

  // ISpikeDisplayHost
  uint32_t GetVisibleUnits() const override { return m_pump.filter.visibleUnits; }
  bool GetShowNoise() const override { return m_pump.filter.showNoise; }
  CString GetAnaUnits() const override { return m_strAnaUnits; }
  int GetPersist() const override { return 1; }
  void SetPersist(int) override {}
  void OnCheckPersist() override {}
  void DisplayMessage(CString text, int pane) override { CDialogTools::DisplayMessage(text, pane); }
  void BeginHoopEdit() override {}
  void OnHoopsChanged(int) override {}

  // IChannelWindowHost
  uint32_t FirstChannel() const override { return m_pump.FirstChannel(); }
  void SelectChannel(uint32_t channel) override;
  void OpenFirstChannel() override;

  // COpenGLListener (the render thread may call these: they touch only the library and
  // words, or post to the window)
  void OnZoomChanged(int id, int zoomLevel) override;
  void GetUnitBoundaries(int id, qzMANUALUNITMAPPING out[5]) override;
  void GetNoiseBoundary(int, float[3], float[3], float[3], float[3]) override {}
  void SetUnitBoundaries(int id, const qzMANUALUNITMAPPING in[5]) override;
  void SetNoiseBoundary(int, const float[3], const float[3], const float[3], const float[3]) override {}
  void DefineUnit(int, int) override {}
  void DeleteUnit(int, int) override {}
  int GetSelectedUnit(int) override { return m_bDefine.load() ? m_nUnitToDefine.load() : -1; }
  void OnActivate(int id) override;

  // CDialogTools hooks
  void ChannelChanged(uint64_t ntrode) override;
  void NTrodeProperties() override;
  void ChannelProperties() override;
  void ShowToolTip(int shown) override;
  void ShowContinuous() override;

  // The n-trode list with `requested` selected: -> the n-trode it selects, -1 none.
  int BuildNTrodeList(int requested);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Changes the window, its spike windows or its plots could not send (the instrument's
  // request queue stayed full) are told once the message that sent them is handled, and
  // the controls show the n-trode as the instrument holds it again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  LRESULT OnUser(WPARAM code, LPARAM);
  LRESULT OnScopeMarker(WPARAM marker, LPARAM value);
  LRESULT OnPlotZoom(WPARAM level, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // INTrodeView
  uint32_t DrawnCount(int window) override { return m_wndSpikes[size_t(window)].m_nDrawnCount; }
  void RestartWindow(int window) override;
  void DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t unit) override;
  void AddPlotPoints(const std::vector<ntrode::PlotPoint>& points) override;
  void ClearIdleWindow(int window) override;
  void RequestPreview() override;
  void AddPreview(const qzPKT_PREVIEW& preview, bool gridMark) override;
  void ScheduleReevaluation() override { SetTimer(kReevaluateTimer, 1000); }
  void ApplyChannelReport(int window, const qzPKT_CHANINFO& report, uint16_t type) override;
  void ReapplySpikeRanges() override;

  // Construction (DlgNTrode.cpp)
  void CreateDisplayWindows();
  void InitControls();
  void ShowContinuousSpan(int previewWidth, int previewHeight);
  void RegisterWorkspace();
  void SaveSettings();

  // The n-trode and its channels (DlgNTrodeSelection.cpp)
  void ClearNTrode();
  void SelectNTrode(int n);
  void ShowStoredNTrode();
  void Reevaluate();
  void RefreshScaling();
  void ShowSpikeRange(int window, int32_t value);
  void ShowContRange(int window, int32_t value);
  void ShowThreshold(int window, int32_t level);
  void FollowThresholdWithScope();
  void OnRangeSlider(int id, UINT code);
  void ShowMagnification(int level);
  void ShowMagnificationLabel(int level);

  // The pair plots (DlgNTrodePlots.cpp)
  void RebuildPlots();
  void RestoreCamerasOnceStill();
  void RestoreCameras();
  void StoreCameras();
  void OnDefine();
  void OnDelete();
  void OnDeleteAll();
  void OnFeature();
  void OnPointCount();
  void OnUnitFilter();
  void OnSpikeCount();
  void OnClear();
  void OnOptions();
  void ClearPlotSelections();
  bool PlotsEditing() const;

  // Layout (DlgNTrodeLayout.cpp)
  void Layout();
  bool LayOutFullScreenPlot();
  void ShowDisplayWindows();

  void Show(int id, bool show);
  void MoveTo(int id, int x, int y, int width = -1, int height = -1);
  CRect RectOf(int id) const;
  CComboBox* Combo(int id) const { return static_cast<CComboBox*>(GetDlgItem(id)); }
  CSliderCtrl* Slider(int id) const { return static_cast<CSliderCtrl*>(GetDlgItem(id)); }
  int SelectedData(int id, int fallback) const;

  const unsigned m_nInstance;
  int m_nRequested;
  CString m_strCartType;
  HICON m_hIcon = nullptr;

  ntrode::NTrodePump m_pump{*this, 0};
  ntrode::NTrodeMembers m_members;
  // The n-trode the plots' ellipses belong to; read by the render threads.
  std::atomic<int> m_nPlotNTrode{-1};
  // The feature choice stored with the plots' ellipses; read by the render threads.
  std::atomic<int> m_nFeature{0};
  instlib::client::ReceiveRingReader m_reader;
  instlib::client::WorkspaceEntry m_workspace;
  ntrode::NTrodeSettings m_settings;
  bool m_bClosing = false;
  int m_nPendingSwitch = 0;  // an n-trode waiting for the plots' edits to end (0 none)

  std::array<display::COpenGLControl, 6> m_wndPlots;
  std::array<display::CSpkEditDisp, 4> m_wndSpikes;
  display::CPrevDisp m_wndPreview;
  CScopeSlider m_wndScope;
  std::unique_ptr<display::CDlgGLOptions> m_pOptions;
  CFont m_titleFont;
  CPen m_unitPens[6];
  CPen m_noisePen;
  const qzCOLORTABLE* m_pColours = nullptr;

  display::ChannelScaling m_scaling;
  int32_t m_spikeSteps[23] = {};
  int32_t m_contSteps[17] = {};
  int32_t m_lncSteps[17] = {};
  std::array<int32_t, 4> m_lastThreshold{};
  std::array<int32_t, 4> m_lastSpikeRange{};
  std::array<int32_t, 4> m_lastContRange{};
  uint32_t m_nPreviousFirst = 0;
  int m_nActivePlot = 0;
  bool m_bMagnificationSet = false;
  // Until the stored cameras are put on the plots, theirs are the defaults: a close before
  // then keeps the stored ones.
  bool m_bCamerasRestored = false;
  bool m_bDragSpikeRange = false, m_bDragContRange = false;
  std::atomic<bool> m_bDefine{false};
  std::atomic<int> m_nUnitToDefine{1};
  std::pair<int, int> m_minimumClient{0, 0};
  int m_nContHeight = 112;
  bool m_bContinuousLaidOut = true;

  // Last, so it is stopped first.
  CWindowDataThread m_dataThread;
};
