// The channels a trace may show and where their samples lie, on a test instance.

#include "Oscilloscope/traces/TraceChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzPacket.h"
#include "utilities/testing/SmallInstrument.h"

#include <gtest/gtest.h>

#include <limits>

namespace scope {
namespace {

// Builds channel and group records straight in the configuration of a test instance, so each test
// sets just the fields its query depends on.
class TraceChannelsTest : public ::testing::Test {
 protected:
  qzCFGBUFF* cfg() { return reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }
  // Starts as a front end with a scaling of its own and is then relabelled through chancaps, the
  // field ListTraceChannels sorts by. The 5000 and mV differ from the default front end's values,
  // so a mix-up of the two kinds shows.
  uint32_t AddAnalogIn() {
    const uint32_t channel = instrument.AddFrontEnd({-32764, 32764, -5000, 5000, 1, "mV"});
    instrument.Chan(channel).chancaps = kAnalogInCaps;
    return channel;
  }
  // Group 0 is a useful argument: the channel then has the sampling capability but no continuous
  // stream.
  void Sample(uint32_t channel, uint32_t group) {
    instrument.Chan(channel).ainpcaps |= qzAINP_SAMPLING;
    instrument.Chan(channel).smpgroup = group;
  }
  // Instrument and group numbers start at 1 while the array indexes start at 0. The list is copied
  // without a bounds check, so it must fit the record's array.
  void Group(uint32_t instrumentNumber, uint32_t group, uint32_t period, std::initializer_list<uint16_t> list) {
    qzPKT_GROUPINFO& g = cfg()->groupinfo[instrumentNumber - 1][group - 1];
    g.header.chid = qzCHID_CONFIG;
    g.header.type = qzTYPE_GROUPINFO_REPORT;
    // The length is counted in units of four bytes and leaves out the header.
    g.header.dlen = uint16_t((sizeof g - qzPKT_HEADER_SIZE) / 4);
    g.proc = instrumentNumber;
    g.group = group;
    g.period = period;
    g.length = uint32_t(list.size());
    uint32_t k = 0;
    for (uint16_t c : list) g.list[k++] = c;
  }

