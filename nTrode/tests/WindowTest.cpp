// NTrode's window offscreen over a real test instance: the n-trode's sites and plots,
// spikes through the ring to the windows and plots, the feature choice, the scope slider,
// threshold dragging, channel selection, the start of Single and the saved cameras.

#include "instlib/testing/PlacementTesting.h"
#include "nTrode/tests/NTrodeWorld.h"
#include "nTrode/NTrodeResource.h"

#include "platform/kernel/Registry.h"
#include "utilities/testing/SmallInstrument.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ntrode::testing {
namespace {

using platform::ui::testing::PumpUntil;

// This process's children, running or ended and not waited for.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
    const pid_t pid = pid_t(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(in, line);
    // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid()) children.push_back(pid);
  }
  if (proc) ::closedir(proc);
  return children;
}

class NTrodeWindowTest : public ::testing::Test {
 protected:
  CDlgNTrode& Dialog() { return *world.dialog; }
  void Select(int id, int row) {
    static_cast<CComboBox*>(Dialog().GetDlgItem(id))->SetCurSel(row);
    Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
  }
  std::vector<size_t> PointsPerPlot() {
    std::vector<size_t> counts;
    for (int k = 0; k < 6; ++k) counts.push_back(Dialog().Plot(k).UnitPoints().size());
    return counts;
  }
  int VisiblePlots() {
    int shown = 0;
    for (int k = 0; k < 6; ++k) shown += Dialog().Plot(k).IsWindowVisible() ? 1 : 0;
    return shown;
  }
  NTrodeWorld world;
};

// Closed and opened again, the window comes back where it was and as large as it was.
TEST_F(NTrodeWindowTest, TheWindowReopensWithItsSavedPlaceAndSize) {
  ASSERT_TRUE(world.Open(1));
  instlib::testing::ExpectReopenedInPlace(Dialog(), CRect(40, 30, 1283, 874), [&]() -> CWnd* {
    Dialog().CloseWindow();
    return world.Open(1) ? &Dialog() : nullptr;
  });
}

// The continuous part's time span: one preview column per periodic preview, fifty a
// second, over the preview's continuous strip (its width less 8 pixels), as the preview
// is laid out at start and after a resize.
TEST_F(NTrodeWindowTest, TheContinuousTimeSpanIsThePreviewsColumnsOverFifty) {
  ASSERT_TRUE(world.Open(1));
  for (const int width : {0, 1300}) {
    SCOPED_TRACE(width);
    if (width != 0) Dialog().MoveWindow(10, 10, width, 800);
    const int columns = Dialog().Preview().GetWidget()->width() - 8;
    ASSERT_GT(columns, 100);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f s", columns / 50.0);
    EXPECT_EQ(std::string(Dialog().GetDlgItem(IDC_CONT_SPAN)->GetWindowText()), expected);
  }
}

TEST_F(NTrodeWindowTest, ATetrodeShowsFourWindowsAndSixPlotsAndAStereotrodeOnePlot) {
  ASSERT_TRUE(world.Open(1));
  EXPECT_EQ(Dialog().CurrentNTrode(), 1);
  EXPECT_EQ(Dialog().GetWindowText(), "N-Trode\\tetrode");
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Dialog().SpikeWindow(k).GetChannel(), k + 1);
    EXPECT_TRUE(Dialog().SpikeWindow(k).IsWindowVisible());
  }
  EXPECT_EQ(Dialog().SpikeWindow(2).GetWindowText(), "elec3");
  EXPECT_EQ(VisiblePlots(), 6);
  EXPECT_EQ(Dialog().Pump().FirstChannel(), 1u);

  Dialog().ChannelChanged(2);
  EXPECT_EQ(Dialog().CurrentNTrode(), 2);
  EXPECT_EQ(VisiblePlots(), 1);
  EXPECT_FALSE(Dialog().SpikeWindow(2).IsWindowVisible());
  EXPECT_EQ(Dialog().Pump().FirstChannel(), 5u);
}

