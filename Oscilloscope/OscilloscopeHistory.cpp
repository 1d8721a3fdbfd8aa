// The view's two other uses of the trace histories: the paused history view with its
// slider, and the spectrum of each trace in frequency mode.

#include "Oscilloscope/OscilloscopeResource.h"
#include "Oscilloscope/OscilloscopeView.h"
#include "instlib/qzChannels.h"

#include <algorithm>
#include <cmath>

// ---- modes ----

void COscilloscopeView::SetFrequencyMode(bool on) {
  // The flag changes first, so the helpers called further down already work for the new mode.
  m_bFrequencyMode = on;
  CheckDlgButton(IDC_TIME, on ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(IDC_FREQUENCY, on ? BST_CHECKED : BST_UNCHECKED);
  m_engine.SetFrequencyMode(on);
  m_display.ClearTraces();
  if (on) {
    m_display.SetTriggerLine(FALSE, 0);
    m_display.SetTriggerFlags(FALSE);
    m_display.RequestEndOfSweep();
    m_display.Trace(0).m_bLevelTracking = m_display.Trace(1).m_bLevelTracking = FALSE;
  }
  for (int t = 0; t < 2; ++t) {
    Trace& tr = m_traces[Index(t)];
    // Spectra take a factor of 1 instead of digitalPerUnit, because SpectrumStepReady already
    // passes a divisor for each trace when they are computed.
    m_display.SetTraceRange(t, RangeValue(t), on ? 1.0f : tr.digitalPerUnit);
    // Inversion is remembered separately for the two modes, so the check box has to be reloaded
    // with the flag of the mode being entered.
    const bool inverted = on ? tr.freqInverted : tr.timeInverted;
    CheckDlgButton(t == 0 ? IDC_INVERT1 : IDC_INVERT2, inverted ? BST_CHECKED : BST_UNCHECKED);
    m_display.SetTraceInverted(t, inverted);
    UpdateVerticalLabels(t);
  }
  if (m_scopeSlider.IsWindow() && m_display.Height() > 0) {
    if (on) m_scopeSlider.SetFrequencyMode();
    else m_scopeSlider.SetTimeMode();
    ApplyScopeMarkers();
  }
  if (on) {
    // In frequency mode one step fills the whole width: a display 800 pixels wide gets 800 points
    // per step, and the acquisition step is kPowerBins ticks long.
    m_display.SetPointsPerStep(float(m_display.Width()), FALSE);
    m_engine.Acquisition().SetStepTicks(float(scope::kPowerBins));
  } else {
    // Brings back the trigger flags that entering frequency mode cleared, unless triggering is
    // off.
    m_display.SetTriggerFlags(m_engine.Mode() != scope::TriggerMode::Off);
    UpdateTimeBase();
  }
  m_display.SetStartColumn(0);
  for (int t = 0; t < 2; ++t) {
    m_display.Trace(t).ResetPosition();
    m_display.Trace(t).m_bLevelTracking = !on;
  }
  ShowModeControls();
  m_scopeSlider.ShowMarker3(!on && m_engine.Mode() != scope::TriggerMode::Off);
  m_engine.RequestClear();
}

// ---- history view ----

void COscilloscopeView::EnterHistory() {
  m_bHistoryShown = true;
  m_engine.SetHistoryShown(true);
  m_frame.SetStateText("History");
  if (!m_bFrequencyMode) {
    m_nHistoryOffset = 0;
    // The centre is counted in ticks back from the newest sample: 1000 columns at 2 ticks each
    // give 1000, the middle of the newest screen.
    m_nHistoryCentre = int32_t(float(Columns()) * m_fTicksPerPixel / 2.0f);
    UpdateHistorySlider();
  }
  // The mode cannot be switched while history is shown; LeaveHistory enables both buttons again.
  GetDlgItem(IDC_TIME)->EnableWindow(FALSE);
  GetDlgItem(IDC_FREQUENCY)->EnableWindow(FALSE);
  for (int t = 0; t < 2; ++t) UpdateTraceControls(t);
  UpdateTimeLabels();
  ShowTriggerControls();
}

void COscilloscopeView::LeaveHistory() {
  m_engine.RequestClear();
  m_bHistoryShown = false;
  m_engine.SetHistoryShown(false);
  m_display.SetTriggerFlags(!m_bFrequencyMode && m_engine.Mode() != scope::TriggerMode::Off);
  m_historySlider.ShowWindow(SW_HIDE);
  // ShowHistoryAt changed the step length, the points per step and possibly the start column, so
  // the live time base has to be set up anew.
  if (!m_bFrequencyMode) UpdateTimeBase();
  GetDlgItem(IDC_TIME)->EnableWindow(TRUE);
  GetDlgItem(IDC_FREQUENCY)->EnableWindow(TRUE);
  for (int t = 0; t < 2; ++t) UpdateTraceControls(t);
  ShowModeControls();
}

void COscilloscopeView::UpdateHistorySlider() {
  if (!m_historySlider.IsWindow()) return;
  const int columns = Columns();
  // The centre is passed in ticks, so it still names the same moment after the ticks per pixel
  // have changed.
  const oscilloscope::ScopeHistoryFit fit = oscilloscope::FitHistorySlider(m_engine.Acquisition().HistoryTicks(),
                                                                           m_fTicksPerPixel, columns, m_nHistoryCentre);
  // With no more history than a screen there is nothing to scroll: the slider hides and
  // the newest stretch is shown as it is.
  if (!fit.shown) {
    m_historySlider.ShowWindow(SW_HIDE);
    ShowHistoryAt(false, 0);
    return;
  }
  m_historySlider.ShowWindow(SW_SHOW);
  m_historySlider.SetParams(fit.total, columns, fit.back, fit.smallStep, fit.pageStep);
  // The thumb shows how much of the history one screen is.
  m_historySlider.SetThumbShare(columns, fit.total);
  m_historySlider.UpdateThumb(FALSE);
}

// columnsBack is the distance from the newest sample to the right edge of the screen, so 0 shows
// the newest stretch. With recentre false the remembered centre stays put, as UpdateHistorySlider
// needs when it falls back to the newest stretch.
void COscilloscopeView::ShowHistoryAt(bool recentre, int columnsBack) {
  const float t = m_fTicksPerPixel;
  const int columns = Columns();
  // Written as a negated comparison so that a NaN is rejected along with zero and negative values.
  if (columns <= 0 || !(t > 0.0f)) return;
  m_nHistoryOffset = int32_t(float(columnsBack) * t);
  if (recentre) m_nHistoryCentre = m_nHistoryOffset + int32_t(float(columns) * t / 2.0f);
  scope::CScopeAcquisition& acquisition = m_engine.Acquisition();
  const int64_t h = acquisition.HistoryTicks();
  const int screen = int(float(columns) * t);
  m_display.ClearTraces();
  int drawnColumns = 0;
  if (h > screen) {
    acquisition.SetStepTicks(float(screen));
    m_display.SetPointsPerStep(float(columns), TRUE);
    m_display.SetStartColumn(0);
    // Keeps the seek inside the history. With 10000 ticks held, a screen of 2000 and an offset of
    // 8000, the sum reaches the end, the offset becomes 7999 and the seek goes back 9999 ticks.
    if (int64_t(m_nHistoryOffset) + screen >= h) m_nHistoryOffset = int32_t(h - screen - 1);
    drawnColumns = acquisition.SeekBack(screen + m_nHistoryOffset) ? columns : 0;
  } else if (h > 0) {
    // A history shorter than the screen is drawn against the right edge: 500 columns, a screen of
    // 1000 ticks and 250 ticks of history give 125 columns starting at column 375. If the share
    // rounds down to 0 columns, nothing is drawn.
    const int c = int(int64_t(columns) * h / std::max(1, screen));
    m_display.SetStartColumn(columns - c);
    acquisition.SetStepTicks(float(h));
    m_display.SetPointsPerStep(float(std::max(c, 2)), TRUE);
    drawnColumns = acquisition.SeekBack(int(h)) ? c : 0;
  }
  // A failed seek leaves drawnColumns at 0, so the cleared screen is shown without traces.
  for (int trace = 0; trace < 2 && drawnColumns > 0; ++trace)
    if (m_traces[Index(trace)].shown && acquisition.Enabled(trace)) m_engine.DrawHistoryStretch(trace, drawnColumns);
  m_display.ShowScreen();
  UpdateTimeLabels();
}

// ---- spectra ----

void COscilloscopeView::SpectrumStepReady() {
  double divisor[2] = {1.0, 1.0};
  for (int t = 0; t < 2; ++t) {
    const uint32_t channel = m_traces[Index(t)].channel;
    // A channel that is neither front end nor analog input keeps 1 and 1, which leads to a divisor
    // of 1.
    int32_t dig = 1, ana = 1;
    if (qzIsChanFrontEnd(channel, m_nInstance)) {
      dig = m_scalings.feDigMax;
      ana = m_scalings.feAnaMax;
    } else if (qzIsChanAnalogIn(channel, m_nInstance)) {
      dig = m_scalings.aiDigMax;
      ana = m_scalings.aiAnaMax;
    }
    // Whole-number quotients, in 64 bits as every scaling quotient; one that comes out 0
    // (a maximum below the analog one) divides by 1.
    const int64_t quotient = ana != 0 ? int64_t(dig) / ana : 0;
    // The fraction is dropped before the conversion: 32767 over 5000 divides by 6, not 6.55.
    divisor[t] = quotient != 0 ? double(quotient) : 1.0;
  }
  std::array<int32_t, scope::kSpectrumBins> out[2];
  // The results start as copies of the stored spectra and are written back for shown traces alone,
  // so a hidden trace keeps its last spectrum. If the computation fails, nothing is stored or
  // redrawn.
  for (int t = 0; t < 2; ++t) out[t] = m_spectra[size_t(t)];
  if (!m_engine.ComputeSpectra(divisor, out)) return;
  for (int t = 0; t < 2; ++t)
    if (m_traces[Index(t)].shown) m_spectra[size_t(t)] = out[t];
  ++m_nSpectra;
  DrawStoredSpectra();
}

void COscilloscopeView::DrawStoredSpectra() {
  // Drawing works on copies, so the stored spectra stay intact for another drawing with different
  // frequency limits.
  std::array<int32_t, scope::kSpectrumBins> spectra[2] = {m_spectra[0], m_spectra[1]};
  m_engine.DrawSpectra(spectra, m_nFreqMin, m_nFreqMax);
}
