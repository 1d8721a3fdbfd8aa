// The spike windows on the offscreen platform, drawing from a spike cache built by the
// test, and hoops edited with a simulated mouse.
#include "Single/display/CSpkEditDisp.h"
#include "Single/display/core/tests/FakeSpikeCache.h"
#include "Single/display/tests/DisplayTestHost.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/ReplaceControl.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace display {
namespace {

using platform::ui::testing::TestApplication;
using testing::CTestHost;
using testing::CountInRow;
using testing::FakeSpikeCache;
using testing::PixelOf;
using testing::Rgb;

// Each value fills one row of its own: with a range of 1000 over 50 rows around row 52 they lie at
// about rows 77, 27 and 12. One pixel then tells whether a unit was drawn.
constexpr int kUnitValue[] = {-500, 500, 800};  // flat spikes of units 0, 1 and 2

// Two windows share one cache: one shows every unit, the other only unit 1. Tests add spikes to
// the cache, repaint, and read the drawn count and the painted pixels.
class SpikeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(host.Create(400, 300));
    ASSERT_TRUE(Make(all, 101, CRect(0, 0, 300, 104)));
    ASSERT_TRUE(Make(unit1, 102, CRect(0, 110, 300, 214)));
    all.SetUnitMask(0xFFFF);
    unit1.SetUnitMask(1u << 1);
    unit1.SetToolTipUnit(1);
  }
  // Returns a bool so that SetUp can stop the test with an assertion. The window is given a plain
  // pointer to the cache, which the fixture owns.
  bool Make(CSpkDisp& window, UINT id, const CRect& rect) {
    if (!window.CreateEx(0, "", WS_CHILD | WS_VISIBLE, rect, &host, id)) return false;
    window.SetColorTable(&host.colours);
    window.SetPens(host.pens, &host.noisePen);
    window.SetScale(1000, 250);
    window.SetSpikeLength(48);
    window.SetSpikeCache(fake.cache.get());
    return true;
  }
  // Units 0, 1 and 2 take turns, so slot 1 of a fresh cache holds a spike of unit 1.
  void AddSpikes(int count) {
    for (int i = 0; i < count; ++i) {
      const int unit = i % 3;
      fake.Add(uint16_t(unit), 48, [&](int) { return kUnitValue[unit]; });
    }
  }
  // RDW_UPDATENOW makes the paint happen before the call returns, so counts and pixels can be read
  // at once.
  static void Repaint(CSpkDisp& window) { window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }
  int Row(int value) const { return all.Geometry().RowOf(value); }
  QRgb Unit(int unit) const { return Rgb(host.colours.colors[57 + unit]); }
  // held tells whether the left button is down after the event: true for a press or a drag, false
  // for a release or a plain move. The event goes directly to the widget, so the point may lie
  // outside it.
  void Mouse(CWnd& window, QEvent::Type type, CPoint at, bool held) {
    const QPoint point(at.x, at.y);
    QMouseEvent event(type, point, window.GetWidget()->mapToGlobal(point),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.GetWidget(), &event);
  }

  platform::testing::TestEnvironment env;
  // Declared before the windows, so it outlives them and their pointers to the cache stay valid.
  FakeSpikeCache fake;
  CTestHost host;
  CSpkEditDisp all;
  CSpkDisp unit1;
};

TEST_F(SpikeWindowTest, ARepaintDrawsTheNewestSpikesTheHostShowsUpToTheRedrawCount) {
  AddSpikes(1000);
  // Units 0 and 1 remain and alternate in the cache, so of the 50 newest visible spikes 25 are of
  // unit 1.
  host.visibleUnits = 0b011;  // unit 2 hidden
  all.m_nRedrawCount = 50;
  unit1.m_nRedrawCount = 50;
  Repaint(all);
  Repaint(unit1);
  EXPECT_EQ(all.m_nDrawnCount, 50u);
  EXPECT_EQ(unit1.m_nDrawnCount, 25u);  // counts every visible spike, draws only unit 1
  EXPECT_EQ(PixelOf(all, 100, Row(500)), Unit(1));
  EXPECT_EQ(PixelOf(all, 100, Row(-500)), Unit(0));
  EXPECT_EQ(CountInRow(all.GetPaintedImage(), Row(800), Unit(2)), 0);
  EXPECT_EQ(PixelOf(unit1, 100, Row(500)), Unit(1));
  EXPECT_EQ(CountInRow(unit1.GetPaintedImage(), Row(-500), Unit(0)), 0);
}

