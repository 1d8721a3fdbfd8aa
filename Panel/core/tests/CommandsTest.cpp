// The view's command rules: hit testing, opening many Single programs, the title size,
// the stored settings' limits and the clear-period list.
#include "Panel/core/PanelCommands.h"

#include <gtest/gtest.h>

namespace panel {
namespace {

TEST(PanelCommands, CellsUnderAPoint) {
  // Two columns of 50 x 40 in a 100 x 40 view; the third cell has no window.
  const std::vector<grid::CellRect> rects{{0, 0, 49, 39}, {50, 0, 99, 39}, {0, 0, 0, 0}};
  // Entry i says whether cell i has a window. The third cell's empty rectangle holds the point (0,
  // 0) when edges count, so only this flag keeps that cell out of the result there.
  const std::vector<bool> has{true, true, false};
  struct Case {
    int x, y;
    // With edges off, a point on a cell's border line hits nothing: x 49 gives no cell, but cell 0
    // with edges on.
    bool edges;
    std::vector<uint32_t> cells;
  } cases[] = {
      {10, 10, false, {0}},     {60, 10, false, {1}},  {49, 10, false, {}},  {49, 10, true, {0}},
      {50, 39, true, {1}},      {0, 0, true, {0}},     {200, 10, true, {}},  {-1, 5, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CellsAt(rects, has, c.x, c.y, c.edges), c.cells) << c.x << "," << c.y;
}

TEST(PanelCommands, TenSelectedOpenFiveAndAskOnce) {
  const std::vector<uint32_t> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int asked = 0;
  // The callback counts each question and then answers it: a no keeps the first five channels, a
  // yes all ten.
  EXPECT_EQ(ChannelsToOpen(ten, [&] { return ++asked, false; }), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ChannelsToOpen(ten, [&] { return ++asked, true; }), ten);
  EXPECT_EQ(asked, 2);
  // Five channels are still within the limit, so nothing is asked and the count stays at 2.
  EXPECT_EQ(ChannelsToOpen({1, 2, 3, 4, 5}, [&] { return ++asked, false; }).size(), 5u);
  EXPECT_EQ(asked, 2);
}

TEST(PanelCommands, TitleGrowsOnlyWithRoomOrWhileHidden) {
  const std::vector<grid::CellRect> rects{{0, 0, 57, 30}, {0, 0, 58, 30}};
  // The channel is 1-based: channel 1 has the right edge 57 and is refused, channel 2 has 58 and
  // is not.
  EXPECT_TRUE(TitleGrowthRefused(rects, 1, true));
  EXPECT_FALSE(TitleGrowthRefused(rects, 1, false));  // at start-up
  EXPECT_FALSE(TitleGrowthRefused(rects, 2, true));
  EXPECT_FALSE(TitleGrowthRefused(rects, 0, true));  // no front-end channel
  EXPECT_FALSE(TitleGrowthRefused(rects, 3, true));
}

TEST(PanelCommands, StoredSettingsAndClearEntries) {
  EXPECT_EQ(FontIndexFromSetting(-3), 0);
  EXPECT_EQ(FontIndexFromSetting(0), 0);
  EXPECT_EQ(FontIndexFromSetting(9), 6);
  EXPECT_EQ(ClearPeriodFromSetting(0), 1);
  EXPECT_EQ(ClearPeriodFromSetting(-5), 1);
  EXPECT_EQ(ClearPeriodFromSetting(7), 7);
  // A period of 7 s matches no entry while the timer is on; with the timer off the answer is entry
  // 4, whatever the period.
  EXPECT_EQ(ClearEntryFor(7, true), std::nullopt);
  EXPECT_EQ(ClearEntryFor(7, false), 4);
  EXPECT_EQ(ClearEntryFor(2, true), 0);
  EXPECT_EQ(ClearEntryFor(20, true), 3);
  EXPECT_EQ(FrameTitle(0), "Spike Panel");
  EXPECT_EQ(FrameTitle(2), "Spike Panel\\Instance2");
}

TEST(PanelCommands, ExtraTexts) {
  EXPECT_EQ(NTrodeText(3), "NTrode 3");
  EXPECT_EQ(NTrodeText(0), " ");
  EXPECT_EQ(ShownText("NTrode 123", 9), "NTrode 12");
  EXPECT_EQ(ShownText("NTrode 123", 10), "NTrode 123");
  // The limit counts characters, not bytes: two of these two-byte characters are four bytes.
  EXPECT_EQ(ShownText("\xC2\xB5\xC2\xB5\xC2\xB5", 2), "\xC2\xB5\xC2\xB5");
}

}  // namespace
}  // namespace panel
