/*
 * Pins down the arithmetic of a trace's display data: scales, level pixels, position and wrap, the
 * joining vertex and the vertex room. Cases write the public members directly to reach a state
 * without drawing up to it, and most start from Trace(), whose default area is 401 by 301.
 */
#include "Oscilloscope/engine/CChannelDispData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace scope {
namespace {

CChannelDispData Trace(int width = 401, int height = 301) {
  CChannelDispData d;
  d.m_nWidth = width;
  d.m_nHeight = height;
  return d;
}

TEST(ChannelDispData, PixelsPerSampleFollowTheSweepAndNeverDropBelowOne) {
  struct Case { int pixels, samples; float expected; };
  // The gaps between samples count, so 5 samples over 400 pixels give 400 / 4 = 100. Counts of 0
  // and 1 must not divide by zero or less, and 801 samples would give 0.5, which is raised to 1.
  for (const Case c : {Case{400, 1, 400.0f}, Case{400, 0, 400.0f}, Case{400, 2, 400.0f}, Case{400, 5, 100.0f},
                       Case{400, 401, 1.0f}, Case{400, 801, 1.0f}}) {
    CChannelDispData d;
    d.SetSweep(c.pixels, c.samples);
    EXPECT_FLOAT_EQ(d.m_fPixelsPerSample, c.expected) << c.pixels << "/" << c.samples;
  }
}

TEST(ChannelDispData, RangeSetsBothScalesAndInversionMirrorsTheLevelPixel) {
  CChannelDispData d = Trace();
  d.SetOrigin(150);
  d.SetRange(100.0f, 4.0f);  // 300 px over 10 divisions of 100 units
  // The scale uses the full height of 301: 301 / (10 * 100) = 0.301.
  EXPECT_FLOAT_EQ(d.m_fPixelsPerUnit, 0.301f);
  EXPECT_FLOAT_EQ(d.m_fPixelsPerDigital, 0.301f / 4.0f);
  d.SetLevel(200);
  // 200 * 0.301 = 60.2, truncated to 60 pixels from the origin.
  EXPECT_EQ(d.m_nLevelY, 150 + 60);
  d.SetInverted(TRUE);
  EXPECT_FLOAT_EQ(d.m_fPixelsPerUnit, -0.301f);
  EXPECT_FLOAT_EQ(d.m_fPixelsPerDigital, -0.301f / 4.0f);
  // SetInverted alone must move the level pixel; SetLevel is not called again.
  EXPECT_EQ(d.m_nLevelY, 150 - 60);
  EXPECT_EQ(d.PixelToLevel(90), 199);  // -60 / -0.301, truncated
  // 400 * -0.301 / 4 = -30.1, truncated to -30.
  EXPECT_EQ(d.SampleToPixel(400), 150 - 30);
  d.SetInverted(FALSE);
  EXPECT_EQ(d.m_nLevelY, 210);
}

TEST(ChannelDispData, AZeroRangeKeepsTheScaleAndConversionsSaturate) {
  CChannelDispData d = Trace();
  d.SetRange(100.0f, 2.0f);
  const float perUnit = d.m_fPixelsPerUnit;
  // Either argument being zero must leave both scales from the first call untouched.
  d.SetRange(0.0f, 2.0f);
  d.SetRange(100.0f, 0.0f);
  EXPECT_FLOAT_EQ(d.m_fPixelsPerUnit, perUnit);
  EXPECT_FLOAT_EQ(d.m_fDigitalPerUnit, 2.0f);

  CChannelDispData flat;  // height 0: no pixels per unit
  flat.SetRange(100.0f, 1.0f);
  EXPECT_EQ(flat.PixelToLevel(50), 0);
  EXPECT_EQ(flat.PixelFromTopToLevel(50), 0);
  // 1e30 * 1000 is far beyond int, so the result must saturate by sign.
  d.m_fPixelsPerDigital = 1e30f;
  EXPECT_EQ(d.SampleToPixel(1000), INT_MAX);
  EXPECT_EQ(d.SampleToPixel(-1000), INT_MIN);
}

TEST(ChannelDispData, SetPositionOutsideTheAreaOnlyMovesTheStepStart) {
  CChannelDispData d = Trace();
  d.SetPosition(100);
  EXPECT_EQ(d.m_nX, 100);
  EXPECT_EQ(d.m_nPrevX, 100);  // a jump of more than 4 samples: no connecting line
  EXPECT_EQ(d.m_nStepStart, 100);
  for (int x : {-1, 401, 500}) {
    d.SetPosition(x);
    EXPECT_EQ(d.m_nX, 100);
    EXPECT_EQ(d.m_nStepStart, x);
  }
  d.m_nPrevX = 7;
  d.SetPosition(102);  // a short move keeps the previous point
  EXPECT_EQ(d.m_nPrevX, 7);
}

TEST(ChannelDispData, AWidthOf401WrapsOnTheStepThatReaches402) {
  CChannelDispData d = Trace();
  d.BeginVertices(1000);
  int x = 0;
  // Steps 1 to 401 move x from 0 to 401 without a wrap; only the next one returns true and
  // restarts at 0.
  for (; x < 401; ++x) ASSERT_FALSE(d.AddMinMax(1, 0)) << x;
  EXPECT_EQ(d.m_nX, 401);
  EXPECT_TRUE(d.AddMinMax(1, 0));
  EXPECT_EQ(d.m_nX, 0);
  EXPECT_EQ(d.m_nPrevX, 0);
}

TEST(ChannelDispData, JoinRules) {
  struct Case { int x; BOOL noJoin; float pixelsPerSample; bool joins; };
  for (const Case c : {Case{0, 0, 4.0f, false}, Case{10, 1, 4.0f, false}, Case{10, 0, 4.0f, true},
                       Case{10, 0, 1.0f, false}}) {
    CChannelDispData d = Trace();
    d.m_nX = c.x;
    d.m_bNoJoin = c.noJoin;
    d.m_fPixelsPerSample = c.pixelsPerSample;
    d.m_nPrevX = 9;
    d.m_nPrevY = 33;
    CChannelDispData copy = Trace();
    // WillJoin is asked of a twin because BeginVertices clears m_bNoJoin, which would change the
    // answer on d.
    copy.m_nX = c.x, copy.m_bNoJoin = c.noJoin, copy.m_fPixelsPerSample = c.pixelsPerSample;
    EXPECT_EQ(bool(copy.WillJoin()), c.joins);
    d.BeginVertices(5);
    // A join takes one vertex more, filled at once with the previous point.
    EXPECT_EQ(d.m_nCapacity, 5 + (c.joins ? 1 : 0));
    EXPECT_EQ(d.m_nVertices, c.joins ? 1 : 0);
    if (c.joins) {
      EXPECT_EQ(d.m_pVertices[0].y, 33);
    }
    EXPECT_EQ(d.m_bNoJoin, 0);
  }
}

TEST(ChannelDispData, SamplesStepByPixelsPerSampleAndExtraVerticesAreDropped) {
  CChannelDispData d = Trace();
  d.SetRange(1.0f, 1.0f);
  d.m_nSweepPixels = 40;
  d.m_nSweepSamples = 5;
  d.m_fPixelsPerSample = 10.0f;
  d.SetPosition(0);
  d.BeginVertices(3);
  for (int i = 0; i < 5; ++i) d.AddSample(i);
  EXPECT_EQ(d.m_nVertices, 3);  // the two beyond the room are dropped
  EXPECT_EQ(d.m_pVertices[1].x, 10);
  EXPECT_EQ(d.m_pVertices[2].x, 20);
  // The position advances for dropped samples too: 5 * 10 = 50.
  EXPECT_EQ(d.m_nX, 50);
  // The count covers the whole process, so only its change is compared.
  const long live = LiveVertexLists();
  d.ClearLists();
  EXPECT_EQ(LiveVertexLists(), live - 1);
  EXPECT_EQ(d.m_nVertices, 0);
}

TEST(ChannelDispData, ColourComponents) {
  CChannelDispData d;
  d.SetColor(RGB(255, 128, 0));
  EXPECT_FLOAT_EQ(d.m_fRed, 1.0f);
  EXPECT_FLOAT_EQ(d.m_fGreen, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(d.m_fBlue, 0.0f);
}

}  // namespace
}  // namespace scope
