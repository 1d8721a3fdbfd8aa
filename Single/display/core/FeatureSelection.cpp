/*
 * Finds what a mouse selection covers in two independent ways: by counting edge crossings of a
 * lasso, and by choosing one record from a picking buffer. PointInLasso first rejects by the
 * rectangle built up through Grow, so the bounds must have grown with every vertex, or points
 * inside the lasso are refused.
 */
#include "Single/display/core/FeatureSelection.h"

#include <algorithm>

namespace display {

void LassoBounds::Grow(int x, int y) {
  left = std::min(left, x);
  right = std::max(right, x);
  top = std::min(top, y);
  bottom = std::max(bottom, y);
}

bool PointInLasso(int x, int y, const LassoBounds& bounds, std::span<const LassoPoint> lasso) {
  if (!bounds.Contains(x, y) || lasso.size() < 3) return false;
  int crossings = 0;
  for (std::size_t i = 0; i + 1 < lasso.size(); ++i) {
    const LassoPoint& a = lasso[i];
    const LassoPoint& b = lasso[i + 1];
    // Also skips horizontal edges, whose equal y values would divide by zero below.
    if (!(std::min(a.y, b.y) <= y && y < std::max(a.y, b.y))) continue;
    if (x > std::max(a.x, b.x)) continue;
    // Integer crossing point, truncated as the drawn lasso is; 64-bit so far-off mouse
    // positions of a captured drag cannot overflow.
    const int64_t crossing = a.x + int64_t(b.x - a.x) * (y - a.y) / (b.y - a.y);
    if (x < crossing) ++crossings;
  }
  return crossings % 2 == 1;
}

std::vector<uint32_t> ProcessHits(int hits, std::span<const uint32_t> buffer) {
  std::vector<uint32_t> names;
  std::size_t best = 0, bestCount = 0;
  uint32_t bestDepth = 0;
  bool found = false;
  std::size_t at = 0;
  for (int h = 0; h < hits; ++h) {
    if (at + 3 > buffer.size()) break;
    const std::size_t count = buffer[at];
    // Written as a subtraction so that a huge count cannot overflow the sum. A cut-off record ends
    // the scan, but the best one before it still wins.
    if (count > buffer.size() - at - 3) break;
    const uint32_t minDepth = buffer[at + 1];
    if (!found || count > bestCount || (count == bestCount && minDepth < bestDepth)) {
      found = true;
      best = at + 3;
      bestCount = count;
      bestDepth = minDepth;
    }
    at += 3 + count;
  }
  if (found) names.assign(buffer.begin() + std::ptrdiff_t(best), buffer.begin() + std::ptrdiff_t(best + bestCount));
  return names;
}

}  // namespace display
