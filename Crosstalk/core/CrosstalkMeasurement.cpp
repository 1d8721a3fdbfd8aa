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

CrosstalkMeasurement::CrosstalkMeasurement(grid::GridChannels channels, bool simulator, ICrosstalkWindow& window,
                                           uint32_t groupChannels)
    : channels_(std::move(channels)),
      simulator_(simulator),
      window_(window),
      groupChannels_(groupChannels),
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
  std::vector<uint32_t> placed;
  for (uint32_t index = 0; index < placed_.size(); ++index) {
    placed_[index] = index < positions.size() && positions[index].IsPlaced();
    if (IsPlaced(index)) placed.push_back(index);
  }
  plan_ = PassPlan::AllAtOnce(placed);
  collectingPass_ = collectedPass_ = 0;
}

std::string CrosstalkMeasurement::Label(uint32_t channel) const {
  return channel >= 1 && channel <= channels_.labels.size() ? channels_.labels[channel - 1] : std::string();
}

// ---- Preparing the instruments ----

void CrosstalkMeasurement::PrepareChannels() {
  std::vector<std::vector<uint32_t>> perInstrument;
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument) {
    instruments_[instrument - 1].measured.clear();
    if (channels_.instruments[instrument - 1].running) perInstrument.push_back(QuietAndListInstrument(instrument));
  }
  plan_ = PassPlan(perInstrument, groupChannels_);
  runBreaks_ = 0;
  SetUpPass(0);
  collectedPass_ = 0;
}

bool CrosstalkMeasurement::CanSample(uint32_t channel) {
  uint32_t caps = 0;
  return qzGetAinpCaps(channel, &caps, nullptr, nullptr) == 0 && (caps & qzAINP_SAMPLING) != 0;
}

// The instrument's channels go quiet; its placed channels that can be sampled are the
// ones to measure.
std::vector<uint32_t> CrosstalkMeasurement::QuietAndListInstrument(uint32_t instrument) {
  const auto [lo, hi] = channels_.Block(instrument);
  impedance::QuietInstrumentChannels(instrument, lo, hi);
  std::vector<uint32_t> listed;
  for (uint32_t index = lo; index < hi && index < cells_.size(); ++index)
    if (IsPlaced(index) && CanSample(index + 1)) listed.push_back(index);
  return listed;
}

void CrosstalkMeasurement::SetUpPass(uint32_t pass) {
  const bool first = pass == 0;
  if (!first)
    for (uint32_t index : plan_.Channels(pass - 1))
      if (!plan_.Holds(pass, index)) qzSetAinpSamplingPreset(index + 1, kNotSampledPreset);
  const std::vector<uint32_t> joining = plan_.Channels(pass);
  for (uint32_t index : joining)
    if (first || !plan_.Holds(pass - 1, index)) qzSetAinpSamplingPreset(index + 1, kCollectingPreset);
  collectingPass_ = pass;
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument) {
    std::vector<uint16_t>& measured = instruments_[instrument - 1].measured;
    measured.clear();
    if (!channels_.instruments[instrument - 1].running) continue;
    const auto [lo, hi] = channels_.Block(instrument);
    for (uint32_t index : joining)
      if (index >= lo && index < hi) measured.push_back(uint16_t(index + 1 - lo));
  }
  impedance::ResetStability(instruments_);
  // Packets read from here on may still have been sampled before the instruments took
  // the settings just asked for: they count only after the instruments' reports.
  impedance::AwaitGroupReports(instruments_);
  passBreaks_ = 0;
  for (auto& last : simulatedLast_) last.clear();
}

bool CrosstalkMeasurement::PrepareNextPass() {
  if (collectingPass_ + 1 >= plan_.PassCount()) return false;
  SetUpPass(collectingPass_ + 1);
  return true;
}

// ---- Results ----

void CrosstalkMeasurement::SetResult(CrosstalkCell& cell, uint32_t state, uint32_t crosstalkClass) {
  cell.SetResult(state, crosstalkClass);
  window_.CellResultChanged(cell.Channel());
}

