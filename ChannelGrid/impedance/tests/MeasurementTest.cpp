// The impedance view's intake on a test instance: the instruments prepared for a
// collection, the stability test, the sample map across instruments, distribution and
// the end of a collection, the reference collection, heartbeats, previews, records, and
// packets shorter than they claim (this test also runs under AddressSanitizer).

#include "ChannelGrid/impedance/ImpedanceMeasurement.h"
#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "instlib/qzEventRecords.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzRings.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <tuple>

namespace impedance {
namespace {

using instlib::testing::Packet;
using instlib::testing::TestInstance;
using testing::GroupPacket;
using testing::RecordingWindow;
using testing::StoredInstruments;

// Both ends are included, so Range(2, 9) holds eight numbers; last must not lie below first.
std::vector<uint16_t> Range(uint16_t first, uint16_t last) {
  std::vector<uint16_t> list(last - first + 1);
  std::iota(list.begin(), list.end(), first);
  return list;
}

// Consecutive values let a test tell from a stored sample which packet position it came from:
// Samples(8, 1) puts 8 in the last position.
std::vector<int16_t> Samples(uint32_t count, int16_t first) {
  std::vector<int16_t> samples(count);
  std::iota(samples.begin(), samples.end(), first);
  return samples;
}

// Repeats the identical packet, which is what the stability test counts; the measurement is given
// the vector's real size, whatever the header claims.
void Handle(ImpedanceMeasurement& measurement, const std::vector<uint8_t>& packet, int times = 1) {
  for (int k = 0; k < times; ++k) measurement.HandlePacket(packet.data(), packet.size());
}

// One request reduced to its type and channel, so that the whole sequence sent can be compared in
// one step, order included.
struct SentRequest {
  uint16_t type;
  uint32_t chan;
  bool operator==(const SentRequest&) const = default;
};

// Four front-end channels and one analog input are stored, and channel 3 loses its sampling
// capability. The test checks both the contents of the requests and their order.
TEST(ImpedanceMeasurement, PreparingSilencesEverySampledInputAndMeasuresTheFrontEnd) {
  TestInstance instance;
  StoredInstruments instruments(instance);
  instruments.Add(1, 4, 1);
  instruments.Chan(3).ainpcaps = qzAINP_SPIKES;  // cannot be sampled: left alone
  RecordingWindow window;
  ImpedanceMeasurement measurement(grid::ReadGridChannels(), MeasurementSetup{.patientCable = true}, window);
  measurement.PrepareChannels(0);
  EXPECT_EQ(measurement.MeasuredList(1), (std::vector<uint16_t>{1, 2, 4}));

  std::vector<SentRequest> sent;
  for (const Packet& packet : instance.DrainGlobal()) {
    const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
    const uint16_t type = record->header.type;
    // The adaptive filter record has another layout than a channel record, so its channel is
    // entered as 0 instead of being read through the wrong type.
    sent.push_back({type, type == qzTYPE_ADAPTFILTINFO_SET ? 0 : record->chan});
    switch (type) {
      case qzTYPE_CHANINFO_SAMPLING_SET:
        // Two sampling requests are allowed: filter 6 with group 0 takes a channel out of its
        // group, and filter 2 with group 5 puts a measured one in.
        EXPECT_TRUE((record->smpfilter == 6 && record->smpgroup == 0) || (record->smpfilter == 2 && record->smpgroup == 5));
        break;
      case qzTYPE_CHANINFO_SPIKE_SET:
        EXPECT_EQ(record->spkopts, qzSPKOPT_AMPLREJ);
        break;
      case qzTYPE_CHANINFO_AINP_SET:
        // The stored options were 0x177 and only 0x100 is left of them, while the rate 5 and the
        // reference electrode 2 go back as they were stored.
        EXPECT_EQ(record->ainpopts, 0x100u);
        EXPECT_EQ(record->lncrate, 5u);
        EXPECT_EQ(record->refelecchan, 2u);
        break;
      case qzTYPE_ADAPTFILTINFO_SET:
        EXPECT_EQ(reinterpret_cast<const qzPKT_ADAPTFILTINFO*>(packet.data())->mode, 0u);
        break;
    }
  }
  // Channels 1, 2, 4 and 5 are first silenced with three requests each, then the adaptive filter
  // is switched off, and last the measured channels 1, 2 and 4 join group 5. That makes 12 + 1 + 3
  // = 16 requests; the analog input 5 is silenced but not measured.
  std::vector<SentRequest> expected;
  for (uint32_t chan : {1u, 2u, 4u, 5u})
    for (uint16_t type : {qzTYPE_CHANINFO_SAMPLING_SET, qzTYPE_CHANINFO_SPIKE_SET, qzTYPE_CHANINFO_AINP_SET})
      expected.push_back({type, chan});
  expected.push_back({qzTYPE_ADAPTFILTINFO_SET, 0});
  for (uint32_t chan : {1u, 2u, 4u}) expected.push_back({qzTYPE_CHANINFO_SAMPLING_SET, chan});
  EXPECT_EQ(sent, expected);

  // One channel: only a front-end channel that can be sampled is measured.
  measurement.PrepareChannels(5);
  // Channel 5 can be sampled but is the analog input, so asking for it alone leaves nothing to
  // measure.
  EXPECT_TRUE(measurement.MeasuredList(1).empty());
  measurement.PrepareChannels(2);
  EXPECT_EQ(measurement.MeasuredList(1), std::vector<uint16_t>{2});
}

// One instrument of 8 front-end channels, all measured and listed in group 5.
struct OneInstrument {
  // The order of the members matters: instruments writes into the instance, so the instance is
  // built first, and the measurement, declared last, is destroyed before the window it was given.
  TestInstance instance;
  StoredInstruments instruments{instance};
  RecordingWindow window;
  std::unique_ptr<ImpedanceMeasurement> measurement;

