// The spike panel's window offscreen on a small test instrument: spikes drawn in their
// cells and magnified pictures, the clear timer, rescaling reports, the scale text and
// slider, settings, the impedance texts, opening Single, properties, magnify and popup
// labels, the main program's end.

#include "Panel/tests/PanelWorld.h"
#include "ChannelGrid/GridToolPictures.h"
#include "ChannelGrid/impedance/ValuesFile.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzSetters.h"
#include "instlib/testing/PlacementTesting.h"
#include "platform/kernel/Registry.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <array>
#include <functional>
#include <tuple>

namespace panel {
namespace {

using platform::ui::testing::MenuItemPicture;
using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using testing::CountColour;
using testing::Packet;
using testing::PanelWorld;
using testing::SpikePacket;

const uint32_t kUnit1 = qzDefaultColorTable.colors[qzCOLOR_UNIT_FIRST + 1];

TEST(PanelWindow, SpikesAreDrawnInTheirCellAndPictureAndTheClearTimerEmptiesThem) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  world.Command(ID_CLEAR_PERIOD);  // nothing: only a list change counts
  world.Feed({SpikePacket(1, 1, {0, 100, 300, -300, -100, 0, 50, 0}), SpikePacket(2, 7, {0, 100, 300, -300})});
  EXPECT_GT(CountColour(world.CellImage(1), kUnit1), 10);
  EXPECT_GT(CountColour(world.View().MagnifiedPicture(1), kUnit1), 10);
  EXPECT_EQ(CountColour(world.CellImage(2), qzDefaultColorTable.colors[qzCOLOR_UNIT_FIRST + 1]), 0);  // unit 7
  // Clamped: nothing leaves the cell's plotting band (rows 2 .. bottom).
  const QImage cell = world.CellImage(1);
  const int bottom = 2 * (cell.height() / 2) - 2;
  for (int y = 0; y < cell.height(); ++y)
    for (int x = 0; x < cell.width(); ++x)
      if (cell.pixelColor(x, y).rgb() == QColor(0xFF, 0x33, 0x99).rgb()) {
        ASSERT_GE(y, 1);
        ASSERT_LE(y, bottom + 1);
      }
  // The first clear comes after 100 heartbeats, then every 5 s.
  world.Heartbeats(99);
  EXPECT_GT(CountColour(world.CellImage(1), kUnit1), 10);
  world.Heartbeats(1);
  ASSERT_TRUE(PumpUntil([&] { return CountColour(world.CellImage(1), kUnit1) == 0; }));
  EXPECT_EQ(CountColour(world.View().MagnifiedPicture(1), kUnit1), 0);
  EXPECT_EQ(world.View().Intake().ClearCountdown(), 500);
}

using PlotOf = std::function<std::vector<PlotPoint>(SpikeScaling&, const Packet&)>;

// `image` as drawing each spike the moment it was read would have left it, the spike's
// points plotted by `plot`.
QImage DrawnEachAtOnce(QImage image, SpikeScaling scaling, const std::vector<Packet>& spikes, const PlotOf& plot) {
  CDC dc(&image);
  std::array<CPen, 6> pens;
  for (uint32_t u = 0; u < pens.size(); ++u)
    pens[u].CreatePen(PS_SOLID, 1, qzDefaultColorTable.colors[qzCOLOR_UNIT_FIRST + u]);
  for (const Packet& spike : spikes) {
    std::vector<CPoint> points;
    for (const PlotPoint& p : plot(scaling, spike)) points.emplace_back(p.x, p.y);
    if (points.empty()) continue;  // a unit that is not drawn
    dc.SelectObject(&pens[reinterpret_cast<const qzPKT_HEADER*>(spike.data())->type]);
    dc.Polyline(points.data(), int(points.size()));
  }
  return image;
}

// The cell as drawing each spike the moment it was read would have left it.
QImage DrawnAtOnce(QImage cell, const SpikeScaling& scaling, const std::vector<Packet>& spikes) {
  return DrawnEachAtOnce(cell, scaling, spikes, [](SpikeScaling& plotting, const Packet& spike) {
    return plotting.Plot(spike.data(), spike.size() * sizeof spike[0]);
  });
}

TEST(PanelWindow, SpikesShowAtTheNextFrameAsDrawnInTheOrderReadAndARepaintBeforeItWipesThem) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  // Crossing spikes of units 1, 2, 1 and one of unit 7 (never drawn), read in one go.
  const std::vector<Packet> spikes = {SpikePacket(1, 1, {0, 100, 300, -300, -100, 0, 50, 0}),
                                      SpikePacket(1, 2, {0, -200, 250, 150, -300, 80, 0, -50}),
                                      SpikePacket(1, 7, {300, 300, 300, 300, 300, 300, 300, 300}),
                                      SpikePacket(1, 1, {100, 100, -100, -100, 200, 200, -250, 0})};
  const QImage before = world.CellImage(1);
  const QImage expected = DrawnAtOnce(before, world.View().CellScaling(1), spikes);
  ASSERT_NE(expected, before);
  for (const Packet& spike : spikes) world.View().Intake().HandlePacket(spike.data(), spike.size() * sizeof spike[0]);
  EXPECT_EQ(world.CellImage(1), before);  // read, not yet drawn
  ASSERT_TRUE(PumpUntil([&] { return !world.View().SpikesAwaitFrame(); }));
  EXPECT_EQ(world.CellImage(1), expected);

