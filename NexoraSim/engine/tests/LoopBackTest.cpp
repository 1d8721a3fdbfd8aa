/*
 * Sends three packets through a transmit ring on the heap and takes them back with
 * Instrument::LoopBackLocal. qzXmtPutPacket queues all of them first, then each call copies out
 * the oldest one, with the same consumer passed every time. At the end the ring must be empty and
 * its data area zero.
 */
#include "NexoraSim/engine/Instrument.h"

#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A local transmit ring on the heap, small but with the real layout and margin.
struct HeapRing {
  static constexpr uint32_t kWords = 20000;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(qzXmtRingBytes(kWords), 0);
  HeapRing() { qzXmtRingInit(bytes.data(), kWords); }
  uint32_t Word(size_t offset) { return platform::LoadAcquire(platform::WordAt(bytes.data(), offset)); }
};

// The size is 16 header bytes plus 4 per dlen word, so dlen 503 gives 2028 bytes. The header's
// time stays 0 here.
std::vector<uint8_t> Message(uint16_t type, uint16_t dlen, uint8_t fill) {
  std::vector<uint8_t> packet(16 + 4u * dlen, fill);
  qzPKT_HEADER header{};
  header.chid = qzCHID_CONFIG;
  header.type = type;
  header.dlen = dlen;
  std::memcpy(packet.data(), &header, sizeof header);
  return packet;
}

}  // namespace

TEST(LoopBack, TakesLocalPacketsInOrderAndEmptiesTheirSlots) {
  HeapRing ring;
  qzXmtConsumer consumer{};
  const std::vector<std::vector<uint8_t>> sent = {Message(qzTYPE_CHAN_SELECTION, 503, 0x11),
                                                   Message(qzTYPE_MAPFILE, 128, 0x22), Message(0xE9, 0, 0)};
  for (const auto& packet : sent) {
    ASSERT_EQ(qzXmtPutPacket(ring.bytes.data(), ring.bytes.size(),
                             reinterpret_cast<const qzPKT_HEADER*>(packet.data()), 1234),
              0);
  }
  std::vector<uint8_t> destination(qzMAX_PACKET_BYTES);
  for (size_t i = 0; i < sent.size(); ++i) {
    const uint32_t bytes = Instrument::LoopBackLocal(destination.data(), ring.bytes.data(), ring.bytes.size(), consumer);
    ASSERT_EQ(bytes, sent[i].size()) << i;
    uint64_t time;
    // The first 8 bytes come out as the 1234 given to the put, not the 0 that was sent, so the
    // comparison below starts at byte 8.
    std::memcpy(&time, destination.data(), 8);
    EXPECT_EQ(time, 1234u);
    EXPECT_EQ(std::memcmp(destination.data() + 8, sent[i].data() + 8, bytes - 8), 0) << i;
    // This word counts packets, not bytes: 1, 2, 3.
    EXPECT_EQ(ring.Word(qzXMT_CONSUMED), i + 1);
  }
  EXPECT_EQ(Instrument::LoopBackLocal(destination.data(), ring.bytes.data(), ring.bytes.size(), consumer), 0u);
  EXPECT_EQ(ring.Word(qzXMT_TAIL), ring.Word(qzXMT_HEAD));
  // Every slot taken is zero again.
  for (size_t at = qzXMT_DATA; at < ring.bytes.size(); ++at) ASSERT_EQ(ring.bytes[at], 0) << at;
}