  // The measurement is created in the body because the grid's channels can be read only after the
  // instrument has been stored. No instrument answers the sampling requests here, so group 5 is
  // then filled by hand with the measured list.
  explicit OneInstrument(MeasurementSetup setup = {.patientCable = true}, uint32_t frontEnd = 8) {
    instruments.Add(1, frontEnd, 0);
    measurement = std::make_unique<ImpedanceMeasurement>(grid::ReadGridChannels(), setup, window);
    measurement->PrepareChannels(0);
    instruments.SetGroup5(1, measurement->MeasuredList(1));
  }
  // Takes a grid channel counted from 1, like Cell.
  size_t SamplesOf(uint32_t channel) const { return measurement->Cell(channel)->Samples().size(); }
};

// The map needs ten equal packets in a row while collecting, and a group list that agrees with the
// measured channels. Each of these conditions is broken in turn before the map is allowed to form.
TEST(ImpedanceMeasurement, TenEqualPacketsBuildTheMapOnceAndAChangeStartsTheCountAgain) {
  const auto packet = GroupPacket(1, Samples(8, 1));
  {
    // A group list that no longer matches the measured list never builds a map.
    OneInstrument other;
    // This list has the right length of eight but is shifted by one channel, so the contents must
    // be compared and not just the count.
    other.instruments.SetGroup5(1, Range(2, 9));
    other.measurement->SetState(kCollecting);
    Handle(*other.measurement, packet, 30);
    EXPECT_EQ(other.measurement->MappedCount(), 0u);
    EXPECT_EQ(other.SamplesOf(2), 0u);
  }
  OneInstrument one;
  ImpedanceMeasurement& m = *one.measurement;
  Handle(m, packet, 5);  // not collecting: nothing counts
  m.SetState(kCollecting);
  // Six equal packets are not enough. The shorter packet that follows throws that count away, so
  // the next ten reach only nine equal ones, and the packet after them is the tenth.
  Handle(m, packet, 6);
  Handle(m, GroupPacket(1, Samples(6, 1)));  // another length
  Handle(m, packet, 10);                     // the first of these only sets the length again
  EXPECT_EQ(m.MappedCount(), 0u);
  EXPECT_EQ(one.SamplesOf(1), 0u);
  Handle(m, packet);
  EXPECT_EQ(m.MappedCount(), 8u);
  // The map is indexed by sample position and holds cell indices from 0, so position 0 leads to
  // index 0, which is channel 1.
  EXPECT_EQ(std::vector<uint16_t>(m.SampleMap().begin(), m.SampleMap().end()), Range(0, 7));
  EXPECT_EQ(one.SamplesOf(1), 1u);  // the tenth packet is the first distributed
  Handle(m, packet, 4);
  // One sample from the tenth packet and four from the later ones make five.
  EXPECT_EQ(one.SamplesOf(8), 5u);
  EXPECT_EQ(m.Cell(8)->Samples().back(), 8);
}

// Each instrument has 128 front-end and 16 analog channels, a block of 144. The second block
// therefore starts at index 144, grid channel 145, although the instrument itself numbers that
// channel 1.
TEST(ImpedanceMeasurement, TheSecondInstrumentsSamplesStartAtItsBlock) {
  TestInstance instance;
  StoredInstruments instruments(instance);
  instruments.Add(1, 128, 16);
  instruments.Add(2, 128, 16);
  RecordingWindow window;
  ImpedanceMeasurement m(grid::ReadGridChannels(), MeasurementSetup{.patientCable = true}, window);
  m.PrepareChannels(0);
  ASSERT_EQ(m.MeasuredList(2), Range(1, 128));
  instruments.SetGroup5(1, Range(1, 128));
  instruments.SetGroup5(2, Range(1, 128));
  for (int k = 0; k < 11; ++k) {
    // The packets at k = 0 only set the lengths, so those at k = 1 to 10 are the ten equal ones.
    // Both instruments must be stable before the map is built.
    if (k == 1) m.SetState(kCollecting);  // the packets flowed before
    Handle(m, GroupPacket(1, Samples(128, 1)));
    Handle(m, GroupPacket(2, Samples(128, 1001)));
  }
  EXPECT_EQ(m.MappedCount(), 256u);
  EXPECT_EQ(m.SampleMap()[127], 127);
  // Positions 128 to 143 belong to the first instrument's analog inputs, which are not measured,
  // so they lead to no cell.
  EXPECT_EQ(m.SampleMap()[128], kNoCell);
  EXPECT_EQ(m.SampleMap()[144], 144);
  EXPECT_EQ(m.SampleMap()[271], 271);
  EXPECT_EQ(m.SampleMap()[272], kNoCell);
  // Samples of the second instrument start at 1001, so a value in the wrong block would show which
  // instrument it came from.
  EXPECT_EQ(m.Cell(145)->Samples(), std::vector<int16_t>{1001});
  EXPECT_EQ(m.Cell(272)->Samples(), std::vector<int16_t>{1128});
  // The first instrument was stable one packet before the second: its next packet counts.
  EXPECT_TRUE(m.Cell(128)->Samples().empty());
  Handle(m, GroupPacket(1, Samples(128, 1)));
  EXPECT_EQ(m.Cell(128)->Samples(), std::vector<int16_t>{128});
}

// The simulator adds 200 samples to a cell for each packet distributed, so 160 packets give the
// 32000 that end a collection.
TEST(ImpedanceMeasurement, TheSimulatorCompletesACollectionIn160Packets) {
  OneInstrument one({.patientCable = true, .simulator = true});
  ImpedanceMeasurement& m = *one.measurement;
  const auto packet = GroupPacket(1, Samples(8, 1));
  // Sent before collecting to set the packet length, so that the nine packets after SetState
  // already count as equal and the next one is distributed.
  Handle(m, packet);
  m.SetState(kCollecting);
  Handle(m, packet, 9);
  Handle(m, packet, 159);
  EXPECT_EQ(m.State(), kCollecting);
  // The tenth equal packet is the first of these 159, which leaves the cell at 31800, one packet
  // short of the end.
  EXPECT_EQ(one.SamplesOf(1), 159u * 200);
  Handle(m, packet);
  EXPECT_EQ(m.State(), kIdle);
  EXPECT_EQ(one.SamplesOf(1), 32000u);
  // Idle again: further packets only restart the count.
  Handle(m, packet, 20);
  EXPECT_EQ(one.SamplesOf(1), 32000u);
}

// What the sampling requests sent since the last call did: (instrument, local channel,
// group) in the order sent.
std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> SamplingRequests(TestInstance& instance) {
  // Draining empties the queue, so each call sees just the requests sent since the last one. The
  // header counts instruments from 0, hence the added 1.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> sent;
  for (const Packet& packet : instance.DrainGlobal()) {
    const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
    if (record->header.type == qzTYPE_CHANINFO_SAMPLING_SET)
      sent.emplace_back(record->header.instrument + 1u, record->chan, record->smpgroup);
  }
  return sent;
}

// z starts at zero, so a cell without a computed value counts as having no impedance.
bool HasImpedance(const ImpedanceMeasurement& m, uint32_t channel) {
  double z = 0.0;
  m.Cell(channel)->GetValues(nullptr, &z);
  return z > 0.0;
}

// A sample group lists at most 272 channels: an instrument of 300 front-end channels has
// its last 28 measured in a second pass, once the first 272 have left the group; an
// instrument whose channels all fitted the first pass takes no part in the second. Each
// pass computes only the channels it collected, so none gets a value it was never
// sampled for.
TEST(ImpedanceMeasurement, ChannelsBeyondOneSampleGroupAreMeasuredInAFurtherPass) {
  // Instrument 1 takes grid channels 1 to 300 and instrument 2 takes 301 to 400, so channels 272
  // and 273 lie on either side of the limit of the first pass.
  TestInstance instance;
  StoredInstruments instruments(instance);
  instruments.Add(1, 300, 0);
  instruments.Add(2, 100, 0);
  RecordingWindow window;
  ImpedanceMeasurement m(grid::ReadGridChannels(), {.patientCable = true, .simulator = true}, window);
  m.SetConstants({5.4, 4460, 34, 10, 800});
  m.PrepareChannels(0);
  EXPECT_EQ(m.MeasuredList(1), Range(1, 272));
  EXPECT_EQ(m.MeasuredList(2), Range(1, 100));
  // Throws away the first pass's requests so that the later comparison sees only what
  // PrepareNextPass sends.
  instance.DrainGlobal();

  instruments.SetGroup5(1, Range(1, 272));
  instruments.SetGroup5(2, Range(1, 100));
  m.SetState(kCollecting);
  // The limit keeps a collection that does not finish from looping for ever: one packet sets the
  // length, nine more are equal, and 160 are distributed, which makes 170.
  for (int k = 0; k < 170 && m.State() == kCollecting; ++k) {
    Handle(m, GroupPacket(1, Samples(272, 1)));
    Handle(m, GroupPacket(2, Samples(100, 1)));
  }
  ASSERT_EQ(m.State(), kIdle);
  m.ComputeImpedances();
  EXPECT_TRUE(m.PassMeasured());
  // Channels 301 and 400 are the first and last of the second instrument; 1 and 272 are those of
  // the first instrument's first pass.
  for (uint32_t channel : {1u, 272u, 301u, 400u}) EXPECT_TRUE(HasImpedance(m, channel)) << channel;
  for (uint32_t channel : {273u, 300u}) EXPECT_FALSE(HasImpedance(m, channel)) << channel;

  // Only the 28 channels left over remain to be measured, and the second instrument's list becomes
  // empty because its 100 channels were done in the first pass.
  ASSERT_TRUE(m.PrepareNextPass());
  EXPECT_EQ(m.MeasuredList(1), Range(273, 300));
  EXPECT_TRUE(m.MeasuredList(2).empty());
  const std::vector<uint16_t> second = Range(273, 300);
  // PassChannels gives grid numbers, which for the first instrument equal its local ones, so the
  // same range serves for both lists.
  EXPECT_EQ(m.PassChannels(), std::vector<uint32_t>(second.begin(), second.end()));
  EXPECT_FALSE(m.PassMeasured());
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected;
  // The 272 channels leave group 5 before the last 28 enter it. In the opposite order the group
  // would for a while have to list 300 channels, more than its 272 places.
  for (uint32_t local = 1; local <= 272; ++local) expected.emplace_back(1, local, 0);
  for (uint32_t local = 273; local <= 300; ++local) expected.emplace_back(1, local, 5);
  for (uint32_t local = 1; local <= 100; ++local) expected.emplace_back(2, local, 0);
  EXPECT_EQ(SamplingRequests(instance), expected) << "the group never lists more than it holds";

  // The packets of the first pass's list no longer count; those of the second do.
  const std::size_t firstPassSamples = m.Cell(1)->Samples().size();
  m.SetState(kCollecting);
  // The stored group still lists channels 1 to 272, which no longer agrees with the measured list,
  // so even 20 equal packets build no map and cell 1 stays as it was.
  Handle(m, GroupPacket(1, Samples(272, 1)), 20);
  EXPECT_EQ(m.Cell(1)->Samples().size(), firstPassSamples);
  instruments.SetGroup5(1, Range(273, 300));
  instruments.SetGroup5(2, {});
  // The new length takes one packet to set and nine more to count; the remaining 160 are
  // distributed and finish the pass.
  Handle(m, GroupPacket(1, Samples(28, 1)), 170);
  EXPECT_EQ(m.State(), kIdle);
  // In this pass the first sample of a packet belongs to channel 273, whose cell index is 272.
  EXPECT_EQ(m.SampleMap()[0], 272);
  EXPECT_GE(m.Cell(273)->Samples().size(), kCollectionSamples);
  m.ComputeImpedances();
  EXPECT_TRUE(m.PassMeasured());
  // All 400 channels now have a value, so computing the second pass left the results of the first
  // in place.
  for (uint32_t channel = 1; channel <= 400; ++channel) EXPECT_TRUE(HasImpedance(m, channel)) << channel;

  // 300 channels need two passes, so there is no third, and asking for one sends no request.
  EXPECT_FALSE(m.PrepareNextPass());
  EXPECT_TRUE(instance.DrainGlobal().empty());
  // Preparing anew starts from the first pass again.
  m.PrepareChannels(0);
  EXPECT_EQ(m.MeasuredList(1), Range(1, 272));
}

// A cell's count can step over 32000, so the collection has to end at that number or beyond it,
// not just on an exact match.
TEST(ImpedanceMeasurement, ACellThatAlreadyHeldSamplesStillEndsTheCollection) {
  OneInstrument one({.patientCable = true, .simulator = true});
  ImpedanceMeasurement& m = *one.measurement;
  const auto packet = GroupPacket(1, Samples(8, 1));
  Handle(m, packet);
  m.SetState(kCollecting);
  Handle(m, packet, 10);
  // Cell 1 holds 200 samples after the tenth equal packet. These five make 205, and 158 packets of
  // 200 bring it to 31805.
  for (int k = 0; k < 5; ++k) m.Cell(1)->AddSample(0, 0);  // off the packets' rhythm of 200
  Handle(m, packet, 158);
  EXPECT_EQ(m.State(), kCollecting);
  EXPECT_EQ(one.SamplesOf(1), 31805u);
  Handle(m, packet);  // 32,005: never exactly 32,000
  EXPECT_EQ(m.State(), kIdle);
}

TEST(ImpedanceMeasurement, TheSwitchCheckCollectsTheReferenceChannel) {
  // All 128 channels are front-end ones here, so that the reference channel 125 exists in the
  // grid.
  OneInstrument one({.patientCable = true, .special = true, .simulator = true}, 128);
  ImpedanceMeasurement& m = *one.measurement;
  // Two samples go with the two-entry list {3, 125}: 7 belongs to channel 3 and -9 to the
  // reference.
  const auto packet = GroupPacket(1, {7, -9});
  // Until the reference's own sampling request is answered it matches no preset: the
  // check waits, and sends nothing that would undo that request.
  one.instruments.Chan(125).smpfilter = 3;
  one.instruments.Chan(125).smpgroup = 5;
  one.instruments.SetGroup5(1, {3, 125});
  m.SetState(kCollecting);
  one.instance.DrainGlobal();
  // Twice the ten packets of the stability test go by, so the waiting comes from the unmatched
  // preset and not from too few packets.
  Handle(m, packet, 20);
  EXPECT_EQ(m.MappedCount(), 0u);
  EXPECT_TRUE(one.instance.DrainGlobal().empty());

  one.instruments.Chan(125).smpfilter = 0;  // preset 6: no filter, group 5
  one.instruments.Chan(125).smpgroup = 5;
  m.SetState(kCollecting);
  // These ten packets are spent on the check, and the tenth prepares the cell without feeding it.
  // The 160 after them carry the samples.
  Handle(m, packet, 10);
  EXPECT_EQ(one.SamplesOf(125), 0u);
  Handle(m, packet, 159);
  EXPECT_EQ(one.SamplesOf(125), 159u * 200);
  // The value -9 shows that the sample was taken from the reference's place in the group list,
  // which is position 1.
  EXPECT_EQ(m.Cell(125)->Samples().front(), -9);
  EXPECT_EQ(one.SamplesOf(3), 0u);
  // The samples are the same but the packet belongs to group 2, so it must not bring the
  // collection to its end.
  Handle(m, GroupPacket(1, {7, -9}, 2));  // another group: nothing
  EXPECT_EQ(one.SamplesOf(125), 159u * 200);
  Handle(m, packet);
  EXPECT_EQ(m.State(), kIdle);

  // A packet with fewer samples than the list's reference position feeds nothing.
  one.instruments.SetGroup5(1, {3, 5, 125});
  m.SetState(kCollecting);
  // Channel 125 now stands at position 2 while the packets hold positions 0 and 1 only.
  Handle(m, GroupPacket(1, {7, 8}), 30);
  EXPECT_EQ(one.SamplesOf(125), 0u);  // prepared anew at the tenth packet
}

// A level is reported after 100 counted heartbeats and is the highest one seen since the last
// report. Heartbeats in a skipped batch do not count.
TEST(ImpedanceMeasurement, HeartbeatsReportTheHighestLevelEverySecond) {
  OneInstrument one;
  ImpedanceMeasurement& m = *one.measurement;
  // This is the first of the hundred; it is read normally and counted.
  one.instance.Inject(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 1));
  m.OnWait(0);
  // The ring three quarters behind: the batch is skipped and the reader moved on.
  uint32_t* index = platform::WordAt(one.instance.views().rec, qzREC_INDEX);
  for (int k = 0; k < 99; ++k) one.instance.Inject(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 1));
  // Moving the ring's index on by four fifths of its data words, with no packets written, makes
  // the reader appear that far behind, which is past the three-quarter mark.
  platform::StoreRelease(index, platform::LoadAcquire(index) + qzREC_DATA_WORDS / 5 * 4);
  m.OnWait(0);
  EXPECT_TRUE(one.window.levels.empty());
  for (int k = 0; k < 99; ++k) one.instance.Inject(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 1));
  m.OnWait(0);
  // The 99 skipped heartbeats added nothing, so the first one and these 99 make the hundred. The
  // level 3 seen during the skip was kept until this report.
  EXPECT_EQ(one.window.levels, std::vector<unsigned>{3});
  for (int k = 0; k < 100; ++k) one.instance.Inject(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 1));
  m.OnWait(0);
  // The highest level starts again after each report, so a quiet hundred gives 0 and not the
  // earlier 3.
  EXPECT_EQ(one.window.levels, (std::vector<unsigned>{3, 0}));
  m.OnWait(2);
  EXPECT_TRUE(one.window.gone);
}

