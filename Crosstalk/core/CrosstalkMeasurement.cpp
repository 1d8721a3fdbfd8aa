#include "Crosstalk/core/CrosstalkMeasurement.h"

#include "ChannelGrid/core/GridServices.h"
#include "ChannelGrid/impedance/QuietChannels.h"
#include "ChannelGrid/impedance/ReceivedPacket.h"
#include "instlib/qzChannels.h"
#include "instlib/qzEventRecords.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzSetters.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace crosstalk {
namespace {

constexpr uint32_t kHeartbeatsPerReport = 100;  // one status report per second

}  // namespace

CrosstalkMeasurement::CrosstalkMeasurement(grid::GridChannels channels, bool simulator, ICrosstalkWindow& window)
    : channels_(std::move(channels)),
      simulator_(simulator),
      window_(window),
      placed_(channels_.total, false),
      heartbeatCountdown_(kHeartbeatsPerReport) {
  cells_.resize(channels_.total);
  for (uint32_t index = 0; index < channels_.total; ++index)
    if (index < channels_.frontEnd.size() && channels_.frontEnd[index])
      cells_[index] = std::make_unique<CrosstalkCell>(index + 1);
}

CrosstalkMeasurement::~CrosstalkMeasurement() = default;

CrosstalkCell* CrosstalkMeasurement::CellAt(uint32_t index) {
  return index < cells_.size() ? cells_[index].get() : nullptr;
}

const CrosstalkCell* CrosstalkMeasurement::CellAt(uint32_t index) const {
  return index < cells_.size() ? cells_[index].get() : nullptr;
}

void CrosstalkMeasurement::SetPositions(const std::vector<grid::GridPos>& positions) {
  for (uint32_t index = 0; index < placed_.size(); ++index)
    placed_[index] = index < positions.size() && positions[index].IsPlaced();
}

std::string CrosstalkMeasurement::Label(uint32_t channel) const {
  return channel >= 1 && channel <= channels_.labels.size() ? channels_.labels[channel - 1] : std::string();
}

// ---- Preparing the instruments ----

void CrosstalkMeasurement::PrepareChannels() {
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument)
    if (channels_.instruments[instrument - 1].running) PrepareInstrument(instrument);
}

void CrosstalkMeasurement::PrepareInstrument(uint32_t instrument) {
  const std::pair<uint32_t, uint32_t> block = channels_.Block(instrument);
  const uint32_t lo = block.first, hi = block.second;
  std::vector<uint16_t>& measured = instruments_[instrument - 1].measured;
  measured.clear();

  impedance::QuietInstrumentChannels(instrument, lo, hi);

  // A sample group lists at most 272 channels: placed channels beyond are not measured.
  for (uint32_t index = lo; index < hi && index < cells_.size(); ++index) {
    if (!IsPlaced(index) || measured.size() >= qzMAX_GROUP_CHANS) continue;
    qzSetAinpSamplingPreset(index + 1, kCollectingPreset);
    measured.push_back(uint16_t(index + 1 - lo));
  }
}

// ---- Results ----

void CrosstalkMeasurement::SetResult(CrosstalkCell& cell, uint32_t state, uint32_t crosstalkClass) {
  cell.SetResult(state, crosstalkClass);
  window_.CellResultChanged(cell.Channel());
}

void CrosstalkMeasurement::ClearResults() {
  for (uint32_t index = 0; index < cells_.size(); ++index)
    if (IsPlaced(index)) SetResult(*cells_[index], kNotMeasured, kClassNone);
}

