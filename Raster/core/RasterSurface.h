#pragma once
// Where the raster draws: 32-bit pixels (0xAARRGGBB) the window shows as they are. Text
// goes through the window's fonts; a surface without fonts measures 6 pixels a character
// and draws no text (tests and benchmarks).

#include <cstdint>
#include <string>
#include <vector>

namespace raster {

class PixelSurface {
 public:
  virtual ~PixelSurface() = default;
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t* Pixels() { return pixels_.data(); }
  uint32_t Pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  const uint32_t& PixelRow(int y) const { return pixels_[size_t(y) * size_t(width_)]; }
  // Clipped to the surface.
  void Fill(int x, int y, int w, int h, uint32_t argb);
  // The rectangle [x0, x1) x [y0, y1) moves one pixel to the left.
  void ScrollLeft(int x0, int y0, int x1, int y1);
  // The rows [y0, y1) of columns [0, x1) move by dy (positive: down).
  void ScrollVertical(int x1, int y0, int y1, int dy);

  virtual int TextWidth(const std::string& text) { return int(text.size()) * 6; }
  // Drawn unclipped with a transparent background, vertically centred in [top, bottom).
  virtual void Text(int /*left*/, int /*top*/, int /*bottom*/, const std::string& /*text*/, uint32_t /*argb*/) {}
  // The pixels changed (the window schedules a repaint of what changed).
  virtual void Changed() {}

  // The bounds of the pixels drawn since the last call ([x0, x1) x [y0, y1), empty when
  // nothing was drawn); the next call starts afresh.
  struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const Area&) const = default;
  };
  Area TakeDrawnArea();

 protected:
  // Widens the drawn area by the rectangle, clipped to the surface.
  void NoteDrawn(int x0, int y0, int x1, int y1);

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  Area drawn_;
};

}  // namespace raster
