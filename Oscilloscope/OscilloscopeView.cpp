/*
 * Runs the oscilloscope form: it lays out the controls and turns window messages and instrument
 * packets into calls on the engine and the display. OnInitialUpdate binds the controls before
 * anything else touches them, then computes the layout, picks channels and sets the starting modes
 * and markers. After that WindowProc passes slider messages and commands to handlers, which change
 * the engine or display first and then refresh the labels, markers and edits from the result.
 * Group packets go straight to the engine. The flags m_bFrequencyMode and m_bHistoryShown are
 * shared state that decides which handlers act and what they redraw.
 */
#include "Oscilloscope/OscilloscopeView.h"

#include "Optiform/Optiform.h"
#include "Oscilloscope/OscilloscopeResource.h"
#include "Oscilloscope/controls/ControlMessages.h"
#include "Oscilloscope/controls/NumberText.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzInstance.h"
#include "instlib/qzGetters.h"
#include "platform/ui/ReplaceControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using oscilloscope::kDelaySliderMessage;
using oscilloscope::kFreqSliderMessage;
using oscilloscope::kHistorySliderMessage;
using oscilloscope::kNonLinearSliderMessage;
using oscilloscope::kUserChangeFlag;

namespace {

// A failed query or a null table falls back to the default colours, so the display can be given a
// table even when the instrument supplies none.
const COLORREF* DisplayColors(unsigned instance) {
  const qzCOLORTABLE* table = nullptr;
  if (qzGetColorTable(&table, instance) == qzRESULT_OK && table) return table->colors;
  return qzDefaultColorTable.colors;
}

}  // namespace

COscilloscopeView::COscilloscopeView(unsigned instance, IScopeFrame& frame)
    : CListenerFormView(kOscilloscopeForm), m_nInstance(instance), m_frame(frame), m_engine(m_display, *this) {
  // These channels hold until OnInitialUpdate selects from the lists, and they remain if the lists
  // come up empty.
  m_traces[0].channel = 1;
  m_traces[1].channel = 2;
  m_monitor.SetReportInterval(kDrainInterval);
  Optiform::Initialize(instance);
}

// OnDestroy stops the monitor too; this call covers a view whose window was never created.
// StopMonitor therefore has to bear being called twice.
COscilloscopeView::~COscilloscopeView() { StopMonitor(); }

// ---- start-up ----

void COscilloscopeView::BindControls() {
  m_display.SetColorTable(DisplayColors(m_nInstance));
  m_display.SetCursorTexts(this);
  ReplaceWindowControl(*this, m_display, IDC_DISPLAY);
  m_channel1.SubclassDlgItem(IDC_CHANNEL1, this);
  m_channel2.SubclassDlgItem(IDC_CHANNEL2, this);
  m_color1.SubclassDlgItem(IDC_COLOR1, this);
  m_color2.SubclassDlgItem(IDC_COLOR2, this);
  m_msPerDiv.SubclassDlgItem(IDC_MS_PER_DIV, this);
  m_range1.SubclassDlgItem(IDC_RANGE1, this);
  m_range2.SubclassDlgItem(IDC_RANGE2, this);
  m_freqRange1.SubclassDlgItem(IDC_FREQ_RANGE1, this);
  m_freqRange2.SubclassDlgItem(IDC_FREQ_RANGE2, this);
  m_delaySlider.SubclassDlgItem(IDC_DELAY_SLIDER, this);
  m_historySlider.SubclassDlgItem(IDC_HISTORY_SLIDER, this);
  m_freqSlider.SubclassDlgItem(IDC_FREQ_SLIDER, this);
  m_traceDelay.SubclassDlgItem(IDC_TRACE_DELAY, this);
  m_triggerLevel.SubclassDlgItem(IDC_TRIGGER_LEVEL, this);
  m_triggerDelay.SubclassDlgItem(IDC_TRIGGER_DELAY, this);
  m_modeOff.SubclassDlgItem(IDC_MODE_OFF, this);
  m_modeAuto.SubclassDlgItem(IDC_MODE_AUTO, this);
  m_modeNormal.SubclassDlgItem(IDC_MODE_NORMAL, this);
  m_modeSingle.SubclassDlgItem(IDC_MODE_SINGLE, this);
  m_source1.SubclassDlgItem(IDC_SOURCE1, this);
  m_source2.SubclassDlgItem(IDC_SOURCE2, this);
  m_rising.SubclassDlgItem(IDC_RISING, this);
  m_falling.SubclassDlgItem(IDC_FALLING, this);
  m_scopeSlider.SubclassDlgItem(IDC_SCOPE_SLIDER, this);
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 6; ++k) m_traceLabels[size_t(t)][size_t(k)].SubclassDlgItem(UINT(kTraceLabels[t][k]), this);
  for (int k = 0; k < 6; ++k) {
    m_timeLabels[size_t(k)].SubclassDlgItem(UINT(kTimeLabels[k]), this);
    m_timeLabels[size_t(k)].SetTextColor(0xC8C8C8);
  }
  // Has to come after the controls are bound, since it reads their places through the members, and
  // before the first LayOut, which moves them away from where the template put them.
  RecordLayoutTemplate();
  const char* texts[] = {"Off", "Auto", "Normal", "Single", "Trace 1", "Trace 2", "Rising", "Falling"};
  oscilloscope::COnOffButton* buttons[] = {&m_modeOff, &m_modeAuto, &m_modeNormal, &m_modeSingle,
                                           &m_source1, &m_source2,  &m_rising,     &m_falling};
  for (size_t i = 0; i < std::size(buttons); ++i) buttons[i]->SetText(texts[i]);
}

