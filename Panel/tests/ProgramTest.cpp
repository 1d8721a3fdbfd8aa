// Beside the real main program: Nexora headless on its simulated instrument (its window
// in this test process, offscreen). Its Spike Panel button starts the real program, which
// registers its window in the workspace table and ends with the main program; a panel
// window in this process draws the instrument's live spikes in its cells and counts the
// clear period in its heartbeats.

#include "NexoraSim/testing/MainWindowHere.h"
#include "Panel/MainFrame.h"
#include "Panel/PanelResource.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QAction>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using platform::ui::testing::PumpUntil;

// Whether any cell shows a spike in a unit colour.
bool AnySpikeDrawn(panel::CPanelView& view) {
  const qzCOLORTABLE* table = nullptr;
  if (qzGetColorTable(&table, 0) != 0 || !table) return false;
  for (uint32_t index = 0; index < view.model().Count(); ++index) {
    grid::GridCell* cell = view.Cell(index);
    if (!cell) continue;
    const QImage image = cell->GetPaintedImage();
    for (int y = 2; y < image.height() - 2; ++y)
      for (int x = 3; x < image.width() - 3; ++x) {
        const QRgb pixel = image.pixel(x, y);
        for (uint32_t unit = 0; unit < 6; ++unit) {
          const uint32_t c = table->colors[qzCOLOR_UNIT_FIRST + unit];
          if (pixel == QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)).rgb() &&
              c != table->colors[qzCOLOR_BACKGROUND])
            return true;
        }
      }
  }
  return false;
}

TEST(PanelProgram, StartsFromTheMainProgramsButtonAndDrawsLiveSpikes) {
  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  auto& window = main.window;
  ASSERT_TRUE(PumpUntil([&] { return window->HasReceivedPackets(); }, 60000));

  // The launch button: the real program from the program folder.
  window->SendMessage(WM_COMMAND, MAKEWPARAM(nexora::IDC_SPIKE_PANEL, BN_CLICKED), 0);
  ASSERT_TRUE(
      PumpUntil([] { return utilities::testing::WorkspaceEntriesOf(panel::kLauncherPanel).size() == 1; }, 60000))
      << "the panel program registers its window";

  // A panel window here, on the same live instrument.
  panel::RegisterPanelStrings();
  panel::CMainFrame frame(0, {"Panel"});
  ASSERT_TRUE(frame.CreateFrame());
  frame.MoveWindow(0, 0, 900, 700);
  frame.ShowWindow(SW_SHOW);
  panel::CPanelView& view = *frame.GetView();
  EXPECT_EQ(view.Intake().ClockInstrument(), 0);
  EXPECT_GT(view.model().channels().FrontEndCount(), 10u);
  // Never cleared, so every spike since the start stays.
  frame.ClearPeriodBox().SetCurSel(4);
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(panel::ID_CLEAR_PERIOD, CBN_SELCHANGE), 0);
  EXPECT_TRUE(PumpUntil([&] { return AnySpikeDrawn(view); }, 60000)) << "live spikes reach the cells";
  // Heartbeats count the clear period: a new period starts with the next heartbeat.
  frame.ClearPeriodBox().SetCurSel(0);
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(panel::ID_CLEAR_PERIOD, CBN_SELCHANGE), 0);
  EXPECT_TRUE(PumpUntil([&] { return view.Intake().ClearCountdown() > 100; }, 60000));
  EXPECT_TRUE(PumpUntil([&] { return view.Intake().ClearCountdown() < 150; }, 60000));
  frame.DestroyWindow();

  window->CloseWithoutQuestions();
  // The program saw the main program go and ended, keeping its window's place.
  EXPECT_TRUE(utilities::testing::WaitFor([] {
    return platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Panel\\Window", "Show").has_value();
  }));
  EXPECT_TRUE(utilities::testing::WaitFor(utilities::testing::NoProgramOfOursRuns)) << "it ends with the main program";
  if (window->IsWindow()) window->DestroyWindow();
}

// Beside the running main program: View > Status Bar is ticked while the status bar shows,
// whenever the menu opens.
TEST(PanelProgram, TheViewMenuTicksTheStatusBarWhileItShows) {
  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  panel::RegisterPanelStrings();
  panel::CMainFrame frame(0, {"Panel"});
  ASSERT_TRUE(frame.CreateFrame());
  frame.MoveWindow(0, 0, 900, 700);
  frame.ShowWindow(SW_SHOW);
  CMenu* viewMenu = frame.GetMenu() ? frame.GetMenu()->GetSubMenu(2) : nullptr;
  ASSERT_NE(viewMenu, nullptr);
  QAction* statusBar = nullptr;
  for (QAction* action : viewMenu->GetQMenu()->actions())
    if (action->text() == "&Status Bar") statusBar = action;
  ASSERT_NE(statusBar, nullptr);
  CWnd* bar = frame.GetDlgItem(AFX_IDW_STATUS_BAR);
  ASSERT_NE(bar, nullptr);
  // Shown, hidden by the item, shown again: the menu opens with the tick each time.
  for (const bool shown : {true, false, true}) {
    SCOPED_TRACE(shown);
    if (bool(bar->IsWindowVisible()) != shown) viewMenu->Choose(panel::ID_VIEW_STATUS_BAR);
    ASSERT_EQ(bool(bar->IsWindowVisible()), shown);
    emit viewMenu->GetQMenu()->aboutToShow();
    EXPECT_EQ(MenuItemChecked(statusBar), shown);
  }
  frame.DestroyWindow();
  main.window->CloseWithoutQuestions();
  if (main.window->IsWindow()) main.window->DestroyWindow();
}

}  // namespace
