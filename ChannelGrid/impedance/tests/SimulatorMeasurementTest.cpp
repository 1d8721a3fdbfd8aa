// A whole patient-cable measurement beside the real main program: the channels are set
// up through its simulated instrument, whose sample-group packets arrive through the
// receive ring until the first measured channel holds 32,000 samples; then the
// reference and every impedance are computed with the simulator's fixed values. The
// channels one sample group cannot hold follow in a second pass.

#include "ChannelGrid/impedance/ImpedanceMeasurement.h"
#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "instlib/qzLib.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace impedance {
namespace {

using utilities::testing::WaitFor;

std::vector<uint16_t> Group5List() {
  uint32_t length = 0;
  uint16_t list[qzMAX_GROUP_CHANS];
  if (qzGetSampleGroupList(1, kSampleGroup, &length, list) != 0) return {};
  return std::vector<uint16_t>(list, list + length);
}

TEST(ImpedanceBesideTheSimulator, EveryMeasuredChannelCollects32000SamplesAndGetsItsImpedance) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(qzIsSimulator());

  testing::RecordingWindow window;
  ImpedanceMeasurement m(grid::ReadGridChannels(), {.patientCable = true, .simulator = true}, window);
  m.SetConstants({5.4, 4460, 34, 10, 800});
  m.PrepareChannels(0);
  const std::vector<uint16_t> measured = m.MeasuredList(1);
  // A sample group lists at most 272 channels: the simulator's 512 front-end channels
  // are measured as far as the group takes them.
  ASSERT_EQ(measured.size(), qzMAX_GROUP_CHANS);
  ASSERT_TRUE(WaitFor([&] { return Group5List() == measured; }));

  m.SetState(kCollecting);
  ASSERT_TRUE(WaitFor([&] {
    m.OnWait(0);
    return m.State() != kCollecting;
  }));
  EXPECT_EQ(m.MappedCount(), qzMAX_GROUP_CHANS);
  for (uint16_t local : measured) ASSERT_GE(m.Cell(local)->Samples().size(), kCollectionSamples) << local;
  EXPECT_TRUE(m.Cell(qzMAX_GROUP_CHANS + 1)->Samples().empty());

  // The reference channel reads 1.5 first, then the simulator's reference of 4355.
  EXPECT_EQ(m.MeasureChannelRms(m.ReferenceChannel()), 1.5);
  EXPECT_EQ(m.MeasureChannelRms(m.ReferenceChannel()), 4355.0);
  m.ComputeImpedances();
  double rms = 0, z = 0;
  m.Cell(65)->GetValues(&rms, &z);
  EXPECT_EQ(rms, 0.46);
  EXPECT_DOUBLE_EQ(z, 4460.0 / 4355.0 * 5.4 * 0.46 + 34);
  EXPECT_EQ(m.Cell(65)->GetValueText(), " <= 50kOhm");
  EXPECT_EQ(m.Cell(71)->GetValueText(), "6394 kOhm");
  EXPECT_EQ(m.Cell(71)->Background(), kAboveMaximumColour);
  EXPECT_EQ(m.Cell(100)->GetValueText(), "23.00 uV");
  m.Cell(qzMAX_GROUP_CHANS + 1)->GetValues(&rms, &z);
  EXPECT_EQ(z, 0.0) << "a channel of the next pass has no value yet";

  // The simulator's 512 front-end channels: the 240 the group could not hold.
  ASSERT_TRUE(m.PrepareNextPass());
  const std::vector<uint16_t> second = m.MeasuredList(1);
  ASSERT_EQ(second.size(), 512u - qzMAX_GROUP_CHANS);
  EXPECT_EQ(second.front(), qzMAX_GROUP_CHANS + 1);
  ASSERT_TRUE(WaitFor([&] { return Group5List() == second; }));
  m.SetState(kCollecting);
  ASSERT_TRUE(WaitFor([&] {
    m.OnWait(0);
    return m.State() != kCollecting;
  }));
  for (uint16_t local : second) ASSERT_GE(m.Cell(local)->Samples().size(), kCollectionSamples) << local;
  m.ComputeImpedances();
  EXPECT_TRUE(m.PassMeasured());
  m.Cell(512)->GetValues(&rms, &z);
  EXPECT_EQ(rms, 23.0);
  EXPECT_FALSE(m.PrepareNextPass());

  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
}  // namespace impedance
