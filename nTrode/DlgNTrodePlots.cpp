// NTrode's window: the pair plots, their listener, their commands and cameras.

#include "nTrode/DlgNTrode.h"

#include "Single/display/core/FeatureKeys.h"
#include "Single/display/core/UnitControls.h"
#include "instlib/qzLib.h"
#include "nTrode/core/NTrodeRequests.h"

#include <limits>

// ---- the listener (also called from the plots' render threads) ----

void CDlgNTrode::OnZoomChanged(int id, int zoomLevel) {
  // Only plot 0 drives the magnification label, which RestoreCameras also fills from plot 0.
  if (id != 0) return;
  // Posted: a render thread never touches the window's controls.
  PostMessage(kZoomMessage, WPARAM(zoomLevel), 0);
}

LRESULT CDlgNTrode::OnPlotZoom(WPARAM level, LPARAM) {
  ShowMagnificationLabel(int(level));
  return 0;
}

void CDlgNTrode::GetUnitBoundaries(int id, qzMANUALUNITMAPPING out[5]) {
  // Loaded once, so the range check and the library call use the same n-trode even if the window
  // switches meanwhile.
  const int n = m_nPlotNTrode.load();
  // With no n-trode chosen (the initial -1) or a failed read, all five entries are zeroed, so the
  // caller gets no leftover values.
  if (n < 1 || qzGetNTrodeEllipses(uint32_t(n), uint32_t(id), out, 0) != 0)
    for (int u = 0; u < 5; ++u) out[u] = {};
}

void CDlgNTrode::SetUnitBoundaries(int id, const qzMANUALUNITMAPPING in[5]) {
  // May run on a render thread, so the n-trode and feature come from the atomics, not from
  // m_members or the combo box.
  ntrode::SendPlotEllipses(m_nPlotNTrode.load(), id, in, m_nFeature.load(), 0);
}

void CDlgNTrode::OnActivate(int id) {
  if (id == m_nActivePlot || id < 0 || id >= ntrode::kPlotCount) return;
  m_nActivePlot = id;
  for (int k = 0; k < ntrode::kPlotCount; ++k) {
    m_wndPlots[size_t(k)].SetActiveFrame(k == id);
    m_wndPlots[size_t(k)].Redraw(0);
  }
  // This also deselects in the newly active plot; the unit to define is then selected there alone,
  // and only while define mode is on.
  ClearPlotSelections();
  if (m_bDefine.load()) {
    m_wndPlots[size_t(id)].SetSelectedUnit(m_nUnitToDefine.load());
    m_wndPlots[size_t(id)].Redraw(0);
  }
}

bool CDlgNTrode::PlotsEditing() const {
  for (const display::COpenGLControl& plot : m_wndPlots)
    if (plot.IsEditing()) return true;
  return false;
}

// ---- points ----

void CDlgNTrode::RebuildPlots() {
  for (display::COpenGLControl& plot : m_wndPlots) {
    plot.ClearPoints();
    plot.Redraw(10);
  }
  // The points are recomputed from the pump's cached spikes, so a feature change shows at once
  // without waiting for new spikes.
  AddPlotPoints(ntrode::RebuildPoints(m_pump.Caches(), m_members.siteCount, m_pump.feature));
  for (display::COpenGLControl& plot : m_wndPlots) plot.Redraw(33);
}

void CDlgNTrode::OnFeature() {
  const int feature = Combo(IDC_FEATURE)->GetCurSel();
  // GetCurSel gives -1 when nothing is selected; that must not become a FeatureKind.
  if (feature < 0) return;
  ntrode::SendFeatureChoice(m_members.number, feature, 0);
  // Must be set before RebuildPlots, which computes the points from it; m_nFeature is the copy
  // SetUnitBoundaries sends along with ellipses.
  m_pump.feature = ntrode::FeatureKind(feature);
  m_nFeature = feature;
  RebuildPlots();
}

void CDlgNTrode::OnPointCount() {
  const int count = SelectedData(IDC_POINT_COUNT, 500);
  // A negative item value means no limit; converting it to the largest size_t is spelled out here.
  const size_t cap = count < 0 ? std::numeric_limits<size_t>::max() : size_t(count);
  for (display::COpenGLControl& plot : m_wndPlots) plot.SetPointCaps(cap, cap);
}

void CDlgNTrode::OnClear() {
  for (display::CSpkEditDisp& window : m_wndSpikes) {
    window.ClearSpikes();
    window.Invalidate(TRUE);
  }
  for (display::COpenGLControl& plot : m_wndPlots) plot.ClearPoints();
}

