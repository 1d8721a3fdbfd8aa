// Single's proportional layout: displays grow with the window, labels and buttons keep
// their sizes. Symbols as the layout's description names them: m the left edge of the
// continuous group, T the top of the spike group, W x H a unit window, R and B the
// window's right and bottom edge in client terms (here the client area above the status
// bar, with the frame's margins the arithmetic counts on).

#include "Single/DlgSingle.h"

#include "instlib/qzLib.h"

#include <QWidget>

#include <algorithm>

void CDlgSingle::MeasureTemplate() {
  CRect client;
  GetClientRect(&client);
  m_nWt = client.Width();
  m_nHt = client.Height();
  m_nhCt = RectOf(IDC_CONT_GROUP).Height();
  m_nwKt = RectOf(IDC_CLASSIFICATION_GROUP).Width();
  m_m = RectOf(IDC_CONT_GROUP).left;
  m_T = RectOf(IDC_SPIKE_GROUP).top;
  m_W = RectOf(IDC_UNIT_WINDOW_1).Width();
  m_H = RectOf(IDC_UNIT_WINDOW_1).Height();
}

void CDlgSingle::OnSize(UINT type, int cx, int cy) {
  CDialogTools::OnSize(type, cx, cy);
  if (m_W == 0) return;  // before the measurements
  if (m_workspace.Number() != 0) RegisterWorkspace();
  Layout();
}

void CDlgSingle::Layout() {
  const int m = m_m, T = m_T, W = m_W, H = m_H;
  if (m_wndFeatureSpace.IsFullScreen()) {
    // The feature space covers the whole window, bars and all: nothing scrolls under it.
    m_scroller.Release();
    for (CWnd* window : std::initializer_list<CWnd*>{&m_wndPreview, &m_wndDistribution, &m_wndStrip})
      window->ShowWindow(SW_HIDE);
    for (int unit = 1; unit <= 5; ++unit) {
      UnitWindow(unit).ShowWindow(SW_HIDE);
      Histogram(unit).ShowWindow(SW_HIDE);
    }
    Invalidate(TRUE);
    return;
  }
  m_wndPreview.ShowWindow(m_bShowContinuous ? SW_SHOW : SW_HIDE);
  m_wndDistribution.ShowWindow(SW_SHOW);
  m_wndStrip.ShowWindow(SW_SHOW);
  for (int unit = 1; unit <= 5; ++unit) {
    UnitWindow(unit).ShowWindow(m_bShowClassification ? SW_SHOW : SW_HIDE);
    Histogram(unit).ShowWindow(m_bShowClassification ? SW_SHOW : SW_HIDE);
  }

  // Laid out at the client's size, or at the size the layout needs where the window is
  // smaller: the controls then scroll between the bars.
  const CSize client = m_scroller.Fit(CSize(m_minTrack.first, m_minTrack.second),
                                      RoomLeftByBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST), T);
  CRect status;
  if (m_wndStatusBar.GetWidget() && m_bShowStatusBar) m_wndStatusBar.GetWindowRect(&status);
  // The window's right edge as the arithmetic counts it lies a frame's width past the
  // client area: half the margin, so the classification group ends that far inside it.
  const int R = client.cx + m / 2;
  const int B = client.cy - status.Height() + 2 * m;
  // The flags, not the windows' visibility: before the window is first shown no child
  // reads as visible, and the layout of that first show must already leave room.
  const bool continuous = m_bShowContinuous != 0;
  const bool classification = m_bShowClassification != 0;
  const int hC = continuous ? H + 5 * m : 0;
  const int g = continuous ? m : 0;
  const int wK = classification ? 9 * m + 2 * W : 0;
  const int K = R - wK;
  const int yC = B - hC - 3 * m;
  const int yB = yC - g;

  MoveTo(IDC_CONT_GROUP, m, yC, K - 3 * m, hC);
  MoveTo(IDC_CLASSIFICATION_GROUP, K - m, T, wK, B - 3 * m - T);
  int x0 = m;
  if (m_bConfiguration) {
    const int wL = 3 * W / 2;
    const int hL = B - hC - 4 * m;
    MoveTo(IDC_CHANNEL_GROUP, m, T, wL, hL / 3);
    MoveTo(IDC_SPIKE_CONFIG_GROUP, m, T + hL / 3 + m, wL, 2 * hL / 5 - m);
    const int y3 = T + hL / 3 + 2 * hL / 5 + 2 * m;
    MoveTo(IDC_CONT_CONFIG_GROUP, m, y3, wL, yB - y3);
    x0 = wL + 2 * m;
    PlaceLeftColumn(T, m);
  }
  MoveTo(IDC_SPIKE_GROUP, x0, T, K - 2 * m - x0, yB - T);
  PlaceSpikePart(x0, T, yB, K, m);
  if (classification) PlaceClassification(K, T, m);
  if (continuous) PlaceContinuous(K, yC, B, m);
  Invalidate(TRUE);
}

