/*
 * Paints the gain of up to two filters against frequency as straight-line curves on a black
 * ground, and hatches the overlap of their areas. The two setters store a filter and ask for a
 * repaint; OnPaint then draws everything in one pass. The curve routines draw with m_penCurve,
 * leave an area in m_rgnCurve and queue a legend, so they must run before CreateFilterRgn and
 * DrawLegends. One row of the grid stands for 20 dB, so a slope changes by the filter's order in
 * rows per decade.
 */
#include "Optiform/CPlotMag.h"

#include "instlib/qzRecordText.h"
#include "platform/ui/Metrics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kDigitalColour = RGB(255, 0, 50);
constexpr COLORREF kAnalogColour = RGB(100, 0, 255);
constexpr COLORREF kLabelColour = RGB(0, 255, 0);
constexpr COLORREF kHatchColour = RGB(200, 0, 200);
// The front end's band edge that closes a band-reject filter's hatched area.
constexpr double kFrontEndTopHz = 7500.0;

// Corners are in millihertz: 7500000 gives 7500 Hz. They arrive as int, and the step through
// uint32_t keeps one above 2147483647 positive.
double Hz(int millihertz) { return double(uint32_t(millihertz)) / 1000.0; }

// The labels' 7-point font: the family that stands in for the 8-point dialog font, at 7/8
// of its size.
void CreateLabelFont(CFont& font) {
  const QFont dialog = DialogFont();
  const std::string family = dialog.family().toStdString();
  // A dialog font of 12 pixels gives (84 + 4) / 8 = 11, passed negative to mean character height.
  // Qt reports no pixel size for a font set in points; CreatePointFont then takes tenths of a
  // point, so 8 points give 70.
  if (dialog.pixelSize() > 0)
    font.CreateFont(-std::max(1, (dialog.pixelSize() * 7 + 4) / 8), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 0, 0, 0,
                    0, family.c_str());
  else
    font.CreatePointFont(std::max(1, int(dialog.pointSizeF() * 70 / 8 + 0.5)), family.c_str());
}

// Room kept between a legend and the plot's edge.
constexpr int kLegendMargin = 3;

}  // namespace

// The axis starts at 0.001 Hz, hence the 3: 100 Hz lies 2 + 3 = 5 decades from the left edge, and
// with decades = -1 it lies at 4, where a slope's next point goes.
int CPlotMag::Geometry::X(double hz, int decades) const {
  // A corner of 0 Hz lies far left of the plot; no position overflows an int.
  const double position = hz > 0 ? decade * (std::log10(hz) + 3 + decades) : -1e6;
  return int(std::clamp(position, -1e6, 1e6));
}

CPlotMag::CPlotMag()
    : m_penDigital(PS_SOLID, 3, kDigitalColour),
      m_penAnalog(PS_SOLID, 4, kAnalogColour),
      m_penGrid(PS_DOT, 1, RGB(2, 2, 2)) {}

CPlotMag::~CPlotMag() = default;

BOOL CPlotMag::CreateEx(DWORD exStyle, const char* title, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!CWnd::CreateEx(exStyle, title, style, rect, parent, id)) return FALSE;
  GetClientRect(&m_rcClient);
  m_nWidth = m_rcClient.Width();
  m_nHeight = m_rcClient.Height();
  return TRUE;
}

// The descriptor is copied, so the caller need not keep it; null takes the digital curve off the
// plot.
void CPlotMag::SetFilterInfo(const qzFILTDESC* desc) {
  m_bDigFilter = desc != nullptr;
  if (desc) m_digFilter = *desc;
  Invalidate(TRUE);
}

void CPlotMag::SetPhyFilterInfo() {
  m_phyFilter = qzFILTDESC{};
  qzSetFieldText(m_phyFilter.label, "Front End");
  m_phyFilter.hpfreq = 300;
  m_phyFilter.hporder = 1;
  m_phyFilter.hptype = 1;
  m_phyFilter.lpfreq = 7500000;
  m_phyFilter.lporder = 3;
  m_phyFilter.lptype = 0x101;
  m_bPhyFilter = true;
  Invalidate(TRUE);
}

