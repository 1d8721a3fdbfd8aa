#pragma once
// CDlgSingle: Single's one window. It shows one channel of the instance: its spikes in
// the all-units window and five unit windows with their interval histograms, the feature
// space, the strip chart, the noise distribution and the continuous preview, with the
// controls that change the channel's threshold, ranges, sorting and units. It keeps no
// copy of the channel's configuration: it reads it through the library on every switch
// and report (the echo), and its controls send requests whose outcome returns as reports.
//
// The window-free core decides: single::SinglePump dispatches the packets the data thread
// announces, the core's tables convert, classify and build the requests. The window
// implements the pump's view, the display windows' host and the feature space's listener.

#include "Optiform/CDialogTools.h"
#include "Single/SingleResource.h"
#include "Single/core/SingleSettings.h"
#include "Single/core/SinglePump.h"
#include "Single/core/SortingControls.h"
#include "Single/display/CDlgGLOptions.h"
#include "Single/display/CHistogramWnd.h"
#include "Single/display/CNumEdit.h"
#include "Single/display/COpenGLControl.h"
#include "Single/display/CPrevDisp.h"
#include "Single/display/CSpkEditDisp.h"
#include "Single/display/CStripDisp.h"
#include "Single/display/SpikeDisplayHost.h"
#include "Single/display/core/ChannelScaling.h"
#include "instlib/app/ProgressWnd.h"
#include "instlib/app/WindowDataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogScroller.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/TabCtrl.h"

#include <array>
#include <memory>
#include <optional>