TEST_F(SpikeWindowTest, ClearedSpikesStayAwayUntilTheCacheRestarts) {
  AddSpikes(300);
  // More than the 300 spikes in the cache, so a drawn count of zero can come only from the
  // clearing.
  all.m_nRedrawCount = 1000;
  all.ClearSpikes();
  Repaint(all);
  EXPECT_EQ(all.m_nDrawnCount, 0u);
  AddSpikes(6);
  Repaint(all);
  EXPECT_EQ(all.m_nDrawnCount, 6u);

  // Both counters go back together, as the next spike is to be the first one in slot 0. The count
  // is now below the one at the clearing, and the window must take that as a new start and not
  // wait to pass the old mark.
  fake.cache->spikesWritten = 0;  // the main program restarted the channel's count
  fake.cache->nextSlot = 0;
  AddSpikes(30);
  Repaint(all);
  EXPECT_EQ(all.m_nDrawnCount, 30u);
}

TEST_F(SpikeWindowTest, WithoutARedrawCountOnlyNewSpikesShowAndAnEraseTakesThemAway) {
  AddSpikes(10);
  Repaint(all);
  EXPECT_EQ(all.m_nDrawnCount, 0u);
  EXPECT_EQ(CountInRow(all.GetPaintedImage(), Row(500), Unit(1)), 0);
  // The redraw count is still zero, so a repaint brings nothing back. A spike drawn directly does
  // show, until the next repaint erases it.
  all.DrawSpike(&fake.cache->spikes[1], 1);
  EXPECT_EQ(all.m_nDrawnCount, 1u);
  EXPECT_EQ(PixelOf(all, 100, Row(500)), Unit(1));
  Repaint(all);
  EXPECT_EQ(CountInRow(all.GetPaintedImage(), Row(500), Unit(1)), 0);
}

TEST_F(SpikeWindowTest, NoiseShowsOnlyInTheNoisePenWithTheHostsNoiseFlagInAWindowOfAllUnits) {
  // Unit 255 marks noise. At first the host's noise flag is off, so even a window with a full mask
  // draws none of these.
  for (int i = 0; i < 5; ++i) fake.Add(255, 48, [](int) { return 300; });
  fake.Add(7, 48, [](int) { return 300; });  // units 6 to 254 never show
  all.m_nRedrawCount = 100;
  unit1.m_nRedrawCount = 100;
  Repaint(all);
  EXPECT_EQ(all.m_nDrawnCount, 0u);
  host.showNoise = true;
  Repaint(all);
  Repaint(unit1);
  // The five noise spikes, without the one of unit 7. The window of unit 1 leaves noise out even
  // with the flag on.
  EXPECT_EQ(all.m_nDrawnCount, 5u);
  EXPECT_EQ(unit1.m_nDrawnCount, 0u);
  EXPECT_EQ(PixelOf(all, 100, Row(300)), Rgb(host.colours.colors[73]));
}

TEST_F(SpikeWindowTest, SamplesBeyondTheRangeLieOnTheTopAndBottomRows) {
  // The spike jumps from far above the range to far below it at sample 24, about half way across.
  // Column 20 therefore lies in the high part and column 250 in the low part.
  fake.Add(1, 48, [](int i) { return i < 24 ? 30000 : -30000; });
  all.m_nRedrawCount = 1;
  Repaint(all);
  const QImage image = all.GetPaintedImage();
  EXPECT_EQ(PixelOf(all, 20, 2), Unit(1));
  EXPECT_EQ(PixelOf(all, 250, 102), Unit(1));
  // Rows 1 and 103 are just outside the plot, so a limit that is off by one row would show here.
  EXPECT_EQ(CountInRow(image, 1, Unit(1)), 0);
  EXPECT_EQ(CountInRow(image, 103, Unit(1)), 0);
}