// The channel goes into the low bits of the chid. A size below the record's cuts the packet short,
// and a larger one pads it with zeros.
std::vector<uint8_t> PreviewPacket(uint32_t channel, int16_t contMax, size_t size = sizeof(qzPKT_PREVIEW)) {
  qzPKT_PREVIEW preview{};
  preview.header = {5000, uint16_t(qzCHID_CONFIG | channel), qzTYPE_PREVIEW_REPORT, 10, 0, 0};
  preview.contMax = contMax;
  std::vector<uint8_t> bytes(size);
  std::memcpy(bytes.data(), &preview, std::min(size, sizeof preview));
  return bytes;
}

TEST(ImpedanceMeasurement, PreviewsFeedCellsOnlyInTheHeadstageSwitchCheck) {
  // Neither the plain setup nor the switch check with a patient cable takes samples from previews.
  for (MeasurementSetup setup : {MeasurementSetup{}, MeasurementSetup{.patientCable = true, .special = true}}) {
    OneInstrument other(setup);
    Handle(*other.measurement, PreviewPacket(2, 300), 5);
    EXPECT_EQ(other.SamplesOf(2), 0u);
  }
  OneInstrument one({.special = true});
  ImpedanceMeasurement& m = *one.measurement;
  m.SetState(kHeadstageSwitchCheck);
  ASSERT_EQ(m.Cell(2)->State(), kSwitchCheck);
  // The time is taken from the packet header, 5000, from the start, but a preview counts towards
  // the end only once its cell holds 100 samples.
  Handle(m, PreviewPacket(2, 300), 99);
  EXPECT_EQ(m.Cell(2)->PulseTime(), 5000u);
  EXPECT_EQ(m.PreviewCount(), 0u);
  Handle(m, PreviewPacket(2, 300), 7);
  // The 100th to the 106th preview of channel 2 give the count of 7.
  EXPECT_EQ(m.PreviewCount(), 7u);
  EXPECT_EQ(m.State(), kHeadstageSwitchCheck);
  Handle(m, PreviewPacket(3, 300));  // channel 3 has 1 sample: no count
  // The eighth counted preview equals the grid's eight channels, which ends the check. All eight
  // came from channel 2, so the count is a total and not one for each channel.
  Handle(m, PreviewPacket(2, 300));
  EXPECT_EQ(m.State(), kIdle);  // as many as the channels
  Handle(m, PreviewPacket(9, 300));  // beyond the grid
  Handle(m, PreviewPacket(0, 300));

  // The switch check asks for previews again every 100th heartbeat.
  one.instance.DrainGlobal();
  m.SetState(kHeadstageSwitchCheck);
  const auto heartbeat = instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 1);
  // MakePacket returns 32-bit words while HandlePacket takes bytes, hence the factor of 4.
  for (int k = 0; k < 100; ++k) m.HandlePacket(heartbeat.data(), heartbeat.size() * 4);
  const std::vector<Packet> sent = one.instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(instlib::testing::Header(sent[0])->type, qzTYPE_PREVIEW_REQUEST);
}

