// The rate thread against a real test instance (the pump's side in the test's hands),
// and the counts shared by two threads: also run under ThreadSanitizer.

#include "Heatgrid/core/RateEstimate.h"
#include "Heatgrid/core/RateThread.h"

#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace heatgrid {
namespace {

using instlib::testing::MakePacket;

class RecordingWindow : public IRateWindow {
 public:
  void UpdateDue() override { updates.fetch_add(1); }
  void MapAnnounced(const std::string& path) override {
    std::lock_guard lock(mutex_);
    maps.push_back(path);
  }
  void MainProgramGone() override { gone.store(true); }
  std::vector<std::string> Maps() {
    std::lock_guard lock(mutex_);
    return maps;
  }

  std::atomic<int> updates{0};
  std::atomic<bool> gone{false};

 private:
  std::mutex mutex_;
  std::vector<std::string> maps;
};

bool WaitFor(const std::function<bool()>& condition) {
  for (int k = 0; k < 1000; ++k) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SharedCounts, ACountingAndATakingThreadLoseNoCount) {
  constexpr uint32_t kChannels = 8, kPerChannel = 50000;
  SpikeCounts counts(kChannels);
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (uint32_t k = 0; k < kPerChannel; ++k)
      for (uint32_t c = 1; c <= kChannels; ++c) {
        counts.Count(c);
        counts.SetEnabled(c, k % 2 == 0);
      }
    if (counts.IntervalPassed()) done.store(true);
  });
  uint64_t taken = 0;
  RateEstimate rates(kChannels);
  while (!done.load()) {
    for (uint32_t i = 0; i < kChannels; ++i) taken += counts.Take(i);
    (void)counts.Enabled(3);
  }
  producer.join();
  for (uint32_t i = 0; i < kChannels; ++i) taken += counts.Take(i);
  EXPECT_EQ(taken, uint64_t(kChannels) * kPerChannel);
  EXPECT_EQ(counts.TakeIntervals(), 1u);
}

class RateThreadOnInstance : public ::testing::Test {
 protected:
  RateThreadOnInstance() {
    instruments.Add(1, 4, 1);  // channels 1..4 front end, 5 analog input
    instruments.Add(2, 4, 0);  // channels 6..9
    instruments.Chan(3).spkopts = 0;  // spike extraction off
  }
  void Heartbeats(uint8_t instrument, int n) {
    for (int k = 0; k < n; ++k) instance.Inject(MakePacket(0x8000, qzTYPE_HEARTBEAT, 0, {}, 0, instrument));
  }
  void Spikes(uint16_t channel, int n) {
    for (int k = 0; k < n; ++k) instance.Inject(MakePacket(channel, 1, 4));
  }

  instlib::testing::TestInstance instance;
  impedance::testing::StoredInstruments instruments{instance};
  RecordingWindow window;
};

TEST_F(RateThreadOnInstance, CountsEveryChannelAndWakesTheWindowEveryTenthClockHeartbeat) {
  const grid::GridChannels channels = grid::ReadGridChannels(0);
  ASSERT_EQ(channels.total, 9u);
  const RateChannels rateChannels = RateChannelsOf(channels);
  EXPECT_EQ(rateChannels.clockInstrument, 0);
  EXPECT_EQ(rateChannels.frontEnd, (std::vector<uint32_t>{1, 2, 3, 4, 6, 7, 8, 9}));
  SpikeCounts counts(channels.total);
  RateThread thread(rateChannels, counts, window);
  ASSERT_TRUE(thread.Start());

  Spikes(2, 5);
  Spikes(9, 3);
  Spikes(10, 4);  // not a channel of the instance
  Heartbeats(1, 20);  // the second instrument's heartbeats are not the clock
  Heartbeats(0, 9);
  qzPKT_MAPFILE marker{};  // read last: the thread has read everything before it
  qzInitMapFilePacket(&marker, "marker");
  instance.Inject(&marker.header);
  instance.Tick();
  ASSERT_TRUE(WaitFor([&] { return window.Maps().size() == 1; }));
  EXPECT_TRUE(counts.Enabled(0));
  EXPECT_TRUE(counts.Enabled(8));
  EXPECT_EQ(window.updates.load(), 0);
  EXPECT_FALSE(counts.Enabled(2));
  EXPECT_FALSE(counts.Enabled(4));  // the analog input

  Heartbeats(0, 1);
  instance.Tick();
  ASSERT_TRUE(WaitFor([&] { return window.updates.load() == 1; }));
  EXPECT_EQ(counts.TakeIntervals(), 1u);
  EXPECT_EQ(counts.Take(1), 5u);
  EXPECT_EQ(counts.Take(8), 3u);

  // Extraction switched on in the configuration: the next pass sees it.
  instruments.Chan(3).spkopts = qzSPKOPT_EXTRACT;
  instance.Tick();
  EXPECT_TRUE(WaitFor([&] { return counts.Enabled(2); }));
  thread.Stop();
  EXPECT_FALSE(thread.Running());
}

TEST_F(RateThreadOnInstance, ReportsAndMapAnnouncementsAreReadWithinThePacket) {
  const RateChannels rateChannels = RateChannelsOf(grid::ReadGridChannels(0));
  SpikeCounts counts(rateChannels.total);
  RatePacketSink sink(rateChannels, counts, window);

  // A spike-options report of the second instrument's channel 1 is system channel 6.
  auto report = MakePacket(0x8000, qzTYPE_CHANINFO_SPIKE_REPORT, 1, {1}, 0, 1);
  sink.OnPacket(*instlib::testing::Header(report));
  EXPECT_TRUE(counts.Enabled(5));
  EXPECT_FALSE(counts.Enabled(0));
  // A report too short to name its channel, or of no instrument, changes nothing.
  for (auto bad : {MakePacket(0x8000, qzTYPE_CHANINFO_SPIKE_REPORT, 0, {}, 0, 0),
                   MakePacket(0x8000, qzTYPE_CHANINFO_SPIKE_REPORT, 1, {1}, 0, 7),
                   MakePacket(0x8000, qzTYPE_CHANINFO_SPIKE_REPORT, 1, {0xFFFFFFFF}, 0, 2)})
    sink.OnPacket(*instlib::testing::Header(bad));
  EXPECT_FALSE(counts.Enabled(0));

  // A map name is copied out of the packet and ends within it, NUL or not.
  qzPKT_MAPFILE map{};
  qzInitMapFilePacket(&map, "/maps/utah.cmp");
  sink.OnPacket(map.header);
  auto unterminated = MakePacket(0x8000, qzTYPE_MAPFILE_REPORT, 2, {0x64636261, 0x68676665});
  sink.OnPacket(*instlib::testing::Header(unterminated));
  sink.OnPacket(*instlib::testing::Header(MakePacket(0x8000, qzTYPE_MAPFILE, 0)));
  EXPECT_EQ(window.Maps(), (std::vector<std::string>{"/maps/utah.cmp", "abcdefgh"}));
  EXPECT_EQ(window.updates.load(), 0);
}

}  // namespace
}  // namespace heatgrid
