// The oscilloscope's window on a small test instrument under Xvfb: start-up defaults,
// the names of instance 2, live samples drawn, the paused history after 100 s of data,
// a 1 kHz sine's spectrum peaking at its column, and screenshots of both modes.

#include "Oscilloscope/controls/ControlMessages.h"
#include "Oscilloscope/tests/ScopeWorld.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace scope::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

int16_t Sine(int i, double hertz, double amplitude, int rate = 30000) {
  return int16_t(std::lround(amplitude * std::sin(2.0 * kPi * hertz * i / rate)));
}

// Hands `count` samples of one waveform to the view through one reused packet.
void FeedFast(ScopeWorld& world, int count, const std::function<int16_t(int)>& sample, int first = 0) {
  Packet p = ScopeWorld::FrontEndPacket(0);
  for (int i = 0; i < count; ++i) {
    p[4] = uint16_t(sample(first + i));
    world.View().ProcessPktGroup(instlib::testing::Header(p));
  }
}

TEST(OscilloscopeWindow, StartsWithTraceOneOnTheFirstFrontEndInTimeMode) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  EXPECT_EQ(world.frame->GetWindowText(), "Oscilloscope");
  // Front ends first, then the analog input.
  CComboBox& combo = view.ChannelCombo(0);
  ASSERT_EQ(combo.GetCount(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(combo.GetItemData(i), DWORD_PTR(i + 1));
  EXPECT_EQ(combo.GetItemData(4), DWORD_PTR(world.analogIn));
  const auto& t1 = view.TraceState(0);
  const auto& t2 = view.TraceState(1);
  EXPECT_TRUE(t1.shown);
  EXPECT_EQ(t1.channel, 1u);
  EXPECT_EQ(t1.group, 5u);
  EXPECT_EQ(t1.position, 0u);
  EXPECT_EQ(t1.instrument, 1u);
  EXPECT_FALSE(t2.shown);
  EXPECT_EQ(t2.channel, 2u);
  EXPECT_NEAR(t1.digitalPerUnit, 32764.0f / 8191.0f, 1e-4);
  EXPECT_FALSE(view.FrequencyMode());
  EXPECT_EQ(view.IsDlgButtonChecked(IDC_TIME), BST_CHECKED);
  EXPECT_FLOAT_EQ(view.MsPerDivision(), 1000.0f);
  // 1000 ms over one division's pixels, 30 ticks per millisecond.
  EXPECT_FLOAT_EQ(view.TicksPerPixel(), 1000.0f / float(world.Display().MajorX()) * 30.0f);
  EXPECT_EQ((world.Display().Width() - 1) % 50, 0);
  EXPECT_EQ(view.Groups().groupRate[5], 30000u);
  EXPECT_EQ(view.Groups().groupRate[2], 1000u);
  EXPECT_EQ(world.frame->StateText(), "Online");
  EXPECT_EQ(world.frame->PlayText(), "Play");
  EXPECT_EQ(world.frame->ToolBar().CommandToIndex(ID_PAUSE), 2);
  EXPECT_EQ(world.frame->WorkspaceNumber(), 1u);
  // The colour table's entries 9 and 12.
  EXPECT_NE(t1.color, t2.color);
  EXPECT_EQ(world.Display().Trace(0).m_crColor, t1.color);

  // The analog input's range reads in mV, its digital units per unit in floating point.
  combo.SetCurSel(4);
  view.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHANNEL1, CBN_SELCHANGE), 0);
  EXPECT_EQ(view.TraceState(0).channel, world.analogIn);
  EXPECT_EQ(view.TraceState(0).group, 2u);
  EXPECT_NEAR(view.TraceState(0).digitalPerUnit, 32764.0f / 5000.0f, 1e-4);
  EXPECT_EQ(world.Display().Trace(0).m_crColor, view.TraceState(0).color);
}

