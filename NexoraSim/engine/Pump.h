#pragma once
// The packet pump: every 10 ms it lets each simulated instrument produce its tick,
// moves the instruments' output and the programs' local packets into the receive ring,
// keeps the configuration image, spike cache and status buffer up to date, hands the
// queued requests to the instruments, runs the start-up of every instrument and ends
// the tick by waking every program of the instance.
//
// It is the only writer of the receive ring, the image and the spike cache, and the only
// consumer of both transmit rings, so it takes no lock. Tick() runs one tick on the
// caller's thread (tests call it directly; the program runs it from PumpThread).

#include "NexoraSim/engine/LinkSupervisor.h"
#include "NexoraSim/engine/PumpHost.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzPacket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class CPCAEllipsoidThread;
class Instrument;

namespace nexora {

class SortChangeLog;

class Pump {
 public:
  static constexpr uint32_t kReceivePasses = 768;  // per instrument turn
  // Requests handed to the instruments per turn: four always, and more while their
  // answers can follow at once: the turn's receive loop had passes left, and every
  // instrument's output holds less than the answer limits (what the next turn moves in
  // a part of its passes, beside the data of its tick). A burst of requests thus drains
  // as fast as the receive ring takes the answers, and what is queued after it waits
  // seconds, not minutes.
  static constexpr uint32_t kGlobalPerTurn = 4;
  static constexpr uint32_t kGlobalMostPerTurn = 1024;
  static constexpr uint32_t kAnswerPacketLimit = kReceivePasses / 2;
  static constexpr uint32_t kAnswerByteLimit = 256 * 1024;
  static constexpr uint32_t kLocalDropsPerTurn = 16;

  // `instance` is open in this process as its creator. instruments[k] serves instrument
  // k + 1 (null: none, whatever its state word says).
  Pump(unsigned instance, IPumpHost& host, std::array<Instrument*, 3> instruments);

  void Tick();

  PumpWindowState& Window() { return m_window; }
  // Where the sorting-change lines go (null: nowhere).
  void SetSortChangeLog(SortChangeLog* log) { m_sortLog = log; }
  // Who turns the spikes on a new feature-space basis into units (null: nobody).
  void SetPcaWorker(CPCAEllipsoidThread* worker) { m_pcaWorker = worker; }
  // The folder the launcher programs live in (default: this program's own folder).
  void SetProgramFolder(std::string folder) { m_programFolder = std::move(folder); }
  // The instrument kind flags, filled by the main window at start.
  void SetKindFlags(uint32_t flags) { m_kindFlags = flags; }

  // Read from other threads (the status line, tests) while the pump runs.
  uint32_t TickCount() const { return m_tick.load(std::memory_order_relaxed); }
  // Packets moved from the instrument's output since the start (or the last reset).
  uint32_t PacketsMoved(uint32_t instrument) const { return m_moved[instrument - 1]; }

 private:
  struct Turn {
    uint32_t instrument;  // 1..3
    uint32_t index;       // instrument - 1
    uint32_t chanOffset;
    uint32_t bankOffset;
    uint32_t ntrodeOffset;
  };

  void ReplayStartup();
  uint32_t State(uint32_t instrument) const;
  void SetState(uint32_t instrument, uint32_t state);
  Turn MakeTurn(uint32_t instrument) const;
  // False when the stop flag ends the tick.
  bool ServeInstrument(uint32_t instrument);
  bool ReceiveLoop(const Turn& turn, Instrument& instrument);
  void HandOverRequests();
  bool RoomForMoreAnswers() const;
  void DropLocalPackets();
  void PostRateSample();

  // Dispatch of one packet before it is published; it may be changed in place.
  void Dispatch(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes, bool loopedBack);
  void DispatchData(const Turn& turn, qzPKT_HEADER& packet);
  void DispatchConfig(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes, bool loopedBack);
  void StoreSystem(const Turn& turn, const qzPKT_HEADER& packet);
  void StoreNTrode(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes);
  void StoreWaveform(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes);
  void StoreChannel(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes);
  void StoreUnitModel(const qzPKT_HEADER& packet, uint32_t bytes);
  void StoreNoiseBoundary(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes);
  void StoreBasis(const qzPKT_HEADER& packet, uint32_t bytes);
  void StorePlayback(const qzPKT_HEADER& packet, uint32_t bytes);
  void FixLabel(const Turn& turn, char (&label)[16]) const;
  // Channels of the running instruments before and up to the packet's instrument.
  void RunningSpan(uint32_t index, uint32_t* offset, uint32_t* total) const;

  // Requests between programs (PumpRequests.cpp).
  void RecordingControl(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes);
  void ForwardLog(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes);
  void StartImpedance(bool loopedBack);
  void AnswerProgramQuery(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes);
  bool ProgramFileExists(const std::string& name) const;

  void Post(uint32_t id, uint32_t wParam, uint32_t lParam = 0) { m_host.Post({id, wParam, lParam}); }

  unsigned m_instance;
  IPumpHost& m_host;
  std::array<Instrument*, 3> m_instruments;
  PumpWindowState m_window;
  LinkSupervisor m_link;
  SortChangeLog* m_sortLog = nullptr;
  CPCAEllipsoidThread* m_pcaWorker = nullptr;
  std::string m_programFolder;

  uint8_t* m_rec = nullptr;
  qzCFGBUFF* m_cfg = nullptr;

  std::atomic<uint32_t> m_tick{0};
  uint32_t m_words = 0;
  bool m_turnFull = false;  // the last receive loop used all its passes
  uint32_t m_moved[3] = {};
  uint32_t m_sinceMonitor[3] = {};
  uint32_t m_kindFlags = 0;
  bool m_kindsCounted[3] = {};
};

}  // namespace nexora
