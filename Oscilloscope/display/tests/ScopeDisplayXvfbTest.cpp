// The oscilloscope display drawn by Mesa under Xvfb: the graticule, traces in their
// colours, strip repaints and the trigger line, read back from the render thread; and a
// screenshot written to a PNG.

#include "Oscilloscope/display/tests/ScopeDisplayTestHost.h"
#include "Oscilloscope/engine/ScopeEngine.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <cstring>
#include <vector>

namespace scope {
namespace {

using testing::ScopeDisplay;

bool IsGraticule(QRgb c) {
  return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 76 && qRed(c) <= 77;
}

// Whether the colour shows in column x within two pixels of y.
bool ColourNear(ScopeDisplay& d, const QImage& frame, int x, int y, QRgb colour) {
  for (int dy = -2; dy <= 2; ++dy)
    if (d.At(frame, x, y + dy) == colour) return true;
  return false;
}

class ScopeDisplayOnX : public ::testing::Test {
 protected:
  platform::testing::TestEnvironment env;
};

TEST_F(ScopeDisplayOnX, TheGraticuleLiesOnFiftyPixelsAndOneAlsoInALargerWindow) {
  for (const auto& [w, h] : {std::pair{401, 301}, std::pair{449, 349}}) {
    ScopeDisplay d(w, h);
    ASSERT_TRUE(d.created);
    const QImage frame = d.Frame();
    ASSERT_FALSE(frame.isNull());
    ASSERT_TRUE(d.control.HasContext());
    EXPECT_EQ(d.control.Width(), 401);
    for (int k = 0; k < 10; ++k) {
      EXPECT_TRUE(IsGraticule(d.At(frame, 40 * k + 1, 10))) << "vertical line " << k << " in " << w;
      EXPECT_TRUE(IsGraticule(d.At(frame, 20, 30 * k + 1))) << "horizontal line " << k << " in " << w;
    }
    EXPECT_EQ(d.At(frame, 20, 10), d.Background());
    EXPECT_EQ(d.At(frame, 2, 10), d.Background());
    EXPECT_TRUE(IsGraticule(d.At(frame, 9, 148)));   // a tick on the horizontal centre line
    EXPECT_TRUE(IsGraticule(d.At(frame, 202, 7)));   // a tick on the vertical centre line
    EXPECT_EQ(d.At(frame, 10, 148), d.Background());
    if (w > 401) {
      EXPECT_EQ(d.At(frame, 420, 10), d.Background());  // beyond the drawing area
      EXPECT_EQ(d.At(frame, 20, 320), d.Background());
    }
  }
}

TEST_F(ScopeDisplayOnX, TheBackgroundEntryIsTheClearColour) {
  ScopeDisplay d(401, 301, 0x000080);
  const QImage frame = d.Frame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(d.At(frame, 20, 10), qRgb(128, 0, 0));
}

TEST_F(ScopeDisplayOnX, AStepIsDrawnInItsTraceColourAndAStripRepaintRestoresTheGraticule) {
  ScopeDisplay d;
  d.control.SetTraceOffset(0, 150);
  d.control.SetTraceRange(0, 30.1f, 1.0f);  // one pixel per digital unit
  d.control.SetPointsPerStep(401, TRUE);
  d.Step(0, 401, 0, 0);  // a flat line across the whole width
  d.control.Flush();
  QImage frame = d.Frame();
  ASSERT_FALSE(frame.isNull());
  for (int x : {50, 120, 121, 300}) EXPECT_TRUE(ColourNear(d, frame, x, 150, d.TraceColour(0))) << x;

  // The next step covers columns 100 to 149 only: its strip is repainted first.
  d.control.SetPointsPerStep(50, TRUE);
  d.control.SetStartColumn(100);
  d.Step(0, 50, 100, 100);
  d.control.Flush();
  frame = d.Frame();
  EXPECT_FALSE(ColourNear(d, frame, 120, 150, d.TraceColour(0)));
  EXPECT_EQ(d.At(frame, 120, 140), d.Background());
  EXPECT_TRUE(IsGraticule(d.At(frame, 121, 140)));
  EXPECT_TRUE(ColourNear(d, frame, 120, 250, d.TraceColour(0)));
  EXPECT_TRUE(ColourNear(d, frame, 50, 150, d.TraceColour(0)));   // left of the strip
  EXPECT_TRUE(ColourNear(d, frame, 200, 150, d.TraceColour(0)));  // right of it
}

TEST_F(ScopeDisplayOnX, TheTriggerLineShowsInTheFirstDivisionInTheTriggerTraceColour) {
  ScopeDisplay d;
  d.control.SetTraceRange(0, 30.1f, 1.0f);
  d.control.SetTriggerLevel(200);
  d.control.SetTriggerFlags(TRUE);
  d.control.ClearTraces();
  const QImage frame = d.Frame();
  ASSERT_FALSE(frame.isNull());
  const int y = d.control.Trace(0).m_nLevelY;
  EXPECT_NEAR(y, 200, 1);
  EXPECT_EQ(d.At(frame, 20, y), d.TraceColour(0));
  EXPECT_NE(d.At(frame, 60, y), d.TraceColour(0));
}

int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) differing += x.pixel(col, row) != y.pixel(col, row);
  return differing;
}

