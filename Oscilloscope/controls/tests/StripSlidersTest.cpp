// The delay, frequency and history strips on the host form: arrows and markers, the
// band drag, thumb sizes, auto-repeat, what each tells its parent, and what it paints.

#include "Oscilloscope/controls/tests/ControlsHost.h"

#include <QElapsedTimer>

#include <limits>

namespace oscilloscope::testing {
namespace {

using platform::ui::testing::PumpUntil;

// A COLORREF holds red in its lowest byte. These three have equal red and blue, so they read the
// same in either byte order.
constexpr COLORREF kGreen = 0x00ff00;
constexpr COLORREF kWhite = 0xffffff;
constexpr COLORREF kDarkGrey = 0x646464;

// ---- delay ----

class DelaySliderTest : public ControlsTest {
 protected:
  CDelaySlider& Delay() { return host->delay; }
  std::vector<Message> Posts() { return Received(kDelaySliderMessage); }
  // The strip is 225 x 13 pixels: the marker runs from x 6 to x 219.
  static constexpr int kLeft = 6;
  // The 213 pixels between the two ends stand for the whole range, hence the divisor 213 in the
  // expected delays below.
  static constexpr int kRight = 219;
};

// Delays are negative inside the strip: with a range of 100 to 0, -50 lies at 6 + trunc(213 x 50 /
// 100) = 112. A delay exactly on an end, such as -100, shows no arrow; one beyond it parks the
// marker at that end. SetRange and SetDelay post nothing.
TEST_F(DelaySliderTest, ADelayOutsideTheStripShowsTheArrowOfItsSide) {
  CRect client;
  Delay().GetClientRect(&client);
  ASSERT_EQ(client, CRect(0, 0, 225, 13));
  Delay().SetRange(100.0, 0.0);
  struct Row {
    double delay;
    bool left, right;
    int markerX;
  };
  const Row rows[] = {
      {5.0, true, false, kLeft},       // a positive delay lies left of a range from 0
      {-150.0, false, true, kRight},   // more negative than -maximum
      {-50.0, false, false, kLeft + 106},
      {-100.0, false, false, kRight},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.delay);
    Delay().SetDelay(row.delay);
    const QImage image = Painted(Delay());
    EXPECT_EQ(Delay().LeftArrowShown(), row.left);
    EXPECT_EQ(Delay().RightArrowShown(), row.right);
    EXPECT_EQ(Delay().MarkerX(), row.markerX);
    EXPECT_GT(CountPixels(image, kGreen), 0);
    if (row.left) {
      EXPECT_EQ(PixelAt(image, 0, 6), kGreen);  // the left arrow's point
    }
  }
  EXPECT_TRUE(Posts().empty());
}

TEST_F(DelaySliderTest, ClickingAnArrowBringsTheMarkerBackButTheParentHearsOnlyWhenTheMouseMoves) {
  Delay().SetRange(100.0, 0.0);
  Delay().SetDelay(5.0);
  Painted(Delay());
  Press(Delay(), Centre(Delay().LeftArrow()));
  EXPECT_EQ(Delay().GetDelay(), 0.0);
  EXPECT_EQ(Delay().MarkerX(), kLeft);
  EXPECT_TRUE(Posts().empty());
  // The press captures the mouse, so a drag goes on outside the strip until the release gives the
  // capture back.
  EXPECT_EQ(CWnd::GetCapture(), &Delay());
  // The drag counts from the point of the press: 10 pixels to the right move the marker by 10 from
  // its left end.
  MoveTo(Delay(), CPoint(Centre(Delay().LeftArrow()).x + 10, 6));
  EXPECT_EQ(Delay().MarkerX(), kLeft + 10);
  EXPECT_EQ(Delay().GetDelay(), -4.0);  // trunc(100 x 10 / 213)
  // The message carries no values, so the parent has to ask GetDelay for the new delay.
  EXPECT_EQ(Posts(), (std::vector<Message>{{kDelaySliderMessage, 0, 0}}));
  Release(Delay(), CPoint(0, 0));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // The right arrow puts the marker on its own left edge.
  Delay().SetDelay(-150.0);
  Painted(Delay());
  Press(Delay(), Centre(Delay().RightArrow()));
  EXPECT_EQ(Delay().MarkerX(), Delay().RightArrow().left);
  EXPECT_EQ(Delay().GetDelay(), -97.0);  // trunc(100 x (213 - 6) / 213)
  Release(Delay(), Centre(Delay().RightArrow()));
}

// At -50 the marker is 106 pixels from the left end. Ten more make 116, and trunc(100 x 116 / 213)
// is 54. A pointer far outside the strip is held at the right end, which is exactly -100.
TEST_F(DelaySliderTest, DraggingTheMarkerPostsAtEveryMove) {
  Delay().SetRange(100.0, 0.0);
  Delay().SetDelay(-50.0);
  Painted(Delay());
  Press(Delay(), CPoint(Delay().MarkerX(), 8));
  MoveTo(Delay(), CPoint(Delay().MarkerX() + 10, 8));
  EXPECT_EQ(Delay().GetDelay(), -54.0);
  MoveTo(Delay(), CPoint(500, 8));
  EXPECT_EQ(Delay().GetDelay(), -100.0);
  EXPECT_EQ(Posts().size(), 2u);
  Release(Delay(), CPoint(500, 8));
}

// At the old width -20 lay 42 pixels in. After the resize it lies 20 pixels in, one pixel per
// unit, and the parent gets one message. Calling SetRange and SetDelay again brings back the
// scale, now over 125 - 12 = 113 pixels.
TEST_F(DelaySliderTest, AfterAResizeTheMarkerWorksInPixelsUntilTheRangeIsSetAgain) {
  Delay().SetRange(100.0, 0.0);
  Delay().SetDelay(-20.0);
  Delay().GetWidget()->resize(125, 13);
  EXPECT_EQ(Delay().MarkerX(), kLeft + 20);
  EXPECT_EQ(Posts(), (std::vector<Message>{{kDelaySliderMessage, 0, 0}}));
  Delay().SetRange(100.0, 0.0);
  Delay().SetDelay(-20.0);
  EXPECT_EQ(Delay().MarkerX(), kLeft + 22);  // trunc(0.2 x 113)
}

// A span of 0 cannot serve as a divisor. The strip stays completely black, without even an arrow,
// although -10 lies outside the range.
TEST_F(DelaySliderTest, WithoutASpanTheMarkerStaysAtTheLeftAndNothingIsDrawn) {
  Delay().SetRange(0.0, 0.0);
  Delay().SetDelay(-10.0);
  EXPECT_EQ(Delay().MarkerX(), kLeft);
  const QImage image = Painted(Delay());
  EXPECT_EQ(CountPixels(image, kGreen), 0);
  EXPECT_EQ(CountPixels(image, RGB(0, 0, 0)), image.width() * image.height());
}

// ---- frequency ----

class FreqSliderTest : public ControlsTest {
 protected:
  CFreqSlider& Frequency() { return host->frequency; }
  std::vector<Message> Posts() { return Received(kFreqSliderMessage); }
  // The upper frequency travels in wParam and the lower one in lParam.
  static Message Post(int upper, int lower) { return {kFreqSliderMessage, WPARAM(upper), LPARAM(lower)}; }
  // The strip is 225 pixels wide: markers sit at x = 217 x f / 15000.
  static int MarkerX(int frequency) { return 217 * frequency / 15000; }
};

// Values are bounded before they are stored and posted: 20000 becomes 15000 and -5 becomes 0. When
// the two cross, the upper one wins and the lower is brought down to it, so 3000 and 5000 are
// posted as 3000 and 3000.
TEST_F(FreqSliderTest, SetValuesPlacesTheMarkersAndPostsTheBandKeptInsideTheRange) {
  Frequency().SetValues(10000, 2000);
  EXPECT_EQ(Frequency().UpperMarker().left, MarkerX(10000));
  EXPECT_EQ(Frequency().LowerMarker().left, MarkerX(2000));
  Frequency().SetValues(20000, -5);
  int high = 0, low = 0;
  Frequency().GetValues(high, low);
  EXPECT_EQ(high, 15000);
  EXPECT_EQ(low, 0);
  Frequency().SetValues(3000, 5000);
  EXPECT_EQ(Posts(), (std::vector<Message>{Post(10000, 2000), Post(15000, 0), Post(3000, 3000)}));
  const QImage image = Painted(Frequency());
  EXPECT_EQ(PixelAt(image, Centre(Frequency().UpperMarker()).x, 4), kGreen);
}

TEST_F(FreqSliderTest, DraggingTheBandKeepsItsWidthAndStopsAtTheRangesEnds) {
  Frequency().m_nMax = 12000;
  Frequency().m_nMin = 1000;
  Frequency().SetValues(8000, 4000);
  Painted(Frequency());
  // Drops the message that SetValues posted, so that the counts below cover the drag alone.
  Forget();
  const CPoint bar = Centre(Frequency().BandBar());
  Press(Frequency(), bar);
  MoveTo(Frequency(), CPoint(bar.x + 10, bar.y));
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts().back().wParam - WPARAM(Posts().back().lParam), 4000u);
  // Moves far past either end test the limits. Against m_nMax the band keeps its 4000 and stops at
  // 12000 and 8000; against m_nMin it is reported as 4000 and 1000.
  MoveTo(Frequency(), CPoint(bar.x + 500, bar.y));
  EXPECT_EQ(Posts().back(), Post(12000, 8000));
  MoveTo(Frequency(), CPoint(bar.x - 500, bar.y));
  EXPECT_EQ(Posts().back(), Post(4000, 1000));
  Release(Frequency(), bar);
  EXPECT_GE(Frequency().UpperMarker().left - Frequency().LowerMarker().left, CFreqSlider::kMarkerWidth);
}

