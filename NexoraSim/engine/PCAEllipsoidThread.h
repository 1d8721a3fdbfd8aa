#pragma once
// Turns the spikes that the instrument has just projected onto a fresh PCA basis into unit
// boundaries: after a sorting-mode command has asked for new bases, it waits for each
// requested channel's basis, collects the channel's newest cached spikes as points,
// groups them (K-means or density growth), fits one ellipsoid per group and sends them as
// the channel's unit mapping. The work runs on one worker thread at idle priority.
//
// Three threads meet here: the main window's (RequestChannels, SetParameters,
// AbandonWaitingChannels), the pump's (OnBasisReport) and the worker. One mutex guards the
// channel states, the worker state and the parameters; the model, the result slots and
// the point list belong to the worker. Every finished step (a basis report, a clustered
// channel) calls the progress callback, from the thread that finished it.

#include "NexoraSim/engine/SortingParameters.h"
#include "instlib/geometry/CClusterModel.h"
#include "instlib/geometry/CEllipsoid.h"
#include "instlib/geometry/CPointList.h"
#include "instlib/qzLimits.h"
#include "platform/kernel/WorkerThread.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CPCAEllipsoidThread {
 public:
  enum ChannelState : uint16_t {
    kIdle = 0,       // nothing asked
    kRequested = 1,  // waiting for the new basis
    kData = 2,       // basis arrived, spikes being cached
    kTaken = 3,      // taken by the worker (being clustered, or done)
  };
  static constexpr int32_t kNoWorker = -2;
  static constexpr int32_t kWorkerRunning = -1;
  static constexpr uint32_t kChannels = qzMAX_CHANS;
  static constexpr uint32_t kBasisChannels = 512;  // only these receive new bases
  static constexpr float kDensityRadius = 100.0f;

  // `progressStep` is called once per finished step (the main window posts message 1051).
  explicit CPCAEllipsoidThread(std::function<void()> progressStep = {}, unsigned instance = 0);
  // Stops and joins the worker.
  virtual ~CPCAEllipsoidThread();
  CPCAEllipsoidThread(const CPCAEllipsoidThread&) = delete;
  CPCAEllipsoidThread& operator=(const CPCAEllipsoidThread&) = delete;

  // Main window: the parameters of the next runs (clamped; the worker copies them at the
  // start of every pass).
  void SetParameters(const nexora::SortingParameters& parameters);
  nexora::SortingParameters Parameters() const;

  // Main window, after the recalculation requests went out: every channel whose sorting
  // method shares a bit with `methodMask` waits for its basis; starts the worker when at
  // least one does and none runs.
  void RequestChannels(uint32_t methodMask);
  // Pump thread, for every PCA-basis report in mode 3 (global channel): restarts the
  // channel's count of cached spikes, moves a requested channel to kData while the worker
  // runs, and counts one progress step.
  void OnBasisReport(uint32_t chan);
  // Main window, when the PCA phase times out: channels still waiting for a basis or for
  // spikes go back to kIdle, so the worker ends instead of polling for ever.
  void AbandonWaitingChannels();
  // Stops the worker and joins it; no worker starts afterwards. Call before the instance
  // is closed.
  void Stop();

  ChannelState State(uint32_t chan) const;
  bool WorkerRunning() const;

  // The fewest points worth clustering for a basis size: w + w / 2.
  static uint32_t MinPointsFor(uint32_t waveBasisSize) { return waveBasisSize + waveBasisSize / 2; }

 private:
  bool Start();
  void Run();
  // Finds the next channel in kData and takes it (its index), or returns kWorkerRunning
  // while channels still wait, kNoWorker when none does (and the worker ends).
  // Copies the parameters and the abandon round under the same lock.
  int32_t TakeNextChannel(nexora::SortingParameters* parameters, uint32_t* round);
  void ReturnChannel(uint32_t index, uint32_t round);
  // The channel's newest cached spikes (at most 400) as points, newest first; points
  // that are not finite are skipped.
  size_t CollectPoints(uint32_t chan);
  void ClusterChannel(uint32_t chan, const nexora::SortingParameters& parameters);
  // Slots 0..4 become units 1..5; units of empty slots keep their old shapes.
  void SendUnitMapping(uint32_t chan);
  // Sleeps one pass interval; false when the worker is asked to stop.
  bool Pause();
  void ProgressStep();

  const unsigned m_instance;
  const std::function<void()> m_progressStep;

  mutable std::mutex m_cs;  // guards everything up to m_worker
  nexora::SortingParameters m_parameters = nexora::kWorkerStartParameters;
  std::array<uint16_t, kChannels> m_state{};
  int32_t m_nWorker = kNoWorker;
  uint32_t m_nAbandonRound = 0;  // counts AbandonWaitingChannels calls
  bool m_bStop = false;
  platform::WorkerThread m_worker;

  // The worker's own.
  uint32_t m_nMinPoints = 0;
  CEllipsoid m_ellipsoids[6];  // slots 0..4 hold units 1..5
  CClusterModel m_model;
  std::vector<qzPcaPoint> m_points;
};