  // A repaint between the spike and its frame leaves the cell empty, as drawing the
  // spike at once and repainting would have.
  const QImage empty = world.CellImage(2);
  world.View().Intake().HandlePacket(spikes[0].data(), spikes[0].size() * sizeof spikes[0][0]);
  world.View().Cell(1)->Invalidate();
  world.View().Cell(1)->UpdateWindow();
  ASSERT_TRUE(PumpUntil([&] { return !world.View().SpikesAwaitFrame(); }));
  world.Settle();
  EXPECT_EQ(CountColour(world.CellImage(2), kUnit1), 0);
  EXPECT_EQ(world.CellImage(2), empty);
}

// The magnified picture is drawn when it is needed, each spike as its arrival would have
// drawn it: at the magnified scale of that moment, also when a new maximum comes before
// the picture is drawn.
TEST(PanelWindow, TheMagnifiedPictureShowsEachSpikeAtTheScaleItCameAt) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  auto feed = [&](const Packet& packet) {
    world.View().Intake().HandlePacket(packet.data(), packet.size() * sizeof packet[0]);
  };
  const Packet first = SpikePacket(2, 1, {0, 100, 150, -180, 60, 0, -20, 0});
  const Packet second = SpikePacket(2, 2, {0, -150, 190, 120, -60, 30, 0, 10});
  qzPKT_CHANINFO report = world.instrument.Chan(2);
  report.header.type = 0x42;
  report.spkdispmax = 400;
  const Packet rescale = instlib::testing::CopyPacket(&report.header);

  QImage expected = world.View().MagnifiedPicture(2);
  SpikeScaling before = world.View().CellScaling(2);
  feed(first);
  feed(rescale);  // no event runs: the cell's repaint, which would empty it, waits
  SpikeScaling after = world.View().CellScaling(2);
  ASSERT_EQ(after.DispMax(), 400);
  feed(second);
  {
    CDC dc(&expected);
    std::array<CPen, 3> pens;
    for (uint32_t u = 1; u <= 2; ++u)
      pens[u].CreatePen(PS_SOLID, 1, qzDefaultColorTable.colors[qzCOLOR_UNIT_FIRST + u]);
    const PlotFrame frame = FrameFor(SpikeScaling::kMagnifiedSize);
    for (auto [spike, scaling, unit] : {std::tuple{&first, &before, 1}, std::tuple{&second, &after, 2}}) {
      std::vector<CPoint> points;
      for (const PlotPoint& p : scaling->PlotMagnified(spike->data(), spike->size() * sizeof(*spike)[0], frame))
        points.emplace_back(p.x, p.y);
      dc.SelectObject(&pens[size_t(unit)]);
      dc.Polyline(points.data(), int(points.size()));
    }
  }
  EXPECT_EQ(world.View().MagnifiedPicture(2), expected);
}

