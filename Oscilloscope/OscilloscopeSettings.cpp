// The view's settings: collected into one value and applied from it, kept in the
// per-instance profile (read 500 ms after start, written when the frame closes) and in
// .ocf files that the operator opens and saves.

#include "Oscilloscope/OscilloscopeResource.h"
#include "Oscilloscope/OscilloscopeView.h"
#include "platform/ui/MessageBox.h"

#include <cstdlib>

namespace {

// The slider calls take the value, then the maximum, then the minimum. SetValues below keeps the
// same order, and swapping two arguments would still compile.
oscilloscope::ScopeSliderValues ValuesOf(const oscilloscope::CNonLinearSlider& slider) {
  oscilloscope::ScopeSliderValues values;
  slider.GetValues(values.value, values.maximum, values.minimum);
  return values;
}

void SetValues(oscilloscope::CNonLinearSlider& slider, const oscilloscope::ScopeSliderValues& values) {
  slider.SetValues(values.value, values.maximum, values.minimum);
}

// Turns slider rows into distances from m_nRangeMax: with a maximum of 400, row 100 is kept as
// 300. ApplySettings hands these distances back to the slider for both modes.
oscilloscope::ScopeMarkerPositions PositionsOf(const CScopeSlider& slider, const CScopeSlider::Positions& view) {
  return {slider.m_nRangeMax - view.rows[0], slider.m_nRangeMax - view.rows[1], slider.m_nRangeMax - view.rows[2]};
}

}  // namespace

// Reads the live controls, so the form's window must exist; CMainFrame checks that before it asks
// for a save. Ranges, marker positions and inversion are taken for both modes, whichever is on
// screen.
oscilloscope::ScopeSettings COscilloscopeView::CollectSettings() const {
  oscilloscope::ScopeSettings s;
  for (int t = 0; t < 2; ++t) {
    const Trace& tr = m_traces[Index(t)];
    s.traceEnabled[size_t(t)] = IsDlgButtonChecked(t == 0 ? IDC_TRACE1 : IDC_TRACE2) == BST_CHECKED;
    s.traceChannel[size_t(t)] = tr.channel;
    s.traceColor[size_t(t)] = tr.color;
    s.timeInverted[size_t(t)] = tr.timeInverted;
    s.freqInverted[size_t(t)] = tr.freqInverted;
  }
  s.timePositions = PositionsOf(m_scopeSlider, m_scopeSlider.m_time);
  s.freqPositions = PositionsOf(m_scopeSlider, m_scopeSlider.m_frequency);
  s.timeRange = {ValuesOf(m_range1), ValuesOf(m_range2)};
  s.freqRange = {ValuesOf(m_freqRange1), ValuesOf(m_freqRange2)};
  s.timeBase = ValuesOf(m_msPerDiv);
  // Kept as the text in the box, so it returns just as it was entered; ApplySettings turns it into
  // a number for the engine.
  s.traceDelayText = m_traceDelay.GetWindowText().c_str();
  s.displayMode = m_bFrequencyMode ? oscilloscope::kScopeFrequencyMode : oscilloscope::kScopeTimeMode;
  s.triggerMode = int(m_engine.Mode());
  s.triggerTrace = m_nTriggerSource;
  s.triggerDelay = m_engine.TriggerDelay();
  s.triggerRising = m_engine.TriggerRising();
  // One level is stored, that of the trace used as trigger source.
  s.triggerLevel = m_display.Trace(m_nTriggerSource).m_nLevel;
  s.freqMax = m_nFreqMax;
  s.freqMin = m_nFreqMin;
  s.toolTips = m_display.m_bToolTips == 1;
  m_frame.CollectFrameSettings(s);
  return s;
}

