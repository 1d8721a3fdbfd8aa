// The view's traces: the channel lists, a trace's channel, group and place in the group
// packets, its range slider, colour, inversion and controls, and the trigger controls.

#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/CDlgAnalogInManual.h"
#include "Oscilloscope/OscilloscopeResource.h"
#include "Oscilloscope/OscilloscopeView.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzSetters.h"

#include <algorithm>

namespace {

// These tables are indexed by Index(trace), so the two entries have to stay in the order of the
// traces.
constexpr int kTraceBox[2] = {IDC_TRACE1, IDC_TRACE2};
constexpr int kRawBox[2] = {IDC_RAW1, IDC_RAW2};
constexpr int kInvertBox[2] = {IDC_INVERT1, IDC_INVERT2};
constexpr int kSettingsButton[2] = {IDC_SETTINGS1, IDC_SETTINGS2};
constexpr int kColorCombo[2] = {IDC_COLOR1, IDC_COLOR2};
constexpr int kChannelCombo[2] = {IDC_CHANNEL1, IDC_CHANNEL2};
constexpr int kTimeRange[2] = {IDC_RANGE1, IDC_RANGE2};
constexpr int kFreqRange[2] = {IDC_FREQ_RANGE1, IDC_FREQ_RANGE2};

}  // namespace

bool COscilloscopeView::IsAnalogIn(uint32_t channel) const { return qzIsChanAnalogIn(channel, m_nInstance); }

// Both lists are filled in one pass, so they hold the same channels. ResetContent also drops the
// selection, so the caller has to select again, as OnInitialUpdate and the refill timer do.
void COscilloscopeView::FillChannelCombos() {
  m_channel1.ResetContent();
  m_channel2.ResetContent();
  for (const scope::ChannelEntry& entry : scope::ListTraceChannels(m_nInstance)) {
    for (CComboBox* combo : {&m_channel1, &m_channel2}) {
      const int item = combo->AddString(scope::ChannelListText(entry).c_str());
      combo->SetItemData(item, entry.channel);
    }
  }
}

// Hands the trace to the engine in the engine's terms: groups 1 to 7 pass as they are, any other
// value becomes 0, and kNoPosition becomes -1. LookupTraceGroup ends with this call so that the
// engine gets the fields it has just changed.
void COscilloscopeView::ApplyTraceSource(int trace) {
  const Trace& tr = m_traces[Index(trace)];
  scope::ScopeTraceSource source;
  source.shown = tr.shown;
  source.group = tr.group >= 1 && tr.group <= 7 ? uint16_t(tr.group) : 0;
  source.position = tr.position == scope::kNoPosition ? -1 : int32_t(tr.position);
  source.instrument = uint8_t(tr.instrument);
  m_engine.SetTraceSource(trace, source);
}

// The group depends on both the channel and the raw flag, so this has to run again after either
// changes. Rate, instrument and position are refreshed only while the trace's box is checked; the
// group is stored in either case.
void COscilloscopeView::LookupTraceGroup(int trace, uint32_t channel) {
  Trace& tr = m_traces[Index(trace)];
  const uint32_t group = scope::GetTraceGroup(channel, tr.raw, m_nInstance);
  if (IsDlgButtonChecked(kTraceBox[Index(trace)]) == BST_CHECKED) {
    const uint32_t rate = group < 8 ? m_groups.groupRate[group] : 0;
    m_engine.Acquisition().History(trace).SetRate(rate);
    const scope::TracePlace place = scope::LookupTracePlace(channel, group, m_nInstance);
    tr.instrument = place.instrument;
    tr.position = place.position;
  }
  tr.group = group;
  // With no group there are no packets to take samples from, so the trace is disabled even though
  // its box may stay checked. Nothing here turns it on again; that takes SwitchTrace.
  if (group == 0 || group == scope::kNoGroup) {
    tr.shown = false;
    m_engine.Acquisition().DisableTrace(trace);
  }
  ApplyTraceSource(trace);
}