// The magnified picture as drawing each spike the moment it was read would have left it.
QImage MagnifiedAtOnce(QImage picture, const SpikeScaling& scaling, const std::vector<Packet>& spikes) {
  const PlotFrame frame = FrameFor(SpikeScaling::kMagnifiedSize);
  return DrawnEachAtOnce(picture, scaling, spikes, [&](SpikeScaling& plotting, const Packet& spike) {
    return plotting.PlotMagnified(spike.data(), spike.size() * sizeof spike[0], frame);
  });
}

// A cell and its magnified picture draw the same spikes from one kept copy: the picture
// brought up to date between the reading and the frame, and more spikes than the picture
// lets wait, leave both as drawing each spike at once would have.
TEST(PanelWindow, TheCellAndItsPictureEachDrawEverySpikeReadBeforeTheFrame) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  std::vector<Packet> spikes;
  for (int i = 0; i < 300; ++i) {
    const auto a = int16_t((i * 37) % 600 - 300), b = int16_t((i * 91) % 500 - 250);
    spikes.push_back(SpikePacket(1, uint16_t(1 + i % 3), {0, a, b, int16_t(-a), int16_t(b / 2), 0, int16_t(-b), 0}));
  }
  spikes.insert(spikes.begin() + 10, SpikePacket(1, 7, {300, 300, 300, 300, 300, 300, 300, 300}));  // never drawn
  const SpikeScaling& scaling = world.View().CellScaling(1);
  const QImage cell = DrawnAtOnce(world.CellImage(1), scaling, spikes);
  const QImage picture = MagnifiedAtOnce(world.View().MagnifiedPicture(1), scaling, spikes);
  auto pictureUpTo = [&](std::size_t end) {
    return MagnifiedAtOnce(world.View().MagnifiedPicture(1), scaling, {spikes.begin(), spikes.begin() + end});
  };
  const QImage early = pictureUpTo(30), late = pictureUpTo(200);
  for (std::size_t i = 0; i < spikes.size(); ++i) {
    if (i == 30) EXPECT_EQ(world.View().MagnifiedPicture(1), early);
    if (i == 200) EXPECT_EQ(world.View().MagnifiedPicture(1), late);
    world.View().Intake().HandlePacket(spikes[i].data(), spikes[i].size() * sizeof spikes[i][0]);
  }
  ASSERT_TRUE(PumpUntil([&] { return !world.View().SpikesAwaitFrame(); }));
  EXPECT_EQ(world.CellImage(1), cell);
  EXPECT_EQ(world.View().MagnifiedPicture(1), picture);
}

TEST(PanelWindow, NeverKeepsTheSpikesAndANewMaximumEmptiesOnlyItsCell) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  world.frame->ClearPeriodBox().SetCurSel(4);
  world.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_CLEAR_PERIOD, CBN_SELCHANGE), 0);
  EXPECT_FALSE(world.View().Intake().ClearTimerOn());
  world.Feed({SpikePacket(1, 1, {0, 100, 150, 0}), SpikePacket(2, 1, {0, 100, 150, 0})});
  world.Heartbeats(600);
  EXPECT_GT(CountColour(world.CellImage(1), kUnit1), 0);
  // Channel 2 reports a new display maximum: its cell empties and rescales.
  qzPKT_CHANINFO report = world.instrument.Chan(2);
  report.header.type = 0x42;
  report.spkdispmax = 400;
  world.Feed({instlib::testing::CopyPacket(&report.header)});
  ASSERT_TRUE(PumpUntil([&] { return CountColour(world.CellImage(2), kUnit1) == 0; }));
  EXPECT_GT(CountColour(world.CellImage(1), kUnit1), 0);
  EXPECT_EQ(world.View().CellScaling(2).DispMax(), 400);
  // The same maximum again leaves the picture alone.
  world.Feed({SpikePacket(2, 1, {0, 100, 150, 0}), instlib::testing::CopyPacket(&report.header)});
  QCoreApplication::processEvents();
  EXPECT_GT(CountColour(world.CellImage(2), kUnit1), 0);
}

