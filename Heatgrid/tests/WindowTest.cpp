// The rate map's dialog offscreen on a test instance: the default grid and its corner
// labels, live rates coloured onto the grid, Pause and Reset, the sliders, a resize,
// the keys that never close it, a click that hands the channel to the other programs,
// the tool tip, and the maps by button and by announcement.

#include "Heatgrid/tests/HeatgridWorld.h"

#include "ChannelGrid/core/MapLoader.h"
#include "instlib/qzMessageRecords.h"
#include "platform/kernel/Registry.h"

#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace heatgrid {
namespace {

using instlib::testing::Packet;
using platform::ui::testing::PumpUntil;
using testing::HeatgridWorld;

CString Text(CWnd& window, int id) {
  CString text;
  window.GetDlgItemText(id, text);
  return text;
}

// The centre of electrode (column, row)'s cell in the grid window.
CPoint ElectrodeCentre(CActivityWnd& grid, int column, int row) {
  const auto& rects = grid.Grid().Rects();
  const uint32_t cell = *grid.Grid().ElectrodeCell({column, row});
  const auto& r = rects[cell];
  return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST(HeatgridWindow, DefaultGridOverEveryChannelWithItsCornerLabels) {
  HeatgridWorld world;
  CHeatgridDlg& dialog = world.Open();
  EXPECT_EQ(dialog.Map().Size(), (DoubledSize{33, 13}));
  EXPECT_EQ(Text(dialog, IDC_CORNER_BOTTOM_RIGHT), CString("(15, 0)"));
  EXPECT_EQ(Text(dialog, IDC_CORNER_TOP_LEFT), CString("(0, 5)"));
  EXPECT_EQ(Text(dialog, IDC_CORNER_TOP_RIGHT), CString("(15, 5)"));
  EXPECT_EQ(Text(dialog, IDC_CORNER_BOTTOM_LEFT), CString("(0, 0)"));
  EXPECT_EQ(Text(dialog, IDC_MAPFILE_PATH), CString("Standard mapping file"));
  EXPECT_EQ(Text(dialog, IDC_MAX_SCALE_VALUE), CString("32"));
  EXPECT_EQ(Text(dialog, IDC_ECCENTRICITY_VALUE), CString("1.00"));
  EXPECT_EQ(Text(dialog, IDC_TIME_CONSTANT_VALUE), CString("0.46"));
  EXPECT_TRUE(dialog.RateThreadRuns());
  EXPECT_NE(dialog.WorkspaceNumber(), 0u);
  // Starting announces the default grid (no map stored), once.
  std::vector<std::string> announced;
  for (const Packet& p : world.instance.DrainLocal())
    if (instlib::testing::Header(p)->type == qzTYPE_MAPFILE)
      announced.emplace_back(reinterpret_cast<const qzPKT_MAPFILE*>(p.data())->filename);
  EXPECT_EQ(announced, std::vector<std::string>{"Standard mapping file"});
}

TEST(HeatgridWindow, LiveRatesColourTheGridAndPauseHoldsThePicture) {
  HeatgridWorld world;
  CHeatgridDlg& dialog = world.Open();
  CActivityWnd& grid = dialog.ActivityWindow();
  // Channel 1 fires 5 per interval (50/s, above the maximum of 32), channel 2 none.
  ASSERT_TRUE(world.RateReaches(0, 40, {5}));
  const ColourGrid& colours = grid.Grid();
  EXPECT_EQ(colours.Value(1, 1), 254u);
  EXPECT_EQ(colours.Value(3, 1), 0u);
  EXPECT_EQ(colours.Value(2, 1), 127u);  // halfway to channel 2
  EXPECT_EQ(colours.Value(0, 0), 63u);   // the corner: a quarter
  grid.UpdateWindow();
  const QImage painted = grid.GetPaintedImage();
  const CPoint centre = ElectrodeCentre(grid, 0, 0);
  EXPECT_EQ(painted.pixelColor(centre.x, centre.y), QColor(136, 0, 0));

  // Paused: the rates follow the data, the picture stays.
  QTest::mouseClick(dialog.GetDlgItem(IDC_PAUSE)->GetWidget(), Qt::LeftButton);
  ASSERT_EQ(dialog.IsDlgButtonChecked(IDC_PAUSE), UINT(BST_CHECKED));
  const double before = dialog.Rates().Rates()[1];
  ASSERT_TRUE(world.RateReaches(1, 5, {0, 5}));
  EXPECT_GT(dialog.Rates().Rates()[1], before);
  EXPECT_EQ(colours.Value(3, 1), 0u);

  // Reset: every rate to 0.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RESET, BN_CLICKED), 0);
  EXPECT_EQ(dialog.Rates().Rates()[0], 0.0);
  EXPECT_EQ(dialog.Rates().Rates()[1], 0.0);
}

TEST(HeatgridWindow, SlidersSetTheirValuesAndAResizeStartsAfresh) {
  HeatgridWorld world;
  CHeatgridDlg& dialog = world.Open();
  auto* maxScale = dynamic_cast<QSlider*>(dialog.GetDlgItem(IDC_MAX_SCALE_SLIDER)->GetWidget());
  auto* eccentricity = dynamic_cast<QSlider*>(dialog.GetDlgItem(IDC_ECCENTRICITY_SLIDER)->GetWidget());
  auto* timeConstant = dynamic_cast<QSlider*>(dialog.GetDlgItem(IDC_TIME_CONSTANT_SLIDER)->GetWidget());
  QTest::keyClick(maxScale, Qt::Key_Right);
  QTest::keyClick(eccentricity, Qt::Key_Left);
  QTest::keyClick(timeConstant, Qt::Key_End);
  EXPECT_EQ(dialog.MaxScale(), 40.0);
  EXPECT_EQ(Text(dialog, IDC_MAX_SCALE_VALUE), CString("40"));
  EXPECT_EQ(Text(dialog, IDC_ECCENTRICITY_VALUE), CString("0.87"));
  EXPECT_EQ(Text(dialog, IDC_TIME_CONSTANT_VALUE), CString("10.00"));

  ASSERT_TRUE(world.RateReaches(0, 0.5, {5}));
  CRect before, after;
  dialog.ActivityWindow().GetClientRect(&before);
  CRect outer, client;
  dialog.GetWindowRect(&outer);
  dialog.GetClientRect(&client);
  dialog.MoveWindow(outer.left, outer.top, client.Width() + 200, client.Height() + 100);
  ASSERT_TRUE(PumpUntil([&] {
    dialog.ActivityWindow().GetClientRect(&after);
    return after.Width() == before.Width() + 200;
  }));
  EXPECT_EQ(after.Height(), before.Height() + 100);
  EXPECT_EQ(dialog.Rates().Rates()[0], 0.0);
  for (uint32_t v : dialog.ActivityWindow().Grid().Values()) ASSERT_EQ(v, 0u);
  // The controls below stay under the grid, the corner label at the right edge.
  CRect pause, corner;
  dialog.GetDlgItem(IDC_PAUSE)->GetWindowRect(&pause);
  dialog.GetDlgItem(IDC_CORNER_TOP_RIGHT)->GetWindowRect(&corner);
  CRect grid;
  dialog.ActivityWindow().GetWindowRect(&grid);
  EXPECT_GT(pause.top, grid.bottom);
  EXPECT_EQ(corner.right, grid.right);
}

TEST(HeatgridWindow, EnterAndEscapeNeverClose) {
  HeatgridWorld world;
  CHeatgridDlg& dialog = world.Open();
  QTest::keyClick(dialog.GetDlgItem(IDC_RESET)->GetWidget(), Qt::Key_Escape);
  QTest::keyClick(dialog.GetDlgItem(IDC_PAUSE)->GetWidget(), Qt::Key_Return);
  QTest::keyClick(dialog.GetWidget(), Qt::Key_Escape);
  QTest::keyClick(dialog.GetWidget(), Qt::Key_Enter);
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_TRUE(dialog.GetWidget()->isVisible());
  EXPECT_TRUE(dialog.RateThreadRuns());
}

TEST(HeatgridWindow, AClickHandsTheChannelToTheOtherProgramsAndTheTipNamesIt) {
  HeatgridWorld world;
  CHeatgridDlg& dialog = world.Open();
  CActivityWnd& grid = dialog.ActivityWindow();
  world.instance.DrainLocal();
  // Channel 18 lies at column 1, row 1.
  const CPoint centre = ElectrodeCentre(grid, 1, 1);
  QTest::mouseClick(grid.GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(centre.x, centre.y));
  const std::vector<Packet> sent = world.instance.DrainLocal();
  ASSERT_EQ(sent.size(), 1u);
  const auto* packet = reinterpret_cast<const qzPKT_CHAN_SELECTION*>(sent[0].data());
  EXPECT_EQ(packet->header.type, qzTYPE_CHAN_SELECTION);
  EXPECT_EQ(packet->header.instrument, 0);
  EXPECT_EQ(packet->focus, 18u);
  EXPECT_EQ(packet->selected[17], qzCHAN_SELECTED);
  EXPECT_EQ(packet->selected[18], 0);
  EXPECT_EQ(packet->selected[16], 0);

  // The tip: the electrode, also between electrodes (the one up and to the right), and
  // nothing over a place without a channel.
  EXPECT_EQ(grid.TipText(centre), "p1c18 (1,1)");
  const auto& rects = grid.Grid().Rects();
  const auto& between = rects[2 * 33 + 2];  // cell (2, 2): between (0,0) and (1,1)
  EXPECT_EQ(grid.TipText(CPoint(between.left + 1, between.top + 1)), "p1c18 (1,1)");
  const auto& topRight = rects[12 * 33 + 32];
  EXPECT_EQ(grid.TipText(CPoint(topRight.left + 1, topRight.top + 1)), "p1c96 (15,5)");
  EXPECT_EQ(grid.TipText(CPoint(-5, -5)), "");
  // Moving over the grid puts the text in the tip: yellow on blue.
  QTest::mouseMove(grid.GetWidget(), QPoint(centre.x, centre.y));
  ASSERT_TRUE(PumpUntil([&] { return grid.Tip().GetText1() == CString("p1c18 (1,1)"); }));
  EXPECT_EQ(grid.Tip().GetTextColor1(), RGB(0xF0, 0xF0, 0x28));
}

TEST(HeatgridWindow, TheTitleNamesAnInstanceOtherThanTheFirst) {
  HeatgridWorld world;
  world.app.SetArguments({"Heatgrid", "--instance", "2"});
  world.app.InitApp("Heatgrid");
  EXPECT_EQ(world.Open().GetWindowText(), CString("Heatgrid\\Instance2"));
}

TEST(HeatgridWindow, ADoubleClickOpensSingleOnTheChannel) {
  HeatgridWorld world;
  const std::string folder = world.instance.environment().folder() + "/bin";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(VELTRANE_TEST_DIR "/argv_recorder", (folder + "/Single").c_str()), 0);
  const std::string record = world.instance.environment().folder() + "/argv.txt";
  ::setenv("ARGV_RECORD_FILE", record.c_str(), 1);
  CHeatgridDlg& dialog = world.Open();
  dialog.programFolder = folder;
  CActivityWnd& grid = dialog.ActivityWindow();
  const CPoint centre = ElectrodeCentre(grid, 2, 0);  // channel 3
  QTest::mouseDClick(grid.GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(centre.x, centre.y));
  std::string text;
  EXPECT_TRUE(PumpUntil([&] {
    std::ifstream in(record);
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    return text.size() >= 9;
  }));
  EXPECT_EQ(text, "Single\n3\n");
  ::unsetenv("ARGV_RECORD_FILE");
}

TEST(HeatgridWindow, MapsByTheButtonAreAnnouncedByAPacketOnlyLoaded) {
  HeatgridWorld world;
  const std::string path = world.instance.environment().folder() + "/array.cmp";
  std::ofstream(path) << "Ten by ten\n0 0 A 1\n9 9 A 2\n";
  CHeatgridDlg& dialog = world.Open();
  world.instance.DrainLocal();

  // Announced by another program: loaded, not announced back.
  qzPKT_MAPFILE announced{};
  qzInitMapFilePacket(&announced, path.c_str());
  world.instance.Inject(&announced.header);
  world.instance.Tick();
  ASSERT_TRUE(PumpUntil([&] { return dialog.Map().Path() == path; }));
  EXPECT_EQ(dialog.Map().Size(), (DoubledSize{21, 21}));
  EXPECT_EQ(Text(dialog, IDC_MAPFILE_DESCRIPTION), CString("Ten by ten"));
  EXPECT_EQ(Text(dialog, IDC_CORNER_TOP_RIGHT), CString("(9, 9)"));
  EXPECT_TRUE(world.instance.DrainLocal().empty());

  // The same map by the button: reloaded and announced.
  SetFileDialogResponder([&](const FileDialogRequest&) { return std::optional<std::string>(path); });
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOAD_MAPFILE, BN_CLICKED), 0);
  SetFileDialogResponder({});
  std::vector<Packet> sent = world.instance.DrainLocal();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const qzPKT_MAPFILE*>(sent[0].data())->filename), path);
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  EXPECT_EQ(user.QueryString("Software\\Veltrane\\GlobalSettings\\Mapfile", "Path"), path);

  // "Default Mapfile": the rate map's default grid, announced.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DEFAULT_MAPFILE, BN_CLICKED), 0);
  EXPECT_EQ(dialog.Map().Size(), (DoubledSize{33, 13}));
  sent = world.instance.DrainLocal();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const qzPKT_MAPFILE*>(sent[0].data())->filename), "Standard mapping file");
}

}  // namespace
}  // namespace heatgrid