void COscilloscopeView::OnInitialUpdate() {
  CListenerFormView::OnInitialUpdate();
  BindControls();
  for (auto* slider : {&m_range1, &m_range2}) {
    // These limits and values are provisional: SelectTraceChannel sets the range sliders again
    // from the chosen channel's own scaling.
    slider->SetLimits(float(m_scalings.feAnaMax), 1.0f);
    slider->SetValues(90.0f, float(m_scalings.feAnaMax), 1.0f);
    slider->m_strLabel = "Range in uV/Div";
  }
  for (auto* slider : {&m_freqRange1, &m_freqRange2}) {
    slider->SetLimits(40.0f, 0.16f);
    slider->SetValues(7.0f, 40.0f, 0.16f);
    slider->m_strLabel = "Range in dB/Div";
  }
  scope::LoadChannelScalings(m_scalings, m_nInstance);
  // Groups 1 to 7 each get their tick weight; group 0 stands for no group and is left out. If the
  // tables fail to load, no weights are set here.
  if (scope::LoadGroupTables(m_groups, m_nInstance))
    for (int g = 1; g < 8; ++g) m_engine.SetGroupTickWeight(g, int(m_groups.tickWeight[size_t(g)]));
  m_historySlider.ShowWindow(SW_HIDE);

  CRect client;
  GetClientRect(&client);
  LayOut(client.Width(), client.Height());

  FillChannelCombos();
  if (m_channel1.GetCount() > 0) {
    m_channel1.SetCurSel(0);
    // The second trace takes the second channel, or the first one again when the list holds only
    // one: min(1, 1 - 1) is 0.
    m_channel2.SetCurSel(std::min(1, m_channel2.GetCount() - 1));
    SelectTraceChannel(0, uint32_t(m_channel1.GetItemData(m_channel1.GetCurSel())));
    SelectTraceChannel(1, uint32_t(m_channel2.GetItemData(m_channel2.GetCurSel())));
    m_engine.RequestClear();
  }
  m_msPerDiv.SetLimits(1000.0f, 0.1f);
  m_msPerDiv.SetValues(1000.0f, 1000.0f, 0.1f);
  CheckDlgButton(IDC_TIME, BST_CHECKED);
  // Checking a box in code sends no click, so SwitchTrace is called for both traces below. The
  // boxes have to be set first, because LookupTraceGroup and UpdateTraceControls read them.
  CheckDlgButton(IDC_TRACE1, BST_CHECKED);
  CheckDlgButton(IDC_TRACE2, BST_UNCHECKED);
  SetFrequencyMode(false);
  SwitchTrace(0, true);
  SwitchTrace(1, false);
  m_nTriggerSource = 0;
  OnTriggerMode(scope::TriggerMode::Off);
  m_engine.SetTriggerEdge(true);
  // Five divisions at the 1000 ms per division given to the slider above, which is half of the ten
  // divisions that the delay slider spans.
  m_engine.SetTriggerDelay(-5000.0f);
  m_display.SetTriggerLevel(50);
  m_traceDelay.SetWindowText("0");
  SelectTraceColors(9, 12);
  m_freqSlider.SetValues(15000, 0);
  m_nFreqMax = 15000;
  m_nFreqMin = 0;
  m_engine.RequestClear();
  m_engine.StartHoldoff();
  SetupScopeSlider();
  // Until this is set LayOut leaves the scope markers alone, because the slider gets its range and
  // marker places only in SetupScopeSlider just above.
  m_bInitialised = true;
  LeaveHistory();
  m_frame.SetStateText("Online");
  // The settings are loaded once, half a second later, on top of the starting values set here.
  SetTimer(kSettingsTimer, 500);
}