  // Must stay declared before instrument, which takes it as a constructor argument; members are
  // initialized in declaration order.
  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
};

// The kinds are created interleaved, so the expected order can come only from the grouping and not
// from the order of creation.
TEST_F(TraceChannelsTest, FrontEndsComeFirstThenTheAnalogInputsAndOtherKindsAreLeftOut) {
  const uint32_t ai1 = AddAnalogIn();
  const uint32_t fe1 = instrument.AddFrontEnd();
  instrument.AddDigitalInput();
  const uint32_t odd = instrument.AddFrontEnd();
  // Differs from both listed capability values, so the channel must be missing from the result.
  instrument.Chan(odd).chancaps = 0x105;
  const uint32_t fe2 = instrument.AddFrontEnd();
  const uint32_t ai2 = AddAnalogIn();
  std::snprintf(instrument.Chan(fe1).label, 16, "elec001");
  const std::vector<ChannelEntry> list = ListTraceChannels(0);
  std::vector<uint32_t> channels;
  for (const ChannelEntry& e : list) channels.push_back(e.channel);
  EXPECT_EQ(channels, (std::vector<uint32_t>{fe1, fe2, ai1, ai2}));
  EXPECT_EQ(list[0].label, "elec001");
}

// A trace gets samples from a continuous group or from the raw stream; a channel with
// neither says so in the lists.
TEST_F(TraceChannelsTest, AnEntrySaysWhenTheChannelHasNoContinuousData) {
  struct Case {
    const char* label;
    uint32_t group;
    bool raw;
    bool samples;
  } cases[] = {{"continuous", 5, false, true}, {"raw only", 0, true, true}, {"neither", 0, false, false}};
  for (const Case& c : cases) {
    qzPKT_CHANINFO& record = instrument.Chan(instrument.AddFrontEnd());
    // Every case gets both capabilities; only the group and the raw option decide whether samples
    // arrive.
    record.ainpcaps |= qzAINP_SAMPLING | qzAINP_OPTIONS;
    record.smpgroup = c.group;
    record.ainpopts = c.raw ? qzAINPOPT_RAWSTREAM : 0;
    std::snprintf(record.label, sizeof record.label, "%s", c.label);
  }
  const std::vector<ChannelEntry> list = ListTraceChannels(0);
  // Fatal on a mismatch, because the loop below indexes both arrays with k. They line up since the
  // channels are added in case order and the list keeps channel order.
  ASSERT_EQ(list.size(), std::size(cases));
  for (size_t k = 0; k < list.size(); ++k) {
    SCOPED_TRACE(cases[k].label);
    EXPECT_EQ(list[k].samples, cases[k].samples);
    EXPECT_EQ(ChannelListText(list[k]),
              cases[k].samples ? std::string(cases[k].label) : std::string(cases[k].label) + " (not sampled)");
  }
}

// Covers three channels: fe has both streams, rawOnly has sampling but group 0, and none is left
// without the sampling capability.
TEST_F(TraceChannelsTest, TheGroupIsTheContinuousOneOrTheRawStreamsWhenAskedOrWhenThereIsNoOther) {
  const uint32_t fe = instrument.AddFrontEnd();
  const uint32_t rawOnly = instrument.AddFrontEnd();
  const uint32_t none = instrument.AddFrontEnd();
  Sample(fe, 5);
  Sample(rawOnly, 0);
  for (uint32_t c : {fe, rawOnly}) {
    instrument.Chan(c).ainpcaps |= qzAINP_OPTIONS;
    instrument.Chan(c).ainpopts |= qzAINPOPT_RAWSTREAM;
  }
  EXPECT_EQ(GetTraceGroup(fe, false, 0), 5u);
  EXPECT_EQ(GetTraceGroup(fe, true, 0), kRawGroup);
  EXPECT_EQ(GetTraceGroup(rawOnly, false, 0), kRawGroup);
  EXPECT_EQ(GetTraceGroup(none, false, 0), kNoGroup) << "no sampling capability";
  EXPECT_EQ(GetTraceGroup(0, false, 0), kNoGroup);
  EXPECT_EQ(GetTraceGroup(597, false, 0), kNoGroup);
  EXPECT_TRUE(ReadChannelStreams(rawOnly, 0).raw);
  EXPECT_FALSE(ReadChannelStreams(rawOnly, 0).continuous);
  EXPECT_TRUE(ReadChannelStreams(fe, 0).continuous);
  // Clearing the options turns the raw stream off while group 5 remains, which reaches the
  // fallback at the end of GetTraceGroup.
  instrument.Chan(fe).ainpopts = 0;
  EXPECT_EQ(GetTraceGroup(fe, true, 0), 5u) << "raw asked for but off: the continuous group";
}

TEST_F(TraceChannelsTest, ThePlaceIsFoundAmongRunningInstrumentsOnly) {
  const uint32_t a = instrument.AddFrontEnd();
  const uint32_t b = instrument.AddFrontEnd();
  // Channel a is listed second, so its expected position is 1; a lookup that returned the default
  // or the first entry would fail.
  Group(1, 5, 1, {uint16_t(b), uint16_t(a)});
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  TracePlace place = LookupTracePlace(a, 5, 0);
  EXPECT_EQ(place.instrument, 1u);
  EXPECT_EQ(place.position, 1u);
  EXPECT_EQ(LookupTracePlace(a, 4, 0).position, kNoPosition) << "no such group record";
  // Group 9 is above the highest group, so the lookup returns before it reads any list.
  EXPECT_EQ(LookupTracePlace(a, 9, 0).position, kNoPosition);

  // Instrument 1 absent and instrument 2 running: its list entries match without offset.
  instance.SetInstrumentState(1, 0);
  instance.SetInstrumentState(2, qzINSTRUMENT_RUNNING);
  Group(2, 5, 1, {7, uint16_t(a)});
  place = LookupTracePlace(a, 5, 0);
  EXPECT_EQ(place.instrument, 2u);
  EXPECT_EQ(place.position, 1u);
}

TEST_F(TraceChannelsTest, GroupTablesComeFromTheLowestRunningInstrument) {
  GroupTables tables;
  // A marker value that shows whether a failed load touches the tables; the successful load below
  // replaces it with 30000.
  tables.groupRate[5] = 77;
  instance.SetInstrumentState(1, 0);
  EXPECT_FALSE(LoadGroupTables(tables, 0));
  EXPECT_EQ(tables.groupRate[5], 77u) << "unchanged without a running instrument";
  Group(1, 2, 30, {1});
  Group(1, 5, 1, {1});
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  ASSERT_TRUE(LoadGroupTables(tables, 0));
  // 30000 / 30 gives 1000 samples per second, and the period itself is the tick weight.
  EXPECT_EQ(tables.groupRate[2], 1000u);
  EXPECT_EQ(tables.tickWeight[2], 30u);
  EXPECT_EQ(tables.groupRate[5], 30000u);
  // Group 0 is never queried, and group 3 has no record here; both end up as 0.
  EXPECT_EQ(tables.groupRate[0], 0u);
  EXPECT_EQ(tables.groupRate[3], 0u);
}

// The analog input is added first, so the first front end is not the first channel; each kind has
// to be looked up by itself.
TEST_F(TraceChannelsTest, ScalingsOfTheFirstChannelOfEachKind) {
  AddAnalogIn();
  instrument.AddFrontEnd();
  ChannelScalings s;
  LoadChannelScalings(s, 0);
  EXPECT_EQ(s.feDigMax, 32764);
  EXPECT_EQ(s.feAnaMax, 8191);
  EXPECT_EQ(s.feUnit, "uV");
  EXPECT_EQ(s.aiAnaMax, 5000);
  EXPECT_EQ(s.aiUnit, "mV");
}

TEST(TraceScaling, ZerosNeverDivide) {
  EXPECT_FLOAT_EQ(DigitalPerUnit(32764, 8191), 32764.0f / 8191.0f);
  EXPECT_FLOAT_EQ(DigitalPerUnit(1, 5000), 1.0f / 5000.0f) << "computed in floating point, not 0";
  EXPECT_FLOAT_EQ(DigitalPerUnit(0, 5000), 1.0f);
  EXPECT_FLOAT_EQ(DigitalPerUnit(32764, 0), 1.0f);
  const qzSCALING fe{-32764, 32764, -8191, 8191, 1, "uV"};
  // 32764 x 90 / 8191 is exactly 360, and the next check converts 360 back to 90.
  EXPECT_EQ(AnalogToDigital(fe, 90.0f), 32764 * 90 / 8191);
  EXPECT_EQ(DigitalToAnalog(fe, 360), 360 * 8191 / 32764);
  const qzSCALING noGain{-32764, 32764, -8191, 8191, 0, "uV"};
  EXPECT_EQ(AnalogToDigital(noGain, 90.0f), 90);
  EXPECT_EQ(DigitalToAnalog(noGain, 90), 90);
  // 1 / 5 is 0 in whole numbers, so the value comes back unchanged instead of being divided by
  // zero.
  const qzSCALING smallQuotient{-32764, 32764, -1, 1, 5, "uV"};
  EXPECT_EQ(AnalogToDigital(smallQuotient, 90.0f), 90) << "anamax / anagain is 0";
}

// Records come from the instrument: a quotient that does not fit 32 bits still converts.
TEST(TraceScaling, ExtremeScalingsConvertWithoutOverflow) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    qzSCALING scaling;
    float analog;
    int32_t digital;
    // 32764 x 1000000 / 2^31 is about 15.26, cut to 15; a negative quotient only flips the sign.
    int32_t expectedDigital;
    // 65528 is twice digmax, so a quotient of 2^31 gives 2^32, which saturates at the limit of its
    // sign. In the last case 2 x (2^31 - 1) / 32764 is cut to 131088 and needs no saturation,
    // although the product itself exceeds 32 bits.
    int32_t expectedAnalog;
  } cases[] = {
      // anamax / anagain = 2^31: one past the largest 32-bit value.
      {"quotient 2^31", {-32764, 32764, 0, kMin, -1, "uV"}, 1.0e6f, 65528, 15, kMax},
      {"negative quotient 2^31", {-32764, 32764, 0, kMin, 1, "uV"}, 1.0e6f, 65528, -15, kMin},
      {"largest quotient", {-32764, 32764, 0, kMax, 1, "uV"}, 1.0e6f, 2, 15, 131088},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnalogToDigital(c.scaling, c.analog), c.expectedDigital);
    EXPECT_EQ(DigitalToAnalog(c.scaling, c.digital), c.expectedAnalog);
  }
}

}  // namespace
}  // namespace scope
