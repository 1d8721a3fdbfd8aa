// The pixels: grid columns, bars, unit and event marks, comments, the label column.
#include "Raster/core/RasterPainter.h"
#include "Raster/core/tests/RasterTestKit.h"

#include <gtest/gtest.h>

#include <functional>

namespace raster::testing {
namespace {

// Distinct colours per entry: 0xFF000000 | entry + 1.
RasterColours TestColours() {
  RasterColours colours{};
  // Entry k holds k + 1 in each of its three low bytes: entry 0 is 0xFF010101, entry 1 is
  // 0xFF020202. Neighbours therefore differ by 0x010101, the step the unit tests add to reach
  // later units.
  for (size_t k = 0; k < colours.size(); ++k) colours[k] = 0xFF000000u | uint32_t(k + 1) * 0x010101u;
  return colours;
}

uint32_t C(RasterColour c) { return TestColours()[size_t(c)]; }

// The model and painter wired as the window wires them.
struct PaintedRaster : RecordingHost {
  explicit PaintedRaster(int width = 160, int height = 400) {
    surface.Resize(width, height);
    // The model starts while painter is still empty, which is why the overrides below test it
    // before forwarding. SetRate(1) at the end makes one heartbeat close one column, and the beat
    // counts in the tests rely on that.
    model.emplace(channels, *this);
    model->Start();
    painter.emplace(*model, channels, surface);
    painter->SetColours(TestColours());
    painter->SetClientSize(width, height);
    model->SetRate(1);
  }
  void ColumnClosing(int j) override {
    if (painter) painter->ColumnClosing(j);
  }
  void ColumnAdvanced(int j, Advance how) override {
    // Recording first keeps advances complete even while no painter exists.
    RecordingHost::ColumnAdvanced(j, how);
    if (painter) painter->ColumnAdvanced(j, how);
  }
  void LinesChanged() override {
    if (painter) painter->Redraw();
  }
  void Feed(Packet p) { model->OnPacket(p.Header()); }
  void Beats(int n) {
    for (int i = 0; i < n; ++i) Feed(raster::testing::Heartbeat());
  }
  // Looked up afresh on each call, since mode changes and resizing move the lines.
  int Centre(uint32_t channel, int kind) { return painter->Centre(model->Position(LineId(channel, kind))); }
  uint32_t At(int column, int y) { return surface.Pixel(painter->ColumnX(column), y); }

