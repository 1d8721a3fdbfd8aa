// The real program's timing as a client sees it: an analog output routed back into an
// analog input follows its source 2 x spike length + 16 samples later at every spike length.

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

constexpr uint32_t kSourceChan = 1;
constexpr uint32_t kRoutedChan = 257;  // analog input 1 behind the 256 front-end channels
constexpr uint32_t kAout1Chan = 273;

class Timing : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra) {
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_timing_program", "--audio", "none"});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    program = std::make_unique<Program>(env.folder(), arguments);
    ASSERT_TRUE(program->WaitForOutput("TAVREL Startup")) << program->Output();
    client.Take();
  }
  void TearDown() override {
    if (!program || !program->running()) return;
    client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
  }
  // The channel's samples as they are (no offset removal, no filter) in the 30 kS/s group.
  void Unfiltered(uint32_t chan) { ASSERT_TRUE(tavreltest::SendUnfiltered(client, chan)) << program->Output(); }
  // The 30 kS/s group's two values by time, over about `samples` samples from now on.
  std::map<uint64_t, std::pair<int16_t, int16_t>> Collect(uint64_t samples) {
    std::map<uint64_t, std::pair<int16_t, int16_t>> values;
    uint64_t first = UINT64_MAX;
    for (int waited = 0; waited < 30000; waited += 5) {
      for (const Packet& p : client.Take()) {
        if (p.header.chid != 0 || p.header.type != 5 || p.bytes.size() < 20) continue;
        int16_t pair[2];
        memcpy(pair, p.bytes.data() + 16, sizeof pair);
        values[p.header.time] = {pair[0], pair[1]};
        first = std::min(first, p.header.time);
        if (p.header.time >= first + samples) return values;
      }
      tavreltest::SleepMs(5);
    }
    return values;
  }

  platform::testing::TestEnvironment env;
  Client client;
  std::unique_ptr<Program> program;
};

TEST_F(Timing, ARoutedOutputFollowsItsSourceTwoSpikeLengthsAndSixteenSamplesLater) {
  const std::string recording = tavreltest::WriteSignalRecording(env.folder(), 4, 4);
  Start({"--route", "ain1=aout1", "-A", recording});
  // Analog output 1 monitors channel 1's continuous value; the group carries channel 1 and the
  // analog input the output is routed to.
  qzPKT_CHANINFO aout{};
  aout.chan = kAout1Chan;
  aout.monitorHigh = kSourceChan;
  aout.aoutopts = qzAOUTOPT_CONTINUOUS;
  client.Send(aout, qzTYPE_CHANINFO_AOUT_SET);
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, 0x45)) << program->Output();
  aout.scalout.digmax = 32767;  // gain 1: the output's word carries the value as it is
  client.Send(aout, qzTYPE_CHANINFO_SCALING_SET);
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, 0x42)) << program->Output();
  Unfiltered(kSourceChan);
  Unfiltered(kRoutedChan);
  for (const uint32_t length : {16u, 48u, 118u}) {
    client.SendSystem(qzTYPE_SYSINFO_SPKLEN_SET, 0, length, 10);
    ASSERT_EQ(client.WaitForSystemReport().spikelen, length) << program->Output();
    Collect(3000);  // the new distances settle
    const auto values = Collect(6000);
    const uint64_t delay = 2 * length + 16;
    int compared = 0, equal = 0, moving = 0;
    for (const auto& [t, pair] : values) {
      const auto earlier = values.find(t - delay);
      if (earlier == values.end()) continue;
      ++compared;
      if (pair.second == earlier->second.first) ++equal;
      if (pair.second != values.begin()->second.second) ++moving;
    }
    EXPECT_GT(compared, 5000) << "spike length " << length;
    EXPECT_EQ(equal, compared) << "spike length " << length << ": the routed input is not channel 1 " << delay
                               << " samples earlier";
    EXPECT_GT(moving, compared / 2) << "spike length " << length << ": the routed input stands still";
  }
}

}  // namespace
