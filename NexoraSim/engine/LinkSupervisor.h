#pragma once
// Bringing every instrument up by tick number, and watching its link afterwards: the
// watchdog for a silent instrument, the protocol monitor's loss check and the
// heartbeat's keep-awake countdown. Runs on the pump's thread; outcomes are posted.

#include "NexoraSim/engine/PumpHost.h"
#include "instlib/qzPacket.h"

#include <cstdint>

namespace nexora {

class LinkSupervisor {
 public:
  static constexpr uint32_t kStartupTicks = 500;
  static constexpr uint32_t kDefaultHeartbeatPeriod = 50;

  // The start-up by tick number. Instrument k takes its configuration and running steps
  // kInstrumentStagger ticks after instrument k - 1.
  static constexpr uint32_t kConnectTick = 1;          // ask for the running level
  static constexpr uint32_t kResetTick = 50;           // reset the hardware when it needs it
  static constexpr uint32_t kConfigurationTick = 100;  // ask for the configuration (or give up)
  static constexpr uint32_t kRunningTick = 200;        // the instrument's start-up ends
  static constexpr uint32_t kInstrumentStagger = 50;
  // The watchdog looks every this many ticks.
  static constexpr uint32_t kWatchdogTicks = 256;

  LinkSupervisor(unsigned instance, IPumpHost& host, PumpWindowState& window);

  // The instrument reset of the main window: counters cleared, every instrument that is
  // not absent starts over and is reset at tick 50.
  void ReplayStartup();

  // instrument 1..3. Every kWatchdogTicks: kMsgNetworkSilent when it moved nothing since.
  void Watchdog(uint32_t instrument, uint32_t tick, uint32_t packetsMoved, uint32_t kindFlags);
  // The start-up step of a tick below kStartupTicks. False when it ends the
  // instrument's turn for this tick (it did not answer in time).
  bool StartupStep(uint32_t instrument, uint32_t tick);
  // A protocol monitor (type 0x01) of `bytes` bytes; `sinceMonitor` is the count of
  // packets moved from the instrument since the previous one (zeroed here).
  void ProtocolMonitor(uint32_t instrument, const qzPKT_HEADER& packet, uint32_t bytes, uint32_t& sinceMonitor);
  // A heartbeat (type 0x00), with the system frequency of the image.
  void Heartbeat(uint32_t sysfreq);

  bool PowerUp(uint32_t instrument) const { return m_powerUp[instrument - 1]; }

 private:
  uint32_t State(uint32_t instrument) const;
  void SetState(uint32_t instrument, uint32_t state);
  void AskRunLevel(uint32_t instrument, uint32_t level);
  void Reset(uint32_t instrument);
  void RequestConfiguration(uint32_t instrument);
  void FinishStartup(uint32_t instrument);
  void ReportLoss(uint32_t instrument, uint32_t lost);

  unsigned m_instance;
  IPumpHost& m_host;
  PumpWindowState& m_window;

  uint32_t m_watchSeen[3] = {};
  uint32_t m_lastSequence[3] = {};
  int32_t m_loss[3] = {};  // signed: an instrument may count more than was moved
  uint32_t m_consecutive[3] = {};
  bool m_monitorSeen[3] = {};
  bool m_needsReset[3] = {};
  bool m_powerUp[3] = {};
  bool m_anyPowerUp = false;
  uint32_t m_sharedRunLevel = 0;
  uint32_t m_heartbeatPeriod = 0;  // computed at the first heartbeat
  uint32_t m_heartbeatCountdown = 0;
};

// Asks the system to stay awake with the display on. Nothing to do on this system: an
// acquisition desktop keeps its own power settings.
void KeepSystemAwake();

}  // namespace nexora