  FakeChannels channels;
  PixelSurface surface;
  std::optional<RasterModel> model;
  std::optional<RasterPainter> painter;
};

TEST(RasterPainting, GridColumnEveryHundredClosedColumnsAcrossAWrap) {
  PaintedRaster r(140);
  const int columns = r.painter->Columns();
  ASSERT_GT(columns, 40);
  ASSERT_LT(columns, 100);
  r.Beats(100);  // the 100th closed column is column 100 - columns after the wrap
  // Fewer than 100 columns forces a wrap within the 100 beats. Counting from zero, the last closed
  // column is number 99; with 60 columns it would land at 99 - 60 = 39. The plain column to its
  // left ties the grid line to the count of closed columns.
  const int grid = 99 - columns;
  EXPECT_EQ(r.At(grid, 2), C(RasterColour::GridLines));
  EXPECT_EQ(r.At(grid - 1, 2), C(RasterColour::Background));
}

// In single mode both spikes share the kind 0 line, where unit 2's colour must show. In split mode
// unit n sits on kind n + 1, so units 2 and 4 are looked up at kinds 3 and 5. No spike is fed
// after the switch, so the marks must come from data already held for column 0.
TEST(RasterPainting, UnitMarksInSingleAndSplitMode) {
  PaintedRaster r;
  r.Feed(Spike(1, 2));
  r.Feed(Spike(1, 4));
  r.Beats(1);
  EXPECT_EQ(r.At(0, r.Centre(1, 0) - 1), C(RasterColour::Unit1) + 0x010101u);  // Unit 2's colour
  r.channels.definedUnits = {{1, 2}, {1, 4}};
  r.model->SetLineMode(false);
  EXPECT_EQ(r.At(0, r.Centre(1, 3) - 1), C(RasterColour::Unit1) + 0x010101u);
  EXPECT_EQ(r.At(0, r.Centre(1, 5) - 1), C(RasterColour::Unit1) + 0x030303u);
}

TEST(RasterPainting, BarsAreClampedToTheLine) {
  PaintedRaster r;
  r.channels.groupLists[{1, 5}] = {1};
  r.model->BuildGroupLists();
  r.model->Click({0}, ClickModifier::None);
  r.model->SetLineSizes(9);  // 200 pixels: half 100
  // Both extremes arrive before the heartbeat closes the column, so one bar must reach up and
  // down. The payload starts at byte 16, after four header words, and its single word holds two
  // 16-bit samples, at 16 and 18.
  r.Feed(Packet(0, 5, 1).Put<int16_t>(16, 30000).Put<int16_t>(18, 0));
  r.Feed(Packet(0, 5, 1).Put<int16_t>(16, -30000));
  r.Beats(1);
  const int cy = r.Centre(1, 0);
  EXPECT_EQ(r.At(0, cy - 100), C(RasterColour::ContinuousWave));
  EXPECT_EQ(r.At(0, cy + 100), C(RasterColour::ContinuousWave));
  EXPECT_NE(r.At(0, cy - 101), C(RasterColour::ContinuousWave));
  EXPECT_NE(r.At(0, cy + 101), C(RasterColour::ContinuousWave));
}

TEST(RasterPainting, ZeroScaleDrawsNoBar) {
  PaintedRaster r;
  r.channels.channels[1].scaling.anamax = 0;
  // The painter has to be told that the scaling changed. With anamax 0 there is no range to scale
  // the sample against, and the column must still close, without a bar.
  r.painter->RefreshChannels();
  r.Feed(Packet(0, 5, 1).Put<int16_t>(16, 3000));
  r.Beats(1);
  EXPECT_NE(r.At(0, r.Centre(1, 0) - 1), C(RasterColour::ContinuousWave));
}

TEST(RasterPainting, MarksOfTheTallestLineReachAQuarterOfItsHeight) {
  PaintedRaster r;
  r.model->Click({0}, ClickModifier::None);
  r.model->SetLineSizes(9);
  r.Feed(Spike(1, 0));
  r.Beats(1);
  // A quarter of 200 pixels is 50. The mark spans cy - 50 through cy + 49, 100 rows, and cy - 51
  // is already outside.
  const int cy = r.Centre(1, 0);
  EXPECT_EQ(r.At(0, cy - 50), C(RasterColour::UnclassifiedUnit));
  EXPECT_EQ(r.At(0, cy + 49), C(RasterColour::UnclassifiedUnit));
  EXPECT_NE(r.At(0, cy - 51), C(RasterColour::UnclassifiedUnit));
}

TEST(RasterPainting, DigitalEventsAndTheCursor) {
  PaintedRaster r;
  // Three payload words span bytes 16 to 27, so the value goes into the second. The heartbeat then
  // closes column 0 with its mark and moves the cursor to column 1.
  r.Feed(Packet(6, 0, 3).Put<uint32_t>(20, 1));
  r.Beats(1);
  EXPECT_EQ(r.At(0, r.Centre(6, 0)), C(RasterColour::UnclassifiedUnit));
  EXPECT_EQ(r.At(1, 3), C(RasterColour::ContinuousWave));  // the cursor
}

TEST(RasterPainting, CommentNearTheLeftEdgeStartsAtTheDataArea) {
  struct TextSurface : PixelSurface {
    void Text(int left, int, int, const std::string& text, uint32_t) override { drawn.push_back({left, text}); }
    std::vector<std::pair<int, std::string>> drawn;
  };
  PaintedRaster r;
  TextSurface text;
  text.Resize(160, 400);
  // A second painter on the same model draws to the recording surface, while r's own painter keeps
  // drawing to r.surface.
  RasterPainter painter(*r.model, r.channels, text);
  painter.SetColours(TestColours());
  painter.SetClientSize(160, 400);
  Packet comment(0x8000, 0x31, 6);
  // Length 5 covers four letters and the terminating zero; bytes 32 to 36 fit in the packet's 40.
  comment.PutText(32, "note", 5);
  r.Feed(comment);
  // Text recorded so far is dropped, so the count of one below belongs to DrawColumn alone. No
  // heartbeat was fed, so column 0 is still open.
  text.drawn.clear();
  painter.DrawColumn(0);
  ASSERT_EQ(text.drawn.size(), 1u);
  EXPECT_EQ(text.drawn[0], (std::pair<int, std::string>{painter.LabelWidth() - 1, "note"}));
  EXPECT_EQ(text.Pixel(painter.ColumnX(0), 0), C(RasterColour::GridLines));
}

// The window repaints only the area the surface reports as drawn: every pixel an action
// changes lies in it, and a closing column reports a strip, not the whole surface.
TEST(RasterPainting, TheDrawnAreaHoldsEveryChangedPixelAndAColumnIsAStrip) {
  struct Case {
    const char* name;
    std::function<void(PaintedRaster&)> act;
    int widest;  // the widest area the action may report
  };
  // A width of 160 is the whole surface and bounds nothing, so the strip rule is tested by the
  // first three cases. The wrap case feeds just enough beats to get from the current column back
  // to column 0.
  const std::vector<Case> cases = {
      {"column", [](PaintedRaster& r) { r.Beats(1); }, 2},
      {"spike and column", [](PaintedRaster& r) { r.Feed(Spike(1, 2)), r.Beats(1); }, 2},
      {"digital event", [](PaintedRaster& r) { r.Feed(Packet(6, 0, 3).Put<uint32_t>(20, 1)), r.Beats(1); }, 2},
      {"wrap", [](PaintedRaster& r) { r.Beats(r.painter->Columns() - r.model->Column()); }, 160},
      {"comment", [](PaintedRaster& r) { r.Feed(Packet(0x8000, 0x31, 6).PutText(32, "note", 5)), r.Beats(1); }, 160},
      {"scrolling mode", [](PaintedRaster& r) { r.model->Scroll(true), r.Beats(r.painter->Columns() + 2); }, 160},
      {"line rescaled", [](PaintedRaster& r) { r.painter->RedrawLine(1); }, 160},
      {"redraw", [](PaintedRaster& r) { r.painter->Redraw(); }, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintedRaster r;
    r.Beats(5);
    // Taking the area also empties it, so the next take covers only what act drew.
    r.surface.TakeDrawnArea();
    std::vector<uint32_t> before;
    for (int y = 0; y < r.surface.Height(); ++y)
      for (int x = 0; x < r.surface.Width(); ++x) before.push_back(r.surface.Pixel(x, y));
    c.act(r);
    const PixelSurface::Area drawn = r.surface.TakeDrawnArea();
    int changed = 0;
    for (int y = 0; y < r.surface.Height(); ++y)
      for (int x = 0; x < r.surface.Width(); ++x) {
        // The copy was filled row by row: at width 160, pixel (3, 2) is entry 2 * 160 + 3 = 323.
        if (r.surface.Pixel(x, y) == before[size_t(y) * size_t(r.surface.Width()) + size_t(x)]) continue;
        ++changed;
        ASSERT_TRUE(x >= drawn.x0 && x < drawn.x1 && y >= drawn.y0 && y < drawn.y1) << x << "," << y;
      }
    // An action that changed no pixel would pass the loop above without testing anything.
    EXPECT_GT(changed, 0);
    EXPECT_LE(drawn.x1 - drawn.x0, c.widest);
    EXPECT_TRUE(r.surface.TakeDrawnArea().Empty());
  }
}

TEST(RasterPainting, NarrowWindowDrawsNothingAndDoesNotFail) {
  // At 20 pixels no data column fits. The 30 heartbeats must leave the model at column 0 instead
  // of advancing or wrapping over a count of zero.
  PaintedRaster r(20, 50);
  r.Feed(Spike(1, 0));
  r.Beats(30);
  EXPECT_EQ(r.painter->Columns(), 0);
  EXPECT_EQ(r.model->Column(), 0);
}

TEST(RasterPainting, ScrollingFollowsTheLines) {
  PaintedRaster r(160, 60);
  r.model->SelectAll();
  r.model->SetLineSizes(5);  // 37 pixels each: 8 lines do not fit in 60
  ASSERT_GT(r.painter->ScrollBar().max, 0);
  // Eight lines of 37 pixels need 296. One line down shifts the view by 37, so y = 10 is row 47 of
  // the full list, inside the second line (rows 37 to 73), which is position 1.
  r.painter->LineDown();
  EXPECT_EQ(r.painter->FirstVisible(), 1);
  EXPECT_EQ(r.painter->ScrollOffset(), 37);
  EXPECT_EQ(r.painter->LinesAt(10), std::vector<int>{1});
  r.painter->PageUp();
  EXPECT_EQ(r.painter->FirstVisible(), 0);
}

}  // namespace
}  // namespace raster::testing
