#include "instlib/qzPacket.h"

#include <gtest/gtest.h>

TEST(Packet, LengthFollowsDlen) {
  qzPKT_HEADER header{};
  EXPECT_EQ(qzPacketBytes(header), 16u);
  header.dlen = 36;
  EXPECT_EQ(qzPacketBytes(header), 160u);
}