class CDlgSingle : public CDialogTools,
                   public display::ISpikeDisplayHost,
                   public display::COpenGLListener,
                   private single::ISingleView {
 public:
  static constexpr uint32_t kLauncherId = 3;
  // Previews come 50 times a second, one every other tick of the main program: the ring
  // is drained once per preview, so each column of the strip still shows in a picture of
  // its own while the window wakes half as often.
  static constexpr std::chrono::milliseconds kDrainInterval{20};

  // `startChannel` 0: the saved channel. `workspace`: the command line's workspace number.
  CDlgSingle(bool configurationLayout, int startChannel, unsigned instance, std::optional<int> workspace = {});
  ~CDlgSingle() override;

  // What tests and the application read.
  bool IsConfigurationLayout() const { return m_bConfiguration; }
  uint32_t GetChannel() const { return m_pump.Channel().system; }
  uint32_t ViewFlags() const { return m_nViewFlags; }
  int SelectedUnit() const { return m_nSelectedUnit; }
  uint32_t WorkspaceEntryNumber() const { return m_workspace.Number(); }
  single::SinglePump& Pump() { return m_pump; }
  display::CSpkEditDisp& AllUnitsWindow() { return m_wndAllUnits; }
  display::CSpkDisp& UnitWindow(int unit) { return m_wndUnits[size_t(unit - 1)]; }
  display::CHistogramWnd& Histogram(int unit) { return m_wndHistograms[size_t(unit - 1)]; }
  display::COpenGLControl& FeatureSpace() { return m_wndFeatureSpace; }
  display::CStripDisp& Strip() { return m_wndStrip; }
  display::CDistDisp& Distribution() { return m_wndDistribution; }
  display::CPrevDisp& Preview() { return m_wndPreview; }
  CProgressWnd& ProgressWindow() { return m_progress; }
  CTabCtrl& Tabs(int id);
  std::pair<int, int> MinimumTrackSize() const { return m_minTrack; }
  // Ends the window as its close box does (settings saved, data thread joined).
  void CloseWindow();

  // ISpikeDisplayHost
  uint32_t GetVisibleUnits() const override { return m_pump.filter.visibleUnits; }
  bool GetShowNoise() const override { return m_pump.filter.showNoise; }
  CString GetAnaUnits() const override { return m_strAnaUnits; }
  int GetPersist() const override { return m_bPersist; }
  void SetPersist(int on) override { CDialogTools::SetPersist(on); }
  void OnCheckPersist() override;
  void DisplayMessage(CString text, int pane) override { CDialogTools::DisplayMessage(text, pane); }
  void BeginHoopEdit() override;
  void OnHoopsChanged(int dragging) override;

  // COpenGLListener (the render thread may call these: they touch only the library and
  // words, or post to the window)
  void OnZoomChanged(int id, int zoomLevel) override;
  void GetUnitBoundaries(int id, qzMANUALUNITMAPPING out[5]) override;
  void GetNoiseBoundary(int id, float centre[3], float axis1[3], float axis2[3], float axis3[3]) override;
  void SetUnitBoundaries(int id, const qzMANUALUNITMAPPING in[5]) override;
  void SetNoiseBoundary(int id, const float centre[3], const float axis1[3], const float axis2[3],
                        const float axis3[3]) override;
  void DefineUnit(int id, int unit) override;
  void DeleteUnit(int id, int unit) override;
  int GetSelectedUnit(int) override { return m_nSelectedUnit.load(); }

  // CDialogTools hooks
  void ChannelChanged(uint64_t channel) override;
  void ChannelProperties() override;
  void ShowToolTip(int shown) override;
  void ShowContinuous() override;
  void ShowClassification() override;

  void SwitchChannel(uint32_t channel);
  uint32_t BuildChannelList(uint32_t wanted);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool OnWidgetEvent(QEvent* event) override;
  // Changes the window or its display windows could not send (the instrument's request
  // queue stayed full) are told once the message that sent them is handled, and the
  // controls show the channel as the instrument holds it again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  LRESULT OnUser(WPARAM code, LPARAM);
  LRESULT OnFeatureProgress(WPARAM done, LPARAM total);
  void OnSelchangeContTabs(NMHDR*, LRESULT*);
  void OnSelchangeStripTabs(NMHDR*, LRESULT*);
  void OnSelchangeSpikeTabs(NMHDR*, LRESULT*);
  DECLARE_MESSAGE_MAP()

 private:
  // ISingleView
  uint32_t AllUnitsDrawnCount() override { return m_wndAllUnits.m_nDrawnCount; }
  void RestartAllUnitsWindow() override;
  void DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t unit) override;
  void AddInterval(int unit, uint64_t time) override { Histogram(unit).AddSpike(time); }
  void AddFeaturePoint(const float pattern[3], uint32_t unit) override { m_wndFeatureSpace.AddPoint(pattern, int(unit)); }
  void ClearIdleWindow(int window) override;
  bool StripShowsThreshold() override { return m_wndStrip.GetMode() == 1; }
  void SetStripThreshold(int32_t level) override { m_wndStrip.SetThreshold(level); }
  void SetWaveformsCollected(uint32_t count) override { m_wndFeatureSpace.SetWaveformsCollected(count); }
  void AddPreview(const qzPKT_PREVIEW& preview, bool slowUpdate) override;
  void SetDistribution(double noiseLevel, int32_t low, int32_t high) override {
    m_wndDistribution.SetDistribution(noiseLevel, low, high);
  }
  void AddLncPreview(const qzPKT_LNC_PREVIEW& preview) override;
  void ShowLineFrequency(const std::string& text) override { SetDlgItemText(IDC_LINE_FREQUENCY, text.c_str()); }
  bool RmsCancelled() override { return m_progress.Cancelled(); }
  void RmsStep() override;
  void RmsFinished(double rms) override;
  void RequestPreviews() override;
  void RefreshUnitMarks() override;
  void EchoChannelReport(const qzPKT_CHANINFO& report, uint32_t steps) override;
  void ScheduleChannelListRebuild() override { SetTimer(kRebuildListTimer, 1000); }
  void FollowSelection(uint32_t channel) override;
  void UpdateNoiseBoundary(const float centre[3], const float axes[3][3]) override;
  void ShowSpikeLengthReport(const std::string& text) override;
  void ReloadSpikeOptionsLater() override { SetTimer(kReloadOptionsTimer, 250); }
  void SetBasisWaveforms(const float* interleaved) override { m_wndFeatureSpace.SetBasisWaveforms(interleaved); }
  void SetBasisPending() override { m_wndFeatureSpace.SetBasisPending(true); }
  void OnFilterReport() override;
  void RecordingCheck() override;

  // Construction (DlgSingle.cpp)
  void CreateDisplayWindows();
  void InitControls();
  void FillLists();
  void RestoreSettings();
  void RestorePlacement();
  void SaveSettings();
  void RegisterWorkspace();

  // Layout (DlgSingleLayout.cpp)
  void MeasureTemplate();
  void Layout();
  void PlaceSpikePart(int x0, int T, int yB, int K, int m);
  void PlaceClassification(int K, int T, int m);
  void PlaceContinuous(int K, int yC, int B, int m);
  void PlaceLeftColumn(int T, int m);
  // The minimum tracking size applied; a window below it grows, unless maximised.
  void ApplyPartSize();
  void UpdateContinuousTab();
  void RefreshScaleLabel();

  // Channel and echo (DlgSingleChannel.cpp)
  void RefreshScaling();
  void ShowContRange(int32_t value, bool move);
  void ShowLncRange(int32_t value, bool move);
  void ShowSpikeRange(int32_t value, bool move);
  void ShowThresholdLevel(int32_t level, bool move);
  void ShowAutoThreshold();
  void ShowContinuousSpans(int previewWidth, int previewHeight);
  void ShowLncOptions(uint32_t options, uint32_t rate);
  void FillFilterLists();
  void FillSamplingList();
  void RefillFeatureSpace();
  void ShowStoredChannel();
  void OnRangeSlider(int id, UINT code);
  void OnThresholdSlider(UINT code);
  void OnThresholdTyped();
  void OnFactorChanged();
  void OnRmsEstimate();
  void OnAutoThreshold();
  void OnSamplingChanged();
  void OnLncChanged(bool fromApply);

  // Units and sorting (DlgSingleUnits.cpp)
  void ShowSpikeOptions(uint32_t options);
  void SwitchMode();
  void RefreshDefineAll();
  void RefreshUnitLabels();
  void ResortCache();
  void SendHoops();
  void OnDefine(int unit);
  void OnDelete(int unit);
  void OnDefineAll();
  void OnDeleteAll();
  void OnClear();
  void OnSortingMethod();
  void SendOptionsFromBoxes();
  void OnDisplayFilter();
  void OnSpikesToShow();
  void OnCluster();
  void OnDupBoundary();
  void OnFeatureOptions();
  void OnUnitMapping();
  void ShowWaveformControls(bool show);
  void ShowFeatureControls(bool show, uint32_t method);
  void ShowUnitButtons(bool define, bool remove);

  bool HasControl(int id) const { return GetDlgItem(id) != nullptr; }
  void Show(int id, bool show);
  void MoveTo(int id, int x, int y, int width = -1, int height = -1);
  CRect RectOf(int id) const;
  CComboBox* Combo(int id) const { return static_cast<CComboBox*>(GetDlgItem(id)); }
  CSliderCtrl* Slider(int id) const { return static_cast<CSliderCtrl*>(GetDlgItem(id)); }
  CButton* Button(int id) const { return static_cast<CButton*>(GetDlgItem(id)); }
  int SelectedData(int id, int fallback) const;
  void SelectByData(int id, uint32_t data);
  uint32_t SpikeOptions() const;
  bool HoopSorting() const { return (m_nSpikeOptions & single::kHoopSorting) != 0; }
  uint32_t NTrodeGroup() const;

  const bool m_bConfiguration;
  const unsigned m_nInstance;
  int m_nStartChannel;
  std::optional<int> m_workspaceNumber;
  CString m_strCartType;
  HICON m_hIcon = nullptr;

  single::SinglePump m_pump{*this};
  instlib::client::ReceiveRingReader m_reader;
  instlib::client::WorkspaceEntry m_workspace;
  single::SingleSettings m_settings;
  bool m_bClosing = false;

  // The display windows.
  display::COpenGLControl m_wndFeatureSpace;
  display::CSpkEditDisp m_wndAllUnits;
  std::array<display::CSpkDisp, 5> m_wndUnits;
  std::array<display::CHistogramWnd, 5> m_wndHistograms;
  display::CStripDisp m_wndStrip;
  display::CDistDisp m_wndDistribution;
  display::CPrevDisp m_wndPreview;
  CTabCtrl m_tabStrip, m_tabSpike, m_tabCont;
  display::CNumEdit m_editThreshold;
  std::unique_ptr<display::CDlgGLOptions> m_pOptions;
  CProgressWnd m_progress;
  CPen m_unitPens[6];
  CPen m_noisePen;
  // Whether each unit label shows its model mark, as last set: the heartbeat's refresh
  // touches a label only when its mark changes.
  std::array<std::optional<bool>, 5> m_unitMarked;
  const qzCOLORTABLE* m_pColours = nullptr;

  // The channel as last shown.
  display::ChannelScaling m_scaling;
  int32_t m_spikeSteps[23] = {};
  int32_t m_contSteps[17] = {};
  int32_t m_lncSteps[17] = {};
  uint32_t m_nSpikeOptions = 0;
  uint32_t m_nSpikeFilter = 0;
  int32_t m_nSpikeDispMax = 0;
  int32_t m_nContDispMax = 0;
  int32_t m_nLncDispMax = 0;
  int32_t m_nThresholdLevel = 0;
  uint32_t m_nAutoBit = 0xFFFFFFFF;
  uint32_t m_nAinpOptions = 0;
  uint32_t m_nLncRate = 0;
  uint32_t m_nContFilter = 0;
  uint32_t m_nSampleGroup = 0;
  uint32_t m_nSpikeLength = 48;
  uint32_t m_nSampleRate = 30000;
  qzSPKCACHE* m_pCache = nullptr;
  bool m_bDragSpikeRange = false, m_bDragContRange = false, m_bDragLncRange = false, m_bDragThreshold = false;
  float m_fRmsFactor = 0;
  bool m_bFillingFactor = false;
  // The cached spikes are re-sorted while a hoop is dragged: the channel's hoop sorting,
  // or the "Resort" box.
  bool m_bLocalResort = false;

  // View flags and units.
  uint32_t m_nViewFlags = single::kViewHoopSorting | single::kViewWaves;
  bool m_bInNTrode = false;  // the shown channel's n-trode membership as the mode switch last saw it
  std::atomic<int> m_nSelectedUnit{-1};

  // Template measurements and the minimum tracking size (pixels).
  int m_nWt = 0, m_nHt = 0, m_nhCt = 0, m_nwKt = 0;
  int m_m = 0, m_T = 0, m_W = 0, m_H = 0;
  std::pair<int, int> m_minTrack{0, 0};
  bool m_bFirstHide = true;
  // The controls scroll while the window is smaller than the layout needs.
  CDialogScroller m_scroller{*this};

  // Last, so it is stopped first.
  CWindowDataThread m_dataThread;
};
