// Byte layouts of the continuous files of every version, checked against bytes built
// from the layout tables.

#include <gtest/gtest.h>

#include "File/writers/NevFile.h"
#include "File/writers/tests/WriterTestSupport.h"

namespace filewriters::testing {
namespace {

struct NsxVersionCase {
  FileVersion version;
  const char* magic;
  uint8_t major, minor;
  size_t timeBytes;  // of a data-packet header's time
};

class NsxLayout : public ::testing::TestWithParam<NsxVersionCase> {
 protected:
  void SetUp() override {
    recorder.description = "quiet room";
    recorder.groupPresent[1] = recorder.groupRecorded[1] = true;  // group 2
    recorder.groupPresent[5] = recorder.groupRecorded[5] = true;  // group 6
    config.AddSpikeChannel(1);
    ChannelView& two = config.AddSpikeChannel(2);
    two.label = Chars<16>("sixteen-chars-xx");  // no NUL in the record
    two.physical = {-2048, 2047, -5000, 5000, 0, Chars<8>("mV")};  // a zero gain
    two.sampleFilter = 6;
    config.filters[{1, 6}] = {0, 0, 0, 250000, 4, 2};  // low-pass only
    // Channel 3 is listed in the group but its record cannot be read.
    config.AddGroup(1, 2, 30, {1, 2, 3});
    config.AddGroup(1, 6, 1, {2});
  }

  std::vector<uint8_t> ExpectedBasicHeader(uint32_t n, const std::string& label, uint32_t period) {
    const auto& v = GetParam();
    return Layout(314, {Txt(0, 8, v.magic), Num(8, 1, v.major), Num(9, 1, v.minor),
                        Num(10, 4, 314 + 66 * n), Txt(14, 16, label), Txt(30, 256, "quiet room"),
                        Num(286, 4, period), Num(290, 4, 30000), Num(294, 2, 2023), Num(296, 2, 11),
                        Num(298, 2, 2), Num(300, 2, 14), Num(302, 2, 22), Num(304, 2, 13),
                        Num(306, 2, 20), Num(308, 2, 123), Num(310, 4, n)});
  }

  std::vector<uint8_t> ExpectedDataPacketHeader(uint64_t time, uint32_t count) {
    const size_t t = GetParam().timeBytes;
    return Layout(1 + t + 4, {Num(0, 1, 1), Num(1, t, time), Num(1 + t, 4, count)});
  }

