// The pump's tick: instrument turns, the receive loop, the transmit rings, the rate
// sample and the end-of-tick pulse.

#include "NexoraSim/engine/Pump.h"

#include "NexoraSim/engine/Instrument.h"
#include "NexoraSim/engine/InstrumentStates.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRings.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Names.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace nexora {

namespace {

bool IsOlderSystemReport(const uint8_t* p) {
  uint64_t first = 0;
  uint16_t word8 = 0, word10 = 0;
  std::memcpy(&first, p, 8);
  std::memcpy(&word8, p + 8, 2);
  std::memcpy(&word10, p + 10, 2);
  return (first == 0x0612800000000000ull && word8 == 30000) || (word8 == 0x8000 && word10 == 0x0612);
}

}  // namespace

Pump::Pump(unsigned instance, IPumpHost& host, std::array<Instrument*, 3> instruments)
    : m_instance(instance),
      m_host(host),
      m_instruments(instruments),
      m_link(instance, host, m_window),
      m_programFolder(platform::ProgramFolder()) {
  const qzSlotViews* views = qzGetSlotViews(instance);
  if (!views || !views->creator) throw std::logic_error("the pump needs the instance it created");
  m_rec = views->rec;
  m_cfg = qzGetWritableCfgBuffer(instance);
}

uint32_t Pump::State(uint32_t instrument) const { return InstrumentState(m_instance, instrument); }

void Pump::SetState(uint32_t instrument, uint32_t state) { SetInstrumentState(m_instance, instrument, state); }

void Pump::ReplayStartup() {
  // The channel records come again with the configuration the start-up asks for; only
  // this thread stores them, so only this thread clears them.
  std::fill(std::begin(m_cfg->chaninfo), std::end(m_cfg->chaninfo), qzPKT_CHANINFO{});
  // A reset starts clean: requests queued before it never reach the instruments.
  qzDiscardGlobalPackets(m_instance);
  m_tick = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    m_moved[k] = m_sinceMonitor[k] = 0;
    m_kindsCounted[k] = false;
  }
  m_link.ReplayStartup();
}

void Pump::Tick() {
  if (m_window.resetRequested.exchange(false)) ReplayStartup();
  ++m_tick;
  bool anyAlive = false;
  for (uint32_t i = 1; i <= 3; ++i) {
    const uint32_t state = State(i);
    anyAlive = anyAlive || state == qzINSTRUMENT_UNANSWERED || state == qzINSTRUMENT_RUNNING;
  }
  // One notice at a time: the window clears the flag when it has handled it.
  if (!anyAlive && !m_window.noInstrumentPending.exchange(true)) Post(kMsgNoInstrumentRunning, 4);

  for (uint32_t i = 1; i <= 3; ++i)
    if (!ServeInstrument(i)) return;

  if (m_tick % 10 == 0) PostRateSample();
  qzPulseSignalEvent(m_instance);
}

Pump::Turn Pump::MakeTurn(uint32_t instrument) const {
  Turn turn{instrument, instrument - 1, 0, 0, 0};
  for (uint32_t k = 0; k < turn.index; ++k) {
    const qzPKT_PROCINFO& proc = m_cfg->procinfo[k];
    if (!qzIsRecordPresent(proc)) continue;
    turn.chanOffset += proc.chancount;
    turn.bankOffset += proc.bankcount;
    turn.ntrodeOffset += proc.chancount / 2;
  }
  return turn;
}

bool Pump::ServeInstrument(uint32_t instrument) {
  const uint32_t state = State(instrument);
  if (state == qzINSTRUMENT_ABSENT || state == qzINSTRUMENT_SILENT) return true;
  Instrument* sim = m_instruments[instrument - 1];
  if (!sim) return true;  // a state word alone, written by any program, serves nothing
  const Turn turn = MakeTurn(instrument);
  sim->GenerateTick();
  m_link.Watchdog(instrument, m_tick, m_moved[turn.index], m_kindFlags);
  if (m_tick < LinkSupervisor::kStartupTicks && !m_link.StartupStep(instrument, m_tick)) return true;
  if (!ReceiveLoop(turn, *sim)) return false;
  HandOverRequests();
  // Only a turn that used all its passes leaves local packets behind that must be shed;
  // after a turn that found the rings empty, whatever is there came since, and waits.
  if (m_turnFull) DropLocalPackets();
  return true;
}

