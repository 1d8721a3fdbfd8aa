#include "platform/ui/detail/ThinLines.h"

#include <QImage>
#include <QLineF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The pixels of a short segment relative to its start, all within the rectangle of its two
// points: `count` pixels, one step apart along one axis from `first`, each its offset off
// the start across it.
struct Pattern {
  int8_t first;
  uint8_t count;
  bool alongY;
  bool stepped;  // stepped each time: the shortened end could round by its start
};

// The patterns are made a column of one dx at a time, when a segment of that dx is first
// drawn, from any thread: a waveform's segments mostly share a few.
class Patterns {
 public:
  // Null for a segment beyond the table or one stepped each time.
  const Pattern* Find(int dx, int dy) {
    const unsigned column = unsigned(dx + kTabled - 1), row = unsigned(dy + kTabled - 1);
    if (column >= kSide || row >= kSide) return nullptr;
    if (!made_[column].load(std::memory_order_acquire)) Make(column);
    const Pattern& pattern = patterns_[column * kSide + row];
    return pattern.stepped ? nullptr : &pattern;
  }

  const int8_t* Offsets(const Pattern& pattern) const { return offsets_[&pattern - patterns_]; }

 private:
  static constexpr unsigned kSide = 2 * kTabled - 1;
  static constexpr int kMostPixels = kTabled;

  void Make(unsigned column) {
    const std::lock_guard<std::mutex> lock(making_);
    if (made_[column].load(std::memory_order_relaxed)) return;
    std::vector<std::pair<int, int>> pixels;
    for (unsigned row = 0; row < kSide; ++row) {
      const unsigned index = column * kSide + row;
      patterns_[index] = Made(int(column) + 1 - kTabled, int(row) + 1 - kTabled, offsets_[index], pixels);
    }
    made_[column].store(true, std::memory_order_release);
  }

  static Pattern Made(int dx, int dy, int8_t* offsets, std::vector<std::pair<int, int>>& pixels) {
    constexpr int kOrigin = kTabled;
    pixels.clear();
    StepSegment(CPoint(kOrigin, kOrigin), CPoint(kOrigin + dx, kOrigin + dy),
                [&pixels](int x, int y) { pixels.emplace_back(x - kOrigin, y - kOrigin); });
    Pattern pattern{0, uint8_t(pixels.size()), !Consecutive(pixels, true), false};
    pattern.stepped = MayRoundByStart(dx, dy) || int(pixels.size()) > kMostPixels ||
                      (pattern.alongY && !Consecutive(pixels, false)) || !WithinPoints(pixels, dx, dy);
    if (pixels.empty() || pattern.stepped) return pattern;
    pattern.first = int8_t(pattern.alongY ? pixels[0].second : pixels[0].first);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      offsets[i] = int8_t(pattern.alongY ? pixels[i].first : pixels[i].second);
    return pattern;
  }

  static bool Consecutive(const std::vector<std::pair<int, int>>& pixels, bool alongX) {
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const int step = alongX ? pixels[i].first - pixels[i - 1].first : pixels[i].second - pixels[i - 1].second;
      if (step != 1) return false;
    }
    return true;
  }

  // Pixels within the rectangle of the segment's points need no bounds checked in an
  // image that holds both points.
  static bool WithinPoints(const std::vector<std::pair<int, int>>& pixels, int dx, int dy) {
    return std::all_of(pixels.begin(), pixels.end(), [dx, dy](const std::pair<int, int>& pixel) {
      return std::min(0, dx) <= pixel.first && pixel.first <= std::max(0, dx) && std::min(0, dy) <= pixel.second &&
             pixel.second <= std::max(0, dy);
    });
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

  Pattern patterns_[kSide * kSide] = {};
  int8_t offsets_[kSide * kSide][kMostPixels] = {};
  std::atomic<bool> made_[kSide] = {};
  std::mutex making_;
};

constinit Patterns thePatterns;

class Pixels {
 public:
  Pixels(QImage& image, QRgb colour, Patterns* patterns)
      : bits_(reinterpret_cast<QRgb*>(image.bits())),
        stride_(image.bytesPerLine() / int(sizeof(QRgb))),
        width_(image.width()),
        height_(image.height()),
        colour_(colour | 0xFF000000u),
        patterns_(patterns) {}

  // The segment from `from` to one step short of `to`, both in the image.
  void Segment(CPoint from, CPoint to) {
    if (const Pattern* pattern = patterns_ ? patterns_->Find(to.x - from.x, to.y - from.y) : nullptr)
      Patterned(from, *pattern, patterns_->Offsets(*pattern));
    else
      StepSegment(from, to, [this](int x, int y) { Put(x, y); });
  }

 private:
  void Put(int x, int y) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) bits_[y * stride_ + x] = colour_;
  }

  void Patterned(CPoint from, const Pattern& pattern, const int8_t* offsets) {
    const int count = pattern.count;
    if (pattern.alongY) {
      QRgb* pixel = bits_ + (from.y + pattern.first) * stride_ + from.x;
      for (int i = 0; i < count; ++i, pixel += stride_) pixel[offsets[i]] = colour_;
    } else {
      QRgb* pixel = bits_ + from.y * stride_ + from.x + pattern.first;
      for (int i = 0; i < count; ++i) pixel[offsets[i] * stride_ + i] = colour_;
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
  return Draw(image, colour, points, counts, polylines, reach, patterned ? &thePatterns : nullptr);
}

bool DrawThinPolylinesStepped(QImage& image, QRgb colour, const CPoint* points, const DWORD* counts, int polylines,
                              CRect& reach) {
  return Draw(image, colour, points, counts, polylines, reach, nullptr);
}

}  // namespace platform::ui::detail
