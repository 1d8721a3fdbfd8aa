// What the pump does with each packet before it publishes it: spike cache and channel
// ids for data, the configuration image for reports. A report is stored only when it
// fits its slot and every index it names lies inside its table; otherwise it is only
// published.

#include "NexoraSim/engine/Pump.h"

#include "NexoraSim/engine/PCAEllipsoidThread.h"
#include "NexoraSim/engine/SortChangeLog.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRecordText.h"
#include "platform/kernel/Atomics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace nexora {

namespace {

// The packet as a record of type R: the bytes it carries, zeros after them.
template <class R>
R ReadAs(const qzPKT_HEADER& packet, uint32_t bytes) {
  // The record starts zeroed and the copy stops at the shorter of the two lengths, so a short
  // packet reads 0 in the fields it lacks and a long one cannot overrun the record. Callers lean
  // on this: a missing 1-based bank, filter or group number reads 0, which their range test
  // refuses.
  R record{};
  std::memcpy(&record, &packet, std::min<size_t>(bytes, sizeof record));
  return record;
}

// Whether the packet reaches past the end of field [offset, offset + size).
bool Covers(uint32_t bytes, size_t offset, size_t size) { return bytes >= offset + size; }

bool InRange(uint32_t value, uint32_t first, uint32_t last) { return value >= first && value <= last; }

// The window checks the protocol version and identification code in the stored record
// when the instrument reports: a program's copy looped back (a player announcing
// itself) is stored only when it keeps both as the instrument gave them, and never
// checked, so no program can make the check fail.
void StoreLoopedBackProcessor(qzPKT_PROCINFO& stored, const qzPKT_HEADER& packet, uint32_t bytes) {
  const qzPKT_PROCINFO copy = ReadAs<qzPKT_PROCINFO>(packet, bytes);
  if (copy.version == stored.version && copy.idcode == stored.idcode) qzStoreRecord(stored, &packet);
}

}  // namespace

// ReceiveLoop counts the packet's words from its header after this returns, so a handler may
// change contents in place but must leave the length alone.
void Pump::Dispatch(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes, bool loopedBack) {
  if (packet.chid == qzCHID_CONFIG)
    DispatchConfig(turn, packet, bytes, loopedBack);
  else
    DispatchData(turn, packet);
}

void Pump::DispatchData(const Turn& turn, qzPKT_HEADER& packet) {
  // Instruments number their channels from 1; the offset makes the number system-wide. With 128
  // channels on the instruments before this one, chid 5 becomes 133.
  const uint32_t chan = packet.chid + turn.chanOffset;
  if (packet.chid >= 1 && packet.chid <= qzCHID_LAST_CHANNEL && chan <= qzMAX_CHANS) {
    // The id changes before the store, so the spike cache is handed the packet with its
    // system-wide number.
    packet.chid = static_cast<uint16_t>(chan);
    qzStoreSpike(qzGetSpikeBuffer(m_instance), chan, &packet);  // a spike longer than a slot is not kept
    return;
  }
  // The top bit is masked off only for the range test and survives the addition: with an offset of
  // 128, chid 0x8005 has the bare number 5 and becomes 0x8085. A bare number of 0, or one not
  // below the total, leaves the id unchanged.
  const uint32_t bare = packet.chid & 0x7FFF;
  const uint32_t total = platform::LoadRelaxed(&qzGetStatusBuffer(m_instance)->counts.total);
  if (bare != 0 && bare < total) packet.chid = static_cast<uint16_t>(packet.chid + turn.chanOffset);
}

