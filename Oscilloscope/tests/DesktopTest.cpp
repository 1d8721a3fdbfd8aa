// Beside the real main program, on a desktop with a window manager: Nexora headless on its
// simulated instrument, and an oscilloscope window in this process on the same live
// instrument, typed into through the X server as the operator types. The simulated
// instrument's continuous data step every 10 ms, so a triggered sweep starts on a step and
// each drawing step of 10 ms ends on the next one.

#include "Oscilloscope/MainFrame.h"
#include "Oscilloscope/OscilloscopeResource.h"
#include "Oscilloscope/controls/ControlMessages.h"
#include "Oscilloscope/display/tests/ScopeDisplayTestHost.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/gl/RenderThreadWindow.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

using platform::ui::testing::Desktop;
using scope::TriggerState;

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

bool WaitFor(const std::function<bool()>& condition, int limitMs = 60000) {
  return platform::ui::testing::WaitFor(condition, limitMs, Pump);
}

// Lets the clock run on with the window's events handled meanwhile.
void PumpFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  WaitFor([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

void Save(const QImage& image, const char* name) {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  image.save(QString(VELTRANE_TEST_DIR "/screenshots/") + name, "PNG");
}

// The rows of one colour in each column of a picture.
std::vector<std::set<int>> ColumnRows(const QImage& picture, COLORREF colour) {
  const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  std::vector<std::set<int>> rows(size_t(picture.width()));
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) | 0xFF000000u) == wanted) rows[size_t(x)].insert(y);
  return rows;
}

// The columns in [from, to) where the trace does not go on from the column before it: no
// pixel of the column lies within a row of one of the column before.
std::vector<int> Breaks(const std::vector<std::set<int>>& rows, int from, int to) {
  std::vector<int> breaks;
  for (int x = std::max(from, 1); x < to && x < int(rows.size()); ++x) {
    const std::set<int>& before = rows[size_t(x - 1)];
    bool touches = false;
    for (int y : rows[size_t(x)]) touches = touches || before.count(y - 1) || before.count(y) || before.count(y + 1);
    if (!touches) breaks.push_back(x);
  }
  return breaks;
}

// The places where the trace does not go on: breaks in neighbouring columns are one place
// (the seam of a sweep caught half drawn over the one before may be two columns wide).
size_t BreakPlaces(const std::vector<int>& breaks) {
  size_t places = 0;
  for (size_t k = 0; k < breaks.size(); ++k) places += k == 0 || breaks[k] != breaks[k - 1] + 1;
  return places;
}

// Counts the focus-out events of the widgets it filters.
struct FocusOutCount : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::FocusOut;
    return false;
  }
};