void CDlgNTrode::OnSpikeCount() {
  m_pump.spikeCount = uint32_t(SelectedData(IDC_SPIKE_COUNT, 100));
  // Three quarters of the count, multiplied before the integer division: 100 gives 75, and 10
  // gives 7 rather than 6.
  for (display::CSpkEditDisp& window : m_wndSpikes) window.m_nRedrawCount = 3 * m_pump.spikeCount / 4;
}

void CDlgNTrode::OnUnitFilter() {
  const uint32_t mask = uint32_t(SelectedData(IDC_UNIT_FILTER, int(0x7FFFFFFF)));
  // Set before the repaint below, because the spike windows read the filter back through
  // GetVisibleUnits and GetShowNoise.
  m_pump.filter = {mask, display::FilterShowsNoise(mask)};
  for (display::CSpkEditDisp& window : m_wndSpikes)
    window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgNTrode::OnOptions() { display::CDlgGLOptions::Open(this, display::kFeatureSpaceHelpText); }

// ---- ellipses ----

void CDlgNTrode::ClearPlotSelections() {
  for (display::COpenGLControl& plot : m_wndPlots)
    if (plot.GetSelectedUnit() != -1) {
      plot.SetSelectedUnit(-1);
      plot.Redraw(0);
    }
}

void CDlgNTrode::OnDefine() {
  m_bDefine = IsDlgButtonChecked(IDC_DEFINE) != 0;
  ClearPlotSelections();
  if (m_bDefine.load()) {
    display::COpenGLControl& active = m_wndPlots[size_t(m_nActivePlot)];
    active.SetSelectedUnit(m_nUnitToDefine.load());
    active.Redraw(0);
  }
}

void CDlgNTrode::OnDelete() {
  display::COpenGLControl& active = m_wndPlots[size_t(m_nActivePlot)];
  const int unit = m_nUnitToDefine.load();
  active.DeleteUnitBoundary(unit);
  // The deleted unit is deselected only if it was the selected one; another selection stays. Other
  // plots keep their ellipse for this unit.
  if (active.GetSelectedUnit() == unit) active.SetSelectedUnit(-1);
  active.Redraw(0);
}

void CDlgNTrode::OnDeleteAll() {
  for (display::COpenGLControl& plot : m_wndPlots) {
    plot.ClearUnitBoundaries();
    plot.Redraw(0);
  }
  // One request covers the whole n-trode, after the loop has emptied each plot locally.
  ntrode::SendDeleteAllEllipses(m_members.number, 0);
}

// ---- cameras ----

void CDlgNTrode::RestoreCamerasOnceStill() {
  for (const display::COpenGLControl& plot : m_wndPlots)
    if (plot.GetViewFlags().moving) {
      // One moving plot postpones the restore for all six; the timer is set for 100 ms.
      SetTimer(kCameraTimer, 100);
      return;
    }
  RestoreCameras();
}

void CDlgNTrode::RestoreCameras() {
  for (int k = 0; k < ntrode::kPlotCount; ++k) {
    display::COpenGLControl& plot = m_wndPlots[size_t(k)];
    plot.SetPairPlot();
    const ntrode::PlotCamera& camera = m_settings.cameras[size_t(k)];
    if (camera.Stored()) {
      // The target takes the eye's x and y with z at 0, so the camera looks straight down on the
      // pair plot: eye (3, 4, 10) looks at (3, 4, 0). The stored lookAt isn't used.
      const float lookAt[3] = {camera.eye[0], camera.eye[1], 0.0f};
      plot.SetCamera(camera.eye, lookAt);
    } else {
      // The pan alone draws nothing: without data coming the plot would keep showing its
      // origin in the middle.
      plot.PanOriginToCorner();
      plot.Redraw(0);
    }
  }
  // From here on StoreCameras may overwrite the settings with the plots' current cameras.
  m_bCamerasRestored = true;
  ShowMagnificationLabel(m_wndPlots[0].GetZoomLevel());
}

void CDlgNTrode::StoreCameras() {
  if (!m_bCamerasRestored) return;
  for (int k = 0; k < ntrode::kPlotCount; ++k) {
    m_wndPlots[size_t(k)].GetEye(m_settings.cameras[size_t(k)].eye);
    m_wndPlots[size_t(k)].GetLookAt(m_settings.cameras[size_t(k)].lookAt);
  }
}