void COscilloscopeView::OnDestroy() {
  StopMonitor();
  CListenerFormView::OnDestroy();
}

void COscilloscopeView::OnTimer(UINT_PTR id) {
  // Each timer is stopped on its first tick, so both work as one-shot delays.
  KillTimer(id);
  if (id == kSettingsTimer) return LoadSettings();
  if (id != kRefillTimer) return;
  // The refill clears both selections, so the channels are noted first and looked for again in the
  // new lists. Selecting in code sends no CBN_SELCHANGE, so a trace that is running is not set up
  // afresh.
  const uint32_t first = m_traces[0].channel, second = m_traces[1].channel;
  FillChannelCombos();
  for (int t = 0; t < 2; ++t) {
    CComboBox& combo = ChannelCombo(t);
    const uint32_t wanted = t == 0 ? first : second;
    // A channel that has left the list leaves the combo without a selection, while the trace keeps
    // its channel number; SwitchTrace then falls back on that number.
    for (int i = 0; i < combo.GetCount(); ++i)
      if (combo.GetItemData(i) == wanted) combo.SetCurSel(i);
    m_traces[Index(t)].channel = wanted;
  }
}

// ---- layout ----

CRect ChildRect(const CWnd& parent, const CWnd& child) {
  CRect r;
  // The window rectangle is in screen coordinates. Both corners are turned into the parent's
  // client coordinates, which is what MoveWindow expects for a child.
  child.GetWindowRect(&r);
  CPoint topLeft(r.left, r.top), bottomRight(r.right, r.bottom);
  parent.ScreenToClient(&topLeft);
  parent.ScreenToClient(&bottomRight);
  return CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

oscilloscope::ScopeRect COscilloscopeView::PlaceOf(const CWnd& control) const {
  const CRect r = ChildRect(*this, control);
  return {r.left, r.top, r.right, r.bottom};
}

void COscilloscopeView::MoveTo(CWnd& control, const oscilloscope::ScopeRect& place) {
  control.MoveWindow(place.left, place.top, place.Width(), place.Height());
}

// The controls' places as the template put them, before any layout moves them.
void COscilloscopeView::RecordLayoutTemplate() {
  oscilloscope::ScopeLayoutTemplate& t = m_layoutTemplate;
  t.display = PlaceOf(m_display);
  t.frame = PlaceOf(*GetDlgItem(IDC_FRAME));
  t.scopeSlider = PlaceOf(m_scopeSlider);
  for (size_t k = 0; k < 6; ++k) {
    t.trace1Labels[k] = PlaceOf(m_traceLabels[0][k]);
    t.trace2Labels[k] = PlaceOf(m_traceLabels[1][k]);
    t.timeLabels[k] = PlaceOf(m_timeLabels[k]);
  }
  t.freqSlider = PlaceOf(m_freqSlider);
  t.historySlider = PlaceOf(m_historySlider);
  t.delaySlider = PlaceOf(m_delaySlider);
}

void COscilloscopeView::LayOut(int cx, int cy) {
  // Sizes can arrive before the controls are bound, and an empty client area has no layout to
  // compute.
  if (!m_display.IsWindow() || cx <= 0 || cy <= 0) return;
  m_engine.StartHoldoff();
  // Each layout is worked out from the template's places and not from the current ones, so
  // rounding does not build up over repeated resizes.
  const oscilloscope::ScopeLayout layout = oscilloscope::ComputeScopeLayout(m_layoutTemplate, cx, cy);
  MoveTo(m_display, layout.display);
  const int width = layout.display.Width(), height = layout.display.Height();
  if (m_display.Width() != width || m_display.Height() != height) m_display.Resize(width, height);
  // The ticks per pixel depend on the display's width, so the time base follows the resize above.
  if (!m_bFrequencyMode) UpdateTimeBase();
  MoveTo(*GetDlgItem(IDC_FRAME), layout.frame);
  // A hidden marker still places its trace's zero line, whose labels show while the trace
  // is checked: it keeps its share of the height through the resize, as a shown one does.
  const oscilloscope::ScopeRect oldPlace = PlaceOf(m_scopeSlider);
  MoveTo(m_scopeSlider, layout.scopeSlider);
  // The rows a marker can take are the slider's height less its width less 1. At 20 wide, a height
  // of 421 gives a span of 400 and 821 gives 800, so a hidden marker on row 100 moves to row 200.
  // The product is formed in 64 bits so that it cannot overflow.
  const int oldSpan = oldPlace.Height() - oldPlace.Width() - 1;
  const int newSpan = layout.scopeSlider.Height() - layout.scopeSlider.Width() - 1;
  if (oldSpan > 0 && newSpan > 0 && newSpan != oldSpan) {
    const auto keepShare = [&](int& row) { row = std::clamp(int(int64_t(row) * newSpan / oldSpan), 0, newSpan); };
    if (!m_scopeSlider.m_bShowMarker1) keepShare(m_scopeSlider.m_nMarker1Row);
    if (!m_scopeSlider.m_bShowMarker2) keepShare(m_scopeSlider.m_nMarker2Row);
  }
  for (size_t k = 0; k < 6; ++k) {
    MoveTo(m_traceLabels[0][k], layout.trace1Labels[k]);
    MoveTo(m_traceLabels[1][k], layout.trace2Labels[k]);
    MoveTo(m_timeLabels[k], layout.timeLabels[k]);
  }
  UpdateVerticalLabels(0);
  UpdateVerticalLabels(1);
  MoveTo(m_freqSlider, layout.freqSlider);
  MoveTo(m_historySlider, layout.historySlider);
  MoveTo(m_delaySlider, layout.delaySlider);
  if (m_bInitialised) {
    // The scope slider keeps its markers' shares of its height through the resize: the
    // zero lines follow them rather than going back to their start-up places.
    ApplyScopeMarkers();
    // Paused spectra are drawn again by the markers' reports; the time history only in
    // time mode.
    if (m_bHistoryShown && !m_bFrequencyMode) UpdateHistorySlider();
  }
  Invalidate();
  m_display.ClearTraces();
}

void COscilloscopeView::OnSize(UINT type, int cx, int cy) {
  CListenerFormView::OnSize(type, cx, cy);
  // A minimised window has no useful client size, so the last layout is kept for when it is
  // restored.
  if (type == SIZE_MINIMIZED) return;
  LayOut(cx, cy);
}

void COscilloscopeView::OnPaint() {
  CPaintDC dc(this);
  if (CWnd* frame = GetDlgItem(IDC_FRAME)) dc.FillSolidRect(ChildRect(*this, *frame), 0x000000);
}

// ---- time base and labels ----

int COscilloscopeView::Columns() const { return (m_display.Width() / 10) * 10; }

void COscilloscopeView::UpdateTimeBase() {
  // A time-base change still pending when frequency mode began waits for time mode.
  if (m_bFrequencyMode) return;
  const oscilloscope::ScopeTimeBase base = oscilloscope::ComputeTimeBase(m_fMsPerDiv, m_display.Width());
  m_fTicksPerPixel = base.ticksPerPixel;
  // The step is computed from the count the display returns, which need not be the one asked for,
  // so that drawing and acquisition use the same step. With 2 points returned and 30 ticks per
  // pixel a step is 60 ticks.
  const int points = m_display.SetPointsPerStep(float(base.pointsPerStep), FALSE);
  m_fTicksPerStep = float(points) * m_fTicksPerPixel;
  m_engine.Acquisition().SetStepTicks(m_fTicksPerStep);
  m_engine.SetMsPerDivision(m_fMsPerDiv);
  UpdateTimeLabels();
}

void COscilloscopeView::SetMsPerDivision(float ms) {
  // Written as a negated comparison so that a NaN is turned away along with zero and negative
  // values.
  if (m_bFrequencyMode || !(ms > 0.0f)) return;
  const float old = m_fMsPerDiv;
  m_fMsPerDiv = ms;
  // The edit's limits are widened or narrowed first, so that the scaled trace delay written below
  // meets limits that fit the new time base.
  UpdateTraceDelayLimits();
  // The trigger point keeps its place on the screen, and its edit says where it now is.
  const float triggerDelay = m_engine.TriggerDelay();
  if (triggerDelay != 0.0f) {
    const float scaled = oscilloscope::ScaleDelayToTimeBase(triggerDelay, old, ms);
    m_engine.SetTriggerDelay(scaled);
    m_triggerDelay.SetWindowText(oscilloscope::FormatTenths(scaled));
  }
  const float traceDelay = m_engine.Acquisition().TraceDelay();
  if (traceDelay != 0.0f) {
    const float scaled = oscilloscope::ScaleDelayToTimeBase(traceDelay, old, ms);
    m_engine.Acquisition().SetTraceDelay(scaled);
    CString text;
    text.Format("%4.1f", double(scaled));
    m_traceDelay.SetWindowText(text);
  }
  // Stored history is redrawn at once because no new samples will do it. Live traces are only
  // marked for a rescale, which the engine carries out.
  if (m_bHistoryShown) {
    UpdateTimeBase();
    UpdateHistorySlider();
  } else {
    m_engine.RequestRescale();
  }
}

// The delay between the traces may be typed up to five divisions either way.
void COscilloscopeView::UpdateTraceDelayLimits() { m_traceDelay.SetRange(5.0f * m_fMsPerDiv, -5.0f * m_fMsPerDiv); }

void COscilloscopeView::UpdateTimeLabels() {
  if (m_bFrequencyMode || !m_timeLabels[0].IsWindow()) return;
  const auto texts = m_bHistoryShown ? oscilloscope::HistoryTimeLabelTexts(m_fMsPerDiv, m_nHistoryOffset)
                                     : oscilloscope::LiveTimeLabelTexts(m_fMsPerDiv);
  for (size_t k = 0; k < 6; ++k) m_timeLabels[k].SetText(texts[k].c_str());
  if (!m_bHistoryShown) {
    // The range spans ten divisions, so 1000 ms per division gives 10000 down to 0. The delay is
    // set after the range because the slider places its marker within it.
    m_delaySlider.SetRange(10.0 * m_fMsPerDiv, 0.0);
    m_delaySlider.SetDelay(m_engine.TriggerDelay());
  }
}

float COscilloscopeView::RangeValue(int trace) const {
  const oscilloscope::CNonLinearSlider& slider =
      m_bFrequencyMode ? (trace == 1 ? m_freqRange2 : m_freqRange1) : (trace == 1 ? m_range2 : m_range1);
  float value = 0, upper = 0, lower = 0;
  slider.GetValues(value, upper, lower);
  return value;
}

// Sign, origin and scale are read from the display's trace, so this has to run after a change to
// the inversion, offset or range, not before.
void COscilloscopeView::UpdateVerticalLabels(int trace) {
  const scope::CChannelDispData& data = m_display.Trace(trace);
  const auto texts = oscilloscope::VerticalLabelTexts(RangeValue(trace), data.m_nSign, data.m_nOrigin, data.m_fPixelsPerUnit);
  // The labels run from the top down, the texts from the bottom up.
  for (size_t k = 0; k < 6; ++k) {
    CColorDisplay& label = m_traceLabels[Index(trace)][5 - k];
    if (label.IsWindow()) label.SetText(texts[k].c_str());
  }
}

// ---- scope slider ----

void COscilloscopeView::SetupScopeSlider() {
  const int h = m_display.Height();
  if (h <= 0) return;
  m_scopeSlider.SetRange(h, 0);
  const oscilloscope::ScopeMarkerPositions time = oscilloscope::StartupTimePositions(h);
  const oscilloscope::ScopeMarkerPositions frequency = oscilloscope::StartupFreqPositions(h);
  // The slider is given the places for both modes before one is chosen, so a mode switch has a set
  // of its own to use.
  m_scopeSlider.SetTimePositions(time[0], time[1], time[2]);
  m_scopeSlider.SetFrequencyPositions(frequency[0], frequency[1], frequency[2]);
  if (m_bFrequencyMode) m_scopeSlider.SetFrequencyMode();
  else m_scopeSlider.SetTimeMode();
  ApplyScopeMarkers();
}

void COscilloscopeView::ApplyScopeMarkers() {
  m_scopeSlider.ShowMarker1(m_traces[0].shown);
  m_scopeSlider.ShowMarker2(m_traces[1].shown);
  // Marker rows and trace offsets count in opposite directions, so the row is taken from the range
  // maximum: with a maximum of 400, row 100 gives an offset of 300.
  m_display.SetTraceOffset(0, m_scopeSlider.m_nRangeMax - m_scopeSlider.m_nMarker1Row);
  m_display.SetTraceOffset(1, m_scopeSlider.m_nRangeMax - m_scopeSlider.m_nMarker2Row);
  UpdateVerticalLabels(0);
  UpdateVerticalLabels(1);
}

void COscilloscopeView::OnMarkerMoved(int marker, int position) {
  if (marker == 1 || marker == 2) {
    // Markers 1 and 2 belong to traces 0 and 1. The position arrives as an offset already, so it
    // is not turned round as in ApplyScopeMarkers.
    m_display.SetTraceOffset(marker - 1, position);
    UpdateVerticalLabels(marker - 1);
    if (m_bHistoryShown) {
      if (m_bFrequencyMode) DrawStoredSpectra();
      else ShowHistoryAt(false, m_historySlider.GetPosition());
    }
    // The trigger level is placed relative to its trace's zero line, so its row has to be worked
    // out again once that line has moved.
    ShowTriggerLevel();
    return;
  }
  if (marker == 3) {
    scope::CChannelDispData& data = m_display.Trace(m_nTriggerSource);
    // The third marker reports a pixel, which only the source trace's scale can turn into a level.
    // The marker itself is not set again, since it already stands where it was dragged.
    m_display.SetTriggerLevel(data.PixelToLevel(position));
    m_engine.UpdateTriggerLevel();
    CString text;
    text.Format("%d", data.m_nLevel);
    m_triggerLevel.SetWindowText(text);
  }
}

// The trigger level after a change of it or of its trace's scale: the armed history, the
// scope slider's marker (on the same rows as the zero lines) and the level edit.
void COscilloscopeView::ShowTriggerLevel() {
  m_engine.UpdateTriggerLevel();
  const scope::CChannelDispData& data = m_display.Trace(m_nTriggerSource);
  m_scopeSlider.SetMarker3Pos(data.m_nLevelY);
  CString text;
  text.Format("%d", data.m_nLevel);
  m_triggerLevel.SetWindowText(text);
}

// The delay slider reports a drag of its marker, and each size change, after which it
// works in pixels until it is given the time base's range again.
void COscilloscopeView::OnDelaySliderMoved() {
  const double range = 10.0 * m_fMsPerDiv;
  // A maximum that differs from ten divisions marks a size change and not a drag. At 100 ms per
  // division the range is 1000; a slider that reports 600 gets its range and delay back, and its
  // pixel position is not taken for a new delay.
  if (m_delaySlider.Maximum() != range) {
    m_delaySlider.SetRange(range, 0.0);
    m_delaySlider.SetDelay(m_engine.TriggerDelay());
    return;
  }
  const float delay = float(m_delaySlider.GetDelay());
  m_engine.SetTriggerDelay(delay);
  CString text;
  text.Format("%4.1f", double(delay));
  m_triggerDelay.SetWindowText(text);
}

// ---- messages ----

LRESULT COscilloscopeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Lives until the function returns, so it spans the handling of the whole message, the base
  // class's part included.
  const UnsentRequestsOfMessage change;
  switch (message) {
    case CScopeSlider::kMarkerMessage:
      OnMarkerMoved(int(wParam), int(lParam));
      return 0;
    case kNonLinearSliderMessage:
      // wParam carries both the control's id and the user-change flag, so the flag is masked off
      // before the id is compared with anything.
      OnSliderValue(UINT(wParam & ~kUserChangeFlag), oscilloscope::DecodeSliderValue(lParam),
                    (wParam & kUserChangeFlag) != 0);
      TellUnsentRequests(message, wParam);
      return 0;
    case kHistorySliderMessage:
      if (m_bHistoryShown && !m_bFrequencyMode) ShowHistoryAt(wParam != 0, int(lParam));
      return 0;
    case kDelaySliderMessage:
      OnDelaySliderMoved();
      return 0;
    case kFreqSliderMessage:
      m_nFreqMax = uint32_t(wParam);
      m_nFreqMin = uint32_t(lParam);
      if (m_bHistoryShown && m_bFrequencyMode) DrawStoredSpectra();
      return 0;
    case WM_COMMAND:
      // Commands are handled here and still passed on to the base class, unlike the slider
      // messages, which end with return 0.
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      break;
    default:
      break;
  }
  return CListenerFormView::WindowProc(message, wParam, lParam);
}

