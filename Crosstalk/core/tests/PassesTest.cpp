// The passes of a crosstalk run: for channel counts up to and beyond what a sample
// group lists, on one instrument and on several, every pass puts at most a group on any
// instrument, and every pair of channels is correlated in exactly one pass that holds
// both of its channels. On a test instance: an instrument of 512 channels is sampled
// pass by pass, its group never listing more than it holds and only the pass's cells
// keeping records; a run in many passes finds exactly what one pass of every channel
// finds; a run that ends between passes counts only the channels whose passes were all
// done and names the others.

#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "Crosstalk/core/CrosstalkMeasurement.h"
#include "Crosstalk/core/CrosstalkPasses.h"
#include "Crosstalk/core/tests/CrosstalkTesting.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzLimits.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

namespace crosstalk {
namespace {

// Instruments of these channel counts, numbered one after the other.
std::vector<std::vector<uint32_t>> Instruments(const std::vector<uint32_t>& counts) {
  std::vector<std::vector<uint32_t>> instruments;
  uint32_t next = 0;
  for (uint32_t count : counts) {
    std::vector<uint32_t> channels(count);
    std::iota(channels.begin(), channels.end(), next);
    next += count;
    instruments.push_back(std::move(channels));
  }
  return instruments;
}

struct Case {
  std::vector<uint32_t> counts;
  uint32_t passes;
};

TEST(CrosstalkPasses, EveryPairIsCorrelatedOnceInAPassThatHoldsBothAndNoPassHoldsMoreThanAGroup) {
  for (const Case& c : {Case{{8}, 1}, Case{{272}, 1}, Case{{273}, 3}, Case{{512}, 6}, Case{{272, 272}, 1},
                        Case{{512, 32}, 10}, Case{{300, 100}, 6}, Case{{96, 96, 96}, 1}}) {
    std::string name;
    for (uint32_t count : c.counts) name += std::to_string(count) + " ";
    SCOPED_TRACE("instruments of " + name);
    const auto instruments = Instruments(c.counts);
    const PassPlan plan(instruments, qzMAX_GROUP_CHANS);
    ASSERT_EQ(plan.PassCount(), c.passes);
    const uint32_t total = std::accumulate(c.counts.begin(), c.counts.end(), 0u);

    for (uint32_t pass = 0; pass < plan.PassCount(); ++pass) {
      const std::vector<uint32_t> held = plan.Channels(pass);
      ASSERT_TRUE(std::is_sorted(held.begin(), held.end()));
      for (const auto& instrument : instruments) {
        const auto on = std::count_if(held.begin(), held.end(), [&](uint32_t index) {
          return index >= instrument.front() && index <= instrument.back();
        });
        EXPECT_LE(uint32_t(on), qzMAX_GROUP_CHANS) << "pass " << pass;
      }
      for (uint32_t index = 0; index < total; ++index)
        EXPECT_EQ(plan.Holds(pass, index), std::binary_search(held.begin(), held.end(), index));
    }

    uint64_t pairs = 0;
    for (uint32_t one = 0; one < total; ++one) {
      uint32_t firsts = 0, lasts = 0;
      for (uint32_t pass = 0; pass < plan.PassCount(); ++pass) {
        firsts += plan.IsFirstPassOf(pass, one);
        lasts += plan.IsLastPassOf(pass, one);
        if (plan.IsFirstPassOf(pass, one) || plan.IsLastPassOf(pass, one)) {
          ASSERT_TRUE(plan.Holds(pass, one));
        }
      }
      ASSERT_EQ(firsts, 1u) << one;
      ASSERT_EQ(lasts, 1u) << one;
      for (uint32_t other = one + 1; other < total; ++other) {
        uint32_t correlated = 0;
        for (uint32_t pass = 0; pass < plan.PassCount(); ++pass) {
          if (!plan.Correlates(pass, one, other)) continue;
          ++correlated;
          ASSERT_EQ(plan.Correlates(pass, other, one), true);
          ASSERT_TRUE(plan.Holds(pass, one) && plan.Holds(pass, other));
        }
        ASSERT_EQ(correlated, 1u) << "channels " << one + 1 << " and " << other + 1;
        ++pairs;
      }
    }
    EXPECT_EQ(pairs, uint64_t(total) * (total - 1) / 2);
  }
}

// 512 channels: four blocks of 128, block 1 complete after the first three passes.
TEST(CrosstalkPasses, FiveHundredTwelveChannelsGoInSixPassesOfTwoBlocks) {
  const PassPlan plan(Instruments({512}), qzMAX_GROUP_CHANS);
  ASSERT_EQ(plan.BlockCount(), 4u);
  const uint32_t blocks[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (uint32_t pass = 0; pass < 6; ++pass) {
    std::vector<uint32_t> expected;
    for (uint32_t block : blocks[pass])
      for (uint32_t k = 0; k < 128; ++k) expected.push_back(block * 128 + k);
    EXPECT_EQ(plan.Channels(pass), expected) << pass;
  }
  EXPECT_TRUE(plan.IsLastPassOf(2, 0));
  EXPECT_TRUE(plan.IsLastPassOf(5, 511));
  // The pairs within a block go with the first pass that holds it.
  EXPECT_TRUE(plan.Correlates(0, 0, 1));
  EXPECT_TRUE(plan.Correlates(0, 128, 129));
  EXPECT_TRUE(plan.Correlates(1, 256, 257));
  EXPECT_FALSE(plan.Correlates(1, 0, 1));
  EXPECT_FALSE(plan.Correlates(3, 128, 129));
}

TEST(CrosstalkPasses, NoChannelsNoPasses) {
  EXPECT_EQ(PassPlan(Instruments({0}), qzMAX_GROUP_CHANS).PassCount(), 0u);
  EXPECT_EQ(PassPlan::AllAtOnce({}).PassCount(), 0u);
  const PassPlan all = PassPlan::AllAtOnce({2, 5, 600});
  ASSERT_EQ(all.PassCount(), 1u);
  EXPECT_TRUE(all.Correlates(0, 2, 600));
  EXPECT_FALSE(all.Holds(0, 3));
  EXPECT_FALSE(all.Holds(0, 9000));
}

using impedance::testing::GroupPacket;
using impedance::testing::StoredInstruments;
using instlib::testing::Packet;
using instlib::testing::TestInstance;
using testing::RecordingWindow;

std::vector<uint16_t> Range(uint16_t first, uint16_t last) {
  std::vector<uint16_t> range(last - first + 1u);
  std::iota(range.begin(), range.end(), first);
  return range;
}

std::vector<grid::GridPos> EveryChannelPlaced(uint32_t count) {
  std::vector<grid::GridPos> positions(count);
  for (uint32_t i = 0; i < count; ++i) positions[i] = {int32_t(i % 16), int32_t(i / 16)};
  return positions;
}

// The sampling requests sent since the last drain: channel and group, in order.
std::vector<std::pair<uint32_t, uint32_t>> SamplingRequests(TestInstance& instance) {
  std::vector<std::pair<uint32_t, uint32_t>> requests;
  for (const Packet& packet : instance.DrainGlobal()) {
    const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
    if (record->header.type == qzTYPE_CHANINFO_SAMPLING_SET) requests.emplace_back(record->chan, record->smpgroup);
  }
  return requests;
}

// Instrument 1 takes the list into sample group 5 and reports it in the stream.
void TakeGroup5(CrosstalkMeasurement& m, StoredInstruments& instruments, const std::vector<uint16_t>& list) {
  instruments.SetGroup5(1, list);
  const auto report = instruments.Group5Report(1);
  m.HandlePacket(report.data(), report.size());
}

// Feeds instrument 1's pass until its records are complete: packet after packet of the
// listed channels' records, sample j of every record once storage has taken sample j - 1.
void CollectPass(CrosstalkMeasurement& m, StoredInstruments& instruments,
                 const std::vector<std::vector<int16_t>>& records) {
  const std::vector<uint16_t> list = m.MeasuredList(1);
  ASSERT_FALSE(list.empty());
  TakeGroup5(m, instruments, list);
  m.StartCollection();
  const CrosstalkCell& first = *m.CellAt(list.front() - 1u);
  std::vector<int16_t> samples(list.size());
  uint32_t j = 0;
  testing::PacketClock clock;
  for (uint32_t k = 0; k < 2 * kCollectionSamples && !m.CollectionFinished(); ++k) {
    for (size_t i = 0; i < list.size(); ++i) samples[i] = records[list[i] - 1u][j];
    clock.Send(m, GroupPacket(1, samples));
    if (first.Samples().size() == j + 1) ++j;
  }
  ASSERT_TRUE(m.CollectionFinished());
  ASSERT_EQ(j, kCollectionSamples);
}

// As the wizard goes: once a pass's records are complete the next pass is set up, then
// the pass is calculated channel by channel.
bool CalculatePassAndSetUpTheNext(CrosstalkMeasurement& m) {
  const bool more = m.PrepareNextPass();
  for (uint32_t index : m.CollectedChannels()) m.CalculateChannel(index);
  return more;
}

// 512 channels, more than the 272 a sample group lists: six passes of 256. Going from
// one pass to the next, the channels that leave go out of the group before the new ones
// join, so it never lists more than it holds; every channel is sampled in some pass; and
// only the cells of the pass being collected keep a record.
TEST(CrosstalkInPasses, AnInstrumentOf512ChannelsIsSampledPassByPass) {
  TestInstance instance;
  StoredInstruments instruments(instance);
  instruments.Add(1, 512, 0);
  RecordingWindow window;
  CrosstalkMeasurement m(grid::ReadGridChannels(), true, window);
  m.SetPositions(EveryChannelPlaced(m.Count()));
  m.PrepareChannels();
  ASSERT_EQ(m.PassCount(), 6u);
  EXPECT_EQ(m.MeasuredList(1), Range(1, 256));
  std::set<uint32_t> inGroup;
  std::set<uint32_t> sampled;
  const auto apply = [&](const std::vector<std::pair<uint32_t, uint32_t>>& requests) {
    for (auto [chan, group] : requests) {
      if (group == kSampleGroup)
        inGroup.insert(chan);
      else
        inGroup.erase(chan);
      ASSERT_LE(inGroup.size(), qzMAX_GROUP_CHANS) << "channel " << chan << " joined a full group";
    }
  };
  const std::vector<std::pair<uint32_t, uint32_t>> first = SamplingRequests(instance);
  ASSERT_EQ(first.size(), 512u + 256u);
  for (uint32_t chan = 1; chan <= 512; ++chan) EXPECT_EQ(first[chan - 1], std::make_pair(chan, 0u));
  apply(first);

  for (uint32_t pass = 0; pass < 6; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass + 1));
    const std::vector<uint16_t> list = m.MeasuredList(1);
    EXPECT_EQ(std::vector<uint32_t>(inGroup.begin(), inGroup.end()), std::vector<uint32_t>(list.begin(), list.end()));
    TakeGroup5(m, instruments, list);
    m.StartCollection();
    const auto packet = GroupPacket(1, std::vector<int16_t>(list.size(), int16_t(pass)));
    testing::PacketClock clock;
    clock.Send(m, GroupPacket(1, std::vector<int16_t>(list.size(), -1)), 10);  // a simulated tick before
    for (int k = 0; k < 200 && !m.CollectionFinished(); ++k) clock.Send(m, packet);
    ASSERT_TRUE(m.CollectionFinished());
    const std::vector<uint32_t> collected = m.CollectedChannels();
    ASSERT_EQ(collected.size(), 256u);
    for (uint32_t index = 0; index < 512; ++index) {
      const bool held = std::binary_search(collected.begin(), collected.end(), index);
      const CrosstalkCell& cell = *m.CellAt(index);
      if (held) {
        EXPECT_EQ(cell.Samples().size(), kCollectionSamples) << index;
        EXPECT_EQ(cell.Samples().front(), int16_t(pass)) << index;
        EXPECT_EQ(cell.SeriesA().size(), kCollectionSamples) << index;
        sampled.insert(index + 1);
      } else if (pass > 0) {
        EXPECT_EQ(cell.Samples().capacity(), 0u) << "a cell outside the pass keeps a record: " << index;
        EXPECT_TRUE(cell.SeriesA().empty()) << index;
      }
    }
    EXPECT_EQ(m.PrepareNextPass(), pass < 5);
    apply(SamplingRequests(instance));
  }
  EXPECT_EQ(sampled.size(), 512u);
  EXPECT_EQ(m.CollectingPass(), 5u);
}

// 24 channels with a group of 8: blocks of 4, fifteen passes. Channels 1, 6 and 23 (three
// blocks) carry one signal, 9 and 10 (one block) another, 14 that signal under strong
// noise; the rest are noise of their own. Each pass sees the same records, so the run in
// passes must give every cell the pairs, values, order and class that one pass of all
// 24 gives.
TEST(CrosstalkInPasses, ARunInManyPassesFindsWhatOnePassOfEveryChannelFinds) {
  constexpr uint32_t kChannels = 24;
  TestInstance instance;
  StoredInstruments instruments(instance);
  instruments.Add(1, kChannels, 0);
  const uint32_t length = kCollectionSamples + 10;
  const auto one = Sum(Tone(750.0, 2000.0, length), Sum(Tone(2000.0, 2000.0, length), Noise(800.0, length, 1)));
  const auto other = Sum(Tone(600.0, 1500.0, length), Sum(Tone(2100.0, 1500.0, length), Noise(900.0, length, 2)));
  std::vector<std::vector<int16_t>> records;
  for (uint32_t chan = 1; chan <= kChannels; ++chan) {
    std::vector<double> x = Noise(2000.0, length, 100 + chan);
    if (chan == 1 || chan == 6 || chan == 23) x = Sum(one, Noise(200.0, length, 200 + chan));
    if (chan == 9 || chan == 10) x = Sum(other, Noise(300.0, length, 200 + chan));
    if (chan == 14) x = Sum(Noise(5000.0, length, 300), other, 0.1);
    records.push_back(ToSamples(x));
  }

  RecordingWindow window;
  CrosstalkMeasurement passes(grid::ReadGridChannels(), false, window, 8);
  passes.SetPositions(EveryChannelPlaced(kChannels));
  passes.ClearResults();
  passes.PrepareChannels();
  ASSERT_EQ(passes.PassCount(), 15u);
  uint32_t collected = 0;
  bool more = true;
  while (more) {
    ASSERT_NO_FATAL_FAILURE(CollectPass(passes, instruments, records));
    ++collected;
    more = CalculatePassAndSetUpTheNext(passes);
  }
  EXPECT_EQ(collected, 15u);

  RecordingWindow oneWindow;
  CrosstalkMeasurement once(grid::ReadGridChannels(), false, oneWindow);
  once.SetPositions(EveryChannelPlaced(kChannels));
  once.PrepareChannels();
  ASSERT_EQ(once.PassCount(), 1u);
  ASSERT_NO_FATAL_FAILURE(CollectPass(once, instruments, records));
  EXPECT_FALSE(CalculatePassAndSetUpTheNext(once));

  std::set<std::pair<int32_t, int32_t>> found;
  for (uint32_t index = 0; index < kChannels; ++index) {
    SCOPED_TRACE("channel " + std::to_string(index + 1));
    const CrosstalkCell& inPasses = *passes.CellAt(index);
    const CrosstalkCell& inOne = *once.CellAt(index);
    EXPECT_NE(inPasses.State(), kNotMeasured);
    EXPECT_EQ(inPasses.State(), inOne.State());
    EXPECT_EQ(inPasses.Class(), inOne.Class());
    ASSERT_EQ(inPasses.Pairs().size(), inOne.Pairs().size());
    for (size_t k = 0; k < inOne.Pairs().size(); ++k) {
      EXPECT_EQ(inPasses.Pairs()[k].partner, inOne.Pairs()[k].partner);
      EXPECT_EQ(inPasses.Pairs()[k].rA, inOne.Pairs()[k].rA);
      EXPECT_EQ(inPasses.Pairs()[k].rB, inOne.Pairs()[k].rB);
      found.emplace(int32_t(index + 1), inPasses.Pairs()[k].partner);
    }
  }
  const std::set<std::pair<int32_t, int32_t>> expected = {{1, 6}, {6, 1}, {1, 23}, {23, 1}, {6, 23},
                                                           {23, 6}, {9, 10}, {10, 9}};
  EXPECT_EQ(found, expected);
  const RunCounts counts = passes.Counts(kChannels);
  EXPECT_EQ(counts.tested, kChannels);
  EXPECT_TRUE(counts.notMeasured.empty());
  EXPECT_EQ(counts.channels, (std::vector<uint32_t>{1, 6, 9, 10, 23}));
}

// The same 24 channels, the run ending after five passes: by then only block 1 (channels
// 1 to 4) has met every other block. Only its channels count as tested; the others are
// named, and the report says so on their lines, though channel 1 lists channel 6.
TEST(CrosstalkInPasses, ARunThatEndsBetweenPassesCountsOnlyTheChannelsItFinished) {
  constexpr uint32_t kChannels = 24;
  TestInstance instance;
  StoredInstruments instruments(instance);
  instruments.Add(1, kChannels, 0);
  const uint32_t length = kCollectionSamples + 10;
  const auto one = Sum(Tone(750.0, 2000.0, length), Sum(Tone(2000.0, 2000.0, length), Noise(800.0, length, 1)));
  std::vector<std::vector<int16_t>> records;
  for (uint32_t chan = 1; chan <= kChannels; ++chan)
    records.push_back(ToSamples(chan == 1 || chan == 6 ? one : Noise(2000.0, length, 100 + chan)));

  RecordingWindow window;
  CrosstalkMeasurement m(grid::ReadGridChannels(), false, window, 8);
  m.SetPositions(EveryChannelPlaced(kChannels));
  m.ClearResults();
  m.PrepareChannels();
  for (int pass = 0; pass < 5; ++pass) {
    ASSERT_NO_FATAL_FAILURE(CollectPass(m, instruments, records));
    ASSERT_TRUE(CalculatePassAndSetUpTheNext(m));
  }
  // The sixth pass never completes.
  m.StartCollection();
  m.AbandonCollection();

  const RunCounts counts = m.Counts(kChannels);
  EXPECT_EQ(counts.tested, 4u);
  EXPECT_EQ(counts.withCrosstalk, 1u);
  EXPECT_EQ(counts.channels, std::vector<uint32_t>{1});
  std::vector<uint32_t> rest(20);
  std::iota(rest.begin(), rest.end(), 5u);
  EXPECT_EQ(counts.notMeasured, rest);
  const std::vector<ReportChannel> lines = m.ReportChannels();
  ASSERT_EQ(lines.size(), kChannels);
  for (uint32_t index = 0; index < kChannels; ++index) EXPECT_EQ(lines[index].measured, index < 4) << index;
  ASSERT_EQ(lines[0].partners.size(), 1u);
  EXPECT_EQ(lines[0].partners[0].first, "p1c6");
  EXPECT_TRUE(lines[5].partners.empty());
  // Counted over the first 3 channels only (a patient cable's part).
  EXPECT_TRUE(m.Counts(3).notMeasured.empty());
}

}  // namespace
}  // namespace crosstalk
