// The whole emulator paced at real time: TavrelServer plays a recording with template-shaped
// spikes on every front-end channel while a UDP probe listens. Every sample it plays goes
// through the stages (its backlog stays small and the source never finds the ring full) and
// the probe receives spike packets of the spike length's size and of the units the channels'
// hoops define. The run lasts a number of seconds of the program's own clock, which a loaded
// machine may play slower than real time; whether it keeps up with real time is measured by
// the real-time benchmark.

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

constexpr int kChannels = 256;
constexpr uint32_t kSpikeLength = 48;
constexpr int kSpikePeriod = 3000;  // samples: ten spikes a second on each channel
constexpr int kSecondsPlayed = 15;  // of the program's clock: long enough for many thresholds, loops and flushes
// Wall time a run of kSecondsPlayed may take on a slow, loaded machine (a sanitizer build).
constexpr auto kPlayDeadline = std::chrono::seconds(200);

// A channel's sample: a template spike, -250 times the template at 30 kHz (trough about
// -1,100), every 0.1 s at the channel's own offset; silence between.
int16_t SpikeSignal(int lane, uint32_t sample) {
  return tavreltest::TemplateSpikeSample((sample + uint32_t(lane) * 11) % kSpikePeriod, -250.0f);
}

// `seconds` of the spikes on channels 1..256 at 30 kS/s, as one continuous file.
std::string WriteSpikeRecording(const std::string& folder, int seconds) {
  std::vector<tavreltest::NsxChannelSpec> specs;
  for (int c = 1; c <= kChannels; ++c) specs.push_back({uint16_t(c)});
  const uint32_t samples = uint32_t(30000 * seconds);
  tavreltest::Bytes b = tavreltest::NsxHeaders(false, 1, specs);
  b.Put(1, 1).Put(0, 4).Put(samples, 4);
  b.Data().reserve(b.Size() + size_t(samples) * kChannels * 2);
  for (uint32_t s = 0; s < samples; ++s)
    for (int c = 0; c < kChannels; ++c) b.Put(uint16_t(SpikeSignal(c, s)), 2);
  const std::string path = folder + "/spikes.ns5";
  b.Save(path);
  return path;
}

// The unit the hoops of channel `chan` give its spikes: unit 1 or 2 from a hoop around the
// trough, unit 0 where unit 3's hoop wants a positive trough.
int ExpectedUnit(uint32_t chan) { return chan % 3 == 0 ? 1 : chan % 3 == 1 ? 2 : 0; }

// Sends the hoops and waits for their report: a burst of requests could overflow the
// program's socket.
bool SetHoops(Client& client, uint32_t chan) {
  qzPKT_CHANINFO set{};
  set.chan = chan;
  const int unit = ExpectedUnit(chan) == 0 ? 3 : ExpectedUnit(chan);
  const bool passes = ExpectedUnit(chan) != 0;
  // The trough lies a few samples after the crossing, which the window starts 10 before.
  set.spkhoops[unit - 1][0] = qzHOOP{1, 13, int16_t(passes ? -32768 : 0), int16_t(passes ? -300 : 32767)};
  client.Send(set, qzTYPE_CHANINFO_HOOPS_SET);
  return !client
              .CollectUntil([&](const Packet& p) {
                return p.header.chid == qzCHID_CONFIG && p.header.type == (qzTYPE_CHANINFO_HOOPS_SET & 0x7F) &&
                       p.As<qzPKT_CHANINFO>().chan == chan;
              })
              .empty();
}

// The samples the program's clock advanced, from the heartbeats (every 300 samples); a
// looping file sets the clock back to 0.
struct ClockWatch {
  uint64_t last = 0;
  uint64_t advanced = 0;
  bool seen = false;
  void Note(const Packet& p) {
    if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_HEARTBEAT) return;
    if (seen) advanced += p.header.time > last ? p.header.time - last : p.header.time;
    last = p.header.time;
    seen = true;
  }
};

uint32_t StatisticsValue(const std::string& output, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(output, match, std::regex(pattern))) return UINT32_MAX;
  return uint32_t(std::stoul(match[1]));
}

TEST(WholeCore, PacedAtRealTimeWithSpikesOnEveryChannelTheLoopSendsClassifiedSpikes) {
  platform::testing::TestEnvironment env;
  Client client;
  const std::string recording = WriteSpikeRecording(env.folder(), 2);
  std::vector<std::string> arguments = client.NetworkOptions();
  arguments.insert(arguments.end(), {"--lockfile", "tavrel_whole_core", "--audio", "none", "-V", recording, "-A",
                                     "--speed", "1"});
  Program program(env.folder(), arguments);
  ASSERT_TRUE(program.WaitForOutput("TAVREL Startup", 60000)) << program.Output();
  client.Take();
  ASSERT_TRUE(client.BringToRunning()) << program.Output();
  for (uint32_t chan = 1; chan <= kChannels; ++chan) ASSERT_TRUE(SetHoops(client, chan)) << chan;

  std::map<uint16_t, int> spikesOf;
  int wrongLength = 0, wrongUnit = 0, overflowNotices = 0;
  ClockWatch clock;
  const uint64_t samplesPlayed = uint64_t(kSecondsPlayed) * 30000;
  const auto deadline = std::chrono::steady_clock::now() + kPlayDeadline;
  while (clock.advanced < samplesPlayed && std::chrono::steady_clock::now() < deadline) {
    tavreltest::SleepMs(100);
    for (const Packet& p : client.Take()) {
      clock.Note(p);
      if (p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_LOG_REPORT &&
          std::string(p.As<qzPKT_LOG>().desc) == "Buffer overflow!")
        ++overflowNotices;
      if (p.header.chid < 1 || p.header.chid > kChannels) continue;
      ++spikesOf[p.header.chid];
      if (p.header.dlen != kSpikeLength / 2 + 4 || p.bytes.size() != 32 + 2 * kSpikeLength) ++wrongLength;
      if (p.header.type != ExpectedUnit(p.header.chid)) ++wrongUnit;
    }
  }
  ASSERT_GE(clock.advanced, samplesPlayed) << "the clock advanced " << clock.advanced << " samples";
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
  ASSERT_EQ(program.Wait(60000), 0) << program.Output();
  const std::string output = program.Output();

  // Every channel: ten spikes a second for most of the run (the first second is the
  // manual trigger's start hold, and each loop of the two-second file settles).
  ASSERT_EQ(spikesOf.size(), size_t(kChannels)) << output;
  for (const auto& [chan, count] : spikesOf) EXPECT_GT(count, 5 * (kSecondsPlayed - 3)) << "channel " << chan;
  EXPECT_EQ(wrongLength, 0);
  EXPECT_EQ(wrongUnit, 0);
  EXPECT_EQ(overflowNotices, 0);
  // The loop's statistics at the end: the ring of 8,192 records never held more than half
  // of it waiting, and the source never found it full.
  const uint32_t backlog = StatisticsValue(output, R"(uproc_xxxbuff\)\s+max = (\d+))");
  ASSERT_NE(backlog, UINT32_MAX) << output;
  EXPECT_LT(backlog, 4096u) << output;
  EXPECT_EQ(StatisticsValue(output, R"(records the source could not write: (\d+))"), 0u) << output;
  std::printf("Largest backlog %u records; spike packets of channel 1: %d\n", backlog, spikesOf[1]);
}

}  // namespace
