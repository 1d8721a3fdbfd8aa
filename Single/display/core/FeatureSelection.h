#pragma once
// Selection in the feature space: the lasso drawn with the mouse, and the hit records
// of a picking pass.

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

namespace display {

struct LassoPoint {
  int x = 0, y = 0;
  bool operator==(const LassoPoint&) const = default;
};

struct LassoBounds {
  int left = INT_MAX, top = INT_MAX, right = -INT_MAX, bottom = -INT_MAX;
  void Reset() { *this = LassoBounds{}; }
  void Grow(int x, int y);
  bool Contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// Even-odd test against the lasso's edges in list order (the last vertex is not joined
// to the first; the release closes the lasso by repeating it). Half-open in y, so a
// horizontal edge never counts and a vertex shared by two edges counts once.
bool PointInLasso(int x, int y, const LassoBounds& bounds, std::span<const LassoPoint> lasso);

// The names of the winning hit record of a selection pass: the most names, then the
// smaller minimum depth (the first of equals). Empty for no hit, a negative count (the
// buffer overflowed) or records that run past the buffer.
std::vector<uint32_t> ProcessHits(int hits, std::span<const uint32_t> buffer);

}  // namespace display
