/*
 * Checks packet sizes, type codes and two packet builders on plain local memory, with no instance
 * open. The sizes follow one rule: 16 header bytes plus 4 for each dlen word. The builders write
 * over memory filled with 0xAB, so a checked field they leave unset shows up.
 */
#include "instlib/qzPacket.h"

#include "instlib/qzMessageRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Packet, LengthFollowsDlen) {
  qzPKT_HEADER header{};
  EXPECT_EQ(qzPacketBytes(header), 16u);
  header.dlen = 36;
  EXPECT_EQ(qzPacketBytes(header), 160u);
}

TEST(Packet, RequestAndReportDifferByBit0x80) {
  EXPECT_EQ(qzReportType(qzTYPE_CHANINFO_AINP_SET), qzTYPE_CHANINFO_AINP_REPORT);
  // Clearing bit 0x80 turns 0xC7 into 0x47.
  EXPECT_EQ(qzReportType(0xC7), 0x47);
  EXPECT_EQ(qzReportType(qzTYPE_CONFIG_ALL_REQUEST), qzTYPE_CONFIG_ALL_REPORT);
  // 146 / 4 rounds down to 36 words, and 16 + 4 * 36 gives 160.
  EXPECT_EQ(qzDlenOfPayload(146), 36);  // a log packet: 160 bytes on the wire
  EXPECT_TRUE(qzPacketLengthValid(503));
  EXPECT_FALSE(qzPacketLengthValid(0xFFFF));
}

TEST(Packet, ChannelSelectionBuilder) {
  qzPKT_CHAN_SELECTION packet;
  std::memset(&packet, 0xAB, sizeof packet);
  EXPECT_EQ(qzInitChanSelectionPacket(&packet, 2, 0xFFFFFFFF), 0);
  EXPECT_EQ(packet.header.time, 0u);
  EXPECT_EQ(packet.header.chid, 0x8000);
  EXPECT_EQ(packet.header.type, 0xE2);
  EXPECT_EQ(packet.header.dlen, 503);
  EXPECT_EQ(qzPacketBytes(packet.header), 2028u);
  EXPECT_EQ(packet.header.instrument, 1);
  EXPECT_EQ(packet.focus, 0xFFFFFFFFu);
  EXPECT_EQ(packet.selected[1003], 0);
  // Instrument 0 is outside 1..3: the byte wraps to 0xFF, which readers must bound.
  qzInitChanSelectionPacket(&packet, 0, 5);
  EXPECT_EQ(packet.header.instrument, 0xFF);
}

TEST(Packet, MapFileBuilderTruncatesTo511AndTerminates) {
  struct Case {
    std::string name;
    size_t expectedLength;
  };
  // The two-byte character sits at offsets 510 and 511, so cutting at 511 would keep half of it.
  // The whole character goes, leaving 510.
  const std::string utf8 = std::string(510, 'a') + "\xC3\xA9" + "zz";  // a 2-byte character across the cut
  for (const Case& c : {Case{"/maps/array.cmp", 15}, Case{std::string(600, 'x'), 511}, Case{utf8, 510}}) {
    qzPKT_MAPFILE packet;
    std::memset(&packet, 0xAB, sizeof packet);
    EXPECT_EQ(qzInitMapFilePacket(&packet, c.name.c_str()), 0);
    EXPECT_EQ(packet.header.chid, 0x8000);
    EXPECT_EQ(packet.header.type, 0xE8);
    EXPECT_EQ(packet.header.dlen, 128);
    EXPECT_EQ(strnlen(packet.filename, sizeof packet.filename), c.expectedLength);
    EXPECT_EQ(std::string(packet.filename), c.name.substr(0, c.expectedLength));
  }
}