void CrosstalkMeasurement::ClearResults() {
  for (uint32_t index = 0; index < cells_.size(); ++index) {
    if (!IsPlaced(index)) continue;
    SetResult(*cells_[index], kNotMeasured, kClassNone);
    cells_[index]->ClearPairs();
  }
}

void CrosstalkMeasurement::CalculateChannel(uint32_t index) {
  CrosstalkCell* cell = CellAt(index);
  const uint32_t pass = collectedPass_;
  if (!cell || !plan_.Holds(pass, index)) return;
  if (plan_.IsFirstPassOf(pass, index)) {
    SetResult(*cell, kNotMeasured, kClassNone);
    cell->ClearPairs();
  }
  if (!cell->SeriesA().empty() && !cell->SeriesB().empty()) {
    std::vector<const CrosstalkCell*> partners;
    for (uint32_t higher = index + 1; higher < cells_.size(); ++higher) {
      if (!cells_[higher] || !plan_.Correlates(pass, index, higher)) continue;
      const CrosstalkCell& other = *cells_[higher];
      if (!other.SeriesA().empty() && !other.SeriesB().empty()) partners.push_back(&other);
    }
    for (const CrosstalkPair& pair : CorrelateCells(*cell, partners))
      if (IsCrosstalk(pair.Mean())) cell->AddPair(pair);
  }
  if (plan_.IsLastPassOf(pass, index)) ConcludeChannel(*cell, index);
}

// Every pair of the cell is known now: the lower cells computed theirs with it before
// (each pair is correlated once), its own hold the higher partners. Partners in
// ascending order, the lower ones with the values their cells computed.
void CrosstalkMeasurement::ConcludeChannel(CrosstalkCell& cell, uint32_t index) {
  std::vector<CrosstalkPair> pairs;
  for (uint32_t lower = 0; lower < index; ++lower) {
    if (!IsPlaced(lower)) continue;
    const CrosstalkPair* theirs = cells_[lower]->FindPair(cell.Channel());
    if (theirs && IsCrosstalk(theirs->Mean()))
      pairs.push_back({int32_t(cells_[lower]->Channel()), theirs->rA, theirs->rB});
  }
  std::vector<CrosstalkPair> higher = cell.Pairs();
  std::stable_sort(higher.begin(), higher.end(),
                   [](const CrosstalkPair& a, const CrosstalkPair& b) { return a.partner < b.partner; });
  pairs.insert(pairs.end(), higher.begin(), higher.end());
  cell.SetPairs(std::move(pairs));
  if (cell.Pairs().empty())
    SetResult(cell, kNoCrosstalk, kClassNone);
  else
    SetResult(cell, kHasCrosstalk, cell.ClassifyCrosstalk(0));
}

