// RTP audio and RTCP sender reports as a receiver on the local host sees them. The ports are
// fixed (5006, 5007): a test that cannot bind them says so and is skipped.

#include "tavrelserver/host/tests/HostTestSupport.h"

#include "tavrelserver/host/audioOut.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using hosttest::Host;
using hosttest::Printed;

using Datagram = std::vector<uint8_t>;

// A receiving socket on a port of the local host (-1 when the port is taken).
int Receiver(uint16_t port) {
  // Non-blocking, so the reading loop in Received ends once the queue is empty instead of waiting
  // for a datagram that never comes.
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // Asks for 4 MiB because nothing is read while Ticks runs: the 100 packets of 16,000 ticks must
  // all wait in the socket.
  const int big = 4 << 20;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Takes everything queued so far, so a later call on the same socket sees only datagrams that
// arrived after this one.
std::vector<Datagram> Received(int s) {
  std::vector<Datagram> datagrams;
  Datagram buffer(2048);
  ssize_t got;
  while ((got = recv(s, buffer.data(), buffer.size(), 0)) >= 0) datagrams.emplace_back(buffer.begin(), buffer.begin() + got);
  return datagrams;
}

using tavreltest::NetU16;
using tavreltest::NetU32;

class Rtp : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    rtp = Receiver(AUDIO_RTP_PORT);
    rtcp = Receiver(AUDIO_RTCP_PORT);
    // A skip here still runs TearDown, which is why that checks each descriptor before closing it.
    if (rtp < 0 || rtcp < 0) GTEST_SKIP() << "ports 5006 and 5007 of the local host are taken: RTP not checked";
    ASSERT_EQ(InitAudioOut("rtp"), 0);
    opened = Printed([&] { ASSERT_EQ(OpenAudioOut(), 0); });
  }
  void TearDown() override {
    CloseAudioOut();
    if (rtp >= 0) close(rtp);
    if (rtcp >= 0) close(rtcp);
    Host::TearDown();
  }
  void Switch(bool on) {
    nspmem->chan[g_nFirstChanIndexAudio].aoutopts = on ? qzAOUTOPT_SOURCE_A : 0;
    ProcessAudioOption(g_nFirstChanIndexAudio, on);
  }
  // `count` 8 kHz ticks, frame k carrying (k, -k), with the audio time of each tick.
  void Ticks(int count) {
    // Both counters live in the fixture and run on across calls, so a second call continues the
    // frame values and the audio time of the first.
    for (int k = 0; k < count; ++k, ++ticks) {
      AudioOutSample(int16_t(frame), int16_t(-frame));
      ++frame;
      const uint32_t done = ticks + 1;
      // One tick is 125 microseconds: tick 8,001 gives 1 second and 125 microseconds.
      AudioOutClock(done / 8000, done % 8000 * 125);
    }
  }

  int rtp = -1, rtcp = -1;
  std::string opened;
  uint32_t ticks = 0;
  int frame = 0;
};

