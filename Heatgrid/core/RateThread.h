#pragma once
// The rate map's data thread: it reads the receive ring itself, counts every packet of
// every channel into SpikeCounts, keeps the channels' spike-extraction flags current and
// wakes the window once per update interval (ten heartbeats of the clock instrument).
// The window hears from it only through IRateWindow, called on the rate thread.

#include "ChannelGrid/core/GridChannels.h"
#include "Heatgrid/core/SpikeCounts.h"
#include "instlib/client/ReceiveRingReader.h"
#include "platform/kernel/WorkerThread.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace heatgrid {

class IRateWindow {
 public:
  virtual ~IRateWindow() = default;
  // An update interval has passed (SpikeCounts::TakeIntervals tells how many).
  virtual void UpdateDue() = 0;
  // Another program announced the electrode map `path` (a copy of the packet's name).
  virtual void MapAnnounced(const std::string& path) = 0;
  // The main program has gone.
  virtual void MainProgramGone() = 0;
};

// What the thread needs of the instance's channels, fixed when the grid is built.
struct RateChannels {
  uint32_t total = 0;
  std::vector<uint32_t> frontEnd;                     // channel numbers, in order
  std::array<uint32_t, grid::kInstruments> systemBase{};  // system channel = base + local
  int clockInstrument = -1;                           // instrument byte of the heartbeats counted
};
RateChannels RateChannelsOf(const grid::GridChannels& channels);

// One packet's share of the work; the thread feeds it every packet it reads.
class RatePacketSink : public instlib::client::IPacketSink {
 public:
  RatePacketSink(const RateChannels& channels, SpikeCounts& counts, IRateWindow& window, unsigned instance = 0)
      : channels_(channels), counts_(counts), window_(window), instance_(instance) {}

  bool OnPacket(const qzPKT_HEADER& packet) override;
  // Reads every front-end channel's spike-extraction flag again.
  void RefreshEnabled();

 private:
  void RefreshEnabled(uint32_t channel);
  void OnHeartbeat();
  void OnSpikeOptionsReport(const qzPKT_HEADER& packet);

  const RateChannels& channels_;
  SpikeCounts& counts_;
  IRateWindow& window_;
  unsigned instance_;
  uint32_t countdown_ = kHeartbeats;
  static constexpr uint32_t kHeartbeats = 10;
};

class RateThread {
 public:
  RateThread(RateChannels channels, SpikeCounts& counts, IRateWindow& window, unsigned instance = 0);
  ~RateThread() { Stop(); }
  RateThread(const RateThread&) = delete;
  RateThread& operator=(const RateThread&) = delete;

  bool Start();
  // Ends the thread within one wait (250 ms) and joins it.
  void Stop() { worker_.Stop(); }
  bool Running() const { return worker_.Running(); }

 private:
  void Run();

  RateChannels channels_;
  RatePacketSink sink_;
  IRateWindow& window_;
  unsigned instance_;
  instlib::client::ReceiveRingReader reader_;
  platform::WorkerThread worker_;
};

}  // namespace heatgrid
