// The impedance program's start-up decisions, its packet to the instruments and the
// switch check's pulse pattern.

#include "Ohmsweep/core/RunControl.h"

#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "instlib/testing/TestInstance.h"
#include "instlib/qzStatusBuffer.h"

#include <gtest/gtest.h>

#include <map>

namespace ohmsweep {
namespace {

// Exercises the decisions made before and during a run without real instruments. Settings come
// from a map through a lookup function, channel layouts are built in memory, and a test instance
// collects the packets that SendImpedancePacket sends. The pulse check reads samples that
// PatternOf puts straight into the measurement's cells, and its cases sit on either side of both
// limits.
TEST(OhmsweepRunControl, SettingsThatAreNoNumbersKeepTheirDefaults) {
  EXPECT_EQ(SettingNumber("5.6", 1.0), 5.6);
  // Leading blanks and trailing text are tolerated as long as a number comes first.
  EXPECT_EQ(SettingNumber(" 12abc", 1.0), 12.0);
  EXPECT_EQ(SettingNumber("abc", 5.4), 5.4);
  EXPECT_EQ(SettingNumber("", 34.0), 34.0);
  // 1e999 is too large for a double and "nan" would make every later range comparison false, so
  // both fall back to the default.
  EXPECT_EQ(SettingNumber("1e999", 800.0), 800.0);
  EXPECT_EQ(SettingNumber("nan", 800.0), 800.0);

  std::map<std::string, std::string> stored{{"mValue", "oops"}, {"bValue", "40"}, {"MaxValue", "900.5"}};
  // A missing entry returns the default text it was asked with, so absent entries exercise the
  // defaults in ReadSettings, while "oops" exercises the fallback for text that is no number.
  const SettingText lookup = [&](const char* entry, const char* defaultText) {
    const auto found = stored.find(entry);
    return found == stored.end() ? std::string(defaultText) : found->second;
  };
  const Settings headstage = ReadSettings(lookup, false);
  EXPECT_EQ(headstage.calibration.m, 5.4);
  EXPECT_EQ(headstage.calibration.expectedRms, 4460.0);
  EXPECT_EQ(headstage.calibration.b, 40.0);
  EXPECT_EQ(headstage.calibration.minimum, 15.0);
  EXPECT_EQ(headstage.calibration.maximum, 900.5);
  EXPECT_EQ(headstage.rmsReference, 3000.0);
  EXPECT_EQ(headstage.refPercentage, 0.95);
  // The flag selects the default minimum: 50 here against 15 above, with the same stored entries.
  EXPECT_EQ(ReadSettings(lookup, true).calibration.minimum, 50.0);
}

TEST(OhmsweepRunControl, TheMethodAndItsReferenceChannels) {
  const grid::GridChannels big = grid::SingleInstrumentChannels(128);
  ModeChoice choice = ChooseMode("Halvix", big);
  EXPECT_FALSE(choice.patientCable || choice.refused || choice.closeAtOnce);

  grid::GridChannels none = grid::SingleInstrumentChannels(4);
  // No channel is a front-end channel, so there is nothing to measure: the program closes, which
  // is a separate result from a refusal.
  none.frontEnd.assign(4, false);
  choice = ChooseMode("", none);
  EXPECT_TRUE(choice.closeAtOnce);
  EXPECT_FALSE(choice.refused);
  EXPECT_EQ(choice.message, kNoFrontEndText);

  choice = ChooseMode("PatientCable", big);
  EXPECT_TRUE(choice.patientCable);
  EXPECT_FALSE(choice.refused);
  EXPECT_EQ(choice.referenceChannel, 125u);
  EXPECT_EQ(choice.secondReferenceChannel, 123u);

  // With 124 channels the second reference, 123, exists but the first, 125, does not, and that is
  // enough to refuse.
  choice = ChooseMode("PatientCable", grid::SingleInstrumentChannels(124));
  EXPECT_TRUE(choice.refused);
  EXPECT_EQ(choice.secondReferenceChannel, 123u);
  EXPECT_EQ(choice.message, kNoReferenceText);

  // The same 128 channels were accepted above, so only the multi-instrument flag can cause this
  // refusal.
  grid::GridChannels multi = big;
  multi.multiInstrument = true;
  choice = ChooseMode("PatientCable", multi);
  EXPECT_TRUE(choice.refused);
  EXPECT_EQ(choice.message, kMultiInstrumentText);
}

TEST(OhmsweepRunControl, TheImpedancePacketCarriesAtMost252ValuesToEveryRunningInstrument) {
  instlib::testing::TestInstance instance;
  // Instrument 2 is left out, so the two packets expected below also show that the numbers of the
  // running instruments are used, not a plain count.
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  instance.SetInstrumentState(3, qzINSTRUMENT_RUNNING);
  impedance::testing::RecordingWindow window;
  impedance::ImpedanceMeasurement m(grid::SingleInstrumentChannels(256), {}, window);
  // Multiples of 1.5 this small are exact in a float, so the packet's values can be compared for
  // equality.
  for (uint32_t channel = 1; channel <= 256; ++channel) m.Cell(channel)->SetValues(0.0, channel * 1.5);
  ASSERT_EQ(SendImpedancePacket(m), 0);
  const auto sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    // The buffer holds 32-bit words, hence the 4. The size must match before the cast below reads
    // it as a packet.
    ASSERT_EQ(sent[k].size() * 4, sizeof(qzPKT_IMPEDANCE));
    const auto* packet = reinterpret_cast<const qzPKT_IMPEDANCE*>(sent[k].data());
    EXPECT_EQ(packet->header.chid, qzCHID_CONFIG);
    EXPECT_EQ(packet->header.type, 0xE5);
    EXPECT_EQ(packet->header.dlen, 252);
    // The header counts instruments from 0: instruments 1 and 3 go out as 0 and 2.
    EXPECT_EQ(packet->header.instrument, k == 0 ? 0 : 2);
    EXPECT_EQ(packet->data[0], 1.5f);
    EXPECT_EQ(packet->data[251], 378.0f);  // channel 252; 253 to 256 are not sent
  }
  // Fewer front-end channels than entries: the rest are 0.
  impedance::ImpedanceMeasurement small(grid::SingleInstrumentChannels(3), {}, window);
  small.Cell(3)->SetValues(0.0, 99.0);
  const qzPKT_IMPEDANCE packet = BuildImpedancePacket(small);
  EXPECT_EQ(packet.data[2], 99.0f);
  EXPECT_EQ(packet.data[3], 0.0f);
}

// `flat` cells without a loud sample, then `chained` cells whose pulses follow each other
// 3,000 samples apart (the first of them too late after its flat neighbour: chained
// cells make chained - 2 pairs), then cells loud at times that fit no delay.
bool PatternOf(uint32_t flat, uint32_t chained) {
  impedance::testing::RecordingWindow window;
  // The 60 channels are shared by all three groups, so flat + chained must not exceed 60.
  impedance::ImpedanceMeasurement m(grid::SingleInstrumentChannels(60), {.special = true}, window);
  // One counter runs through all three loops, so the groups lie next to each other in channel
  // order.
  uint32_t channel = 1;
  for (uint32_t k = 0; k < flat; ++k, ++channel) m.Cell(channel)->AddSample(3, 10);
  for (uint32_t k = 0; k < chained; ++k, ++channel) m.Cell(channel)->AddSample(500, 1000000 + 3000ull * k);
  // These cells are loud but only 7 samples apart, so they add neither flat cells nor pairs to the
  // count.
  for (; channel <= 60; ++channel) m.Cell(channel)->AddSample(-500, 7ull * channel);
  return DetectPulsePattern(m);
}

TEST(OhmsweepRunControl, APulsePatternNeeds21FlatCellsAndMoreThan8Pairs) {
  // 11 chained cells make 9 pairs, the fewest that pass. The next two cases each take one away: a
  // flat cell, then a pair.
  EXPECT_TRUE(PatternOf(21, 11));
  EXPECT_FALSE(PatternOf(20, 11));
  EXPECT_FALSE(PatternOf(21, 10));  // 8 pairs
  EXPECT_TRUE(PatternOf(30, 20));
}

}  // namespace
}  // namespace ohmsweep
