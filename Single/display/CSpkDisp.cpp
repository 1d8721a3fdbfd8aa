/*
 * Draws spike waveforms as polylines read straight from the host's cache. A repaint goes through
 * PaintSpikes, which lays title and grid under the spikes that PlanRedraw picks; DrawSpike adds a
 * single spike between repaints and ends in the same DrawSpikeTo and DrawSpikeLine. startCount_
 * limits how far back a repaint reaches, and paintedCount_ tells whether spikes have come since
 * the last one. SetSpikeLength has to run before a waveform can appear, as it sizes the point
 * buffer and the x scale.
 */
#include "Single/display/CSpkDisp.h"

#include "Single/display/SpikeDisplayHost.h"
#include "Single/display/core/PreviewColumns.h"
#include "platform/ui/WindowClass.h"

namespace display {

namespace {
constexpr COLORREF kTitleGrey = RGB(192, 192, 192);
}

BOOL CSpkDisp::PreCreateWindow(CREATESTRUCT& cs) {
  WNDCLASS wc{};
  // With CS_OWNDC the window keeps one device context, so a selected pen outlasts the draw.
  // Without CS_DBLCLKS no double-click message would reach the derived windows.
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (!AfxRegisterClass(&wc)) return FALSE;
  cs.lpszClass = kClassName;
  return CScalingWnd::PreCreateWindow(cs);
}

int CSpkDisp::OnCreate(CREATESTRUCT* cs) {
  if (CScalingWnd::OnCreate(cs) == -1) return -1;
  // Creation resets the mask, the grid flag and the cache, so a host sets these after the window
  // exists.
  unitMask_ = 0xFFFF;
  gridShown_ = 0;
  m_nDrawnCount = 0;
  cache_ = nullptr;
  spikeTip_.CreateForOwner(this, spikeTipShown_);
  if (toolTipUnit_ >= 0) spikeTip_.SetTextColor(Colour(kColourUnclassified + toolTipUnit_));
  Invalidate(TRUE);
  return 0;
}

void CSpkDisp::SetSpikeLength(int samples) {
  // A length may be set before the window has a size; the width of 1 then serves until OnSize
  // rescales.
  if (geometry_.plotWidth == 0) geometry_.plotWidth = 1;
  xScale_.SetLength(samples, geometry_.plotWidth);
  points_.assign(size_t(std::max(0, samples)), CPoint());
  SetPointXs();
  Invalidate(TRUE);
}

void CSpkDisp::SetPointXs() {
  // The x of a sample depends only on its index, so it is worked out once here and each spike
  // rewrites only the y values.
  for (size_t i = 0; i < points_.size(); ++i) points_[i].x = xScale_.X(int(i));
}

void CSpkDisp::SetSpikeCache(const qzSPKCACHE* cache) {
  cache_ = cache;
  startCount_ = 0;
}

void CSpkDisp::ClearSpikes() {
  // Moves the lower limit for PlanRedraw up to the current write count: after 500 spikes, the
  // 501st is the first that a repaint may show.
  if (cache_) startCount_ = ReadCacheState(*cache_).spikesWritten;
  Invalidate(TRUE);
}

void CSpkDisp::SetUnitMask(UINT mask) {
  unitMask_ = mask;
  Invalidate(TRUE);
}

void CSpkDisp::SetToolTipUnit(int unit) {
  toolTipUnit_ = unit;
  if (unit != -1) spikeTip_.SetTextColor(Colour(kColourUnclassified + unit));
}

void CSpkDisp::ShowToolTip(int show) {
  spikeTipShown_ = show;
  if (spikeTip_.m_hWnd) spikeTip_.Activate(show);
}

void CSpkDisp::OnSize(UINT type, int cx, int cy) {
  CScalingWnd::OnSize(type, cx, cy);
  if (xScale_.length > 0) {
    xScale_.Resize(geometry_.plotWidth);
    SetPointXs();
  }
  const CRect client(0, 0, cx, cy);
  if (spikeTip_.m_hWnd) spikeTip_.SetToolRect(this, UINT_PTR(GetDlgCtrlID()), &client);
}

BOOL CSpkDisp::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(client, Colour(kColourBackground));
  m_nDrawnCount = 0;
  return TRUE;
}

void CSpkDisp::OnPaint() {
  CPaintDC dc(this);
  PaintSpikes(dc);
}