// The order counts: channels, ranges and inversion flags are set first and SetFrequencyMode comes
// near the end, because it refreshes the traces and check boxes from them.
void COscilloscopeView::ApplySettings(const oscilloscope::ScopeSettings& s, bool fromFile) {
  for (int t = 0; t < 2; ++t) {
    const bool on = s.traceEnabled[size_t(t)];
    CheckDlgButton(t == 0 ? IDC_TRACE1 : IDC_TRACE2, on ? BST_CHECKED : BST_UNCHECKED);
    SwitchTrace(t, on);
  }
  for (int t = 0; t < 2; ++t) {
    const uint32_t channel = s.traceChannel[size_t(t)];
    CComboBox& combo = ChannelCombo(t);
    // A saved channel of 0, or one that is not in the list, leaves the trace on its present
    // channel. Selecting an entry from code sends no change notice in Windows, hence the direct
    // call to OnComboChange.
    for (int i = 0; channel != 0 && i < combo.GetCount(); ++i)
      if (combo.GetItemData(i) == channel) {
        combo.SetCurSel(i);
        OnComboChange(t);
      }
  }
  // fromFile also decides about resizing: an opened file sets the frame's size, while the profile
  // read at start leaves the placement already restored.
  m_frame.ApplyFrameSettings(s, fromFile);
  m_scopeSlider.SetTimePositions(s.timePositions[0], s.timePositions[1], s.timePositions[2]);
  m_scopeSlider.SetFrequencyPositions(s.freqPositions[0], s.freqPositions[1], s.freqPositions[2]);
  for (int t = 0; t < 2; ++t) {
    m_traces[Index(t)].timeInverted = s.timeInverted[size_t(t)];
    m_traces[Index(t)].freqInverted = s.freqInverted[size_t(t)];
  }
  SelectTraceColors(m_color1.FindColor(s.traceColor[0]), m_color2.FindColor(s.traceColor[1]));
  SetValues(m_range1, s.timeRange[0]);
  SetValues(m_range2, s.timeRange[1]);
  m_traceDelay.SetWindowText(s.traceDelayText.c_str());
  // atof reads the leading number and gives 0 when there is none: "2.5 ms" becomes 2.5, and an
  // empty box means no delay.
  m_engine.Acquisition().SetTraceDelay(float(std::atof(s.traceDelayText.c_str())));
  SetValues(m_freqRange1, s.freqRange[0]);
  SetValues(m_freqRange2, s.freqRange[1]);
  SetValues(m_msPerDiv, s.timeBase);
  const bool wasFrequency = m_bFrequencyMode;
  m_bFrequencyMode = false;  // the time base applies now, whatever the mode to come
  SetMsPerDivision(s.timeBase.value);
  UpdateTimeBase();
  // The old mode is put back because ApplyTriggerSettings derives level tracking from it; the mode
  // to come is set by SetFrequencyMode below.
  m_bFrequencyMode = wasFrequency;
  ApplyTriggerSettings(scope::TriggerMode(s.triggerMode), s.triggerTrace, s.triggerRising, s.triggerDelay, s.triggerLevel);
  m_freqSlider.SetValues(int(s.freqMax), int(s.freqMin));
  m_nFreqMax = s.freqMax;
  m_nFreqMin = s.freqMin;
  SetFrequencyMode(s.displayMode == oscilloscope::kScopeFrequencyMode);
  // The display offers a toggle and no setter here, so it is called just when the states differ.
  if ((m_display.m_bToolTips == 1) != s.toolTips) m_display.ToggleToolTips();
}

// The source is chosen before the level is set, and the engine is told to update its level after
// that, so it works with the new pair.
void COscilloscopeView::ApplyTriggerSettings(scope::TriggerMode mode, int source, bool rising, float delay, int level) {
  m_engine.SetTriggerDelay(delay);
  ChooseTriggerSource(source);
  m_display.SetTriggerLevel(level);
  m_engine.UpdateTriggerLevel();
  OnTriggerMode(mode);
  // Replays a click on the slope button, so applied settings and the operator's choice go through
  // one handler.
  OnCommand(rising ? IDC_RISING : IDC_FALLING, BN_CLICKED);
  CString text;
  text.Format("%d", level);
  m_triggerLevel.SetWindowText(text);
  // The box shows one decimal, padded to four characters, while the engine keeps the delay as
  // given: 2.54 is shown as " 2.5".
  text.Format("%4.1f", double(delay));
  m_triggerDelay.SetWindowText(text);
  m_delaySlider.SetDelay(delay);
  for (int t = 0; t < 2; ++t) m_display.Trace(t).m_bLevelTracking = !m_bFrequencyMode;
}

void COscilloscopeView::LoadSettings() {
  // The record goes in filled with the present state, so a field that the profile loader does not
  // set keeps its present value.
  oscilloscope::ScopeSettings settings = CollectSettings();
  oscilloscope::LoadScopeProfile(m_nInstance, settings);
  ApplySettings(settings, false);
  m_bSettingsLoaded = true;
}

void COscilloscopeView::SaveSettings() const { oscilloscope::SaveScopeProfile(m_nInstance, CollectSettings()); }

void COscilloscopeView::LoadSettingsFile() {
  CFileDialog dialog(TRUE, oscilloscope::kOcfExtension, nullptr, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                     oscilloscope::kOcfFilter, this);
  if (dialog.DoModal() != IDOK) return;
  // A file that cannot be read says why and changes nothing.
  oscilloscope::ScopeSettings settings = CollectSettings();
  std::string error;
  if (!oscilloscope::LoadOcfFile(dialog.GetPathName().c_str(), settings, error)) {
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  ApplySettings(settings, true);
}

void COscilloscopeView::SaveSettingsFile() {
  CFileDialog dialog(FALSE, oscilloscope::kOcfExtension, nullptr, OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT,
                     oscilloscope::kOcfFilter, this);
  if (dialog.DoModal() != IDOK) return;
  std::string error;
  if (!oscilloscope::SaveOcfFile(oscilloscope::OcfSavePath(dialog.GetPathName().c_str()), CollectSettings(), error))
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// True means the command was taken and the frame must not handle it. That includes a cancelled
// dialog or a file that could not be read, since the operator has already been answered.
bool COscilloscopeView::OnViewCommand(UINT id) {
  if (id == ID_FILE_OPEN) LoadSettingsFile();
  else if (id == ID_FILE_SAVE) SaveSettingsFile();
  else return false;
  return true;
}
