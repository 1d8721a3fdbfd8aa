// The noise collection on a real test instance: which channels collect, the preview
// requests on the heartbeats, the thresholds it sends (read back from the global transmit
// ring) and what the view is told.

#include "Levelgate/core/NoiseCollection.h"

#include "instlib/qzSetters.h"
#include "utilities/testing/SmallInstrument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using levelgate::NoiseCollection;
using utilities::testing::Packet;
using utilities::testing::ThresholdRequest;

// Records each call to the view in order, so a test can check the values and also how often they
// came.
struct ViewRecord : levelgate::INoiseCollectionView {
  void ProgressBegins(unsigned collectors) override { begun.push_back(collectors); }
  void StepProgress() override { ++steps; }
  void ThresholdsSet(bool withoutSignal) override { results.push_back(withoutSignal); }
  std::vector<unsigned> begun;
  int steps = 0;
  std::vector<bool> results;
};

class NoiseCollectionTest : public ::testing::Test {
 protected:
  // Hands one packet to the collection as the ring reader would; -> its answer.
  bool Feed(const Packet& packet) { return collection->OnPacket(*instlib::testing::Header(packet)); }
  // `count` previews of energy `energy` to each channel, round after round.
  void PreviewRounds(const std::vector<uint32_t>& channels, uint32_t energy, int count) {
    // All channels get one reading before any gets the next, so channels armed together fill up in
    // the same round.
    for (int k = 0; k < count; ++k)
      for (uint32_t channel : channels) Feed(utilities::testing::Preview(channel, energy));
  }
  // Draining empties the ring, so each call returns just the requests sent since the drain before
  // it.
  std::vector<ThresholdRequest> SentThresholds() {
    return utilities::testing::ThresholdRequests(instance.DrainGlobal());
  }

  // Declared first because instrument is constructed from it; members are destroyed in reverse
  // order, so it also outlives the others.
  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  ViewRecord view;
  // Created by each test after it has added its channels, because the constructor fixes the number
  // of collectors from the channel total at that moment.
  std::unique_ptr<NoiseCollection> collection;
};

// The channels take the different paths through ApplyNoiseThresholds: a plain level, a clamped
// one, no signal and no threshold capability, beside two channels that never collect because they
// are no analog inputs.
TEST_F(NoiseCollectionTest, EveryAnalogInputGetsMultiplierTimesItsNoiseWithinItsRange) {
  const uint32_t a = instrument.AddFrontEnd();
  const uint32_t serial = instrument.AddSerialInput();
  const uint32_t narrow = instrument.AddFrontEnd({-50, 40, -8191, 8191, 1, "uV"});
  const uint32_t quiet = instrument.AddFrontEnd();
  const uint32_t noThresholds = instrument.AddFrontEnd(utilities::testing::kFrontEndScaling, false);
  instrument.AddDigitalOutput();
  collection = std::make_unique<NoiseCollection>(view);
  collection->SetMultiplier(-6.25f);

  // The four front ends count, also the one without threshold capability, since Start asks only
  // whether a channel is an analog input.
  EXPECT_EQ(collection->Start(), 4u);
  EXPECT_THAT(view.begun, ElementsAre(4u));
  // Energy is a mean square, so 100 means an RMS of 10. The serial input's previews reach a
  // collector that was never started and are ignored.
  PreviewRounds({a, narrow, noThresholds, serial}, 100, 100);
  EXPECT_TRUE(collection->IsCollecting()) << "the quiet channel has no readings yet";
  // One reading short of 100, so the single preview fed below completes the whole collection.
  PreviewRounds({quiet}, 0, 99);
  EXPECT_THAT(view.results, IsEmpty());
  EXPECT_FALSE(Feed(utilities::testing::Preview(quiet, 0))) << "the drain ends with the thresholds set";

  // RMS 10: -62.5 truncated; the narrow channel at its minimum; the quiet one keeps its
  // threshold and is reported; the channel without threshold capability sends nothing.
  EXPECT_THAT(SentThresholds(), ElementsAre(ThresholdRequest{a, -62}, ThresholdRequest{narrow, -50}));
  EXPECT_THAT(view.results, ElementsAre(true));
  EXPECT_FALSE(collection->IsCollecting());
  // collecting_ is false by now, so OnPacket drops these before they reach a collector.
  PreviewRounds({a}, 100, 5);
  EXPECT_THAT(SentThresholds(), IsEmpty()) << "later previews change nothing";
}

TEST_F(NoiseCollectionTest, APositiveProductStopsAtTheDigitalMaximum) {
  const uint32_t a = instrument.AddFrontEnd();
  collection = std::make_unique<NoiseCollection>(view);
  collection->SetMultiplier(10000.0f);
  collection->Start();
  // 10000 x 10 = 100000 lies beyond the front end's digital maximum of 32764.
  PreviewRounds({a}, 100, 100);
  EXPECT_THAT(SentThresholds(), ElementsAre(ThresholdRequest{a, 32764}));
  EXPECT_THAT(view.results, ElementsAre(false));
}