void CPlotMag::OnPaint() {
  CPaintDC dc(this);
  dc.FillSolidRect(CRect(0, 0, m_nWidth, m_nHeight), RGB(0, 0, 0));
  // A plot too small for one grid step shows only its black ground.
  if (!Plot().Drawable()) return;
  if (!m_font.IsCreated()) CreateLabelFont(m_font);
  dc.SelectObject(&m_font);
  // Each paint queues the legends anew; without this they would pile up.
  m_legends.clear();
  DrawGrid(dc);
  if (m_bPhyFilter) DrawPhyFilter(dc);
  if (m_bDigFilter) DrawDigFilter(dc);
  if (m_bPhyFilter && m_bDigFilter) CreateFilterRgn(dc);
  DeleteRgn();
  // The texts come last, so no curve or hatching is drawn over them; the legends each on a
  // black ground of their own.
  DrawXLabels(dc);
  DrawYLabels(dc);
  DrawLegends(dc);
}

void CPlotMag::DrawGrid(CDC& dc) {
  m_nDecade = Plot().decade;
  m_nRow = Plot().row;
  // A step of 0 would keep the loops below from ending.
  if (m_nDecade <= 0 || m_nRow <= 0) return;
  CPen* previous = dc.SelectObject(&m_penGrid);
  for (int y = 0; y < m_nHeight; y += m_nRow) {
    dc.MoveTo(0, y);
    dc.LineTo(m_nWidth, y);
  }
  for (int x = 0; x < m_nWidth; x += m_nDecade) {
    dc.MoveTo(x, 0);
    dc.LineTo(x, m_nHeight);
  }
  dc.SelectObject(previous);
}

void CPlotMag::WriteLabel(CDC& dc, int x, int y, const char* text, COLORREF colour, UINT align, bool opaque) {
  dc.SetBkMode(opaque ? OPAQUE : TRANSPARENT);
  dc.SetBkColor(RGB(0, 0, 0));
  dc.SetTextColor(colour);
  const UINT previous = dc.SetTextAlign(align);
  dc.TextOut(x, y, text);
  dc.SetTextAlign(previous);
}

// A decade's label is drawn only where it clears the one before it and "Hz" by a blank:
// in a narrow plot the labels would otherwise run together.
void CPlotMag::DrawXLabels(CDC& dc) {
  m_xLabels.clear();
  const CSize hz = dc.GetTextExtent("Hz");
  WriteLabel(dc, m_nWidth, m_nHeight, "Hz", kLabelColour, TA_RIGHT | TA_BOTTOM);
  m_xLabels.push_back({"Hz", CRect(m_nWidth - hz.cx, m_nHeight - hz.cy, m_nWidth, m_nHeight)});
  const int gap = dc.GetTextExtent(" ").cx;
  int freeFrom = 0;
  // Multiplied before use, so the labels run from 0.001 to 1e+06; %g hides the rounding that the
  // repeated product gathers.
  double value = 0.0001;
  for (int i = 0; i < 10; ++i) {
    value *= 10;
    CString text;
    text.Format("%g", value);
    const CSize size = dc.GetTextExtent(text);
    const int left = i * m_nWidth / 10;
    // With labels 30 wide, a gap of 4 and a plot 300 wide, the first label frees x from 34 on, so
    // the one at 30 is dropped and the one at 60 can be drawn. A dropped label leaves freeFrom as
    // it is.
    if (left < freeFrom || left + size.cx + gap > m_nWidth - hz.cx) continue;
    WriteLabel(dc, left, m_nHeight, text, kLabelColour, TA_LEFT | TA_BOTTOM);
    m_xLabels.push_back({text, CRect(left, m_nHeight - size.cy, left + size.cx, m_nHeight)});
    freeFrom = left + size.cx + gap;
  }
}

void CPlotMag::DrawYLabels(CDC& dc) {
  WriteLabel(dc, 0, 0, "dB", kLabelColour);
  for (int k = 1; k <= 4; ++k) {
    CString text;
    text.Format("%d", -20 * (k - 1));
    const int height = dc.GetTextExtent(text).cy;
    WriteLabel(dc, 1, k * m_nHeight / 5 - height / 2, text, kLabelColour);
  }
}

// The legends name the curves in the band above the 0 dB line, where no curve of a pass
// band runs, from the right edge leftwards: the digital filter's, then the front end's.
void CPlotMag::WriteAnalogLabel(CDC&) { m_legends.push_back({"Analog Filter", kAnalogColour}); }