TEST_F(NTrodeWindowTest, CoincidentTetrodeSpikesGiveOnePointPerPlotPerEvent) {
  ASSERT_TRUE(world.Open(1));
  for (uint64_t event = 1; event <= 3; ++event) {
    std::vector<qzPKT_SPIKE> spikes;
    for (uint32_t c = 1; c <= 4; ++c)
      spikes.push_back(NTrodeInstrument::Spike(c, 1, 3000 * event, int16_t(50 * c), int16_t(-20 * c)));
    world.Feed(spikes);
  }
  // Each plot gets its sites' point from the first packet of another site, once an event.
  EXPECT_TRUE(PumpUntil([&] { return PointsPerPlot() == std::vector<size_t>(6, 3); })) << PointsPerPlot()[0];
  EXPECT_EQ(Dialog().SpikeWindow(3).m_nDrawnCount, 3u);

  // A stereotrode gains no live points; its plot is filled from the caches when shown.
  Dialog().ChannelChanged(2);
  world.Feed({NTrodeInstrument::Spike(5, 1, 90000, 10, -10), NTrodeInstrument::Spike(6, 1, 90000, 20, -20)});
  EXPECT_TRUE(PumpUntil([&] { return Dialog().Plot(0).UnitPoints().size() == 0; }));
  Dialog().ChannelChanged(1);
  Dialog().ChannelChanged(2);
  EXPECT_TRUE(PumpUntil([&] { return Dialog().Plot(0).UnitPoints().size() == 1; }));
}

TEST_F(NTrodeWindowTest, TheToolTipCommandSwitchesTheSpikeWindowsAndThePlotsAlike) {
  ASSERT_TRUE(world.Open(1));
  constexpr UINT kToolTipCommand = 32793;
  for (const int shown : {0, 1}) {
    Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(kToolTipCommand, 0), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Dialog().SpikeWindow(k).IsToolTipShown(), shown) << k;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Dialog().Plot(k).IsToolTipActive(), shown) << k;
  }
}

TEST_F(NTrodeWindowTest, NoiseReachesTheSpikeWindowsOnlyWithShowNoiseOrShowAll) {
  ASSERT_TRUE(world.Open(1));
  // The count of drawn spikes grows by the spikes drawn as they come (a repaint after a
  // filter change may redraw cached ones too).
  display::CSpkEditDisp& window = Dialog().SpikeWindow(1);
  world.Feed({NTrodeInstrument::Spike(2, 255, 100, 1, -1)});
  EXPECT_EQ(window.m_nDrawnCount, 0u);
  for (int row : {7, 8}) {  // "Show Noise Unit", "Show ALL"
    Select(IDC_UNIT_FILTER, row);
    const uint32_t before = window.m_nDrawnCount;
    world.Feed({NTrodeInstrument::Spike(2, 255, 200 + uint64_t(row), 1, -1)});
    EXPECT_EQ(window.m_nDrawnCount, before + 1) << row;
  }
  Select(IDC_UNIT_FILTER, 6);  // "Show Unit 5"
  const uint32_t before = window.m_nDrawnCount;
  world.Feed({NTrodeInstrument::Spike(2, 255, 400, 1, -1)});
  EXPECT_EQ(window.m_nDrawnCount, before);
}

TEST_F(NTrodeWindowTest, TheFeatureChoiceQueuesOneRequestWithThatFeature) {
  ASSERT_TRUE(world.Open(1));
  world.instance.DrainGlobal();
  Select(IDC_FEATURE, 2);
  const std::vector<Packet> sent = world.Sent(0xA7);
  ASSERT_EQ(sent.size(), 1u);
  const auto* record = reinterpret_cast<const qzPKT_NTRODEINFO*>(sent[0].data());
  EXPECT_EQ(record->ntrode, 1u);
  EXPECT_EQ(record->featurespace, 2);
  EXPECT_EQ(Dialog().Pump().feature, FeatureKind::Amplitude);
}

