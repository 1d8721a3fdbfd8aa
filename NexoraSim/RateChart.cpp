/*
 * Keeps the chart as an array of colours, row by row, and paints from it. Resize must come before
 * the first sample, because it allocates the array and clears it; until then samples are ignored.
 * AddSample changes only the array, so a new column shows at the next paint.
 */
#include "NexoraSim/RateChart.h"

#include "platform/ui/Gdi.h"

#include <algorithm>

namespace nexora {

void RateChartBitmap::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  pixels_.assign(size_t(width_) * size_t(height_), kChartBackground);
}

int RateChartBitmap::DotRow(uint32_t load, uint32_t fullScale, int height) {
  if (fullScale == 0 || height <= 0) return -1;
  const uint64_t top = uint64_t(height - 1);
  // In 64 bits the product cannot overflow. With height 48 and full scale 24, a load of 12 rises
  // 23 and gives row 24; a load of 25 rises 48, above 47, and gives -1.
  const uint64_t rise = uint64_t(load) * top / fullScale;
  return rise > top ? -1 : int(top - rise);
}

void RateChartBitmap::AddSample(uint32_t load, uint32_t fullScale, uint32_t tick) {
  if (pixels_.empty()) return;
  const int x = width_ - 1;
  const bool secondMark = tick % 100 == 0;
  for (int y = 0; y < height_; ++y) Set(x, y, secondMark ? kChartGrid : kChartBackground);
  if (!secondMark)
    for (double fraction : {0.25, 0.5, 0.75}) {
      const int y = height_ - 1 - int(height_ * fraction);
      if (y >= 0) Set(x, y, kChartGrid);
    }
  if (const int y = DotRow(load, fullScale, height_); y >= 0) Set(x, y, kChartDot);
  // The rightmost column keeps its old pixels after the shift, which is why each sample first
  // repaints it from top to bottom.
  for (int row = 0; row < height_; ++row) {
    auto begin = pixels_.begin() + ptrdiff_t(row) * width_;
    std::copy(begin + 1, begin + width_, begin);
  }
}

void CRateChart::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int width = std::min<int>(client.Width(), bitmap_.Width());
  const int height = std::min<int>(client.Height(), bitmap_.Height());
  dc.FillSolidRect(client, kChartBackground);
  // Columns are mostly one colour: fill runs, not pixels.
  for (int x = 0; x < width; ++x) {
    int start = 0;
    // The extra step at y == height closes the last run without reading a pixel there.
    for (int y = 1; y <= height; ++y) {
      if (y < height && bitmap_.Pixel(x, y) == bitmap_.Pixel(x, start)) continue;
      const COLORREF colour = bitmap_.Pixel(x, start);
      if (colour != kChartBackground) dc.FillSolidRect(CRect(x, start, x + 1, y), colour);
      start = y;
    }
  }
}

}  // namespace nexora
