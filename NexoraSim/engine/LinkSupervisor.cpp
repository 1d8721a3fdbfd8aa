/*
 * Takes up to three instruments through a start-up timetable keyed on tick numbers, then judges
 * their links from packet counts. StartupStep asks for the running level, resets where needed,
 * requests the configuration and ends in FinishStartup, while the later checks compare stored
 * counters and post messages to the host. Run levels, the first running instrument and the
 * expected count are shared through PumpWindowState. Instruments count from 1 and index the arrays
 * as instrument - 1, so callers must pass 1 to 3.
 */
#include "NexoraSim/engine/LinkSupervisor.h"

#include "NexoraSim/engine/InstrumentStates.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "platform/kernel/Atomics.h"

#include <cstdio>
#include <string>

namespace nexora {

namespace {

constexpr uint32_t kLossyMonitorsReported = 5;

std::string InstrumentText(const char* format, uint32_t instrument) {
  char text[64];
  std::snprintf(text, sizeof text, format, instrument);
  return text;
}

}  // namespace

void KeepSystemAwake() {}

LinkSupervisor::LinkSupervisor(unsigned instance, IPumpHost& host, PumpWindowState& window)
    : m_instance(instance), m_host(host), m_window(window) {}

uint32_t LinkSupervisor::State(uint32_t instrument) const { return InstrumentState(m_instance, instrument); }

void LinkSupervisor::SetState(uint32_t instrument, uint32_t state) {
  SetInstrumentState(m_instance, instrument, state);
}

void LinkSupervisor::ReplayStartup() {
  for (uint32_t i = 1; i <= 3; ++i) {
    const uint32_t index = i - 1;
    m_watchSeen[index] = m_lastSequence[index] = m_consecutive[index] = 0;
    m_loss[index] = 0;
    // Makes the next monitor a fresh baseline, so a jump in its sequence number across the restart
    // is not reported as a gap.
    m_monitorSeen[index] = false;
    if (State(i) == qzINSTRUMENT_ABSENT) continue;
    // If nothing changes this state before the configuration tick, StartupStep takes it as no
    // answer and marks the instrument silent.
    SetState(i, qzINSTRUMENT_UNANSWERED);
    m_needsReset[index] = true;
  }
}

void LinkSupervisor::Watchdog(uint32_t instrument, uint32_t tick, uint32_t packetsMoved, uint32_t kindFlags) {
  if (kindFlags & qzINSTTYPE_PLAYER) return;  // a paused playback is silent on purpose
  if (tick % kWatchdogTicks != 0) return;
  uint32_t& seen = m_watchSeen[instrument - 1];
  // With 40 packets seen at tick 256, a count still at 40 at tick 512 posts the message, and each
  // later look posts it again until the count changes.
  if (packetsMoved == seen)
    m_host.Post({kMsgNetworkSilent, instrument, 0});
  else
    seen = packetsMoved;
}

void LinkSupervisor::AskRunLevel(uint32_t instrument, uint32_t level) {
  qzSetSystemRunLevel(level, 0, 0, instrument, m_instance);
}

void LinkSupervisor::Reset(uint32_t instrument) {
  m_host.SetStatusText(instrument, InstrumentText("Resetting Hardware Inst %d...", instrument));
  AskRunLevel(instrument, qzRUNLEVEL_HARDRESET);
}

void LinkSupervisor::RequestConfiguration(uint32_t instrument) {
  m_host.SetStatusText(instrument, InstrumentText("Retreiving Config Inst %d...", instrument));
  qzPKT_HEADER request{};
  request.time = 1;
  request.chid = qzCHID_CONFIG;
  request.type = qzTYPE_CONFIG_ALL_REQUEST;
  request.instrument = static_cast<uint8_t>(instrument - 1);
  qzSendPacket(&request, m_instance);
}

void LinkSupervisor::FinishStartup(uint32_t instrument) {
  const uint32_t index = instrument - 1;
  if (m_window.firstRunning.load() == -1) {
    // 255 remains when none of the three is running. As it differs from -1, even a failed search
    // is not repeated until -1 is stored again.
    int32_t first = 255;
    for (uint32_t i = 1; i <= 3 && first == 255; ++i)
      if (State(i) == qzINSTRUMENT_RUNNING) first = static_cast<int32_t>(i - 1);
    m_window.firstRunning.store(first);
  }
  if (m_anyPowerUp && m_window.firstRunning.load() == static_cast<int32_t>(index))
    m_host.Post({kMsgStartupAfterPowerUp, 0, 0});
  m_host.SetStatusText(instrument, "Running");
  if (m_sharedRunLevel != qzRUNLEVEL_RUNNING || m_needsReset[index]) {
    AskRunLevel(instrument, qzRUNLEVEL_SOFTRESET);
    // Cleared only here, because the flag has to survive the hard reset at kResetTick to bring
    // about this soft reset too.
    m_needsReset[index] = false;
  }
}

bool LinkSupervisor::StartupStep(uint32_t instrument, uint32_t tick) {
  const uint32_t index = instrument - 1;
  // Steps match on the exact tick, so a skipped tick loses its step. Instrument 3 has a stagger of
  // 100: configuration at tick 200, running step at tick 300.
  const uint32_t stagger = kInstrumentStagger * index;
  if (tick == kConnectTick) {
    m_host.SetStatusText(instrument, InstrumentText("Connecting Inst %d...", instrument));
    AskRunLevel(instrument, qzRUNLEVEL_RUNNING);
  } else if (tick == kResetTick) {
    m_sharedRunLevel = m_window.lastRunLevel[index].load();
    if (m_sharedRunLevel == qzRUNLEVEL_STARTUP) {
      m_powerUp[index] = true;
      m_anyPowerUp = true;
      Reset(instrument);
    } else if (m_sharedRunLevel != qzRUNLEVEL_RUNNING || m_needsReset[index]) {
      Reset(instrument);
    }
  } else if (tick == kConfigurationTick + stagger) {
    if (State(instrument) == qzINSTRUMENT_UNANSWERED) {
      SetState(instrument, qzINSTRUMENT_SILENT);
      const uint32_t expected = m_window.instrumentsExpected.load();
      // Stops at 1: with three expected and all three unanswered, the count goes 3, 2, 1 and stays
      // there.
      if (expected > 1) m_window.instrumentsExpected.store(expected - 1);
      return false;
    }
    RequestConfiguration(instrument);
  } else if (tick == kRunningTick + stagger) {
    FinishStartup(instrument);
  }
  return true;
}

void LinkSupervisor::ReportLoss(uint32_t instrument, uint32_t lost) {
  if (m_window.dataLossReportState.load() == 0) m_host.Post({kMsgDataLoss, instrument, lost});
  // Cleared even when the report state holds the message back, so loss is measured afresh from
  // here.
  m_consecutive[instrument - 1] = 0;
  m_loss[instrument - 1] = 0;
}

void LinkSupervisor::ProtocolMonitor(uint32_t instrument, const qzPKT_HEADER& packet, uint32_t bytes,
                                     uint32_t& sinceMonitor) {
  if (bytes < qzPKT_HEADER_SIZE + 8) return;  // no count and sequence to check
  const auto* words = reinterpret_cast<const uint32_t*>(&packet + 1);
  const uint32_t sent = words[0];
  const uint32_t sequence = words[1];
  const uint32_t index = instrument - 1;
  if (m_monitorSeen[index]) {
    ++m_consecutive[index];
    if (sinceMonitor != sent) m_loss[index] += static_cast<int32_t>(sinceMonitor - sent);
    // Differences of opposite sign cancel: 98 moved against 100 sent adds -2, and 102 against 100
    // next brings the sum back to 0 and ends the run. Packets merely counted in a neighbouring
    // interval are thus not reported.
    if (m_loss[index] == 0) m_consecutive[index] = 0;
    // A gap comes first because, with a monitor missing, sinceMonitor covers more than one
    // interval and cannot be compared with sent. Unsigned arithmetic lets 0 follow 0xFFFFFFFF.
    if (sequence != m_lastSequence[index] + 1)
      ReportLoss(instrument, kSequenceGap);
    else if (m_consecutive[index] >= kLossyMonitorsReported)
      ReportLoss(instrument, static_cast<uint32_t>(m_loss[index]));
  }
  m_monitorSeen[index] = true;
  sinceMonitor = 0;
  m_lastSequence[index] = sequence;
}

void LinkSupervisor::Heartbeat(uint32_t sysfreq) {
  if (m_heartbeatPeriod == 0) {
    // Heartbeats come every 10 ms; the period is half a second of them.
    m_heartbeatPeriod = sysfreq / 300 / 2;
    // The integer divisions give 0 for a sysfreq below 600, and a countdown starting at 0 would
    // wrap at its first decrement; 30000 gives 30000 / 300 / 2 = 50.
    if (m_heartbeatPeriod == 0) m_heartbeatPeriod = kDefaultHeartbeatPeriod;
    m_heartbeatCountdown = m_heartbeatPeriod;
  }
  if (--m_heartbeatCountdown != 0) return;
  m_host.Post({kMsgKeepAwake, 0, 0});
  KeepSystemAwake();
  m_heartbeatCountdown = kDefaultHeartbeatPeriod;
}

}  // namespace nexora