TEST(PanelWindow, SpikeLengthReportRescalesEveryCell) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  world.Feed({SpikePacket(1, 1, {0, 100, 150, 0})});
  qzPKT_SYSINFO info = world.cfg()->sysinfo;
  info.header.type = 0x11;
  info.spikelen = 20;
  world.Feed({instlib::testing::CopyPacket(&info.header)});
  ASSERT_TRUE(PumpUntil([&] { return CountColour(world.CellImage(1), kUnit1) == 0; }));
  EXPECT_EQ(world.View().CellScaling(1).Length(), 20u);
  EXPECT_EQ(world.View().CellScaling(6).Length(), 20u);
  info.spikelen = 1;  // ignored
  world.Feed({instlib::testing::CopyPacket(&info.header)});
  EXPECT_EQ(world.View().CellScaling(1).Length(), 20u);
}

TEST(PanelWindow, ClickingCellsShowsTheirScaleOrMultiple) {
  PanelWorld world;
  world.instrument.Chan(2).spkdispmax = 400;
  ASSERT_TRUE(world.Open());
  CPanelView& view = world.View();
  // The front end's scaling: 32764 digital for 8191 uV, so 200 shows as 50 uV.
  view.Cell(0)->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(std::string(world.frame->ScaleText().GetWindowText()), "\xC2\xB1 50 \xC2\xB5V");
  int32_t steps[23], a[17], b[17];
  ASSERT_EQ(qzGetAinpDisplaySteps(1, steps, a, b), 0);
  EXPECT_EQ(steps[world.frame->ScaleSlider().GetPos()], *std::min_element(steps, steps + 23, [](int32_t l, int32_t r) {
    return std::abs(l - 50) < std::abs(r - 50);
  }));
  view.Cell(1)->SendMessage(WM_LBUTTONDOWN, MK_CONTROL, MAKELPARAM(5, 5));
  EXPECT_EQ(std::string(world.frame->ScaleText().GetWindowText()), "Multiple");
  // The slider sets the selected channels' display maximum through the instrument.
  world.instance.DrainGlobal();
  world.frame->ScaleSlider().SetPos(5);
  world.frame->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(world.frame->ScaleSlider().GetSafeHwnd()));
  std::vector<instlib::testing::Packet> sent = world.instance.DrainGlobal();
  std::vector<uint32_t> channels;
  for (const auto& packet : sent) {
    const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
    if (record->header.type != qzTYPE_CHANINFO_DISPLAY_SET) continue;
    channels.push_back(record->chan);
    EXPECT_EQ(record->spkdispmax, 32764 * steps[5] / 8191);
  }
  EXPECT_EQ(channels, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(std::string(world.frame->ScaleText().GetWindowText()),
            "\xC2\xB1 " + std::to_string(32764 * steps[5] / 8191 * 8191 / 32764) + " \xC2\xB5V ");
}

// The status tool bar docks right of the tool bar, in the first row, and the cells start
// under that row; only a frame too narrow for both moves it to a row of its own.
TEST(PanelWindow, TheStatusToolBarSharesTheToolBarsRow) {
  PanelWorld world;
  CMainFrame& frame = *world.frame;
  ASSERT_TRUE(world.Open(1000, 600));
  const auto place = [](CWnd& bar) {
    CRect rect;
    bar.GetWindowRect(&rect);
    return rect;
  };
  ASSERT_LE(frame.GetToolBar().GetBarWidth() + frame.LevelBar().GetBarWidth(), frame.GetWidget()->width());
  CRect tools = place(frame.GetToolBar()), level = place(frame.LevelBar());
  EXPECT_EQ(level.top, tools.top);
  EXPECT_EQ(level.left, tools.right);
  CRect view;
  world.View().GetWindowRect(&view);
  EXPECT_EQ(view.top, std::max(tools.bottom, level.bottom));

  frame.MoveWindow(0, 0, frame.GetToolBar().GetBarWidth() + frame.LevelBar().GetBarWidth() / 2, 600);
  ASSERT_TRUE(PumpUntil([&] { return place(frame.LevelBar()).top >= place(frame.GetToolBar()).bottom; }));
  EXPECT_EQ(place(frame.LevelBar()).left, place(frame.GetToolBar()).left);
}