void CPlotMag::WriteDigitalLabel(CDC&, int, int) {
  // Goes to the front because the front end's legend is queued first, and DrawLegends gives the
  // first entry the place at the right edge.
  m_legends.insert(m_legends.begin(), Legend{"Digital Filter", kDigitalColour});
}

void CPlotMag::DrawLegends(CDC& dc) {
  m_legendPlaces.clear();
  const Geometry g = Plot();
  int right = g.width - kLegendMargin;
  for (const Legend& legend : m_legends) {
    const CSize size = dc.GetTextExtent(legend.text);
    const int top = std::max(0, (g.row - size.cy) / 2);
    WriteLabel(dc, right - size.cx, top, legend.text, legend.colour, TA_LEFT | TA_TOP, true);
    m_legendPlaces.push_back({legend.text, CRect(right - size.cx, top, right, top + size.cy)});
    right -= size.cx + 2 * kLegendMargin;
  }
}

void CPlotMag::DrawPolyline(CDC& dc, const std::vector<CPoint>& points) {
  CPen* previous = dc.SelectObject(m_penCurve ? m_penCurve : &m_penDigital);
  dc.Polyline(points.data(), int(points.size()));
  dc.SelectObject(previous);
}

void CPlotMag::DrawPhyFilter(CDC& dc) {
  // Pen and region must be set before the curve is drawn: DrawBandPassFilter serves both filters
  // and reaches them through these pointers.
  m_penCurve = &m_penAnalog;
  m_rgnCurve = &m_rgnPhysical;
  DrawBandPassFilter(dc, int(m_phyFilter.hpfreq), int(m_phyFilter.hporder), int(m_phyFilter.lpfreq),
                     int(m_phyFilter.lporder), true);
}

void CPlotMag::DrawDigFilter(CDC& dc) {
  m_penCurve = &m_penDigital;
  m_rgnCurve = &m_rgnDigital;
  const qzFILTDESC& f = m_digFilter;
  const int hp = int(f.hpfreq), lp = int(f.lpfreq), nh = int(f.hporder), nl = int(f.lporder);
  if (f.hpfreq == f.lpfreq) return;  // no filter, or a corner that is both
  // The tests for 0 come first: a corner of 0 means that side is not used, and 0 < 5000000 would
  // otherwise count as a band-pass. With both set, a high-pass corner of 250 Hz and a low-pass
  // corner of 5000 Hz pass the band between; swapped, they reject it.
  if (f.hpfreq == 0) DrawLoPassFilter(dc, lp, nl);
  else if (f.lpfreq == 0) DrawHiPassFilter(dc, hp, nh);
  else if (f.hpfreq < f.lpfreq) DrawBandPassFilter(dc, hp, nh, lp, nl, false);
  else DrawBandRejectFilter(dc, hp, nh, lp, nl);
}

void CPlotMag::DrawLoPassFilter(CDC& dc, int lpfreq, int order) {
  const Geometry g = Plot();
  const double fl = Hz(lpfreq);
  std::vector<CPoint> line{{0, g.row}, {g.X(fl), g.row}};
  // Each decade beyond the corner lowers the line by order rows: order 2 reaches row 3 (-40 dB)
  // after one decade and row 5 (-80 dB) after two.
  for (int k = 1; k <= 2; ++k) line.emplace_back(g.X(fl, k), (k * order + 1) * g.row);
  DrawPolyline(dc, line);
  WriteDigitalLabel(dc, 0, g.row - 20);
  const CPoint region[] = {{0, g.row}, {g.X(fl), g.row}, line.back(), {0, g.height}};
  m_rgnCurve->DeleteObject();
  m_rgnCurve->CreatePolygonRgn(region, 4, WINDING);
}

void CPlotMag::DrawHiPassFilter(CDC& dc, int hpfreq, int order) {
  const Geometry g = Plot();
  const double fh = Hz(hpfreq);
  std::vector<CPoint> line{{g.width, g.row}, {g.X(fh), g.row}};
  for (int k = 1; k <= 2; ++k) line.emplace_back(g.X(fh, -k), (k * order + 1) * g.row);
  DrawPolyline(dc, line);
  WriteDigitalLabel(dc, g.width - 60, g.row - 20);
  const CPoint region[] = {{g.width, g.row}, {g.X(fh), g.row}, line.back(), {g.width, g.height}};
  m_rgnCurve->DeleteObject();
  m_rgnCurve->CreatePolygonRgn(region, 4, WINDING);
}