// Labels go to the window only once a map exists, while map files and selections are passed on
// without regard to it.
TEST(ImpedanceMeasurement, ChannelRecordsRenameTheMappedCellSelectionsAndMapsGoToTheWindow) {
  OneInstrument one;
  ImpedanceMeasurement& m = *one.measurement;
  qzPKT_CHANINFO record = one.instruments.Chan(3);
  std::strcpy(record.label, "renamed");
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  m.HandlePacket(bytes, sizeof record);
  EXPECT_TRUE(one.window.labels.empty());  // no map yet
  m.SetState(kCollecting);
  // One packet sets the length and ten equal ones build the map, so eleven are needed.
  Handle(m, GroupPacket(1, Samples(8, 1)), 11);
  m.HandlePacket(bytes, sizeof record);
  record.header.type = qzTYPE_CHANINFO_LABEL_REPORT;
  // The sixteen characters are copied without a closing zero, so the label's end has to come from
  // its length; the window must get exactly these characters.
  std::memcpy(record.label, "sixteen-bytes-ab", 16);
  m.HandlePacket(bytes, sizeof record);
  EXPECT_EQ(one.window.labels,
            (std::vector<std::pair<uint32_t, std::string>>{{3, "renamed"}, {3, "sixteen-bytes-ab"}}));

  qzPKT_MAPFILE map;
  qzInitMapFilePacket(&map, "/maps/array.cmp");
  m.HandlePacket(&map, sizeof map);
  EXPECT_EQ(one.window.maps, std::vector<std::string>{"/maps/array.cmp"});
  const auto selection = instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_CHAN_SELECTION_REPORT, 3);
  m.HandlePacket(selection.data(), selection.size() * 4);
  // A header of 16 bytes and three payload words of 4 bytes make 28, so the window is given the
  // size of the whole packet.
  EXPECT_EQ(one.window.selections, std::vector<size_t>{28});
}