// The operator's own moves of the scale slider (keys, a click on its channel) change the
// selected channel's display maximum and the scale text; the thumb stays where it was
// moved when the cell is selected again.
TEST(PanelWindow, TheOperatorsSliderMovesRescaleTheSelectedChannel) {
  PanelWorld world;
  world.instrument.Chan(1).spkdispmax = 400;
  ASSERT_TRUE(world.Open());
  CSliderCtrl& slider = world.frame->ScaleSlider();
  QWidget* thumb = slider.GetWidget();
  world.View().Cell(0)->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(std::string(world.frame->ScaleText().GetWindowText()), "\xC2\xB1 100 \xC2\xB5V");
  int32_t steps[23], a[17], b[17];
  ASSERT_EQ(qzGetAinpDisplaySteps(1, steps, a, b), 0);
  const auto moves = std::vector<std::pair<const char*, std::function<void()>>>{
      {"Right key", [&] { QTest::keyClick(thumb, Qt::Key_Right); }},
      {"End key", [&] { QTest::keyClick(thumb, Qt::Key_End); }},
      {"Home key", [&] { QTest::keyClick(thumb, Qt::Key_Home); }},
      {"Page Up key", [&] { QTest::keyClick(thumb, Qt::Key_PageUp); }},
  };
  for (const auto& [name, move] : moves) {
    SCOPED_TRACE(name);
    world.instance.DrainGlobal();
    const int before = slider.GetPos();
    move();
    ASSERT_NE(slider.GetPos(), before);
    const int position = slider.GetPos();
    const int32_t dispMax = 32764 * steps[position] / 8191;
    ASSERT_TRUE(PumpUntil([&] {
      return world.frame->ScaleText().GetWindowText() ==
             CString("\xC2\xB1 " + std::to_string(dispMax * 8191 / 32764) + " \xC2\xB5V ");
    })) << std::string(world.frame->ScaleText().GetWindowText());
    bool sent = false;
    for (const auto& packet : world.instance.DrainGlobal()) {
      const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
      sent |= record->header.type == qzTYPE_CHANINFO_DISPLAY_SET && record->chan == 1 && record->spkdispmax == dispMax;
    }
    EXPECT_TRUE(sent) << "the channel's display maximum goes to the instrument";
    // The instrument's answer sets the channel's record; a new selection finds the thumb there.
    world.instrument.Chan(1).spkdispmax = dispMax;
    world.View().Cell(0)->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(slider.GetPos(), position);
  }
}

// A label wider than its cell is shortened one character at a time until it fits; a
// label that fits is drawn whole.
TEST(PanelWindow, ACellShortensItsLabelToItsWidth) {
  PanelWorld world(96);
  std::snprintf(world.instrument.Chan(1).label, sizeof world.instrument.Chan(1).label, "%s", "WWWWWWWWWWWWWWW");
  ASSERT_TRUE(world.Open(1200, 700));
  grid::GridCell& narrow = *world.View().Cell(0);
  grid::GridCell& fitting = *world.View().Cell(1);
  for (grid::GridCell* cell : {&narrow, &fitting}) {
    cell->Invalidate();
    cell->UpdateWindow();
  }
  ASSERT_GT(narrow.GetWidget()->width(), grid::GridCell::kLabelMinWidth);
  const std::string full = narrow.GetWindowText();
  const std::string shown = narrow.DrawnLabel();
  ASSERT_EQ(full, "WWWWWWWWWWWWWWW");
  EXPECT_LT(shown.size(), full.size());
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(full.compare(0, shown.size(), shown), 0) << shown << " is the label's start";
  QFontMetrics metrics(FontOf(*narrow.labelFont, narrow.GetWidget()->font()));
  EXPECT_LT(metrics.horizontalAdvance(QString::fromStdString(shown)), narrow.GetWidget()->width());
  EXPECT_GE(metrics.horizontalAdvance(QString::fromStdString(full.substr(0, shown.size() + 1))),
            narrow.GetWidget()->width())
      << "one character more would not fit";
  EXPECT_EQ(std::string(fitting.DrawnLabel()), "elec002");
}

