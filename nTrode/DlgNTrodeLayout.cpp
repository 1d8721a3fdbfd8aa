// NTrode's layout: the spike part on top (its controls, the scope slider and the windows
// of the n-trode's sites side by side), the pair plots in a grid by the site count below
// it with the plot controls in a column to their right, and the continuous part along
// the bottom while it is shown.

#include "nTrode/DlgNTrode.h"

#include "nTrode/core/NTrodeModel.h"
#include "platform/ui/DialogItems.h"

#include <algorithm>

namespace {

constexpr int kMargin = 7;
constexpr int kRightColumn = 130;
constexpr int kSpikePartHeight = 170;
constexpr int kScopeWidth = 10;
constexpr int kCaption = 16;

}  // namespace

void CDlgNTrode::OnSize(UINT type, int cx, int cy) {
  CDialogTools::OnSize(type, cx, cy);
  if (m_wndScope.m_hWnd) Layout();
}

bool CDlgNTrode::LayOutFullScreenPlot() {
  // Only a plot the n-trode uses: an unused one is hidden and could not be left again.
  const auto used = m_wndPlots.begin() + ntrode::PlotCountFor(m_members.siteCount);
  const auto full = std::find_if(m_wndPlots.begin(), used,
                                 [](const display::COpenGLControl& plot) { return plot.IsFullScreen() != 0; });
  if (full == used) return false;
  for (display::COpenGLControl& plot : m_wndPlots)
    if (&plot != &*full) plot.ShowWindow(SW_HIDE);
  for (display::CSpkEditDisp& window : m_wndSpikes) window.ShowWindow(SW_HIDE);
  m_wndPreview.ShowWindow(SW_HIDE);
  m_wndScope.ShowWindow(SW_HIDE);
  CRect client;
  GetClientRect(&client);
  full->MoveWindow(client);
  return true;
}

void CDlgNTrode::ShowDisplayWindows() {
  const int sites = std::min(m_members.siteCount, ntrode::kMaxSites), plots = ntrode::PlotCountFor(sites);
  for (int k = 0; k < ntrode::kMaxSites; ++k) m_wndSpikes[size_t(k)].ShowWindow(k < sites ? SW_SHOW : SW_HIDE);
  for (int k = 0; k < ntrode::kPlotCount; ++k) m_wndPlots[size_t(k)].ShowWindow(k < plots ? SW_SHOW : SW_HIDE);
  m_wndPreview.ShowWindow(m_bShowContinuous ? SW_SHOW : SW_HIDE);
  m_wndScope.ShowWindow(SW_SHOW);
}