// A drag works out both frequencies from pixels, even for the marker that did not move. 1234 sits
// at pixel 217 x 1234 / 15000 = 17, and 17 x 15000 / 217 gives 1175: a loss of 59, where one pixel
// is worth about 69.
TEST_F(FreqSliderTest, MarkersStayEightPixelsApartAndADragRereadsBothFrequencies) {
  Frequency().SetValues(10000, 1234);
  Painted(Frequency());
  Forget();
  const CPoint upper = Centre(Frequency().UpperMarker());
  Drag(Frequency(), upper, CPoint(upper.x + 5, upper.y));
  // The lower frequency comes back from its pixel: less than one pixel's worth lost.
  const int lower = int(Posts().back().lParam);
  EXPECT_NE(lower, 1234);
  EXPECT_LT(1234 - lower, 15000 / 217 + 1);
  EXPECT_EQ(lower, MarkerX(1234) * 15000 / 217);

  // Each marker is dragged far past the other and must stop one marker width short of it.
  Drag(Frequency(), Centre(Frequency().UpperMarker()), CPoint(0, upper.y));
  EXPECT_EQ(Frequency().UpperMarker().left, Frequency().LowerMarker().left + CFreqSlider::kMarkerWidth);
  Drag(Frequency(), Centre(Frequency().LowerMarker()), CPoint(400, upper.y));
  EXPECT_EQ(Frequency().LowerMarker().left, Frequency().UpperMarker().left - CFreqSlider::kMarkerWidth);
}

