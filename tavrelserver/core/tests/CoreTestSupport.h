#pragma once
// The core in the test process: its image and default configuration, its socket on
// loopback, and a receiving socket where it broadcasts, so a test hands it datagrams and
// reads what it sends.

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLoop.h"
#include "tavrelserver/core/nspNetwork.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace coretest {

using tavreltest::Packet;

class Core : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int big = 8 << 20;
    setsockopt(receiver_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(receiver_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(receiver_, reinterpret_cast<sockaddr*>(&address), &length);
    ASSERT_EQ(SetNetworkingAddress(("inst=127.0.0.1:" + std::to_string(tavreltest::FreeUdpPort())).c_str()), 0);
    ASSERT_EQ(SetNetworkingAddress(("bcast=:" + std::to_string(ntohs(address.sin_port))).c_str()), 0);
    ASSERT_EQ(OpenNetwork(), 0);
    if (!nspmem) {
      ASSERT_EQ(init_nspmem(), 0);
    }
    // What an earlier test in this process changed goes back to the start values.
    g_params.deviceType = NSP_DEVICE_PLAYER;
    g_params.uploadPeer = nullptr;
    g_params.controlPeer = nullptr;
    g_nProcNumber = -1;
    g_nMaxFileChans = NSP_FE_LANES;
    g_nChanCountAinpMax = 16;
    g_nChanCountAoutMax = 4;
    g_nChanCountAudoutMax = 2;
    g_nChanCountDinpMax = 1;
    g_nChanCountSerialMax = 1;
    g_nChanCountDoutMax = 4;
    g_PktQueueLen = 0;
    g_bSetFEChans = 1;
    init_nspconfig();
    NspPrepareServer();
    NspPrepareLoop();
    sender_.sin_family = AF_INET;
    sender_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  void TearDown() override {
    CloseNetwork();
    close(receiver_);
  }

  // Hands the core one datagram as if it came from this machine; what it queued goes out.
  void Deliver(const void* bytes, size_t length) {
    NspHandleDatagram(static_cast<const uint8_t*>(bytes), length, sender_);
    FlushTesPktQueue();
  }
  template <typename Record>
  void Request(const Record& record, uint16_t type, uint16_t chid = qzCHID_CONFIG) {
    const Record request = tavreltest::AsRequest(record, type, chid);
    Deliver(&request, sizeof request);
  }
  void RequestHeader(uint16_t type, uint16_t chid = qzCHID_CONFIG) {
    struct {
      qzPKT_HEADER header;
    } empty{};
    Request(empty, type, chid);
  }
  // Everything the core sent since the last call, packet by packet.
  std::vector<Packet> Sent() {
    FlushTesPktQueue();
    std::vector<Packet> packets;
    for (const auto& datagram : SentDatagrams())
      for (Packet& p : tavreltest::SplitDatagram(datagram.data(), datagram.size())) packets.push_back(std::move(p));
    return packets;
  }
  std::vector<std::vector<uint8_t>> SentDatagrams() {
    std::vector<std::vector<uint8_t>> datagrams;
    std::vector<uint8_t> buffer(65536);
    ssize_t got;
    while ((got = recv(receiver_, buffer.data(), buffer.size(), 0)) >= 0) datagrams.emplace_back(buffer.begin(), buffer.begin() + got);
    return datagrams;
  }
  // The sent packets of one chid and type.
  std::vector<Packet> SentOf(uint16_t type, uint16_t chid = qzCHID_CONFIG) {
    std::vector<Packet> found;
    for (Packet& p : Sent())
      if (p.header.type == type && p.header.chid == chid) found.push_back(std::move(p));
    return found;
  }

  // Sets the run level directly, as the resets leave it.
  void SetRunLevel(uint32_t level) { nspmem->sysinfo.runlevel = level; }
  // Adds records to the ring as a data source would.
  void Produce(uint32_t records) { NspStoreWriteIndex(nspmem->ring.write + records); }

  platform::testing::TestEnvironment env;
  sockaddr_in sender_{};

 private:
  int receiver_ = -1;
};

}  // namespace coretest
