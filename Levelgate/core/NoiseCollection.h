#pragma once
// The noise mode of the threshold program: a Levelgate collector for every analog input,
// fed from the instrument's periodic previews, which the collection asks for on the first
// heartbeat after its start and then every 26th. When every collector holds its 100
// readings, each channel's threshold is set to multiplier x its noise RMS within its
// digital range; a channel whose noise is exactly 0 (no signal: disconnected) keeps its
// threshold, and the view is told that there was one.
//
// The collection reads the packets of the receive ring (it is the ring reader's sink);
// it ends the drain in which it set the thresholds.

#include "Single/display/core/Levelgate.h"
#include "instlib/client/ReceiveRingReader.h"

#include <vector>

namespace levelgate {

class INoiseCollectionView {
 public:
  virtual ~INoiseCollectionView() = default;
  // A collection of `collectors` channels begins: the bar runs from 0 to 100 x
  // collectors in steps of kProgressStep.
  virtual void ProgressBegins(unsigned collectors) = 0;
  virtual void StepProgress() = 0;
  // The thresholds have been sent; `withoutSignal`: some channels had no signal and
  // kept theirs.
  virtual void ThresholdsSet(bool withoutSignal) = 0;
};

class NoiseCollection : public instlib::client::IPacketSink {
 public:
  // Heartbeats from one preview request to the next.
  static constexpr int kHeartbeatsPerRequest = 26;
  // The bar advances one step of this many after every kProgressStep + 1 readings.
  static constexpr int kProgressStep = 2000;

  // One collector per channel of the instance as it is now (at most 596).
  explicit NoiseCollection(INoiseCollectionView& view);

  // The multiplier the thresholds are set with.
  void SetMultiplier(float multiplier) { multiplier_ = multiplier; }
  float Multiplier() const { return multiplier_; }

  // Starts collecting on every analog input from empty. -> how many collect.
  unsigned Start();
  // Stops for good: no threshold is set.
  void Cancel();
  bool IsCollecting() const { return collecting_; }
  size_t ChannelCount() const { return collectors_.size(); }

  bool OnPacket(const qzPKT_HEADER& packet) override;

 private:
  void OnHeartbeat();
  // False when this preview completed the collection (the thresholds are set).
  bool OnPreview(uint32_t channel, const qzPKT_HEADER& packet);
  void CountProgress();
  void StopCollecting();
  // -> whether some channel had no signal.
  bool ApplyNoiseThresholds();
  uint32_t ChannelsToVisit() const;

  INoiseCollectionView& view_;
  float multiplier_ = 0;
  bool cancelled_ = false;
  bool previewRequests_ = false;
  int heartbeatCountdown_ = 0;
  int progressCountdown_ = kProgressStep;
  bool collecting_ = false;
  unsigned stillCollecting_ = 0;
  // Channel n at index n - 1.
  std::vector<Levelgate> collectors_;
};

}  // namespace levelgate