// Starting announces the default grid made with the cells, then loads and announces the
// stored map; with none stored the default grid stays.
TEST(PanelWindow, StartingAnnouncesTheDefaultGridThenTheStoredMap) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "a map stored" : "no map stored");
    PanelWorld world;
    std::string path = "Standard mapping file";
    if (stored) {
      path = world.instance.environment().folder() + "/start.cmp";
      std::ofstream(path) << "start map\n0 0 A 1\n1 0 A 2\n";
      platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings\\Mapfile", "Path", path);
    }
    world.instance.DrainLocal();
    ASSERT_TRUE(world.Open());
    std::vector<std::string> announced;
    for (const auto& packet : world.instance.DrainLocal())
      if (instlib::testing::Header(packet)->type == qzTYPE_MAPFILE)
        announced.emplace_back(reinterpret_cast<const qzPKT_MAPFILE*>(packet.data())->filename);
    std::vector<std::string> expected{"Standard mapping file"};
    if (stored) expected.push_back(path);
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(world.View().model().mapPath, path);
  }
}

// Cells are numbered past 561 on the largest systems: a click on any of them shows its
// own scale.
TEST(PanelWindow, AClickOnAHighChannelShowsItsScale) {
  PanelWorld world(570);
  world.instrument.Chan(565).spkdispmax = 400;
  ASSERT_TRUE(world.Open(1200, 900));
  CPanelView& view = world.View();
  view.Cell(0)->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(std::string(world.frame->ScaleText().GetWindowText()), "\xC2\xB1 50 \xC2\xB5V");
  ASSERT_NE(view.Cell(564), nullptr);
  view.Cell(564)->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(view.model().focus, 565u);
  EXPECT_EQ(std::string(world.frame->ScaleText().GetWindowText()), "\xC2\xB1 100 \xC2\xB5V");
}

TEST(PanelWindow, SettingsAreReadInRangeAndKept) {
  {
    PanelWorld world;
    world.app.WriteProfileInt("General", "TimeToUpdate", 7);
    world.app.WriteProfileInt("General", "UpdateTimer", 1);
    world.app.WriteProfileInt("General", "FontSize", 9);
    world.app.WriteProfileInt("General", "Balloon", 1);
    ASSERT_TRUE(world.Open());
    EXPECT_EQ(world.frame->ClearPeriodBox().GetCurSel(), -1);
    EXPECT_EQ(world.View().Intake().ClearPeriod(), 7);
    EXPECT_EQ(world.View().FontIndex(), 6);
    EXPECT_TRUE(world.View().magnify);
    EXPECT_FALSE(world.View().popupLabels);
    EXPECT_TRUE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(grid::ID_MAGNIFY_TOOL));
    EXPECT_FALSE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(ID_POPUP_LABELS_TOOL));
    // Popup labels on turns magnify off, and the reverse.
    world.Command(ID_POPUP_LABELS_TOOL);
    EXPECT_FALSE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(grid::ID_MAGNIFY_TOOL));
    EXPECT_TRUE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(ID_POPUP_LABELS_TOOL));
    world.Command(grid::ID_MAGNIFY);
    EXPECT_TRUE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(grid::ID_MAGNIFY_TOOL));
    EXPECT_FALSE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(ID_POPUP_LABELS_TOOL));
    world.Command(ID_FONT_SMALLER);
    world.frame->DestroyWindow();
    EXPECT_EQ(world.app.GetProfileInt("General", "TimeToUpdate", 0), 7u);
    EXPECT_EQ(world.app.GetProfileInt("General", "FontSize", 0), 5u);
    EXPECT_EQ(world.app.GetProfileInt("General", "Balloon", 0), 1u);
    EXPECT_EQ(world.app.GetProfileInt("General", "PopupLabel", 1), 0u);
  }
  PanelWorld world;
  world.app.WriteProfileInt("General", "TimeToUpdate", 0);
  world.app.WriteProfileInt("General", "FontSize", -4);
  ASSERT_TRUE(world.Open());
  EXPECT_EQ(world.View().Intake().ClearPeriod(), 1);
  EXPECT_EQ(world.View().FontIndex(), 0);
  EXPECT_EQ(std::string(world.frame->GetWindowText()), "Spike Panel");
}