TEST_F(NTrodeWindowTest, APlotStoresItsEllipsesAndDeleteAllKeepsTheFeatureChoice) {
  world.cfg()->ntrodeinfo[0].featurespace = 1;
  ASSERT_TRUE(world.Open(1));
  EXPECT_EQ(Dialog().Pump().feature, FeatureKind::Valley) << "the record's feature choice";
  world.instance.DrainGlobal();
  qzMANUALUNITMAPPING ellipses[5] = {};
  ellipses[2].valid = 1;
  ellipses[2].center[1] = 77;
  Dialog().SetUnitBoundaries(3, ellipses);
  std::vector<Packet> sent = world.Sent(0xA7);
  ASSERT_EQ(sent.size(), 1u);
  const auto* record = reinterpret_cast<const qzPKT_NTRODEINFO*>(sent[0].data());
  EXPECT_EQ(record->ntrode, 1u);
  EXPECT_EQ(record->ellipses[3][2].center[1], 77);
  EXPECT_EQ(record->featurespace, 1);

  // Every plot clears (and stores) its own; the whole record goes last, all cleared.
  Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DELETE_ALL, BN_CLICKED), 0);
  sent = world.Sent(0xA7);
  ASSERT_FALSE(sent.empty());
  record = reinterpret_cast<const qzPKT_NTRODEINFO*>(sent.back().data());
  for (const auto& plot : record->ellipses)
    for (const qzMANUALUNITMAPPING& e : plot) EXPECT_EQ(e.valid, 0u);
  for (const Packet& p : sent) EXPECT_EQ(reinterpret_cast<const qzPKT_NTRODEINFO*>(p.data())->featurespace, 1);
  EXPECT_EQ(record->site, 4);
}

TEST_F(NTrodeWindowTest, TheScopeSliderSetsAllFourThresholdsAndAWindowDragOnlyItsOwn) {
  ASSERT_TRUE(world.Open(1));
  world.instance.DrainGlobal();
  CScopeSlider& scope = Dialog().ScopeSlider();
  scope.m_nDragging = 1;
  scope.m_nMarker1Row = 5;
  Dialog().SendMessage(CScopeSlider::kMarkerMessage, 1, 0);
  scope.m_nDragging = 0;
  std::vector<utilities::testing::ThresholdRequest> sent =
      utilities::testing::ThresholdRequests(world.instance.DrainGlobal());
  ASSERT_EQ(sent.size(), 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(sent[k].channel, k + 1);
    EXPECT_GT(sent[k].level, 0) << "a row above the middle";
  }

  // A drag on window 3's threshold line asks only for channel 3, held to its range.
  display::CSpkEditDisp& window = Dialog().SpikeWindow(2);
  QWidget* widget = window.GetWidget();
  const int row = window.GetThresholdRow();
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, row + 2));
  QMouseEvent move(QEvent::MouseMove, QPointF(20, -4000), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, -4000));
  sent = utilities::testing::ThresholdRequests(world.instance.DrainGlobal());
  ASSERT_FALSE(sent.empty());
  for (const auto& request : sent) EXPECT_EQ(request.channel, 3u);
  EXPECT_EQ(sent.back().level, window.Geometry().dataRange);
  // The release selected channel 3.
  EXPECT_EQ(Dialog().Pump().FirstChannel(), 3u);
}

TEST_F(NTrodeWindowTest, TheContinuousRangeShownIsTheFirstChannels) {
  ASSERT_TRUE(world.Open(1));
  const auto contRangeReport = [&](uint32_t channel, int32_t range) {
    qzPKT_CHANINFO report = world.cfg()->chaninfo[channel - 1];
    report.header.chid = 0x8000;
    report.header.type = 0x46;
    report.header.dlen = (sizeof report - 16) / 4;
    report.chan = channel;
    report.smpdispmax = range;
    world.cfg()->chaninfo[channel - 1].smpdispmax = range;
    world.Feed(report.header);
  };
  const auto shown = [&] { return Dialog().GetDlgItem(IDC_CONT_RANGE_LABEL)->GetWindowText(); };
  const CString atStart = shown();
  Dialog().SelectChannel(3);
  EXPECT_EQ(shown(), atStart) << "channel 3 has the same range as channel 1";
  contRangeReport(3, 8000);
  const CString channel3 = shown();
  EXPECT_NE(channel3, atStart) << "the first channel's new range is shown";
  contRangeReport(1, 4000);
  EXPECT_EQ(shown(), channel3) << "another channel's range is not the preview's";
  // Back on channel 1 its own range is shown again.
  Dialog().SelectChannel(1);
  contRangeReport(3, 8000);
  EXPECT_NE(shown(), channel3);
  Dialog().SelectChannel(3);
  EXPECT_EQ(shown(), channel3);
}

