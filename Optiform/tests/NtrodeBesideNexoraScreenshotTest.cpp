// The n-trode dialog on a real X display beside the real main program, opened again after
// OK, written to the tests folder for a look.

#include "Optiform/tests/NtrodeBesideNexora.h"

#include <QImage>

namespace optiform_test {
namespace {

using platform::ui::testing::PumpUntil;

TEST_F(NtrodeBesideNexora, TheDialogOpenedAgainAfterOk) {
  {
    CDlgNtrodeGroupings dialog(nullptr, 1);
    ASSERT_TRUE(dialog.Create());
    for (const char* label : {"chan3", "chan1", "chan4", "chan2"}) Assign(dialog, label);
    const uint64_t since = ReportTime(1);
    Click(dialog, IDOK);
    ASSERT_TRUE(Regrouped(since, {1, 2, 3, 4}));
  }

  CDlgNtrodeGroupings dialog(nullptr, 1);
  ASSERT_TRUE(dialog.Create());
  QWidget* window = dialog.GetWidget();
  window->show();
  ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }));
  window->repaint();
  const QImage shot = window->grab().toImage();
  EXPECT_TRUE(shot.save(VELTRANE_TEST_DIR "/optiform_ntrode_reopened.png"));
  EXPECT_EQ(TextsOf(dialog, N::kAssignedId), (Texts{"chan1", "chan2", "chan3", "chan4"}));
}

}  // namespace
}  // namespace optiform_test