void CDlgSingle::PlaceSpikePart(int x0, int T, int yB, int K, int m) {
  const int q = m / 4;
  const int yD = T + 9 * m / 2;
  const int hD = (yB - T) - 3 * m - 9 * m / 2;
  const int yR = yD + hD;
  const int wRange = RectOf(IDC_SPIKE_RANGE).Width();
  int x = x0 + m;
  MoveTo(IDC_THRESHOLD_SLIDER, x, yD, -1, hD);
  x += RectOf(IDC_THRESHOLD_SLIDER).Width();
  MoveTo(IDC_DISTRIBUTION, x, yD, -1, hD);
  x += RectOf(IDC_DISTRIBUTION).Width();
  MoveTo(IDC_STRIP, x, yD, -1, hD);
  const CRect strip = RectOf(IDC_STRIP);
  const int xE = strip.right + m / 2;
  const int wE = K - 3 * m - wRange - xE;
  MoveTo(IDC_ALL_UNITS, xE, yD, wE, hD);
  MoveTo(IDC_SPIKE_RANGE, xE + wE, yD, -1, hD);
  MoveTo(IDC_FEATURE_SPACE, xE, yD, wE + wRange, hD);
  MoveTo(IDC_STRIP_TABS, strip.left, yD - RectOf(IDC_STRIP_TABS).Height());
  const CRect tabs = RectOf(IDC_SPIKE_TABS);
  MoveTo(IDC_SPIKE_TABS, xE, yD - tabs.Height());
  int xb = xE + tabs.Width() + m / 2;
  for (int id : {IDC_CLEAR, IDC_SPIKES_TO_SHOW, IDC_DISPLAY_FILTER}) {
    const CRect r = RectOf(id);
    MoveTo(id, xb, yD - r.Height());
    xb += r.Width() + q;
  }
  const CRect fit = RectOf(IDC_AUTO_FIT);
  MoveTo(IDC_AUTO_FIT, xE + wE + wRange - fit.Width(), yD - fit.Height());
  MoveTo(IDC_ZOOM, xE + wE, T);

  int envelope = strip.left + strip.Width() / 2;
  MoveTo(IDC_SCALE, xE + wE / 4, yR);
  MoveTo(IDC_SPIKE_LENGTH, RectOf(IDC_SCALE).right + m, yR);
  // Beside a long scale text the range label moves right rather than over it.
  MoveTo(IDC_SPIKE_RANGE_LABEL, std::max(xE + wE - 5 * m / 2, int(RectOf(IDC_SPIKE_LENGTH).right) + q), yR);
  int xf = xE;
  for (int id : {IDC_BUILD_PCA, IDC_CLUSTER, IDC_DUP_BOUNDARY, IDC_FEATURE_OPTIONS}) {
    MoveTo(id, xf, yR);
    xf += RectOf(id).Width() + m;
  }
  if (!m_bConfiguration) {
    MoveTo(IDC_THRESHOLD, x0 + m, yR);
    MoveTo(IDC_THRESHOLD_UNITS, RectOf(IDC_THRESHOLD).right + q, yR);
    MoveTo(IDC_AUTO_THRESHOLD, RectOf(IDC_THRESHOLD_UNITS).left + strip.Width() / 4, yR);
    // "Envelope" shares the row with "Auto" here: a gap keeps the two texts apart.
    envelope = std::max(envelope, int(RectOf(IDC_AUTO_THRESHOLD).right) + m);
  }
  MoveTo(IDC_ENVELOPE, envelope, yR);
}