// The slider starts at the channel's stored display maximum, turned from digital to analog units
// through its scaling, or at 90 if either query fails.
void COscilloscopeView::SetupTraceRangeSlider(int trace) {
  const Trace& tr = m_traces[Index(trace)];
  const bool analogIn = IsAnalogIn(tr.channel);
  const int32_t maximum = analogIn ? m_scalings.aiAnaMax : m_scalings.feAnaMax;
  oscilloscope::CNonLinearSlider& slider = trace == 1 ? m_range2 : m_range1;
  slider.m_strLabel = analogIn ? "Range in mV/Div" : "Range in uV/Div";
  // The top limit is held to 1 or more because std::clamp below needs a lower bound that does not
  // exceed the upper. With a maximum of 0 the limits are 1 to 1 and a value of 90 becomes 1.
  slider.SetLimits(float(std::max(1, maximum)), 1.0f);
  int32_t smpMin = 0, smpMax = 0, spk = 0, lnc = 0;
  qzSCALING scaling{};
  float value = 90.0f;
  if (qzGetAinpDisplay(tr.channel, &smpMin, &smpMax, &spk, &lnc, m_nInstance) == qzRESULT_OK &&
      qzGetAinpScaling(tr.channel, &scaling, m_nInstance) == qzRESULT_OK)
    value = float(scope::DigitalToAnalog(scaling, smpMax));
  float current = 0, upper = 0, lower = 0;
  slider.GetValues(current, upper, lower);
  slider.SetValues(std::clamp(value, 1.0f, float(std::max(1, maximum))), upper, lower);
}

// spk and lnc are read first and sent back as they were, because one call sets them together with
// the range. When either query fails nothing is sent and displayRange keeps its value.
void COscilloscopeView::WriteTraceDisplayRange(int trace, float value) {
  Trace& tr = m_traces[Index(trace)];
  qzSCALING scaling{};
  int32_t smpMin = 0, smpMax = 0, spk = 0, lnc = 0;
  if (qzGetAinpScaling(tr.channel, &scaling, m_nInstance) != qzRESULT_OK ||
      qzGetAinpDisplay(tr.channel, &smpMin, &smpMax, &spk, &lnc, m_nInstance) != qzRESULT_OK)
    return;
  // Stored before the send, so that when a report brings back the same smpdispmax,
  // ProcessChannelReport takes it as known and leaves the slider alone.
  tr.displayRange = scope::AnalogToDigital(scaling, value);
  qzSetAinpDisplayRange(tr.channel, tr.displayRange, spk, lnc, m_nInstance);
}

// The traces' ranges as the instrument holds them, after changes that did not go out.
void COscilloscopeView::ShowStoredValues() {
  for (int trace = 0; trace < 2; ++trace) {
    Trace& tr = m_traces[Index(trace)];
    int32_t smpMin = 0, smpMax = 0, spk = 0, lnc = 0;
    if (qzGetAinpDisplay(tr.channel, &smpMin, &smpMax, &spk, &lnc, m_nInstance) != qzRESULT_OK) continue;
    // Replaces the value WriteTraceDisplayRange stored for a request that did not go out, which
    // would otherwise make a later report of that value look already shown.
    tr.displayRange = smpMax;
    SetupTraceRangeSlider(trace);
  }
}

// The channel is stored first because SetupTraceRangeSlider reads it from the trace. The streams
// the channel has then decide the raw flag, the raw box and whether the trace can be shown.
void COscilloscopeView::SelectTraceChannel(int trace, uint32_t channel) {
  Trace& tr = m_traces[Index(trace)];
  tr.channel = channel;
  tr.digitalPerUnit = IsAnalogIn(channel) ? scope::DigitalPerUnit(m_scalings.aiDigMax, m_scalings.aiAnaMax)
                                          : scope::DigitalPerUnit(m_scalings.feDigMax, m_scalings.feAnaMax);
  SetupTraceRangeSlider(trace);
  LookupTraceGroup(trace, channel);
  const scope::ChannelStreams streams = scope::ReadChannelStreams(channel, m_nInstance);
  const bool checked = IsDlgButtonChecked(kTraceBox[Index(trace)]) == BST_CHECKED;
  CButton* raw = static_cast<CButton*>(GetDlgItem(kRawBox[Index(trace)]));
  if (streams.raw) {
    if (!streams.continuous) tr.raw = true;
    // SwitchTrace looks the group up again, which is needed because the raw flag may have changed
    // since the lookup above.
    if (checked) SwitchTrace(trace, true);
    raw->EnableWindow(TRUE);
    raw->SetCheck(tr.raw ? BST_CHECKED : BST_UNCHECKED);
  } else {
    tr.raw = false;
    // Without a raw stream the trace is shown only if the channel has continuous samples and the
    // box is checked. Otherwise it is switched off, while the box keeps its state.
    SwitchTrace(trace, streams.continuous && checked);
    raw->EnableWindow(FALSE);
    raw->SetCheck(BST_UNCHECKED);
  }
  ShowModeControls();
  m_engine.RequestClear();
}