void CrosstalkMeasurement::CalculateChannel(uint32_t index) {
  CrosstalkCell* cell = CellAt(index);
  if (!cell) return;
  SetResult(*cell, kNotMeasured, kClassNone);
  cell->ClearPairs();
  const uint32_t channel = cell->Channel();
  // Lower cells were calculated before in this run: each pair is correlated once.
  for (uint32_t lower = 0; lower < index; ++lower) {
    if (!IsPlaced(lower)) continue;
    const CrosstalkPair* theirs = cells_[lower]->FindPair(channel);
    if (theirs && IsCrosstalk(theirs->Mean()))
      cell->AddPair({int32_t(cells_[lower]->Channel()), theirs->rA, theirs->rB});
  }
  if (!cell->SeriesA().empty() && !cell->SeriesB().empty()) {
    for (uint32_t higher = index + 1; higher < cells_.size(); ++higher) {
      if (!IsPlaced(higher)) continue;
      const CrosstalkCell& other = *cells_[higher];
      if (other.SeriesA().empty() || other.SeriesB().empty()) continue;
      CrosstalkPair pair;
      if (CorrelateCells(*cell, other, pair) && IsCrosstalk(pair.Mean())) cell->AddPair(pair);
    }
  }
  if (cell->Pairs().empty())
    SetResult(*cell, kNoCrosstalk, kClassNone);
  else
    SetResult(*cell, kHasCrosstalk, cell->ClassifyCrosstalk(0));
}

RunCounts CrosstalkMeasurement::Counts(uint32_t tested) const {
  RunCounts counts;
  for (uint32_t index = 0; index < tested && index < cells_.size(); ++index) {
    const CrosstalkCell* cell = cells_[index].get();
    if (!cell || cell->State() == kNotMeasured) continue;
    ++counts.tested;
    if (cell->State() == kHasCrosstalk) {
      ++counts.withCrosstalk;
      counts.channels.push_back(cell->Channel());
    }
  }
  return counts;
}

std::vector<ReportChannel> CrosstalkMeasurement::ReportChannels() const {
  std::vector<ReportChannel> lines;
  for (const auto& cell : cells_) {
    if (!cell || cell->State() == kNotMeasured) continue;
    ReportChannel line{Label(cell->Channel()), {}};
    for (const CrosstalkPair& pair : cell->Pairs())
      line.partners.emplace_back(Label(uint32_t(pair.partner)), cell->ClassifyCrosstalk(uint32_t(pair.partner)));
    lines.push_back(std::move(line));
  }
  return lines;
}

// ---- The packet pump ----

void CrosstalkMeasurement::OnWait(int code) {
  if (code == 2) {
    window_.MainProgramGone();
  } else if (code == 0) {
    reader_.Drain(*this);
  }
}

bool CrosstalkMeasurement::OnDrainBegins(const instlib::client::DrainResult& plan) {
  highestLevel_ = std::max(highestLevel_, plan.level);
  return true;
}

bool CrosstalkMeasurement::OnPacket(const qzPKT_HEADER& packet) {
  HandlePacket(&packet, qzPacketBytes(packet));
  return true;
}

void CrosstalkMeasurement::HandlePacket(const void* packet, std::size_t size) {
  const std::optional<impedance::ReceivedPacket> received = impedance::ReadReceivedPacket(packet, size);
  if (!received) return;
  if (received->header.chid == qzCHID_GROUP) {
    OnGroupPacket(received->header, received->Samples(), received->SampleCount());
  } else if (received->header.chid == qzCHID_CONFIG) {
    OnConfigPacket(received->header, packet, received->size);
  }
}

void CrosstalkMeasurement::OnConfigPacket(const qzPKT_HEADER& header, const void* packet, std::size_t size) {
  switch (header.type) {
    case qzTYPE_HEARTBEAT:
      OnHeartbeat();
      break;
    case qzTYPE_CHANINFO_REPORT:
    case qzTYPE_CHANINFO_LABEL_REPORT:
      OnChannelRecord(header, packet, size);
      break;
    case qzTYPE_CHAN_SELECTION_REPORT:
    case qzTYPE_CHAN_SELECTION:
      window_.ApplySelection(packet, size);
      break;
    case qzTYPE_MAPFILE_REPORT:
    case qzTYPE_MAPFILE:
      if (std::optional<std::string> path = grid::MapPacketName(packet, size)) window_.MapAnnounced(*path);
      break;
    default:
      break;
  }
}