TEST_F(NTrodeWindowTest, ADoubleClickStartsSingleForTheClickedChannel) {
  const std::string folder = world.instance.environment().folder() + "/bin";
  ::mkdir(folder.c_str(), 0700);
  ASSERT_EQ(::symlink(VELTRANE_TEST_DIR "/argv_recorder", (folder + "/Single").c_str()), 0);
  const std::string record = world.instance.environment().folder() + "/argv.txt";
  ::setenv("ARGV_RECORD_FILE", record.c_str(), 1);
  ASSERT_TRUE(world.Open(1));
  Dialog().m_strProgramFolder = folder;
  world.instance.DrainLocal();
  // A double-click: the first click selects the window's channel, the second opens it.
  QWidget* widget = Dialog().SpikeWindow(1).GetWidget();
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
  std::string text;
  EXPECT_TRUE(PumpUntil([&] {
    std::ifstream in(record);
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    return text.size() >= 9;
  }));
  ::unsetenv("ARGV_RECORD_FILE");
  EXPECT_EQ(text, "Single\n2\n");
  // The click selected channel 2: its selection went to the programs of the PC, its
  // flag at its own number within the instrument.
  const std::vector<Packet> local = world.instance.DrainLocal();
  ASSERT_FALSE(local.empty());
  const auto* selection = reinterpret_cast<const qzPKT_CHAN_SELECTION*>(local.front().data());
  EXPECT_EQ(selection->focus, 2u);
  EXPECT_EQ(selection->selected[1], qzCHAN_SELECTED);

  // Once the stand-in has ended it is no child of NTrode any more: not left a zombie.
  EXPECT_TRUE(PumpUntil([] { return Children().empty(); }, 10000)) << Children().size();
}

TEST_F(NTrodeWindowTest, CamerasAndCountsRoundTripThroughTheSettings) {
  // The plot starts at a stored camera: one without would first pan its origin to the corner
  // on its render thread, which may come after the camera set below wherever OpenGL runs.
  NTrodeSettings stored;
  stored.cameras[4].eye[0] = 10.0f;
  stored.cameras[4].eye[1] = 20.0f;
  stored.cameras[4].eye[2] = 250.0f;
  SaveNTrodeSettings(0, stored);
  ASSERT_TRUE(world.Open(1));
  ASSERT_TRUE(PumpUntil([&] { return Dialog().CamerasRestored(); }));  // the window restores its cameras first
  const float eye[3] = {40.0f, 55.0f, 250.0f}, lookAt[3] = {40.0f, 55.0f, 0.0f};
  Dialog().Plot(4).SetCamera(eye, lookAt);
  std::array<float, 3> last{};
  const auto eyeAt = [&](const float (&wanted)[3]) {
    float now[3] = {};
    Dialog().Plot(4).GetEye(now);
    last = {now[0], now[1], now[2]};
    return std::abs(now[0] - wanted[0]) < 0.01f && std::abs(now[1] - wanted[1]) < 0.01f &&
           std::abs(now[2] - wanted[2]) < 0.01f;
  };
  ASSERT_TRUE(PumpUntil([&] { return eyeAt(eye); }, 5000))
      << "the camera moves there in half a second: " << last[0] << " " << last[1] << " " << last[2];
  Select(IDC_SPIKE_COUNT, 2);  // 10
  Dialog().CloseWindow();
  world.dialog.reset();
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryString(NTrodeSection(0, "Settings"), "Eye1_4"), "55.000000");

  ASSERT_TRUE(world.Open(1));
  EXPECT_TRUE(PumpUntil([&] { return eyeAt(eye); }, 5000));
  EXPECT_EQ(Dialog().Pump().spikeCount, 10u);
  EXPECT_EQ(Dialog().SpikeWindow(0).m_nRedrawCount, 7u);
}

