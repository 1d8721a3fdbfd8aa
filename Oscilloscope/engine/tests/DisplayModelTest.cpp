#include "Oscilloscope/engine/ScopeDisplayModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace scope {
namespace {

std::vector<ScopeCommand> Drain(ScopeDisplayModel& display) {
  std::vector<ScopeCommand> out;
  while (auto c = display.Queues().TakeNext()) out.push_back(std::move(*c));
  return out;
}

std::vector<ScopeCommand> Polylines(std::vector<ScopeCommand> commands) {
  std::vector<ScopeCommand> out;
  for (auto& c : commands)
    if (c.type == ScopeCommandType::Polyline) out.push_back(std::move(c));
  return out;
}

TEST(ScopeDisplayModel, FitsTheDrawingAreaToFiftyPixelsAndOne) {
  struct Case { int w, h, width, height, majorX, majorY, minorX, minorY; };
  for (const Case c : {Case{401, 301, 401, 301, 40, 30, 8, 6}, Case{449, 349, 401, 301, 40, 30, 8, 6},
                       Case{50, 50, 1, 1, 0, 0, 0, 0}, Case{0, 0, 1, 1, 0, 0, 0, 0}}) {
    ScopeDisplayModel d;
    d.FitToGrid(c.w, c.h);
    EXPECT_EQ(d.Width(), c.width) << c.w;
    EXPECT_EQ(d.Height(), c.height);
    EXPECT_EQ(d.MajorX(), c.majorX);
    EXPECT_EQ(d.MajorY(), c.majorY);
    EXPECT_EQ(d.MinorX(), c.minorX);
    EXPECT_EQ(d.MinorY(), c.minorY);
    EXPECT_EQ(d.Trace(1).m_nWidth, c.width);
  }
}

TEST(ScopeDisplayModel, ResizeQueuesTheNewSizeAndAWholeRepaint) {
  ScopeDisplayModel d;
  d.Resize(449, 349);
  auto commands = Drain(d);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].type, ScopeCommandType::Resize);
  EXPECT_EQ(commands[0].width, 401);
  EXPECT_EQ(commands[0].height, 301);
  EXPECT_EQ(commands[1].type, ScopeCommandType::RepaintStrip);
  EXPECT_EQ(commands[1].width, 401);
}

TEST(ScopeDisplayModel, PointsPerStepRules) {
  struct Case { float points; BOOL keep; int expected; };
  for (const Case c : {Case{1.0f, TRUE, 2}, Case{20.0f, TRUE, 20}, Case{39.9f, FALSE, 39}, Case{40.0f, FALSE, 401},
                       Case{40.0f, TRUE, 40}, Case{900.0f, TRUE, 401}}) {
    ScopeDisplayModel d;
    d.FitToGrid(401, 301);
    d.SetStartColumn(100);
    EXPECT_EQ(d.SetPointsPerStep(c.points, c.keep), c.expected) << c.points << " " << c.keep;
    if (c.expected == 401) {
      EXPECT_EQ(d.StartColumn(), 0);
    }
  }
}

// Steps of 100 columns with min/max columns, as the acquisition draws them.
BOOL DrawStep(ScopeDisplayModel& d, int columns, int value) {
  d.Trace(0).m_nSweepPixels = d.Trace(0).m_nSweepSamples = columns;
  d.Trace(0).BeginVertices(2 * columns);
  for (int c = 0; c < columns; ++c)
    if (BOOL ended = d.AddColumn(0, value + 1, value)) return ended;
  return FALSE;
}

TEST(ScopeDisplayModel, FreeRunningStepsWrapAndRepaintTheirSpan) {
  ScopeDisplayModel d;
  d.FitToGrid(401, 301);
  d.SetTraceRange(0, 1.0f, 1.0f);
  d.SetPointsPerStep(100, TRUE);
  Drain(d);
  std::vector<int> starts;
  std::vector<ScopeCommand> lines;
  for (int step = 0; step < 5; ++step) {
    EXPECT_FALSE(DrawStep(d, 100, 10));
    d.Flush();
    starts.push_back(d.StartColumn());
    for (auto& line : Polylines(Drain(d))) lines.push_back(std::move(line));
  }
  EXPECT_EQ(starts, (std::vector<int>{100, 200, 300, 400, 99}));
  // Five current lists and, in the step that ran past the edge, the completed list.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].repaintStrip);
  EXPECT_EQ(lines[0].x1, 0);
  EXPECT_EQ(lines[0].width, 100);  // span: first to last x inclusive
  EXPECT_EQ(lines[0].vertices[1].y, 331);  // 11 x 30.1 pixels per digital unit
  EXPECT_EQ(lines[4].x1, 400);     // the completed list repaints to the edge
  EXPECT_EQ(lines[4].width, 1);
  EXPECT_EQ(lines[5].x1, 0);       // the rest of the step starts at the left edge
  EXPECT_EQ(lines[5].width, 98);
}