TEST(PanelWindow, ImpedanceTextsFromAValuesFileAndCancel) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  std::vector<impedance::ValuesFileRow> rows;
  for (int c = 1; c <= 6; ++c) rows.push_back({"elec" + std::to_string(c), std::to_string(c) + "00 kOhm"});
  const std::string path = world.instance.environment().folder() + "/values.txt";
  ASSERT_TRUE(impedance::WriteValuesFile(path, impedance::ValuesFileText({}, rows)));
  MessageBoxRecorder boxes;
  auto previous = SetFileDialogResponder([&](const FileDialogRequest&) { return std::optional<std::string>(path); });
  world.Command(ID_SHOW_IMPEDANCES);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(world.View().ExtraText(2), "\t 200 kOhm\n");
  SetFileDialogResponder([](const FileDialogRequest&) { return std::optional<std::string>(); });
  world.Command(ID_SHOW_IMPEDANCES);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "No Impedance file chosen, None will be shown");
  EXPECT_EQ(world.View().ExtraText(2), " ");
  SetFileDialogResponder(previous);
}

TEST(PanelWindow, OpenSelectedStartsFiveThenAsks) {
  PanelWorld world(10);
  ASSERT_TRUE(world.Open(800, 600));
  // A stand-in Single that writes down its channel.
  const std::string folder = world.instance.environment().folder() + "/bin";
  const std::string log = world.instance.environment().folder() + "/started.txt";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/Single") << "#!/bin/sh\necho \"$1\" >> " << log << "\n";
  std::filesystem::permissions(folder + "/Single", std::filesystem::perms::owner_all);
  world.View().programFolder = folder + "/";
  world.Command(grid::ID_SELECT_ALL);
  auto started = [&] {
    std::ifstream in(log);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  };
  {
    MessageBoxRecorder boxes({IDNO});
    world.Command(ID_OPEN_SELECTED);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Opening more than five"), std::string::npos);
  }
  ASSERT_TRUE(PumpUntil([&] { return started() == 5; }));
  // Properties with selection off on an empty place.
  world.Command(grid::ID_CHANNEL_SELECTION);
  ASSERT_FALSE(world.View().model().selectionOn);
  MessageBoxRecorder boxes;
  world.View().BuildContextMenu(CPoint(-500, -500));
  world.Command(ID_PROPERTIES);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to determine channel");
}

// Besides the grid's pictures, the item that opens Single shows its own, with channel
// selection off ("Open Neural Channel...") and on ("Open Selected Channels...").
TEST(PanelWindow, TheContextMenusOpenItemShowsItsPicture) {
  PanelWorld world(10);
  ASSERT_TRUE(world.Open(800, 600));
  for (bool selection : {false, true}) {
    if (world.View().model().selectionOn != selection) world.Command(grid::ID_CHANNEL_SELECTION);
    std::unique_ptr<CMenu> menu = world.View().BuildContextMenu(CPoint(-500, -500));
    const CMenu& popup = *menu->GetSubMenu(0);
    const QImage open = MenuItemPicture(popup, grid::ID_OPEN_NEURAL_CHANNEL);
    ASSERT_FALSE(open.isNull()) << (selection ? "with selection" : "without selection");
    EXPECT_EQ(open.convertToFormat(QImage::Format_ARGB32), grid::GridToolPicture(grid::GridTool::OpenChannel));
    for (UINT id :
         {grid::ID_LOAD_MAPFILE, grid::ID_LOAD_DEFAULT_MAPFILE, grid::ID_MAPFILE_INFO, grid::ID_BROADCAST_SELECTION})
      EXPECT_FALSE(MenuItemPicture(popup, id).isNull()) << id;
  }
}