TEST_F(NTrodeWindowTest, AWindowClosedBeforeItsCamerasWereRestoredKeepsTheStoredOnes) {
  NTrodeSettings stored;
  stored.cameras[4].eye[0] = 40.0f;
  stored.cameras[4].eye[1] = 55.0f;
  stored.cameras[4].eye[2] = 250.0f;
  SaveNTrodeSettings(0, stored);
  ASSERT_TRUE(world.Open(1));
  ASSERT_FALSE(Dialog().CamerasRestored());
  Dialog().CloseWindow();  // at once: the plots have not moved to their stored cameras yet
  world.dialog.reset();
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  EXPECT_EQ(user.QueryString(NTrodeSection(0, "Settings"), "Eye0_4"), "40.000000");
  EXPECT_EQ(user.QueryString(NTrodeSection(0, "Settings"), "Eye1_4"), "55.000000");
  EXPECT_EQ(user.QueryString(NTrodeSection(0, "Settings"), "Eye2_4"), "250.000000");
}

TEST_F(NTrodeWindowTest, APlotInFullScreenKeepsTheWholeWindowThroughALayoutAndGivesItBack) {
  ASSERT_TRUE(world.Open(1));
  display::COpenGLControl& plot = Dialog().Plot(3);
  CRect cell;
  plot.GetWindowRect(&cell);
  const auto fills = [&] {
    CRect client, now;
    Dialog().GetClientRect(&client);
    plot.GetWindowRect(&now);
    return now.Width() >= client.Width() - 2 && now.Height() > client.Height() / 2;
  };
  plot.QueueCommand({display::kGLFullScreen});
  ASSERT_TRUE(PumpUntil([&] { return plot.IsFullScreen() != 0 && fills(); }, 5000)) << [&] {
    CRect client, now;
    Dialog().GetClientRect(&client);
    plot.GetWindowRect(&now);
    return std::to_string(plot.IsFullScreen()) + " " + std::to_string(client.Width()) + "x" +
           std::to_string(client.Height()) + " " + std::to_string(now.Width()) + "x" + std::to_string(now.Height());
  }();
  Dialog().ChannelChanged(1);  // a re-selection lays the window out again
  PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(fills());
  for (int k = 0; k < 6; ++k) {
    if (k != 3) {
      EXPECT_FALSE(Dialog().Plot(k).IsWindowVisible()) << k;
    }
  }
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(Dialog().SpikeWindow(k).IsWindowVisible()) << k;

  plot.QueueCommand({display::kGLFullScreen});
  ASSERT_TRUE(PumpUntil([&] { return plot.IsFullScreen() == 0 && !fills(); }, 5000));
  PumpUntil([] { return false; }, 200);
  CRect back;
  plot.GetWindowRect(&back);
  EXPECT_EQ(back.Size(), cell.Size());
  EXPECT_EQ(VisiblePlots(), 6);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(Dialog().SpikeWindow(k).IsWindowVisible()) << k;
  EXPECT_TRUE(Dialog().Preview().IsWindowVisible());
}

TEST_F(NTrodeWindowTest, AFullScreenPlotThatANewNTrodeDoesNotUseHidesNothing) {
  ASSERT_TRUE(world.Open(1));
  display::COpenGLControl& plot = Dialog().Plot(3);
  plot.QueueCommand({display::kGLFullScreen});
  ASSERT_TRUE(PumpUntil([&] { return plot.IsFullScreen() != 0; }, 5000));
  Dialog().ChannelChanged(2);  // a stereotrode: one plot
  PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(Dialog().Plot(0).IsWindowVisible());
  EXPECT_TRUE(Dialog().SpikeWindow(0).IsWindowVisible());
  EXPECT_TRUE(Dialog().SpikeWindow(1).IsWindowVisible());
  EXPECT_TRUE(Dialog().Preview().IsWindowVisible());
}