// A channel with neither a continuous group nor a raw stream switches its trace off; its
// entry in the channel lists says why, until a sampling report gives it a group.
TEST(OscilloscopeWindow, AChannelWithoutContinuousDataIsMarkedInTheChannelLists) {
  ScopeWorld world;
  world.instrument.Chan(1).smpgroup = 0;
  world.Group(5, 1, {2, 3, 4});
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  const auto entryText = [&](int trace, int row) {
    CString text;
    view.ChannelCombo(trace).GetLBText(row, text);
    return std::string(text);
  };
  EXPECT_FALSE(view.TraceState(0).shown);
  EXPECT_EQ(view.ChannelCombo(0).GetCurSel(), 0);
  for (int trace = 0; trace < 2; ++trace) {
    EXPECT_EQ(entryText(trace, 0), "elec001 (not sampled)");
    EXPECT_EQ(entryText(trace, 1), "elec002");
    EXPECT_EQ(entryText(trace, 4), "ainp1");
  }
  // The closed box shows the whole entry, mark and all (the screenshot checks every text).
  ScopeWorld::Save(world.Screenshot(), "oscilloscope-no-continuous.png");

  // The channel gets its group: the mark goes.
  world.instrument.Chan(1).smpgroup = 5;
  world.Group(5, 1, {1, 2, 3, 4});
  qzPKT_CHANINFO report = world.instrument.Chan(1);
  report.header.chid = qzCHID_CONFIG;
  report.header.type = qzTYPE_CHANINFO_SAMPLING_REPORT;
  report.header.dlen = uint16_t((sizeof report - sizeof(qzPKT_HEADER)) / 4);
  report.header.instrument = 0;
  report.chan = 1;
  view.ProcessPktChanInfo(&report.header);
  EXPECT_TRUE(view.TraceState(0).shown);
  EXPECT_TRUE(platform::ui::testing::PumpUntil([&] { return entryText(0, 0) == "elec001"; }));
  EXPECT_EQ(entryText(1, 0), "elec001");
  EXPECT_EQ(view.ChannelCombo(0).GetCurSel(), 0);
}

TEST(OscilloscopeWindow, ADisplayRangeReportMovesTheRangeSliderOnlyWhenItCameFromElsewhere) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  auto* range = dynamic_cast<oscilloscope::CNonLinearSlider*>(view.GetDlgItem(IDC_RANGE1));
  ASSERT_NE(range, nullptr);
  float value = 0, upper = 0, lower = 0;
  range->GetValues(value, upper, lower);
  EXPECT_FLOAT_EQ(value, 90.0f) << "the channel's display maximum 360 in uV";

  // The operator types 45 uV: the view writes 45 x 32764 / 8191 = 180 and a report of
  // its own write leaves the slider alone.
  range->SetValues(45.0f, upper, lower);
  view.SendMessage(oscilloscope::kNonLinearSliderMessage, IDC_RANGE1 | oscilloscope::kUserChangeFlag,
                   oscilloscope::EncodeSliderValue(45.0f));
  EXPECT_EQ(view.TraceState(0).displayRange, 180);
  qzPKT_CHANINFO report = world.instrument.Chan(1);
  report.header.chid = qzCHID_CONFIG;
  report.header.type = qzTYPE_CHANINFO_DISPLAY_REPORT;
  report.header.dlen = uint16_t((sizeof report - sizeof(qzPKT_HEADER)) / 4);
  report.header.instrument = 0;
  report.chan = 1;
  report.smpdispmax = 180;
  view.ProcessPktChanInfo(&report.header);
  range->GetValues(value, upper, lower);
  EXPECT_FLOAT_EQ(value, 45.0f);
  // A change made elsewhere moves it.
  report.smpdispmax = 1200;
  view.ProcessPktChanInfo(&report.header);
  range->GetValues(value, upper, lower);
  EXPECT_FLOAT_EQ(value, 300.0f);
}