class ScopeBesideNexora : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();
    nexora = utilities::testing::StartMainProgram();
    ASSERT_TRUE(nexora);
    app.SetArguments({"Oscilloscope"});
    app.InitApp("Oscilloscope");
    RegisterOscilloscopeStrings();
    RegisterOscilloscopeIcon();
  }
  void TearDown() override {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
    frame.reset();
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }

  // Front end 1 into the 30 kS/s group, as its settings dialog would ask.
  static void SampleFrontEndOne() {
    uint32_t filter = 0, group = 0;
    ASSERT_EQ(qzGetAinpSampling(1, &filter, &group), qzRESULT_OK);
    ASSERT_EQ(qzSetAinpSampling(1, filter, 5), qzRESULT_OK);
    ASSERT_TRUE(utilities::testing::WaitFor([] {
      uint32_t f = 0, g = 0, length = 0;
      return qzGetAinpSampling(1, &f, &g) == qzRESULT_OK && g == 5 &&
             qzGetSampleGroupList(1, 5, &length, nullptr) == qzRESULT_OK && length >= 1;
    }));
  }

  // The window shown and framed, its saved settings applied.
  bool Open(int width = 1200, int height = 760) {
    frame = std::make_unique<CMainFrame>(0, std::vector<std::string>{"Oscilloscope"});
    if (!frame->CreateFrame()) return false;
    frame->MoveWindow(0, 0, width, height);
    frame->ShowWindow(SW_SHOW);
    return WaitFor([&] { return View().SettingsLoaded() && desktop.Framed(Window()); });
  }
  platform::ui::testing::XWindow Window() { return frame->GetWidget()->winId(); }
  COscilloscopeView& View() { return *frame->GetView(); }
  scope::COscilloscopeDisp& Display() { return View().Display(); }
  void Click(int id) { View().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  oscilloscope::CNonLinearSlider& Slider(int id) {
    return *dynamic_cast<oscilloscope::CNonLinearSlider*>(View().GetDlgItem(id));
  }
  // A slider's value set as its owner sets it; the view hears of it by a posted message,
  // which has come once the view shows the value.
  void SetSliderValue(int id, float value) {
    float v = 0, upper = 0, lower = 0;
    Slider(id).GetValues(v, upper, lower);
    Slider(id).SetValues(value, std::max(upper, value), std::min(lower, value));
    ASSERT_TRUE(WaitFor([&] {
      return id == IDC_MS_PER_DIV ? View().MsPerDivision() == value : Display().Trace(0).m_fUnitsPerDiv == value;
    })) << "slider "
        << id << " at " << value;
  }
  // A label's text without the blanks that align it.
  std::string Label(int id) {
    std::string text = dynamic_cast<CColorDisplay*>(View().GetDlgItem(id))->m_strText;
    text.erase(0, text.find_first_not_of(' '));
    return text;
  }

  // The window active for the manager and for Qt: keys typed now reach it.
  bool Activate() {
    return desktop.ActivateUntilActive(Window(), 60000, Pump) &&
           WaitFor([&] { return frame->GetWidget()->isActiveWindow(); });
  }
  // Clicks into an edit through the X server, empties it and types the text, then the key;
  // each step waits until the window shows what the one before did (Tab: the focus has gone
  // on, so the edit's value is taken).
  void TypeInto(CWnd& edit, const std::string& text, const std::string& endKey) {
    QWidget* widget = edit.GetWidget();
    ASSERT_TRUE(Activate());
    // The click lands on the edit once Qt knows where the manager put the window.
    ASSERT_TRUE(WaitFor([&] {
      const platform::ui::testing::ScreenRect client = desktop.ClientRect(Window());
      return frame->GetWidget()->mapToGlobal(QPoint(0, 0)) == QPoint(client.left, client.top);
    })) << "the window's place";
    ASSERT_TRUE(platform::ui::testing::AskUntil(
        [&] {
          const QPoint centre = widget->mapToGlobal(widget->rect().center());
          desktop.Click(centre.x(), centre.y());
        },
        [&] { return widget->hasFocus(); }, 60000, Pump))
        << "the edit takes the focus";
    // A value the window shows again while the keys come, or a key a loaded desktop takes in
    // late, leaves other text: the edit is emptied and typed into again until it holds the text.
    ASSERT_TRUE(platform::ui::testing::AskUntil(
        [&] {
          desktop.TypeKey("End");
          for (size_t i = edit.GetWindowText().size(); i > 0; --i) desktop.TypeKey("BackSpace");
          desktop.TypeText(text);
        },
        [&] { return edit.GetWindowText() == text; }, 60000, Pump))
        << "typed: " << edit.GetWindowText();
    if (endKey.empty()) return;
    // The edit's focus going, however briefly it stays away, is seen by the events it gets.
    FocusOutCount focusOuts;
    widget->installEventFilter(&focusOuts);
    desktop.TypeKey(endKey);
    if (endKey == "Tab") {
      EXPECT_TRUE(WaitFor([&] { return focusOuts.count > 0; }))
          << "Tab moves the focus on; the focus is on "
          << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
          << ", the X focus on " << desktop.FocusWindow() << " (this window: " << Window() << ")";
    }
    widget->removeEventFilter(&focusOuts);
  }

  // The display's picture as the render thread has drawn it so far.
  QImage Picture() {
    return Display().RenderWindow()->GrabFrame([&] { Display().RequestPresent(); });
  }
  // The whole window with the display's picture in its place.
  QImage Screenshot() {
    QImage picture = frame->GetWidget()->grab().toImage();
    QWidget* display = Display().GetWidget();
    QPainter painter(&picture);
    painter.drawImage(display->mapTo(frame->GetWidget(), QPoint(0, 0)), Picture());
    return picture;
  }

  platform::testing::TestEnvironment env;
  Desktop desktop;
  std::unique_ptr<platform::ChildProcess> nexora;
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
};

// A trigger level typed beyond what any channel reaches is held at the level a settings
// file may give, never wrapped round to a small one.
TEST_F(ScopeBesideNexora, ATypedTriggerLevelIsHeldAtItsLimit) {
  SampleFrontEndOne();
  ASSERT_TRUE(Open());
  COscilloscopeView& view = View();
  Click(IDC_MODE_NORMAL);
  CWnd& level = *view.GetDlgItem(IDC_TRIGGER_LEVEL);
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"4294967316", "1000000"}, {"99999999999", "1000000"}, {"-4294967316", "-1000000"}, {"20", "20"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto(level, c.typed, "Tab");
    EXPECT_TRUE(WaitFor([&] { return level.GetWindowText() == c.shown; })) << level.GetWindowText();
    EXPECT_EQ(Display().Trace(0).m_nLevel, std::atoi(c.shown));
  }
}