TEST_F(NTrodeWindowTest, PreviewRequestsGoOutOnlyWhileTheContinuousPartShows) {
  ASSERT_TRUE(world.Open(1));
  const auto requests = [&] {
    size_t count = 0;
    for (const Packet& p : world.Sent(0x83)) count += instlib::testing::Header(p)->chid == (0x8000 | 1) ? 1 : 0;
    return count;
  };
  world.instance.DrainGlobal();
  for (int i = 0; i < 27; ++i) world.Feed(*instlib::testing::Header(utilities::testing::Heartbeat()));
  EXPECT_EQ(requests(), 2u) << "the first heartbeat and the 26th after it";

  CRect before, after;
  Dialog().GetWindowRect(&before);
  Dialog().SetShowContinuous(0);
  Dialog().ShowContinuous();
  PumpUntil([] { return false; }, 100);
  Dialog().GetWindowRect(&after);
  EXPECT_FALSE(Dialog().Preview().IsWindowVisible());
  EXPECT_LT(after.Height(), before.Height());
  for (int i = 0; i < 60; ++i) world.Feed(*instlib::testing::Header(utilities::testing::Heartbeat()));
  EXPECT_EQ(requests(), 0u);
}

TEST_F(NTrodeWindowTest, AnNTrodeReportReselectsASecondLaterOnlyWhenItsChannelsChanged) {
  ASSERT_TRUE(world.Open(1));
  // The packet of site 3 gives plot 0 (sites 1 and 2) its point.
  world.Feed({NTrodeInstrument::Spike(1, 1, 7, 5, -5), NTrodeInstrument::Spike(2, 1, 7, 6, -6),
              NTrodeInstrument::Spike(3, 1, 7, 7, -7)});
  ASSERT_TRUE(PumpUntil([&] { return Dialog().Plot(0).UnitPoints().size() == 1; }));
  qzPKT_HEADER report{};
  report.chid = 0x8000;
  report.type = 0x27;
  world.Feed(report);
  PumpUntil([] { return false; }, 1300);
  EXPECT_EQ(Dialog().Plot(0).UnitPoints().size(), 1u) << "same channels: the plots stay";

  world.cfg()->chaninfo[3].spkgroup = 0;  // channel 4 leaves the tetrode
  world.Feed(report);
  EXPECT_TRUE(PumpUntil([&] { return Dialog().Members().siteCount == 3; }, 5000));
  EXPECT_EQ(Dialog().CurrentNTrode(), 1);
}

// The keypad's plus and minus show the next and the previous n-trode, from the dialog's
// controls; the main keyboard's plus and minus do not.
TEST_F(NTrodeWindowTest, TheKeypadsPlusAndMinusStepThroughTheNTrodes) {
  ASSERT_TRUE(world.Open(1));
  ASSERT_EQ(Dialog().CurrentNTrode(), 1);
  QWidget* clear = Dialog().GetDlgItem(IDC_CLEAR)->GetWidget();
  QWidget* dialog = Dialog().GetWidget();
  const struct {
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int shown;
  } steps[] = {
      {clear, Qt::Key_Plus, Qt::KeypadModifier, 2}, {clear, Qt::Key_Minus, Qt::KeypadModifier, 1},
      {clear, Qt::Key_Plus, Qt::NoModifier, 1},     {dialog, Qt::Key_Plus, Qt::KeypadModifier, 2},
      {dialog, Qt::Key_Minus, Qt::NoModifier, 2},   {dialog, Qt::Key_Minus, Qt::KeypadModifier, 1},
  };
  for (const auto& step : steps) {
    QTest::keyClick(step.target, step.key, step.modifiers);
    EXPECT_TRUE(PumpUntil([&] { return Dialog().CurrentNTrode() == step.shown; }, 5000))
        << step.key << " " << step.modifiers << " shows " << Dialog().CurrentNTrode();
  }
}

// File > Exit closes the window as its close box does.
TEST_F(NTrodeWindowTest, FileExitClosesTheWindow) {
  ASSERT_TRUE(world.Open(1));
  ASSERT_TRUE(Dialog().GetMenu());
  EXPECT_TRUE(Dialog().GetMenu()->Choose(kAppExitCommand));
  EXPECT_TRUE(PumpUntil([&] { return !Dialog().IsWindowVisible(); }));
}
}  // namespace
}  // namespace ntrode::testing
