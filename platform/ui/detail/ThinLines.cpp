#include "platform/ui/detail/ThinLines.h"

#include <QImage>
#include <QLineF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::ui::detail {
namespace {

// The painter's 16.16 slope of a line in 26.6 coordinates.
int FixedDiv(int x, int y) {
  if (std::abs(x) > 0x7fff) return int(int64_t(x) * (1 << 16) / y);
  return x * (1 << 16) / y;
}

// Where a segment of (dx, dy) ends short of its last point, as a fraction of it,
// computed as the painter's line computes it; once for the short segments waveforms are
// made of.
double Shortened(int dx, int dy) {
  const QLineF whole(0, 0, dx, dy);
  return 1.0 - 1.0 / std::max(1.0, whole.length());
}

constexpr int kTabled = 64;

double ShortenedTo(int dx, int dy) {
  static const std::vector<double> table = [] {
    std::vector<double> fractions(std::size_t(kTabled) * kTabled);
    for (int x = 0; x < kTabled; ++x)
      for (int y = 0; y < kTabled; ++y) fractions[std::size_t(x) * kTabled + y] = Shortened(x, y);
    return fractions;
  }();
  const int across = std::abs(dx), down = std::abs(dy);
  if (across < kTabled && down < kTabled) return table[std::size_t(across) * kTabled + down];
  return Shortened(dx, dy);
}

// The painter's pixels of a one-pixel line in 26.6 positions, stepped along its longer
// axis, the line with half a pixel added at both ends; `put(along, across)` for each.
template <class Put>
void Steps(int across1, int along1, int across2, int along2, Put put) {
  const int slope = FixedDiv(across2 - across1, along2 - along1);
  int across = across1 * (1 << 10) - (slope >> 1);
  along1 -= 32;
  along2 += 32;
  int along = (along1 + 32) >> 6;
  const int last = (along2 + 32) >> 6;
  if (along == last) return;
  across += ((along * (1 << 6)) + (slope > 0 ? 32 : 0) - along1) * slope >> 6;
  do {
    put(along, across >> 16);
    across += slope;
  } while (++along < last);
}

template <class Put>
void Line(QPointF start, QPointF end, Put put) {
  int x1 = int(start.x() * 64.), y1 = int(start.y() * 64.), x2 = int(end.x() * 64.), y2 = int(end.y() * 64.);
  if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    Steps(x1, y1, x2, y2, [&put](int along, int across) { put(across, along); });
  } else {
    if (x1 == x2) return;
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    Steps(y1, x1, y2, x2, [&put](int along, int across) { put(along, across); });
  }
}

// The pixels of the segment from `from` to one step short of `to`; `put(x, y)` for each.
template <class Put>
void StepSegment(CPoint from, CPoint to, Put put) {
  const QPointF start(from.x, from.y);
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double t = ShortenedTo(to.x - from.x, to.y - from.y);
  const QPointF end(start.x() + dx * t, start.y() + dy * t);
  if (end == start)
    put(int(std::floor(start.x())), int(std::floor(start.y())));
  else
    Line(start, end, put);
}

// A segment starts on a whole pixel, which is a whole step in 26.6, so its slope and the
// run of its pixels depend on (dx, dy) alone and move with its start, as long as the
// shortened end does: as far as a start within this reaches, adding the start to the
// shortened (dx, dy) rounds to no other 26.6 step than the shortened (dx, dy) alone.
constexpr int kPatternedSide = 16384;

// The pixels of a short segment relative to its start: `count` pixels, one step apart
// along one axis from `first`, each `offsets[index + i]` of its column off the start
// across it.
struct Pattern {
  uint16_t index = 0;
  int8_t first = 0;
  uint8_t count = 0;
  int8_t lowest = 0, highest = 0;  // the least and greatest offset across
  bool alongX = true;
  bool stepped = false;  // the shortened end could round by its start: stepped each time
};

// The patterns of the short segments of one dx, by dy.
struct Column {
  std::vector<Pattern> patterns;
  std::vector<int8_t> offsets;
};