TEST(PanelWindow, AMapFarLargerThanTheChannelsPlacedDrawsWithinItsCells) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  const std::string path = world.instance.environment().folder() + "/big.cmp";
  std::ofstream(path) << "// far apart\nBig grid\n5 5 A 1 far\n0 0 A 2 near\n9 9 A 3 beyond\n";
  MessageBoxRecorder boxes({IDNO});
  world.View().LoadMapFile(path, grid::kRenameNo, false);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(world.View().model().extent, (grid::GridExtent{6, 6}));
  world.Settle();
  std::vector<instlib::testing::Packet> packets;
  for (uint32_t c = 1; c <= 6; ++c) packets.push_back(SpikePacket(c, 1, {0, 32767, -32768, 100}));
  world.Feed(packets);
  for (uint32_t c : {1u, 2u}) {
    const QImage image = world.CellImage(c);
    EXPECT_EQ(image.size(), QSize(world.View().CellRect(c - 1).Width(), world.View().CellRect(c - 1).Height()));
  }
  EXPECT_GT(CountColour(world.CellImage(2), kUnit1), 0);
}

TEST(PanelWindow, CriticalLoadGoesToTheLogFolder) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  world.View().LogCriticalLoad();
  std::ifstream log(world.instance.environment().rootFolder() + "/Log/PanelLogFile.log");
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_NE(line.find("\tPanel: Load Level became critical!\r"), std::string::npos) << line;
}

TEST(PanelWindow, NTrodeMembersNameTheirGroup) {
  PanelWorld world;
  world.instrument.Chan(2).spkgroup = 3;
  ASSERT_TRUE(world.Open());
  EXPECT_EQ(world.View().ExtraText(2), "NTrode 3");
  EXPECT_EQ(world.View().ExtraText(1), "");
  ASSERT_TRUE(world.View().popupLabels);
  world.View().Cell(1)->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(std::string(world.View().PopupLabel().GetWindowText()), "elec002,NTrode3");
  // A report leaving the n-trode blanks the text.
  qzPKT_CHANINFO report = world.instrument.Chan(2);
  report.header.type = 0x4D;
  report.spkgroup = 0;
  world.Feed({instlib::testing::CopyPacket(&report.header)});
  EXPECT_EQ(world.View().ExtraText(2), " ");
}

// The magnifier opens over a cell narrower or lower than 190 pixels, judged by the
// cell's own size (not by the area left below its label).
TEST(PanelWindow, OnlyACellSmallerThan190PixelsIsMagnified) {
  PanelWorld world;
  ASSERT_TRUE(world.Open(900, 700));
  CPanelView& view = world.View();
  view.magnify = true;
  view.popupLabels = false;
  struct Case {
    int width, height;
    bool magnified;
  };
  for (const Case& c : {Case{192, 192, false}, Case{190, 190, false}, Case{189, 300, true}, Case{300, 189, true},
                        Case{120, 100, true}}) {
    grid::GridCell& cell = *view.Cell(0);
    cell.MoveWindow(0, 0, c.width, c.height);
    world.Settle();
    cell.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(view.Magnifier().IsWindowVisible() != FALSE, c.magnified) << c.width << " x " << c.height;
    cell.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));  // leaving hides it
    ASSERT_FALSE(view.Magnifier().IsWindowVisible());
  }
}

TEST(PanelWindow, MainProgramGoneEndsTheFrame) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  world.View().SendMessage(WM_USER, 2, 0);
  EXPECT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); }));
}

TEST(PanelWindow, MaximisingLaysTheCellsOutAgain) {
  PanelWorld world;
  ASSERT_TRUE(world.Open(400, 300));
  const CRect before = world.View().CellRect(0);
  world.frame->MoveWindow(0, 0, 900, 700);
  world.frame->SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(900, 700));
  EXPECT_GT(world.View().CellRect(0).Width(), before.Width());
}

// Closed and made again, the frame comes back where it was and as large as it was.
TEST(PanelWindow, TheFrameReopensWithItsSavedPlaceAndSize) {
  PanelWorld world;
  ASSERT_TRUE(world.Open());
  instlib::testing::ExpectReopenedInPlace(*world.frame, CRect(40, 30, 940, 680), [&]() -> CWnd* {
    world.frame->DestroyWindow();
    world.frame = std::make_unique<CMainFrame>(0, std::vector<std::string>{"Panel"});
    return world.frame->CreateFrame() ? world.frame.get() : nullptr;
  });
}

}  // namespace
}  // namespace panel