void Pump::DispatchConfig(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes, bool loopedBack) {
  const uint16_t type = packet.type;
  qzCFGBUFF& cfg = *m_cfg;
  const uint32_t index = turn.index;
  // These two tests stand ahead of the switch because each accepts more than one type; the two
  // handlers look at packet.type again to single out one of them.
  if (qzIsSystemReport(type)) return StoreSystem(turn, packet);
  if (qzIsChanReport(type)) return StoreChannel(turn, packet, bytes);
  switch (type) {
    case qzTYPE_HEARTBEAT:
      m_link.Heartbeat(cfg.sysinfo.sysfreq);
      break;
    case qzTYPE_PROTOCOL_MONITOR:
      // For a packet from the instrument itself the count already includes this one, since
      // ReceiveLoop raises it before Dispatch. Looped-back packets are not counted.
      m_link.ProtocolMonitor(turn.instrument, packet, bytes, m_sinceMonitor[index]);
      break;
    case qzTYPE_PROCINFO_REPORT:
      if (loopedBack) {
        StoreLoopedBackProcessor(cfg.procinfo[index], packet, bytes);
        break;
      }
      // MakeTurn sums the channel and bank counts of these records, so a new count here shifts the
      // offsets of the instruments after this one from their next turn on.
      qzStoreRecord(cfg.procinfo[index], &packet);
      Post(kMsgProcessorReport, turn.instrument);
      break;
    case qzTYPE_BANKINFO_REPORT: {
      const uint32_t bank = ReadAs<qzPKT_BANKINFO>(packet, bytes).bank;
      // Bank 0 has to be refused, because bank - 1 is unsigned and would wrap to a huge index.
      // Filters and groups follow the same rule.
      if (InRange(bank, 1, qzMAX_BANKS)) qzStoreRecord(cfg.bankinfo[index][bank - 1], &packet);
      break;
    }
    case qzTYPE_FILTINFO_REPORT: {
      const uint32_t filter = ReadAs<qzPKT_FILTINFO>(packet, bytes).filter;
      if (InRange(filter, 1, qzMAX_FILTERS)) qzStoreRecord(cfg.filtinfo[index][filter - 1], &packet);
      break;
    }
    case qzTYPE_ADAPTFILTINFO_REPORT:
      qzStoreRecord(cfg.adaptinfo[index], &packet);
      break;
    case qzTYPE_REFELECFILTINFO_REPORT:
      qzStoreRecord(cfg.refelecinfo[index], &packet);
      break;
    case qzTYPE_NTRODEINFO_REPORT:
      StoreNTrode(turn, packet, bytes);
      break;
    case qzTYPE_LNC_REPORT:
      qzStoreRecord(cfg.lnc[index], &packet);
      break;
    case qzTYPE_GROUPINFO_REPORT: {
      const uint32_t group = ReadAs<qzPKT_GROUPINFO>(packet, bytes).group;
      // The table is chosen by the packet's own instrument number, not the turn's; the two can
      // differ when a program's packet is looped back.
      if (packet.instrument < qzMAX_INSTRUMENTS && InRange(group, 1, qzMAX_GROUPS))
        qzStoreRecord(cfg.groupinfo[packet.instrument][group - 1], &packet);
      break;
    }
    case qzTYPE_KINETRA_REPORT:
      qzStoreKinetra(m_cfg, ReadAs<qzPKT_KINETRA>(packet, bytes));
      break;
    case qzTYPE_AOUT_WAVEFORM_REPORT:
      StoreWaveform(turn, packet, bytes);
      break;
    case qzTYPE_SS_MODEL_REPORT:
      StoreUnitModel(packet, bytes);
      break;
    case qzTYPE_SS_DETECT_REPORT:
      qzStoreRecord(cfg.detect, &packet);
      break;
    case qzTYPE_SS_ARTIF_REJECT_REPORT:
      qzStoreRecord(cfg.artifReject, &packet);
      break;
    case qzTYPE_SS_NOISE_BOUNDARY_REPORT:
      StoreNoiseBoundary(turn, packet, bytes);
      break;
    case qzTYPE_SS_STATISTICS_REPORT:
      Post(kMsgSortingStatistics, 0);
      qzStoreRecord(cfg.statistics, &packet);
      break;
    case qzTYPE_SS_STATUS_REPORT:
      Post(kMsgSortingStatus, 0);
      qzStoreRecord(cfg.status, &packet);
      break;
    case qzTYPE_FS_BASIS_REPORT:
      StoreBasis(packet, bytes);
      break;
    case qzTYPE_TAVREL_REPORT:
      StorePlayback(packet, bytes);
      break;
    case qzTYPE_FILECFG_REPORT:
      RecordingControl(turn, packet, bytes);
      break;
    case qzTYPE_LOG_REPORT:
      ForwardLog(turn, packet, bytes);
      break;
    case qzTYPE_IMPEDANCE_START_REPORT:
      StartImpedance(loopedBack);
      break;
    case qzTYPE_APP_QUERY_REPORT:
      AnswerProgramQuery(turn, packet, bytes);
      break;
    case qzTYPE_CHAN_SELECTION:
      qzStoreChanSelection(qzGetStatusBuffer(m_instance), &packet);
      break;
    default:
      break;
  }
}

void Pump::StoreSystem(const Turn& turn, const qzPKT_HEADER& packet) {
  // One system record serves every instrument and the latest report replaces it, so the run level
  // is copied to the instrument's own slot straight after the store.
  qzStoreRecord(m_cfg->sysinfo, &packet);
  m_window.lastRunLevel[turn.index].store(m_cfg->sysinfo.runlevel);
  // Any system report marks the instrument as running, which makes it count in RunningSpan and
  // FixLabel.
  SetState(turn.instrument, qzINSTRUMENT_RUNNING);
  if (packet.type != qzTYPE_SYSINFO_REPORT) return;
  // Starting from 0 means the old kind flags are dropped even if the call fills nothing in.
  // StorePlayback and the link watchdog use the result.
  uint32_t flags = 0;
  qzGetInstrumentType(turn.instrument, &flags, m_instance);
  m_kindFlags = flags;
  Post(kMsgConfigurationComplete, turn.instrument);
}