TEST_F(Rtp, PacketsCarrySequenceTimeStampAndFramesInNetworkOrderWithAReportEveryHundred) {
  EXPECT_NE(opened.find("initializing audio network : done, snd="), std::string::npos) << opened;
  EXPECT_NE(opened.find(", nrout=1\n"), std::string::npos) << opened;
  Switch(true);
  Ticks(16000);
  const std::vector<Datagram> packets = Received(rtp);
  ASSERT_EQ(packets.size(), 100u);
  for (size_t n = 0; n < packets.size(); ++n) {
    const Datagram& p = packets[n];
    ASSERT_EQ(p.size(), AUDIO_RTP_BYTES);
    EXPECT_EQ(p[0], 0x80);
    EXPECT_EQ(p[1], 96);
    // Numbers start at 1, and the time stamp is the tick count at the packet's end: packet n = 0
    // carries 160 although its first frame is frame 0.
    EXPECT_EQ(NetU16(p, 2), n + 1);
    EXPECT_EQ(NetU32(p, 4), 160 * (n + 1));
    EXPECT_EQ(memcmp(p.data() + 8, packets[0].data() + 8, 4), 0);  // one source
    // Steps of 53 check frames 0, 53, 106 and 159, so both ends of the payload are covered.
    for (size_t j = 0; j < 160; j += 53) {
      // Frames of 4 bytes follow a 12-byte header. For n = 1, j = 53 the pair is 213 and -213, the
      // latter read back as 65323.
      EXPECT_EQ(NetU16(p, 12 + 4 * j), uint16_t(160 * n + j));
      EXPECT_EQ(NetU16(p, 14 + 4 * j), uint16_t(-int(160 * n + j)));
    }
  }
  const std::vector<Datagram> reports = Received(rtcp);
  ASSERT_EQ(reports.size(), 1u);
  const Datagram& r = reports[0];
  ASSERT_EQ(r.size(), AUDIO_RTCP_BYTES);
  EXPECT_EQ(r[0], 0x80);
  EXPECT_EQ(r[1], 200);
  // RTCP lengths count 32-bit words less one: 6 means 28 bytes, so the next part starts at offset
  // 28; its 5 means 24 more.
  EXPECT_EQ(NetU16(r, 2), 6);
  EXPECT_EQ(memcmp(r.data() + 4, packets[0].data() + 8, 4), 0);
  EXPECT_EQ(NetU32(r, 8), 2u);  // 16,000 ticks: two seconds of audio time
  EXPECT_EQ(NetU32(r, 12), 0u);
  EXPECT_EQ(NetU32(r, 16), 16000u);
  EXPECT_EQ(NetU32(r, 20), 100u);
  // Payload bytes only: 100 packets of 160 frames at 4 bytes.
  EXPECT_EQ(NetU32(r, 24), 64000u);
  EXPECT_EQ(r[28], 0x81);
  EXPECT_EQ(r[29], 202);
  EXPECT_EQ(NetU16(r, 30), 5);
  EXPECT_EQ(memcmp(r.data() + 32, packets[0].data() + 8, 4), 0);
  EXPECT_EQ(r[36], 1);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  // The name field is always 14 bytes: a longer host name is cut, a shorter one padded with zeros.
  const size_t length = std::min<size_t>(strlen(host), 14);
  EXPECT_EQ(r[37], length);
  std::string text(14, '\0');
  memcpy(text.data(), host, length);
  EXPECT_EQ(std::string(r.begin() + 38, r.end()), text);

  // The next report comes with the 200th packet, its time two seconds on.
  Ticks(16000);
  const std::vector<Datagram> next = Received(rtcp);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(NetU32(next[0], 8), 4u);
  EXPECT_EQ(NetU32(next[0], 20), 200u);
}

TEST_F(Rtp, NothingLeavesWhilePausedAndAResumeSendsOnlyFreshFrames) {
  Ticks(360);
  EXPECT_TRUE(Received(rtp).empty());
  Switch(true);  // 40 ticks before the next packet is due
  const int firstFresh = frame;
  // 360 ticks are two packet spans of 160 and 40 over, so 120 more reach 480, where one packet
  // falls due. Its number 1 and time stamp 160 show that neither advanced during the pause.
  Ticks(120);
  const std::vector<Datagram> packets = Received(rtp);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(NetU16(packets[0], 2), 1);
  EXPECT_EQ(NetU32(packets[0], 4), 160u);
  EXPECT_EQ(NetU16(packets[0], 12), uint16_t(firstFresh));
  EXPECT_EQ(NetU16(packets[0], 12 + 4 * 119), uint16_t(firstFresh + 119));
  for (size_t j = 120; j < 160; ++j) EXPECT_EQ(NetU32(packets[0], 12 + 4 * j), 0u) << j;  // silence, not old frames
  Switch(false);
  // Long enough for six packets if the output were still on.
  Ticks(1000);
  EXPECT_TRUE(Received(rtp).empty());
}

}  // namespace