// The columns are made when a segment of their dx is first drawn, from any thread: a
// waveform's segments mostly share a few.
class Patterns {
 public:
  static Patterns& Get() {
    static Patterns patterns;
    return patterns;
  }

  static bool Tabled(int dx, int dy) {
    return unsigned(dx + kTabled - 1) < kSide && unsigned(dy + kTabled - 1) < kSide;
  }

  const Column& Of(int dx) {
    const Column* column = columns_[dx + kTabled - 1].load(std::memory_order_acquire);
    return column ? *column : Made(dx);
  }

 private:
  static constexpr unsigned kSide = 2 * kTabled - 1;

  const Column& Made(int dx) {
    const std::lock_guard<std::mutex> lock(making_);
    std::atomic<const Column*>& column = columns_[dx + kTabled - 1];
    if (!column.load(std::memory_order_relaxed)) {
      auto made = std::make_unique<Column>();
      made->patterns.reserve(kSide);
      std::vector<std::pair<int, int>> pixels;
      for (int dy = 1 - kTabled; dy < kTabled; ++dy) made->patterns.push_back(Made(dx, dy, *made, pixels));
      column.store(made.get(), std::memory_order_release);
      made_[dx + kTabled - 1] = std::move(made);
    }
    return *column.load(std::memory_order_relaxed);
  }

  static Pattern Made(int dx, int dy, Column& column, std::vector<std::pair<int, int>>& pixels) {
    constexpr int kOrigin = kTabled;
    pixels.clear();
    StepSegment(CPoint(kOrigin, kOrigin), CPoint(kOrigin + dx, kOrigin + dy),
                [&pixels](int x, int y) { pixels.emplace_back(x - kOrigin, y - kOrigin); });
    std::vector<int8_t>& offsets = column.offsets;
    Pattern pattern;
    pattern.index = uint16_t(offsets.size());
    pattern.count = uint8_t(pixels.size());
    pattern.alongX = Consecutive(pixels, true);
    pattern.stepped = MayRoundByStart(dx, dy) || (!pattern.alongX && !Consecutive(pixels, false));
    if (pixels.empty() || pattern.stepped) return pattern;
    pattern.first = int8_t(pattern.alongX ? pixels[0].first : pixels[0].second);
    for (const auto& [x, y] : pixels) offsets.push_back(int8_t(pattern.alongX ? y : x));
    const auto [lowest, highest] = std::minmax_element(offsets.begin() + pattern.index, offsets.end());
    pattern.lowest = *lowest;
    pattern.highest = *highest;
    return pattern;
  }

  static bool Consecutive(const std::vector<std::pair<int, int>>& pixels, bool alongX) {
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const int step = alongX ? pixels[i].first - pixels[i - 1].first : pixels[i].second - pixels[i - 1].second;
      if (step != 1) return false;
    }
    return true;
  }

  // A shortened end a hair below a 26.6 step could round up to it once a start is added.
  static bool MayRoundByStart(int dx, int dy) {
    const double t = ShortenedTo(dx, dy);
    for (const double d : {double(dx), double(dy)}) {
      const double steps = d * t * 64.;
      const double below = std::ceil(steps) - steps;
      if (below > 0 && below < 0x1p-20) return true;
    }
    return false;
  }

  std::atomic<const Column*> columns_[kSide] = {};
  std::unique_ptr<Column> made_[kSide];
  std::mutex making_;
};

class Pixels {
 public:
  Pixels(QImage& image, QRgb colour, Patterns* patterns)
      : bits_(reinterpret_cast<QRgb*>(image.bits())),
        stride_(image.bytesPerLine() / int(sizeof(QRgb))),
        width_(image.width()),
        height_(image.height()),
        colour_(colour | 0xFF000000u),
        patterns_(patterns) {}

