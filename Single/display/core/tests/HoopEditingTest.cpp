/*
 * Checks the mouse editing of hoops, the vertical bars that each span a data range at one sample
 * of a unit. HitTest sets the selected unit, the selected hoop and the drag mode in the editor;
 * BeginDrag, Drag and MakePointerReadOut then work from that state. Some tests set it by hand
 * instead of pointing at a hoop. Units and hoops are indexed from 0 in the editor but named from 1
 * in the read-out.
 */
#include "Single/display/core/HoopEditing.h"

#include <gtest/gtest.h>

namespace display {
namespace {

class HoopEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geometry.SetSize(300, 104);  // plot width 295, middle 52, half height 50, bottom 102
    geometry.SetRanges(1000, 250);
    x.SetLength(48, geometry.plotWidth);
    x.Resize(geometry.plotWidth);
    // The fields are valid, sample index, minimum and maximum.
    editor.hoops[1][0] = Hoop{1, 10, -200, 200};  // unit 2
  }
  // The pointer over the middle of a hoop's bar.
  CPoint OverBar(const Hoop& hoop) const {
    const HoopPlace place = editor.PlaceOf(hoop, geometry, x);
    return CPoint(place.x + 2, (place.topRow + place.bottomRow) / 2);
  }
  ScalingGeometry geometry;
  SpikeXScale x;
  HoopEditor editor;
  // Bit n stands for unit n, so the hoops of array index u are governed by bit u + 1, and bit 0 is
  // not used here.
  static constexpr uint32_t kAllUnits = 0b111110;
};

TEST_F(HoopEditingTest, TheHitTestPicksEndsBarAndAddBoxesOfEditedUnitsOnly) {
  const HoopPlace place = editor.PlaceOf(editor.hoops[1][0], geometry, x);
  EXPECT_EQ(place.x, (10 * x.xScale) >> 16);
  // The scales are fixed-point numbers with 16 fraction bits, hence the shift after multiplying.
  // Rows grow downwards, so a positive value lies above the middle row.
  EXPECT_EQ(place.topRow, 52 - ((200 * geometry.yScale) >> 16));

  EXPECT_EQ(editor.HitTest(OverBar(editor.hoops[1][0]), kAllUnits, geometry, x), HoopCursor::SizeAll);
  EXPECT_EQ(editor.selectedUnit, 1);
  EXPECT_EQ(editor.selectedHoop, 0);
  EXPECT_EQ(editor.HitTest(CPoint(place.x + 1, place.topRow - 2), kAllUnits, geometry, x), HoopCursor::SizeNS);
  EXPECT_EQ(editor.dragMode, kDragTop);
  EXPECT_EQ(editor.HitTest(CPoint(place.x + 5, place.bottomRow + 4), kAllUnits, geometry, x), HoopCursor::SizeNS);
  EXPECT_EQ(editor.dragMode, kDragBottom);
  // One pixel further right than the hit just before is already outside the hoop's end.
  EXPECT_EQ(editor.HitTest(CPoint(place.x + 6, place.topRow), kAllUnits, geometry, x), HoopCursor::Cross);
  EXPECT_EQ(editor.HitTest(OverBar(editor.hoops[1][0]), 1u << 1, geometry, x), HoopCursor::Cross);  // unit 2 not edited

  // Add box of unit 3 (k = 2): rows bottom - 29 to bottom - 20.
  EXPECT_EQ(editor.HitTest(CPoint(295, 102 - 25), kAllUnits, geometry, x), HoopCursor::SizeAll);
  EXPECT_EQ(editor.selectedUnit, 2);
  // A selected hoop of -1 means that a drag from here creates a new one.
  EXPECT_EQ(editor.selectedHoop, -1);
  // Slot 3 alone is enough to close the add box, even with slots 0 to 2 empty.
  editor.hoops[2][3].valid = 1;  // no room left
  EXPECT_EQ(editor.HitTest(CPoint(295, 102 - 25), kAllUnits, geometry, x), HoopCursor::Cross);
  EXPECT_EQ(AddBoxRect(2, geometry), CRect(288, 70, 298, 80));
}

TEST_F(HoopEditingTest, ANewHoopIsTwoTenthsOfTheRangeHighCentredOnThePointerAndWithinTheSpike) {
  editor.hoops[0][0] = Hoop{1, 5, 0, 10};
  editor.selectedUnit = 0;
  editor.selectedHoop = -1;
  editor.dragMode = kDragWhole;
  const CPoint at = editor.BeginDrag(CPoint(400, 52 - 25), geometry, x);  // beyond the plot
  // Slot 0 is taken, so the new hoop lands in the next free slot.
  ASSERT_EQ(editor.selectedHoop, 1);
  const Hoop& hoop = editor.hoops[0][1];
  EXPECT_EQ(hoop.valid, 1);
  EXPECT_EQ(hoop.sampleIndex, 47);  // not 48: one past the spike's end
  // A tenth of the range of 1000 lies on either side of the pointer's value, 200 in all.
  EXPECT_EQ(hoop.max - hoop.min, 2 * (1000 / 10));
  EXPECT_EQ((hoop.max + hoop.min) / 2, geometry.DataAt(52 - 25));
  const HoopPlace place = editor.PlaceOf(hoop, geometry, x);
  // BeginDrag returns a point over the middle of the new bar, not the point it was given.
  EXPECT_EQ(at, CPoint(place.x + 2, (place.topRow + place.bottomRow) / 2));
  EXPECT_EQ(editor.eraseRect, CRect(place.x + 1, place.topRow - 3, place.x + 5, place.bottomRow + 4));
}