void CPlotMag::DrawBandPassFilter(CDC& dc, int hpfreq, int hporder, int lpfreq, int lporder, bool physical) {
  const Geometry g = Plot();
  const double fh = Hz(hpfreq), fl = Hz(lpfreq);
  std::vector<CPoint> high{{g.X(fh), g.row}};
  // Three decades carry a shallow slope off the plot: the front end's corner at 0.3 Hz lies about
  // 2.48 decades from the left edge, so two would end inside it.
  for (int k = 1; k <= 3; ++k) high.emplace_back(g.X(fh, -k), (k * hporder + 1) * g.row);
  std::vector<CPoint> low{{g.X(fl), g.row}};
  for (int k = 1; k <= 2; ++k) low.emplace_back(g.X(fl, k), (k * lporder + 1) * g.row);
  DrawPolyline(dc, high);
  DrawPolyline(dc, low);
  DrawPolyline(dc, {{g.X(fh), g.row}, {g.X(fl), g.row}});
  if (physical) WriteAnalogLabel(dc);
  else WriteDigitalLabel(dc, g.decade, 4 * g.row);
  const CPoint region[] = {{g.X(fh), g.row}, high.back(), {0, g.height}, low.back(), {g.X(fl), g.row}};
  m_rgnCurve->DeleteObject();
  m_rgnCurve->CreatePolygonRgn(region, 5, WINDING);
}

void CPlotMag::DrawBandRejectFilter(CDC& dc, int hpfreq, int hporder, int lpfreq, int lporder) {
  const Geometry g = Plot();
  const double fh = Hz(hpfreq), fl = Hz(lpfreq);
  std::vector<CPoint> high{{g.X(fh), g.height}};
  // Measured up from the bottom edge, where the rejected band is drawn: with order 1 and rows of
  // 40 in a plot 200 high, the points lie at 160, 120 and 80.
  for (int k = 1; k <= 3; ++k) high.emplace_back(g.X(fh, k), g.height - k * hporder * g.row);
  std::vector<CPoint> low{{g.X(fl), g.height}};
  for (int k = 1; k <= 3; ++k) low.emplace_back(g.X(fl, -k), g.height - k * lporder * g.row);
  DrawPolyline(dc, high);
  DrawPolyline(dc, low);
  DrawPolyline(dc, {{g.X(fl), g.height}, {g.X(fh), g.height}});
  WriteDigitalLabel(dc, g.decade, 4 * g.row);
  // Two triangles, one right of fh and one left of fl, joined along the bottom edge so that a
  // single polygon holds both.
  const CPoint region[] = {{g.X(fh), g.height}, high.back(),        {g.X(kFrontEndTopHz), g.height},
                           {g.X(fl), g.height}, low.back(),         {-100, g.height}};
  m_rgnCurve->DeleteObject();
  m_rgnCurve->CreatePolygonRgn(region, 6, WINDING);
}

void CPlotMag::CreateFilterRgn(CDC& dc) {
  if (!m_rgnDigital.IsMade()) return;
  CRgn other;
  // Combining the region with itself copies it, so m_rgnPhysical stays as it was.
  if (m_bPhyFilter && m_rgnPhysical.IsMade()) other.CombineRgn(&m_rgnPhysical, &m_rgnPhysical, RGN_AND);
  else other.CreateRectRgn(0, 0, m_nWidth, m_nHeight);
  CRgn overlap;
  if (overlap.CombineRgn(&m_rgnDigital, &other, RGN_AND) == ERROR) return;
  CBrush hatch;
  hatch.CreateHatchBrush(HS_BDIAGONAL, kHatchColour);
  dc.FillRgn(&overlap, &hatch);
}

// Regions must not outlive the paint: a digital filter with equal corners makes none, and one left
// from the paint before would be hatched in its place.
void CPlotMag::DeleteRgn() {
  m_rgnDigital.DeleteObject();
  m_rgnPhysical.DeleteObject();
  m_penCurve = nullptr;
  m_rgnCurve = nullptr;
}