void COscilloscopeView::OnComboChange(int trace) {
  m_engine.RequestClear();
  CComboBox& combo = ChannelCombo(trace);
  const int selected = combo.GetCurSel();
  if (selected < 0) return;
  const uint32_t channel = uint32_t(combo.GetItemData(selected));
  const Trace& tr = m_traces[Index(trace)];
  // Choosing the same channel again is skipped only while the trace has a group. Without one the
  // whole setup is tried again, so a channel that was given samples in the settings dialog can
  // start to show.
  if (channel == tr.channel && tr.group != 0 && tr.group != scope::kNoGroup) return;
  SelectTraceChannel(trace, channel);
}

// shown is set first because the trigger source, the markers and the trigger controls below are
// worked out from it. LookupTraceGroup follows them: it passes the state on to the engine and
// clears shown again if the channel has no group.
void COscilloscopeView::SwitchTrace(int trace, bool on) {
  Trace& tr = m_traces[Index(trace)];
  tr.shown = on;
  if (on) {
    CString text;
    text.Format("%4.1f", double(m_engine.Acquisition().TraceDelay()));
    m_traceDelay.SetWindowText(text);
    UpdateTraceDelayLimits();
    m_engine.Acquisition().EnableTrace(trace);
  } else {
    m_engine.Acquisition().DisableTrace(trace);
    m_display.ClearTraces();
  }
  ChooseTriggerSource(m_nTriggerSource);
  if (m_scopeSlider.IsWindow() && m_display.Height() > 0) ApplyScopeMarkers();
  ShowTriggerControls();
  UpdateTraceControls(trace);
  CComboBox& combo = ChannelCombo(trace);
  const int selected = combo.GetCurSel();
  // The list's selection wins over tr.channel; the stored channel serves while nothing is
  // selected, as after a refill that no longer lists it.
  LookupTraceGroup(trace, selected >= 0 ? uint32_t(combo.GetItemData(selected)) : tr.channel);
  m_engine.RequestClear();
}

// The controls follow the check box and not shown, so a checked trace without samples keeps its
// channel list and settings button usable. While the history is shown they are disabled, the box
// included, but the range slider stays visible.
void COscilloscopeView::UpdateTraceControls(int trace) {
  const size_t i = Index(trace);
  const bool checked = IsDlgButtonChecked(kTraceBox[i]) == BST_CHECKED;
  const COLORREF color = checked ? m_traces[i].color : 0x000000;
  const BOOL enable = checked && !m_bHistoryShown;
  GetDlgItem(kTimeRange[i])->ShowWindow(checked && !m_bFrequencyMode ? SW_SHOW : SW_HIDE);
  GetDlgItem(kFreqRange[i])->ShowWindow(checked && m_bFrequencyMode ? SW_SHOW : SW_HIDE);
  for (int id : {kSettingsButton[i], kChannelCombo[i], kColorCombo[i], kInvertBox[i]}) GetDlgItem(id)->EnableWindow(enable);
  GetDlgItem(kTraceBox[i])->EnableWindow(!m_bHistoryShown);
  for (CColorDisplay& label : m_traceLabels[i]) label.SetTextColor(color);
  const bool delayShown = !m_bHistoryShown && !m_bFrequencyMode && m_traces[0].shown && m_traces[1].shown;
  for (int id : {IDC_TRACE_DELAY, IDC_TRACE_DELAY_CAPTION}) GetDlgItem(id)->ShowWindow(delayShown ? SW_SHOW : SW_HIDE);
}

void COscilloscopeView::SelectTraceColors(int index1, int index2) {
  for (int t = 0; t < 2; ++t) {
    oscilloscope::CColorComboEx& combo = t == 0 ? m_color1 : m_color2;
    // An index outside the table takes its first colour.
    int index = t == 0 ? index1 : index2;
    if (index < 0 || index >= combo.ColorCount()) index = 0;
    combo.SetCurSel(index);
    ApplyTraceColor(t, index);
  }
}

void COscilloscopeView::ApplyTraceColor(int trace, int index) {
  oscilloscope::CColorComboEx& combo = trace == 1 ? m_color2 : m_color1;
  if (combo.ColorCount() == 0) return;
  if (index < 0 || index >= combo.ColorCount()) index = 0;
  const COLORREF color = combo.ColorAt(index);
  m_traces[Index(trace)].color = color;
  if (trace == 0) m_scopeSlider.SetMarker1Color(color);
  else m_scopeSlider.SetMarker2Color(color);
  m_display.SetTraceColor(trace, color);
  (trace == 1 ? m_source2 : m_source1).m_faceColor = color;
  if (trace == m_nTriggerSource) m_delaySlider.m_markerColor = color;
  UpdateTraceControls(trace);
  m_frame.SetTracePaneColor(trace);
}

