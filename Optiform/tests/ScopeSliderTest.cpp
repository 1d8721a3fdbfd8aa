// The scope slider on a real dialog offscreen: its markers dragged with the mouse, the
// messages its parent receives, the views' stored rows and what it paints.

#include "Optiform/CScopeSlider.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/ReplaceControl.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

using platform::ui::testing::TestApplication;
using Message = std::pair<WPARAM, LPARAM>;

constexpr int kSliderId = 1200;
// The strip's width also sets the size of a marker, because each marker is drawn as a square of
// kWidth rows.
constexpr int kWidth = 12;
constexpr int kHeight = 125;  // range 0..112
// A marker's top row runs from 0 to height - width - 1, here 125 - 12 - 1 = 112, so that the whole
// marker fits in the strip. Rows count down from the top while the reported values count up from
// the bottom: value = kMax - row, so row 112 reports 0 and row 0 reports 112.
constexpr int kMax = kHeight - kWidth - 1;
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

// clang-format off
const DialogTemplate kHostTemplate{1201, "Scope", 100, 120, {
    {kSliderId, ControlKind::Static, "", 10, 10, 8, 8},
}};
// clang-format on

class CHostDlg : public CDialog {
 public:
  CHostDlg() : CDialog(kHostTemplate) {}
  std::vector<Message> markers;

