// The crosstalk view's intake on a test instance: the placed channels prepared for a
// collection, the stability test, distribution with odd lists and the simulator's
// repeats, the end at 32,000 samples, a second run on a partial map, heartbeats and
// records, and packets shorter than they claim (also under AddressSanitizer). A record
// is taken only from whole samples: lost, repeated or stale packets start it again, and
// a pass that never gets whole records leaves its channels named, with the reason.

#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "Crosstalk/core/CrosstalkMeasurement.h"
#include "Crosstalk/core/CrosstalkReports.h"
#include "Crosstalk/core/tests/CrosstalkTesting.h"
#include "instlib/qzEventRecords.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>

namespace crosstalk {
namespace {

using impedance::testing::GroupPacket;
using impedance::testing::StoredInstruments;
using instlib::testing::Packet;
using instlib::testing::TestInstance;
using testing::PacketClock;
using testing::RecordingWindow;

std::vector<int16_t> Samples(uint32_t count, int16_t first) {
  std::vector<int16_t> samples(count);
  std::iota(samples.begin(), samples.end(), first);
  return samples;
}

std::vector<grid::GridPos> PlaceOnly(uint32_t count, uint32_t first, uint32_t last) {
  std::vector<grid::GridPos> positions(count);
  for (uint32_t channel = first; channel <= last; ++channel) positions[channel - 1] = {int32_t(channel), 0};
  return positions;
}

// One instrument of `frontEnd` channels, `first` to `last` placed, measured and listed.
struct OneInstrument {
  TestInstance instance;
  StoredInstruments instruments{instance};
  RecordingWindow window;
  PacketClock clock;
  std::unique_ptr<CrosstalkMeasurement> m;

