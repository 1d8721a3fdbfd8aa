// The n-trode list, the sites of an n-trode, the channel-position table, the plot pairs
// and places, over a real test instance.

#include "nTrode/core/NTrodeModel.h"
#include "nTrode/core/tests/NTrodeInstrument.h"

#include <gtest/gtest.h>

namespace ntrode {
namespace {

// AddNTrode stores 7, 2, 5, 3 in the record's own chan list but gives all five channels the group.
// The expected 2, 3, 5, 6 is therefore the ascending order of the grouped channels cut at four,
// which leaves 7 out.
TEST(NTrodeModel, AnNTrodeOfFiveChannelsShowsItsFirstFourInChannelOrder) {
  testing::NTrodeInstrument world(8);
  world.AddNTrode(3, "tet", {7, 2, 5, 3, 6});
  const NTrodeMembers members = ReadNTrode(3, 0);
  EXPECT_EQ(members.number, 3);
  EXPECT_EQ(members.label, "tet");
  EXPECT_EQ(members.siteCount, 4);
  EXPECT_EQ(members.channels, (std::array<uint32_t, 4>{2, 3, 5, 6}));
  EXPECT_EQ(ReadNTrode(4, 0).number, -1) << "no record";
}

TEST(NTrodeModel, TheListSelectsTheRequestedOrTheFirstWithSitesAndDimsEmptyOnes) {
  testing::NTrodeInstrument world(8);
  world.AddNTrode(1, "empty", {});
  world.AddNTrode(2, "st", {1, 2});
  world.AddNTrode(5, "tet", {3, 4, 5, 6});
  // Rows count from 0 over the listed n-trodes, so n-trode 5 sits in row 2 although its number is
  // 5.
  NTrodeList list = BuildNTrodeList(5, 0);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_FALSE(list.entries[0].hasSites);
  EXPECT_EQ(list.entries[2].label, "tet");
  EXPECT_EQ(list.selected, 5);
  EXPECT_EQ(list.selectedRow, 2);
  // N-trode 1 has the first row but no sites, so the fallback passes over it to n-trode 2 in row
  // 1.
  list = BuildNTrodeList(9, 0);
  EXPECT_EQ(list.selected, 2) << "not listed: the first n-trode with sites";
  EXPECT_EQ(list.selectedRow, 1);
}

TEST(NTrodeModel, WithoutNTrodeRecordsTheListSelectsNone) {
  testing::NTrodeInstrument world(4);
  const NTrodeList list = BuildNTrodeList(1, 0);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.selected, -1);
}

TEST(NTrodeModel, EveryChannelUpToTheLastHasItsPlaceInItsNTrode) {
  testing::NTrodeInstrument world(8);
  world.AddNTrode(1, "a", {2, 4, 6});
  world.AddNTrode(2, "b", {3, 5});
  // The last channel of the system belongs to an n-trode too.
  qzPKT_CHANINFO& last = world.cfg()->chaninfo[kChannelCount - 1];
  // Copying channel 1's record makes the last entry a front end like the others; its number and
  // group must be set after the copy, which would overwrite them.
  last = world.cfg()->chaninfo[0];
  last.chan = kChannelCount;
  last.spkgroup = 2;
  ChannelPositions positions;
  positions.Recompute(0);
  // Channel 1 was given no group. Places count from 0 within a group, so -1 can't be mistaken for
  // the first site.
  EXPECT_EQ(positions.Of(1), -1);
  EXPECT_EQ(positions.Of(2), 0);
  EXPECT_EQ(positions.Of(4), 1);
  EXPECT_EQ(positions.Of(6), 2);
  EXPECT_EQ(positions.Of(3), 0);
  EXPECT_EQ(positions.Of(5), 1);
  // The last channel follows 3 and 5 in n-trode 2, hence place 2; a table one entry short would
  // miss it.
  EXPECT_EQ(positions.Of(kChannelCount), 2);
  EXPECT_EQ(positions.Of(0), -1);
  EXPECT_EQ(positions.Of(kChannelCount + 1), -1);
}

TEST(NTrodeModel, PairsAndPlotPlacesFollowTheSiteCount) {
  EXPECT_EQ(PairsFor(4), (std::vector<SitePair>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
  EXPECT_EQ(PairsFor(3), (std::vector<SitePair>{{0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(PairsFor(2), (std::vector<SitePair>{{0, 1}}));
  EXPECT_TRUE(PairsFor(1).empty());
  EXPECT_EQ(PairsFor(7).size(), 6u) << "only four sites are used";

  struct Case {
    int sites, plots, rows, columns;
  };
  // Plots are the pairs of sites, n * (n - 1) / 2: four sites give 6 and one site gives none, so
  // its grid is 0 by 0.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 0}, Case{2, 1, 1, 1}, Case{3, 3, 1, 3}, Case{4, 6, 2, 3}}) {
    EXPECT_EQ(PlotCountFor(c.sites), c.plots) << c.sites;
    EXPECT_EQ(GridFor(c.sites).rows, c.rows) << c.sites;
    EXPECT_EQ(GridFor(c.sites).columns, c.columns) << c.sites;
    EXPECT_EQ(int(PlotPlaces(c.sites, {0, 0, 400, 300}).size()), c.plots) << c.sites;
  }
  // Four sites: two rows of three, (400 - 3 - 8) / 3 = 129 wide, (300 - 2 - 20) / 2 = 139 high.
  const std::vector<Rect> places = PlotPlaces(4, {10, 20, 400, 300});
  // The given area starts at 10, 20, and the first plot lies 4 right of and 16 below that corner:
  // 14, 36. Neighbours are one pixel apart, so columns step by 130 and rows by 140.
  EXPECT_EQ(places[0], (Rect{14, 36, 129, 139}));
  EXPECT_EQ(places[2], (Rect{14 + 2 * 130, 36, 129, 139}));
  EXPECT_EQ(places[3], (Rect{14, 36 + 140, 129, 139}));
  EXPECT_EQ(places[5], (Rect{14 + 2 * 130, 36 + 140, 129, 139}));
  // The last plot ends at 14 + 260 + 129 = 403 of 410 across and at 36 + 140 + 139 = 315 of 320
  // down.
  EXPECT_LE(places[5].left + places[5].width, 10 + 400);
  EXPECT_LE(places[5].top + places[5].height, 20 + 300);
}

TEST(NTrodeModel, TheCommandLineNamesTheNTrode) {
  EXPECT_EQ(NTrodeFromCommandLine({"NTrode"}), 0);
  EXPECT_EQ(NTrodeFromCommandLine({"NTrode", "5"}), 5);
  // The value after --instance must not be taken for the n-trode, whichever of the two comes
  // first; 0 stands for no number given.
  EXPECT_EQ(NTrodeFromCommandLine({"NTrode", "--instance", "2", "7"}), 7);
  EXPECT_EQ(NTrodeFromCommandLine({"NTrode", "12", "--instance", "2"}), 12);
  EXPECT_EQ(NTrodeFromCommandLine({"NTrode", "x"}), 0);
}

}  // namespace
}  // namespace ntrode