void CDlgSingle::PlaceClassification(int K, int T, int m) {
  const int q = m / 4;
  const int x1 = K;
  const CRect defineAll = RectOf(IDC_DEFINE_ALL);
  MoveTo(IDC_DEFINE_ALL, x1, T + 2 * m);
  const int xU = x1 + defineAll.Width() + m;
  const int xH = xU + m_W;
  MoveTo(IDC_DELETE_ALL, xU, T + 2 * m);
  MoveTo(IDC_UNIT_MAPPING, xH, T + 2 * m);
  int y = T + 2 * m + defineAll.Height() + q;
  for (int unit = 1; unit <= 5; ++unit) {
    MoveTo(IDC_UNIT_NAME_1 + unit - 1, x1, y);
    int yb = RectOf(IDC_UNIT_NAME_1 + unit - 1).bottom + q;
    MoveTo(IDC_DEFINE_1 + unit - 1, x1, yb);
    yb = RectOf(IDC_DEFINE_1 + unit - 1).bottom + q;
    MoveTo(IDC_DELETE_1 + unit - 1, x1, yb);
    yb = RectOf(IDC_DELETE_1 + unit - 1).bottom + q;
    MoveTo(kRulesIds[unit - 1], x1, yb);
    MoveTo(IDC_UNIT_WINDOW_1 + unit - 1, xU, y);
    MoveTo(IDC_HISTOGRAM_1 + unit - 1, xH, y);
    if (unit < 5) y += m_H + q;
  }
  MoveTo(IDC_SORTED_TITLE, xU, y + m_H + q);
  MoveTo(IDC_ISI_TITLE, xH, y + m_H + q);
  MoveTo(IDC_ISI_BIN, xH, RectOf(IDC_ISI_TITLE).bottom);
}

void CDlgSingle::PlaceContinuous(int K, int yC, int B, int m) {
  MoveTo(IDC_CONT_TABS, 2 * m, yC + 2 * m);
  const int yP = RectOf(IDC_CONT_TABS).bottom;
  const int hP = B - 5 * m - yP;
  MoveTo(IDC_PREVIEW, 2 * m, yP, K - 8 * m, hP);
  MoveTo(IDC_CONT_RANGE, K - 6 * m, yP, -1, hP);
  MoveTo(IDC_LNC_RANGE, K - 6 * m, yP, -1, hP);
  const int yL = yP + hP;
  MoveTo(IDC_CONT_RANGE_LABEL, K - 6 * m - 5 * m / 2, yL);
  MoveTo(IDC_LNC_RANGE_LABEL, K - 6 * m - 3 * m, yL);
  MoveTo(IDC_CONT_SPAN, (K - 8 * m) / 2, yL);
  MoveTo(IDC_LNC_SPAN, (K - 8 * m) / 2, yL);
  MoveTo(IDC_LINE_FREQUENCY, 2 * (K - 8 * m) / 3, yL);
  ShowContinuousSpans(K - 8 * m, hP);
}

// One preview column per periodic preview, fifty a second, over the continuous strip of a
// preview of this size (the size the layout gives it: a hidden preview hears of it only
// when shown); the raw strip shares that width with the line-noise trace.
void CDlgSingle::ShowContinuousSpans(int previewWidth, int previewHeight) {
  const display::CPrevDisp::Panels panels = display::CPrevDisp::PanelsFor(previewWidth, previewHeight);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", panels.stripB.width / 50.0);
  SetDlgItemText(IDC_CONT_SPAN, text);
  std::snprintf(text, sizeof text, "%.1f s", (panels.stripB.width - panels.trace.width) / 50.0);
  SetDlgItemText(IDC_LNC_SPAN, text);
}

