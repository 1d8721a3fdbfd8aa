/*
 * Paints the colour scale, again whenever the eccentricity changes.
 */
#include "Heatgrid/ColourBar.h"

#include "Heatgrid/core/RateScales.h"

void CColourBar::SetEccentricity(double eccentricity) {
  m_eccentricity = eccentricity;
  Invalidate(FALSE);
}

void CColourBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int64_t width = client.Width();
  for (uint32_t i = 0; i < heatgrid::kColourBarSegments; ++i) {
    // Each right edge equals the next left edge, so rounding leaves no gaps: at width 400, segment
    // 1 spans 1 to 3 and segment 2 starts at 3.
    const int left = int(i * width / heatgrid::kColourBarSegments);
    const int right = int((i + 1) * width / heatgrid::kColourBarSegments);
    const heatgrid::Rgb c = heatgrid::ColourAt(heatgrid::ColourBarIndex(i, m_eccentricity));
    dc.FillSolidRect(CRect(left, 0, right, client.Height()), RGB(c.red, c.green, c.blue));
  }
}
