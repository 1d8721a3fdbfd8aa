// The real program under the request loads its clients make: bursts of requests answered
// whole in standby and while running, the whole-configuration dump at a client with the
// system's default receive buffer, and floods of heavy requests that leave the sample clock
// at real time.

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

class ProtocolLoad : public ::testing::Test {
 protected:
  // Starts the program for a client with that receive buffer (0: the system's default).
  Client& Start(std::vector<std::string> extra, int receiveBuffer = 8 << 20) {
    client = std::make_unique<Client>(receiveBuffer);
    std::vector<std::string> arguments = client->NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_protocol_load", "--audio", "none"});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    program = std::make_unique<Program>(env.folder(), arguments);
    EXPECT_TRUE(program->WaitForOutput("TAVREL Startup")) << program->Output();
    client->Take();
    return *client;
  }
  void TearDown() override {
    if (!program || !program->running()) return;
    client->SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
  }

  platform::testing::TestEnvironment env;
  std::unique_ptr<Client> client;
  std::unique_ptr<Program> program;
};

// An echoed request (0xA9) that carries its number.
struct Numbered {
  qzPKT_HEADER header;
  uint32_t number;
};

// Sends `count` numbered requests back to back and gives the numbers whose echo came.
std::set<uint32_t> Burst(Client& client, uint32_t count) {
  for (uint32_t n = 0; n < count; ++n) client.Send(Numbered{{}, n}, 0xA9);
  std::set<uint32_t> answered;
  for (int waited = 0; waited < 30000 && answered.size() < count; waited += 10) {
    for (const Packet& p : client.Take())
      if (p.header.chid == qzCHID_CONFIG && p.header.type == 0x29) answered.insert(p.As<Numbered>().number);
    tavreltest::SleepMs(10);
  }
  return answered;
}

TEST_F(ProtocolLoad, ABurstOfRequestsInStandbyAndWhileRunningIsAnsweredWhole) {
  Client& client = Start({"-n"});
  constexpr uint32_t kBurst = 1000;
  EXPECT_EQ(Burst(client, kBurst).size(), kBurst) << "at start-up (run level 10)";
  ASSERT_TRUE(client.BringToRunning()) << program->Output();
  EXPECT_EQ(Burst(client, kBurst).size(), kBurst) << "running (run level 50)";
}

TEST_F(ProtocolLoad, AClientWithTheDefaultReceiveBufferGetsThreeWholeDumpsInARow) {
  Client& plain = Start({"-n"}, 0);
  for (int round = 1; round <= 3; ++round) {
    const std::vector<Packet> dump = plain.Dump();
    ASSERT_FALSE(dump.empty()) << "dump " << round << " never ended\n" << program->Output();
    uint32_t channels = 0, ntrodes = 0, models = 0;
    for (const Packet& p : dump) {
      if (p.header.type == qzTYPE_CHANINFO_REPORT && p.As<qzPKT_CHANINFO>().chan == channels + 1) ++channels;
      if (p.header.type == qzTYPE_NTRODEINFO_REPORT && p.As<qzPKT_NTRODEINFO>().ntrode == ntrodes + 1) ++ntrodes;
      if (p.header.type == qzTYPE_SS_MODEL_REPORT) ++models;
    }
    EXPECT_EQ(channels, 284u) << "dump " << round;
    EXPECT_EQ(ntrodes, 136u) << "dump " << round;
    EXPECT_EQ(models, 544u) << "dump " << round;
    EXPECT_EQ(dump.size(), 1281u) << "dump " << round;
  }
}

// The clock the heartbeats carried, advance by advance (a looping set goes back to 0).
struct ClockWatch {
  uint64_t last = 0;
  uint64_t advanced = 0;
  bool seen = false;
  void Take(Client& client) {
    for (const Packet& p : client.Take()) {
      if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_HEARTBEAT) continue;
      if (seen) advanced += p.header.time > last ? p.header.time - last : p.header.time;
      last = p.header.time;
      seen = true;
    }
  }
};

TEST_F(ProtocolLoad, AFloodOfHeavyRequestsLeavesTheSampleClockAtRealTime) {
  const std::string recording = tavreltest::WriteSignalRecording(env.folder(), 16, 4);
  Client& client = Start({"-A", recording});
  ClockWatch watch;
  for (int waited = 0; waited < 20000 && !watch.seen; waited += 10) {
    watch.Take(client);
    tavreltest::SleepMs(10);
  }
  ASSERT_TRUE(watch.seen) << program->Output();
  struct Flood {
    const char* what;
    uint16_t type;
  };
  // The whole configuration, previews of every channel with their line-noise previews, the
  // sorting of every channel started over: 1,000 a second each for two seconds.
  for (const Flood& flood : {Flood{"dumps", qzTYPE_CONFIG_ALL_REQUEST}, Flood{"previews", qzTYPE_PREVIEW_ALL_REQUEST},
                             Flood{"sorting resets", qzTYPE_SS_RESET_SET}}) {
    watch.Take(client);
    const uint64_t before = watch.advanced;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < 2000; ++n) {
      client.SendHeader(flood.type);
      if (n % 50 == 0) watch.Take(client);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(n + 1));
    }
    watch.Take(client);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Real time is 30,000 samples a second; a starved clock fell to an eighth of it. Half
    // leaves room for a loaded machine.
    EXPECT_GT(double(watch.advanced - before), 0.5 * 30000 * seconds) << "under " << flood.what;
  }
}

}  // namespace
