// The `--network` option and the datagram queue.

#include "tavrelserver/core/tests/CoreTestSupport.h"

#include <cstring>

namespace {

using coretest::Core;

// Checks how option texts become the address and port of the two endpoints, entry 0 for inst and
// entry 1 for bcast, and how packets are gathered into datagrams. QueueTesPkt appends a stamped
// copy to the pending datagram and sends that one first when the new packet would not fit, while
// FlushTesPktQueue sends whatever is left. Heartbeats and the protocol monitor use the same queue,
// so their tests read the result from the fixture's socket.
TEST(NetworkOption, ValuesSetTheirAddressAndPortOrAreRefusedWhole) {
  struct Case {
    const char* text;
    int result;
    const char* inst;
    uint16_t instPort;
    const char* bcast;
    uint16_t bcastPort;
  };
  // A part that is left out keeps its previous value, and inst alone or with nothing after the
  // equals sign is accepted without a change. When one part is wrong nothing is taken over: with
  // port 65536 the valid address before it is ignored as well.
  const Case cases[] = {
      {"inst=10.1.2.3:6000", 0, "10.1.2.3", 6000, "127.0.0.1", 51002},
      {"bcast=:7000", 0, "127.0.0.1", 51001, "127.0.0.1", 7000},
      {"BCAST=192.168.1.255", 0, "127.0.0.1", 51001, "192.168.1.255", 51002},
      {" inst = 10.0.0.9", 0, "10.0.0.9", 51001, "127.0.0.1", 51002},
      {"inst", 0, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=", 0, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"host=10.1.2.3", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=10.1.2.3=4", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=10.1.2", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=10.1.2.3:", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=10.1.2.3:65536", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=10.1.2.3:5x", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=localhost", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=1000.1000.1000.1", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
      {"inst=10.1.2.3 ", 1, "127.0.0.1", 51001, "127.0.0.1", 51002},
  };
  for (const Case& c : cases) {
    // Both endpoints are put back for every row, so a refused text can be seen to have left all
    // four values alone.
    strcpy(g_szNetIp[0], "127.0.0.1");
    strcpy(g_szNetIp[1], "127.0.0.1");
    g_nNetPort[0] = 51001;
    g_nNetPort[1] = 51002;
    EXPECT_EQ(SetNetworkingAddress(c.text), c.result) << c.text;
    EXPECT_STREQ(g_szNetIp[0], c.inst) << c.text;
    EXPECT_EQ(g_nNetPort[0], c.instPort) << c.text;
    EXPECT_STREQ(g_szNetIp[1], c.bcast) << c.text;
    EXPECT_EQ(g_nNetPort[1], c.bcastPort) << c.text;
  }
}

// A packet of `bytes` bytes (a multiple of 4, at least 16) of one type.
std::vector<uint8_t> PacketOf(uint32_t bytes, uint16_t type) {
  std::vector<uint8_t> packet(bytes, 0xAB);
  qzPKT_HEADER header{};
  header.chid = qzCHID_CONFIG;
  header.type = type;
  // The length counts the words after the 16-byte header: a packet of 500 bytes has (500 - 16) / 4
  // = 121.
  header.dlen = uint16_t((bytes - 16) / 4);
  memcpy(packet.data(), &header, sizeof header);
  return packet;
}

// The sizes are chosen around the limit: 500 + 1000 is more than 1452, 1452 just fits and 1456 is
// one word too long. The last is turned down and counted, and the packets already queued still go
// out.
TEST_F(Core, PacketsArePackedIntoDatagramsOfAtMost1452Bytes) {
  nspmem->clock = 12345;
  g_nProcNumber = 2;
  const auto small = PacketOf(500, 0x31), large = PacketOf(1000, 0x32), largest = PacketOf(1452, 0x33);
  QueueTesPkt(reinterpret_cast<const qzPKT_HEADER*>(small.data()));
  QueueTesPkt(reinterpret_cast<const qzPKT_HEADER*>(large.data()));  // does not fit behind: the 500 go first
  EXPECT_EQ(g_PktQueueLen, 1000u);
  QueueTesPkt(reinterpret_cast<const qzPKT_HEADER*>(largest.data()));
  const auto over = PacketOf(1456, 0x34);
  EXPECT_EQ(QueueTesPkt(reinterpret_cast<const qzPKT_HEADER*>(over.data())), -1);  // no datagram carries it
  FlushTesPktQueue();
  FlushTesPktQueue();  // an empty queue sends nothing
  const auto datagrams = SentDatagrams();
  ASSERT_EQ(datagrams.size(), 3u);
  EXPECT_EQ(datagrams[0].size(), 500u);
  EXPECT_EQ(datagrams[1].size(), 1000u);
  EXPECT_EQ(datagrams[2].size(), 1452u);
  qzPKT_HEADER stamped;
  memcpy(&stamped, datagrams[1].data(), sizeof stamped);
  EXPECT_EQ(stamped.time, 12345u);  // the queued copy carries the clock and the instrument
  EXPECT_EQ(stamped.instrument, 2);
  EXPECT_EQ(g_nOversizePackets, 1u);
}

TEST_F(Core, TheProtocolMonitorCountsThePacketsSinceTheLastOne) {
  nspmem->clock = 0;
  // Time 0 is a multiple of 32,768, so this call sends the first monitor and starts a new count.
  proc_protocol_monitor(0);
  for (int k = 0; k < 10; ++k) TransportHeartbeat(k, 0);
  proc_protocol_monitor(100);  // not a multiple of 32,768: nothing
  nspmem->clock = 32768;
  proc_protocol_monitor(32768);
  const auto monitors = SentOf(qzTYPE_PROTOCOL_MONITOR);
  ASSERT_EQ(monitors.size(), 2u);
  const auto second = monitors[1].As<qzPKT_PROTOCOL_MONITOR>();
  EXPECT_EQ(second.header.dlen, 2);
  // The packet count includes the monitor that carries it, and the counter rises by one with each
  // monitor, starting at 0.
  EXPECT_EQ(second.sentpkts, 11u);  // ten heartbeats and itself
  EXPECT_EQ(second.counter, 1u);
  EXPECT_EQ(second.header.time, 32768u);
}

// A heartbeat is a bare 16-byte header. Behind 1440 bytes it would make 1456, which is over 1452,
// so the queue is sent first and the heartbeat travels alone.
TEST_F(Core, AHeartbeatGoesIntoANewDatagramWhenTheQueueIsNearlyFull) {
  const auto filler = PacketOf(1440, 0x31);
  QueueTesPkt(reinterpret_cast<const qzPKT_HEADER*>(filler.data()));
  TransportHeartbeat(0, 0);
  FlushTesPktQueue();
  const auto datagrams = SentDatagrams();
  ASSERT_EQ(datagrams.size(), 2u);
  EXPECT_EQ(datagrams[0].size(), 1440u);
  EXPECT_EQ(datagrams[1].size(), 16u);
}

}  // namespace