void CDlgNTrode::Layout() {
  // A plot in full screen keeps the whole window (also through the resize its maximising
  // brings); the others come back when it leaves.
  if (LayOutFullScreenPlot()) return;
  ShowDisplayWindows();
  CRect client;
  GetClientRect(&client);
  int top = 0, bottom = client.bottom;
  // The bars' places in client coordinates (the menu lies above the tool bar).
  if (m_bShowToolbar && m_wndToolBar.m_hWnd) top = ChildRect(*this, m_wndToolBar).bottom;
  if (m_bShowStatusBar && m_wndStatusBar.m_hWnd) bottom = ChildRect(*this, m_wndStatusBar).top;
  top += 2;
  const int width = client.Width();
  const int contHeight = m_bShowContinuous ? m_nContHeight : 0;
  const int contTop = bottom - contHeight;

  // The continuous part: its controls on the group's top line, the preview inside.
  if (contHeight > 0) {
    MoveTo(IDC_CONT_GROUP, kMargin, contTop, width - 2 * kMargin, contHeight - 4);
    const int line = contTop;
    MoveTo(IDC_CONT_SPAN, kMargin + 160, line);
    MoveTo(IDC_CONT_NOTE, kMargin + 210, line);
    const int right = width - kMargin - 8;
    const CRect label = RectOf(IDC_CONT_RANGE_LABEL), slider = RectOf(IDC_CONT_RANGE), title = RectOf(IDC_CONT_SCALE_LABEL);
    MoveTo(IDC_CONT_RANGE_LABEL, right - label.Width(), line);
    MoveTo(IDC_CONT_RANGE, right - label.Width() - slider.Width() - 4, line - 2);
    MoveTo(IDC_CONT_SCALE_LABEL, right - label.Width() - slider.Width() - title.Width() - 8, line);
    const int previewWidth = width - 2 * kMargin - 14, previewHeight = contHeight - 4 - 18 - 7;
    m_wndPreview.MoveWindow(kMargin + 7, contTop + 18, previewWidth, previewHeight);
    ShowContinuousSpan(previewWidth, previewHeight);
  }

  // The spike part.
  const int spikeBottom = top + kSpikePartHeight;
  MoveTo(IDC_SPIKE_GROUP, kMargin, top, width - 2 * kMargin, kSpikePartHeight);
  int x = kMargin + 7;
  const int row = top + kCaption + 2;
  for (int id : {IDC_CLEAR, IDC_SPIKE_COUNT, IDC_UNIT_FILTER, IDC_SPIKE_WIDTH}) {
    MoveTo(id, x, id == IDC_SPIKE_WIDTH ? row + 3 : row);
    x += RectOf(id).Width() + 6;
  }
  const int rangeLabelWidth = RectOf(IDC_SPIKE_RANGE_LABEL).Width();
  const int rangeRight = width - kMargin - 8;
  MoveTo(IDC_SPIKE_RANGE_LABEL, rangeRight - rangeLabelWidth, row + 3);
  MoveTo(IDC_SPIKE_RANGE, rangeRight - rangeLabelWidth - RectOf(IDC_SPIKE_RANGE).Width() - 4, row);
  const int windowsTop = row + 24, windowsHeight = spikeBottom - 6 - windowsTop;
  MoveTo(IDC_SCOPE_SLIDER, kMargin + 6, windowsTop, kScopeWidth, windowsHeight);
  const int sites = std::max(1, std::min(m_members.siteCount, ntrode::kMaxSites));
  const int windowsLeft = kMargin + 6 + kScopeWidth + 2, windowsWidth = width - kMargin - 6 - windowsLeft;
  const int each = (windowsWidth - (sites - 1) * 3) / sites;
  for (int k = 0; k < ntrode::kMaxSites; ++k)
    m_wndSpikes[size_t(k)].MoveWindow(windowsLeft + k * (each + 3), windowsTop, k < sites ? each : 0, windowsHeight);

  // The feature part: the plots in their grid and the controls' column.
  const int featureTop = spikeBottom + 4, featureBottom = contTop - 4;
  const int featureWidth = width - 2 * kMargin;
  MoveTo(IDC_FEATURE_GROUP, kMargin, featureTop, featureWidth, featureBottom - featureTop);
  const ntrode::Rect area{kMargin, featureTop, featureWidth - kRightColumn - 4, featureBottom - featureTop};
  const std::vector<ntrode::Rect> places = ntrode::PlotPlaces(m_members.siteCount, area);
  for (int k = 0; k < ntrode::kPlotCount; ++k) {
    if (k < int(places.size())) {
      const ntrode::Rect& p = places[size_t(k)];
      m_wndPlots[size_t(k)].MoveWindow(p.left, p.top, p.width, p.height);
    } else {
      m_wndPlots[size_t(k)].MoveWindow(area.left, area.top, 0, 0);
    }
  }
  const int column = width - kMargin - kRightColumn;
  int y = featureTop + kCaption;
  const auto place = [&](int id, int height, int gap) {
    MoveTo(id, column, y, kRightColumn - 6, height);
    y += height + gap;
  };
  place(IDC_MAGNIFICATION_TITLE, 14, 0);
  place(IDC_MAGNIFICATION, 22, 0);
  place(IDC_MAGNIFICATION_LABEL, 14, 6);
  place(IDC_FEATURE, 24, 6);
  const int half = (kRightColumn - 6 - 4) / 2;
  MoveTo(IDC_DEFINE, column, y, half, 22);
  MoveTo(IDC_UNIT, column + half + 4, y, half, 24);
  y += 28;
  MoveTo(IDC_DELETE, column, y, half, 22);
  MoveTo(IDC_DELETE_ALL, column + half + 4, y, half, 22);
  y += 28;
  place(IDC_POINT_COUNT, 24, 6);
  place(IDC_OPTIONS, 22, 0);
  Invalidate(TRUE);
}
