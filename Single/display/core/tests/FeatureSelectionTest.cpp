#include "Single/display/core/FeatureSelection.h"

#include <gtest/gtest.h>

namespace display {
namespace {

LassoBounds BoundsOf(const std::vector<LassoPoint>& lasso) {
  LassoBounds b;
  for (const LassoPoint& p : lasso) b.Grow(p.x, p.y);
  return b;
}

TEST(Lasso, EvenOddWithTheHalfOpenRule) {
  // A closed square 10..20 (the release repeats the first vertex).
  const std::vector<LassoPoint> square = {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
  const LassoBounds b = BoundsOf(square);
  const struct { int x, y; bool inside; } cases[] = {
      {15, 15, true}, {5, 15, false}, {25, 15, false}, {15, 25, false},
      {10, 15, true},   // on the left edge: x < crossing of the right edge only... and the left
      {15, 10, true},   // on the top edge: the half-open rule takes the top row
      {15, 20, false},  // the bottom row is not inside
  };
  for (const auto& c : cases) EXPECT_EQ(PointInLasso(c.x, c.y, b, square), c.inside) << c.x << "," << c.y;

  // A diamond whose left and right vertices are shared by two edges: a point level with
  // the right vertex crosses once on the left (the vertex counts once).
  const std::vector<LassoPoint> diamond = {{0, 10}, {10, 0}, {20, 10}, {10, 20}, {0, 10}};
  EXPECT_TRUE(PointInLasso(10, 10, BoundsOf(diamond), diamond));
  EXPECT_TRUE(PointInLasso(1, 10, BoundsOf(diamond), diamond));

  const std::vector<LassoPoint> two = {{0, 0}, {10, 10}};
  EXPECT_FALSE(PointInLasso(5, 5, BoundsOf(two), two));
  // Open lasso (the last vertex not joined to the first): the missing left edge never
  // counts, so a point left of the right edge is inside.
  const std::vector<LassoPoint> open = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  EXPECT_TRUE(PointInLasso(15, 15, BoundsOf(open), open));
  LassoBounds tight = b;
  tight.right = 14;  // outside the bounds is outside
  EXPECT_FALSE(PointInLasso(15, 15, tight, square));
}

TEST(PickHits, MostNamesThenNearestThenFirst) {
  // hit records: count, min depth, max depth, names...
  const std::vector<uint32_t> buffer = {1, 500, 900, 3,         // ellipsoid 3
                                        2, 700, 800, 1, 11,     // handle 11 of boundary 1
                                        2, 600, 800, 2, 12,     // nearer handle: wins
                                        2, 600, 800, 4, 13};    // equal depth: the first stays
  EXPECT_EQ(ProcessHits(4, buffer), (std::vector<uint32_t>{2, 12}));
  EXPECT_EQ(ProcessHits(1, buffer), (std::vector<uint32_t>{3}));
  EXPECT_TRUE(ProcessHits(0, buffer).empty());
  EXPECT_TRUE(ProcessHits(-1, buffer).empty());  // the buffer overflowed
  const std::vector<uint32_t> cut = {1, 500, 900, 3, 5, 1, 2};  // second record runs past the end
  EXPECT_EQ(ProcessHits(2, cut), (std::vector<uint32_t>{3}));
}

}  // namespace
}  // namespace display
