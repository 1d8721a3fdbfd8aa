#pragma once
// The simulated signal processor that the main program serves its instance with.
//
// It keeps its own configuration image (the layout of the shared one), answers
// configuration requests with report packets, and produces one 10 ms tick of synthetic
// spike, continuous, preview, sorting-status and heartbeat packets per call. Everything
// it sends waits in its output ring until the pump takes it. The pump's timer thread is
// its only caller; it holds no lock and starts no thread, so tests drive it tick by tick.

#include "NexoraSim/engine/OutputRing.h"
#include "NexoraSim/engine/SimRandom.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzRecords.h"
#include "instlib/qzXmtRing.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Instrument {
 public:
  // The hardware that the object describes; the number of front-end channel records
  // comes from nexora::FrontEndChannelCount() instead (see Open).
  static constexpr uint32_t kFrontEndChannels = 512;
  static constexpr uint32_t kAnalogInputs = 16;
  static constexpr uint32_t kAllAnalogInputs = 528;
  static constexpr uint32_t kAnalogOutputs = 4;
  static constexpr uint32_t kAudioOutputs = 2;
  static constexpr uint32_t kDigitalInputs = 1;
  static constexpr uint32_t kSerialChannels = 1;
  static constexpr uint32_t kDigitalOutputs = 4;

  static constexpr uint32_t kChannels = 596;    // channel records of the image
  static constexpr uint32_t kPreviewTicks = 50;  // previews per request (one second)

  Instrument();
  virtual ~Instrument();
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // Builds the default configuration in the private image and writes the front-end
  // unit models into `sharedImage` (may be null). The network mode is accepted and not
  // used: every request is served in process. Always 0.
  int Open(qzCFGBUFF* sharedImage = nullptr, uint32_t networkMode = 0);

  // ---- Output ring ----
  bool PushOutput(const void* packet) { return m_output.Push(packet); }
  uint32_t PopOutput(void* destination) { return m_output.Pop(destination); }
  // What the output holds that the pump has not taken yet.
  uint32_t OutputPackets() const { return m_output.Packets(); }
  uint32_t OutputBytes() const { return m_output.Bytes(); }

  // Loop-back of the local transmit ring, for when the output is empty: takes the packet
  // at the ring's tail by the consumer rule (zeroed, counted, tail advanced and wrapped)
  // and copies it to `destination`, which holds qzMAX_PACKET_BYTES. Returns its size;
  // 0 when nothing is published at the tail. A damaged span is dropped by the consumer.
  static uint32_t LoopBackLocal(void* destination, uint8_t* ring, size_t ringBytes, qzXmtConsumer& consumer);
  // The same on the local transmit ring of an open instance.
  static uint32_t LoopBackLocal(void* destination, unsigned instance);

  // ---- Requests ----
  // Applies one request packet (16 + 4 x dlen bytes) from the global transmit ring.
  void HandleRequest(const void* packet);
  void SendConfiguration();
  void ReportGroups();
  void ToggleNTrodeChannel(int ntrode, uint32_t channel);

  // ---- Data generator ----
  void GenerateTick();
  void SendPreviews();

  // ---- State, for the pump and for tests ----
  uint64_t TimeStamp() const { return m_time; }
  uint64_t TickCounter() const { return m_ticks; }
  const qzCFGBUFF& Image() const { return *m_image; }
  qzCFGBUFF& Image() { return *m_image; }
  SimRandom& Random() { return m_random; }
  int32_t PreviewCountdown(uint32_t channel) const { return m_previewCountdown[channel - 1]; }
  int32_t ContinuousValue(uint32_t index) const { return m_contValue[index]; }
  int32_t RateLimit(int k) const { return m_rateLimit[k]; }

 private:
  struct SpikeWork;

  // Records of the private image (processor 1).
  qzPKT_SYSINFO& Sys();
  qzPKT_PROCINFO& Proc();
  qzPKT_BANKINFO& Bank(uint32_t bank);
  qzPKT_GROUPINFO& Group(uint32_t group);
  qzPKT_FILTINFO& Filter(uint32_t filter);
  qzPKT_CHANINFO& Chan(uint32_t channel);
  qzPKT_SS_NOISE_BOUNDARY& NoiseBoundary(uint32_t channel);
  qzPKT_NTRODEINFO& NTrode(uint32_t ntrode);
  qzPKT_ADAPTFILTINFO& Adapt();
  qzPKT_REFELECFILTINFO& RefElec();
  qzPKT_LNC& Lnc();
  qzPKT_SS_DETECT& Detect();
  qzPKT_SS_ARTIF_REJECT& ArtifReject();
  qzPKT_SS_STATISTICS& Statistics();
  qzPKT_SS_STATUS& Status();

  // Open
  void BuildSortingRecords();
  void BuildSystemAndProcessor();
  void BuildFilters();
  void BuildGroups();
  uint32_t BuildBanks();
  uint32_t BuildChannels();
  void BuildNTrodes();
  void BuildFilterSettings();
  void WriteUnitModels(qzCFGBUFF* shared) const;
  void ResetGenerator();

  // Requests
  void HandleConfigRequest(uint8_t* request);
  void HandleChannelRequest(const uint8_t* request);
  void HandlePreviewRequest(const uint8_t* request);
  bool CanJoinGroup(const qzPKT_CHANINFO& chan, uint32_t group) const;
  void Echo(uint8_t* request, uint16_t reportType);
  // The echo of an event that recordings keep (a comment, a log entry).
  void EchoEvent(uint8_t* request, uint16_t reportType);
  void Report(void* record, uint16_t type, bool stamp);
  void PushLineNoisePreview(uint16_t chid);

  // Generator
  void ComputeRateLimits();
  void GenerateSpikes();
  bool MakeSpike(uint32_t index, SpikeWork& work);
  void SortSpike(uint32_t index, SpikeWork& work);
  void UpdateContinuous();
  void SendSampleGroups();
  void SendSortingStatus();
  void SendHeartbeat();

  uint64_t m_time = 0;
  // The time of the newest sample of the data sent: a tick's continuous samples reach up to
  // a tick past its start.
  uint64_t m_dataTime = 0;
  uint64_t m_ticks = 0;
  uint32_t m_frontEnd = kFrontEndChannels;  // front-end channel records made by open
  OutputRing m_output;
  SimRandom m_random;
  std::unique_ptr<qzCFGBUFF> m_image;

  // Generator state, per channel (index = channel - 1).
  int32_t m_previewCountdown[kChannels];
  int32_t m_spikeMin[kChannels];
  int32_t m_spikeMax[kChannels];
  uint32_t m_unitMask[kChannels];
  int32_t m_contValue[kChannels];
  int32_t m_contMin[kChannels];
  int32_t m_contMax[kChannels];
  int32_t m_lastCont = 0;
  int32_t m_rateLimit[32];
};