TEST(OscilloscopeWindow, AWorkspaceArgumentPlacesTheWindowWhenItsEntryIsValid) {
  ScopeWorld world;
  const auto& tree = platform::RegistryTree::CurrentUser();
  const char* key = "Software\\Veltrane\\GlobalSettings\\Workspace\\Workspace03";
  for (const auto& [name, value] : {std::pair{"Left", 40}, {"Top", 50}, {"Bottom", 850}})
    tree.SetDword(key, name, uint32_t(value));
  for (const uint32_t valid : {1u, 0u}) {
    tree.SetDword(key, "Valid", valid);
    tree.SetDword(key, "Right", valid ? 1140 : 940);
    CMainFrame frame(0, {"Oscilloscope", "--workspace=3"});
    ASSERT_TRUE(frame.CreateFrame());
    CRect place;
    frame.GetWindowRect(&place);
    if (valid) {
      EXPECT_EQ(place.Width(), 1100);
      EXPECT_EQ(place.Height(), 800);
    } else {
      EXPECT_NE(place.Width(), 900) << "the window's own place applies";
    }
    frame.DestroyWindow();
  }
}

TEST(OscilloscopeWindow, MovingTheWindowKeepsItsWorkspaceEntryInStep) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  CRect place;
  world.frame->GetWindowRect(&place);
  world.frame->SetWindowPos(nullptr, place.left + 37, place.top + 21, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CRect moved;
  world.frame->GetWindowRect(&moved);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_NE(qzGetWorkspaceWindow(qzGetStatusBuffer(0), world.frame->WorkspaceNumber(), nullptr, nullptr, &left, &top,
                                 &right, &bottom),
            0u);
  EXPECT_EQ(CRect(left, top, right, bottom), moved);
  EXPECT_EQ(moved.Width(), place.Width()) << "a move, not a resize";
}

TEST(OscilloscopeWindow, InstanceTwoNamesItsWindowAndKeepsItsPlaceInItsOwnSection) {
  ScopeWorld world(2);
  ASSERT_TRUE(world.Open());
  EXPECT_EQ(world.frame->GetWindowText(), "Oscilloscope\\Instance2");
  CString mutex;
  world.app.GetAppMutexName(mutex);
  EXPECT_EQ(mutex, "qzOscilloscopeAppMutex2");
  world.frame->SendMessage(WM_CLOSE);
  world.frame->DestroyWindow();
  EXPECT_TRUE(platform::RegistryTree::CurrentUser()
                  .QueryDword("Software\\Veltrane\\Oscilloscope\\Window\\Instance2", "Show")
                  .has_value());
}

TEST(OscilloscopeWindow, LiveSamplesAreDrawnInTheTracesColour) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  // The first second after a resize is dropped; then two seconds of a 2 Hz sine.
  FeedFast(world, 30000 + 60000, [](int i) { return Sine(i, 2.0, 300.0); });
  const QImage frame = world.Frame();
  ASSERT_FALSE(frame.isNull());
  const std::vector<int> counts = ColumnCounts(frame, world.View().TraceState(0).color);
  const int columns = int(std::count_if(counts.begin(), counts.end(), [](int c) { return c > 0; }));
  // Two of ten seconds: about a fifth of the screen.
  EXPECT_GT(columns, frame.width() / 6);
  EXPECT_LT(columns, frame.width() / 3);
}