// Steps of 50 columns sweep both traces across the area, each repainting its strip first.
void Sweep(ScopeDisplay& d, int columns) {
  d.control.SetPointsPerStep(50, TRUE);
  for (int start = 50; start + 50 <= columns; start += 50) {
    d.control.SetStartColumn(start);
    for (int t = 0; t < 2; ++t) {
      CChannelDispData& data = d.control.Trace(t);
      data.m_nSweepPixels = data.m_nSweepSamples = 50;
      data.BeginVertices(100);
      for (int c = 0; c < 50; ++c) {
        const int v = int(50 * std::sin((start + c) * (t == 0 ? 0.05 : 0.021)));
        d.control.AddColumn(t, v + 4, v - 4);
      }
    }
    d.control.Flush();
  }
}

// Live drawing copies only the columns a step drew to the window; the window must still
// show the whole picture, exactly as a read-back of it, also after the window shrank and
// the larger picture was left on the screen.
TEST_F(ScopeDisplayOnX, TheWindowShowsThePictureWhenOnlyChangedColumnsAreCopiedToIt) {
  struct Case {
    QSize made, drawn;
  };
  for (const Case& c : {Case{{401, 301}, {401, 301}}, Case{{501, 401}, {401, 301}}, Case{{401, 301}, {449, 349}}}) {
    ScopeDisplay d(c.made.width(), c.made.height());
    for (int t = 0; t < 2; ++t) {
      d.control.SetTraceOffset(t, t == 0 ? 200 : 90);
      d.control.SetTraceRange(t, 30.1f, 1.0f);
    }
    d.control.SetPointsPerStep(401, TRUE);
    d.Step(0, 401, 0, 0);
    d.control.Flush();
    ASSERT_FALSE(d.Frame().isNull());  // the window has its size and shows the whole picture
    if (c.drawn != c.made) {
      d.host.MoveWindow(0, 0, c.drawn.width() + 20, c.drawn.height() + 20);  // else it hides a part
      d.control.MoveWindow(10, 10, c.drawn.width(), c.drawn.height());
      d.surfaceWidth = c.drawn.width();
      d.surfaceHeight = c.drawn.height();
      d.ShownAsItIs();  // the X server has the window at its new size before the drawing starts
      d.control.SetPointsPerStep(401, TRUE);
      d.Step(0, 401, 0, 0);
      d.control.Flush();
    }
    Sweep(d, 401);
    const QImage shown = d.Shown();
    const QImage frame = d.Frame();
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(frame.isNull());
    if (c.made == c.drawn) {
      ASSERT_TRUE(shown.save(VELTRANE_TEST_DIR "/oscilloscope_display_window.png"));
    }
    EXPECT_EQ(DifferingPixels(shown, frame), 0) << c.made.width() << " to " << c.drawn.width();
    EXPECT_TRUE(ColourNear(d, shown, 20, 200, d.TraceColour(0)));  // the first flat line
    EXPECT_TRUE(ColourNear(d, shown, 375, 200 + int(50 * std::sin(375 * 0.05)), d.TraceColour(0)));
    EXPECT_TRUE(ColourNear(d, shown, 375, 90 + int(50 * std::sin(375 * 0.021)), d.TraceColour(1)));
  }
}

// With nothing queued and nothing left to copy the render thread sleeps; a step queued
// then wakes it, and the window shows the step without a read-back being asked for.
TEST_F(ScopeDisplayOnX, AnIdleRenderThreadSleepsUntilAStepIsQueued) {
  ScopeDisplay d;
  d.control.SetTraceOffset(0, 150);
  d.control.SetTraceRange(0, 30.1f, 1.0f);
  ASSERT_FALSE(d.Frame().isNull());
  ASSERT_FALSE(d.Shown().isNull());
  const long turns = d.control.RenderThreadTurns();
  QElapsedTimer idle;
  idle.start();
  // Whatever the load, a thread that woke every few milliseconds would turn many times.
  platform::ui::testing::PumpUntil([&] { return idle.elapsed() >= 500; });
  // A few exposes may still come late from a loaded X server; a polling thread turns hundreds of times.
  EXPECT_LE(d.control.RenderThreadTurns() - turns, 6);

  d.control.SetPointsPerStep(401, TRUE);
  d.Step(0, 401, 0, 0);
  d.control.Flush();
  const QImage shown = d.Shown();
  ASSERT_FALSE(shown.isNull());
  for (int x : {50, 300}) EXPECT_TRUE(ColourNear(d, shown, x, 150, d.TraceColour(0))) << x;
}

