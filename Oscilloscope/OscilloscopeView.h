#pragma once
// COscilloscopeView: the oscilloscope's one view, a form over template 101. Two traces
// each watch an analog-input channel: the view finds the group whose packets carry it,
// its place in them and its scaling, and feeds the engine, which keeps the 300-second
// histories, triggers and draws on the display. Pause shows the stored history with its
// slider; frequency mode shows each trace's spectrum.

#include "ListenerView/ListenerFormView.h"
#include "Optiform/CScopeSlider.h"
#include "Optiform/CWaveFormDisplay.h"
#include "Oscilloscope/controls/ColorComboEx.h"
#include "Oscilloscope/core/ScopeLayout.h"
#include "Oscilloscope/core/ScopeSettings.h"
#include "Oscilloscope/controls/DelaySlider.h"
#include "Oscilloscope/controls/FreqSlider.h"
#include "Oscilloscope/controls/HistorySlider.h"
#include "Oscilloscope/controls/NonLinearSlider.h"
#include "Oscilloscope/controls/NumEdit.h"
#include "Oscilloscope/controls/OnOffButton.h"
#include "Oscilloscope/display/COscilloscopeDisp.h"
#include "Oscilloscope/engine/ScopeEngine.h"
#include "Oscilloscope/traces/TraceChannels.h"

#include <array>
#include <chrono>
#include <memory>

// A child's rectangle in its parent's client coordinates.
CRect ChildRect(const CWnd& parent, const CWnd& child);

// What the view asks of its frame.
class IScopeFrame {
 public:
  virtual ~IScopeFrame() = default;
  virtual void SetStateText(const CString& text) = 0;
  // Status panes 1 to 3: the cursor texts; a trace's pane colour.
  virtual void SetCursorPanes(const CString& trace1, const CString& trace2, const CString& horizontal) = 0;
  virtual void SetTracePaneColor(int trace) = 0;
  // The frame's part of the settings: its size, the bars; the size is applied only when
  // `resize` is set.
  virtual void CollectFrameSettings(oscilloscope::ScopeSettings& settings) const = 0;
  virtual void ApplyFrameSettings(const oscilloscope::ScopeSettings& settings, bool resize) = 0;
};

class COscilloscopeView : public CListenerFormView, public scope::ScopeEngineSink, public scope::IScopeCursorTexts {
 public:
  static constexpr UINT_PTR kRefillTimer = 1010;
  static constexpr UINT_PTR kSettingsTimer = 1011;
  // The display shows at most 25 pictures a second: the receive ring is drained once per
  // picture rather than at every tick of the main program. A drain takes up to 5000
  // packets, so the ring is still read at up to 125,000 packets a second.
  static constexpr std::chrono::milliseconds kDrainInterval{40};

  COscilloscopeView(unsigned instance, IScopeFrame& frame);
  ~COscilloscopeView() override;

  void OnInitialUpdate() override;

  // The frame's Pause and Play.
  void EnterHistory();
  void LeaveHistory();
  bool HistoryShown() const { return m_bHistoryShown; }
  bool FrequencyMode() const { return m_bFrequencyMode; }
  // A command of the frame's menu or tool bar: true when the view took it.
  bool OnViewCommand(UINT id);

  // Packets (the listener view's handlers).
  void ProcessPktGroup(const qzPKT_HEADER* packet) override;
  void ProcessPktChanInfo(const qzPKT_HEADER* packet) override;
  void ProcessPktGroupInfo(const qzPKT_HEADER* packet) override;

  // ScopeEngineSink
  void SetStateText(const char* text) override;
  void UpdateTimeBase() override;
  void SpectrumStepReady() override;
  // IScopeCursorTexts
  void GetCursorTexts(CPoint point, CString& horizontal, CString& trace1, CString& trace2) override;

  // Trace and channel selection.
  void SelectTraceChannel(int trace, uint32_t channel);
  void LookupTraceGroup(int trace, uint32_t channel);
  void FillChannelCombos();
  void SelectTraceColors(int index1, int index2);
  void SwitchTrace(int trace, bool on);
  void SetFrequencyMode(bool on);
  void SetMsPerDivision(float ms);
  void ShowHistoryAt(bool recentre, int columnsBack);
  void UpdateHistorySlider();

  // Settings: the view's whole set-up as one value, the profile (timer 1011 and the
  // frame's close) and .ocf files (File Open and Save).
  oscilloscope::ScopeSettings CollectSettings() const;
  void ApplySettings(const oscilloscope::ScopeSettings& settings, bool fromFile);
  void LoadSettings();
  void SaveSettings() const;
  void LoadSettingsFile();
  void SaveSettingsFile();
  // The profile's settings have been applied (half a second after start).
  bool SettingsLoaded() const { return m_bSettingsLoaded; }