void COscilloscopeView::ApplyInvert(int trace) {
  const bool inverted = IsDlgButtonChecked(kInvertBox[Index(trace)]) == BST_CHECKED;
  Trace& tr = m_traces[Index(trace)];
  (m_bFrequencyMode ? tr.freqInverted : tr.timeInverted) = inverted;
  m_display.SetTraceInverted(trace, inverted);
  UpdateVerticalLabels(trace);
  if (!m_bFrequencyMode) ShowTriggerLevel();
}

// "Research" in CartType picks the manual dialog whatever AnainUI says. Otherwise AnainUI decides:
// "AcqGroup" opens the automatic dialog, any other text the manual one. Without an application
// object the defaults lead to the automatic dialog.
void COscilloscopeView::OpenChannelSettings(int trace) {
  const COvoApp* app = GetOvoApp();
  CString cart = "Meridane", anainUi = "AcqGroup";
  if (app) app->GetGlobalProfileString(cart, "", "CartType", "Meridane");
  const bool research = cart.CompareNoCase("Research") == 0;
  if (!research && app) app->GetGlobalProfileString(anainUi, "", "AnainUI", "AcqGroup");
  const int channel = int(m_traces[Index(trace)].channel);
  if (!research && anainUi.CompareNoCase("AcqGroup") == 0) {
    CDlgAnalogInAuto dialog(this, int(m_nInstance), channel);
    dialog.DoModal();
  } else {
    CDlgAnalogInManual dialog(this, int(m_nInstance), channel);
    dialog.DoModal();
  }
  OnComboChange(trace);
}

void COscilloscopeView::ProcessPktChanInfo(const qzPKT_HEADER* packet) {
  if (!packet) return;
  if (packet->type == qzTYPE_CHANINFO_LABEL_REPORT) {
    // Setting a running timer again restarts it, so a burst of reports leads to one refill, 500 ms
    // after the last of them.
    SetTimer(kRefillTimer, 500);
    return;
  }
  // Whether a channel has samples shows in the lists.
  if (packet->type == qzTYPE_CHANINFO_REPORT || packet->type == qzTYPE_CHANINFO_AINP_REPORT ||
      packet->type == qzTYPE_CHANINFO_SAMPLING_REPORT)
    SetTimer(kRefillTimer, 500);
  // Only reports long enough to hold every field read below.
  if (size_t(packet->dlen) * 4 + sizeof(qzPKT_HEADER) < offsetof(qzPKT_CHANINFO, smpdispmax) + sizeof(int32_t)) return;
  const auto* report = reinterpret_cast<const qzPKT_CHANINFO*>(packet);
  // The packet's instrument number is raised by one for qzGetSystemChan: instrument 0 goes in as
  // 1.
  const uint32_t channel = qzGetSystemChan(uint32_t(packet->instrument) + 1, report->chan);
  for (int t = 0; t < 2; ++t)
    if (m_traces[Index(t)].channel == channel) ProcessChannelReport(t, *packet);
}

void COscilloscopeView::ProcessChannelReport(int trace, const qzPKT_HEADER& packet) {
  const auto& report = reinterpret_cast<const qzPKT_CHANINFO&>(packet);
  Trace& tr = m_traces[Index(trace)];
  if (packet.type == qzTYPE_CHANINFO_AINP_REPORT || packet.type == qzTYPE_CHANINFO_SAMPLING_REPORT) {
    m_display.ClearTraces();
    if (IsDlgButtonChecked(kTraceBox[Index(trace)]) == BST_CHECKED) SwitchTrace(trace, true);
    // A sampling change can shift the places of other channels in the group packets, so both
    // traces are looked up, not just the one reported.
    for (int t = 0; t < 2; ++t) LookupTraceGroup(t, m_traces[Index(t)].channel);
    ApplyScopeMarkers();
    UpdateTraceControls(trace);
    SelectTraceChannel(trace, tr.channel);
  } else if (packet.type == qzTYPE_CHANINFO_SCALING_REPORT || packet.type == qzTYPE_CHANINFO_DISPLAY_REPORT) {
    if (report.smpdispmax == tr.displayRange) return;
    oscilloscope::CNonLinearSlider& slider = trace == 1 ? m_range2 : m_range1;
    float value = 0, upper = 0, lower = 0;
    slider.GetValues(value, upper, lower);
    slider.SetValues(float(scope::DigitalToAnalog(report.scalin, report.smpdispmax)), upper, lower);
  }
}

// ---- trigger controls ----