void CDlgSingle::PlaceLeftColumn(int T, int m) {
  const int q = m / 4;
  const CRect group = RectOf(IDC_CHANNEL_GROUP);
  const auto centreX = [&](int id) { return group.left + (group.Width() - RectOf(id).Width()) / 2; };
  MoveTo(IDC_SORTING_LABEL, centreX(IDC_SORTING_LABEL), T + 2 * m);
  MoveTo(IDC_SORTING_METHOD, centreX(IDC_SORTING_METHOD), RectOf(IDC_SORTING_LABEL).bottom + q);
  const CRect list = RectOf(IDC_SORTING_METHOD);
  const int xL = list.left, xR = list.right;
  MoveTo(IDC_LNC_ENABLE, xL, list.bottom + 5 * q);
  MoveTo(IDC_LNC_RATE, xR - RectOf(IDC_LNC_RATE).Width(), list.bottom + 5 * q);
  const int yMode = RectOf(IDC_LNC_RATE).bottom + 5 * q;
  MoveTo(IDC_LNC_MODE, xR - RectOf(IDC_LNC_MODE).Width(), yMode);
  MoveTo(IDC_LNC_APPLY, xL, yMode);
  MoveTo(IDC_RESORT, xR - RectOf(IDC_RESORT).Width(), RectOf(IDC_LNC_MODE).bottom + 5 * q);

  const CRect spike = RectOf(IDC_SPIKE_CONFIG_GROUP);
  const int x2 = 2 * m, x2p = x2 - x2 / 6;
  const int Y = spike.top, h = spike.Height();
  MoveTo(IDC_EXTRACT_SPIKES, x2, Y + h / 6);
  MoveTo(IDC_SPIKE_FILTER_LABEL, x2p, Y + 2 * h / 6);
  MoveTo(IDC_SPIKE_FILTER, x2 + RectOf(IDC_SPIKE_FILTER_LABEL).Width() - q, Y + 2 * h / 6);
  MoveTo(IDC_THRESHOLD_LABEL, x2p, Y + 3 * h / 6);
  MoveTo(IDC_THRESHOLD, x2 + RectOf(IDC_THRESHOLD_LABEL).Width(), Y + 3 * h / 6);
  MoveTo(IDC_THRESHOLD_UNITS, RectOf(IDC_THRESHOLD).right + x2 / 6, Y + 3 * h / 6);
  MoveTo(IDC_AUTO_THRESHOLD, x2p, Y + 4 * h / 6);
  MoveTo(IDC_RMS_ESTIMATE, x2p, Y + 5 * h / 6);
  MoveTo(IDC_RMS_FACTOR, x2 + RectOf(IDC_RMS_ESTIMATE).Width(), Y + 5 * h / 6);

  const CRect cont = RectOf(IDC_CONT_CONFIG_GROUP);
  MoveTo(IDC_CONT_FILTER_LABEL, 2 * m, cont.top + cont.Height() / 3);
  MoveTo(IDC_CONT_FILTER, RectOf(IDC_CONT_FILTER_LABEL).right, cont.top + cont.Height() / 3);
  MoveTo(IDC_SAMPLING_LABEL, 2 * m, cont.top + 2 * cont.Height() / 3);
  MoveTo(IDC_SAMPLING_RATE, RectOf(IDC_SAMPLING_LABEL).right, cont.top + 2 * cont.Height() / 3);
}

// ---- showing and hiding the parts ----

void CDlgSingle::ShowContinuous() {
  const bool show = m_bShowContinuous;
  for (int id : {IDC_CONT_GROUP, IDC_CONT_TABS, IDC_CONT_RANGE_LABEL, IDC_PREVIEW}) Show(id, show);
  const bool raw = m_tabCont.GetCurSel() == 1;
  Show(IDC_CONT_RANGE, show && !raw);
  Show(IDC_CONT_SPAN, show && !raw);
  for (int id : {IDC_LNC_RANGE, IDC_LNC_RANGE_LABEL, IDC_LNC_SPAN, IDC_LINE_FREQUENCY}) Show(id, show && raw);
  if (show)
    m_minTrack.second = m_nHt;
  else
    m_minTrack.second = m_bShowClassification ? m_nHt : m_nHt - m_nhCt + 1;
  ApplyPartSize();
}