void COscilloscopeView::OnSliderValue(UINT id, float value, bool typed) {
  const bool time = id == IDC_RANGE1 || id == IDC_RANGE2;
  const bool frequency = id == IDC_FREQ_RANGE1 || id == IDC_FREQ_RANGE2;
  if (id == IDC_MS_PER_DIV) return SetMsPerDivision(value);
  // Drops controls that are not range sliders, and range sliders of the mode not in use:
  // IDC_RANGE1 in frequency mode makes both sides of the last comparison true.
  if (!(time || frequency) || time == m_bFrequencyMode) return;
  const int trace = id == IDC_RANGE2 || id == IDC_FREQ_RANGE2 ? 1 : 0;
  // A time range is passed with the channel's digital units per mV or uV; a range in dB needs no
  // such conversion and goes with 1.
  m_display.SetTraceRange(trace, value, m_bFrequencyMode ? 1.0f : m_traces[Index(trace)].digitalPerUnit);
  UpdateVerticalLabels(trace);
  if (time) {
    ShowTriggerLevel();
    // Only a change made by the user is written to the instrument. Values set from its own reports
    // would otherwise be sent back to it.
    if (typed) WriteTraceDisplayRange(trace, value);
    if (m_bHistoryShown) ShowHistoryAt(false, m_historySlider.GetPosition());
  } else if (m_bHistoryShown) {
    DrawStoredSpectra();
  }
}