void COscilloscopeView::ChooseTriggerSource(int wanted) {
  // Tries the wanted trace, then the other: with 1 wanted and only trace 0 shown, 1 - 1 gives 0.
  // With neither shown the trigger goes off and the old source number is kept.
  int source = wanted;
  if (!m_traces[Index(source)].shown) source = 1 - source;
  if (!m_traces[Index(source)].shown) {
    if (m_engine.Mode() != scope::TriggerMode::Off) OnTriggerMode(scope::TriggerMode::Off);
    return;
  }
  m_nTriggerSource = source;
  m_engine.SetTriggerSource(source);
  m_scopeSlider.SetMarker3Tie(source);
  m_source1.m_bOn = m_source1.m_bLit = source == 0;
  m_source2.m_bOn = m_source2.m_bLit = source == 1;
  m_source1.Invalidate();
  m_source2.Invalidate();
  m_delaySlider.m_markerColor = m_traces[Index(source)].color;
}

void COscilloscopeView::OnTriggerMode(scope::TriggerMode mode) {
  // Pressing Single while it is already the mode arms it again instead of setting the mode a
  // second time.
  if (mode == scope::TriggerMode::Single && m_engine.Mode() == mode) {
    m_engine.RearmSingle();
  } else {
    m_engine.SetTriggerMode(mode);
  }
  const bool on = mode != scope::TriggerMode::Off;
  m_scopeSlider.ShowMarker3(on && !m_bFrequencyMode);
  m_delaySlider.ShowWindow(on && !m_bFrequencyMode ? SW_SHOW : SW_HIDE);
  m_modeSingle.SetText(mode == scope::TriggerMode::Single ? "Single/Run" : "Single");
  // Each button stands at the numeric value of its mode, since the loop compares i with int(mode).
  // A change to the enumerators' order has to be made here too.
  oscilloscope::COnOffButton* buttons[] = {&m_modeOff, &m_modeAuto, &m_modeNormal, &m_modeSingle};
  for (int i = 0; i < 4; ++i) {
    buttons[i]->m_bLit = i == int(mode);
    buttons[i]->m_bOn = i == int(mode) && mode != scope::TriggerMode::Single;
    buttons[i]->m_bDimmed = i != int(mode);
    buttons[i]->Invalidate();
  }
  if (on) ShowTriggerLevel();
}

void COscilloscopeView::ShowTriggerControls() {
  const bool anyShown = m_traces[0].shown || m_traces[1].shown;
  const int show = !m_bFrequencyMode && !m_bHistoryShown && anyShown ? SW_SHOW : SW_HIDE;
  for (int id : {IDC_TRIGGER_GROUP, IDC_MODE_OFF, IDC_MODE_AUTO, IDC_MODE_NORMAL, IDC_MODE_SINGLE, IDC_RISING, IDC_FALLING,
                 IDC_SOURCE_CAPTION, IDC_SLOPE_CAPTION, IDC_LEVEL_CAPTION, IDC_TRIGGER_LEVEL, IDC_DELAY_CAPTION,
                 IDC_TRIGGER_DELAY})
    GetDlgItem(id)->ShowWindow(show);
  GetDlgItem(IDC_SOURCE1)->ShowWindow(show == SW_SHOW && m_traces[0].shown ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_SOURCE2)->ShowWindow(show == SW_SHOW && m_traces[1].shown ? SW_SHOW : SW_HIDE);
  m_delaySlider.ShowWindow(show == SW_SHOW && m_engine.Mode() != scope::TriggerMode::Off ? SW_SHOW : SW_HIDE);
  // The unit follows the channel of the source trace: mV for an analog input, uV otherwise.
  // SwitchTrace settles the source before it calls here.
  GetDlgItem(IDC_LEVEL_CAPTION)
      ->SetWindowText(IsAnalogIn(m_traces[Index(m_nTriggerSource)].channel) ? "Trigger Level (mV)" : "Trigger Level (uV)");
}

void COscilloscopeView::ShowModeControls() {
  const bool anyShown = m_traces[0].shown || m_traces[1].shown;
  for (int t = 0; t < 2; ++t) UpdateTraceControls(t);
  m_freqSlider.ShowWindow(m_bFrequencyMode ? SW_SHOW : SW_HIDE);
  for (int id : {IDC_TIME, IDC_FREQUENCY, IDC_HORIZONTAL_GROUP}) GetDlgItem(id)->ShowWindow(anyShown ? SW_SHOW : SW_HIDE);
  m_msPerDiv.ShowWindow(anyShown && !m_bFrequencyMode ? SW_SHOW : SW_HIDE);
  for (CColorDisplay& label : m_timeLabels) label.ShowWindow(anyShown && !m_bFrequencyMode ? SW_SHOW : SW_HIDE);
  ShowTriggerControls();
}