void CDlgSingle::ShowClassification() {
  const bool show = m_bShowClassification;
  for (int id : {IDC_CLASSIFICATION_GROUP, IDC_DELETE_ALL, IDC_UNIT_MAPPING, IDC_ISI_TITLE, IDC_ISI_BIN,
                 IDC_SORTED_TITLE})
    Show(id, show);
  for (int unit = 1; unit <= 5; ++unit) {
    Show(IDC_UNIT_NAME_1 + unit - 1, show);
    Show(IDC_DELETE_1 + unit - 1, show);
    Show(kRulesIds[unit - 1], show);
    UnitWindow(unit).ShowWindow(show ? SW_SHOW : SW_HIDE);
    Histogram(unit).ShowWindow(show ? SW_SHOW : SW_HIDE);
    Show(IDC_DEFINE_1 + unit - 1, false);
  }
  const bool waves = m_tabSpike.GetCurSel() == 0;
  Show(IDC_DEFINE_ALL, show && (m_bConfiguration || HoopSorting()) && waves);
  m_minTrack.first = show ? m_nWt : m_nWt - m_nwKt + 1;
  if (show)
    m_minTrack.second = m_nHt;
  else if (!m_bShowContinuous && !m_bFirstHide)
    m_minTrack.second = m_nHt - m_nhCt + 1;
  if (!show) m_bFirstHide = false;
  if (show) {
    RefreshUnitLabels();
    SwitchMode();
  }
  ApplyPartSize();
}

void CDlgSingle::ApplyPartSize() {
  if (!GetWidget()) return;
  // The window grows to what the layout needs as far as the screen holds it; the controls
  // scroll in the rest.
  const CSize smallest = m_scroller.Smallest(CSize(m_minTrack.first, m_minTrack.second));
  GetWidget()->setMinimumSize(std::max(0, int(smallest.cx)), std::max(0, int(smallest.cy)));
  CRect client;
  GetClientRect(&client);
  if (!IsZoomed()) {
    const int width = std::max(int(client.Width()), int(smallest.cx));
    const int height = std::max(int(client.Height()), int(smallest.cy));
    if (width != client.Width() || height != client.Height()) GetWidget()->resize(width, height);
  }
  Layout();
}

// ---- tabs ----

void CDlgSingle::OnSelchangeContTabs(NMHDR*, LRESULT*) { UpdateContinuousTab(); }

void CDlgSingle::UpdateContinuousTab() {
  const bool raw = m_tabCont.GetCurSel() == 1;
  m_pump.showsRawLnc = raw;
  m_wndPreview.SetMode(raw ? 1 : 0);
  char text[64];
  if (raw) {
    std::snprintf(text, sizeof text, " %i %s", m_scaling.analogRange, m_scaling.units.c_str());
    SetDlgItemText(IDC_CONT_RANGE_LABEL, text);
    std::snprintf(text, sizeof text, " %i %s", m_scaling.Physical(m_nLncDispMax), m_scaling.units.c_str());
    SetDlgItemText(IDC_LNC_RANGE_LABEL, text);
  } else {
    std::snprintf(text, sizeof text, " %i %s", m_scaling.Physical(m_nContDispMax), m_scaling.units.c_str());
    SetDlgItemText(IDC_CONT_RANGE_LABEL, text);
  }
  const bool shown = m_bShowContinuous;
  Show(IDC_CONT_RANGE, shown && !raw);
  Show(IDC_CONT_SPAN, shown && !raw);
  for (int id : {IDC_LNC_RANGE, IDC_LNC_SPAN, IDC_LINE_FREQUENCY, IDC_LNC_RANGE_LABEL}) Show(id, shown && raw);
}

void CDlgSingle::OnSelchangeStripTabs(NMHDR*, LRESULT*) {
  const int mode = m_tabStrip.GetCurSel() == 1 ? 1 : 0;
  m_wndStrip.SetMode(mode);
  Show(IDC_ENVELOPE, mode == 1);
  ShowAutoThreshold();
}

void CDlgSingle::OnSelchangeSpikeTabs(NMHDR*, LRESULT*) {
  if (m_tabSpike.GetCurSel() == 1)
    m_nViewFlags &= ~single::kViewWaves;
  else
    m_nViewFlags |= single::kViewWaves;
  SwitchMode();
}

void CDlgSingle::RefreshScaleLabel() {
  const int32_t range = m_scaling.Physical(m_nSpikeDispMax);
  const int perDivision = m_nSpikeDispMax != 0 ? range / 5 : int(m_nSpikeLength);
  const float ms = m_nSampleRate != 0 ? float(m_nSpikeLength) * 1000.0f / float(m_nSampleRate) / 10.0f : 0.0f;
  char text[96];
  std::snprintf(text, sizeof text, "%i %s/Div     %4.3f ms/Div", perDivision, m_scaling.units.c_str(), double(ms));
  SetDlgItemText(IDC_SCALE, text);
}