TEST(OscilloscopeWindow, PauseBrowsesAHundredSecondsOfHistory) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  FeedFast(world, 30000, [](int) { return int16_t(0); });
  // 100 s of a slow square wave: +200 in even seconds, -200 in odd ones.
  FeedFast(world, 3000000, [](int i) { return int16_t((i / 30000) % 2 ? -200 : 200); });
  const int64_t h = view.Engine().Acquisition().HistoryTicks();
  ASSERT_GE(h, 3000000);

  world.Command(ID_PAUSE);
  EXPECT_TRUE(view.HistoryShown());
  EXPECT_EQ(world.frame->StateText(), "History");
  EXPECT_EQ(world.frame->PlayText(), "Pause");
  EXPECT_EQ(world.frame->ToolBar().CommandToIndex(ID_PLAY), 2);
  EXPECT_FALSE(view.GetDlgItem(IDC_TIME)->IsWindowEnabled());
  ASSERT_TRUE(view.HistorySlider().IsWindowVisible());
  const int columns = (world.Display().Width() / 10) * 10;
  const float t = view.TicksPerPixel();
  const int screen = int(float(columns) * t);
  EXPECT_EQ(screen, 300000) << "ten divisions of 1000 ms";
  const int total = int(float(h) / t);
  // The thumb is the screen's share of the track: a tenth of the hundred seconds.
  CRect bar;
  view.HistorySlider().GetClientRect(&bar);
  const int track = bar.Width() - 2 * bar.Height();
  ASSERT_GT(track, 100);
  EXPECT_NEAR(view.HistorySlider().Thumb().Width(), track * columns / total, 1);
  // The newest screen first: its right edge is the newest sample.
  EXPECT_EQ(view.HistoryOffset(), 0);
  QImage frame = world.Frame();
  std::vector<int> counts = ColumnCounts(frame, view.TraceState(0).color);
  EXPECT_GT(std::count_if(counts.begin(), counts.end(), [](int c) { return c > 0; }), columns * 9 / 10);

  // The left end of the slider: 9 screens back, limited to the oldest whole screen.
  view.SendMessage(oscilloscope::kHistorySliderMessage, 1, total - columns);
  EXPECT_EQ(view.HistoryOffset(), h - screen - 1);
  frame = world.Frame();
  counts = ColumnCounts(frame, view.TraceState(0).color);
  EXPECT_GT(std::count_if(counts.begin(), counts.end(), [](int c) { return c > 0; }), columns * 9 / 10);

  // Play: the next packet empties the histories.
  world.Command(ID_PLAY);
  EXPECT_FALSE(view.HistoryShown());
  EXPECT_EQ(world.frame->StateText(), "Online");
  FeedFast(world, 1, [](int) { return int16_t(0); });
  EXPECT_LE(view.Engine().Acquisition().History(0).Count(), 1);
}

TEST(OscilloscopeWindow, PauseWithLessThanAScreenFillsTheRightPart) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  FeedFast(world, 30000 + 150000, [](int i) { return Sine(i, 1.0, 200.0); });
  world.Command(ID_PAUSE);
  EXPECT_FALSE(view.HistorySlider().IsWindowVisible()) << "nothing to scroll";
  const QImage frame = world.Frame();
  const std::vector<int> counts = ColumnCounts(frame, view.TraceState(0).color);
  const int w = frame.width();
  // Five of ten seconds: the right half.
  EXPECT_EQ(std::count_if(counts.begin(), counts.begin() + w * 2 / 5, [](int c) { return c > 0; }), 0);
  EXPECT_GT(std::count_if(counts.begin() + w / 2 + 2, counts.end(), [](int c) { return c > 0; }), w * 2 / 5);
}

