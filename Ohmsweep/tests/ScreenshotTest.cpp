// The impedance window on a real X display with measured values in its cells (above the
// maximum red, below the minimum pale yellow, in range black), written to
// build/tests/screenshots/ohmsweep.png, and the wizard's array page beside it
// (ohmsweep_wizard.png); the window at its first size with the grid's tool bar, the
// load-level tool bar (ohmsweep_toolbars.png) and with the Edit menu open
// (ohmsweep_edit_menu.png).

#include "ChannelGrid/tests/GridTesting.h"
#include "Ohmsweep/MainFrame.h"
#include "Ohmsweep/WizardSheet.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QColor Colour(uint32_t colorref) {
  return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

TEST(OhmsweepScreenshot, ImpedancesInTheirColoursAndTheArrayPage) {
  instlib::testing::TestInstance instance;
  platform::ui::testing::TestApplication();
  grid::testing::FillFrontEndChannels(instance, 1, 32);
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\Ohmsweep\\General", "CombinedInfo",
                                                  "A-17~3/3/2022~Gamma");
  COvoProfile profile("Ohmsweep", 0);
  CMainFrame frame(profile, ohmsweep::RunWords{});
  ASSERT_TRUE(frame.CreateFrame());
  CViewOhmsweep& view = *frame.GetView();
  view.KillTimer(kTimerStart);  // no start-up wizard: the test shows the values itself
  frame.MoveWindow(20, 20, 720, 520);
  frame.ShowWindow(SW_SHOW);

  impedance::ImpedanceMeasurement& m = view.Session().Measurement();
  for (uint32_t c = 1; c <= 32; ++c) m.Cell(c)->SetValues(0.0, 40.0 + 25.0 * c);
  m.Cell(1)->SetValues(0.0, 5.0);     // below the minimum of 15
  m.Cell(2)->SetValues(0.0, 2500.0);  // above the maximum of 800
  view.RepositionCells();
  QTest::qWait(300);

  const QImage shot = frame.GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/screenshots/ohmsweep.png", "PNG"));
  platform::ui::testing::ExpectTextsFit(frame.GetWidget());

  const auto cornerOf = [&](uint32_t channel) {
    for (uint32_t index = 0; grid::GridCell* cell = view.Cell(index); ++index) {
      if (cell->channel != channel) continue;
      const QImage image = cell->GetWidget()->grab().toImage();
      const CRect& content = cell->ContentRect();
      return image.pixelColor(content.left + 2, content.bottom - 3);
    }
    return QColor();
  };
  EXPECT_EQ(cornerOf(1), Colour(impedance::kBelowMinimumColour));
  EXPECT_EQ(cornerOf(2), Colour(impedance::kAboveMaximumColour));
  EXPECT_EQ(cornerOf(3), Colour(impedance::kInRangeColour));

  CWizardSheet sheet(view.Session(), {ohmsweep::kPageArrayInfo}, {});
  ASSERT_TRUE(sheet.Create());
  QTest::qWait(200);
  ASSERT_TRUE(sheet.GetWidget()->grab().toImage().save(VELTRANE_TEST_DIR "/screenshots/ohmsweep_wizard.png", "PNG"));
  EXPECT_EQ(std::string(sheet.GetDlgItem(IDC_PAGE_SERIAL)->GetWindowText()), "A-17");
  sheet.DestroyWindow();
  frame.GetView()->StopDataThread();
  frame.DestroyWindow();
}

// The window made without its start-up wizard (the test shows the values itself), at its
// first size, shown.
bool ShowAtFirstSize(CMainFrame& frame) {
  if (!frame.CreateFrame()) return false;
  frame.GetView()->KillTimer(kTimerStart);
  frame.MoveWindow(0, 0, 760, 560);
  frame.ShowWindow(SW_SHOW);
  return true;
}

// At the window's first size, with as many front ends as the simulated instrument has, a
// cell shows its value whole, with its unit where there is room, or only its colour
// (ohmsweep_first_size.png).
TEST(OhmsweepScreenshot, AtTheFirstSizeEveryCellShowsItsValueWholeOrNotAtAll) {
  instlib::testing::TestInstance instance;
  platform::ui::testing::TestApplication();
  constexpr uint32_t kChannels = 512;
  grid::testing::FillFrontEndChannels(instance, 1, kChannels);
  COvoProfile profile("Ohmsweep", 0);
  CMainFrame frame(profile, ohmsweep::RunWords{});
  ASSERT_TRUE(ShowAtFirstSize(frame));
  CViewOhmsweep& view = *frame.GetView();
  impedance::ImpedanceMeasurement& m = view.Session().Measurement();
  for (uint32_t c = 1; c <= kChannels; ++c) m.Cell(c)->SetValues(0.0, c % 7 == 0 ? 5.0 : 90.0 + 9.0 * c);
  view.RepositionCells();
  for (uint32_t index = 0; grid::GridCell* cell = view.Cell(index); ++index) cell->UpdateWindow();
  QTest::qWait(300);
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(
      frame.GetWidget()->grab().toImage().save(VELTRANE_TEST_DIR "/screenshots/ohmsweep_first_size.png", "PNG"));
  platform::ui::testing::ExpectTextsFit(frame.GetWidget());
  view.StopDataThread();
  frame.DestroyWindow();
}

TEST(OhmsweepScreenshot, TheGridToolBarTheLoadLevelAndTheEditMenu) {
  instlib::testing::TestInstance instance;
  platform::ui::testing::TestApplication();
  grid::testing::FillFrontEndChannels(instance, 1, 96);
  COvoProfile profile("Ohmsweep", 0);
  CMainFrame frame(profile, ohmsweep::RunWords{});
  ASSERT_TRUE(ShowAtFirstSize(frame));
  CViewOhmsweep& view = *frame.GetView();
  impedance::ImpedanceMeasurement& m = view.Session().Measurement();
  for (uint32_t c = 1; c <= 96; ++c)
    m.Cell(c)->SetValues(0.0, c % 7 == 0 ? 5.0 : c % 11 == 0 ? 2500.0 : 90.0 + 9.0 * c);
  view.ReportLoadLevel(2);
  view.RepositionCells();
  QTest::qWait(300);

  EXPECT_EQ(frame.GetToolBar().GetCount(), 13);
  EXPECT_TRUE(frame.LevelBar().IsWindowVisible());
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(frame.GetWidget()->grab().toImage().save(VELTRANE_TEST_DIR "/screenshots/ohmsweep_toolbars.png", "PNG"));

  auto* bar = frame.GetWidget()->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  QAction* edit = nullptr;
  for (QAction* action : bar->actions())
    if (action->text() == "&Edit") edit = action;
  ASSERT_TRUE(edit && edit->menu());
  bar->setActiveAction(edit);  // as a click on "Edit" opens it
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return edit->menu()->isVisible(); }));
  QStringList items;
  for (QAction* action : edit->menu()->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Select &All", "Select &Bad", "Disable Bad Channels"}));
  QTest::qWait(300);

  const QPoint at = frame.GetWidget()->frameGeometry().topLeft();
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, at.x(), at.y(), frame.GetWidget()->frameGeometry().width(),
                                       frame.GetWidget()->frameGeometry().height())
                          .toImage();
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/screenshots/ohmsweep_edit_menu.png", "PNG"));
  edit->menu()->hide();
  view.StopDataThread();
  frame.DestroyWindow();
}

}  // namespace
