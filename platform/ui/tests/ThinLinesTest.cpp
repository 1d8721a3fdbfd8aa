// The one-pixel polylines drawn from patterns of short segments against the same polylines
// stepped pixel by pixel.
#include "platform/ui/detail/ThinLines.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace thin_lines_test {
namespace {

using platform::ui::detail::DrawThinPolylines;
using platform::ui::detail::DrawThinPolylinesStepped;

constexpr int kShort = 63;       // the longest |dx| and |dy| drawn from a pattern
constexpr int kLargest = 16383;  // the largest coordinate drawn from patterns
constexpr QRgb kInk = 0xFF30C050;

QImage Black(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(0xFF000000u);
  return image;
}

// Whether the rows of `area` hold the same pixels in both pictures.
bool SameWithin(const QImage& one, const QImage& other, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(one.constScanLine(y)) + area.left();
    const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y)) + area.left();
    if (std::memcmp(a, b, std::size_t(area.width()) * sizeof(QRgb)) != 0) return false;
  }
  return true;
}

void Blacken(QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left(), area.width(), 0xFF000000u);
}

TEST(ThinLines, TheShortenedEndOfEveryShortSegmentMovesWithItsStartToTheLastCoordinate) {
  // A segment's shortened end is start + d * t, rounded down to 26.6 steps; it must be the
  // start's steps plus those of d * t alone, from every start, or the pattern of (dx, dy)
  // would not be its pixels.
  for (int across = 0; across <= kShort; ++across)
    for (int down = 0; down <= kShort; ++down) {
      const double t = 1.0 - 1.0 / std::max(1.0, QLineF(0, 0, across, down).length());
      for (const int d : {across, -across, down, -down}) {
        const double shortened = d * t;
        const int steps = int((kShort + 1 + shortened) * 64.) - (kShort + 1) * 64;
        for (int start = std::max(0, -d); start <= std::min(kLargest, kLargest - d); ++start)
          ASSERT_EQ(int((start + shortened) * 64.) - start * 64, steps)
              << "d " << d << " of (" << across << ", " << down << ") from " << start;
      }
    }
}

struct SegmentStarts {
  int width, height;
  std::vector<QPoint> starts;
};

// Every short segment from each start that keeps its end in the picture, drawn alone: the
// same pixels as stepped, around it and (what is left black after each) anywhere else.
TEST(ThinLines, EveryShortSegmentGivesTheSteppedPixelsFromStartsAtTheEdgesAndFarOut) {
  const std::vector<SegmentStarts> pictures = {
      {128, 128, {{64, 64}, {0, 0}, {127, 127}, {0, 127}, {127, 0}, {1, 126}}},
      {kLargest + 1, 70, {{kLargest, 35}, {kLargest - 63, 0}, {kLargest - 30, 69}}},
      {70, kLargest + 1, {{35, kLargest}, {69, kLargest - 63}}},
  };
  for (const SegmentStarts& picture : pictures) {
    QImage patterned = Black(picture.width, picture.height), stepped = patterned.copy();
    const QRect whole = patterned.rect();
    for (const QPoint& start : picture.starts) {
      int drawn = 0;
      for (int dx = -kShort; dx <= kShort; ++dx)
        for (int dy = -kShort; dy <= kShort; ++dy) {
          const CPoint points[] = {CPoint(start.x(), start.y()), CPoint(start.x() + dx, start.y() + dy)};
          if (!whole.contains(points[1].x, points[1].y) || (dx == 0 && dy == 0)) continue;
          const DWORD counts[] = {2};
          CRect reach, steppedReach;
          ASSERT_TRUE(DrawThinPolylines(patterned, kInk, points, counts, 1, reach));
          ASSERT_TRUE(DrawThinPolylinesStepped(stepped, kInk, points, counts, 1, steppedReach));
          ASSERT_EQ(reach, steppedReach);
          const QRect around =
              QRect(reach.left, reach.top, reach.Width(), reach.Height()).adjusted(-1, -1, 1, 1) & whole;
          ASSERT_TRUE(SameWithin(patterned, stepped, around))
              << "(" << dx << ", " << dy << ") from (" << start.x() << ", " << start.y() << ")";
          Blacken(patterned, around);
          Blacken(stepped, around);
          ++drawn;
        }
      ASSERT_TRUE(SameWithin(patterned, stepped, whole)) << "from (" << start.x() << ", " << start.y() << ")";
      EXPECT_GT(drawn, 4000);
    }
  }
}

struct RandomPicture {
  int width, height, reach;
};

// Waveform-like polylines, short and long steps mixed, in pictures up to and past the
// largest coordinate drawn from patterns.
TEST(ThinLines, RandomPolylinesGiveTheSteppedPixels) {
  std::mt19937 random(11);
  auto pick = [&random](int below) { return int(random() % unsigned(below)); };
  const std::vector<RandomPicture> pictures = {
      {40, 30, 4}, {300, 200, 70}, {1000, 64, 40}, {64, 900, 40}, {kLargest + 1, 40, 90}, {kLargest + 120, 20, 30},
  };
  for (const RandomPicture& picture : pictures) {
    SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height));
    QImage patterned = Black(picture.width, picture.height), stepped = patterned.copy();
    for (int round = 0; round < 300; ++round) {
      std::vector<CPoint> points;
      std::vector<DWORD> counts;
      for (int line = 0; line < 1 + pick(5); ++line) {
        const int count = 1 + pick(40);
        CPoint p(picture.width - 1 - pick(std::min(picture.width, 200)), pick(picture.height));
        for (int i = 0; i < count; ++i) {
          points.push_back(p);
          p.x = std::clamp(p.x + pick(2 * picture.reach + 1) - picture.reach, 0, picture.width - 1);
          p.y = std::clamp(p.y + pick(2 * picture.reach + 1) - picture.reach, 0, picture.height - 1);
        }
        counts.push_back(DWORD(count));
      }
      const QRgb ink = 0xFF000000u | QRgb(random() & 0xFFFFFF);
      CRect reach, steppedReach;
      ASSERT_TRUE(DrawThinPolylines(patterned, ink, points.data(), counts.data(), int(counts.size()), reach));
      ASSERT_TRUE(
          DrawThinPolylinesStepped(stepped, ink, points.data(), counts.data(), int(counts.size()), steppedReach));
      ASSERT_EQ(reach, steppedReach);
      ASSERT_TRUE(SameWithin(patterned, stepped, patterned.rect())) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace thin_lines_test