TEST_F(ScopeDisplayOnX, Screenshot) {
  ScopeDisplay d;
  d.control.SetTraceOffset(0, 200);
  d.control.SetTraceOffset(1, 90);
  d.control.SetTraceRange(0, 30.1f, 1.0f);
  d.control.SetTraceRange(1, 30.1f, 1.0f);
  d.control.SetTriggerLevel(40);
  d.control.SetTriggerFlags(TRUE);
  d.control.ClearTraces();
  d.control.SetPointsPerStep(401, TRUE);
  for (int t = 0; t < 2; ++t) {
    CChannelDispData& data = d.control.Trace(t);
    data.m_nSweepPixels = data.m_nSweepSamples = 401;
    data.BeginVertices(802);
    for (int x = 0; x < 401; ++x) {
      const double phase = x * (t == 0 ? 0.05 : 0.021);
      const int v = int(60 * std::sin(phase));
      d.control.AddColumn(t, v + (t == 0 ? 6 : 2), v - (t == 0 ? 6 : 2));
    }
  }
  d.control.Flush();
  const QImage frame = d.Frame();
  ASSERT_FALSE(frame.isNull());
  ASSERT_TRUE(frame.save(VELTRANE_TEST_DIR "/oscilloscope_display.png"));
  EXPECT_TRUE(ColourNear(d, frame, 0, 200, d.TraceColour(0)));
  EXPECT_TRUE(ColourNear(d, frame, 0, 90, d.TraceColour(1)));
}

// A triggered sweep in steps of 10 ms over a signal that steps every 10 ms: each drawing
// step starts on a new value, so each step's last column holds the edge to the next value.
// The next step joins on from that column and repaints only its own columns: the edge stays,
// rising or falling, and the sweep is one line.
TEST_F(ScopeDisplayOnX, StepsOfATriggeredSweepKeepTheEdgeBetweenThem) {
  class Sink : public ScopeEngineSink {
    void SetStateText(const char*) override {}
    void UpdateTimeBase() override {}
    void SpectrumStepReady() override {}
  } sink;
  ScopeDisplay d(701, 601);
  ScopeEngine engine(d.control, sink);
  d.control.SetTraceRange(0, 50.0f, 1.0f);
  d.control.SetTraceOffset(0, 300);
  const int points = d.control.SetPointsPerStep(35.0f, FALSE);  // 10 ms at 20 ms/div
  ASSERT_EQ(points, 35);
  engine.SetTraceSource(0, {true, 5, 0, 1});
  engine.Acquisition().EnableTrace(0);
  engine.SetMsPerDivision(20.0f);
  engine.Acquisition().SetStepTicks(float(points) * (20.0f / 70.0f * 30.0f));  // as the view derives it
  engine.StartHoldoff(0);
  engine.SetTriggerDelay(-100.0f);
  d.control.SetTriggerLevel(20);
  engine.SetTriggerMode(TriggerMode::Single);
  std::vector<uint32_t> words(5, 0);
  qzPKT_HEADER header{};
  header.type = 5;
  header.dlen = 1;
  std::memcpy(words.data(), &header, sizeof header);
  for (int i = 0; i < 30000 && engine.State() != TriggerState::Held; ++i) {
    const int16_t value = int16_t((i / 300) * 37 % 7 * 30 - 60);  // -60 to 120, up and down
    std::memcpy(words.data() + 4, &value, sizeof value);
    engine.ProcessPktGroup(reinterpret_cast<const qzPKT_HEADER*>(words.data()), words.size() * 4);
  }
  ASSERT_EQ(engine.State(), TriggerState::Held);
  const QImage frame = d.Frame();
  ASSERT_FALSE(frame.isNull());
  // Beyond the first division, where the trigger line is drawn in the trace's colour too,
  // every column touches the one before it.
  std::vector<int> breaks;
  int edges = 0;
  for (int x = 72; x < 700; ++x) {
    int top = frame.height(), bottom = -1, beforeTop = frame.height(), beforeBottom = -1;
    for (int y = 0; y < frame.height(); ++y) {
      if ((frame.pixel(x, y) | 0xFF000000u) == d.TraceColour(0)) top = std::min(top, y), bottom = std::max(bottom, y);
      if ((frame.pixel(x - 1, y) | 0xFF000000u) == d.TraceColour(0))
        beforeTop = std::min(beforeTop, y), beforeBottom = std::max(beforeBottom, y);
    }
    if (bottom < 0 || top > beforeBottom + 1 || bottom < beforeTop - 1) breaks.push_back(x);
    edges += bottom - top > 20;
  }
  EXPECT_TRUE(breaks.empty()) << ::testing::PrintToString(breaks);
  EXPECT_GE(edges, 12) << "the signal steps at most of the 17 step boundaries";
}

}  // namespace
}  // namespace scope
