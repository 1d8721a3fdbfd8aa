#include "Heatgrid/core/ColourGrid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace heatgrid {
namespace {

using grid::GridPos;
using ::testing::Each;
using ::testing::ElementsAre;

TEST(Interpolation, OneElectrodeGivesHalfAtTheEdgesAndAQuarterAtTheCorners) {
  ColourGrid grid;
  grid.SetGridSize(DoubledSizeOf({1, 1}));
  ASSERT_EQ(grid.Size(), (DoubledSize{3, 3}));
  ASSERT_TRUE(grid.SetCellValue(*grid.ElectrodeCell({0, 0}), 200));
  grid.Interpolate();
  EXPECT_THAT(grid.Values(), ElementsAre(50, 100, 50,  //
                                         100, 200, 100, //
                                         50, 100, 50));
}

TEST(Interpolation, BetweenElectrodesTheMeanOfBothNeighbours) {
  // Two columns, two rows: electrodes at (1,1) (3,1) (1,3) (3,3) of a 5 x 5 grid.
  ColourGrid grid;
  grid.SetGridSize(DoubledSizeOf({2, 2}));
  grid.SetCellValue(*grid.ElectrodeCell({0, 0}), 100);
  grid.SetCellValue(*grid.ElectrodeCell({1, 0}), 200);
  grid.SetCellValue(*grid.ElectrodeCell({0, 1}), 20);
  grid.SetCellValue(*grid.ElectrodeCell({1, 1}), 254);
  grid.Interpolate();
  EXPECT_EQ(grid.Value(1, 2), 60u);   // between (0,0) and (0,1)
  EXPECT_EQ(grid.Value(3, 2), 227u);  // between (1,0) and (1,1)
  EXPECT_EQ(grid.Value(2, 1), 150u);  // between (0,0) and (1,0)
  EXPECT_EQ(grid.Value(2, 2), 143u);  // the middle: from the filled column cells
  EXPECT_EQ(grid.Value(0, 1), 50u);   // left border
  EXPECT_EQ(grid.Value(4, 3), 127u);  // right border
  EXPECT_EQ(grid.Value(2, 4), 68u);   // top border: half of the cell below
  EXPECT_EQ(grid.Value(0, 0), 25u);   // a corner: a quarter
}

TEST(Interpolation, DegenerateGridsAreLeftAloneAndNotDrawable) {
  for (const DoubledSize size : {DoubledSize{1, 1}, DoubledSize{3, 1}, DoubledSize{1, 3}, DoubledSize{0, 0},
                                 DoubledSize{2, 5}}) {
    ColourGrid grid;
    grid.SetGridSize(size);
    for (uint32_t cell = 0; cell < size.width * size.height; ++cell) grid.SetCellValue(cell, 9);
    grid.Interpolate();
    EXPECT_FALSE(grid.Drawable());
    EXPECT_THAT(grid.Values(), Each(9u));
    grid.Layout(100, 100);
    if (size.width < 2 || size.height < 2) {
      EXPECT_FALSE(grid.HitTest(50, 50));
    }
  }
}

TEST(ColourGrid, PlacesOutsideTheGridAreNeverWritten) {
  ColourGrid grid;
  grid.SetGridSize(DoubledSizeOf({2, 1}));  // 5 x 3
  EXPECT_FALSE(grid.ElectrodeCell({2, 0}));
  EXPECT_FALSE(grid.ElectrodeCell({0, 1}));
  EXPECT_FALSE(grid.ElectrodeCell({-1, -1}));
  EXPECT_FALSE(grid.SetCellValue(15, 1));
  // Channels placed beyond the grid keep it untouched.
  PaintRates({40, 40, 40}, {GridPos{1, 0}, GridPos{5, 0}, GridPos{0, 8}}, 32, 1.0, grid);
  uint32_t written = 0;
  for (uint32_t v : grid.Values()) written += v != 0;
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(grid.Value(3, 1), 254u);
  // Fewer rates than positions, or the other way round: only what both have.
  PaintRates({16}, {GridPos{0, 0}, GridPos{1, 0}}, 32, 1.0, grid);
  EXPECT_EQ(grid.Value(1, 1), 127u);
}

TEST(ColourGrid, LayoutTilesTheWindowWithRowZeroAtTheBottom) {
  ColourGrid grid;
  grid.SetGridSize({5, 3});
  grid.Layout(100, 60);
  const auto& rects = grid.Rects();
  ASSERT_EQ(rects.size(), 15u);
  EXPECT_EQ(rects[0], (grid::CellRect{0, 40, 20, 60}));    // bottom left
  EXPECT_EQ(rects[14], (grid::CellRect{80, 0, 100, 20}));  // top right
  int area = 0;
  for (const auto& r : rects) area += r.Width() * r.Height();
  EXPECT_EQ(area, 100 * 60);
}

TEST(HitTest, TheElectrodeUpAndToTheRightClampedAtTheLast) {
  // Three columns, two rows: 7 x 5 cells of 10 x 10 pixels.
  ColourGrid grid;
  grid.SetGridSize(DoubledSizeOf({3, 2}));
  grid.Layout(70, 50);
  const struct {
    int x, y;
    std::optional<GridPos> hit;
  } cases[] = {
      {15, 35, GridPos{0, 0}},   // on electrode (0,0): cell (1,1)
      {5, 45, GridPos{0, 0}},    // the bottom-left corner of the border
      {25, 35, GridPos{1, 0}},   // between columns 0 and 1: the one to the right
      {15, 25, GridPos{0, 1}},   // between rows 0 and 1: the one above
      {25, 25, GridPos{1, 1}},   // between four: up and right
      {65, 35, GridPos{2, 0}},   // right border: the last column
      {35, 5, GridPos{1, 1}},    // top border: the last row
      {65, 5, GridPos{2, 1}},    // top-right corner
      {70, 25, std::nullopt},    // just outside
      {-1, 25, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(grid.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

}  // namespace
}  // namespace heatgrid
