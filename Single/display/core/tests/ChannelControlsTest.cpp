// The channel conversions, the hoop table's two forms, local classification and the
// re-sort of the shared cache, and the unit controls' texts.

#include "Single/display/core/ChannelScaling.h"
#include "Single/display/core/LocalSorting.h"
#include "Single/display/core/UnitControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace display {
namespace {

qzSCALING Scaling(int16_t digmax, int32_t anamax, int32_t anagain, const char* unit) {
  qzSCALING s{};
  s.digmin = int16_t(-digmax);
  s.digmax = digmax;
  s.anamax = anamax;
  s.anagain = anagain;
  std::strncpy(s.anaunit, unit, sizeof s.anaunit);
  return s;
}

TEST(ChannelScaling, ConvertsBothWaysAndShowsAZeroScalingUnscaled) {
  // 32764 / 8191 is 4, so four digital counts make one physical unit: -260 becomes -65 and -1
  // becomes -4.
  const ChannelScaling front = ChannelScaling::From(Scaling(32764, 8191, 1, "uV"));
  EXPECT_EQ(front.analogRange, 8191);
  EXPECT_EQ(front.Physical(-260), -65);   // truncated toward zero
  EXPECT_EQ(front.Digital(-65), -260);
  EXPECT_EQ(front.Digital(-1), -4);
  EXPECT_EQ(front.Digital(8191), 32764);
  EXPECT_EQ(front.units, "\xC2\xB5V");
  EXPECT_EQ(ChannelScaling::From(Scaling(32764, 5000, 1, "mV")).units, "mV");

  // A zero in digmax, anagain or anamax leaves no usable ratio; each alone must turn conversion
  // off and pass values through.
  for (const qzSCALING& broken : {Scaling(0, 8191, 1, "uV"), Scaling(32764, 8191, 0, "uV"), Scaling(32764, 0, 1, "uV")}) {
    const ChannelScaling s = ChannelScaling::From(broken);
    EXPECT_FALSE(s.Converts());
    EXPECT_EQ(s.Physical(1234), 1234);
    EXPECT_EQ(s.Digital(-77), -77);
  }
  // Products that leave 32 bits saturate instead of wrapping.
  const ChannelScaling wide = ChannelScaling::From(Scaling(1, 2000000000, 1, "V"));
  // 5 * 2000000000 / 1 is 10000000000, above the 32-bit maximum.
  EXPECT_EQ(wide.Physical(5), INT32_MAX);
}

TEST(ChannelScaling, NearestStepTakesTheLowerIndexOnATie) {
  const int32_t steps[] = {10, 20, 30, 40};
  EXPECT_EQ(NearestStep(steps, 4, 24), 1);
  // 25 is 5 away from both 20 and 30.
  EXPECT_EQ(NearestStep(steps, 4, 25), 1);
  EXPECT_EQ(NearestStep(steps, 4, 26), 2);
  EXPECT_EQ(NearestStep(steps, 4, -100), 0);
  EXPECT_EQ(NearestStep(steps, 4, 1000), 3);
  // An empty table also gives 0, so the result is a usable index only when there are steps.
  EXPECT_EQ(NearestStep(steps, 0, 5), 0);
}

TEST(HoopRecord, LimitsAreHeldToSixteenBitsAndComeBackSignExtended) {
  HoopTable hoops{};
  // Limits of +-40000 do not fit and are held to +-32767, so the round trip differs from the
  // original until the held limits are written there too.
  hoops[0][0] = {1, 5, -40000, 40000};
  hoops[4][3] = {1, 127, -12, 300};
  qzHOOP record[kHoopUnits][kHoopsPerUnit];
  HoopsToRecord(hoops, record);
  EXPECT_EQ(record[0][0].min, -32767);
  EXPECT_EQ(record[0][0].max, 32767);
  EXPECT_EQ(record[4][3].time, 127);
  const HoopTable back = HoopsFromRecord(record);
  EXPECT_EQ(back[4][3].min, -12);
  EXPECT_EQ(back[0][0].min, -32767);
  EXPECT_FALSE(SameHoops(back, hoops));
  hoops[0][0] = {1, 5, -32767, 32767};
  EXPECT_TRUE(SameHoops(back, hoops));
  // Units count from 1 here, so unit 1 is row 0; the out-of-range 9 counts as no hoops.
  EXPECT_EQ(ValidHoopCount(hoops, 1), 1);
  EXPECT_EQ(ValidHoopCount(hoops, 2), 0);
  EXPECT_EQ(ValidHoopCount(hoops, 9), 0);
}

qzPKT_SPIKE Spike(uint16_t chid, uint16_t unit, int16_t valueAt10, int samples = 48) {
  qzPKT_SPIKE spike{};
  spike.header.chid = chid;
  spike.header.type = unit;
  // 16 bytes are counted besides the samples, and dlen is in 4-byte words: 48 samples give 28,
  // which ReadableSamples turns back into 48.
  spike.header.dlen = uint16_t((16 + 2 * samples) / 4);
  spike.wave[10] = valueAt10;
  return spike;
}

TEST(LocalClassification, FirstMatchingUnitWinsAndAHoopOutsideTheSpikeMatchesNothing) {
  HoopTable hoops{};
  hoops[1][0] = {1, 10, 100, 200};  // unit 2
  hoops[2][0] = {1, 10, 150, 300};  // unit 3
  hoops[2][1] = {0, 0, 0, 0};       // an invalid hoop between valid ones is passed over
  hoops[2][2] = {1, 11, -5, 5};
  // Both units test sample 10, and 150 to 200 satisfies both: 200 goes to unit 2 because it comes
  // first. 100 and 200 also show that the limits are inclusive. 250 reaches unit 3, whose hoop on
  // sample 11 accepts the 0 there.
  struct Case {
    int16_t value;
    uint32_t unit;
  } cases[] = {{50, 0}, {100, 2}, {200, 2}, {250, 3}, {301, 0}};
  for (const Case& c : cases) EXPECT_EQ(ClassifyByHoops(hoops, Spike(1, 0, c.value), 48), c.unit) << c.value;

  HoopTable beyond{};
  // The limits accept nearly any value, so only the index can make this fail.
  beyond[0][0] = {1, 60, -32767, 32767};  // index past a 48-sample spike
  EXPECT_EQ(ClassifyByHoops(beyond, Spike(1, 0, 0), 48), 0u);
  beyond[0][0].sampleIndex = -1;
  EXPECT_EQ(ClassifyByHoops(beyond, Spike(1, 0, 0), 48), 0u);
  HoopTable unitOneSkipped{};
  unitOneSkipped[0][1] = {1, 10, -32767, 32767};  // first hoop invalid: the unit is skipped
  EXPECT_EQ(ClassifyByHoops(unitOneSkipped, Spike(1, 0, 0), 48), 0u);
}

TEST(LocalClassification, ResortTouchesOnlyTheChannelsNewestCachedSpikes) {
  auto cache = std::make_unique<qzSPKCACHE>();
  std::memset(cache.get(), 0, sizeof *cache);
  cache->slotCount = qzSPIKE_SLOTS;
  cache->slotBytes = sizeof(qzPKT_SPIKE);
  // 1000 spikes wrap the 400 slots, leaving spikes 600 to 999. Every tenth is on channel 9, and
  // all start as unit 4 with a value inside the hoop set below.
  for (uint32_t i = 0; i < 1000; ++i) {
    cache->spikes[cache->nextSlot] = Spike(i % 10 == 0 ? 9 : 7, 4, 150);
    cache->nextSlot = (cache->nextSlot + 1) % cache->slotCount;
    ++cache->spikesWritten;
  }
  EXPECT_EQ(RecentSpikeCount(ReadCacheState(*cache)), 370u);
  HoopTable hoops{};
  hoops[1][0] = {1, 10, 100, 200};
  // The newest 370 are spikes 630 to 999, with 37 on channel 9.
  EXPECT_EQ(ResortCachedSpikes(*cache, 7, true, hoops, 48), 333u);  // 370 minus the other channel's 37
  uint32_t unitTwo = 0, untouched = 0;
  for (const qzPKT_SPIKE& spike : cache->spikes) {
    if (spike.header.type == 2) ++unitTwo;
    if (spike.header.type == 4) ++untouched;
  }
  EXPECT_EQ(unitTwo, 333u);
  // The 67 left are the 37 of the other channel and the 30 oldest slots.
  EXPECT_EQ(untouched, 400u - 333u);
  EXPECT_EQ(ResortCachedSpikes(*cache, 7, false, hoops, 48), 333u) << "without hoop sorting every spike is unit 0";

  // The 30 oldest slots of a full cache are left out, so caches of up to 30 slots have none to
  // re-sort; 12 written spikes in 400 slots all count.
  for (uint32_t slots : {0u, 10u, 30u}) {
    CacheState small{slots, 0, 500};
    EXPECT_EQ(RecentSpikeCount(small), 0u) << slots;
  }
  EXPECT_EQ(RecentSpikeCount(CacheState{400, 5, 12}), 12u);
}

TEST(UnitControls, TextsOfTheBinSliderListsAndLabels) {
  EXPECT_EQ(IntervalBinStepAt(0).milliseconds, 1);
  EXPECT_STREQ(IntervalBinStepAt(1).title, "ISI Histogram - 25ms");
  EXPECT_STREQ(IntervalBinStepAt(7).title, "ISI Histogram - 1.6s");
  EXPECT_EQ(IntervalBinStepAt(9).milliseconds, 1600);
  const auto filters = DisplayFilterEntries();
  // Two leading entries, five units, then noise and ALL.
  ASSERT_EQ(filters.size(), 9u);
  EXPECT_EQ(filters[0].text, "Show Spikes");
  EXPECT_EQ(filters[4].text, "Show Unit 3");
  EXPECT_EQ(filters[4].data, 8u);
  EXPECT_TRUE(FilterShowsNoise(filters[7].data));
  EXPECT_FALSE(FilterShowsNoise(filters[0].data));
  EXPECT_EQ(PersistRedrawCount(100, true), 75u);
  EXPECT_EQ(PersistRedrawCount(100, false), 0u);

  qzMANUALUNITMAPPING mapping{};
  // Override 0 is unit 1 itself, so no Mapped line appears; without hoop rules the text is a
  // single blank.
  mapping.nOverride = 0;
  EXPECT_EQ(UnitRulesText(1, 2, true, mapping), "Rules: 2\n");
  EXPECT_EQ(UnitRulesText(1, 2, false, mapping), " ");
  mapping.valid = 1;
  mapping.nOverride = 254;
  EXPECT_EQ(UnitRulesText(1, 0, true, mapping), "Rules: 0\nOverridden\nMapped N\n");
  mapping.valid = 0;
  mapping.nOverride = 3;
  EXPECT_EQ(UnitRulesText(2, 1, true, mapping), "Rules: 1\nMapped 4\n");
  EXPECT_EQ(UnitNameText(3, true), "Unit 3 *");
  EXPECT_EQ(UnitNameText(3, false), "Unit 3");
}

}  // namespace
}  // namespace display