TEST_F(SpikeWindowTest, ZeroRangesLongSpikesAndTinyWindowsDrawSafely) {
  fake.Add(1, 128, [](int) { return 100; });
  // The length in the header can't be relied on: the slot was filled with 128 samples, and neither
  // this claim nor the spike length of 5000 below may lead the drawing past its end.
  fake.cache->spikes[0].header.dlen = 0xFFFF;  // claims more than its slot
  all.m_nRedrawCount = 5;
  // The ranges are divisors when values are turned into rows, so zero needs handling of its own.
  all.SetScale(0, 0);
  all.SetSpikeLength(5000);
  Repaint(all);
  EXPECT_EQ(all.m_nDrawnCount, 1u);
  // With a single sample there is no step from one sample to the next to spread over the width.
  all.SetSpikeLength(1);
  Repaint(all);
  all.SetSpikeLength(0);
  // Half of a height of 3, less the two free rows, comes to -1, so there is no plot to draw in.
  all.SetWindowPos(nullptr, 0, 0, 3, 3, SWP_NOMOVE | SWP_NOZORDER);
  all.SetSpikeLength(48);
  Repaint(all);
  // No slots means there is none to step through or wrap around in, and the count must drop back
  // to zero.
  fake.cache->slotCount = 0;  // a cache nobody set up
  Repaint(all);
  EXPECT_EQ(all.m_nDrawnCount, 0u);
}

// The title's pixels: those of the top rows that differ from the same picture without a
// title (its letters are smoothed, so few or none have the title's grey exactly).
TEST_F(SpikeWindowTest, TheTitleShowsOnlyInAWindowWiderThan48Pixels) {
  auto titlePixels = [&] {
    all.SetWindowText("Channel 12345");
    Repaint(all);
    const QImage with = all.GetPaintedImage();
    all.SetWindowText("");
    Repaint(all);
    const QImage without = all.GetPaintedImage();
    int count = 0;
    for (int y = 0; y < std::min(20, with.height()); ++y)
      for (int x = 0; x < with.width(); ++x) count += with.pixel(x, y) != without.pixel(x, y);
    return count;
  };
  EXPECT_GT(titlePixels(), 0);
  // Exactly 48 is the limit itself: the title needs at least 49 pixels.
  all.SetWindowPos(nullptr, 0, 0, 48, 104, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(titlePixels(), 0);
}

TEST_F(SpikeWindowTest, TheThresholdLineRunsOverThePlotWidth) {
  all.SetThreshold(300);
  Repaint(all);
  // The window is 300 wide, and 5 of its columns lie outside the plot.
  EXPECT_EQ(CountInRow(all.GetPaintedImage(), Row(300), Rgb(host.colours.colors[55])), 295);
}

TEST_F(SpikeWindowTest, AHoopIsCreatedFromItsAddBoxMovedAndDeletedByDraggingItOffTheWindow) {
  all.SetHoopEditMask(0b111110, TRUE);
  Repaint(all);
  // Hoop rows and add boxes count from 0, so index 2 is unit 3.
  const CRect box = AddBoxRect(2, all.Geometry());  // unit 3
  EXPECT_EQ(PixelOf(all, box.left + 5, box.top + 5), Unit(3));

  // Press on the add box (its hit rows lie 3 pixels below it) and drag into the plot.
  const CPoint onBox(box.left + 5, box.top + 8);
  Mouse(all, QEvent::MouseMove, onBox, false);
  Mouse(all, QEvent::MouseButtonPress, onBox, true);
  // The capture keeps the moves coming to this window when the pointer leaves it, which the later
  // drag off the window needs.
  EXPECT_EQ(CWnd::GetCapture(), &all);
  EXPECT_EQ(host.persist, 1);  // switched on for the drag
  Mouse(all, QEvent::MouseMove, CPoint(150, 40), true);
  EXPECT_EQ(host.panes[1], "Unit 3");
  Mouse(all, QEvent::MouseButtonRelease, CPoint(150, 40), false);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(host.persist, 0);
  // The order matters: persistence goes on before the edit begins and off again only after the
  // button is released, followed by the final change notice with 0.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"persist 1", "check persist", "begin hoop edit", "hoops changed 1",
                                                  "persist 0", "check persist", "hoops changed 0"}));
  const Hoop created = all.Hoops()[2][0];
  ASSERT_EQ(created.valid, 1);
  EXPECT_EQ(created.sampleIndex, all.XScale().ClampedSampleAt(150));
  // A new hoop reaches a tenth of the range to either side of the pointer: 100 up and 100 down, so
  // 200 in all.
  EXPECT_EQ(created.max - created.min, 2 * (1000 / 10));
  // Rows are coarser than data values, and halving an integer sum can lose one more, hence the
  // tolerance of 1.
  EXPECT_NEAR((created.max + created.min) / 2, all.Geometry().DataAt(40), 1);
  Repaint(all);
  EXPECT_EQ(PixelOf(all, HoopEditor().PlaceOf(created, all.Geometry(), all.XScale()).x + 2, 40), Unit(3));

  // Take it by its bar and drag it out of the window: released there, it is gone.
  Mouse(all, QEvent::MouseMove, CPoint(150, 40), false);
  Mouse(all, QEvent::MouseButtonPress, CPoint(150, 40), true);
  Mouse(all, QEvent::MouseMove, CPoint(-20, 40), true);
  // The warning comes while the button is still down. The hoop goes only on release, so up to then
  // it can be dragged back.
  EXPECT_EQ(host.panes[0], "Hoop dragged off the screen; it will be deleted.");
  Mouse(all, QEvent::MouseButtonRelease, CPoint(-20, 40), false);
  EXPECT_EQ(all.Hoops()[2][0].valid, 0);
  EXPECT_FALSE(all.HasHoops());
}

