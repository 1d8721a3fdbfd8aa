// Each control painted in a typical state, saved as a picture to look at.

#include "Oscilloscope/controls/tests/ControlsHost.h"
#include "platform/ui/testing/TextFits.h"

namespace oscilloscope::testing {
namespace {

using ScreenshotTest = ControlsTest;

TEST_F(ScreenshotTest, EveryControlPaintsItsTypicalState) {
  host->timeBase.SetLimits(1000.0f, 0.1f);
  host->timeBase.SetValues(250.0f, 400.0f, 100.0f);
  host->delay.SetRange(100.0, 0.0);
  host->delay.SetDelay(-30.0);
  host->frequency.SetValues(9000, 3000);
  host->history.SetParams(30000, 3000, 9000, 5, 600);
  host->color.SetCurSel(9);
  host->autoButton.SetText("Auto");
  host->autoButton.m_bOn = 1;
  host->autoButton.m_bLit = 1;
  host->level.SetWindowText("-5000.0");
  host->triggerDelay.SetWindowText("50.0");
  const std::pair<CWnd*, const char*> controls[] = {
      {&host->timeBase, "osc-range-value-slider.png"},
      {&host->delay, "osc-delay-slider.png"},
      {&host->frequency, "osc-frequency-slider.png"},
      {&host->history, "osc-history-slider.png"},
      {&host->autoButton, "osc-on-off-button.png"},
  };
  for (const auto& [control, name] : controls) {
    const QImage image = Painted(*control);
    EXPECT_FALSE(image.isNull()) << name;
    SaveScreenshot(image, name);
  }
  Settle();
  const QImage form = host->GetWidget()->grab().toImage();
  SaveScreenshot(form, "osc-controls-form.png");
  platform::ui::testing::ExpectTextsFit(host->GetWidget());
  // Three times as large, pixel for pixel, to look at the bevels and thumbs.
  SaveScreenshot(form.scaled(form.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation), "osc-controls-form-x3.png");
}

}  // namespace
}  // namespace oscilloscope::testing