// The trigger point keeps its place on the screen when ms/div changes, and the Trigger
// Delay edit says where it now is.
TEST_F(ScopeBesideNexora, TheTriggerDelayEditFollowsTheTimeBase) {
  SampleFrontEndOne();
  ASSERT_TRUE(Open());
  COscilloscopeView& view = View();
  Click(IDC_MODE_NORMAL);
  SetSliderValue(IDC_MS_PER_DIV, 10.0f);
  ASSERT_FLOAT_EQ(view.MsPerDivision(), 10.0f);
  CWnd& delay = *view.GetDlgItem(IDC_TRIGGER_DELAY);
  TypeInto(delay, "-50", "Tab");
  ASSERT_TRUE(WaitFor([&] { return view.Engine().TriggerDelay() == -50.0f; })) << view.Engine().TriggerDelay();
  SetSliderValue(IDC_MS_PER_DIV, 20.0f);
  ASSERT_FLOAT_EQ(view.MsPerDivision(), 20.0f);
  EXPECT_TRUE(WaitFor([&] { return view.Engine().TriggerDelay() == -100.0f; })) << view.Engine().TriggerDelay();
  EXPECT_TRUE(WaitFor([&] { return delay.GetWindowText() == "-100.0"; })) << delay.GetWindowText();
  // The marker on the delay slider sits at the same place: the middle of the screen.
  auto* slider = dynamic_cast<oscilloscope::CDelaySlider*>(view.GetDlgItem(IDC_DELAY_SLIDER));
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(WaitFor([&] { return slider->GetDelay() == -100.0; }, 10000)) << slider->GetDelay();
}

// A triggered sweep of many drawing steps (20 ms/div: twenty steps of 10 ms) is drawn as
// one line: each step goes on from where the one before it ended, also where the signal
// steps at the boundary between them.
TEST_F(ScopeBesideNexora, ATriggeredSweepOfManyStepsIsDrawnWhole) {
  SampleFrontEndOne();
  ASSERT_TRUE(Open());
  COscilloscopeView& view = View();
  SetSliderValue(IDC_RANGE1, 50.0f);
  SetSliderValue(IDC_MS_PER_DIV, 20.0f);
  Click(IDC_MODE_NORMAL);
  TypeInto(*view.GetDlgItem(IDC_TRIGGER_LEVEL), "20", "Tab");
  TypeInto(*view.GetDlgItem(IDC_TRIGGER_DELAY), "-100", "Tab");
  ASSERT_TRUE(WaitFor([&] { return Display().Trace(0).m_nLevel == 20; })) << Display().Trace(0).m_nLevel;
  ASSERT_TRUE(WaitFor([&] { return view.Engine().TriggerDelay() == -100.0f; })) << view.Engine().TriggerDelay();
  // Half a division a step: twenty steps a sweep (once a packet has brought the time base in).
  ASSERT_TRUE(WaitFor([&] { return Display().PointsPerStep() == Display().MajorX() / 2; }))
      << Display().PointsPerStep() << " points a step";
  const COLORREF colour = view.TraceState(0).color;
  const int firstDivision = Display().MajorX() + 1;  // where the trigger line is drawn too

  // Normal: sweeps come one after another; the picture may be caught with a sweep half
  // drawn over the one before, which is one place where the line does not go on.
  PumpFor(3000);
  QImage picture = Picture();
  Save(Screenshot(), "oscilloscope-normal-20ms.png");
  std::vector<int> breaks = Breaks(ColumnRows(picture, colour), firstDivision, Display().Width());
  EXPECT_LE(BreakPlaces(breaks), 1u) << "the trace breaks at " << ::testing::PrintToString(breaks);

  // Single: one sweep, held.
  Click(IDC_MODE_SINGLE);
  ASSERT_TRUE(WaitFor([&] { return view.Engine().State() == TriggerState::Held; }));
  picture = scope::testing::SettledFrame(Display(), Display().GetWidget()->size());
  Save(Screenshot(), "oscilloscope-single-20ms.png");
  const std::vector<std::set<int>> rows = ColumnRows(picture, colour);
  breaks = Breaks(rows, firstDivision, Display().Width());
  EXPECT_TRUE(breaks.empty()) << "the trace breaks at " << ::testing::PrintToString(breaks);
  const int drawn = int(std::count_if(rows.begin(), rows.end(), [](const std::set<int>& r) { return !r.empty(); }));
  EXPECT_GE(drawn, Display().Width() - 2) << "the sweep spans the screen";
}