// Each cut is copied into a vector of exactly that size, so that a read past the end leaves the
// allocation and AddressSanitizer can report it.
TEST(ImpedanceMeasurement, PacketsShorterThanTheyClaimAreNeverReadPast) {
  // Group packets claiming 100 words with fewer bytes behind them.
  std::vector<uint8_t> group = GroupPacket(1, Samples(8, 1));
  // The packet really carries four payload words, so its length field can no longer be used to
  // find its end.
  reinterpret_cast<qzPKT_HEADER*>(group.data())->dlen = 100;
  for (MeasurementSetup setup : {MeasurementSetup{.patientCable = true}, MeasurementSetup{.patientCable = true, .special = true}}) {
    OneInstrument one(setup, 128);
    one.instruments.SetGroup5(1, {125, 125, 125, 125, 125});  // positions beyond the packet's samples
    one.instruments.Chan(125).smpgroup = 5;
    one.instruments.Chan(125).smpfilter = 0;
    one.measurement->SetState(kCollecting);
    for (size_t size = 0; size <= group.size(); ++size) {
      std::vector<uint8_t> cut(group.begin(), group.begin() + size);
      // Twelve repeats are enough for one packet to set the length and ten to pass the stability
      // test, so the code that distributes samples is reached as well.
      for (int k = 0; k < 12; ++k) one.measurement->HandlePacket(cut.data(), cut.size());
    }
  }
  OneInstrument one({.special = true});
  ImpedanceMeasurement& m = *one.measurement;
  // Previews, records, maps and selections cut anywhere.
  m.SetState(kHeadstageSwitchCheck);
  qzPKT_CHANINFO record = one.instruments.Chan(3);
  qzPKT_MAPFILE map;
  qzInitMapFilePacket(&map, "/maps/array.cmp");
  const auto selection = instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_CHAN_SELECTION, 507);
  const std::vector<std::vector<uint8_t>> whole = {
      PreviewPacket(2, 300),
      std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&record), reinterpret_cast<const uint8_t*>(&record + 1)),
      std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&map), reinterpret_cast<const uint8_t*>(&map + 1)),
      std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(selection.data()),
                           reinterpret_cast<const uint8_t*>(selection.data() + selection.size())),
  };
  size_t previewsWithValue = 0;
  for (const auto& packet : whole) {
    // The step grows with the size: each length up to 8 is tried, then every second one, then
    // wider steps, which keeps the long records quick. The full size is left out, so no packet
    // arrives whole.
    for (size_t size = 0; size < packet.size(); size += 1 + size / 8) {
      std::vector<uint8_t> cut(packet.begin(), packet.begin() + size);
      m.HandlePacket(cut.data(), cut.size());
      // The preview is recognised by its address in the list. Its value ends at byte 23, so 24
      // bytes are the least that can feed the cell.
      if (&packet == &whole[0] && size >= 24) ++previewsWithValue;
    }
  }
  EXPECT_EQ(one.SamplesOf(2), previewsWithValue);  // only the cuts that still held bytes 22 and 23
  EXPECT_TRUE(one.window.labels.empty());
  // The size passed on must be the number of bytes received, not the one the header claims.
  for (size_t size : one.window.selections) EXPECT_LT(size, selection.size() * 4);
}