RunCounts CrosstalkMeasurement::Counts(uint32_t tested) const {
  RunCounts counts;
  counts.notWhole = runBreaks_;
  for (uint32_t index = 0; index < tested && index < cells_.size(); ++index) {
    const CrosstalkCell* cell = cells_[index].get();
    if (!cell) continue;
    if (cell->State() == kNotMeasured) {
      if (IsPlaced(index)) counts.notMeasured.push_back(cell->Channel());
      continue;
    }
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
  for (uint32_t index = 0; index < cells_.size(); ++index) {
    const CrosstalkCell* cell = cells_[index].get();
    if (!cell) continue;
    if (cell->State() == kNotMeasured) {
      if (IsPlaced(index)) lines.push_back(ReportChannel{Label(cell->Channel()), {}, false});
      continue;
    }
    ReportChannel line{Label(cell->Channel()), {}, true};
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
  // The reader skipped packets it could not keep up with: a record being stored lost
  // samples, and every record starts again.
  if (plan.resynced && !finished_) {
    for (const impedance::GroupInstrument& instrument : instruments_)
      if (impedance::IsStoring(instrument)) passBreaks_ |= impedance::kSamplesLost;
    impedance::ResetStability(instruments_);
  }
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
    case qzTYPE_GROUPINFO_REPORT:
      OnGroupReport(header, packet, size);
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
  const bool group5 = header.type == kSampleGroup;
  const bool tickBegins = !simulator_ || !group5 || SimulatedSamplesChanged(header.instrument, samples, count);
  if (finished_) {
    instrument.consistency = 0;
    instrument.lastLength = header.dlen;
    return;
  }
  if (group5) BreakRecordWhereNotWhole(header);
  if (CheckGroupStable(header, tickBegins)) DistributeSamples(header, samples, count);
}

// A record holds only packets that follow each other sample by sample: where one does
// not, the count of stable packets starts again with it, and the next record is taken
// whole.
void CrosstalkMeasurement::BreakRecordWhereNotWhole(const qzPKT_HEADER& header) {
  impedance::GroupInstrument& instrument = instruments_[header.instrument];
  const impedance::RecordBreak why = impedance::FollowRecord(instrument, header.time);
  if (impedance::IsStoring(instrument)) passBreaks_ |= why;
  if (why != impedance::kRecordWhole) {
    instrument.consistency = 0;
    instrument.lastLength = header.dlen;
  }
}

bool CrosstalkMeasurement::SimulatedSamplesChanged(uint32_t instrument, const int16_t* samples, uint32_t count) {
  std::vector<int16_t>& last = simulatedLast_[instrument];
  const uint32_t used = std::min<uint32_t>(count, uint32_t(instruments_[instrument].measured.size()));
  const std::size_t bytes = used * sizeof(int16_t);
  const bool changed = !last.empty() && (last.size() != used || std::memcmp(last.data(), samples, bytes) != 0);
  last.resize(used);
  if (bytes > 0) std::memcpy(last.data(), samples, bytes);
  return changed;
}

// The instruments report their groups after every change of a channel's sampling: the
// report in the stream tells from which packet on the group carries the channels asked
// for. A group that stops carrying them while a record is stored breaks the record.
void CrosstalkMeasurement::OnGroupReport(const qzPKT_HEADER& header, const void* packet, std::size_t size) {
  if (header.instrument >= grid::kInstruments) return;
  const bool storing = impedance::IsStoring(instruments_[header.instrument]);
  if (impedance::NoteGroupReport(instruments_, header, packet, size, kSampleGroup) && storing && !finished_)
    passBreaks_ |= impedance::kSamplesLate;
}

// The simulated instrument sends one set of samples per 10 ms tick, the same in each of
// the tick's 300 packets, and changes every channel at the same moment. A record that
// held that moment would find every pair correlated by it alone; so with the simulator a
// record begins with a tick's first packet (the count waits at nine until one comes),
// and its 160 packets stay within the tick, wherever the program's reading of the ring
// stands (an idle machine reads each tick as it comes and begins there anyway).
bool CrosstalkMeasurement::CheckGroupStable(const qzPKT_HEADER& header, bool tickBegins) {
  impedance::GroupInstrument& instrument = instruments_[header.instrument];
  if (impedance::CountStablePacket(instrument, header, kSampleGroup)) {
    if (!tickBegins) {
      --instrument.consistency;
      return false;
    }
    PrepareCollection();
  }
  return !instrument.measured.empty() && impedance::AllInstrumentsStable(instruments_, channels_);
}

// Every cell that any instrument's list names starts a new record, so a second run with
// a partial map never mixes its samples with the first run's.
void CrosstalkMeasurement::PrepareCollection() {
  // Between passes only the pass's own cells keep a record, so a run of any size holds
  // no more records than one sample group gives.
  if (plan_.PassCount() > 1)
    for (uint32_t index = 0; index < cells_.size(); ++index)
      if (cells_[index] && !plan_.Holds(collectingPass_, index)) cells_[index]->ReleaseRecord();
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
  collectedPass_ = collectingPass_;
  for (uint32_t index : plan_.Channels(collectedPass_))
    if (CrosstalkCell* cell = CellAt(index)) cell->FilterBands();
}

void CrosstalkMeasurement::AbandonCollection() {
  if (!finished_) runBreaks_ |= passBreaks_;
  finished_ = true;
  impedance::ResetStability(instruments_);
}

}  // namespace crosstalk
