// The waveform preview and the coloured text display, read back from what they paint.

#include "Optiform/CWaveFormDisplay.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <limits>

namespace displays_test {

using platform::ui::testing::TestApplication;

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGrid = qRgb(128, 128, 128);
constexpr QRgb kLevel = qRgb(255, 127, 36);  // 0x247FFF
constexpr QRgb kEdge = qRgb(96, 123, 139);   // 0x8B7B60

const DialogTemplate kHostTemplate{1301, "Displays", 300, 150, {}};

class DisplaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(host.Create());
  }
  static QImage Painted(CWnd& control) {
    control.UpdateWindow();
    return control.GetPaintedImage();
  }
  // The first and last columns whose pixels pass the test.
  template <typename Ink>
  static std::pair<int, int> InkColumns(const QImage& image, Ink ink) {
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (ink(image.pixel(x, y))) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return {first, last};
  }
  static bool Level(QRgb pixel) { return pixel == kLevel; }
  // Smoothed text blends into the ground: a pixel counts when it leans to yellow.
  static bool Yellowish(QRgb pixel) { return qRed(pixel) > qBlue(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 60; }
  platform::testing::TestEnvironment env;
  platform::ui::testing::CommandRecordingDialog host{kHostTemplate};
};

TEST_F(DisplaysTest, ThePreviewDrawsTheGridAndStepsFromTheZeroLineToEachPhase) {
  CWaveFormDisplay preview;
  ASSERT_TRUE(preview.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 330, 96), &host, 1310));
  EXPECT_EQ(preview.GetWidth(), 330);
  EXPECT_EQ(preview.GetHeight(), 96);
  preview.SetRange(5000, -5000);
  preview.SetOffset(1000);  // the base line at 45 - 96 x 1000 / 10000 = 36
  preview.SetPhaseCount(2);
  preview.SetDuration(30, 0);
  preview.SetDuration(0, 1);
  preview.SetAmplitude(0, 0);
  preview.SetAmplitude(2500, 1);
  const QImage image = Painted(preview);

  EXPECT_EQ(image.pixel(10, 9), kGrid);   // a horizontal line every 9 rows
  EXPECT_EQ(image.pixel(33, 20), kGrid);  // a vertical line every 33 columns
  EXPECT_EQ(image.pixel(10, 20), kBlack);
  EXPECT_EQ(image.pixel(6 * 33 / 5, 44), kGrid);  // ticks on the zero line
  EXPECT_EQ(image.pixel(6 * 33 / 5 + 1, 44), kBlack);
  EXPECT_EQ(image.pixel(164, 9 * 7 / 5), kGrid);  // ticks on the middle line

  // The first phase takes the whole width W = 325 at the base line, after the edge
  // from the zero line; the second is 0 wide; the rest (1 column) returns to the base.
  EXPECT_EQ(image.pixel(0, 40), kEdge);
  EXPECT_EQ(image.pixel(1, 45), kEdge);
  EXPECT_EQ(image.pixel(100, 36), kLevel);
  EXPECT_EQ(image.pixel(100, 37), kLevel);
  EXPECT_EQ(image.pixel(100, 38), kBlack);
  EXPECT_EQ(image.pixel(324, 36), kLevel);
  EXPECT_EQ(image.pixel(325, 20), kEdge);  // up to the second phase's level 36 - 24 = 12
  EXPECT_EQ(image.pixel(325, 12), kEdge);
  EXPECT_EQ(image.pixel(327, 30), kBlack);
}