// With the simulator, channel 125 reads 1.5 at first and 4355 the second time, so the test can see
// the reference being replaced.
TEST(ImpedanceMeasurement, TheReferenceRmsBecomesEveryCellsReference) {
  OneInstrument one({.patientCable = true, .simulator = true}, 128);
  ImpedanceMeasurement& m = *one.measurement;
  EXPECT_EQ(m.MeasureChannelRms(125), 1.5);
  EXPECT_EQ(m.MeasuredReferenceRms(), 1.5);
  // Cell 7 was not measured itself, so its reference can only have come from the measurement of
  // channel 125.
  EXPECT_EQ(m.Cell(7)->ReferenceRms(), 1.5);
  EXPECT_EQ(m.MeasureChannelRms(125), 4355.0);
  // Another channel can be measured in the same way, but its 4330 is only returned and does not
  // replace the reference of 4355.
  EXPECT_EQ(m.MeasureChannelRms(123), 4330.0);
  EXPECT_EQ(m.MeasuredReferenceRms(), 4355.0);
  m.SetConstants({5.4, 4460, 34, 10, 800});
  m.ComputeImpedances();
  double rms = 0, z = 0;
  m.Cell(65)->GetValues(&rms, &z);
  EXPECT_EQ(rms, 0.46);
  // The formula scales the cell's RMS by 4460 over the reference and by 5.4, then adds 34: about
  // 1.0241 * 5.4 * 0.46 + 34 = 36.54.
  EXPECT_DOUBLE_EQ(z, 4460.0 / 4355.0 * 5.4 * 0.46 + 34);
  // Channel 600 lies beyond the 128 of the grid and gives zero.
  EXPECT_EQ(m.MeasureChannelRms(600), 0.0);
}

}  // namespace
}  // namespace impedance