// The upper and lower frequency of the spectrum are typed into their edits: digits,
// Backspace and Return reach them, and Return sets the frequency window.
TEST_F(ScopeBesideNexora, TheFrequencyEditsTakeDigitsBackspaceAndReturn) {
  SampleFrontEndOne();
  ASSERT_TRUE(Open());
  COscilloscopeView& view = View();
  Click(IDC_FREQUENCY);
  ASSERT_TRUE(view.FrequencyMode());
  CWnd& strip = *view.GetDlgItem(IDC_FREQ_SLIDER);
  ASSERT_TRUE(strip.IsWindowVisible());
  CWnd* upper = strip.GetDlgItem(oscilloscope::CFreqSlider::IDC_UPPER_EDIT);
  CWnd* lower = strip.GetDlgItem(oscilloscope::CFreqSlider::IDC_LOWER_EDIT);
  ASSERT_TRUE(upper && lower);

  TypeInto(*upper, "50009", "");
  EXPECT_EQ(upper->GetWindowText(), "50009") << "digits";
  desktop.TypeKey("BackSpace");
  EXPECT_TRUE(WaitFor([&] { return upper->GetWindowText() == "5000"; }, 10000)) << "Backspace";
  desktop.TypeKey("Return");
  EXPECT_TRUE(WaitFor([&] { return view.FreqMax() == 5000u; }, 10000)) << "Return: " << view.FreqMax();

  TypeInto(*lower, "1200", "Return");
  EXPECT_TRUE(WaitFor([&] { return view.FreqMin() == 1200u; }, 10000)) << view.FreqMin();
  EXPECT_EQ(view.FreqMax(), 5000u);
  Save(Screenshot(), "oscilloscope-frequency-typed.png");
}

// While Normal waits for a crossing, the sweep it drew stays until the time base changes;
// then it goes, so no label ever tells another time base than the one it was drawn on.
TEST_F(ScopeBesideNexora, AHeldSweepIsNotRelabelledByANewTimeBase) {
  SampleFrontEndOne();
  ASSERT_TRUE(Open());
  COscilloscopeView& view = View();
  SetSliderValue(IDC_RANGE1, 50.0f);
  SetSliderValue(IDC_MS_PER_DIV, 5.0f);
  Click(IDC_MODE_NORMAL);
  TypeInto(*view.GetDlgItem(IDC_TRIGGER_LEVEL), "20", "Tab");
  const COLORREF colour = view.TraceState(0).color;
  const int firstDivision = Display().MajorX() + 1;
  const auto traceColumns = [&] {
    const std::vector<std::set<int>> rows = ColumnRows(Picture(), colour);
    return std::count_if(rows.begin() + firstDivision, rows.end(), [](const std::set<int>& r) { return !r.empty(); });
  };
  ASSERT_TRUE(WaitFor([&] { return traceColumns() > Display().Width() / 2; })) << "a sweep is drawn";
  // No crossing any more: Normal waits with the last sweep on the screen.
  TypeInto(*view.GetDlgItem(IDC_TRIGGER_LEVEL), "1000000", "Tab");
  ASSERT_TRUE(WaitFor([&] { return Display().Trace(0).m_nLevel == 1000000; }));
  ASSERT_TRUE(WaitFor([&] { return view.Engine().State() == TriggerState::Armed; }));
  PumpFor(500);
  ASSERT_GT(traceColumns(), Display().Width() / 2) << "the last sweep stays while nothing triggers";
  EXPECT_EQ(Label(IDC_HLABEL5), "50");

  SetSliderValue(IDC_MS_PER_DIV, 1000.0f);
  ASSERT_TRUE(WaitFor([&] { return Label(IDC_HLABEL5) == "10000"; })) << Label(IDC_HLABEL5);
  EXPECT_TRUE(WaitFor([&] { return traceColumns() == 0; }))
      << "the sweep drawn at 5 ms/div is still shown under 0 to 10000 ms";
  EXPECT_EQ(view.Engine().State(), TriggerState::Armed);
  Save(Screenshot(), "oscilloscope-normal-waiting.png");
}