  // The segment from `from` to one step short of `to`.
  void Segment(CPoint from, CPoint to) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    if (patterns_ && Patterns::Tabled(dx, dy)) {
      const Column& column = patterns_->Of(dx);
      const Pattern& pattern = column.patterns[std::size_t(dy + kTabled - 1)];
      if (!pattern.stepped) return Patterned(from, pattern, column.offsets.data() + pattern.index);
    }
    Stepped(from, to);
  }

  void Stepped(CPoint from, CPoint to) {
    StepSegment(from, to, [this](int x, int y) { Put(x, y); });
  }

 private:
  void Put(int x, int y) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) bits_[y * stride_ + x] = colour_;
  }

  void Patterned(CPoint from, const Pattern& pattern, const int8_t* offsets) {
    const int along = (pattern.alongX ? from.x : from.y) + pattern.first;
    const int across = pattern.alongX ? from.y : from.x;
    const int alongEnd = pattern.alongX ? width_ : height_, acrossEnd = pattern.alongX ? height_ : width_;
    const bool inside = along >= 0 && along + pattern.count <= alongEnd && across + pattern.lowest >= 0 &&
                        across + pattern.highest < acrossEnd;
    if (!inside) return PatternedPut(along, across, pattern, offsets);
    if (pattern.alongX) {
      QRgb* pixel = bits_ + across * stride_ + along;
      for (int i = 0; i < pattern.count; ++i) pixel[offsets[i] * stride_ + i] = colour_;
    } else {
      QRgb* pixel = bits_ + along * stride_ + across;
      for (int i = 0; i < pattern.count; ++i) pixel[i * stride_ + offsets[i]] = colour_;
    }
  }

  void PatternedPut(int along, int across, const Pattern& pattern, const int8_t* offsets) {
    for (int i = 0; i < pattern.count; ++i) {
      if (pattern.alongX)
        Put(along + i, across + offsets[i]);
      else
        Put(across + offsets[i], along + i);
    }
  }

  QRgb* bits_;
  int stride_, width_, height_;
  QRgb colour_;
  Patterns* patterns_;
};

// The rectangle of the points (empty for none).
CRect Reach(const CPoint* points, std::size_t count) {
  if (count == 0) return CRect(0, 0, 0, 0);
  CRect reach(points[0].x, points[0].y, points[0].x, points[0].y);
  for (std::size_t i = 1; i < count; ++i) {
    reach.left = std::min(reach.left, points[i].x);
    reach.right = std::max(reach.right, points[i].x);
    reach.top = std::min(reach.top, points[i].y);
    reach.bottom = std::max(reach.bottom, points[i].y);
  }
  return CRect(reach.left, reach.top, reach.right + 1, reach.bottom + 1);
}

bool Draw(QImage& image, QRgb colour, const CPoint* points, const DWORD* counts, int polylines, CRect& reach,
          Patterns* patterns) {
  std::size_t total = 0;
  for (int line = 0; line < polylines; ++line) total += counts[line];
  const CRect within = Reach(points, total);
  const bool inside = within.IsRectEmpty() || (within.left >= 0 && within.top >= 0 && within.right <= image.width() &&
                                               within.bottom <= image.height());
  if (image.format() != QImage::Format_RGB32 || !inside) return false;
  reach = within;
  Pixels pixels(image, colour, patterns);
  for (int line = 0; line < polylines; ++line) {
    const int count = int(counts[line]);
    for (int i = 1; i < count; ++i)
      if (points[i - 1] != points[i]) pixels.Segment(points[i - 1], points[i]);
    points += count;
  }
  return true;
}

}  // namespace

bool DrawThinPolylines(QImage& image, QRgb colour, const CPoint* points, const DWORD* counts, int polylines,
                       CRect& reach) {
  const bool patterned = image.width() <= kPatternedSide && image.height() <= kPatternedSide;
  return Draw(image, colour, points, counts, polylines, reach, patterned ? &Patterns::Get() : nullptr);
}

bool DrawThinPolylinesStepped(QImage& image, QRgb colour, const CPoint* points, const DWORD* counts, int polylines,
                              CRect& reach) {
  return Draw(image, colour, points, counts, polylines, reach, nullptr);
}

}  // namespace platform::ui::detail
