// The colour combo, the bevelled trigger button and the numeric edit on the host form.

#include "Oscilloscope/controls/tests/ControlsHost.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTest>

namespace oscilloscope::testing {
namespace {

// ---- colour combo ----

using ColorComboTest = ControlsTest;

// Thirteen entries use the indexes 0 to 12. FindColor gives 0 both for the first entry's own
// colour, RGB(249, 13, 0), and for a colour not in the table, so a result of 0 does not tell a
// caller which case it was.
TEST_F(ColorComboTest, HoldsTheThirteenColoursAndFindsTheFirstForAnUnknownOne) {
  CColorComboEx& combo = host->color;
  EXPECT_EQ(combo.GetCount(), 13);
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.ColorAt(9), RGB(0, 143, 249));
  EXPECT_EQ(combo.FindColor(RGB(249, 0, 94)), 12);
  EXPECT_EQ(combo.FindColor(RGB(249, 13, 0)), 0);
  EXPECT_EQ(combo.FindColor(RGB(1, 2, 3)), 0);
}

// PaintItem draws into a bare image here, without the combo's widget. The image is refilled with
// RGB(1, 2, 3) before each call, so a pixel of another value proves that this call painted it.
TEST_F(ColorComboTest, EachItemIsAFramedSwatchAndAnItemOutsideTheTableIsNotDrawn) {
  CColorComboEx& combo = host->color;
  QImage item(40, 16, QImage::Format_RGB32);
  const COLORREF background = RGB(1, 2, 3);
  const auto paint = [&](int index) {
    item.fill(QColor(1, 2, 3));
    QPainter painter(&item);
    combo.PaintItem(painter, QRect(0, 0, 40, 16), index, 0);
  };
  paint(9);
  EXPECT_EQ(PixelAt(item, 20, 8), combo.ColorAt(9));
  EXPECT_EQ(PixelAt(item, 2, 8), RGB(0, 0, 0));   // the frame, 2 pixels in
  EXPECT_EQ(PixelAt(item, 20, 2), RGB(0, 0, 0));
  // One pixel further out than the frame: the swatch must not spill past it.
  EXPECT_NE(PixelAt(item, 1, 8), combo.ColorAt(9));
  // These are the nearest indexes on either side of 0 to 12. Such an item still gets its
  // background, but neither frame nor swatch.
  for (int outside : {-1, 13}) {
    paint(outside);
    EXPECT_NE(PixelAt(item, 20, 8), background) << "the item's own background";
    EXPECT_NE(PixelAt(item, 2, 8), RGB(0, 0, 0)) << outside;
  }
  // The closed box shows the selected colour.
  combo.SetCurSel(9);
  const QImage box = combo.GetWidget()->grab().toImage();
  EXPECT_EQ(PixelAt(box, 12, box.height() / 2), combo.ColorAt(9));
}

// ---- toggle button ----

class OnOffButtonTest : public ControlsTest {
 protected:
  COnOffButton& Button() { return host->autoButton; }
  CRect Client() {
    CRect client;
    Button().GetClientRect(&client);
    return client;
  }
  // The colours of the four lines of each edge, outermost first, at the edges' middles.
  struct Bevel {
    COLORREF left[4], top[4], right[4], bottom[4];
  };
  // Samples each edge at its middle, away from the corners where two edges meet. Index 0 is the
  // outermost line, so the right and bottom edges are read backwards from the last pixel of the
  // client area.
  Bevel Read(const QImage& image) {
    const CRect c = Client();
    Bevel b{};
    for (int i = 0; i < 4; ++i) {
      b.left[i] = PixelAt(image, i, c.bottom / 2);
      b.top[i] = PixelAt(image, c.right / 2, i);
      b.right[i] = PixelAt(image, c.right - 1 - i, c.bottom / 2);
      b.bottom[i] = PixelAt(image, c.right / 2, c.bottom - 1 - i);
    }
    return b;
  }
  // An outermost 75 must give 75, 100, 125, 150, and 225 must give 225, 200, 175, 150. The last
  // line already has the face colour, so this works just for a button whose face is grey 150.
  static void ExpectEdge(const COLORREF (&edge)[4], int outermost) {
    // Grey 150 face: from the shade to the face in thirds.
    const int lines[4] = {outermost, outermost + (150 - outermost) / 3, outermost + 2 * (150 - outermost) / 3, 150};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(edge[i], RGB(lines[i], lines[i], lines[i])) << "line " << i;
  }
  // Raised: light (225) left and top, dark (75) right and bottom; sunken the other way.
  void ExpectBevel(const QImage& image, bool raised) {
    const Bevel b = Read(image);
    const int topLeft = raised ? 225 : 75;
    const int bottomRight = raised ? 75 : 225;
    ExpectEdge(b.left, topLeft);
    ExpectEdge(b.top, topLeft);
    ExpectEdge(b.right, bottomRight);
    ExpectEdge(b.bottom, bottomRight);
  }
  // Counts over the whole notification log, so the result is a running total: an unchanged count
  // after a second press means that press gave no click.
  int Clicks() {
    int clicks = 0;
    for (const Notification& n : host->notifications) clicks += n.id == IDC_AUTO && n.code == BN_CLICKED;
    return clicks;
  }
};

// The shift of 40 is applied to each channel and cut at 0 and 255. From (230, 20, 150), lit gives
// 270, cut to 255, then 60 and 190; dimmed gives 190, then -20, cut to 0, and 110.
TEST_F(OnOffButtonTest, LitAndDimmedShiftTheFaceByFortyWithinTheColourRange) {
  struct Row {
    int lit, dimmed;
    COLORREF face;
  };
  const Row rows[] = {
      {1, 0, RGB(255, 60, 190)},
      {0, 1, RGB(190, 0, 110)},
      {1, 1, RGB(255, 60, 190)},  // lit wins
      {0, 0, RGB(230, 20, 150)},
  };
  for (const Row& row : rows) {
    Button().m_faceColor = RGB(230, 20, 150);
    Button().m_bLit = row.lit;
    Button().m_bDimmed = row.dimmed;
    EXPECT_EQ(Button().FaceColor(), row.face);
    // Pixel (5, 5) lies inside the four bevel lines, so it shows the plain face.
    EXPECT_EQ(PixelAt(Painted(Button()), 5, 5), row.face);
  }
}

TEST_F(OnOffButtonTest, TheBevelIsRaisedUntilTheButtonIsOnOrHeldDown) {
  Button().SetText("Auto");
  ExpectBevel(Painted(Button()), true);
  Button().m_bOn = 1;
  ExpectBevel(Painted(Button()), false);
  Button().m_bOn = 0;

  // m_bOn is 0 again here, so the sunken bevel that follows comes from the held mouse button
  // alone.
  const CPoint middle = Centre(Client());
  Press(Button(), middle);
  ExpectBevel(Painted(Button()), false);
  Release(Button(), middle);
  ExpectBevel(Painted(Button()), true);
  EXPECT_EQ(Clicks(), 1);

  // Pressed, then let go elsewhere: no click.
  Press(Button(), middle);
  // The bevel rises as soon as the pointer leaves the button, before the mouse button is let go.
  MoveTo(Button(), CPoint(-20, -20));
  ExpectBevel(Painted(Button()), true);
  Release(Button(), CPoint(-20, -20));
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(OnOffButtonTest, TheCaptionIsCentred) {
  Button().SetText("Auto");
  const QImage image = Painted(Button());
  const CRect c = Client();
  // The bounds start crossed over, so a caption that paints nothing fails the ASSERT_LT below
  // instead of passing as centred.
  int left = c.right, right = 0;
  // Skips the four bevel lines on each side, which also differ from the face colour.
  for (int y = 4; y < c.bottom - 4; ++y)
    for (int x = 4; x < c.right - 4; ++x)
      if (PixelAt(image, x, y) != Button().FaceColor()) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_LT(left, right);
  EXPECT_LE(std::abs((left + right) / 2 - c.right / 2), 2);
}

// ---- numeric edit ----

class NumEditTest : public ControlsTest {
 protected:
  QLineEdit* Level() { return Line(*host, IDC_LEVEL); }
  // The text the parent read when the edit told it that it lost the focus.
  CString LastKillFocusText() {
    // The last match wins, because the log still holds the notifications of earlier rows. The
    // "(none)" start value keeps a missing notification apart from an empty text.
    CString text = "(none)";
    for (const Notification& n : host->notifications)
      if (n.id == IDC_LEVEL && n.code == EN_KILLFOCUS) text = n.text;
    return text;
  }
};

// Characters are filtered one by one and the number as a whole is not checked: "1e3" loses its e,
// and after the backspace the malformed "1-.5" is accepted.
TEST_F(NumEditTest, OnlyDigitsSignsPointsAndBackspaceAreTyped) {
  QTest::keyClicks(Level(), "1e3");
  EXPECT_EQ(Level()->text(), "13");
  QTest::keyClick(Level(), Qt::Key_Backspace);
  QTest::keyClicks(Level(), "-.5 x+");
  EXPECT_EQ(Level()->text(), "1-.5");
}

TEST_F(NumEditTest, LosingTheFocusPutsANumberOutsideTheRangeOnItsEnd) {
  // Qt moves the real keyboard focus only within an active window, so this must come before the
  // setFocus calls.
  Activate();
  struct Row {
    float maximum, minimum;
    const char* text;
    const char* shown;
  };
  // A value inside the range keeps its text as typed ("42", not "42.0"); a corrected one is
  // written with one decimal. "none" reads as 0, which lies below 10 and becomes "10.0".
  const Row rows[] = {
      {100.0f, -100.0f, "250", "100.0"},
      {100.0f, -100.0f, "-250", "-100.0"},
      {100.0f, -100.0f, "42", "42"},
      {20.0f, 10.0f, "none", "10.0"},  // no number reads as 0
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    host->level.SetRange(row.maximum, row.minimum);
    host->level.SetWindowText(row.text);
    Level()->setFocus();
    // Moving to the other edit is what makes the level edit lose the focus and correct its text.
    Line(*host, IDC_TRIGGER_DELAY)->setFocus();
    EXPECT_EQ(Level()->text().toStdString(), row.shown);
    EXPECT_EQ(LastKillFocusText(), row.shown) << "the parent reads the corrected text";
  }
}

TEST_F(NumEditTest, EnterAndTabMoveToTheNextControlAndShiftTabBack) {
  Activate();
  Level()->setFocus();
  QTest::keyClick(Level(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Line(*host, IDC_TRIGGER_DELAY));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), Level());
  QTest::keyClick(Level(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Line(*host, IDC_TRIGGER_DELAY));
  // Neither Enter nor Tab left a character behind, and losing the focus while empty put no number
  // in.
  EXPECT_EQ(Level()->text(), "");
}

}  // namespace
}  // namespace oscilloscope::testing