  OneInstrument(uint32_t frontEnd, uint32_t first, uint32_t last, bool simulator = false) {
    instruments.Add(1, frontEnd, 0);
    m = std::make_unique<CrosstalkMeasurement>(grid::ReadGridChannels(), simulator, window);
    Place(first, last);
  }
  void Place(uint32_t first, uint32_t last) {
    m->SetPositions(PlaceOnly(m->Count(), first, last));
    m->PrepareChannels();
    SetGroup5(m->MeasuredList(1));
  }
  // The instrument takes the list and reports it.
  void SetGroup5(const std::vector<uint16_t>& list) {
    instruments.SetGroup5(1, list);
    const auto report = instruments.Group5Report(1);
    m->HandlePacket(report.data(), report.size());
  }
  void Handle(const std::vector<uint8_t>& packet, int times = 1) { clock.Send(*m, packet, times); }
  size_t SamplesOf(uint32_t channel) const { return m->CellAt(channel - 1)->Samples().size(); }
};

TEST(CrosstalkCollection, PreparingSamplesThePlacedChannelsUnfilteredAndSilencesTheRest) {
  OneInstrument one(6, 2, 4);
  EXPECT_EQ(one.m->MeasuredList(1), (std::vector<uint16_t>{2, 3, 4}));
  std::vector<std::pair<uint32_t, uint32_t>> groups;  // channel, group of the last sampling request
  std::vector<uint32_t> extraction;
  for (const Packet& packet : one.instance.DrainGlobal()) {
    const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
    if (record->header.type == qzTYPE_CHANINFO_SAMPLING_SET) groups.emplace_back(record->chan, record->smpgroup);
    if (record->header.type == qzTYPE_CHANINFO_SPIKE_SET) extraction.push_back(record->spkopts & qzSPKOPT_EXTRACT);
    if (record->header.type == qzTYPE_CHANINFO_SAMPLING_SET && record->smpgroup == kSampleGroup) {
      EXPECT_EQ(record->smpfilter, 0u) << "the collecting preset has no filter";
    }
  }
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
                                                               {6, 0}, {2, 5}, {3, 5}, {4, 5}};
  EXPECT_EQ(groups, expected);
  EXPECT_EQ(extraction, std::vector<uint32_t>(6, 0));
}

TEST(CrosstalkCollection, StorageStartsOnTheTenthEqualPacketAndDropsTheOddListsSpareHalfWord) {
  {
    OneInstrument one(8, 1, 3);
    const auto packet = GroupPacket(1, Samples(4, 1));  // three listed, one spare half-word
    one.Handle(packet, 5);                              // no collection runs: nothing counts
    EXPECT_EQ(one.SamplesOf(1), 0u);
    one.m->StartCollection();
    one.Handle(GroupPacket(1, Samples(6, 1)));  // a length that does not fit the list
    one.Handle(packet, 10);                     // the first of these only sets the length again
    EXPECT_EQ(one.SamplesOf(1), 0u);
    one.Handle(packet);
    EXPECT_EQ(one.m->GroupChannelCount(), 3u);
    EXPECT_EQ(one.m->CellAt(0)->Samples(), std::vector<int16_t>{1});
    EXPECT_EQ(one.m->CellAt(2)->Samples(), std::vector<int16_t>{3});
    EXPECT_TRUE(one.m->CellAt(3)->Samples().empty()) << "the spare half-word is not stored";
  }

  // A list the instrument no longer reports never starts a storage.
  OneInstrument other(8, 1, 4);
  other.SetGroup5({2, 3, 4, 5});
  other.m->StartCollection();
  other.Handle(GroupPacket(1, Samples(4, 1)), 40);
  EXPECT_EQ(other.SamplesOf(2), 0u);
}

// The simulated instrument sends the same samples in every packet of a 10 ms tick: a
// record begins with a tick's first packet, never inside a tick.
TEST(CrosstalkCollection, TheSimulatorCompletes32000SamplesIn160PacketsOfOneTickAndTheBandsAreFiltered) {
  OneInstrument one(4, 1, 4, true);
  const auto tick = GroupPacket(1, Samples(4, 1));
  const auto packet = GroupPacket(1, Samples(4, 11));  // the next tick's
  one.Handle(tick);                                    // the packets flowed before
  one.m->StartCollection();
  one.Handle(tick, 30);
  EXPECT_EQ(one.SamplesOf(1), 0u) << "a record begun inside a tick";
  one.Handle(packet, 159);
  EXPECT_FALSE(one.m->CollectionFinished());
  EXPECT_EQ(one.SamplesOf(1), 159u * 200);
  EXPECT_EQ(one.m->CellAt(0)->Samples().front(), 11);
  EXPECT_TRUE(one.m->CellAt(0)->SeriesA().empty());
  one.Handle(packet);
  EXPECT_TRUE(one.m->CollectionFinished());
  EXPECT_EQ(one.SamplesOf(4), 32000u);
  EXPECT_EQ(one.m->CellAt(3)->SeriesB().size(), 32000u);
  one.Handle(packet, 20);  // finished: further packets only restart the count
  EXPECT_EQ(one.SamplesOf(1), 32000u);
}

TEST(CrosstalkCollection, ASecondRunOnAPartialMapClearsItsCellsAndCollectsExactlyWhatItAsks) {
  OneInstrument one(128, 1, 128);
  const auto whole = GroupPacket(1, Samples(128, 1));
  one.Handle(whole);
  one.m->StartCollection();
  one.Handle(whole, 9 + 32000);
  ASSERT_TRUE(one.m->CollectionFinished());
  EXPECT_EQ(one.SamplesOf(70), 32000u);

  // Only channels 33 to 96 placed now: their old records go, the rest are left alone.
  one.Place(33, 96);
  EXPECT_EQ(one.m->MeasuredList(1).front(), 33);
  const auto part = GroupPacket(1, Samples(64, 100));
  one.Handle(part);
  one.m->StartCollection();
  one.Handle(part, 9);
  EXPECT_EQ(one.SamplesOf(70), 32000u) << "the old record stays until the storage starts";
  one.Handle(part);
  EXPECT_EQ(one.SamplesOf(70), 1u) << "the tenth packet starts a new record";
  one.Handle(part, 31998);
  EXPECT_FALSE(one.m->CollectionFinished());
  one.Handle(part);
  EXPECT_TRUE(one.m->CollectionFinished());
  for (uint32_t channel : {33u, 70u, 95u, 96u}) {
    EXPECT_EQ(one.SamplesOf(channel), 32000u) << channel;
    EXPECT_EQ(one.m->CellAt(channel - 1)->Samples().front(), int16_t(100 + channel - 33)) << channel;
  }
  EXPECT_EQ(one.SamplesOf(1), 32000u);
}

TEST(CrosstalkCollection, ACellThatAlreadyHeldSamplesStillEndsTheCollection) {
  OneInstrument one(4, 1, 4, true);
  const auto packet = GroupPacket(1, Samples(4, 1));
  const auto before = GroupPacket(1, Samples(4, 0));  // the tick before
  one.Handle(before);
  one.m->StartCollection();
  one.Handle(before, 10);
  one.Handle(packet);                 // the record begins with the tick
  one.m->CellAt(0)->AddSample(0, 5);  // off the packets' rhythm of 200
  one.Handle(packet, 158);
  EXPECT_FALSE(one.m->CollectionFinished());
  one.Handle(packet);  // 32,005: never exactly 32,000
  EXPECT_TRUE(one.m->CollectionFinished());
}

TEST(CrosstalkCollection, HeartbeatsRecordsSelectionsAndMapsReachTheWindow) {
  OneInstrument one(4, 1, 4);
  qzPKT_HEADER heartbeat{1, qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, 0, 0};
  for (int k = 0; k < 99; ++k) one.m->HandlePacket(&heartbeat, sizeof heartbeat);
  EXPECT_TRUE(one.window.levels.empty());
  one.m->HandlePacket(&heartbeat, sizeof heartbeat);
  EXPECT_EQ(one.window.levels, std::vector<unsigned>{0});

  qzPKT_CHANINFO record = one.instruments.Chan(3);
  record.header.type = qzTYPE_CHANINFO_LABEL_REPORT;
  std::memcpy(record.label, "renamed-label-16", 16);  // no terminator
  one.m->HandlePacket(&record, sizeof record);
  ASSERT_EQ(one.window.labels.size(), 1u);
  EXPECT_EQ(one.window.labels[0], (std::pair<uint32_t, std::string>{3, "renamed-label-16"}));
  EXPECT_EQ(one.m->Label(3), "renamed-label-16");
  record.chan = 40;  // a channel without a cell changes nothing
  one.m->HandlePacket(&record, sizeof record);
  EXPECT_EQ(one.window.labels.size(), 1u);

  qzPKT_CHAN_SELECTION selection;
  qzInitChanSelectionPacket(&selection, 1, qzNO_FOCUS);
  one.m->HandlePacket(&selection, sizeof selection);
  EXPECT_EQ(one.window.selections.size(), 1u);
}

TEST(CrosstalkCollection, PacketsShorterThanTheyClaimAreNeverReadPast) {
  OneInstrument one(8, 1, 8);
  one.m->StartCollection();
  const auto full = GroupPacket(1, Samples(8, 1));
  for (int k = 0; k < 12; ++k) one.Handle(full);
  qzPKT_CHANINFO record = one.instruments.Chan(2);
  qzPKT_CHAN_SELECTION selection;
  qzInitChanSelectionPacket(&selection, 1, qzNO_FOCUS);
  for (const std::vector<uint8_t>& packet :
       {full,
        std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&record),
                             reinterpret_cast<const uint8_t*>(&record) + sizeof record),
        std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&selection),
                             reinterpret_cast<const uint8_t*>(&selection) + sizeof selection)}) {
    for (size_t cut = 0; cut <= packet.size(); ++cut) {
      std::vector<uint8_t> copy(packet.begin(), packet.begin() + long(cut));  // exactly `cut` bytes on the heap
      one.m->HandlePacket(copy.data(), copy.size());
    }
  }
  const qzPKT_HEADER foreign{1, qzCHID_GROUP, 5, 4, 3, 0};  // instrument byte 3: ignored
  one.m->HandlePacket(&foreign, sizeof foreign);
  SUCCEED();
}