void COscilloscopeView::OnCommand(UINT id, UINT code) {
  // The comparison doubles as the trace number: false is trace 0 and true is trace 1. The same
  // form is used for the other paired controls below.
  if (code == CBN_SELCHANGE && (id == IDC_CHANNEL1 || id == IDC_CHANNEL2)) return OnComboChange(id == IDC_CHANNEL2);
  if (code == CBN_SELCHANGE && (id == IDC_COLOR1 || id == IDC_COLOR2)) {
    const int trace = id == IDC_COLOR2;
    return ApplyTraceColor(trace, (trace ? m_color2 : m_color1).GetCurSel());
  }
  if (code == EN_KILLFOCUS && id == IDC_TRIGGER_DELAY) {
    // Text that does not start with a number reads as 0. The slider is set as well, so that edit
    // and marker agree.
    const float delay = float(std::atof(m_triggerDelay.GetWindowText().c_str()));
    m_engine.SetTriggerDelay(delay);
    m_delaySlider.SetDelay(delay);
    return;
  }
  if (code == EN_KILLFOCUS && id == IDC_TRIGGER_LEVEL) {
    // A number of any size is held to the level a settings file may give, never wrapped.
    const long typed = std::strtol(m_triggerLevel.GetWindowText().c_str(), nullptr, 10);
    const int level = int(std::clamp<long>(typed, -oscilloscope::kTriggerLevelLimit, oscilloscope::kTriggerLevelLimit));
    m_display.SetTriggerLevel(level);
    ShowTriggerLevel();
    return;
  }
  if (code == EN_KILLFOCUS && id == IDC_TRACE_DELAY) {
    m_engine.Acquisition().SetTraceDelay(float(std::atof(m_traceDelay.GetWindowText().c_str())));
    m_display.ClearTraces();
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_TRACE1:
    case IDC_TRACE2:
      return SwitchTrace(id == IDC_TRACE2, IsDlgButtonChecked(int(id)) == BST_CHECKED);
    case IDC_RAW1:
    case IDC_RAW2: {
      const int trace = id == IDC_RAW2;
      m_traces[Index(trace)].raw = IsDlgButtonChecked(int(id)) == BST_CHECKED;
      // The raw flag decides which group the samples come from, so the same channel is selected
      // again to repeat the group lookup.
      return SelectTraceChannel(trace, m_traces[Index(trace)].channel);
    }
    case IDC_INVERT1:
    case IDC_INVERT2:
      return ApplyInvert(id == IDC_INVERT2);
    case IDC_SETTINGS1:
    case IDC_SETTINGS2:
      return OpenChannelSettings(id == IDC_SETTINGS2);
    case IDC_TIME:
    case IDC_FREQUENCY:
      return SetFrequencyMode(id == IDC_FREQUENCY);
    case IDC_MODE_OFF:
      return OnTriggerMode(scope::TriggerMode::Off);
    case IDC_MODE_AUTO:
      return OnTriggerMode(scope::TriggerMode::Auto);
    case IDC_MODE_NORMAL:
      return OnTriggerMode(scope::TriggerMode::Normal);
    case IDC_MODE_SINGLE:
      return OnTriggerMode(scope::TriggerMode::Single);
    case IDC_SOURCE1:
    case IDC_SOURCE2:
      return ChooseTriggerSource(id == IDC_SOURCE2);
    case IDC_RISING:
    case IDC_FALLING:
      // The engine takes one flag for the edge, true for rising, and the two buttons are then set
      // so that exactly one is lit.
      m_engine.SetTriggerEdge(id == IDC_RISING);
      m_rising.m_bOn = m_rising.m_bLit = id == IDC_RISING;
      m_falling.m_bOn = m_falling.m_bLit = id == IDC_FALLING;
      m_rising.Invalidate();
      m_falling.Invalidate();
      return;
    default:
      return;
  }
}