TEST_F(SpikeWindowTest, AHoopsEndsAreDraggedWithinEachOtherAndItsIndexStaysInTheSpike) {
  all.SetHoopEditMask(0b10, TRUE);
  all.Hoops()[0][0] = Hoop{1, 20, -200, 200};
  const HoopPlace place = HoopEditor().PlaceOf(all.Hoops()[0][0], all.Geometry(), all.XScale());
  // The drag may switch persistence off afterwards only if it switched it on itself.
  host.persist = 1;  // already on: left alone
  // Two rows above the hoop's top end the pointer takes that end and not the whole hoop.
  Mouse(all, QEvent::MouseMove, CPoint(place.x + 3, place.topRow - 2), false);
  Mouse(all, QEvent::MouseButtonPress, CPoint(place.x + 3, place.topRow - 2), true);
  // Row 100 stands for about -960, far below the hoop's lower end of -200. The upper end has to
  // stop one above it, at -199.
  Mouse(all, QEvent::MouseMove, CPoint(place.x + 3, 100), true);
  Mouse(all, QEvent::MouseButtonRelease, CPoint(place.x + 3, 100), false);
  EXPECT_EQ(all.Hoops()[0][0].max, -199);
  EXPECT_EQ(host.persist, 1);

  // The place has to be worked out again, because the hoop is now just one unit tall and its top
  // row has moved down.
  const HoopPlace now = HoopEditor().PlaceOf(all.Hoops()[0][0], all.Geometry(), all.XScale());
  Mouse(all, QEvent::MouseMove, CPoint(now.x + 3, now.topRow), false);
  Mouse(all, QEvent::MouseButtonPress, CPoint(now.x + 3, now.topRow), true);
  Mouse(all, QEvent::MouseMove, CPoint(299, 50), true);  // the last column: past the last sample
  Mouse(all, QEvent::MouseButtonRelease, CPoint(299, 50), false);
  // A spike of 48 samples has indices 0 to 47, so the pointer past the last one must not give 48.
  EXPECT_EQ(all.Hoops()[0][0].sampleIndex, 47);
}

TEST(SpikeWindowPlacement, AWindowTakesThePlaceAndIdOfItsDialogsPlaceholder) {
  TestApplication();
  platform::testing::TestEnvironment env;
  const DialogTemplate layout{700, "Spikes", 200, 120, {{1001, ControlKind::Static, "", 10, 10, 120, 60}}};
  CDialog dialog(layout);
  ASSERT_TRUE(dialog.Create());
  CRect place;
  // Taken before the replacement, while the id still leads to the placeholder. The template is in
  // dialog units, so the expected pixels come from the real control.
  dialog.GetDlgItem(1001)->GetWindowRect(&place);
  CSpkEditDisp spikes;
  ASSERT_TRUE(ReplaceWindowControl(dialog, spikes, 1001));
  EXPECT_EQ(spikes.GetClassName(), "qzSpikeDisplay");
  EXPECT_EQ(spikes.GetClassStyle(), UINT(CS_OWNDC | CS_DBLCLKS));
  EXPECT_EQ(spikes.GetDlgCtrlID(), 1001);
  EXPECT_EQ(dialog.GetDlgItem(1001), &spikes);
  CRect now;
  spikes.GetWindowRect(&now);
  EXPECT_EQ(now, place);
  // The geometry must already follow the size taken over from the placeholder, with no resize in
  // between.
  EXPECT_EQ(spikes.Geometry().width, place.Width());
  EXPECT_EQ(spikes.Geometry().halfHeight, place.Height() / 2 - 2);
}

}  // namespace
}  // namespace display