TEST_F(HoopEditingTest, DraggingAnEndPastTheOtherStopsOneDataUnitShort) {
  // This hits nothing and resets the selection, so it has to come before the lines that set the
  // selection by hand.
  editor.HitTest(CPoint(0, 0), kAllUnits, geometry, x);
  editor.selectedUnit = 1;
  editor.selectedHoop = 0;
  editor.dragMode = kDragTop;
  // Row 100 is 48 rows below the middle, roughly -960 in data units and far under the minimum of
  // -200, so the maximum stops at -199.
  editor.Drag(CPoint(10, 100), true, geometry, x);
  EXPECT_EQ(editor.hoops[1][0].max, -199);
  editor.dragMode = kDragBottom;
  // The pointer is now far above the maximum of -199, so the minimum stops at -200 and the hoop
  // never turns over.
  editor.Drag(CPoint(10, 3), true, geometry, x);
  EXPECT_EQ(editor.hoops[1][0].min, -200);  // at most max - 1
}

TEST_F(HoopEditingTest, AHoopDraggedOutIsTakenOutAndComesBackAtTheEndOfItsUnit) {
  auto& unit = editor.hoops[1];
  unit[1] = Hoop{1, 20, 0, 100};
  unit[2] = Hoop{1, 30, 0, 100};
  editor.selectedUnit = 1;
  editor.selectedHoop = 0;
  editor.dragMode = kDragWhole;
  const CRect before = editor.eraseRect;

  // Drag returns the erase rectangle as it stood before the call. The hoops at samples 20 and 30
  // move down a slot, and the dragged one waits behind them, marked invalid but still selected.
  EXPECT_EQ(editor.Drag(CPoint(-20, 40), false, geometry, x), before);
  EXPECT_TRUE(editor.offScreen);
  EXPECT_EQ(editor.selectedHoop, 2);
  EXPECT_EQ(unit[0].sampleIndex, 20);
  EXPECT_EQ(unit[1].sampleIndex, 30);
  EXPECT_EQ(unit[2].valid, 0);
  EXPECT_EQ(unit[2].max - unit[2].min, 400);  // keeps its height
  const PointerReadOut off = MakePointerReadOut(editor, CPoint(-20, 40), geometry, x, "uV", -1);
  EXPECT_EQ(off.message, "Hoop dragged off the screen; it will be deleted.");
  EXPECT_EQ(off.tip1, " ");

  // A second shift would bring the invalid hoop forward and disturb the valid ones.
  editor.Drag(CPoint(-30, 40), false, geometry, x);  // still out: nothing moves again
  EXPECT_EQ(unit[1].sampleIndex, 30);

  editor.Drag(CPoint(100, 52), true, geometry, x);
  EXPECT_FALSE(editor.offScreen);
  // The hoop becomes valid again in slot 2, where it was parked, and does not return to slot 0.
  EXPECT_EQ(editor.selectedHoop, 2);
  EXPECT_EQ(unit[2].valid, 1);
  EXPECT_TRUE(editor.HasHoops());
}

TEST_F(HoopEditingTest, TheReadOutNamesTheHoopOrThePointersValueAndTime) {
  editor.HitTest(OverBar(editor.hoops[1][0]), kAllUnits, geometry, x);
  // With a hoop selected the pointer position does not matter. The data range of 1000 stands for
  // 250 uV, so 200 reads as 50, and sample 10 at 30 samples per millisecond is 0.33 ms.
  const PointerReadOut hoop = MakePointerReadOut(editor, CPoint(0, 0), geometry, x, "uV", -1);
  EXPECT_EQ(hoop.unit, "Unit 2");
  EXPECT_EQ(hoop.hoop, "Hoop 1");
  EXPECT_EQ(hoop.value, " -50 to 50 uV");
  EXPECT_EQ(hoop.time, "0.33 ms");
  EXPECT_EQ(hoop.tip1, "Unit 2 Hoop 1");
  EXPECT_EQ(hoop.tipUnit, 2);

  // Pointing at empty space clears the selection, so the read-out falls back to the pointer's own
  // value and time.
  editor.HitTest(CPoint(150, 2), kAllUnits, geometry, x);
  const PointerReadOut free = MakePointerReadOut(editor, CPoint(150, 2), geometry, x, "uV", 3);
  EXPECT_TRUE(free.unit.empty());
  EXPECT_EQ(free.value, std::to_string(geometry.ValueAt(2)) + " uV");
  EXPECT_EQ(free.tip1, free.value);
  EXPECT_EQ(free.tip2, " " + free.time);
}

}  // namespace
}  // namespace display
