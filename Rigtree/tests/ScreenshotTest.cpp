// The browser's window on a real X display with the front-end list in full-row details
// and one row selected, written to build/tests/screenshots/rigtree.png; the selected
// row's cells are highlighted across the row, and only in the full-row look. Then the
// icon view while two rows are dragged and after they were dropped
// (rigtree-icons-dragging.png, rigtree-icons-dropped.png): they show where they landed
// and their old place is empty.

#include "Rigtree/core/CategoryTree.h"
#include "Rigtree/tests/RigtreeWorld.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace rigtree::testing {
namespace {

constexpr QRgb kHighlight = qRgb(0, 120, 215);

// How many pixels of the highlight colour the cell shows.
int HighlightPixels(RigtreeWorld& world, int row, int column) {
  CRect cell;
  if (!world.List().List().GetSubItemRect(row, column, LVIR_BOUNDS, cell)) return -1;
  const QImage list = world.ListWidget()->grab().toImage();
  int count = 0;
  for (int y = cell.top + 2; y < cell.bottom - 2; ++y)
    for (int x = cell.left + 2; x < cell.right - 2; ++x) count += list.pixel(x, y) == kHighlight;
  return count;
}

void MakeFrontEnds(RigtreeWorld& world) {
  for (uint32_t chan = 1; chan <= 16; ++chan) {
    auto& record = world.rig.Chan(chan);
    record.spkopts = (chan % 3 ? qzSPKOPT_EXTRACT : 0) | (chan % 4 == 0 ? 0x20000 : 0);
    record.smpgroup = chan % 2 ? 5 : 0;
    record.smpfilter = chan % 2 ? 2 : 0;
    record.ainpopts = chan % 5 == 0 ? qzAINPOPT_RAWSTREAM | 1 : 0;
    record.lncrate = 30000;
  }
  world.rig.Chan(4).spkgroup = 1;
  world.rig.SetNTrode(1, 1, "tetrode A", {3, 4, 5, 6});
  world.rig.SetGroup(1, 5, "30 kS/s", {1, 3, 5});
  world.rig.SetFilter(1, 2, "250 Hz HP", 250000, 4, 0x102, 7500000, 3, 0x102);
}

bool Save(const QImage& shot, const char* name) {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  return shot.save(QString(VELTRANE_TEST_DIR "/screenshots/") + name, "PNG");
}

TEST(RigtreeScreenshot, FrontEndListInFullRowDetails) {
  RigtreeWorld world(16);
  MakeFrontEnds(world);
  world.app.WriteProfileInt("Window", "View", 1);
  world.app.WriteProfileInt("Window", "ViewFullRow", 1);
  world.app.WriteProfileString("Window", "Selection", "Front End Amp");
  ASSERT_TRUE(world.Open());
  world.frame->MoveWindow(40, 40, 900, 420);
  ASSERT_EQ(world.List().ShownValue(), kFrontEnd);
  world.ClickRow(3);
  QTest::qWait(200);  // let the window manager settle the frame

  ASSERT_TRUE(Save(world.frame->GetWidget()->grab().toImage(), "rigtree.png"));
  platform::ui::testing::ExpectTextsFit(world.frame->GetWidget());

  EXPECT_EQ(world.Cell(3, 0), "elec4");
  EXPECT_EQ(world.Cell(3, 8), "tetrode A");
  EXPECT_GT(HighlightPixels(world, 3, 2), 20) << "the selected row's cells are highlighted";
  EXPECT_EQ(HighlightPixels(world, 4, 2), 0);
  world.frame->RunCommand(ID_VIEW_DETAILS);
  QTest::qWait(50);
  EXPECT_EQ(HighlightPixels(world, 3, 2), 0) << "without full-row selection only the label is";
}

TEST(RigtreeScreenshot, IconViewWhileAndAfterTwoRowsAreDragged) {
  RigtreeWorld world(16);
  MakeFrontEnds(world);
  world.app.WriteProfileString("Window", "Selection", "Front End Amp");
  ASSERT_TRUE(world.Open());
  world.frame->MoveWindow(40, 40, 900, 520);
  ASSERT_EQ(world.List().GetLook(), ListLook::Icons);
  world.ClickRow(2);
  world.ClickRow(3, Qt::ControlModifier);
  QTest::qWait(200);  // let the window manager settle the frame
  QWidget* pane = world.ShownRows()->viewport();
  const QRect second = world.RowRect(2), third = world.RowRect(3);
  const QImage before = pane->grab().toImage();
  int lowest = 0;  // the rows' bottom edge: the two land in the empty space below
  for (int row = 0; row < world.List().List().GetItemCount(); ++row)
    lowest = std::max(lowest, world.RowRect(row).bottom());
  const QPoint distance(40, lowest + 20 - second.top());

  world.DragRows(second.center(), second.center() + distance,
                 [&] { ASSERT_TRUE(Save(world.frame->GetWidget()->grab().toImage(), "rigtree-icons-dragging.png")); });
  const QImage after = pane->grab().toImage();
  ASSERT_TRUE(Save(world.frame->GetWidget()->grab().toImage(), "rigtree-icons-dropped.png"));

  EXPECT_EQ(world.RowRect(2), second.translated(distance));
  EXPECT_EQ(after.copy(second.translated(distance)), before.copy(second)) << "the row shows at its new place";
  EXPECT_EQ(after.copy(third.translated(distance)), before.copy(third));
  const QImage vacated = after.copy(second.united(third));
  const QRgb empty = vacated.pixel(0, 0);
  int marks = 0;
  for (int y = 0; y < vacated.height(); ++y)
    for (int x = 0; x < vacated.width(); ++x) marks += vacated.pixel(x, y) != empty;
  EXPECT_EQ(marks, 0) << "their old place is empty";
}

}  // namespace
}  // namespace rigtree::testing