// The paused view spreads a screen's samples over every column whatever their number per
// column: a fraction above one (1.5 front-end samples) or below it (half an analog-input
// sample). The newest fifth of the data is high, the rest low: the high part must be the
// right-most fifth of the screen, up to its right edge.
TEST(OscilloscopeWindow, PausedHistorySpreadsTheScreenOverTheWholeWidth) {
  struct Case {
    const char* name;
    bool analogIn;
    float ticksPerColumn;
  } cases[] = {
      {"1.5 samples a column", false, 1.5f},
      {"half a sample a column", true, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopeWorld world;
    ASSERT_TRUE(world.Open());
    COscilloscopeView& view = world.View();
    const int columns = (world.Display().Width() / 10) * 10;
    const int pixelsPerDivision = (world.Display().Width() - 1) / 10;
    uint16_t type = 5;
    int holdoff = 30000, ticksPerSample = 1;
    if (c.analogIn) {
      view.ChannelCombo(0).SetCurSel(4);
      view.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHANNEL1, CBN_SELCHANGE), 0);
      ASSERT_EQ(view.TraceState(0).group, 2u);
      // The range slider reports the analog input's range by a posted message.
      ASSERT_TRUE(platform::ui::testing::PumpUntil(
          [&] { return world.Display().Trace(0).m_fDigitalPerUnit == view.TraceState(0).digitalPerUnit; }));
      type = 2;
      holdoff = 1000;
      ticksPerSample = 30;
    }
    view.SetMsPerDivision(c.ticksPerColumn / 30.0f * float(pixelsPerDivision));
    const int perScreen = int(float(columns) * c.ticksPerColumn) / ticksPerSample;
    // 50 pixels above and below the zero line.
    const float pixelsPerDigital = std::fabs(world.Display().Trace(0).m_fPixelsPerDigital);
    ASSERT_GT(pixelsPerDigital, 0.0f);
    const int16_t amplitude = int16_t(std::clamp(50.0f / pixelsPerDigital, 1.0f, 30000.0f));
    Packet p = instlib::testing::MakePacket(0, type, 1, {0});
    const int stored = 3 * perScreen;
    for (int i = 0; i < holdoff + stored; ++i) {
      const bool high = i >= holdoff + stored - perScreen / 5;
      p[4] = uint16_t(int16_t(high ? amplitude : -amplitude));
      view.ProcessPktGroup(instlib::testing::Header(p));
    }
    ASSERT_FLOAT_EQ(view.TicksPerPixel(), c.ticksPerColumn);
    // The render thread has taken all the live drawing when the pause comes, as it may on a
    // loaded machine: the paused history is queued only when the history slider's report
    // of its place arrives, after the queues were found empty.
    ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return world.Display().Queues().Empty(); }));
    world.Command(ID_PAUSE);
    ASSERT_TRUE(view.HistoryShown());
    const QImage frame = world.Frame();
    const std::vector<int> tops = ColumnTops(frame, view.TraceState(0).color);
    const int zeroRow = frame.height() - 1 - world.Display().Trace(0).m_nOrigin;
    std::vector<int> high;
    for (int x = 0; x < frame.width(); ++x)
      if (tops[size_t(x)] < zeroRow - 5) high.push_back(x);
    if (high.empty()) {
      ADD_FAILURE() << "the newest fifth is not drawn";
      continue;
    }
    const int newestFifth = columns * 4 / 5;
    EXPECT_GE(high.front(), newestFifth - 10) << "nothing high left of the newest fifth";
    EXPECT_LE(high.front(), newestFifth + 10);
    EXPECT_GE(int(high.size()), columns / 5 - 10);
    // A level line's last pixel is left out: the right edge within one pixel.
    EXPECT_GE(high.back(), columns - 2) << "the newest sample at the right edge";
    EXPECT_LT(tops[10], frame.height()) << "the oldest part drawn at the left edge";
  }
}

// The operator's zero line keeps its share of the height when the window changes size.
TEST(OscilloscopeWindow, AResizeKeepsTheZeroLinesWhereTheOperatorPutThem) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  auto* slider = dynamic_cast<CScopeSlider*>(view.GetDlgItem(IDC_SCOPE_SLIDER));
  ASSERT_NE(slider, nullptr);
  const int height = world.Display().Height();
  ASSERT_EQ(height, 601);
  // Marker 1 dragged to a fifth of the height from the bottom.
  slider->SetMarker1Pos(120);
  view.SendMessage(CScopeSlider::kMarkerMessage, 1, 120);
  ASSERT_EQ(world.Display().Trace(0).m_nOrigin, 120);

  world.frame->MoveWindow(0, 0, 1200, 610);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return world.Display().Height() != height; }));
  const int shrunk = world.Display().Height();
  ASSERT_LT(shrunk, height);
  // The slider reports its markers by posted messages.
  const int expected = 120 * (shrunk - 1) / (height - 1);
  platform::ui::testing::PumpUntil([&] { return std::abs(world.Display().Trace(0).m_nOrigin - expected) <= 3; }, 5000);
  EXPECT_NEAR(world.Display().Trace(0).m_nOrigin, expected, 3);
}

