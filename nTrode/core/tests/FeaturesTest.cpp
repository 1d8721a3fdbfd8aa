// The pair plots' points: coincident live spikes, the rebuild from the caches, the three
// feature kinds and missing sites.

#include "nTrode/core/NTrodePump.h"
#include "nTrode/core/PairFeatures.h"
#include "nTrode/core/tests/NTrodeInstrument.h"

#include <gtest/gtest.h>

#include <map>

namespace ntrode {
namespace {

using testing::NTrodeInstrument;

SiteCaches CachesOf(NTrodeInstrument& world, const NTrodeMembers& members) {
  SiteCaches caches{};
  for (int i = 0; i < members.siteCount; ++i) caches[size_t(i)] = world.Cache(members.channels[size_t(i)]);
  return caches;
}

std::map<int, int> PerPlot(const std::vector<PlotPoint>& points) {
  std::map<int, int> count;
  for (const PlotPoint& p : points) ++count[p.plot];
  return count;
}

TEST(PairFeatures, ATetrodeEventGivesEveryPlotOnePointAndPairsTheRightSites) {
  NTrodeInstrument world(4);
  world.AddNTrode(1, "tet", {1, 2, 3, 4});
  const NTrodeMembers members = ReadNTrode(1, 0);
  const SiteCaches caches = CachesOf(world, members);
  // All four spikes of the event are cached before the packets are read.
  std::vector<qzPKT_SPIKE> event;
  for (uint32_t c = 1; c <= 4; ++c) event.push_back(NTrodeInstrument::Spike(c, uint16_t(c), 9000, int16_t(100 * c), -5));
  for (const qzPKT_SPIKE& s : event) world.Cache(s);
  EventPoints eventPoints;
  std::vector<PlotPoint> all;
  for (const qzPKT_SPIKE& s : event) {
    const std::vector<PlotPoint> points = LivePoints(s, caches, 4, FeatureKind::Peak);
    EXPECT_EQ(points.size(), 3u) << "the pairs without the arriving channel";
    const std::vector<PlotPoint> kept = eventPoints.FirstOfEvent(points, s.header.time);
    all.insert(all.end(), kept.begin(), kept.end());
  }
  // Two packets from outside each pair find its point; the plot keeps it once.
  EXPECT_EQ(PerPlot(all), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
  // The next event is another time stamp: every plot takes a point again.
  EXPECT_EQ(eventPoints.FirstOfEvent(LivePoints(event[0], caches, 4, FeatureKind::Peak), 9001).size(), 3u);
  // Plot 4 compares sites 2 and 4: x the peak of channel 2, y of channel 4, unit of site 2.
  for (const PlotPoint& p : all)
    if (p.plot == 4) {
      EXPECT_EQ(p.position[0], 200.0f);
      EXPECT_EQ(p.position[1], 400.0f);
      EXPECT_EQ(p.position[2], 0.0f);
      EXPECT_EQ(p.unit, 2u);
    }
}

TEST(PairFeatures, ASpikeMissingOnOneSiteLeavesOutExactlyItsPairs) {
  NTrodeInstrument world(4);
  world.AddNTrode(1, "tet", {1, 2, 3, 4});
  const SiteCaches caches = CachesOf(world, ReadNTrode(1, 0));
  world.Cache(NTrodeInstrument::Spike(1, 1, 500, 10, -20));
  world.Cache(NTrodeInstrument::Spike(2, 1, 500, 10, -20));
  world.Cache(NTrodeInstrument::Spike(4, 1, 499, 10, -20));  // another time: missing
  const qzPKT_SPIKE arriving = NTrodeInstrument::Spike(3, 1, 500, 10, -20);
  world.Cache(arriving);
  // Sites 1 and 2 coincide; site 3 is the arriving one, site 4 missing: plot 0 only.
  EXPECT_EQ(PerPlot(LivePoints(arriving, caches, 4, FeatureKind::Peak)), (std::map<int, int>{{0, 1}}));
  // The rebuild has no time check: every pair of the newest spikes.
  EXPECT_EQ(RebuildPoints(caches, 4, FeatureKind::Peak).size(), 6u);
}

TEST(PairFeatures, FeatureKindsAndTheMissingMarks) {
  const SiteFeatures a{120, -300, 2}, b{-40, 250, 0};
  float p[3];
  ASSERT_TRUE(PointOf(FeatureKind::Peak, a, b, p));
  EXPECT_EQ(p[0], 120.0f);
  EXPECT_EQ(p[1], -40.0f);
  ASSERT_TRUE(PointOf(FeatureKind::Valley, a, b, p));
  EXPECT_EQ(p[0], 300.0f);
  EXPECT_EQ(p[1], 250.0f) << "|valley| on both axes";
  ASSERT_TRUE(PointOf(FeatureKind::Amplitude, a, b, p));
  EXPECT_EQ(p[0], 420.0f);
  EXPECT_EQ(p[1], 210.0f);
  const SiteFeatures noPeak{SiteFeatures::kNoPeak, -3, 0}, noValley{5, SiteFeatures::kNoValley, 0};
  EXPECT_FALSE(PointOf(FeatureKind::Peak, noPeak, b, p));
  EXPECT_TRUE(PointOf(FeatureKind::Valley, noPeak, b, p));
  EXPECT_FALSE(PointOf(FeatureKind::Valley, a, noValley, p));
  EXPECT_TRUE(PointOf(FeatureKind::Peak, a, noValley, p));
  EXPECT_FALSE(PointOf(FeatureKind::Amplitude, noPeak, b, p));
  // A packet too short for its features has none.
  qzPKT_SPIKE shortSpike = NTrodeInstrument::Spike(1, 1, 0, 7, -7);
  shortSpike.header.dlen = 2;
  EXPECT_EQ(FeaturesOf(shortSpike).peak, SiteFeatures::kNoPeak);
}

TEST(PairFeatures, AStereotrodeGainsNoLivePointsAndTheRebuildFillsItsPlot) {
  NTrodeInstrument world(4);
  world.AddNTrode(2, "st", {3, 4});
  const NTrodeMembers members = ReadNTrode(2, 0);
  const SiteCaches caches = CachesOf(world, members);
  for (uint64_t t = 1; t <= 5; ++t) {
    world.Cache(NTrodeInstrument::Spike(3, 1, 30 * t, int16_t(t), -1));
    const qzPKT_SPIKE arriving = NTrodeInstrument::Spike(4, 1, 30 * t, int16_t(10 * t), -1);
    world.Cache(arriving);
    EXPECT_TRUE(LivePoints(arriving, caches, 2, FeatureKind::Peak).empty());
  }
  const std::vector<PlotPoint> points = RebuildPoints(caches, 2, FeatureKind::Peak);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0].plot, 0);
  EXPECT_EQ(points[0].position[0], 5.0f) << "newest first";
  EXPECT_EQ(points[0].position[1], 50.0f);
}

TEST(PairFeatures, TheRebuildUsesTheNewest370OfEveryCacheAndNothingWithoutTheFirst) {
  NTrodeInstrument world(4);
  world.AddNTrode(1, "tri", {1, 2, 3});
  SiteCaches caches = CachesOf(world, ReadNTrode(1, 0));
  for (uint64_t t = 0; t < 1000; ++t)
    for (uint32_t c = 1; c <= 3; ++c) world.Cache(NTrodeInstrument::Spike(c, 0, t, int16_t(t % 300), -1));
  const uint32_t slots = caches[0]->slotCount;
  EXPECT_EQ(RebuildPoints(caches, 3, FeatureKind::Peak).size(), size_t(3 * (slots - 30)));
  caches[0] = nullptr;
  EXPECT_TRUE(RebuildPoints(caches, 3, FeatureKind::Peak).empty());
}

}  // namespace
}  // namespace ntrode