// An upper frequency of 500 is raised to the lower one, 2000, and the edit shows the corrected
// number. Typing the 2000 that already stands in the lower edit still posts, so the parent must
// accept messages that change nothing.
TEST_F(FreqSliderTest, ATypedFrequencyIsBoundedByTheOtherAndAlwaysReported) {
  Frequency().SetValues(10000, 2000);
  Painted(Frequency());
  Forget();
  TypeAndEnter(Frequency(), CFreqSlider::IDC_UPPER_EDIT, "500");
  EXPECT_EQ(Line(Frequency(), CFreqSlider::IDC_UPPER_EDIT)->text(), "2000");
  EXPECT_EQ(Posts(), std::vector<Message>{Post(2000, 2000)});
  TypeAndEnter(Frequency(), CFreqSlider::IDC_LOWER_EDIT, "2000");
  EXPECT_EQ(Posts(), (std::vector<Message>{Post(2000, 2000), Post(2000, 2000)}));
  EXPECT_EQ(Frequency().UpperMarker().left, MarkerX(2000));
}

TEST_F(FreqSliderTest, TheEditsAreWideEnoughForTheHighestFrequency) {
  Frequency().SetValues(15000, 0);
  Painted(Frequency());
  for (int id : {int(CFreqSlider::IDC_UPPER_EDIT), int(CFreqSlider::IDC_LOWER_EDIT)}) {
    // Measuring with the edit's own font makes the check hold for whatever font the platform
    // supplies.
    const auto* edit = Line(Frequency(), id);
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance("15000")) << id;
  }
}