TEST_F(DisplaysTest, WithoutDurationsOrWithoutARangeOnlyTheGridIsDrawn) {
  CWaveFormDisplay preview;
  ASSERT_TRUE(preview.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 330, 96), &host, 1311));
  preview.SetPhaseCount(3);
  EXPECT_EQ(InkColumns(Painted(preview), Level).second, -1);  // all durations 0
  preview.SetDuration(10, 0);
  preview.SetRange(0, 0);  // an output whose scaling is missing
  EXPECT_EQ(InkColumns(Painted(preview), Level).second, -1);
  preview.SetRange(1500, -1500);
  preview.SetAmplitude(1400, 0);  // near the top: 45 - 96 x 1400 / 3000 = 1
  const QImage image = Painted(preview);
  EXPECT_EQ(image.pixel(50, 1), kLevel);
  EXPECT_EQ(image.pixel(50, 2), kLevel);
  // Phases outside 0..249 are not stored.
  for (int phase : {-1, 250, 100000}) {
    preview.SetAmplitude(77, phase);
    preview.SetDuration(77, phase);
    EXPECT_EQ(preview.GetAmplitude(phase), 0);
  }
  preview.SetPhaseCount(100000);
  Painted(preview);  // held to 250 phases
  CWaveFormDisplay tiny;
  ASSERT_TRUE(tiny.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 8, 6), &host, 1312));
  const QImage small = Painted(tiny);
  EXPECT_EQ(small.pixel(0, 0), kBlack);  // no room for cells: black only
}

TEST_F(DisplaysTest, NumbersAreFormattedByTheirMagnitude) {
  CColorDisplay label;
  ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &host, 1320));
  struct Row {
    float value;
    const char* format;
    const char* text;
  };
  for (const Row& row : {Row{19.9f, "", "19.9"}, Row{20.0f, "", "  20"}, Row{-25.0f, "", " -25"},
                         Row{-19.99f, "", "-20.0"}, Row{5.0f, "", " 5.0"}, Row{3.14159f, "%.2f ms", "3.14 ms"},
                         Row{std::numeric_limits<float>::quiet_NaN(), "", " nan"},
                         Row{std::numeric_limits<float>::infinity(), "", " inf"}}) {
    label.SetValue(row.value, row.format);
    EXPECT_EQ(label.GetWindowText(), row.text) << row.value;
    EXPECT_EQ(label.m_strText, row.text);
  }
  label.SetNumber(7);
  EXPECT_EQ(label.GetWindowText(), "   7");
  label.SetValue(-1234);
  EXPECT_EQ(label.GetWindowText(), "-1234");
}

TEST_F(DisplaysTest, TheTextIsCentredOrFlushAndTheGroundFilledUnlessTransparent) {
  CColorDisplay label;
  ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 24), &host, 1321));
  label.SetText("mV");
  label.SetTextColor(RGB(255, 255, 0));
  label.SetBackgroundColor(RGB(0, 0, 90));
  QImage image = Painted(label);
  EXPECT_EQ(image.pixel(0, 0), kBlack);  // the border
  EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 90));
  auto [first, last] = InkColumns(image, Yellowish);
  ASSERT_GE(last, first);
  EXPECT_NEAR((first + last) / 2.0, 60.0, 3.0);

  label.m_bLeftAlign = TRUE;
  std::tie(first, last) = InkColumns(Painted(label), Yellowish);
  EXPECT_LE(first, 2);
  label.m_bRightAlign = TRUE;  // wins over the left alignment
  std::tie(first, last) = InkColumns(Painted(label), Yellowish);
  EXPECT_GE(last, 115);

  CColorDisplay clear;
  ASSERT_TRUE(clear.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 30, 120, 54), &host, 1322));
  clear.m_bNoFill = TRUE;
  EXPECT_TRUE(clear.m_bTransparent);
  clear.SetText("x");
  image = Painted(clear);
  const QColor dialogGround = host.GetWidget()->palette().color(QPalette::Window);
  EXPECT_EQ(image.pixel(3, 3), dialogGround.rgb());
  clear.SetBackgroundColor(RGB(0, 0, 90));
  EXPECT_FALSE(clear.m_bTransparent);
}

TEST_F(DisplaysTest, DisplaysIgnoreTheMouse) {
  CColorDisplay label;
  ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &host, 1323));
  CWaveFormDisplay preview;
  ASSERT_TRUE(preview.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 30, 80, 60), &host, 1324));
  for (CWnd* control : {static_cast<CWnd*>(&label), static_cast<CWnd*>(&preview)}) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPoint(5, 5), control->GetWidget()->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(control->GetWidget(), &event);
    }
  }
  EXPECT_TRUE(host.commands.empty());
}

}  // namespace displays_test
