/*
 * Draws the raster model into a pixel surface: labels at the left, then one pixel column per bin.
 * Layout stacks the lines in content coordinates as centres_ and heights_, indexed by display
 * position, and offset_ turns content y into window y. Scrolling picks a new first_, from which
 * offset_ and last_ follow, and drawing covers first_ to last_. Redraw measures the labels before
 * any bins, because the label width decides how many columns the model gets. On the clock's path
 * ColumnClosing paints the finished column, then ColumnAdvanced moves the cursor or the picture
 * and reports the surface changed.
 */
#include "Raster/core/RasterPainter.h"

#include "Raster/core/RasterRanges.h"

#include <algorithm>
#include <cstring>

namespace raster {

// Swaps red and blue and forces full opacity; the top byte of the input is ignored. For example,
// 0x00FF8000 gives 0xFF0080FF.
uint32_t FromColorRef(uint32_t colorRef) {
  const uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Entries beyond the end of a short table become opaque black, so the table is not read past
// count.
RasterColours ColoursFromTable(const uint32_t* table, size_t count) {
  RasterColours colours{};
  for (size_t k = 0; k < colours.size(); ++k)
    colours[k] = kRasterColourBase + k < count ? FromColorRef(table[kRasterColourBase + k]) : 0xFF000000u;
  return colours;
}

RasterPainter::RasterPainter(RasterModel& model, const IRasterChannels& channels, PixelSurface& surface)
    : model_(model), channels_(channels), surface_(surface) {
  RefreshChannels();
}

// Caches what drawing asks about each channel, so that DrawBin makes no interface calls per pixel.
// Slot 0 is unused, as channels count from 1. Run it again when the channel count or setup
// changes: looks_ is indexed up to the model's ChannelCount().
void RasterPainter::RefreshChannels() {
  const uint32_t n = model_.ChannelCount();
  looks_.assign(n + 1, {});
  for (uint32_t c = 1; c <= n; ++c)
    looks_[c] = {channels_.IsContinuous(c), channels_.IsSerial(c), channels_.IsFrontEnd(c), channels_.RawStreamEnabled(c)};
  channels_.Scaling(1, &frontEndScaling_);
  channels_.Scaling(channels_.FirstAnalogInChannel(), &analogInScaling_);
}

void RasterPainter::SetClientSize(int dataWidth, int height) {
  w0_ = std::max(0, dataWidth);
  h_ = std::max(0, height);
  model_.SetDataColumns(Columns());
  Redraw();
}

void RasterPainter::SetLabelWidth(int width) {
  labelWidth_ = width;
  model_.SetDataColumns(Columns());
}

// Width 0 makes DrawLines measure the labels afresh; without it the column could only grow, never
// shrink.
void RasterPainter::Redraw() {
  SetLabelWidth(0);
  Layout();
  DrawLines(first_, last_);
}

// Content y just below the last line, top margin included. Subtracting half and adding the whole
// height keeps odd heights exact: a line of 5 at top 10 has its centre at 12 and ends at 12 - 2 +
// 5 = 15.
int RasterPainter::TotalHeight() const {
  return centres_.empty() ? kTopMargin : centres_.back() - heights_.back() / 2 + heights_.back();
}

void RasterPainter::Layout() {
  const auto& order = model_.Order();
  centres_.resize(order.size());
  heights_.resize(order.size());
  int top = kTopMargin;
  for (size_t p = 0; p < order.size(); ++p) {
    heights_[p] = LineHeight(model_.Size(order[p]));
    centres_[p] = top + heights_[p] / 2;
    top += heights_[p];
  }
  // Lines may have been removed since the last layout, so first_ is pulled back before it is used
  // as an index.
  if (first_ >= int(order.size())) first_ = std::max(0, int(order.size()) - 1);
  offset_ = order.empty() ? 0 : centres_[size_t(first_)] - heights_[size_t(first_)] / 2 - kTopMargin;
  UpdateScrollBar();
}

void RasterPainter::UpdateScrollBar() {
  if (centres_.empty()) {
    scrollBar_ = {};
    first_ = last_ = 0;
    offset_ = 0;
    return;
  }
  const int total = TotalHeight();
  scrollBar_ = h_ < total ? ScrollBarState{centres_.back() + heights_.back(), std::max(0, h_ - kTopMargin), 0}
                          : ScrollBarState{};
  const int limit = std::max(0, scrollBar_.max - scrollBar_.page) + kTopMargin;
  // The content shrank or the window grew: a line further up becomes the first, and offset_ is
  // taken from that line's top so that it still starts exactly below the margin.
  if (offset_ > limit) {
    scrollBar_.position = limit;
    FindFirstLine(limit);
    offset_ = centres_[size_t(first_)] - heights_[size_t(first_)] / 2 - kTopMargin;
  } else {
    scrollBar_.position = offset_;
  }
  FindLastLine();
}

void RasterPainter::FindFirstLine(int y) {
  if (centres_.empty()) return;
  const size_t last = centres_.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    const bool restFits = heights_[last] + heights_[size_t(first_)] + centres_[last] < h_ + centres_[i];
    const int top = centres_[i] - heights_[i] / 2;
    if (restFits || (y >= top && y < top + heights_[i])) {
      first_ = int(i);
      return;
    }
  }
}

void RasterPainter::FindLastLine() {
  if (centres_.empty()) return;
  // Content y of the window's bottom edge. When the lines end above it, no band matches and the
  // last line stands.
  const int y = centres_[size_t(first_)] + h_ - heights_[size_t(first_)] / 2 - kTopMargin;
  last_ = int(centres_.size()) - 1;
  for (int p = first_; p < int(centres_.size()); ++p) {
    const int top = centres_[size_t(p)] - heights_[size_t(p)] / 2;
    if (y >= top && y < top + heights_[size_t(p)]) {
      last_ = p;
      return;
    }
  }
}

// Bands are half-open, so a y on a border belongs to the lower line.
std::vector<int> RasterPainter::LinesAt(int y) const {
  std::vector<int> hits;
  const int contentY = y + offset_;
  for (size_t p = 0; p < centres_.size(); ++p) {
    const int top = centres_[p] - heights_[p] / 2;
    if (heights_[p] > 0 && contentY >= top && contentY < top + heights_[p]) hits.push_back(int(p));
  }
  return hits;
}

void RasterPainter::DrawLines(int from, int to) {
  const uint32_t background = Colour(RasterColour::Background);
  const int lines = int(model_.Order().size());
  // The sizes differ when the model's order has changed and Layout has not run since; positions
  // would then index the wrong entries, so only background is drawn.
  if (lines == 0 || centres_.size() != size_t(lines)) {
    surface_.Fill(0, 0, w0_, h_, background);
    surface_.Changed();
    return;
  }
  from = std::clamp(from, 0, lines - 1);
  to = std::min(to, lines - 1);
  surface_.Fill(0, 0, w0_, kTopMargin, background);
  if (to >= from) {
    const int top = WindowY(centres_[size_t(from)] - heights_[size_t(from)] / 2);
    const int bottom = WindowY(centres_[size_t(to)] - heights_[size_t(to)] / 2 + heights_[size_t(to)]);
    surface_.Fill(0, top, w0_, bottom - top, background);
    if (from == to || to == lines - 1) surface_.Fill(0, bottom, w0_, h_ - bottom, background);
  }
  // A separate pass, since each wider label moves the data columns; bins drawn in the same pass
  // would land at differing x.
  if (labelWidth_ == 0) {
    for (int p = from; p <= to; ++p) DrawLabel(p, true);
    if (to < from) {
      surface_.Changed();
      return;
    }
  }
  for (int p = from; p <= to; ++p) {
    DrawLabel(p, false);
    DrawLine(p);
  }
  surface_.Changed();
}

void RasterPainter::DrawLabels() {
  if (labelWidth_ == 0) {
    Redraw();
    return;
  }
  for (int p = first_; p <= last_ && p < int(centres_.size()); ++p) DrawLabel(p, false);
  surface_.Changed();
}

void RasterPainter::DrawLabel(int p, bool measure) {
  const int id = model_.Order()[size_t(p)];
  const uint32_t c = LineChannel(id);
  // The comment line's channel is one past the last real one and has no entry in looks_, so the
  // range test must come first.
  const bool marked = c <= model_.ChannelCount() && looks_[c].rawEnabled && model_.Channel(c).rawChosen;
  const std::string text = model_.Label(id) + (marked ? "*" : "  ");
  if (measure) {
    SetLabelWidth(std::max(labelWidth_, surface_.TextWidth(text)));
    return;
  }
  const int top = WindowY(centres_[size_t(p)] - heights_[size_t(p)] / 2);
  // One pixel narrower than the label width, because ColumnX puts column 0 at labelWidth_ - 1.
  surface_.Fill(0, top, std::max(0, labelWidth_ - 1), heights_[size_t(p)], Colour(RasterColour::Background));
  const RasterColour colour =
      model_.LineSelected(id) ? RasterColour::SelectedChannelBackground : RasterColour::SelectedChannelText;
  surface_.Text(0, top, top + heights_[size_t(p)], text, Colour(colour));
}

void RasterPainter::DrawLine(int p) {
  const int id = model_.Order()[size_t(p)];
  const int length = model_.RowLength();
  const bool comments = LineChannel(id) == model_.CommentChannel();
  for (int j = 0; j < length; ++j) {
    if (comments)
      DrawComment(j, p);
    else
      DrawBin(p, j, ColumnX(j));
  }
}

void RasterPainter::RedrawLine(uint32_t channel) {
  const int p = model_.Position(LineId(channel, model_.SingleLine() ? kKindWhole : kKindContinuous));
  // A line that is not displayed has position -1, which the first test rejects, as first_ is not
  // negative.
  if (p < first_ || p > last_ || size_t(p) >= centres_.size()) return;
  const int h = heights_[size_t(p)];
  const int top = WindowY(centres_[size_t(p)] - h / 2);
  // A line of 200 gets one row more: its bar reaches from -100 to +100 around the centre, which is
  // 201 rows.
  surface_.Fill(labelWidth_ - 1, top, w0_ - labelWidth_ + 1, h == 200 ? h + 1 : h, Colour(RasterColour::Background));
  DrawLine(p);
  surface_.Changed();
}

void RasterPainter::DrawColumn(int column) {
  if (column < 0 || column >= model_.RowLength()) return;
  const uint32_t comments = model_.CommentChannel();
  for (int p = first_; p <= last_ && p < int(centres_.size()); ++p) {
    if (LineChannel(model_.Order()[size_t(p)]) == comments)
      DrawComment(column, p);
    else
      DrawBin(p, column, ColumnX(column));
  }
}

void RasterPainter::DrawBin(int p, int column, int x) {
  const int id = model_.Order()[size_t(p)];
  const uint32_t c = LineChannel(id);
  if (c > model_.ChannelCount()) return;
  const int kind = LineKind(id);
  const int h = heights_[size_t(p)];
  const int cy = WindowY(centres_[size_t(p)]);
  const ChannelState& s = model_.Channel(c);
  // BinAt returns by value; binding it to a const reference keeps the temporary alive to the end
  // of the method.
  const Bin& bin = model_.BinAt(c, column);
  surface_.Fill(x, cy, 1, 1, Colour(RasterColour::GridLines));
  const int barKind = model_.SingleLine() ? kKindWhole : kKindContinuous;
  if (kind == barKind && ((s.contShown && looks_[c].continuous) || s.rawShown)) {
    const int half = h / 2;
    if (const auto full = BarFullScale(looks_[c].frontEnd ? frontEndScaling_ : analogInScaling_, s.contRange)) {
      // Scales samples to pixels from the centre, clamped to half the line height. With h = 200
      // and a full scale of 512, a maximum of 256 gives 256 * 100 / 512 = 50 rows above the
      // centre.
      const int lo = int(std::clamp<int64_t>(int64_t(bin.min) * half / *full, -half, half));
      const int hi = int(std::clamp<int64_t>(int64_t(bin.max) * half / *full, -half, half));
      if (hi >= lo) surface_.Fill(x, cy - hi, 1, hi - lo + 1, Colour(RasterColour::ContinuousWave));
    }
  }
  if (!model_.EventsShown(id)) return;
  const int q = h / 2;
  if (!s.digital) {
    for (int unit = 0; unit <= 5; ++unit) {
      // Kind 0 accepts any unit, kind k only unit k - 1. The lowest accepted unit wins: flags
      // 0b110 on a kind 0 line draw unit 1's colour and stop.
      if (!(bin.flags & (1u << unit)) || (kind != 0 && kind != unit + 1)) continue;
      const int colour = unit == 0 ? int(RasterColour::UnclassifiedUnit) : int(RasterColour::Unit1) + unit - 1;
      surface_.Fill(x, cy - q / 2, 1, q, colours_[size_t(colour)]);
      return;
    }
  } else if ((bin.flags & 3) && (kind == 0 || (uint16_t(bin.min) >> (kind - 1) & 1) || looks_[c].serial)) {
    // For digital channels bin.min is read as a bit pattern: a line of kind 3 needs bit 2 set.
    // Kind 0 and serial channels get the tick whatever the bits are.
    surface_.Fill(x, cy - q / 2, 1, q, Colour(RasterColour::UnclassifiedUnit));
  }
}

void RasterPainter::DrawComment(int column, int p) {
  const auto& slot = model_.CommentAt(column);
  if (!slot) return;
  const CommentCopy& copy = *slot;
  uint32_t colour = 0;
  std::memcpy(&colour, &copy[28], 4);
  // A colour of 0, also after this shift, selects the table's colours below.
  if (copy[16] == 255) colour <<= 6;
  const std::string text(reinterpret_cast<const char*>(&copy[32]));  // NUL at byte 159
  const int tw = surface_.TextWidth(text);
  // The text ends just left of its column: label width 60, column 300 and text width 80 give 279
  // to 358, with the column at 359. Text too long for that starts at the first column instead and
  // runs over its mark.
  const int left = std::max(labelWidth_ - 1, labelWidth_ + column - tw - 1);
  const int h = heights_[size_t(p)];
  const int top = WindowY(centres_[size_t(p)] - h / 2);
  surface_.Text(left, top, top + h, text, colour ? FromColorRef(colour) : Colour(RasterColour::CommentText));
  surface_.Fill(ColumnX(column), 0, 1, h_, colour ? FromColorRef(colour) : Colour(RasterColour::GridLines));
}

void RasterPainter::ColumnClosing(int column) {
  if (minimised_) return;
  if (++gridCounter_ >= kGridSpacing) gridCounter_ = 0;
  const RasterColour fill = gridCounter_ == 0 ? RasterColour::GridLines : RasterColour::Background;
  // Clears the full height first, removing the cursor or older data; the bins are then drawn over
  // the grid or background. Changed() is left to ColumnAdvanced.
  surface_.Fill(ColumnX(column), 0, 1, h_, Colour(fill));
  DrawColumn(column);
}

void RasterPainter::ColumnAdvanced(int closed, Advance how) {
  if (minimised_) return;
  // labelWidth_ + closed is ColumnX(closed + 1), so the cursor stands on the column now being
  // filled, and is left out when that lies beyond the last one.
  if (how == Advance::Next && closed + 1 < Columns())
    surface_.Fill(labelWidth_ + closed, 0, 1, h_, Colour(RasterColour::ContinuousWave));
  else if (how == Advance::Scrolled)
    surface_.ScrollLeft(labelWidth_, 0, w0_, h_);
  surface_.Changed();
}

// ---- Vertical scrolling ----

// The visible lines are drawn again (not moved): a scroll is rare beside the columns.
void RasterPainter::ScrollTo() {
  // Any completed scroll drops a waiting thumb position, so an older drag cannot undo a newer
  // move.
  pendingThumb_ = -1;
  if (centres_.empty()) return;
  offset_ = centres_[size_t(first_)] - heights_[size_t(first_)] / 2 - kTopMargin;
  const int limit = std::max(0, scrollBar_.max - scrollBar_.page) + kTopMargin;
  scrollBar_.position = std::clamp(offset_, 0, limit);
  FindLastLine();
  DrawLines(first_, last_);
}

void RasterPainter::LineDown() {
  // Stops once the window's bottom edge has reached the end of the content.
  if (!centres_.empty() && offset_ + h_ < centres_.back() + heights_[size_t(first_)] &&
      first_ + 1 < int(centres_.size()))
    ++first_;
  ScrollTo();
}

void RasterPainter::LineUp() {
  if (first_ > 0) --first_;
  ScrollTo();
}

void RasterPainter::PageDown() {
  // The last visible line becomes the first, so a partly hidden line is shown whole on the next
  // page.
  if (!centres_.empty()) FindFirstLine(centres_[size_t(last_)]);
  ScrollTo();
}

void RasterPainter::PageUp() {
  if (!centres_.empty()) {
    // Less than a page lies above, so go straight to the top.
    if (centres_[size_t(first_)] < h_ - kTopMargin)
      first_ = 0;
    else
      FindFirstLine(kTopMargin + centres_[size_t(first_)] - h_);
  }
  ScrollTo();
}

void RasterPainter::Wheel(int delta) {
  if (delta < 0)
    LineDown();
  else
    LineUp();
}

void RasterPainter::Heartbeat() {
  // The countdown runs only while a thumb position waits, so the many positions of a drag cost at
  // most one redraw per 20 heartbeats.
  if (pendingThumb_ < 0 || --thumbCountdown_ > 0) return;
  thumbCountdown_ = 20;
  if (scrollBar_.position == pendingThumb_) return;
  FindFirstLine(pendingThumb_);
  ScrollTo();
}

}  // namespace raster