// Each packet carries its own sample time (low 16 bits) in every channel, so a record
// shows where it came from: whole, its samples follow each other by one.
std::vector<uint8_t> TimedPacket(uint64_t time, uint32_t channels) {
  return GroupPacket(1, std::vector<int16_t>(channels, int16_t(uint16_t(time))));
}

bool FollowsSampleBySample(const std::vector<int16_t>& record) {
  for (size_t k = 1; k < record.size(); ++k)
    if (uint16_t(record[k] - record[k - 1]) != 1) return false;
  return !record.empty();
}

struct Disturbance {
  const char* what;
  std::function<void(OneInstrument&)> happen;
  uint32_t breaks;
};

// While a record is being stored something breaks it; the record starts again, and the
// one the pass ends with is whole (none of its samples from before the break).
TEST(CrosstalkWholeData, ARecordThatLosesRepeatsOrOutlivesItsGroupStartsAgainWhole) {
  const Disturbance cases[] = {
      {"packets lost between two", [](OneInstrument& one) { one.clock.next += 5; }, impedance::kSamplesLost},
      {"the reader skipped what it could not keep up with",
       [](OneInstrument& one) {
         instlib::client::DrainResult skipped;
         skipped.resynced = true;
         one.m->OnDrainBegins(skipped);
       },
       impedance::kSamplesLost},
      {"a packet that does not move time on", [](OneInstrument& one) { one.clock.next -= 1; },
       impedance::kSamplesRepeated},
      {"an instrument restarted its clock", [](OneInstrument& one) { one.clock.next = 1; },
       impedance::kSamplesRepeated},
      {"the group stopped carrying the channels for a while",
       [](OneInstrument& one) {
         const std::vector<uint16_t> list = one.m->MeasuredList(1);
         one.SetGroup5({2, 3, 4, 5});
         one.Handle(TimedPacket(0, 4), 3);
         one.SetGroup5(list);
       },
       impedance::kSamplesLate},
  };
  for (const Disturbance& disturbance : cases) {
    SCOPED_TRACE(disturbance.what);
    OneInstrument one(8, 1, 4);
    one.m->StartCollection();
    const auto send = [&](int times) {
      for (int k = 0; k < times && !one.m->CollectionFinished(); ++k) one.Handle(TimedPacket(one.clock.next, 4));
    };
    send(11 + 500);  // the first packet sets the length, the eleventh is stored first
    ASSERT_EQ(one.SamplesOf(1), 501u);
    const uint64_t breaksAt = one.clock.next;
    disturbance.happen(one);
    send(9);
    EXPECT_EQ(one.m->PassBreaks(), disturbance.breaks);
    EXPECT_EQ(one.SamplesOf(1), 501u) << "samples taken on after the break";
    send(40000);
    ASSERT_TRUE(one.m->CollectionFinished());
    for (uint32_t channel = 1; channel <= 4; ++channel) {
      const std::vector<int16_t>& record = one.m->CellAt(channel - 1)->Samples();
      EXPECT_EQ(record.size(), kCollectionSamples) << channel;
      EXPECT_TRUE(FollowsSampleBySample(record)) << channel;
    }
    EXPECT_NE(one.m->CellAt(0)->Samples().front(), int16_t(uint16_t(breaksAt - 501)));
  }
}