void CrosstalkMeasurement::OnHeartbeat() {
  if (--heartbeatCountdown_ > 0) return;
  heartbeatCountdown_ = kHeartbeatsPerReport;
  window_.ReportLoadLevel(highestLevel_);
  highestLevel_ = 0;
}

void CrosstalkMeasurement::OnChannelRecord(const qzPKT_HEADER& header, const void* packet, std::size_t size) {
  constexpr std::size_t kLabelEnd = offsetof(qzPKT_CHANINFO, label) + sizeof(qzPKT_CHANINFO::label);
  if (size < kLabelEnd) return;
  qzPKT_CHANINFO record;
  std::memcpy(&record, packet, kLabelEnd);
  const uint32_t system = qzGetSystemChan(uint32_t(header.instrument) + 1, record.chan);
  if (system == 0 || !CellAt(system - 1) || system > channels_.labels.size()) return;
  std::string label(record.label, strnlen(record.label, sizeof record.label));
  channels_.labels[system - 1] = label;
  window_.CellLabelChanged(system, label);
}

// ---- Sample groups ----

void CrosstalkMeasurement::OnGroupPacket(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count) {
  if (header.instrument >= grid::kInstruments) return;
  impedance::GroupInstrument& instrument = instruments_[header.instrument];
  if (finished_) {
    instrument.consistency = 0;
    instrument.lastLength = header.dlen;
    return;
  }
  if (CheckGroupStable(header)) DistributeSamples(header, samples, count);
}

bool CrosstalkMeasurement::CheckGroupStable(const qzPKT_HEADER& header) {
  impedance::GroupInstrument& instrument = instruments_[header.instrument];
  if (impedance::CountStablePacket(instrument, header, kSampleGroup)) PrepareCollection();
  return !instrument.measured.empty() && impedance::AllInstrumentsStable(instruments_, channels_);
}

// Every cell that any instrument's list names starts a new record, so a second run with
// a partial map never mixes its samples with the first run's.
void CrosstalkMeasurement::PrepareCollection() {
  groupChannelCount_ = 0;
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument) {
    if (!channels_.instruments[instrument - 1].running) continue;
    uint32_t listed = 0;
    if (qzGetSampleGroupList(instrument, kSampleGroup, &listed, nullptr) == 0) groupChannelCount_ += listed;
    const uint32_t lo = channels_.Block(instrument).first;
    for (uint16_t local : instruments_[instrument - 1].measured)
      if (CrosstalkCell* cell = CellAt(lo + local - 1)) cell->StartRecord();
  }
}

void CrosstalkMeasurement::DistributeSamples(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count) {
  const uint32_t lo = channels_.Block(uint32_t(header.instrument) + 1).first;
  const std::vector<uint16_t>& measured = instruments_[header.instrument].measured;
  const uint32_t repeats = simulator_ ? kSimulatorRepeats : 1;
  // The spare half-word of an odd list, and anything past the list, is dropped.
  const uint32_t used = std::min<uint32_t>(count, uint32_t(measured.size()));
  for (uint32_t k = 0; k < used; ++k) {
    int16_t sample;
    std::memcpy(&sample, samples + k, sizeof sample);
    if (CrosstalkCell* cell = CellAt(lo + measured[k] - 1)) cell->AddSample(sample, repeats);
  }
  if (measured.empty()) return;
  // 32,000 or more: repeats that overshoot must end the collection as well.
  const CrosstalkCell* first = CellAt(lo + measured.front() - 1);
  if (first && first->Samples().size() >= kCollectionSamples) FinishCollection();
}

void CrosstalkMeasurement::FinishCollection() {
  finished_ = true;
  impedance::ResetStability(instruments_);
  for (uint32_t index = 0; index < cells_.size(); ++index)
    if (IsPlaced(index)) cells_[index]->FilterBands();
}

void CrosstalkMeasurement::AbandonCollection() {
  finished_ = true;
  impedance::ResetStability(instruments_);
}

}  // namespace crosstalk
