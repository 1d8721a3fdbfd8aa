/*
 * Checks the pure arithmetic of the grid: the size of the default grid, the order in which
 * channels fill it, the pixel rectangle of a cell and the extent of a given map. The expected
 * values are literal numbers, so a change of rounding or direction shows up here. Rows count from
 * the bottom, while pixels count from the top.
 */
#include "ChannelGrid/core/GridGeometry.h"

#include <gtest/gtest.h>

#include <set>

namespace grid {
namespace {

TEST(DefaultGrid, ColumnsDoubleAndRowsHoldEveryChannel) {
  struct Case {
    uint32_t frontEnd;
    GridExtent extent;
  };
  // The step lies between 256 and 257: 16 columns by 16 rows are exactly full, so one more channel
  // doubles the columns to 32 and needs 9 rows. No channels still give a 1 x 1 grid.
  const Case cases[] = {{0, {1, 1}},     {1, {1, 1}},     {2, {1, 2}},     {3, {2, 2}},
                        {96, {16, 6}},   {100, {16, 7}},  {128, {16, 8}},  {256, {16, 16}},
                        {257, {32, 9}},  {512, {32, 16}}, {596, {32, 19}}};
  for (const Case& c : cases) EXPECT_EQ(DefaultExtent(c.frontEnd), c.extent) << c.frontEnd;
}

TEST(DefaultGrid, EveryFrontEndChannelIsPlacedFromTheTopLeft) {
  for (uint32_t count : {3u, 96u, 100u, 257u}) {
    std::vector<bool> frontEnd(count + 4, true);
    frontEnd[1] = false;  // a channel of another kind among them
    frontEnd[count + 3] = false;
    // Two of the count + 4 channels are not front-end, which leaves count + 2 to hold.
    const GridExtent extent = DefaultExtent(count + 2);
    const std::vector<GridPos> positions = DefaultPositions(frontEnd, extent);
    std::set<std::pair<int, int>> used;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      EXPECT_EQ(positions[i].IsPlaced(), bool(frontEnd[i])) << count << " channel " << i + 1;
      if (positions[i].IsPlaced()) {
        // The insertion reports false when the cell is already taken, so this catches two channels
        // in one place.
        EXPECT_TRUE(used.insert({positions[i].column, positions[i].row}).second);
      }
    }
    EXPECT_EQ(positions[0], (GridPos{0, int32_t(extent.rows) - 1})) << count;
    // Index 1 takes no cell, so index 2 moves up to column 1.
    EXPECT_EQ(positions[2], (GridPos{1, int32_t(extent.rows) - 1})) << count;
  }
}

TEST(DefaultGrid, NinetySixChannelsFillSixRowsOfSixteen) {
  const std::vector<GridPos> positions = DefaultPositions(std::vector<bool>(96, true), DefaultExtent(96));
  EXPECT_EQ(positions[0], (GridPos{0, 5}));
  EXPECT_EQ(positions[15], (GridPos{15, 5}));
  EXPECT_EQ(positions[16], (GridPos{0, 4}));
  EXPECT_EQ(positions[95], (GridPos{15, 0}));
}

TEST(Layout, CellRectanglesFollowTheFormula) {
  struct Case {
    GridPos pos;
    GridExtent extent;
    uint32_t width, height;
    CellRect rect;
  };
  const Case cases[] = {
      {{0, 5}, {16, 6}, 800, 600, {0, 0, 49, 99}},          // top-left: row 0 is the bottom
      {{15, 0}, {16, 6}, 800, 600, {750, 500, 799, 599}},   // bottom-right
      {{1, 0}, {3, 1}, 100, 50, {33, 0, 65, 49}},           // left 100/3 = 33; right trunc(66.6) - 1
      {{2, 0}, {3, 1}, 100, 50, {66, 0, 99, 49}},
      {{0, 1}, {1, 3}, 10, 100, {0, 33, 9, 65}},
      {{-1, -1}, {16, 6}, 800, 600, {0, 0, 0, 0}},          // no position: empty
      {{3, -1}, {16, 6}, 800, 600, {0, 0, 0, 0}},
      {{0, 0}, {0, 0}, 80, 60, {0, 0, 79, 59}},             // a degenerate extent counts as 1 x 1
      {{595, 595}, {596, 596}, 32767, 32767, {32712, 0, 32766, 53}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayoutCell(c.pos, c.extent, c.width, c.height), c.rect) << c.pos.column << "," << c.pos.row;
}

TEST(Layout, ExtentOfAMapIsOneBeyondItsLargestPlace) {
  EXPECT_EQ(ExtentOf({{5, 3}, {}, {}}), (GridExtent{6, 4}));
  // Unplaced channels do not count, and a map without places still has one cell.
  EXPECT_EQ(ExtentOf({{}, {}}), (GridExtent{1, 1}));
  // Largest column and largest row are taken separately: 9 from one place and 7 from the other.
  EXPECT_EQ(ExtentOf({{0, 7}, {9, 0}}), (GridExtent{10, 8}));
}

}  // namespace
}  // namespace grid