// "NSP%d-%s" marks the labels of a system of several instruments after a power-up.
void Pump::FixLabel(const Turn& turn, char (&label)[16]) const {
  if (!m_link.PowerUp(turn.instrument)) return;
  uint32_t running = 0;
  for (uint32_t i = 1; i <= 3; ++i) running += State(i) == qzINSTRUMENT_RUNNING;
  // Instrument 1 running alone keeps its plain labels; instruments 2 and 3 get the prefix even
  // when alone.
  if (running <= 1 && turn.instrument <= 1) return;
  const std::string_view old = qzFieldText(label);
  // The prefix takes five characters, so ten more make 15 and leave one of the 16 bytes for the
  // end mark. "chan1" on instrument 2 becomes "NSP2-chan1".
  if (old.size() >= 11) return;
  char text[32];
  std::snprintf(text, sizeof text, "NSP%u-%.*s", turn.instrument, static_cast<int>(old.size()), old.data());
  qzSetFieldText(label, text);
}

void Pump::StoreNTrode(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes) {
  auto& record = reinterpret_cast<qzPKT_NTRODEINFO&>(packet);
  // FixLabel writes into the packet where it lies in the ring, so the whole label must belong to
  // the packet first. The changed label is then both stored and published.
  if (!Covers(bytes, offsetof(qzPKT_NTRODEINFO, label), sizeof record.label)) return;
  FixLabel(turn, record.label);
  const uint64_t ntrode = uint64_t(turn.ntrodeOffset) + record.ntrode;  // no wrap back into the table
  // The local number is tested on its own because 0 plus an offset would hit the last entry of the
  // instrument before. With offset 64 and ntrode 0xFFFFFFFF, a 32-bit sum would be 63 and pass;
  // the 64-bit sum fails.
  if (record.ntrode >= 1 && ntrode <= qzMAX_NTRODES) qzStoreRecord(m_cfg->ntrodeinfo[ntrode - 1], &packet);
}

void Pump::StoreWaveform(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes) {
  // The count is requested once per instrument, at its first waveform report, and again only after
  // ReplayStartup clears the mark.
  if (!m_kindsCounted[turn.index]) {
    m_kindsCounted[turn.index] = true;
    m_host.CountChannelKinds(turn.instrument);
  }
  const auto record = ReadAs<qzPKT_AOUT_WAVEFORM>(packet, bytes);
  uint32_t output = 0;
  if (record.chan == 0 || qzGetAoutIndex(record.chan + turn.chanOffset, &output, m_instance) != qzRESULT_OK) return;
  if (output < qzMAX_AOUTS && record.trigNum < qzMAX_AOUT_TRIGGERS)
    qzStoreRecord(m_cfg->waveform[output][record.trigNum], &packet);
}

void Pump::StoreChannel(const Turn& turn, qzPKT_HEADER& packet, uint32_t bytes) {
  auto& record = reinterpret_cast<qzPKT_CHANINFO&>(packet);
  if (!Covers(bytes, offsetof(qzPKT_CHANINFO, spkopts), sizeof record.spkopts)) return;
  // These changes reach the published packet even if the channel is refused below. With four banks
  // before this instrument, bank 2 becomes 6. The chan field keeps the instrument's own number;
  // only the table index is system-wide.
  record.proc = turn.instrument;
  record.bank += turn.bankOffset;
  FixLabel(turn, record.label);
  const uint64_t wideChan = uint64_t(turn.chanOffset) + record.chan;  // no wrap back into the table
  if (record.chan < 1 || wideChan > qzMAX_CHANS) return;
  const auto chan = static_cast<uint32_t>(wideChan);
  qzPKT_CHANINFO& stored = m_cfg->chaninfo[chan - 1];
  // The comparison must precede the store, which overwrites the old method. A method of 0 never
  // counts as a change.
  const uint32_t method = record.spkopts & qzSPKOPT_SORT_MASK;
  if (method != 0 && method != (stored.spkopts & qzSPKOPT_SORT_MASK)) {
    m_window.sortingModeChanged.store(true);
    m_window.sortingModeConfirmed.store(false);
  }
  qzStoreRecord(stored, &packet);
  // A new channel record starts the channel's spike count over. The cache is indexed by
  // the system-wide channel.
  const uint32_t analogInputs = platform::LoadRelaxed(&qzGetStatusBuffer(m_instance)->counts.allAnalogIn);
  // Other channel reports leave the spike count as it is.
  if (packet.type == qzTYPE_CHANINFO_REPORT && chan <= analogInputs)
    qzResetSpikeCount(qzGetSpikeBuffer(m_instance), chan);
}