bool Pump::ReceiveLoop(const Turn& turn, Instrument& sim) {
  m_turnFull = false;
  uint32_t pass = 0;
  for (; pass < kReceivePasses; ++pass) {
    // Packets are written straight into the ring; the margin behind the write position
    // holds the longest packet either source gives. No position: the system has no
    // room left for the ring to grow (said on stderr), and the packets wait.
    uint8_t* at = qzRecRingWritePosition(m_rec, qzREC_DATA_WORDS);
    if (!at) return true;
    bool loopedBack = false;
    uint32_t bytes = sim.PopOutput(at);
    if (bytes == 0) {
      bytes = Instrument::LoopBackLocal(at, m_instance);
      if (bytes == 0) break;
      loopedBack = true;
    }
    auto& packet = *reinterpret_cast<qzPKT_HEADER*>(at);
    if (!loopedBack)
      packet.instrument = static_cast<uint8_t>(turn.index);
    else if (packet.instrument >= 3)
      packet.instrument = static_cast<uint8_t>(turn.index);

    if (!loopedBack)
      ++m_sinceMonitor[turn.index];
    else
      packet.time = qzRecRingTime(m_rec);
    // The version checks end the program: only the instrument's own reports drive them.
    if (!loopedBack && IsOlderSystemReport(at))
      Post(kMsgOldSystemReport, turn.index);
    if (bytes < qzPacketBytes(packet)) continue;
    if (m_window.stop.load(std::memory_order_relaxed)) return false;

    Dispatch(turn, packet, bytes, loopedBack);
    const uint32_t words = qzPacketBytes(packet) / 4;
    qzRecRingPublish(m_rec, qzREC_DATA_WORDS);
    // The watchdog counts what the instrument sent: local packets looped back in its
    // turn must not make a silent instrument look alive.
    if (!loopedBack) ++m_moved[turn.index];
    m_words += words;
  }
  m_turnFull = pass == kReceivePasses;
  return true;
}

void Pump::HandOverRequests() {
  for (uint32_t k = 0; k < kGlobalMostPerTurn; ++k) {
    if (k >= kGlobalPerTurn && !RoomForMoreAnswers()) break;
    const qzPKT_HEADER* request = qzTakeGlobalPacket(m_instance);
    if (!request) break;
    const uint32_t target = request->instrument + 1u;
    if (target <= 3) {
      const uint32_t state = State(target);
      Instrument* sim = m_instruments[target - 1];
      if (sim && (state == qzINSTRUMENT_UNANSWERED || state == qzINSTRUMENT_RUNNING)) sim->HandleRequest(request);
    }
    m_words += qzPacketBytes(*request) / 4;
  }
}

bool Pump::RoomForMoreAnswers() const {
  if (m_turnFull) return false;
  for (const Instrument* sim : m_instruments)
    if (sim && (sim->OutputPackets() >= kAnswerPacketLimit || sim->OutputBytes() >= kAnswerByteLimit)) return false;
  return true;
}

void Pump::DropLocalPackets() {
  for (uint32_t k = 0; k < kLocalDropsPerTurn; ++k) {
    const qzPKT_HEADER* packet = qzTakeLocalPacket(m_instance);
    if (!packet) break;
    m_words += qzPacketBytes(*packet) / 4;
  }
}

void Pump::PostRateSample() {
  const qzSlotViews* views = qzGetSlotViews(m_instance);
  RateSample sample{};
  sample.packetsWritten = platform::LoadRelaxed(platform::WordAt(views->rec, qzREC_WRITTEN));
  sample.globalConsumed = platform::LoadRelaxed(platform::WordAt(views->xmtGlobal, qzXMT_CONSUMED));
  sample.wordLoad = m_words / 25 + 1;
  sample.tick = m_tick;
  m_host.UpdateRateChart(sample);
  m_words = 0;
}

}  // namespace nexora