// A full scale of 0 cannot serve as a divisor. The values are still taken and posted, but the
// markers have no place on the strip, so a drag does nothing.
TEST_F(FreqSliderTest, WithoutAFullScaleTheMarkersStayAtTheLeftAndAreNotDrawn) {
  Frequency().m_nFullScale = 0;
  Frequency().SetValues(100, 0);
  EXPECT_EQ(Posts(), std::vector<Message>{Post(100, 0)});
  EXPECT_EQ(Frequency().UpperMarker().left, 0);
  EXPECT_EQ(CountPixels(Painted(Frequency()), kGreen), 0);
  Forget();
  Drag(Frequency(), CPoint(4, 4), CPoint(100, 4));
  EXPECT_TRUE(Posts().empty());
}

// ---- history ----

class HistorySliderTest : public ControlsTest {
 protected:
  CHistorySlider& History() { return host->history; }
  std::vector<Message> Posts() { return Received(kHistorySliderMessage); }
  // wParam tells a move by the user (1) from one made by the program (0). lParam is the distance
  // from the right end, that is the total less the position.
  static Message Post(int fromRight, bool byUser = true) {
    return {kHistorySliderMessage, WPARAM(byUser ? 1 : 0), LPARAM(fromRight)};
  }
  // The bar is 225 x 13 pixels: a track of 199 pixels between the arrows.
  static constexpr int kTrack = 199;
};