  // State for the frame, the settings and tests.
  struct Trace {
    uint32_t channel = 0;
    uint32_t group = scope::kNoGroup;
    uint32_t position = scope::kNoPosition;
    uint32_t instrument = 1;
    int32_t displayRange = 0;
    bool shown = false;
    bool raw = false;
    bool timeInverted = false;
    bool freqInverted = false;
    COLORREF color = 0;
    float digitalPerUnit = 1.0f;
  };
  const Trace& TraceState(int trace) const { return m_traces[size_t(trace == 1)]; }
  float MsPerDivision() const { return m_fMsPerDiv; }
  float TicksPerPixel() const { return m_fTicksPerPixel; }
  int32_t HistoryOffset() const { return m_nHistoryOffset; }
  uint32_t FreqMin() const { return m_nFreqMin; }
  uint32_t FreqMax() const { return m_nFreqMax; }
  const scope::GroupTables& Groups() const { return m_groups; }
  const scope::ChannelScalings& Scalings() const { return m_scalings; }
  const std::array<int32_t, scope::kSpectrumBins>& Spectrum(int trace) const { return m_spectra[size_t(trace == 1)]; }
  long SpectraComputed() const { return m_nSpectra; }
  scope::COscilloscopeDisp& Display() { return m_display; }
  scope::ScopeEngine& Engine() { return m_engine; }
  oscilloscope::CHistorySlider& HistorySlider() { return m_historySlider; }
  CComboBox& ChannelCombo(int trace) { return trace == 1 ? m_channel2 : m_channel1; }

 protected:
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ShowStoredValues() override;

 private:
  static size_t Index(int trace) { return trace == 1 ? 1 : 0; }
  void BindControls();
  void LayOut(int cx, int cy);
  void RecordLayoutTemplate();
  oscilloscope::ScopeRect PlaceOf(const CWnd& control) const;
  static void MoveTo(CWnd& control, const oscilloscope::ScopeRect& place);
  void ApplyTraceSource(int trace);
  void SetupTraceRangeSlider(int trace);
  void WriteTraceDisplayRange(int trace, float value);
  void UpdateTraceControls(int trace);
  void UpdateVerticalLabels(int trace);
  void UpdateTimeLabels();
  void UpdateTraceDelayLimits();
  void ApplyScopeMarkers();
  void SetupScopeSlider();
  void ApplyTraceColor(int trace, int index);
  void ApplyInvert(int trace);
  void ShowModeControls();
  void ShowTriggerControls();
  void ChooseTriggerSource(int wanted);
  void OnTriggerMode(scope::TriggerMode mode);
  void ApplyTriggerSettings(scope::TriggerMode mode, int source, bool rising, float delay, int level);
  void OnCommand(UINT id, UINT code);
  void OnComboChange(int trace);
  void OnSliderValue(UINT id, float value, bool typed);
  void OnMarkerMoved(int marker, int position);
  void OnDelaySliderMoved();
  void ShowTriggerLevel();
  void OpenChannelSettings(int trace);
  void ProcessChannelReport(int trace, const qzPKT_HEADER& packet);
  bool IsAnalogIn(uint32_t channel) const;
  int Columns() const;
  float RangeValue(int trace) const;
  void DrawStoredSpectra();

  unsigned m_nInstance;
  IScopeFrame& m_frame;
  scope::COscilloscopeDisp m_display;
  oscilloscope::ScopeLayoutTemplate m_layoutTemplate;
  scope::ScopeEngine m_engine;
  std::array<Trace, 2> m_traces;
  scope::GroupTables m_groups;
  scope::ChannelScalings m_scalings;
  float m_fMsPerDiv = 1000.0f;
  float m_fTicksPerPixel = 600.0f;
  float m_fTicksPerStep = 1200.0f;
  bool m_bFrequencyMode = false;
  bool m_bHistoryShown = false;
  int32_t m_nHistoryOffset = 0;
  int32_t m_nHistoryCentre = 0;
  uint32_t m_nFreqMin = 0;
  uint32_t m_nFreqMax = 15000;
  int m_nTriggerSource = 0;
  std::array<std::array<int32_t, scope::kSpectrumBins>, 2> m_spectra{};
  long m_nSpectra = 0;
  bool m_bInitialised = false;
  bool m_bSettingsLoaded = false;

  CComboBox m_channel1, m_channel2;
  oscilloscope::CColorComboEx m_color1, m_color2;
  oscilloscope::CNonLinearSlider m_msPerDiv, m_range1, m_range2, m_freqRange1, m_freqRange2;
  oscilloscope::CDelaySlider m_delaySlider;
  oscilloscope::CHistorySlider m_historySlider;
  oscilloscope::CFreqSlider m_freqSlider;
  oscilloscope::CNumEdit m_traceDelay, m_triggerLevel, m_triggerDelay;
  oscilloscope::COnOffButton m_modeOff, m_modeAuto, m_modeNormal, m_modeSingle, m_source1, m_source2, m_rising,
      m_falling;
  CScopeSlider m_scopeSlider;
  std::array<std::array<CColorDisplay, 6>, 2> m_traceLabels;
  std::array<CColorDisplay, 6> m_timeLabels;
};
