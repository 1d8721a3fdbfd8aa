/*
 * Keeps the pixel rows together with one rectangle bounding what was drawn into them. Fill and the
 * scrolls clip to the surface; they and Resize report through NoteDrawn, which widens drawn_ until
 * TakeDrawnArea hands it out and empties it. Writes through Pixels() do not enter drawn_.
 */
#include "Raster/core/RasterSurface.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace raster {

void PixelSurface::Resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
  // The old rectangle belongs to the previous size, so it goes before the new surface is noted as
  // a whole.
  drawn_ = {};
  NoteDrawn(0, 0, width_, height_);
}

void PixelSurface::NoteDrawn(int x0, int y0, int x1, int y1) {
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(width_, x1);
  y1 = std::min(height_, y1);
  if (x1 <= x0 || y1 <= y0) return;
  if (drawn_.Empty()) {
    drawn_ = {x0, y0, x1, y1};
    return;
  }
  drawn_ = {std::min(drawn_.x0, x0), std::min(drawn_.y0, y0), std::max(drawn_.x1, x1), std::max(drawn_.y1, y1)};
}

PixelSurface::Area PixelSurface::TakeDrawnArea() { return std::exchange(drawn_, Area{}); }

void PixelSurface::Fill(int x, int y, int w, int h, uint32_t argb) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
  for (int row = y0; row < y1; ++row) std::fill_n(&pixels_[size_t(row) * size_t(width_) + size_t(x0)], std::max(0, x1 - x0), argb);
  NoteDrawn(x0, y0, x1, y1);
}

void PixelSurface::ScrollLeft(int x0, int y0, int x1, int y1) {
  // Pixels land one column to the left, so column 0 cannot be a source.
  x0 = std::max(1, x0);
  x1 = std::min(width_, x1);
  y0 = std::max(0, y0);
  y1 = std::min(height_, y1);
  if (x1 <= x0) return;
  for (int row = y0; row < y1; ++row) {
    uint32_t* line = &pixels_[size_t(row) * size_t(width_)];
    // Source and destination overlap, hence memmove; column x1 - 1 keeps its old pixel.
    std::memmove(line + x0 - 1, line + x0, size_t(x1 - x0) * sizeof(uint32_t));
  }
  NoteDrawn(x0 - 1, y0, x1, y1);
}

void PixelSurface::ScrollVertical(int x1, int y0, int y1, int dy) {
  x1 = std::min(width_, x1);
  y0 = std::max(0, y0);
  y1 = std::min(height_, y1);
  if (dy == 0 || x1 <= 0 || y1 <= y0) return;
  auto copyRow = [&](int from, int to) {
    if (from >= y0 && from < y1 && to >= y0 && to < y1)
      std::memcpy(&pixels_[size_t(to) * size_t(width_)], &pixels_[size_t(from) * size_t(width_)], size_t(x1) * 4);
  };
  // The copy order keeps a source row from being overwritten before it is read: for rows 0..9 and
  // dy 3, row 9 takes row 6 first, and rows 0 to 2, which have no source, stay as they were.
  if (dy > 0)
    for (int row = y1 - 1; row >= y0; --row) copyRow(row - dy, row);
  else
    for (int row = y0; row < y1; ++row) copyRow(row - dy, row);
  NoteDrawn(0, y0, x1, y1);
}

}  // namespace raster
