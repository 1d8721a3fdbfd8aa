#include "NexoraSim/engine/OutputRing.h"

#include "instlib/qzPacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A packet of the given byte size whose payload words carry a marker.
std::vector<uint8_t> MakePacket(uint32_t bytes, uint32_t marker) {
  std::vector<uint8_t> packet(bytes, 0);
  qzPKT_HEADER header{};
  header.time = marker;
  header.chid = qzCHID_CONFIG;
  header.dlen = static_cast<uint16_t>((bytes - 16) / 4);
  std::memcpy(packet.data(), &header, sizeof header);
  for (uint32_t at = 16; at + 4 <= bytes; at += 4) std::memcpy(&packet[at], &marker, 4);
  return packet;
}

uint64_t TimeOf(const uint8_t* packet) {
  uint64_t time;
  std::memcpy(&time, packet, 8);
  return time;
}

}  // namespace

TEST(OutputRing, PacketsComeOutWholeAndInOrder) {
  OutputRing ring;
  EXPECT_EQ(ring.Pop(nullptr), 0u);
  const uint32_t sizes[] = {16, 20, 1024, 680};
  for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(ring.Push(MakePacket(sizes[i], i + 1).data()));
  EXPECT_EQ(ring.Packets(), 4u);
  EXPECT_EQ(ring.Bytes(), 16u + 20 + 1024 + 680);
  std::vector<uint8_t> out(1024);
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(ring.Pop(out.data()), sizes[i]);
    EXPECT_EQ(ring.Packets(), 3 - i);
    EXPECT_EQ(out, [&] { auto p = MakePacket(sizes[i], i + 1); p.resize(1024); return p; }()) << i;
    std::fill(out.begin(), out.end(), 0);
  }
  EXPECT_TRUE(ring.Empty());
  EXPECT_EQ(ring.Bytes(), 0u);
}

TEST(OutputRing, OversizePacketIsDropped) {
  OutputRing ring;
  EXPECT_FALSE(ring.Push(MakePacket(1028, 1).data()));
  EXPECT_FALSE(ring.Push(MakePacket(2028, 1).data()));
  EXPECT_TRUE(ring.Empty());
}

// Filling the ring without reading: production that outruns the reader must lose the
// newest packets, never turn the pending ones into an "empty" ring.
TEST(OutputRing, FullRingDropsNewPacketsAndKeepsPending) {
  OutputRing ring;
  uint32_t pushed = 0;
  for (uint32_t i = 1; i <= 2000; ++i) pushed += ring.Push(MakePacket(1024, i).data());
  // 930 packets fill 0..952,320; the 931st would wrap onto the reader at 0.
  EXPECT_EQ(pushed, 930u);
  EXPECT_FALSE(ring.Empty());
  EXPECT_EQ(ring.Packets(), 930u);  // the refused ones are not counted
  EXPECT_EQ(ring.Bytes(), 930u * 1024);
  std::vector<uint8_t> out(1024);
  uint32_t popped = 0;
  while (ring.Pop(out.data())) {
    ++popped;
    EXPECT_EQ(TimeOf(out.data()), popped);
  }
  EXPECT_EQ(popped, pushed);
}

TEST(OutputRing, WrapsAroundWhileDrained) {
  OutputRing ring;
  std::vector<uint8_t> out(1024);
  uint64_t expected = 1;
  for (uint32_t i = 1; i <= 4998; ++i) {
    ASSERT_TRUE(ring.Push(MakePacket(16 + 4 * (i % 250), i).data())) << i;
    if (i % 3 == 0) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_GT(ring.Pop(out.data()), 0u);
        EXPECT_EQ(TimeOf(out.data()), expected++);
      }
    }
  }
  EXPECT_TRUE(ring.Empty());
}

// A write never lands exactly on the read index, also not by wrapping to 0.
TEST(OutputRing, WriteThatWouldMeetTheReaderIsRefused) {
  OutputRing ring;
  std::vector<uint8_t> out(1024);
  // Reader at a known index behind the writer.
  ASSERT_TRUE(ring.Push(MakePacket(64, 1).data()));
  ASSERT_TRUE(ring.Push(MakePacket(64, 2).data()));
  ASSERT_EQ(ring.Pop(out.data()), 64u);  // read index 64, write index 128
  // Fill up to the wrap, then up to just before the reader.
  while (ring.WriteIndex() != 0) ASSERT_TRUE(ring.Push(MakePacket(1024, 3).data()));
  EXPECT_FALSE(ring.HasRoom(64));  // 0 + 64 would reach the read index
  EXPECT_TRUE(ring.Push(MakePacket(48, 4).data()));
  EXPECT_FALSE(ring.Push(MakePacket(16, 5).data()));
  EXPECT_EQ(ring.ReadIndex(), 64u);
}
