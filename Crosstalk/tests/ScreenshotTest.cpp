// The crosstalk window on a real X display after a run in which channels 1 and 5
// crosstalk strongly, written to build/tests/screenshots/crosstalk.png, with the cells'
// colours read back, and the wizard page while it collects.

#include "Crosstalk/CrosstalkResource.h"
#include "Crosstalk/tests/CrosstalkWorld.h"
#include "platform/ui/testing/TextFits.h"

#include <gtest/gtest.h>

#include <QDir>

namespace crosstalk {
namespace {

using platform::ui::testing::PumpUntil;
using testing::CrosstalkWorld;

QRgb Rgb(COLORREF colour) { return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

TEST(CrosstalkScreenshot, AfterARunWithTwoCrosstalkingChannels) {
  CrosstalkWorld world(16);
  world.Open();
  ASSERT_TRUE(PumpUntil([&] { return world.PageIs(PageKind::Collect); }, 30000));
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  PumpUntil([] { return false; }, 300);
  ASSERT_TRUE(world.Page()->GetWidget()->grab().toImage().save(VELTRANE_TEST_DIR "/screenshots/crosstalk_wizard.png", "PNG"));
  world.Collect();
  ASSERT_TRUE(world.RunEnded());
  PumpUntil([] { return false; }, 300);

  const QImage shot = world.frame->GetWidget()->grab().toImage();
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/screenshots/crosstalk.png", "PNG"));
  platform::ui::testing::ExpectTextsFit(world.frame->GetWidget());
  CViewCrosstalk& view = world.View();
  for (auto [channel, colour] : {std::pair{1u, 0x0000FFu}, std::pair{5u, 0x0000FFu}, std::pair{2u, 0x00FF00u}}) {
    grid::GridCell& cell = *view.Cell(channel - 1);
    const QImage image = cell.GetWidget()->grab().toImage();
    const CRect& content = cell.ContentRect();
    EXPECT_EQ(image.pixel((content.left + content.right) / 2, (content.top + content.bottom) / 2) | 0xFF000000u,
              Rgb(colour))
        << channel;
  }
}

}  // namespace
}  // namespace crosstalk