TEST_F(NoiseCollectionTest, PreviewsAreAskedForOnTheFirstHeartbeatAndEveryTwentySixth) {
  instrument.AddFrontEnd();
  collection = std::make_unique<NoiseCollection>(view);
  // previewRequests_ is still false, so this beat neither asks nor moves the countdown.
  Feed(utilities::testing::Heartbeat());
  EXPECT_EQ(utilities::testing::PreviewRequests(instance.DrainGlobal()), 0u) << "not before the start";
  collection->Start();
  std::vector<int> asked;
  // 53 beats span two full periods: 1, 1 + 26 = 27 and 27 + 26 = 53.
  for (int beat = 1; beat <= 53; ++beat) {
    Feed(utilities::testing::Heartbeat());
    if (utilities::testing::PreviewRequests(instance.DrainGlobal()) == 1) asked.push_back(beat);
  }
  EXPECT_THAT(asked, ElementsAre(1, 27, 53));
  // A new start asks at its first heartbeat again.
  collection->Start();
  // Beat 53 left the countdown at 25; without the reset in Start this beat would only lower it to
  // 24.
  Feed(utilities::testing::Heartbeat());
  EXPECT_EQ(utilities::testing::PreviewRequests(instance.DrainGlobal()), 1u);
}

TEST_F(NoiseCollectionTest, CancellingSetsNothingAndStopsAsking) {
  const uint32_t a = instrument.AddFrontEnd();
  collection = std::make_unique<NoiseCollection>(view);
  collection->Start();
  PreviewRounds({a}, 100, 50);
  collection->Cancel();
  // With the 50 before, 110 readings: a collection still running would have completed and told the
  // view.
  PreviewRounds({a}, 100, 60);
  // No heartbeat came between Start and Cancel, so the countdown is still 0 and only the cleared
  // previewRequests_ holds the request back.
  Feed(utilities::testing::Heartbeat());
  EXPECT_EQ(utilities::testing::PreviewRequests(instance.DrainGlobal()), 0u);
  EXPECT_THAT(view.results, IsEmpty());
}

TEST_F(NoiseCollectionTest, ShortPreviewsAndForeignPacketsAddNothing) {
  const uint32_t a = instrument.AddFrontEnd();
  collection = std::make_unique<NoiseCollection>(view);
  collection->SetMultiplier(-6.25f);
  collection->Start();
  // Each kind comes 100 times, enough to fill the collector if that kind were counted.
  for (int k = 0; k < 100; ++k) {
    Feed(utilities::testing::Preview(a, 7, 3));  // ends before the energy word
    Feed(utilities::testing::InputValue(a, 7));  // a data packet of the channel itself
    Feed(utilities::testing::Preview(a + 40, 7));  // beyond the channels
  }
  EXPECT_TRUE(collection->IsCollecting());
  PreviewRounds({a}, 100, 100);
  EXPECT_THAT(SentThresholds(), ElementsAre(ThresholdRequest{a, -62}));
}

TEST_F(NoiseCollectionTest, TheBarStepsAfterEveryTwoThousandAndOneReadings) {
  std::vector<uint32_t> channels;
  // 41 channels make 41 readings a round. The 100 rounds give 4100, past the steps at 2001 and
  // 4002 but short of the one at 6003.
  for (int i = 0; i < 41; ++i) channels.push_back(instrument.AddFrontEnd());
  collection = std::make_unique<NoiseCollection>(view);
  collection->Start();
  PreviewRounds(channels, 100, 48);  // 1968 readings
  EXPECT_EQ(view.steps, 0);
  // The countdown stands at 32 after 1968 readings, so the 33rd reading of this round, number
  // 2001, finds 0 and steps the bar.
  PreviewRounds(channels, 100, 1);  // 2009
  EXPECT_EQ(view.steps, 1);
  PreviewRounds(channels, 100, 51);  // 4100: the second step after reading 4002
  EXPECT_EQ(view.steps, 2);
  EXPECT_THAT(view.begun, ElementsAre(41u));
}

TEST_F(NoiseCollectionTest, ARestartBeginsEveryCollectorFromEmpty) {
  const uint32_t a = instrument.AddFrontEnd();
  collection = std::make_unique<NoiseCollection>(view);
  collection->SetMultiplier(-6.25f);
  collection->Start();
  // Had these 99 readings survived the restart, the next preview would complete the collection
  // with a mean square of (99 x 10000 + 100) / 100 = 9901 and a threshold of -621 instead of -62.
  PreviewRounds({a}, 10000, 99);
  collection->Start();
  PreviewRounds({a}, 100, 99);
  EXPECT_THAT(view.results, IsEmpty());
  PreviewRounds({a}, 100, 1);
  EXPECT_THAT(SentThresholds(), ElementsAre(ThresholdRequest{a, -62}));
}

}  // namespace
