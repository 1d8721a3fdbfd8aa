// Layout frames in a real dialog: alignment, floating, filling, minimum sizes, wrapped
// controls and the visibility and enabling that pass down the tree.

#include "Optiform/CSmartFrame.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace smart_frame_test {

using platform::ui::testing::TestApplication;

// Builds small frame trees inside a dialog and compares two views of the result: the rectangle a
// frame reports and the geometry of its widget. The fixture creates the dialog, then the main
// frame as its child, and the Frame helper hangs further frames under a parent. The tests set
// fills, alignment or minimum sizes first and then ask for the layout, with ReOrganize on the main
// frame or ReSize on the single frame. Rectangles are in pixels, with right and bottom edges
// exclusive.
constexpr int kLabelId = 1401;
// Frames that align keep the place they are given only when they may move.
constexpr DWORD kAligned =
    CSmartFrame::kFloat | CSmartFrame::kFloatAcross | CSmartFrame::kFloatDown | CSmartFrame::kAlign;

// 300 x 130 dialog units are 450 x 211 pixels.
// clang-format off
const DialogTemplate kHostTemplate{1400, "Frames", 300, 130, {
    {kLabelId, ControlKind::Static, "wrapped", 100, 100, 40, 10},
}};
// clang-format on

class SmartFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(host.Create());
    ASSERT_TRUE(main.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &host, 0));
    // The 10 x 10 rectangle from Create does not last: after ReOrganize the main frame is expected
    // to cover the whole dialog.
    main.SetMainFrame(100, 100);
  }
  // A frame of the size, added to the parent with the layout style.
  CSmartFrame& Frame(CSmartFrame& parent, int width, int height, DWORD style, CRect at = CRect()) {
    // Held by pointer, so the references handed out earlier stay valid when the vector grows.
    frames.push_back(std::make_unique<CSmartFrame>());
    CSmartFrame& frame = *frames.back();
    // Only the left and top of the given rectangle count: (200, 100, 0, 0) with size 30 x 30
    // becomes (200, 100, 230, 130).
    EXPECT_TRUE(
        frame.Create("", WS_CHILD | WS_VISIBLE, CRect(at.left, at.top, at.left + width, at.top + height), &host, 0));
    frame.SetLayoutStyle(style);
    // AddControl returns false when it has taken the control and true when it refuses it.
    EXPECT_FALSE(parent.AddControl(&frame));
    return frame;
  }
  static CRect Placed(const CWnd& window) {
    const QRect place = window.GetWidget()->geometry();
    // QRect::right() is left + width - 1, so one is added to get the exclusive edge of a CRect: a
    // width of 50 at 0 gives 49, then 50.
    return CRect(place.left(), place.top(), place.right() + 1, place.bottom() + 1);
  }
  platform::testing::TestEnvironment env;
  CDialog host{kHostTemplate};
  CSmartFrame main;
  // Declared last and so destroyed first, before the main frame and the dialog that is the frames'
  // first parent.
  std::vector<std::unique_ptr<CSmartFrame>> frames;
};

TEST_F(SmartFrameTest, FramesAlignedTopLeftWithoutFillingSitSideBySide) {
  CSmartFrame& first = Frame(main, 50, 20, kAligned);
  CSmartFrame& second = Frame(main, 60, 30, kAligned);
  main.ReOrganize(true);
  EXPECT_EQ(main.GetRect(), CRect(0, 0, host.GetWidget()->width(), host.GetWidget()->height()));
  EXPECT_EQ(Placed(main), main.GetRect());
  EXPECT_EQ(first.GetRect(), CRect(0, 0, 50, 20));
  EXPECT_EQ(second.GetRect(), CRect(50, 0, 110, 30));
  EXPECT_EQ(Placed(second), second.GetRect());
  // The frame was created as a child of the dialog; being added to the main frame moved its widget
  // there.
  EXPECT_EQ(second.GetWidget()->parentWidget(), main.GetWidget());
}

TEST_F(SmartFrameTest, AFrameThatFillsAcrossSendsTheNextOneBelowIt) {
  CSmartFrame& row = Frame(main, 40, 10, kAligned | CSmartFrame::kFill);
  row.SetFill(CSmartFrame::FILL_RIGHT);
  CSmartFrame& below = Frame(main, 40, 10, kAligned);
  main.ReOrganize(true);
  EXPECT_EQ(row.GetRect(), CRect(0, 0, main.GetRect().right, 10));
  EXPECT_EQ(below.GetRect(), CRect(0, 10, 40, 20));
  // The top-left anchor is the next free place: right of the second frame (40), level with its top
  // (10).
  EXPECT_EQ(main.GetAnchorPoint(CSmartFrame::ANCHOR_TOPLEFT), CPoint(40, 10));
}