  TableConfig config;
  RecorderState recorder;
  TempFolder folder;
};

TEST_P(NsxLayout, HeadersChannelHeadersAndDataPackets) {
  const std::string base = folder / "run";
  {
    auto writer = MakeWriter(GetParam().version, recorder, config);
    ASSERT_TRUE(writer->Open(base));
    EXPECT_TRUE(writer->WriteContinuous(GroupPacket(1000, 2, 3, 10)));
    EXPECT_TRUE(writer->WriteContinuous(GroupPacket(1030, 2, 3, 20)));
    EXPECT_TRUE(writer->WriteContinuous(GroupPacket(1001, 6, 1, 7)));
  }
  Bytes ns2{ReadFile(base + ".ns2")};
  ASSERT_EQ(ns2.data.size(), 314 + 3 * 66 + (1 + GetParam().timeBytes + 4) + 2 * 6);
  EXPECT_EQ(ns2.Slice(0, 314), ExpectedBasicHeader(3, "1000 kS/s", 30));

  // Front end in microvolts, hardware filter.
  EXPECT_EQ(ns2.Slice(314, 66),
            Layout(66, {Txt(0, 2, "CC"), Num(2, 2, 1), Txt(4, 16, "elec1"), Num(20, 1, 1), Num(21, 1, 1),
                        Num(22, 2, uint16_t(-32764)), Num(24, 2, 32764), Num(26, 2, uint16_t(-8191)),
                        Num(28, 2, 8191), Txt(30, 16, "uV"), Num(46, 4, 300), Num(50, 4, 1),
                        Num(54, 2, 1), Num(56, 4, 7500000), Num(60, 4, 3), Num(64, 2, 1)}));
  // Label cut to 15 characters and its NUL; gain 0 leaves the limits unscaled; the
  // continuous filter gives the low-pass section, the hardware filter the high-pass one.
  EXPECT_EQ(ns2.Slice(380, 66),
            Layout(66, {Txt(0, 2, "CC"), Num(2, 2, 2), Txt(4, 15, "sixteen-chars-x"), Num(20, 1, 1),
                        Num(21, 1, 2), Num(22, 2, uint16_t(-2048)), Num(24, 2, 2047),
                        Num(26, 2, uint16_t(-5000)), Num(28, 2, 5000), Txt(30, 16, "mV"),
                        Num(46, 4, 300), Num(50, 4, 1), Num(54, 2, 1), Num(56, 4, 250000),
                        Num(60, 4, 4), Num(64, 2, 1)}));
  // A channel without a readable record still has its whole header.
  EXPECT_EQ(ns2.Slice(446, 66), Layout(66, {Txt(0, 2, "CC"), Num(2, 2, 3)}));

  const size_t packet = 314 + 3 * 66;
  const size_t hdr = 1 + GetParam().timeBytes + 4;
  EXPECT_EQ(ns2.Slice(packet, hdr), ExpectedDataPacketHeader(1000, 2));
  EXPECT_EQ(ns2.Slice(packet + hdr, 12),
            Layout(12, {Num(0, 2, 10), Num(2, 2, 11), Num(4, 2, 12), Num(6, 2, 20), Num(8, 2, 21),
                        Num(10, 2, 22)}));

  // Group 6 uses the hardware filter and its times are 2L + 6 = 102 ticks later.
  Bytes ns6{ReadFile(base + ".ns6")};
  ASSERT_EQ(ns6.data.size(), 314 + 66 + hdr + 2);
  EXPECT_EQ(ns6.Slice(0, 314), ExpectedBasicHeader(1, "30000 kS/s", 1));
  EXPECT_EQ(ns6.U32(314 + 56), 7500000u);
  EXPECT_EQ(ns6.Slice(380, hdr), ExpectedDataPacketHeader(1001 + 102, 1));
}

INSTANTIATE_TEST_SUITE_P(Versions, NsxLayout,
                         ::testing::Values(NsxVersionCase{FileVersion::V22, "NEURALCD", 2, 2, 4},
                                           NsxVersionCase{FileVersion::V23, "NEURALCD", 2, 3, 4},
                                           NsxVersionCase{FileVersion::V30, "QVSMPGRP", 3, 0, 8}));

TEST(NsxLayout21, ShortHeaderThenRawFramesAlsoWhilePaused) {
  TableConfig config;
  RecorderState recorder;
  TempFolder folder;
  recorder.groupPresent[4] = recorder.groupRecorded[4] = true;
  config.running = {true, true, false};
  config.procChannels = {96, 32, 0};
  config.AddGroup(1, 5, 1, {1, 2});
  config.AddGroup(2, 5, 1, {4});
  const std::string base = folder / "run";
  {
    CNevFile21 writer(recorder, config);
    ASSERT_TRUE(writer.Open(base));
    EXPECT_TRUE(writer.WriteContinuous(GroupPacket(5, 5, 2, 100)));
    writer.Pause();
    EXPECT_TRUE(writer.WriteContinuous(GroupPacket(6, 5, 2, 200)));
    EXPECT_TRUE(writer.WriteContinuous(GroupPacket(6, 5, 1, 300, 1)));
    EXPECT_FALSE(writer.WriteContinuous(GroupPacket(6, 4, 1, 300)));  // no file for group 4
  }
  Bytes one{ReadFile(folder / "NSP1-run.ns5")};
  EXPECT_EQ(one.data, Layout(32 + 8 + 8, {Txt(0, 8, "NEURALSG"), Txt(8, 16, "30000 kS/s"), Num(24, 4, 1),
                                          Num(28, 4, 2), Num(32, 4, 1), Num(36, 4, 2), Num(40, 2, 100),
                                          Num(42, 2, 101), Num(44, 2, 200), Num(46, 2, 201)}));
  // The second instrument's ids follow the first instrument's 96 channels.
  Bytes two{ReadFile(folder / "NSP2-run.ns5")};
  EXPECT_EQ(two.data, Layout(32 + 4 + 2, {Txt(0, 8, "NEURALSG"), Txt(8, 16, "30000 kS/s"), Num(24, 4, 1),
                                          Num(28, 4, 1), Num(32, 4, 100), Num(36, 2, 300)}));
}

}  // namespace
}  // namespace filewriters::testing