// The delay between the traces may be typed up to five divisions either way.
TEST(OscilloscopeWindow, ATypedTraceDelayIsKeptWithinFiveDivisions) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  world.ShowTraceTwo();
  ASSERT_TRUE(view.TraceState(1).shown);
  view.SetMsPerDivision(10.0f);
  struct Row {
    const char* typed;
    float delay;
    const char* shown;
  } rows[] = {{"250", 50.0f, "50.0"}, {"-250", -50.0f, "-50.0"}, {"20", 20.0f, "20"}};
  CWnd* edit = view.GetDlgItem(IDC_TRACE_DELAY);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    edit->SetWindowText(row.typed);
    edit->SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(edit->GetWindowText(), row.shown);
    EXPECT_FLOAT_EQ(view.Engine().Acquisition().TraceDelay(), row.delay);
  }
}

// Dragging the trigger-delay marker sets the trigger delay and writes it into its edit.
TEST(OscilloscopeWindow, DraggingTheDelayMarkerSetsTheTriggerDelay) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  world.Click(IDC_MODE_AUTO);
  auto* slider = dynamic_cast<oscilloscope::CDelaySlider*>(view.GetDlgItem(IDC_DELAY_SLIDER));
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(slider->IsWindowVisible());
  ASSERT_FLOAT_EQ(view.Engine().TriggerDelay(), -5000.0f);
  CRect client;
  slider->GetClientRect(&client);
  // Once shown and sized, the marker reads on the time base again: -5000 ms is the middle
  // of ten divisions of 1000 ms.
  EXPECT_TRUE(
      platform::ui::testing::PumpUntil([&] { return std::abs(slider->MarkerX() - client.Width() / 2) <= 2; }, 5000))
      << slider->MarkerX() << " of " << client.Width();
  const QPoint from(slider->MarkerX(), client.Height() / 2);
  const QPoint to = from + QPoint(60, 0);
  QWidget* widget = slider->GetWidget();
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  const float dragged = float(slider->GetDelay());
  ASSERT_LT(dragged, -5000.0f) << "further right is further before the trigger";
  platform::ui::testing::PumpUntil([&] { return view.Engine().TriggerDelay() != -5000.0f; }, 5000);
  EXPECT_FLOAT_EQ(view.Engine().TriggerDelay(), dragged);
  CString text;
  text.Format("%4.1f", double(dragged));
  EXPECT_EQ(view.GetDlgItem(IDC_TRIGGER_DELAY)->GetWindowText(), text);
}

// The trigger marker stays on the trigger line when the level is typed or the range of
// the trigger trace changes.
TEST(OscilloscopeWindow, TheTriggerMarkerFollowsATypedLevelAndARangeChange) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  world.Click(IDC_MODE_AUTO);
  auto* slider = dynamic_cast<CScopeSlider*>(view.GetDlgItem(IDC_SCOPE_SLIDER));
  ASSERT_NE(slider, nullptr);
  const scope::CChannelDispData& trace = world.Display().Trace(0);
  auto markerOnLine = [&] { return slider->m_nMarker3Row == slider->m_nRangeMax - trace.m_nLevelY; };
  ASSERT_TRUE(markerOnLine()) << "marker row " << slider->m_nMarker3Row << ", line " << trace.m_nLevelY;

  CWnd* level = view.GetDlgItem(IDC_TRIGGER_LEVEL);
  level->SetWindowText("200");
  level->SendMessage(WM_KILLFOCUS, 0, 0);
  ASSERT_EQ(trace.m_nLevel, 200);
  EXPECT_TRUE(markerOnLine()) << "typed level: marker row " << slider->m_nMarker3Row << ", line " << trace.m_nLevelY;

  view.SendMessage(oscilloscope::kNonLinearSliderMessage, IDC_RANGE1, oscilloscope::EncodeSliderValue(45.0f));
  EXPECT_TRUE(markerOnLine()) << "new range: marker row " << slider->m_nMarker3Row << ", line " << trace.m_nLevelY;
  EXPECT_EQ(level->GetWindowText(), "200");
}