TEST_F(SmartFrameTest, AFrameWhoseAlignedPlaceIsTakenKeepsItsRectangle) {
  CSmartFrame& first = Frame(main, 50, 20, kAligned);
  CSmartFrame& late = Frame(main, 30, 30, kAligned, CRect(200, 100, 0, 0));
  late.SetAlignControl(0);  // onto the first frame's top-left corner
  main.ReOrganize(true);
  EXPECT_EQ(first.GetRect(), CRect(0, 0, 50, 20));
  // The style also has the float flags, yet the frame is not moved beside the first one.
  EXPECT_EQ(late.GetRect(), CRect(200, 100, 230, 130));
  // The rectangle lies inside the first frame. The second argument decides whether that frame
  // counts as an obstacle.
  EXPECT_FALSE(main.IsAvailable(CRect(10, 10, 20, 20), 1));
  EXPECT_TRUE(main.IsAvailable(CRect(10, 10, 20, 20), 0));
}

TEST_F(SmartFrameTest, AFrameFloatsToTheNearestFreePlaceAndFillsTheSpaceAroundIt) {
  CSmartFrame& first = Frame(main, 50, 20, kAligned);
  CSmartFrame& floating = Frame(main, 30, 20, CSmartFrame::kFloat | CSmartFrame::kFloatAcross, CRect(30, 0, 0, 0));
  CSmartFrame& filling = Frame(main, 20, 20, CSmartFrame::kFloat | CSmartFrame::kFill, CRect(120, 0, 0, 0));
  filling.SetFill(CSmartFrame::FILL_HORIZONTAL);
  main.ReOrganize(true);
  EXPECT_EQ(first.GetRect(), CRect(0, 0, 50, 20));
  // Created at 30 to 60, it overlaps the first frame, which ends at 50, and is pushed across to 50
  // to 80.
  EXPECT_EQ(floating.GetRect(), CRect(50, 0, 80, 20));
  // Created at 120 to 140, it grows left to the floating frame's edge and right to the edge of the
  // main frame.
  EXPECT_EQ(filling.GetRect(), CRect(80, 0, main.GetRect().right, 20));
  EXPECT_EQ(filling.GetExtentLeft(), 80);
}

TEST_F(SmartFrameTest, AFrameNarrowerThanItsMinimumIsWidenedAndAFixedEdgeGoesBack) {
  CSmartFrame& frame = Frame(main, 50, 20, 0, CRect(10, 10, 0, 0));
  frame.SetRectMin(CRect(0, 0, 80, 30));
  frame.SetRect(CRect(40, 60, 60, 70));
  frame.ReSize();
  EXPECT_EQ(frame.GetRect(), CRect(10, 10, 90, 40));  // back to the desired corner, minimum size
  EXPECT_EQ(Placed(frame), frame.GetRect());
}

TEST_F(SmartFrameTest, HidingAParentHidesItsChildrenAndShowingItBringsBackOnlyThoseShownThemselves) {
  CSmartFrame& parent = Frame(main, 200, 100, kAligned);
  CSmartFrame& shown = Frame(parent, 20, 20, kAligned);
  CSmartFrame& hidden = Frame(parent, 20, 20, kAligned);
  main.ReOrganize(true);
  hidden.SetVisible(false);
  EXPECT_TRUE(hidden.GetWidget()->isHidden());
  parent.SetVisible(false);
  EXPECT_TRUE(shown.GetWidget()->isHidden());
  // IsVisible tells the effective state: this frame was not hidden itself, its parent was.
  EXPECT_FALSE(shown.IsVisible());
  parent.SetVisible(true);
  EXPECT_FALSE(shown.GetWidget()->isHidden());
  EXPECT_TRUE(hidden.GetWidget()->isHidden());
  EXPECT_TRUE(shown.IsVisible());
  EXPECT_FALSE(hidden.IsVisible());

  // Enabling follows the same rule: a frame disabled by its own call stays disabled when the
  // parent is enabled again.
  hidden.SetEnabled(false);
  parent.SetEnabled(false);
  EXPECT_FALSE(shown.GetWidget()->isEnabled());
  parent.SetEnabled(true);
  EXPECT_TRUE(shown.GetWidget()->isEnabled());
  EXPECT_FALSE(hidden.GetWidget()->isEnabled());
}

TEST_F(SmartFrameTest, AWrappedControlIsPlacedByItsFrame) {
  CWnd* label = host.GetDlgItem(kLabelId);
  CSmartFrame wrapper;
  ASSERT_EQ(wrapper.WrapControl(label), &wrapper);
  EXPECT_EQ(wrapper.WrapControl(label), nullptr);  // it has its stand-in window already
  wrapper.SetLayoutStyle(kAligned);
  // Frame adds this one to the main frame before the wrapper is added, so the wrapper comes second
  // and lands at x = 50.
  CSmartFrame& first = Frame(main, 50, 20, kAligned);
  ASSERT_FALSE(main.AddControl(&wrapper));
  EXPECT_TRUE(wrapper.AddControl(&first));  // a wrapper takes no children
  EXPECT_TRUE(main.AddControl(nullptr));
  EXPECT_EQ(wrapper.GetDlgCtrlID(), kLabelId);
  // The wrapper's own widget stays hidden; layout and visibility act on the label instead.
  EXPECT_TRUE(wrapper.GetWidget()->isHidden());
  main.ReOrganize(true);
  const int width = label->GetWidget()->width();
  EXPECT_EQ(Placed(*label), CRect(50, 0, 50 + width, label->GetWidget()->height()));
  wrapper.SetVisible(false);
  EXPECT_TRUE(label->GetWidget()->isHidden());
}

}  // namespace smart_frame_test
