// Switching the outputs on a real test instance, the packets read back from the global
// transmit ring.

#include "Pinwriter/core/DigitalOutputs.h"

#include "utilities/testing/SmallInstrument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using utilities::testing::OutputRequest;

TEST(DigitalOutputs, OutputKIsTheKthDigitalOutputChannel) {
  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument(instance);
  instrument.AddFrontEnd();
  const uint16_t first = uint16_t(instrument.AddDigitalOutput());
  instrument.AddSerialInput();
  const uint16_t second = uint16_t(instrument.AddDigitalOutput());

  pinwriter::SetOutput(2, true);
  pinwriter::SetOutput(1, false);
  pinwriter::SetOutput(2, true);  // sent again: the outputs are never read back
  const std::vector<instlib::testing::Packet> sent = instance.DrainGlobal();
  EXPECT_THAT(utilities::testing::OutputRequests(sent),
              ElementsAre(OutputRequest{second, 1}, OutputRequest{first, 0}, OutputRequest{second, 1}));
  for (const instlib::testing::Packet& packet : sent) {
    EXPECT_EQ(instlib::testing::Header(packet)->chid, qzCHID_CONFIG);
    EXPECT_EQ(instlib::testing::Header(packet)->dlen, 1);
  }

  // With two outputs, 3 and 4 send nothing; neither do numbers outside 1..4.
  for (int k : {3, 4, 0, 5, -1}) pinwriter::SetOutput(k, true);
  EXPECT_THAT(instance.DrainGlobal(), IsEmpty());
}

}  // namespace
