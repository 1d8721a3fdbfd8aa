#pragma once
// The scrolling packet-rate chart of the main window: one column per rate sample, the
// newest on the right. The bitmap is plain pixels, so what it shows can be checked
// without drawing.

#include "platform/ui/Wnd.h"

#include <cstdint>
#include <vector>

namespace nexora {

constexpr COLORREF kChartGrid = 0x606060;
constexpr COLORREF kChartDot = 0xFFFF60;
constexpr COLORREF kChartBackground = 0x000000;

class RateChartBitmap {
 public:
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF Pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }

  // Draws the sample into the rightmost column (a full grey column once a second,
  // otherwise grid dots at a quarter, half and three quarters) with the load's dot,
  // then scrolls everything one pixel to the left.
  void AddSample(uint32_t loadKBps, uint32_t fullScaleKBps, uint32_t tick);

  // Row of the load's dot: full scale lands on the top row; -1 when above the chart.
  static int DotRow(uint32_t loadKBps, uint32_t fullScaleKBps, int height);

 private:
  void Set(int x, int y, COLORREF colour) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = colour; }
  int width_ = 0;
  int height_ = 0;
  std::vector<COLORREF> pixels_;
};

// The chart control: paints its bitmap.
class CRateChart : public CWnd {
 public:
  RateChartBitmap& Bitmap() { return bitmap_; }

 protected:
  void OnPaint() override;

 private:
  RateChartBitmap bitmap_;
};

}  // namespace nexora