// The trigger line's tick: a row of the first division drawn whole in the colour.
bool HasTriggerTick(const QImage& frame, int division, COLORREF colour) {
  const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  for (int y = 0; y < frame.height(); ++y) {
    int run = 0;
    for (int x = 0; x <= division && x < frame.width(); ++x) run += (frame.pixel(x, y) | 0xFF000000u) == wanted;
    if (run >= division) return true;
  }
  return false;
}

// Frequency mode shows spectra: whatever the trigger mode, the display's trigger line is
// hidden (the flag too), and a step ends its sweep.
TEST(OscilloscopeWindow, FrequencyModeHidesTheTriggerLineInEveryTriggerMode) {
  struct Case {
    const char* name;
    int button;
    bool tickInTimeMode;
  } cases[] = {{"Off", IDC_MODE_OFF, false},
               {"Auto", IDC_MODE_AUTO, true},
               {"Normal", IDC_MODE_NORMAL, true},
               {"Single", IDC_MODE_SINGLE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopeWorld world;
    ASSERT_TRUE(world.Open());
    world.Click(c.button);
    const COLORREF colour = world.View().TraceState(0).color;
    const int division = world.Display().MajorX();
    // The picture shows the tick, or loses it, once the render thread has repainted the
    // first division, which on a busy machine can be seconds later.
    const auto tickShows = [&](bool wanted) {
      return platform::ui::testing::PumpUntil([&] { return HasTriggerTick(world.Frame(), division, colour) == wanted; },
                                              60000);
    };
    EXPECT_TRUE(tickShows(c.tickInTimeMode)) << "time mode";
    world.Click(IDC_FREQUENCY);
    ASSERT_TRUE(world.View().FrequencyMode());
    EXPECT_FALSE(world.Display().TriggerLineVisible());
    EXPECT_TRUE(world.Display().EndOfSweepRequested() || world.Display().EndOfSweep());
    EXPECT_TRUE(tickShows(false)) << "frequency mode";
  }
}

// The render thread at its quickest: each command the window queues is drawn and shown
// before the window thread goes on, the order of events that a loaded machine may bring
// about at any moment.
void DrawEachCommandAtOnce(COscilloscopeDisp& display) {
  const auto drawn = [&display] { return display.Queues().Empty() && display.PictureShown(); };
  display.RequestPresent();
  ASSERT_TRUE(platform::ui::testing::PumpUntil(drawn, 60000));
  display.Queues().SetOnQueued([&display, drawn] {
    if (!display.RenderThreadRunning()) return;
    display.RequestPresent();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!drawn() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
}

// The picture follows the trigger mode with no data coming, however quickly the render
// thread takes each command: a mode with a trigger shows the tick, frequency mode hides it.
TEST(OscilloscopeWindow, TheTriggerTickFollowsTheModeWhenEachCommandIsDrawnAtOnce) {
  for (const auto& [name, button] :
       {std::pair{"Auto", IDC_MODE_AUTO}, std::pair{"Normal", IDC_MODE_NORMAL}, std::pair{"Single", IDC_MODE_SINGLE}}) {
    SCOPED_TRACE(name);
    ScopeWorld world;
    ASSERT_TRUE(world.Open());
    DrawEachCommandAtOnce(world.Display());
    const COLORREF colour = world.View().TraceState(0).color;
    const int division = world.Display().MajorX();
    world.Click(button);
    EXPECT_TRUE(HasTriggerTick(world.Frame(), division, colour)) << "time mode";
    world.Click(IDC_FREQUENCY);
    EXPECT_FALSE(HasTriggerTick(world.Frame(), division, colour)) << "frequency mode";
    world.Click(IDC_TIME);
    EXPECT_TRUE(HasTriggerTick(world.Frame(), division, colour)) << "back to time mode";
    world.Click(IDC_MODE_OFF);
    EXPECT_FALSE(HasTriggerTick(world.Frame(), division, colour)) << "trigger off";
  }
}

TEST(OscilloscopeWindow, AOneKilohertzSinePeaksAtItsColumnInFrequencyMode) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  world.Click(IDC_MODE_AUTO);  // a trigger mode on: still no trigger tick on the spectrum
  world.Click(IDC_FREQUENCY);
  ASSERT_TRUE(view.FrequencyMode());
  // 40 dB per division, so the whole spectrum fits the screen.
  auto* range = dynamic_cast<oscilloscope::CNonLinearSlider*>(view.GetDlgItem(IDC_FREQ_RANGE1));
  ASSERT_NE(range, nullptr);
  range->SetValues(40.0f, 40.0f, 0.16f);
  QCoreApplication::processEvents();
  // Pause is refused while spectra are shown.
  world.Command(ID_PAUSE);
  EXPECT_FALSE(view.HistoryShown());
  FeedFast(world, 30000 + 2 * 32768 + 10, [](int i) { return Sine(i, 1000.0, 2000.0); });
  ASSERT_GE(view.SpectraComputed(), 1);
  const auto& spectrum = view.Spectrum(0);
  const int peakBin = int(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
  // Bins cover 0 to 15 kHz: 1 kHz is bin 16384 / 15.
  EXPECT_NEAR(peakBin, 1092, 2);

  const QImage frame = world.Frame();
  ASSERT_FALSE(frame.isNull());
  const std::vector<int> tops = ColumnTops(frame, view.TraceState(0).color);
  const int peakColumn = int(std::min_element(tops.begin(), tops.end()) - tops.begin());
  const int width = world.Display().Width();
  EXPECT_NEAR(peakColumn, 1092 * width / 16384, 2);
  EXPECT_FALSE(HasTriggerTick(frame, world.Display().MajorX(), view.TraceState(0).color));
  ScopeWorld::Save(world.Screenshot(), "oscilloscope-frequency.png");
}

// Ctrl+O and Ctrl+S ask for a configuration file to open or to save, from any control of
// the window; other keys with O or S, Shift held too among them, ask for nothing.
TEST(OscilloscopeWindow, CtrlOAndCtrlSAskForTheConfigurationFile) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  std::vector<bool> asked;  // open (true) or save, one per dialog
  const FileDialogResponder before = SetFileDialogResponder([&](const FileDialogRequest& request) {
    asked.push_back(request.open);
    return std::optional<std::string>();
  });
  QWidget* view = world.View().GetWidget();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<bool> asked;
  } cases[] = {
      {Qt::Key_O, Qt::ControlModifier, {true}},
      {Qt::Key_S, Qt::ControlModifier, {false}},
      {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, {}},
      {Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, {}},
      {Qt::Key_O, Qt::NoModifier, {}},
  };
  for (const auto& c : cases) {
    asked.clear();
    QTest::keyClick(view, c.key, c.modifiers);
    EXPECT_EQ(asked, c.asked) << c.key << " " << c.modifiers;
  }
  SetFileDialogResponder(before);
}

TEST(OscilloscopeWindow, ScreenshotOfBothTracesInTimeMode) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  COscilloscopeView& view = world.View();
  world.ShowTraceTwo();
  ASSERT_TRUE(view.TraceState(1).shown);
  // Trace 1 a 1 Hz sine, trace 2 a 3 Hz one, for six seconds.
  Packet p = ScopeWorld::FrontEndPacket(0);
  for (int i = 0; i < 30000 + 180000; ++i) {
    p[4] = uint32_t(uint16_t(Sine(i, 1.0, 250.0))) | uint32_t(uint16_t(Sine(i, 3.0, 150.0))) << 16;
    view.ProcessPktGroup(instlib::testing::Header(p));
  }
  const QImage frame = world.Frame();
  const std::vector<int> counts = ColumnCounts(frame, view.TraceState(1).color);
  EXPECT_GT(std::count_if(counts.begin(), counts.end(), [](int c) { return c > 0; }), frame.width() / 3);
  ScopeWorld::Save(world.Screenshot(), "oscilloscope-time.png");
}

}  // namespace
}  // namespace scope::testing
