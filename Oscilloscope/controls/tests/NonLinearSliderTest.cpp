// The range-and-value slider on the host form: what it posts (wParam and lParam exactly),
// how it keeps numbers inside the limits, the typed-number rules, dragging, Tab order and
// what it paints.

#include "Oscilloscope/controls/tests/ControlsHost.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <limits>

namespace oscilloscope::testing {
namespace {

// Blue, since COLORREF has blue in its high byte. This and the next constant repeat the slider's
// private rangeColor_ and trapezoidColor_, so a change there must be made here too.
constexpr COLORREF kRangeColour = 0xff0000;
constexpr COLORREF kTrapezoidColour = 0xc8c8c8;

class NonLinearSliderTest : public ControlsTest {
 protected:
  CNonLinearSlider& Slider() { return host->timeBase; }
  // The slider laid out (first paint) with limits [0.1, 1000], value 50 in [10, 100].
  void Start() {
    // The limits go first because SetValues clamps to them. The first paint makes the layout and
    // posts the value once more, which is why Forget comes last.
    Slider().SetLimits(1000.0f, 0.1f);
    Slider().SetValues(50.0f, 100.0f, 10.0f);
    Painted(Slider());
    Forget();
  }
  std::vector<Message> Posts() { return Received(kNonLinearSliderMessage); }
  // Builds the message a slider should post: its control id with the user flag or'ed in as wParam,
  // the encoded value as lParam.
  static Message Post(float value, bool byUser, int id = IDC_TIME_BASE) {
    return {kNonLinearSliderMessage, WPARAM(id) | (byUser ? kUserChangeFlag : 0), EncodeSliderValue(value)};
  }
  void ExpectValues(float value, float upper, float lower) {
    float v = 0, u = 0, l = 0;
    Slider().GetValues(v, u, l);
    EXPECT_FLOAT_EQ(v, value);
    EXPECT_FLOAT_EQ(u, upper);
    EXPECT_FLOAT_EQ(l, lower);
  }
  CString EditText(int id) { return Slider().GetDlgItem(id)->GetWindowText(); }
};

TEST(SliderValueTest, TheValueTravelsAsWholePartAndTenths) {
  struct Row {
    float value;
    LPARAM expected;
  };
  // The whole part sits above the low 16 bits and the tenths digit in them: 2.3 gives 2 * 65536 +
  // 3 = 131075.
  const Row rows[] = {
      {2.3f, 131075},  // single precision holds 2.2999999: the added 0.01 keeps the tenth
      {999.9f, 999 * 65536 + 9},
      {0.1f, 1},
      {1000.0f, 1000 * 65536},
      {7.0f, 7 * 65536},
      {12.05f, 12 * 65536 + 0},  // below 12.1 after the shift: tenths are cut, not rounded
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(EncodeSliderValue(row.value), row.expected);
    // Cutting 12.05 to 12.0 loses 0.05, the largest loss in the table, so the tolerance is just
    // above that.
    EXPECT_NEAR(DecodeSliderValue(row.expected), row.value, 0.051f);
  }
  EXPECT_EQ(EncodeSliderValue(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F(NonLinearSliderTest, SetValuesWidensTheRangeToTheValueKeepsItInsideTheLimitsAndPostsWithoutTheUserFlag) {
  struct Row {
    float maximum, minimum, value, upper, lower;
    float storedValue, storedUpper, storedLower;
  };
  // In the first row the upper end 5 lies below the value 20 and is raised to it. In the second,
  // the limit 15 first cuts the value 20 to 15, and the upper end then follows to 15. The last row
  // shows that a lower end of 0.16 is stored as given, not rounded to the tenths that are
  // displayed.
  const Row rows[] = {
      {1000.0f, 0.1f, 20.0f, 5.0f, 10.0f, 20.0f, 20.0f, 10.0f},
      {15.0f, 1.0f, 20.0f, 5.0f, 10.0f, 15.0f, 15.0f, 10.0f},
      {1000.0f, 0.1f, 0.05f, 10.0f, 5.0f, 0.1f, 10.0f, 0.1f},
      {1000.0f, 0.1f, 50.0f, 2000.0f, 0.01f, 50.0f, 1000.0f, 0.1f},
      {40.0f, 0.16f, 7.0f, 40.0f, 0.16f, 7.0f, 40.0f, 0.16f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    Forget();
    Slider().SetLimits(row.maximum, row.minimum);
    Slider().SetValues(row.value, row.upper, row.lower);
    ExpectValues(row.storedValue, row.storedUpper, row.storedLower);
    // One post for the two calls, because SetLimits is silent.
    EXPECT_EQ(Posts(), std::vector<Message>{Post(row.storedValue, false)});
    EXPECT_EQ(EditText(CNonLinearSlider::IDC_VALUE_EDIT), FormatTenths(row.storedValue));
  }
  // A number that is no number leaves the stored one.
  Slider().SetValues(std::numeric_limits<float>::quiet_NaN(), 30.0f, 1.0f);
  // The value 7 and the limits 0.16 to 40 are left from the table's last row, so 30 and 1 are
  // accepted as they are while the value stays.
  ExpectValues(7.0f, 30.0f, 1.0f);
}

TEST_F(NonLinearSliderTest, AChangeIsPostedBeforeTheFirstPaintAndAgainWhenTheLayoutIsMade) {
  CNonLinearSlider unpainted;
  // A second slider under its own id, 1080. The id travels in wParam, so its posts can be told
  // from those of the form's slider.
  ASSERT_TRUE(unpainted.Create("", WS_CHILD, CRect(0, 0, 240, 110), host.get(), 1080));
  unpainted.SetValues(90.0f, 100.0f, 1.0f);
  EXPECT_TRUE(unpainted.UpperThumb().IsRectEmpty());
  EXPECT_EQ(Posts(), std::vector<Message>{Post(90.0f, false, 1080)});

  Forget();
  Painted(unpainted);
  // The repeated post has no user flag, since making the layout is not the operator's doing.
  EXPECT_EQ(Posts(), std::vector<Message>{Post(90.0f, false, 1080)});
  EXPECT_FALSE(unpainted.UpperThumb().IsRectEmpty());
  EXPECT_NE(unpainted.GetDlgItem(CNonLinearSlider::IDC_LOWER_EDIT), nullptr);
}

TEST_F(NonLinearSliderTest, TypedNumbersFollowTheEditRules) {
  struct Row {
    const char* what;
    int edit;
    const char* typed;
    float value, upper, lower;
    bool posts;
  };
  using S = CNonLinearSlider;
  // Rows start from the value 50 in [10, 100]. Typing 5 as the upper end gives 10 + 1 = 11, which
  // pulls the value from 50 down to 11. Typing 200 as the lower end gives 100 - 1 = 99, which
  // lifts the value to 99.
  const Row rows[] = {
      {"a value above the upper end moves it", S::IDC_VALUE_EDIT, "150", 150.0f, 150.0f, 10.0f, true},
      {"a value below the lower end moves it", S::IDC_VALUE_EDIT, "5", 5.0f, 100.0f, 5.0f, true},
      {"the edit keeps the value inside the limits", S::IDC_VALUE_EDIT, "5000", 1000.0f, 1000.0f, 10.0f, true},
      {"letters are refused", S::IDC_VALUE_EDIT, "6x0", 60.0f, 100.0f, 10.0f, true},
      {"the stored number posts nothing", S::IDC_VALUE_EDIT, "50", 50.0f, 100.0f, 10.0f, false},
      {"an upper end below the lower is lower + 1", S::IDC_UPPER_EDIT, "5", 11.0f, 11.0f, 10.0f, true},
      {"an upper end below the value pulls it down", S::IDC_UPPER_EDIT, "40", 40.0f, 40.0f, 10.0f, true},
      {"the stored upper end posts nothing", S::IDC_UPPER_EDIT, "100", 50.0f, 100.0f, 10.0f, false},
      {"a lower end above upper - 1 is upper - 1", S::IDC_LOWER_EDIT, "200", 99.0f, 100.0f, 99.0f, true},
      {"a lower end keeps the value", S::IDC_LOWER_EDIT, "20", 50.0f, 100.0f, 20.0f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Puts the numbers back, as the row before may have changed them; "posts nothing" depends on
    // typing exactly what is stored.
    Start();
    TypeAndEnter(Slider(), row.edit, row.typed);
    ExpectValues(row.value, row.upper, row.lower);
    const std::vector<Message> expected =
        row.posts ? std::vector<Message>{Post(row.value, true)} : std::vector<Message>{};
    // A typed end is also reported by a single post that carries the value, even when the value
    // did not change: the lower end 20 posts 50.
    EXPECT_EQ(Posts(), expected);
    if (row.posts && row.edit != S::IDC_VALUE_EDIT) {
      // A typed end rewrites all three texts from the stored numbers.
      EXPECT_EQ(EditText(S::IDC_VALUE_EDIT), FormatTenths(row.value));
      EXPECT_EQ(EditText(S::IDC_UPPER_EDIT), FormatTenths(row.upper));
      EXPECT_EQ(EditText(S::IDC_LOWER_EDIT), FormatTenths(row.lower));
    }
  }
}

TEST_F(NonLinearSliderTest, TheValueEditShowsItsCorrectedTextAndLosingTheFocusEndsTheEdit) {
  Start();
  Activate();
  QLineEdit* value = Line(Slider(), CNonLinearSlider::IDC_VALUE_EDIT);
  value->setFocus();
  value->selectAll();
  QTest::keyClicks(value, "0.01");
  // No Enter is pressed here, so leaving the edit is what ends it. This needs the active window
  // from Activate, or the focus would not really move.
  Line(*host, IDC_AFTER)->setFocus();
  EXPECT_EQ(value->text().toStdString(), " 0.1");
  // The corrected 0.1 is below the lower end 10, so the lower end goes down with it.
  ExpectValues(0.1f, 100.0f, 0.1f);
  EXPECT_EQ(Posts(), std::vector<Message>{Post(0.1f, true)});
}

TEST_F(NonLinearSliderTest, DraggingMovesTheThumbsWithinTheirLimitsAndPostsWithTheUserFlag) {
  Start();
  Activate();
  // The focus is parked on a neighbour first, so the check after the drag can tell whether the
  // slider took it.
  Line(*host, IDC_AFTER)->setFocus();
  const CRect upper = Slider().UpperThumb();
  const CRect lower = Slider().LowerThumb();

  // The lower thumb pushed onto the upper one stops one pixel short of it. (The press is
  // the operator's own, which would give a control that takes focus on click the focus.)
  QTest::mousePress(Slider().GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(Centre(lower).x, Centre(lower).y));
  MoveTo(Slider(), CPoint(Centre(upper).x + 50, Centre(lower).y));
  Release(Slider(), CPoint(Centre(upper).x + 50, Centre(lower).y));
  EXPECT_EQ(QApplication::focusWidget(), Line(*host, IDC_AFTER)) << "dragging leaves the focus alone";
  EXPECT_EQ(Slider().LowerThumb().right, Slider().UpperThumb().left - 1);
  EXPECT_EQ(Slider().UpperThumb(), upper);
  ASSERT_FALSE(Posts().empty());
  // The posted number depends on the pixel layout, so only the id and the flag are compared.
  EXPECT_EQ(Posts().back().wParam, WPARAM(IDC_TIME_BASE) | kUserChangeFlag);

  // The upper thumb pulled past the right end stops at it and reads the maximum.
  Forget();
  // The old upper rectangle still holds, as the first drag was just shown to leave that thumb in
  // place. The thumb is read at its left edge, so at the maximum it stands to the right of the
  // track's end.
  Drag(Slider(), Centre(upper), CPoint(Slider().TrackRight() + 100, Centre(upper).y));
  EXPECT_EQ(Slider().UpperThumb().left, Slider().TrackRight());
  float v = 0, u = 0, l = 0;
  Slider().GetValues(v, u, l);
  EXPECT_NEAR(u, 1000.0f, 0.01f);

  // A value thumb that comes back to where it was read posts nothing; moved to the right
  // end it reads the upper end.
  Start();
  // Moves the thumb first so that the stored value is one read from a pixel. The 50 set by Start
  // may fall between two pixels, and reading it back could then count as a change. The y of 0
  // shows that only the horizontal position matters during a drag.
  Drag(Slider(), Centre(Slider().ValueThumb()), CPoint(Centre(Slider().ValueThumb()).x + 20, 0));
  Forget();
  const CRect thumb = Slider().ValueThumb();
  Drag(Slider(), Centre(thumb), Centre(thumb));
  EXPECT_TRUE(Posts().empty());
  Drag(Slider(), Centre(thumb), CPoint(Slider().TrackRight() + 100, Centre(thumb).y));
  Slider().GetValues(v, u, l);
  // The lower track ends at the working range's upper end, 100, and not at the absolute limit
  // 1000.
  EXPECT_NEAR(v, 100.0f, 0.01f);
  ASSERT_FALSE(Posts().empty());
  EXPECT_EQ(Posts().back(), Post(v, true));
  EXPECT_EQ(Slider().GetDlgItem(CNonLinearSlider::IDC_VALUE_EDIT)->GetWindowText(), "100.0");
  // A capture kept after the release would go on sending mouse input to the slider.
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(NonLinearSliderTest, PaintsThumbsTrapezoidAndOutlinesADraggedThumb) {
  Start();
  const CRect upper = Slider().UpperThumb();
  const CRect lower = Slider().LowerThumb();
  const CRect value = Slider().ValueThumb();
  QImage image = Painted(Slider());
  EXPECT_EQ(PixelAt(image, upper.left + 1, upper.top + 2), kRangeColour);
  EXPECT_EQ(PixelAt(image, lower.right - 1, lower.top + 2), kRangeColour);
  EXPECT_EQ(PixelAt(image, Centre(value).x, value.bottom - 2), RGB(0, 0, 0));
  // The lower track runs one pixel above the value thumb. Two pixels higher, close to the left
  // end, the trapezoid is already almost as wide as the track, so its grey is found there.
  const int valueY = value.top - 1;
  EXPECT_EQ(PixelAt(image, Slider().TrackLeft() + 5, valueY - 2), kTrapezoidColour);
  EXPECT_EQ(PixelAt(image, Slider().TrackLeft() + 5, valueY), kRangeColour);  // the lower track

  // Pressing without moving is enough for the outline: the thumb's edge column stays blue while
  // the column just inside it loses the colour. The release on the same spot fills it again.
  Press(Slider(), CPoint(upper.left + 1, upper.top + 2));
  image = Painted(Slider());
  EXPECT_EQ(PixelAt(image, upper.left, upper.top + 2), kRangeColour);
  EXPECT_NE(PixelAt(image, upper.left + 1, upper.top + 2), kRangeColour);
  Release(Slider(), CPoint(upper.left + 1, upper.top + 2));
  image = Painted(Slider());
  EXPECT_EQ(PixelAt(image, upper.left + 1, upper.top + 2), kRangeColour);
}

TEST_F(NonLinearSliderTest, EqualLimitsOrAnEmptyRangeDrawNothingThatWouldNeedADivision) {
  Start();
  Slider().SetLimits(1000.0f, 0.1f);
  // Closes the working range to a single point while the absolute span stays 999.9, so the range
  // thumbs can still be placed and drawn but the value thumb cannot.
  Slider().SetValues(5.0f, 5.0f, 5.0f);
  EXPECT_TRUE(Slider().ValueThumb().IsRectEmpty());
  EXPECT_EQ(Posts(), std::vector<Message>{Post(5.0f, false)});
  QImage image = Painted(Slider());
  EXPECT_GT(CountPixels(image, kRangeColour), 0);
  const CRect lower = Slider().LowerThumb();
  EXPECT_EQ(PixelAt(image, lower.right - 1, lower.top + 2), kRangeColour);

  Forget();
  Slider().SetLimits(5.0f, 5.0f);
  Slider().SetValues(5.0f, 5.0f, 5.0f);
  EXPECT_EQ(Posts(), std::vector<Message>{Post(5.0f, false)});
  image = Painted(Slider());
  // With equal limits the tracks, the thumbs and the trapezoid are all left out, so neither colour
  // may appear anywhere.
  EXPECT_EQ(CountPixels(image, kRangeColour), 0);
  EXPECT_EQ(CountPixels(image, kTrapezoidColour), 0);
  // Dragging a thumb of a zero span reads the minimum.
  Drag(Slider(), Centre(Slider().UpperThumb()), CPoint(Slider().TrackRight(), 0));
  float v = 0, u = 0, l = 0;
  Slider().GetValues(v, u, l);
  EXPECT_EQ(u, 5.0f);
}

TEST_F(NonLinearSliderTest, AControlTooNarrowForATrackIsLaidOutOnceItIsWideEnough) {
  CNonLinearSlider narrow;
  // At 12 pixels wide no layout is made, and the edits, which come with it, are missing too. The
  // next paint tries again.
  ASSERT_TRUE(narrow.Create("", WS_CHILD, CRect(0, 0, 12, 110), host.get(), 1081));
  Painted(narrow);
  EXPECT_EQ(narrow.GetDlgItem(CNonLinearSlider::IDC_LOWER_EDIT), nullptr);
  EXPECT_TRUE(narrow.UpperThumb().IsRectEmpty());
  narrow.MoveWindow(0, 0, 240, 110);
  Painted(narrow);
  EXPECT_NE(narrow.GetDlgItem(CNonLinearSlider::IDC_LOWER_EDIT), nullptr);
  // No SetValues was called: the upper end and the absolute maximum both start at 1000, which puts
  // the thumb at the right end.
  EXPECT_EQ(narrow.UpperThumb().left, narrow.TrackRight());
}

TEST_F(NonLinearSliderTest, TabRunsThroughTheThreeEditsAndOnToTheFormsNeighbours) {
  Start();
  Activate();
  using S = CNonLinearSlider;
  struct Step {
    bool back;
    QWidget* lands;
    const char* why;
  };
  // The table holds widget pointers, so it must be built after Start has painted the slider and
  // its edits exist. The last step shows that Shift+Tab gets past the slider itself, which on
  // receiving the focus could hand it to an edit again.
  const Step steps[] = {
      {false, Line(Slider(), S::IDC_LOWER_EDIT), "the slider hands its focus to the lower end"},
      {false, Line(Slider(), S::IDC_VALUE_EDIT), ""},
      {false, Line(Slider(), S::IDC_UPPER_EDIT), ""},
      {false, Line(*host, IDC_AFTER), "past the upper end: the next control"},
      {true, Line(Slider(), S::IDC_UPPER_EDIT), "coming back, the upper end first"},
      {true, Line(Slider(), S::IDC_VALUE_EDIT), ""},
      {true, Line(Slider(), S::IDC_LOWER_EDIT), ""},
      {true, Line(*host, IDC_BEFORE), "before the lower end: the previous control"},
  };
  Line(*host, IDC_BEFORE)->setFocus();
  for (const Step& step : steps) {
    // The key goes to whatever has the focus now, so the steps form a chain: one wrong landing
    // makes the later ones fail as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, step.back ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), step.lands) << step.why;
  }
}

}  // namespace
}  // namespace oscilloscope::testing
