// The impedance window on a real X display with measured values in its cells (above the
// maximum red, below the minimum pale yellow, in range black), written to
// build/tests/screenshots/ohmsweep.png, and the wizard's array page beside it
// (ohmsweep_wizard.png); the window at its first size with the grid's tool bar, the
// load-level tool bar (ohmsweep_toolbars.png) and with the Edit menu open
// (ohmsweep_edit_menu.png).

#include "ChannelGrid/tests/GridTesting.h"
#include "Ohmsweep/GridValueLook.h"
#include "Ohmsweep/MainFrame.h"
#include "Ohmsweep/WizardSheet.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/PaintedTexts.h"
#include "platform/ui/testing/TextFits.h"

#include <QAction>
#include <QFont>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// What a grid cell painted of its value last: the text and its font's size in pixels (the
// label, drawn first, is left aside); an empty text when it showed only its colour.
struct PaintedValue {
  std::string text;
  int size = 0;
};

PaintedValue PaintedValueOf(const grid::GridCell& cell) {
  PaintedValue value;
  for (const QVariant& entry : cell.GetWidget()->property(kPaintedTextsProperty).toList()) {
    const QVariantList painted = entry.toList();
    const std::string text = painted[0].toString().toStdString();
    if (text == std::string(cell.DrawnLabel())) continue;
    value = {text, painted[3].value<QFont>().pixelSize()};
  }
  return value;
}

// Every cell with a value shows it in the same form and the same font size, or none of
// them shows its value; what a cell shows is one of its value's forms (the values of these
// tests have two: whole, and the number alone). Empty when so, else what differs.
std::string OneLookOfTheGrid(CViewOhmsweep& view) {
  constexpr std::size_t kColourOnly = 99;
  std::set<std::pair<std::size_t, int>> looks;  // form, font size
  std::string differs;
  for (uint32_t index = 0; grid::GridCell* cell = view.Cell(index); ++index) {
    const std::string text = view.Session().Measurement().Cell(cell->channel)->DrawnText();
    if (text.empty()) continue;
    const PaintedValue painted = PaintedValueOf(*cell);
    const std::vector<std::string> forms = CGridValueLook::Forms(text);
    const std::size_t form =
        painted.text.empty() ? kColourOnly : std::find(forms.begin(), forms.end(), painted.text) - forms.begin();
    if (form == forms.size())
      differs += " channel " + std::to_string(cell->channel) + " shows \"" + painted.text + "\" of \"" + text + "\";";
    looks.insert({form, painted.size});
  }
  if (looks.size() > 1) {
    differs += " looks (form, font size):";
    for (const auto& [form, size] : looks) differs += " (" + std::to_string(form) + ", " + std::to_string(size) + ")";
  }
  return differs;
}

// Paints every cell that waits for it, until none does (a cell whose paint changes the
// grid's look has the others painted again).
void PaintWaitingCells(CViewOhmsweep& view) {
  for (int pass = 0; pass < 3; ++pass)
    for (uint32_t index = 0; grid::GridCell* cell = view.Cell(index); ++index) cell->UpdateWindow();
}

// Neighbouring cells differ by a pixel where the window's width does not divide by the
// columns, and their values differ in length: the grid draws them all in one form and one
// size all the same, at every size, and a wider value arriving later makes every cell
// smaller together (ohmsweep_one_size_<channels>x<width>.png).
TEST(OhmsweepScreenshot, EveryCellOfTheGridDrawsItsValueInOneSize) {
  struct Case {
    uint32_t channels;
    int width, height;
  };
  for (const Case& c :
       {Case{96, 760, 560}, Case{96, 1003, 707}, Case{32, 719, 517}, Case{512, 760, 560}, Case{512, 1500, 950}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    instlib::testing::TestInstance instance;
    platform::ui::testing::TestApplication();
    grid::testing::FillFrontEndChannels(instance, 1, c.channels);
    COvoProfile profile("Ohmsweep", 0);
    CMainFrame frame(profile, ohmsweep::RunWords{});
    ASSERT_TRUE(frame.CreateFrame());
    CViewOhmsweep& view = *frame.GetView();
    view.KillTimer(kTimerStart);
    frame.MoveWindow(0, 0, c.width, c.height);
    frame.ShowWindow(SW_SHOW);
    impedance::ImpedanceMeasurement& m = view.Session().Measurement();
    for (uint32_t n = 1; n <= c.channels; ++n)
      m.Cell(n)->SetValues(0.0, n % 7 == 0 ? 5.0 : n % 11 == 0 ? 2500.0 : n % 3 == 0 ? 0.0 : 20.0 + 9.0 * n);
    view.RepositionCells();
    PaintWaitingCells(view);
    EXPECT_TRUE(platform::ui::testing::PumpUntil([&] { return OneLookOfTheGrid(view).empty(); }))
        << OneLookOfTheGrid(view);
    const int before = PaintedValueOf(*view.Cell(0)).size;

    // One cell's value grows wider than any: every cell changes with it, or none does.
    m.Cell(2)->SetValues(0.0, 123456.0);
    view.CellValuesChanged(2);
    PaintWaitingCells(view);
    EXPECT_TRUE(platform::ui::testing::PumpUntil([&] { return OneLookOfTheGrid(view).empty(); }))
        << OneLookOfTheGrid(view);
    EXPECT_LE(PaintedValueOf(*view.Cell(0)).size, before);
    platform::ui::testing::ExpectTextsFit(frame.GetWidget());
    QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
    frame.GetWidget()->grab().toImage().save(
        QString(VELTRANE_TEST_DIR "/screenshots/ohmsweep_one_size_%1x%2.png").arg(c.channels).arg(c.width));
    view.StopDataThread();
    frame.DestroyWindow();
  }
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