// Under load the program reads packets sampled before the instrument took the settings
// just asked for, while the configuration image already shows them: only packets after
// the instrument's report of the group count, however well the others fit.
TEST(CrosstalkWholeData, PacketsSampledBeforeTheGroupReportAreNeverStored) {
  OneInstrument one(8, 1, 4);
  one.m->PrepareChannels();  // asked again: the image lists the channels already
  one.instance.DrainGlobal();
  one.m->StartCollection();
  one.Handle(TimedPacket(0, 4), 40);
  EXPECT_EQ(one.SamplesOf(1), 0u);
  one.SetGroup5(one.m->MeasuredList(1));  // the report comes in the stream
  one.Handle(TimedPacket(0, 4), 10);
  EXPECT_EQ(one.SamplesOf(1), 1u);
}

// A pass whose records never come whole within its time gives nothing: its channels are
// not measured, no crosstalk comes from them, and the summary and the log line name them
// with the reason.
TEST(CrosstalkWholeData, APassGivenUpOnBrokenRecordsNamesItsChannelsAndWhy) {
  OneInstrument one(8, 1, 4);
  one.m->ClearResults();
  one.m->StartCollection();
  for (int k = 0; k < 300; ++k) {
    one.Handle(TimedPacket(0, 4), 12);
    one.clock.next += 2;  // every few packets some are lost
  }
  EXPECT_FALSE(one.m->CollectionFinished());
  EXPECT_EQ(one.m->PassBreaks(), uint32_t(impedance::kSamplesLost));
  one.m->AbandonCollection();
  for (uint32_t channel = 1; channel <= 4; ++channel) {
    EXPECT_EQ(one.m->CellAt(channel - 1)->State(), kNotMeasured) << channel;
    EXPECT_TRUE(one.m->CellAt(channel - 1)->Pairs().empty()) << channel;
  }
  const RunCounts counts = one.m->Counts(8);
  EXPECT_EQ(counts.tested, 0u);
  EXPECT_EQ(counts.withCrosstalk, 0u);
  EXPECT_EQ(counts.notMeasured, (std::vector<uint32_t>{1, 2, 3, 4}));
  const std::string summary = SummaryText(std::tm{}, counts);
  EXPECT_NE(summary.find("4 channels were not measured: 1-4 (samples were lost)."), std::string::npos) << summary;
  EXPECT_EQ(summary.find("The following channels have crosstalk"), std::string::npos) << summary;
  EXPECT_NE(LogLineText(std::tm{}, kLogRun, counts).find("(samples were lost)"), std::string::npos);
  EXPECT_EQ(NotWholeText(impedance::kSamplesLost | impedance::kSamplesRepeated | impedance::kSamplesLate),
            "samples were lost, samples were repeated, samples came with other settings than those asked for");
}

}  // namespace
}  // namespace crosstalk
