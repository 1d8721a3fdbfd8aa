// The input watch: its formatter and accept rule as tables, and which packets of a real
// test instance change what it shows.

#include "utilities/inputwatch/core/InputWatch.h"

#include "utilities/testing/SmallInstrument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using inputwatch::WatchedInput;

// The zero and small values check that leading zeros stay, so that the text keeps its width.
// 0x1234, whose nibbles all differ, would show a reversed nibble order.
TEST(InputWatchFormat, HexAndNibbleGroups) {
  struct Row {
    WatchedInput input;
    uint32_t value;
    const char* hex;
    const char* bits;
  };
  const Row rows[] = {
      {WatchedInput::Serial, 0x41, "41", " 0100 0001"},
      {WatchedInput::Serial, 0x5A, "5A", " 0101 1010"},
      {WatchedInput::Serial, 0x00, "00", " 0000 0000"},
      {WatchedInput::Serial, 0xFF, "FF", " 1111 1111"},
      {WatchedInput::Parallel, 0x00FF, "00FF", " 0000 0000 1111 1111"},
      {WatchedInput::Parallel, 0x1234, "1234", " 0001 0010 0011 0100"},
      {WatchedInput::Parallel, 0xABCD, "ABCD", " 1010 1011 1100 1101"},
      {WatchedInput::Parallel, 0x0006, "0006", " 0000 0000 0000 0110"},
      {WatchedInput::Parallel, 0xE9F0, "E9F0", " 1110 1001 1111 0000"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(inputwatch::HexText(row.input, row.value), row.hex) << row.value;
    EXPECT_EQ(inputwatch::BitText(row.input, row.value), row.bits) << row.value;
  }
}

TEST(InputWatchFormat, EachProgramAcceptsItsOwnInputs) {
  struct Row {
    uint32_t chancaps, dinpcaps;
    bool serial, parallel;
  };
  // The masks decide each row: 0x1408 has the low byte 0x08 and, under 0x3FF000, leaves 0x1000, so
  // both watches accept it. 0x400000 is the first bit above that mask and has an empty low byte,
  // so neither does.
  const Row rows[] = {
      {qzCHAN_DINP, 0x08, true, false},        // a serial input
      {qzCHAN_DINP, 0x1400, false, true},      // a parallel input
      {qzCHAN_DINP, 0x1408, true, true},       // both kinds of capability
      {qzCHAN_DINP, 0x400000, false, false},   // above the parallel capabilities
      {qzCHAN_DINP, 0x0, false, false},
      {qzCHAN_DOUT, 0x1408, false, false},     // no digital input
      {qzCHAN_AINP | 0x3, 0xFF, false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(inputwatch::Accepts(WatchedInput::Serial, row.chancaps, row.dinpcaps), row.serial) << row.dinpcaps;
    EXPECT_EQ(inputwatch::Accepts(WatchedInput::Parallel, row.chancaps, row.dinpcaps), row.parallel) << row.dinpcaps;
  }
}

// Keeps every call instead of the last one, so a test also sees how often the view was updated.
struct Shown : inputwatch::IInputWatchView {
  void ShowValue(const std::string& hex, const std::string& bits) override { values.emplace_back(hex, bits); }
  std::vector<std::pair<std::string, std::string>> values;
};

// Gives each test an instance with one serial and one parallel input among channels that neither
// watch should show.
class InputWatchTest : public ::testing::Test {
 protected:
  InputWatchTest() {
    // The front end is added first because a test below addresses it as channel 1.
    instrument.AddFrontEnd();
    serial = instrument.AddSerialInput();
    parallel = instrument.AddDigitalInput();
    instrument.AddDigitalOutput();
  }
  void Feed(inputwatch::InputWatch& watch, const utilities::testing::Packet& packet) {
    // The watch has to return true for skipped packets as well as for shown ones.
    EXPECT_TRUE(watch.OnPacket(*instlib::testing::Header(packet)));
  }

  instlib::testing::TestInstance instance;
  // Declared after the instance it is built on, since members are constructed in declaration order
  // and destroyed in reverse.
  utilities::testing::SmallInstrument instrument{instance};
  uint32_t serial = 0, parallel = 0;
};

TEST_F(InputWatchTest, TheSerialWatchShowsTheLowByteOfSerialInputsOnly) {
  Shown shown;
  inputwatch::InputWatch watch(WatchedInput::Serial, shown);
  Feed(watch, utilities::testing::InputValue(parallel, 0x00FF));
  Feed(watch, utilities::testing::InputValue(1, 0x77));  // the front end
  EXPECT_THAT(shown.values, IsEmpty());
  // 0x0141 has a bit set above the low byte; the mask 0xFF leaves 0x41. The single expected pair
  // also shows that the earlier packets added nothing.
  Feed(watch, utilities::testing::InputValue(serial, 0x0141));
  EXPECT_THAT(shown.values, ElementsAre(Pair("41", " 0100 0001")));
}

TEST_F(InputWatchTest, TheDigitalWatchShowsTheWordOfParallelInputsOnly) {
  Shown shown;
  inputwatch::InputWatch watch(WatchedInput::Parallel, shown);
  Feed(watch, utilities::testing::InputValue(serial, 0x41));
  EXPECT_THAT(shown.values, IsEmpty());
  // The upper half of the word is dropped: 0xABCD00FF & 0xFFFF is 0x00FF, shown with its leading
  // zeros.
  Feed(watch, utilities::testing::InputValue(parallel, 0xABCD00FF));
  EXPECT_THAT(shown.values, ElementsAre(Pair("00FF", " 0000 0000 1111 1111")));
}

TEST_F(InputWatchTest, PacketsOfNoWatchedChannelOrWithoutPayloadAreSkipped) {
  Shown shown;
  inputwatch::InputWatch watch(WatchedInput::Parallel, shown);
  // The packet without payload comes from an accepted channel, so it passes IsWatched and is
  // stopped by ValueOf. Those that carry a value must be stopped by the channel check, because the
  // watch does not look at packet types. Count() + 1 tests the upper bound at its edge, and
  // channel 0 the lower one.
  const utilities::testing::Packet skipped[] = {
      instlib::testing::MakePacket(0, 1, 3, {0x1234}),                                // a sample group
      instlib::testing::MakePacket(uint16_t(qzCHID_CONFIG | parallel), 2, 3, {7}),    // a preview of it
      instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0),
      utilities::testing::InputValue(parallel, 0x55, 0),                              // no payload word
      utilities::testing::InputValue(instrument.Count() + 1, 0x55),                   // beyond the channels
      utilities::testing::InputValue(596, 0x55),
  };
  for (const auto& packet : skipped) Feed(watch, packet);
  // Checked once after the whole loop, so a failure lists the shown values but not the packet that
  // caused them.
  EXPECT_THAT(shown.values, IsEmpty());
}

}  // namespace