// With no trace drawn (front end 1 carries no continuous data), a resize keeps trace 1's
// zero line in the middle: its labels read the same above and below it.
TEST_F(ScopeBesideNexora, TheVoltageLabelsStayCentredAfterAResizeWithNoTraceDrawn) {
  ASSERT_TRUE(Open());
  COscilloscopeView& view = View();
  ASSERT_FALSE(view.TraceState(0).shown) << "front end 1 is not sampled continuously";
  const auto centred = [&] {
    const int top = std::atoi(Label(IDC_T1_LABEL0).c_str()), bottom = std::atoi(Label(IDC_T1_LABEL5).c_str());
    return top > 0 && std::abs(top + bottom) <= top / 50;
  };
  EXPECT_TRUE(centred()) << Label(IDC_T1_LABEL0) << " ... " << Label(IDC_T1_LABEL5);
  const int height = Display().Height();
  const int smallest = frame->GetWidget()->minimumHeight() + desktop.Extents(Window()).top;
  // The user drags the window's edge: smaller, then larger.
  for (const int outerHeight : {smallest + 20, smallest + 250}) {
    const platform::ui::testing::ScreenRect outer = desktop.OuterRect(Window());
    ASSERT_TRUE(desktop.MoveOuterUntilThere(Window(), {outer.left, outer.top, outer.width, outerHeight}, 60000, Pump))
        << "the window is at " << platform::ui::testing::ToString(desktop.OuterRect(Window()));
    ASSERT_TRUE(WaitFor([&] { return Display().Height() != height; }));
    EXPECT_TRUE(WaitFor(centred, 10000)) << outerHeight << ": " << Label(IDC_T1_LABEL0) << " ... "
                                         << Label(IDC_T1_LABEL5);
  }
  Save(Screenshot(), "oscilloscope-resized-no-trace.png");
}

// The paused history's time axis ends at the newest sample: "0", never "-0".
TEST_F(ScopeBesideNexora, TheHistoryTimeAxisEndsInZero) {
  SampleFrontEndOne();
  ASSERT_TRUE(Open());
  COscilloscopeView& view = View();
  PumpFor(2500);
  for (const float msPerDiv : {1000.0f, 10.0f}) {
    SCOPED_TRACE(msPerDiv);
    SetSliderValue(IDC_MS_PER_DIV, msPerDiv);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_PAUSE, 0), 0);
    ASSERT_TRUE(view.HistoryShown());
    EXPECT_EQ(view.HistoryOffset(), 0);
    const std::string newest = Label(IDC_HLABEL5);
    EXPECT_EQ(newest.find('-'), std::string::npos) << newest;
    EXPECT_EQ(std::atof(newest.c_str()), 0.0);
    EXPECT_LT(std::atof(Label(IDC_HLABEL4).c_str()), 0.0) << "earlier: before the newest";
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_PLAY, 0), 0);
  }
}

// View > Toolbar and View > Status Bar are ticked while the bars show, as the menu opens.
TEST_F(ScopeBesideNexora, TheViewMenuTicksTheBarsThatShow) {
  ASSERT_TRUE(Open());
  CMenu* bar = frame->GetMenu();
  ASSERT_NE(bar, nullptr);
  CMenu* viewMenu = bar->GetSubMenu(1);
  ASSERT_NE(viewMenu, nullptr);
  QMenu* menu = viewMenu->GetQMenu();
  const auto ticked = [&](UINT id) {
    for (QAction* action : menu->actions())
      if (action->text().contains(id == ID_VIEW_TOOLBAR ? "Toolbar" : id == ID_VIEW_STATUS_BAR ? "Status" : "Tool Tip"))
        return MenuItemChecked(action);
    return false;
  };
  // The menu opened by its key, as the operator opens it.
  const auto open = [&] {
    EXPECT_TRUE(Activate());
    desktop.TypeKey("v", {"Alt_L"});
    EXPECT_TRUE(WaitFor([&] { return menu->isVisible(); }));
  };
  const auto close = [&] {
    desktop.TypeKey("Escape");
    EXPECT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  };
  open();
  EXPECT_TRUE(ticked(ID_VIEW_TOOLBAR));
  EXPECT_TRUE(ticked(ID_VIEW_STATUS_BAR));
  EXPECT_TRUE(ticked(ID_TOOL_TIP));
  close();
  viewMenu->Choose(ID_VIEW_TOOLBAR);
  ASSERT_FALSE(frame->ToolBar().IsWindowVisible());
  open();
  EXPECT_FALSE(ticked(ID_VIEW_TOOLBAR));
  EXPECT_TRUE(ticked(ID_VIEW_STATUS_BAR));
  close();
  viewMenu->Choose(ID_VIEW_STATUS_BAR);
  viewMenu->Choose(ID_VIEW_TOOLBAR);
  open();
  EXPECT_TRUE(ticked(ID_VIEW_TOOLBAR));
  EXPECT_FALSE(ticked(ID_VIEW_STATUS_BAR));
  close();
}

}  // namespace
