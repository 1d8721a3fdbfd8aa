#include "platform/ui/detail/ThinLines.h"

#include <QImage>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

class Pixels {
 public:
  Pixels(QImage& image, QRgb colour)
      : bits_(reinterpret_cast<QRgb*>(image.bits())),
        stride_(image.bytesPerLine() / int(sizeof(QRgb))),
        width_(image.width()),
        height_(image.height()),
        colour_(colour | 0xFF000000u) {}

  // The segment from `from` to one step short of `to`.
  void Segment(CPoint from, CPoint to) {
    const QPointF start(from.x, from.y);
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double t = ShortenedTo(to.x - from.x, to.y - from.y);
    const QPointF end(start.x() + dx * t, start.y() + dy * t);
    if (end == start)
      Put(int(std::floor(start.x())), int(std::floor(start.y())));
    else
      Line(start, end);
  }

 private:
  void Put(int x, int y) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) bits_[y * stride_ + x] = colour_;
  }

  // The line with half a pixel added at both ends, stepped along its longer axis in
  // 26.6 positions with the painter's rounding.
  void Line(QPointF start, QPointF end) {
    int x1 = int(start.x() * 64.), y1 = int(start.y() * 64.), x2 = int(end.x() * 64.), y2 = int(end.y() * 64.);
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
      if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
      }
      Steps(x1, y1, x2, y2, [this](int along, int across) { Put(across, along); });
    } else {
      if (x1 == x2) return;
      if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
      }
      Steps(y1, x1, y2, x2, [this](int along, int across) { Put(along, across); });
    }
  }

  template <class Put>
  static void Steps(int across1, int along1, int across2, int along2, Put put) {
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

  QRgb* bits_;
  int stride_, width_, height_;
  QRgb colour_;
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

}  // namespace

bool DrawThinPolylines(QImage& image, QRgb colour, const CPoint* points, const DWORD* counts, int polylines,
                       CRect& reach) {
  std::size_t total = 0;
  for (int line = 0; line < polylines; ++line) total += counts[line];
  const CRect within = Reach(points, total);
  const bool inside = within.IsRectEmpty() || (within.left >= 0 && within.top >= 0 && within.right <= image.width() &&
                                               within.bottom <= image.height());
  if (image.format() != QImage::Format_RGB32 || !inside) return false;
  reach = within;
  Pixels pixels(image, colour);
  for (int line = 0; line < polylines; ++line) {
    const int count = int(counts[line]);
    for (int i = 1; i < count; ++i)
      if (points[i - 1] != points[i]) pixels.Segment(points[i - 1], points[i]);
    points += count;
  }
  return true;
}

}  // namespace platform::ui::detail