// Steps of a sweep whose columns lie more than a pixel apart join: each list begins at the
// last vertex of the one before, in that step's last column, which its repaint leaves out.
TEST(ScopeDisplayModel, AJoinedStepRepaintsOnlyItsOwnColumns) {
  ScopeDisplayModel d;
  d.FitToGrid(401, 301);
  d.SetPointsPerStep(40, TRUE);
  Drain(d);
  std::vector<ScopeCommand> lines;
  for (int step = 0; step < 3; ++step) {
    d.Trace(0).m_fPixelsPerSample = 40.0f / 39.0f;  // as a step of 40 columns sets it
    DrawStep(d, 40, 10 * step);
    d.Flush();
    for (auto& line : Polylines(Drain(d))) lines.push_back(std::move(line));
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].x1, 0);
  EXPECT_EQ(lines[0].width, 40);
  for (size_t k = 1; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(lines[k].vertices[0].x, 40 * int(k) - 1) << "joined to the step before";
    EXPECT_EQ(lines[k].x1, 40 * int(k));
    EXPECT_EQ(lines[k].width, 40);
  }
}

TEST(ScopeDisplayModel, ABacklogOfStepsCollapsesToTheNewestStep) {
  ScopeDisplayModel d;
  d.FitToGrid(401, 301);
  d.SetPointsPerStep(401, TRUE);  // every step a whole sweep: a skip marker each
  Drain(d);
  for (int step = 0; step < 3; ++step) {
    DrawStep(d, 401, step);
    EXPECT_TRUE(d.Flush());
  }
  auto lines = Polylines(Drain(d));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].vertices[0].y, 2);
}

TEST(ScopeDisplayModel, EndOfSweepStopsAtTheRightEdgeAndTheNextStepStartsAtZero) {
  ScopeDisplayModel d;
  d.FitToGrid(401, 301);
  d.SetPointsPerStep(100, TRUE);
  d.SetTriggerFlags(TRUE);
  d.Flush();  // the request becomes the flag at the end of a step
  ASSERT_TRUE(d.EndOfSweep());
  d.SetStartColumn(0);
  for (int step = 0; step < 4; ++step) {
    EXPECT_FALSE(DrawStep(d, 100, 0));
    EXPECT_FALSE(d.Flush()) << step;
  }
  EXPECT_EQ(d.StartColumn(), 400);
  // The trace runs past the edge: the sweep is complete and the next step starts at 0.
  EXPECT_TRUE(DrawStep(d, 100, 0));
  EXPECT_TRUE(d.Flush());
  EXPECT_EQ(d.StartColumn(), 0);
}

TEST(ScopeDisplayModel, AFullListAtTheRightEdgeTakesNothingMore) {
  for (BOOL endOfSweep : {FALSE, TRUE}) {
    ScopeDisplayModel d;
    d.FitToGrid(401, 301);
    if (endOfSweep) {
      d.SetTriggerFlags(TRUE);
      d.Flush();
    }
    d.SetStartColumn(391);
    d.Trace(0).BeginVertices(20);
    for (int c = 0; c < 10; ++c) ASSERT_FALSE(d.AddColumn(0, 5, 1));
    ASSERT_EQ(d.Trace(0).m_nX, 401);
    EXPECT_EQ(d.AddColumn(0, 5, 1), endOfSweep);
    EXPECT_EQ(d.Trace(0).m_nVertices, 20);  // the list stays the current one, whole
    EXPECT_FALSE(d.Trace(0).m_pPendingVertices);
  }
}

TEST(ScopeDisplayModel, ClearTracesDropsQueuedDrawingAndShowScreenHandsOverTheLists) {
  const long live = LiveVertexLists();
  ScopeDisplayModel d;
  d.FitToGrid(401, 301);
  d.SetPointsPerStep(50, TRUE);
  DrawStep(d, 50, 0);
  d.Flush();
  DrawStep(d, 20, 0);
  d.ClearTraces();
  auto commands = Drain(d);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].type, ScopeCommandType::RepaintStrip);
  EXPECT_EQ(d.StartColumn(), 0);
  d.ShowScreen();
  commands = Drain(d);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[1].type, ScopeCommandType::Polyline);
  EXPECT_FALSE(commands[1].repaintStrip);
  EXPECT_EQ(commands[2].type, ScopeCommandType::StepMarker);
  commands.clear();
  EXPECT_EQ(LiveVertexLists(), live);
}

TEST(ScopeDisplayModel, TriggerLineFollowsTheTriggerTrace) {
  ScopeDisplayModel d;
  d.FitToGrid(401, 301);
  d.SetTraceColor(1, RGB(0, 0, 255));
  d.SetTraceRange(0, 100.0f, 1.0f);
  d.SetTraceRange(1, 10.0f, 1.0f);
  d.SetTraceOffset(1, 150);
  d.SetTriggerLevel(50);
  d.SetTriggerFlags(TRUE);
  d.SetTriggerTrace(1);  // the level moves with it: 50 units on trace 2's scale
  auto commands = Drain(d);
  const auto newestLine = std::find_if(commands.rbegin(), commands.rend(),
                                       [](const ScopeCommand& c) { return c.type == ScopeCommandType::TriggerLine; });
  ASSERT_NE(newestLine, commands.rend());
  const ScopeCommand& line = *newestLine;
  EXPECT_EQ(line.lineVisible, 1);
  EXPECT_EQ(line.lineY, 150 + 150);
  EXPECT_FLOAT_EQ(line.blue, 1.0f);
  EXPECT_TRUE(d.TriggerLineVisible());
  // Shown at once: the first division, where the line is drawn, is repainted.
  const ScopeCommand& repaint = commands.back();
  EXPECT_EQ(repaint.type, ScopeCommandType::RepaintStrip);
  EXPECT_EQ(repaint.x1, 0);
  EXPECT_EQ(repaint.width, d.MajorX() + 1);
}

}  // namespace
}  // namespace scope