void CSpkDisp::PaintSpikes(CDC& dc) {
  // New spikes since the last paint: the picture starts over. The title goes on top of the
  // fill, as after an erase.
  if (cache_ && ReadCacheState(*cache_).spikesWritten != paintedCount_) {
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, Colour(kColourBackground));
  }
  DrawTitle(dc);
  DrawGrid(dc);
  DrawSpikes(dc);
}

void CSpkDisp::DrawTitle(CDC& dc) {
  if (geometry_.width < 49 || geometry_.height < 31) return;
  CRect client;
  GetClientRect(&client);
  dc.SetTextColor(kTitleGrey);
  CFont* old = titleFont_ ? dc.SelectObject(titleFont_) : nullptr;
  dc.DrawText(GetWindowText().Left(8), &client, DT_SINGLELINE | DT_NOCLIP);
  if (titleFont_) dc.SelectObject(old);
}

void CSpkDisp::DrawGrid(CDC& dc) {
  if (!gridShown_ || !geometry_.Drawable()) return;
  const COLORREF grid = Colour(kColourGrid);
  const ScalingGeometry& g = geometry_;
  // Multiplying before dividing spreads the remainder: a plotWidth of 205 puts lines at 2, 22, 43
  // and so on up to 207, where a fixed step of 20 would stop at 202.
  for (int i = 0; i <= 10; ++i) VLine(dc, 2 + (i * g.plotWidth) / 10, 2, 2 * g.halfHeight, grid);
  HLine(dc, 2, g.middle, g.plotWidth, grid);
  for (int i = 1; i <= 5; ++i) {
    HLine(dc, 2, g.middle + (i * g.halfHeight) / 5, g.plotWidth, grid);
    HLine(dc, 2, g.middle - (i * g.halfHeight) / 5, g.plotWidth, grid);
  }
}

void CSpkDisp::DrawSpikes(CDC& dc) {
  if (m_nRedrawCount == 0 || !cache_) {
    m_nDrawnCount = 0;
    return;
  }
  const CacheState state = ReadCacheState(*cache_);
  HostFilter host;
  if (const ISpikeDisplayHost* owner = HostOf(this)) host = HostFilter{owner->GetVisibleUnits(), owner->GetShowNoise()};
  const auto shows = [&](uint32_t k) { return host.Shows(SpikeUnit(cache_->spikes[SlotBack(state, k)])); };
  const RedrawPlan plan = PlanRedraw(state, startCount_, m_nRedrawCount, shows);
  startCount_ = plan.startCount;
  paintedCount_ = state.spikesWritten;
  // k counts back from the newest spike, so older ones are drawn first and newer ones lie on top.
  // The depth spans hidden spikes too, which is why the host's filter is asked again here.
  for (uint32_t k = plan.depth; k >= 1; --k) {
    const qzPKT_SPIKE& spike = cache_->spikes[SlotBack(state, k)];
    const uint32_t unit = SpikeUnit(spike);
    if (host.Shows(unit)) DrawSpikeTo(&spike, unit, &dc);
  }
}

void CSpkDisp::DrawSpike(const qzPKT_SPIKE* spike, UINT unit) {
  if (!spike || !m_hWnd) return;
  CClientDC dc(this);
  DrawSpikeTo(spike, unit, &dc);
}

void CSpkDisp::DrawSpikeTo(const qzPKT_SPIKE* spike, UINT unit, CDC* dc) {
  if (!spike || !dc) return;
  if (DrawsAsNoise(unitMask_, unit)) {
    // Noise is tested before the unit bits. The limit of 6 below keeps the index inside the six
    // unit pens.
    DrawSpikeLine(*dc, *spike, noisePen_);
  } else if (unit < 6 && ((unitMask_ >> unit) & 1u)) {
    DrawSpikeLine(*dc, *spike, unitPens_ ? &unitPens_[unit] : nullptr);
  }
}

void CSpkDisp::DrawSpikeLine(CDC& dc, const qzPKT_SPIKE& spike, CPen* pen) {
  // Counted even when too small to see, as the host's persistence counts what was drawn.
  ++m_nDrawnCount;
  if (!xScale_.Drawable() || !geometry_.Drawable()) return;
  // The count is held to what the packet, the set length and the buffer can each supply; a line
  // needs at least two points.
  const int samples = std::min(ReadableSamples(spike, xScale_.length), int(points_.size()));
  if (samples < 2) return;
  for (int i = 0; i < samples; ++i) points_[size_t(i)].y = geometry_.RowOf(spike.wave[i]);
  // A null pen leaves the one already selected in the context in use.
  if (pen) dc.SelectObject(pen);
  dc.Polyline(points_.data(), samples);
}

}  // namespace display
