#pragma once
// The raster's pixels: labels, one pixel column per bin, comments, the cursor, the grid
// column every 100 columns, sweep and scrolling modes, and the vertical scrolling of the
// line list. Drawing happens when the model changes, into the window's surface.

#include "Raster/core/RasterModel.h"
#include "Raster/core/RasterSurface.h"

#include <array>
#include <cstdint>
#include <vector>

namespace raster {

// The colour table's raster entries (48..77) as 0xAARRGGBB, from COLORREF words.
using RasterColours = std::array<uint32_t, kRasterColourCount>;
RasterColours ColoursFromTable(const uint32_t* table, size_t count);
uint32_t FromColorRef(uint32_t colorRef);

struct ScrollBarState {
  int max = 0;   // range 0..max
  int page = 0;
  int position = 0;
  bool operator==(const ScrollBarState&) const = default;
};

class RasterPainter {
 public:
  RasterPainter(RasterModel& model, const IRasterChannels& channels, PixelSurface& surface);

  void SetColours(const RasterColours& colours) { colours_ = colours; }
  // The client area less the scroll bar.
  void SetClientSize(int dataWidth, int height);
  void SetMinimised(bool minimised) { minimised_ = minimised; }
  int LabelWidth() const { return labelWidth_; }
  int DataWidth() const { return w0_; }
  int Height() const { return h_; }
  int Columns() const { return std::max(0, w0_ - labelWidth_); }

  // Everything again: labels measured, layout, the visible lines.
  void Redraw();
  void Layout();
  void DrawLines(int from, int to);
  void DrawLabels();
  void RedrawLine(uint32_t channel);
  // The clock's drawing side.
  void ColumnClosing(int column);
  void ColumnAdvanced(int closed, Advance how);
  void DrawColumn(int column);

  // Geometry: display position p's centre and height (content y).
  int Centre(int p) const { return centres_[size_t(p)]; }
  int LineHeightAt(int p) const { return heights_[size_t(p)]; }
  int ScrollOffset() const { return offset_; }
  int FirstVisible() const { return first_; }
  int LastVisible() const { return last_; }
  // The lines whose band holds window y.
  std::vector<int> LinesAt(int y) const;
  int ColumnX(int column) const { return labelWidth_ + column - 1; }

  // Vertical scrolling.
  const ScrollBarState& ScrollBar() const { return scrollBar_; }
  void LineDown();
  void LineUp();
  void PageDown();
  void PageUp();
  void Thumb(int position) { pendingThumb_ = position + kTopMargin; }
  void Wheel(int delta);
  // Each heartbeat: a pending thumb position is applied every 20.
  void Heartbeat();

  // Bar scaling: channel 1's for front-end channels, the first analog input's for others.
  void RefreshChannels();

 private:
  void ScrollTo();
  void UpdateScrollBar();
  void FindFirstLine(int y);
  void FindLastLine();
  void DrawLabel(int p, bool measure);
  void DrawLine(int p);
  void DrawBin(int p, int column, int x);
  void DrawComment(int column, int p);
  void SetLabelWidth(int width);
  uint32_t Colour(RasterColour c) const { return colours_[size_t(c)]; }
  int WindowY(int contentY) const { return contentY - offset_; }
  int TotalHeight() const;

  RasterModel& model_;
  const IRasterChannels& channels_;
  PixelSurface& surface_;
  RasterColours colours_{};
  int w0_ = 0, h_ = 0;
  int labelWidth_ = 0;
  int offset_ = 0;
  int first_ = 0, last_ = 0;
  int gridCounter_ = 0;
  int pendingThumb_ = -1;
  int thumbCountdown_ = 20;
  bool minimised_ = false;
  std::vector<int> centres_, heights_;
  ScrollBarState scrollBar_;
  struct ChannelLook {
    bool continuous = false;
    bool serial = false;
    bool frontEnd = false;
    bool rawEnabled = false;
  };
  std::vector<ChannelLook> looks_;
  qzSCALING frontEndScaling_{}, analogInScaling_{};
};

}  // namespace raster