// ---- packets ----

void COscilloscopeView::ProcessPktGroup(const qzPKT_HEADER* packet) {
  if (!packet) return;
  // dlen counts 32-bit words after the header, so a dlen of 10 gives the engine the header size
  // plus 40 bytes.
  m_engine.ProcessPktGroup(packet, sizeof(qzPKT_HEADER) + size_t(packet->dlen) * 4);
}

void COscilloscopeView::ProcessPktGroupInfo(const qzPKT_HEADER* packet) {
  if (!packet || packet->type != qzTYPE_GROUPINFO_REPORT) return;
  // A group report can change the rate or the channels' places for either trace, so both are
  // looked up again whichever group it names.
  for (int t = 0; t < 2; ++t) LookupTraceGroup(t, m_traces[Index(t)].channel);
}

// ---- engine ----

void COscilloscopeView::SetStateText(const char* text) { m_frame.SetStateText(text); }

void COscilloscopeView::GetCursorTexts(CPoint point, CString& horizontal, CString& trace1, CString& trace2) {
  // The text for the cursor is worked out from a copy of the current state, so the calculation
  // does not depend on the view or its controls.
  oscilloscope::ScopeCursorInput input;
  input.frequencyMode = m_bFrequencyMode;
  input.historyShown = m_bHistoryShown;
  input.displayWidth = m_display.Width();
  input.displayHeight = m_display.Height();
  input.msPerDiv = m_fMsPerDiv;
  input.ticksPerPixel = m_fTicksPerPixel;
  input.historyOffsetTicks = m_nHistoryOffset;
  input.freqMin = int(m_nFreqMin);
  input.freqMax = int(m_nFreqMax);
  for (int t = 0; t < 2; ++t) {
    oscilloscope::ScopeCursorTrace& trace = input.traces[size_t(t)];
    const scope::CChannelDispData& data = m_display.Trace(t);
    const uint32_t channel = m_traces[Index(t)].channel;
    trace.shown = m_traces[Index(t)].shown;
    trace.origin = data.m_nOrigin;
    trace.pixelsPerUnit = data.m_fPixelsPerUnit;
    const uint32_t group = m_traces[Index(t)].group;
    // Half the group's sampling rate is the highest frequency its samples can show: a rate of
    // 30000 gives 15000. A group outside the table gives 0.
    trace.nyquistHz = group < m_groups.groupRate.size() ? m_groups.groupRate[group] / 2 : 0;
    // Front-end and analog input channels have units of their own; any other kind of channel gets
    // an empty unit.
    trace.unit = qzIsChanFrontEnd(channel, m_nInstance)   ? m_scalings.feUnit
                 : qzIsChanAnalogIn(channel, m_nInstance) ? m_scalings.aiUnit
                                                          : std::string();
  }
  const oscilloscope::ScopeCursorTexts texts = oscilloscope::CursorTexts(input, point.x, point.y);
  horizontal = texts.horizontal.c_str();
  trace1 = texts.trace[0].c_str();
  trace2 = texts.trace[1].c_str();
  // The same three texts go to the frame's panes, so these agree with what the display receives.
  m_frame.SetCursorPanes(trace1, trace2, horizontal);
}