// The track's own 199 pixels count as the visible part: a content of 398 gives 199 x 199 / 398 =
// 99. Content that fits, or is 0, gives the full thumb, one pixel shorter than the track; a huge
// one stops at the smallest thumb, 10 pixels.
TEST_F(HistorySliderTest, TheThumbShowsTheVisiblePartOfTheContent) {
  struct Row {
    int content;
    int width;
  };
  const Row rows[] = {{100, kTrack - 1}, {0, kTrack - 1}, {398, 99}, {1000000, 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    History().SetParams(3000, row.content, 0, 5, 600);
    EXPECT_EQ(History().Thumb().Width(), row.width);
    EXPECT_EQ(History().Thumb().right, 212);  // nothing back: the right end
  }
  EXPECT_EQ(Posts().back(), Post(0, false));
}

// The given share replaces the one worked out from the content: 750 of 7500 gives a tenth of the
// track, 19 pixels, where a content of 750 alone would give 52. A whole of 0 gives the full thumb.
TEST_F(HistorySliderTest, TheThumbCanShowTheScreensShareOfTheHistory) {
  struct Row {
    int shown;
    int whole;
    int width;
  };
  const Row rows[] = {{750, 7500, kTrack / 10}, {100, 100, kTrack - 1}, {1, 1000000, 10}, {5, 0, kTrack - 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.whole);
    History().SetParams(3000, 750, 0, 5, 600);
    History().SetThumbShare(row.shown, row.whole);
    History().UpdateThumb(FALSE);
    EXPECT_EQ(History().Thumb().Width(), row.width);
    EXPECT_EQ(History().Thumb().right, 212);  // nothing back: the right end
  }
}

TEST_F(HistorySliderTest, HoldingAnArrowStepsEvery30MsUntilTheEnd) {
  // The third argument is the distance back from the right end, so 100 back of 100 starts at
  // position 0. The fourth is the arrow's step and the fifth the page.
  History().SetParams(100, 1000, 100, 5, 600);
  Painted(History());
  Forget();
  QElapsedTimer clock;
  clock.start();
  Press(History(), Centre(History().RightArrow()));
  EXPECT_EQ(History().GetPosition(), 5);
  EXPECT_EQ(PixelAt(Painted(History()), 216, 6), kWhite);  // the held arrow
  // The repeats come from a timer, so events must be pumped while the arrow is held.
  ASSERT_TRUE(PumpUntil([&] { return History().GetPosition() == 100; }));
  const qint64 elapsed = clock.elapsed();
  std::vector<Message> expected;
  // The press itself makes the first step. The positions 5 to 100 therefore give 20 messages, of
  // which 19 are repeats, with distances falling from 95 to 0.
  for (int position = 5; position <= 100; position += 5) expected.push_back(Post(100 - position));
  EXPECT_EQ(Posts(), expected);
  EXPECT_GE(elapsed, 19 * 30 * 8 / 10);  // 19 repeats, each at least most of 30 ms
  Release(History(), Centre(History().RightArrow()));
  EXPECT_EQ(PixelAt(Painted(History()), 216, 6), kDarkGrey);
}

TEST_F(HistorySliderTest, HoldingTheTrackPagesEvery200MsUntilTheThumbCoversTheClick) {
  History().SetParams(10000, 2000, 10000, 5, 600);
  Painted(History());
  Forget();
  ASSERT_EQ(History().Thumb().left, 13);
  ASSERT_EQ(History().Thumb().Width(), 19);
  Press(History(), CPoint(60, 6));
  EXPECT_EQ(History().GetPosition(), 600);
  // The 19-pixel thumb has 180 pixels to travel for 10000. Position 1200 brings its right edge to
  // about 53, still short of the click at 60; 1800 brings it to about 64, and paging stops there.
  ASSERT_TRUE(PumpUntil([&] { return History().Thumb().right > 60; }));
  PumpUntil([] { return false; }, 500);  // two more periods: nothing moves
  EXPECT_EQ(History().GetPosition(), 1800);
  EXPECT_EQ(Posts(), (std::vector<Message>{Post(9400), Post(8800), Post(8200)}));
  Release(History(), CPoint(60, 6));
}

TEST_F(HistorySliderTest, TheThumbReportsZeroAtTheRightEndAndTheTotalAtTheLeft) {
  History().SetParams(3000, 600, 1500, 5, 600);
  Painted(History());
  Forget();
  CPoint thumb = Centre(History().Thumb());
  Press(History(), thumb);
  // The pointer goes far beyond the strip, so the thumb must be held at the end and report exactly
  // 0, not a value near it.
  MoveTo(History(), CPoint(thumb.x + 1000, thumb.y));
  EXPECT_EQ(host->messages.back(), Post(0));  // sent while dragging: already there
  EXPECT_EQ(History().GetPosition(), 3000);
  EXPECT_EQ(PixelAt(Painted(History()), Centre(History().Thumb()).x, 6), kWhite);
  MoveTo(History(), CPoint(thumb.x - 1000, thumb.y));
  EXPECT_EQ(host->messages.back(), Post(3000));
  Release(History(), CPoint(0, 0));
  EXPECT_EQ(PixelAt(Painted(History()), Centre(History().Thumb()).x, 6), kDarkGrey);
}

// A saturated column count: the largest int as the total still reaches both ends.
TEST_F(HistorySliderTest, TheLargestTotalIsDraggedToBothEndsWithoutOverflow) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // Multiplying this total by even two pixels leaves the range of an int, so scaling between
  // pixels and positions needs a wider type. It also needs exact ends: a float would round
  // 2147483647 up to 2147483648. Half the total leaves the thumb room to move both ways.
  History().SetParams(kMax, 7680, kMax / 2, 1, 6912);
  Painted(History());
  Forget();
  const CPoint thumb = Centre(History().Thumb());
  Press(History(), thumb);
  MoveTo(History(), CPoint(thumb.x + 1000, thumb.y));
  EXPECT_EQ(History().GetPosition(), kMax);
  EXPECT_EQ(host->messages.back(), Post(0));
  MoveTo(History(), CPoint(thumb.x - 1000, thumb.y));
  EXPECT_EQ(History().GetPosition(), 0);
  EXPECT_EQ(host->messages.back(), Post(kMax));
  Release(History(), CPoint(0, 0));
}

// Total and content are both 0, so neither may serve as a divisor. The parent still hears of
// SetParams, but pressing an arrow changes no position and posts nothing.
TEST_F(HistorySliderTest, NothingToScrollDividesByNothing) {
  History().SetParams(0, 0, 0, 5, 600);
  EXPECT_EQ(Posts().back(), Post(0, false));
  Forget();
  Press(History(), Centre(History().RightArrow()));
  Release(History(), Centre(History().RightArrow()));
  Press(History(), Centre(History().LeftArrow()));
  Release(History(), Centre(History().LeftArrow()));
  EXPECT_TRUE(Posts().empty());
  EXPECT_GT(CountPixels(Painted(History()), kDarkGrey), 0);  // the arrows only
  EXPECT_EQ(History().Thumb().left, 13);
}

}  // namespace
}  // namespace oscilloscope::testing
