// The analog output dialog on a real X display, written to the tests folder for a look:
// a custom waveform with its preview (large), and a sine waveform (small); a custom
// waveform chosen by the operator at the dialog's real size, with its offset slider.

#include "Optiform/CDlgAnalogOut.h"
#include "Optiform/tests/AnalogOutWorld.h"

#include <QImage>
#include <QWidget>
#include <QWindow>

namespace optiform_test {
namespace {

class AnalogOutScreenshot : public AnalogOutWorld {
 protected:
  // Shows the dialog at its real size and lets the window system settle it.
  static void ShowSettled(CDialog& dialog) {
    QWidget* window = dialog.GetWidget();
    window->show();
    ASSERT_TRUE(PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    Settle();
  }
  // Every event and posted message that waits, handled.
  static void Settle() {
    for (int round = 0; round < 5; ++round) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
};

// The operator chooses a custom waveform on an output that had none: nobody typed an
// offset, so the offset stays 0 with the marker in the middle, Apply sends 0, and the
// marker reaches both ends of the output's range.
TEST_F(AnalogOutScreenshot, ACustomWaveformChosenStartsAtOffsetZeroAndTheSliderSpansTheRange) {
  using A = CDlgAnalogOut;
  CDlgAnalogOut dialog(nullptr, {int(kOut1)}, "Research");
  ASSERT_TRUE(dialog.Create());
  ShowSettled(dialog);
  Pick(dialog, A::kFunctionId, int(A::kCustomWave));
  ASSERT_TRUE(PumpUntil([&] { return W(dialog, A::kPreviewId)->isVisible(); }));
  Settle();
  Shoot(dialog, "optiform_analog_out_custom_chosen.png");
  Settle();

  EXPECT_EQ(Text(dialog, A::kOffsetId), "0");
  auto* slider = dynamic_cast<CScopeSlider*>(dialog.GetDlgItem(A::kSliderId));
  ASSERT_NE(slider, nullptr);
  const int span = slider->m_nRangeMax - slider->m_nRangeMin;
  ASSERT_GT(span, 0);
  // The marker's place counted from the bottom is half the strip's span.
  EXPECT_NEAR(slider->m_nRangeMax - slider->m_nMarker1Row, span / 2, 1);
  TakeSent();
  Click(dialog, A::kApplyId);
  const Sent sent = TakeRequests();
  ASSERT_EQ(sent.waveforms.size(), 1u);
  EXPECT_EQ(sent.waveforms[0].wave.offset, 0);

  const std::pair<int, const char*> ends[] = {{-1000, "5000"}, {10000, "-5000"}};
  for (const auto& [row, offset] : ends) {
    SCOPED_TRACE(offset);
    DragMarker(*slider, row);
    EXPECT_TRUE(PumpUntil([&] { return Text(dialog, A::kOffsetId) == offset; })) << Text(dialog, A::kOffsetId);
  }
}

TEST_F(AnalogOutScreenshot, BothWaveformEditorsShow) {
  Chan(kOut1).aoutopts = 0x200;
  qzPKT_AOUT_WAVEFORM& phases = StoreWaveform(kOut1, 0, qzWAVEMODE_PHASES);
  SetPhases(phases, {{300, 13107}, {600, -6553}, {300, 3276}});
  phases.wave.offset = 655;
  phases.trigType = qzWAVETRIG_DINP_RISING;
  phases.trigChan = 3;
  CDlgAnalogOut custom(nullptr, {int(kOut1)}, "Research");
  ASSERT_TRUE(custom.Create());
  EXPECT_TRUE(custom.IsWindowLarge());
  const QImage large = Shoot(custom, "optiform_analog_out_custom.png");
  // The preview draws its levels in green on black.
  QWidget* preview = custom.GetDlgItem(CDlgAnalogOut::kPreviewId)->GetWidget();
  const QImage previewShot = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int green = 0;
  for (int y = 0; y < previewShot.height(); ++y)
    for (int x = 0; x < previewShot.width(); ++x) green += (previewShot.pixel(x, y) & 0xFFFFFF) == 0x32CD32;
  EXPECT_GT(green, 20);

  Chan(kOut2).aoutopts = 0x200;
  qzPKT_AOUT_WAVEFORM& sine = StoreWaveform(kOut2, 0, qzWAVEMODE_SINE);
  sine.wave.sine = {25, 6553};
  CDlgAnalogOut sineDialog(nullptr, {int(kOut2)}, "Research");
  ASSERT_TRUE(sineDialog.Create());
  EXPECT_FALSE(sineDialog.IsWindowLarge());
  const QImage small = Shoot(sineDialog, "optiform_analog_out_sine.png");
  EXPECT_LT(small.height(), large.height());
}

}  // namespace
}  // namespace optiform_test
