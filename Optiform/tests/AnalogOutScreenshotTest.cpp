// The analog output dialog on a real X display, written to the tests folder for a look:
// a custom waveform with its preview (large), and a sine waveform (small).

#include "Optiform/CDlgAnalogOut.h"
#include "Optiform/tests/AnalogOutWorld.h"

#include <QImage>
#include <QWidget>

namespace optiform_test {
namespace {

class AnalogOutScreenshot : public AnalogOutWorld {};

// One test: the library attaches to the first instance of the process for good.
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