// Unlike MakeTurn, this counts only instruments in the running state. With two running instruments
// of 128 channels, index 1 gives offset 128 and total 256; if the first stops, 0 and 128. If the
// indexed instrument does not count, total equals offset.
void Pump::RunningSpan(uint32_t index, uint32_t* offset, uint32_t* total) const {
  uint32_t sum = 0;
  *offset = 0;
  for (uint32_t k = 0; k <= index && k < qzMAX_INSTRUMENTS; ++k) {
    const qzPKT_PROCINFO& proc = m_cfg->procinfo[k];
    const bool counts = State(k + 1) == qzINSTRUMENT_RUNNING && qzIsRecordPresent(proc);
    if (k == index) *offset = sum;
    if (counts) sum += proc.chancount;
  }
  *total = sum;
}

void Pump::StoreUnitModel(const qzPKT_HEADER& packet, uint32_t bytes) {
  const auto model = ReadAs<qzPKT_SS_MODEL>(packet, bytes);
  uint32_t offset = 0, total = 0;
  RunningSpan(packet.instrument, &offset, &total);
  const int row = qzUnitModelRow(model.unit);
  const uint64_t chan = uint64_t(offset) + model.chan;  // 0-based
  // The channel is 0-based, so it must stay below the total, and an instrument that is not running
  // gets no model stored. A negative row means the unit has no place in the table.
  if (chan < total && chan < qzMAX_CHANS && row >= 0) qzStoreRecord(m_cfg->models[chan][row], &packet);
  // The log line does not depend on the store above: a refused model is still logged, with the
  // packet's own channel number plus 1.
  if (model.unit == qzNOISE_UNIT || !m_sortLog) return;
  char line[256];
  std::snprintf(line, sizeof line,
                "Channel %3u  Unit %u now: \xC2\xB5 = (%4.3f %4.3f)\tSigma = (%4.3f %4.3f %4.3f %4.3f)\r\n",
                model.chan + 1, model.unit, model.mean[0], model.mean[1], model.sigma[0], model.sigma[1],
                model.sigma[2], model.sigma[3]);
  m_sortLog->Append(line);
}

void Pump::StoreNoiseBoundary(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes) {
  const uint32_t local = ReadAs<qzPKT_SS_NOISE_BOUNDARY>(packet, bytes).chan;
  uint32_t offset = 0, total = 0;
  RunningSpan(packet.instrument, &offset, &total);
  const uint64_t chan = uint64_t(turn.chanOffset) + local;
  // Here the channel is 1-based, hence the inclusive limits and the - 1, unlike the unit models.
  if (local >= 1 && chan <= total && chan <= qzMAX_CHANS) qzStoreRecord(m_cfg->noiseBoundary[chan - 1], &packet);
}

void Pump::StoreBasis(const qzPKT_HEADER& packet, uint32_t bytes) {
  const auto basis = ReadAs<qzPKT_FS_BASIS>(packet, bytes);
  if (basis.chan == 0 || packet.instrument >= qzMAX_INSTRUMENTS) return;
  // The offset is worked out anew for the instrument the packet names, since a looped-back packet
  // may belong to another than the turn's. MakeTurn takes 1..3, hence the + 1.
  const uint64_t chan = uint64_t(MakeTurn(packet.instrument + 1u).chanOffset) + basis.chan;
  if (chan > qzMAX_CHANS) return;
  qzStoreRecord(m_cfg->basis[chan - 1], &packet);
  // The worker takes the basis under its own lock and restarts the channel's spike
  // count before the next spikes are stored.
  if (basis.mode == 3 && m_pcaWorker) m_pcaWorker->OnBasisReport(static_cast<uint32_t>(chan));
}

void Pump::StorePlayback(const qzPKT_HEADER& packet, uint32_t bytes) {
  const auto report = ReadAs<qzPKT_TAVREL>(packet, bytes);
  // Covers shows that the field really came with the packet; ReadAs alone would give 0 for a
  // missing one, which looks like a sent value.
  if (Covers(bytes, offsetof(qzPKT_TAVREL, flags), 2) && report.flags == qzTAVREL_KIND_MAIN_CONFIG) {
    qzStoreRecord(m_cfg->tavrel, &packet);
    // The player test comes first so that other systems never set the flag. The exchange sets it
    // and returns the old value in one step, so repeated reports launch the program once while it
    // stays set.
    if ((m_kindFlags & qzINSTTYPE_PLAYER) && !m_window.playbackStarted.exchange(true))
      m_host.LaunchProgram(kProgramPlayback, {});
  }
  // This test is independent of the one above, so one packet can do both. The pump only posts the
  // request; its own replay waits for resetRequested at the start of a tick.
  if (Covers(bytes, offsetof(qzPKT_TAVREL, mode), 2) && report.mode == qzTAVREL_MODE_OPEN)
    Post(kMsgResetInstruments, 0);
}

}  // namespace nexora