 protected:
  // Stores (marker number, value) in order of arrival. The tests compare whole lists, so a
  // repeated, extra or swapped message fails them as well as a wrong value.
  LRESULT OnMarker(WPARAM marker, LPARAM value) {
    markers.emplace_back(marker, value);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
  ON_MESSAGE(CScopeSlider::kMarkerMessage, &CHostDlg::OnMarker)
END_MESSAGE_MAP()

class ScopeSliderTest : public ::testing::Test {
 protected:
  // The host must exist before the slider can take the place and the id of its static control.
  // Sizing the slider sets the range and can post messages; Taken() drops them, so each test
  // starts with an empty list.
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(host.Create());
    ASSERT_TRUE(ReplaceWindowControl(&host, &slider, kSliderId));
    slider.MoveWindow(10, 10, kWidth, kHeight);
    Taken();
  }
  // The messages posted since the last call.
  std::vector<Message> Taken() {
    // The slider's messages wait in the event queue, so the queue has to run before the list is
    // read. The exchange then leaves the list empty for the next call.
    QCoreApplication::processEvents();
    return std::exchange(host.markers, {});
  }
  // Hands the event straight to the slider and returns once it is handled. As in Qt's own events,
  // a move names no button but holds the left one, and a release names the left button with none
  // held. `y` counts in the slider's rows and may lie outside the strip.
  void Mouse(QEvent::Type type, int y) {
    const QPoint at(kWidth / 2, y);
    QMouseEvent event(type, at, slider.GetWidget()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider.GetWidget(), &event);
  }
  QImage Painted() {
    slider.UpdateWindow();
    return slider.GetPaintedImage();
  }
  // The colour in the middle of a marker's triangle whose top is at `row`.
  QRgb MarkerAt(const QImage& image, int row) { return image.pixel(3, row + kWidth / 2); }

  // Members are destroyed in reverse order: slider, host, then the environment. Keep the
  // environment first, so that it is there before the dialog is built and outlives both windows.
  platform::testing::TestEnvironment env;
  CHostDlg host;
  CScopeSlider slider;
};

TEST_F(ScopeSliderTest, ASizeSetsTheRangeAndTellsWhereMarkersOneAndTwoAre) {
  EXPECT_EQ(slider.GetDlgCtrlID(), kSliderId);
  EXPECT_EQ(slider.m_nMarkerSize, kWidth);
  EXPECT_EQ(slider.m_nRangeMax, kMax);
  EXPECT_EQ(slider.m_nRangeMin, 0);
  // No view is chosen, so the markers stay at their starting rows 25 and 75. The range grows to
  // 122, and the same rows now report 97 and 47.
  slider.MoveWindow(10, 10, kWidth, kHeight + 10);
  EXPECT_EQ(Taken(), (std::vector<Message>{{1, kMax + 10 - 25}, {2, kMax + 10 - 75}}));
}

TEST_F(ScopeSliderTest, DraggingMarkerOnePastTheBottomStopsAtTheMaximumAndReportsZero) {
  slider.ShowMarker1(1);
  slider.SetTimeMode();
  const int row = slider.m_nMarker1Row;
  EXPECT_EQ(row, int(kMax / 1000.0f * 500.0f));  // the lone marker's row in half the span
  EXPECT_EQ(Taken(), (std::vector<Message>{{1, kMax - row}, {2, kMax - 75}}));
  // The press lands 4 rows below the marker's top, and the drag keeps that distance: the pointer
  // goes from 60 to 70, the marker from 56 to 66, reported as 112 - 66 = 46. At 1000 the marker is
  // held at row 112 and reports 0. The release adds no message.
  Mouse(QEvent::MouseButtonPress, row + 4);
  Mouse(QEvent::MouseMove, row + 14);
  Mouse(QEvent::MouseMove, 1000);
  EXPECT_EQ(slider.m_nDragging, 1);
  const QImage dragged = Painted();
  Mouse(QEvent::MouseButtonRelease, 1000);
  EXPECT_EQ(Taken(), (std::vector<Message>{{1, kMax - row - 10}, {1, 0}}));
  EXPECT_EQ(slider.m_nMarker1Row, kMax);
  EXPECT_EQ(slider.m_time.rows[0], kMax);
  EXPECT_NEAR(slider.m_time.thousandths[0], 1000.0f, 0.01f);
  EXPECT_EQ(slider.m_nDragging, 0);

  EXPECT_EQ(MarkerAt(dragged, kMax), kGreen);
  const QImage image = Painted();
  EXPECT_EQ(MarkerAt(image, kMax), kGreen);
  EXPECT_EQ(image.pixel(3, kMax - 20), kBlack);
  EXPECT_EQ(image.pixel(kWidth - 1, kMax), kBlack);  // right of the triangle's tip rows
}

TEST_F(ScopeSliderTest, NothingIsLaidOutOrToldBeforeAViewIsChosen) {
  slider.ShowMarker1(1);
  slider.ShowMarker2(1);
  EXPECT_TRUE(Taken().empty());
  EXPECT_EQ(slider.m_nMarker1Row, 25);
  const QImage image = Painted();
  EXPECT_EQ(MarkerAt(image, 25), kGreen);
  EXPECT_EQ(MarkerAt(image, 75), kBlue);
}

TEST_F(ScopeSliderTest, EachViewKeepsItsOwnRowsAndChoosingOneReportsMarkersOneThenTwo) {
  // The values are for the lone marker, then for markers 1 and 2 when both are shown. The
  // frequency view with both markers thus uses 90 and 30, which are rows 22 and 82.
  slider.SetTimePositions(50, 100, 10);
  slider.SetFrequencyPositions(60, 90, 30);
  slider.ShowMarker1(1);
  slider.ShowMarker2(1);
  slider.SetFrequencyMode();
  EXPECT_EQ(slider.m_nMarker1Row, kMax - 90);
  EXPECT_EQ(slider.m_nMarker2Row, kMax - 30);
  EXPECT_EQ(Taken(), (std::vector<Message>{{1, 90}, {2, 30}}));
  slider.SetTimeMode();
  EXPECT_EQ(Taken(), (std::vector<Message>{{1, 100}, {2, 10}}));
  slider.ShowMarker2(0);  // one marker: the view's lone row
  EXPECT_EQ(Taken(), (std::vector<Message>{{1, 50}, {2, 10}}));
  // A move is kept in the view in use only.
  slider.SetMarker1Pos(20);
  slider.SetFrequencyMode();
  EXPECT_EQ(slider.m_time.rows[0], kMax - 20);
  // Marker 2 is hidden, so it still reports the 10 it had in the time view and does not take the
  // 30 of the frequency view. SetMarker1Pos(20) itself posted nothing, or its message would come
  // first here.
  EXPECT_EQ(Taken(), (std::vector<Message>{{1, 60}, {2, 10}}));
}

TEST_F(ScopeSliderTest, MarkerThreeFollowsItsMarkerOnlyInTheTimeView) {
  slider.ShowMarker1(1);
  slider.ShowMarker3(1);
  slider.SetMarker3Tie(0);
  slider.SetMarker1Color(RGB(255, 0, 0));
  EXPECT_EQ(slider.m_crMarker3, RGB(255, 0, 0));
  slider.SetTimeMode();
  slider.SetMarker1Pos(80);
  slider.SetMarker3Pos(40);
  // Marker 3 moves by the same amount as the marker it is tied to: marker 1 goes from 80 to 70, so
  // marker 3 goes from 40 to 30.
  slider.SetMarker1Pos(70);
  EXPECT_EQ(slider.m_nMarker3Row, kMax - 30);
  slider.SetFrequencyMode();
  slider.SetMarker1Pos(10);
  EXPECT_EQ(slider.m_nMarker3Row, kMax - 30);
  slider.SetMarker3Tie(1);
  EXPECT_EQ(slider.m_crMarker3, slider.m_crMarker2);
}

TEST_F(ScopeSliderTest, MarkerThreeBeyondTheRangeShowsAsAnArrowThatBringsItBack) {
  slider.ShowMarker1(1);
  slider.ShowMarker3(1);
  slider.SetMarker3Pos(kMax + 30);  // above the top
  Taken();
  QImage image = Painted();
  EXPECT_TRUE(slider.m_bShowAbove);
  EXPECT_FALSE(slider.m_bShowBelow);
  EXPECT_EQ(image.pixel(kWidth / 2, 0), kGreen);           // the arrow's tip
  EXPECT_EQ(image.pixel(kWidth / 2, kWidth), kGreen);      // its base
  EXPECT_EQ(image.pixel(kWidth / 2, kWidth - 4), kBlack);  // hollow inside
  // Below the bottom.
  slider.SetMarker3Pos(-20);
  image = Painted();
  EXPECT_TRUE(slider.m_bShowBelow);
  EXPECT_EQ(image.pixel(kWidth / 2, kMax), kGreen);  // the arrow's base
  EXPECT_EQ(image.pixel(kWidth / 2, kMax + 4), kBlack);

  // The press hits the arrow and not the marker, whose own row is 112 + 20 = 132. Unlike the drag
  // of a visible marker, no distance from the press is kept: the pointer at 40 puts the marker at
  // row 40.
  Mouse(QEvent::MouseButtonPress, kMax + 3);
  EXPECT_EQ(slider.m_nDragging, 3);
  Mouse(QEvent::MouseMove, 40);
  Mouse(QEvent::MouseButtonRelease, 40);
  EXPECT_EQ(slider.m_nMarker3Row, 40);
  EXPECT_EQ(Taken(), (std::vector<Message>{{3, kMax - 40}}));
  image = Painted();
  EXPECT_FALSE(slider.m_bShowBelow);
  EXPECT_EQ(image.pixel(0, 40 + kWidth / 2), kGreen);  // outlined
  EXPECT_EQ(image.pixel(3, 40 + kWidth / 2), kBlack);  // and hollow
}

TEST_F(ScopeSliderTest, ResizingKeepsTheMarkersAtTheirFractionOfTheSpan) {
  // The time view's markers 1 and 2 start at values 28 and 84, that is rows 84 and 28, or about
  // 750 and 250 thousandths of the span. At the new range of 237 these become rows 177 and 59, cut
  // to whole rows.
  slider.SetTimePositions(kMax / 2, kMax / 4, kMax * 3 / 4);
  slider.ShowMarker1(1);
  slider.ShowMarker2(1);
  slider.SetTimeMode();
  const float marker1 = slider.m_time.thousandths[1];
  const float marker2 = slider.m_time.thousandths[2];
  Taken();
  slider.MoveWindow(10, 10, kWidth, 2 * kHeight);
  const int max = 2 * kHeight - kWidth - 1;
  EXPECT_EQ(slider.m_nRangeMax, max);
  EXPECT_EQ(slider.m_nMarker1Row, int(max / 1000.0f * marker1));
  EXPECT_EQ(slider.m_nMarker2Row, int(max / 1000.0f * marker2));
  const std::vector<Message> told = Taken();
  ASSERT_EQ(told.size(), 4u);  // the view chosen again, then the size's own report
  EXPECT_EQ(told[0].first, 1u);
  EXPECT_EQ(told[1].first, 2u);
  EXPECT_EQ(told[2], told[0]);
  EXPECT_EQ(told[3], told[1]);
}

TEST_F(ScopeSliderTest, AStripTooShortForItsMarkersDrawsOnlyItsGroundAndKeepsTheRows) {
  slider.SetBkColor(RGB(40, 40, 40));
  slider.ShowMarker1(1);
  slider.SetTimeMode();
  const float lone = slider.m_time.thousandths[0];
  // These heights leave spans of 0, -1 and -10. The stored fraction must survive them, since a row
  // worked out from such a span could not be turned back into a position.
  for (int height : {kWidth + 1, kWidth, 3}) {
    slider.MoveWindow(10, 10, kWidth, height);
    EXPECT_LE(slider.m_nSpan, 0);
    EXPECT_FLOAT_EQ(slider.m_time.thousandths[0], lone);
    const QImage image = Painted();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(40, 40, 40)) << x << "," << y;
  }
  slider.MoveWindow(10, 10, kWidth, kHeight);
  EXPECT_EQ(slider.m_nMarker1Row, int(kMax / 1000.0f * lone));
}

}  // namespace
