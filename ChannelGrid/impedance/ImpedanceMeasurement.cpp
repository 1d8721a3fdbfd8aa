/*
 * Sets the instruments up for a measurement, takes their packets from the receive ring and hands
 * the samples to the cells they belong to. OnWait drains the ring through OnPacket into
 * HandlePacket, which separates sample groups from configuration records. Group samples reach the
 * cells only while state_ is kCollecting and the stream has held steady, after BuildSampleMap has
 * tied sample positions to cells. PrepareChannels comes before a collection; afterwards
 * ComputeImpedances works on the pass just measured, and PrepareNextPass then replaces that pass
 * with channels still waiting.
 */
#include "ChannelGrid/impedance/ImpedanceMeasurement.h"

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

namespace impedance {
namespace {

constexpr uint32_t kHeartbeatsPerReport = 100;  // one status report per second
constexpr uint32_t kPreviewSamples = 100;     // previews a cell needs in the switch check
constexpr uint32_t kPreviewValueOffset = 22;  // the preview's word fed to the cell
constexpr uint32_t kNotSampled = 0;           // the preset without continuous sampling

}  // namespace

// The map is sized from the member channels_, since the parameter has been moved from by then;
// this relies on channels_ being declared before sampleMap_. Only front-end channels get a cell,
// the other entries stay null.
ImpedanceMeasurement::ImpedanceMeasurement(grid::GridChannels channels, const MeasurementSetup& setup,
                                           IMeasurementWindow& window)
    : channels_(std::move(channels)),
      setup_(setup),
      window_(window),
      sampleMap_(channels_.total, kNoCell),
      heartbeatCountdown_(kHeartbeatsPerReport) {
  const CellSetup cellSetup{setup.patientCable, setup.special, setup.simulator, setup.showRms,
                            channels_.multiInstrument};
  cells_.resize(channels_.total);
  for (uint32_t index = 0; index < channels_.total; ++index) {
    if (index < channels_.frontEnd.size() && channels_.frontEnd[index]) {
      const uint32_t local = index < channels_.local.size() ? channels_.local[index] : 0;
      cells_[index] = std::make_unique<ImpedanceCell>(*this, index + 1, local, cellSetup);
    }
  }
}

ImpedanceMeasurement::~ImpedanceMeasurement() = default;

// Channel 0 is refused before the subtraction, which would otherwise wrap. Callers must expect
// null for a channel in range too.
ImpedanceCell* ImpedanceMeasurement::Cell(uint32_t channel) {
  return channel >= 1 && channel <= cells_.size() ? cells_[channel - 1].get() : nullptr;
}

const ImpedanceCell* ImpedanceMeasurement::Cell(uint32_t channel) const {
  return channel >= 1 && channel <= cells_.size() ? cells_[channel - 1].get() : nullptr;
}

uint64_t ImpedanceMeasurement::PulseTimeOf(uint32_t channel) const {
  const ImpedanceCell* cell = Cell(channel);
  return cell ? cell->PulseTime() : 0;
}

bool ImpedanceMeasurement::Scaling(uint32_t channel, qzSCALING& scaling) const {
  return qzGetAinpScaling(channel, &scaling) == 0;
}

// ---- Preparing the instruments ----

void ImpedanceMeasurement::PrepareChannels(uint32_t channel) {
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument)
    if (channels_.instruments[instrument - 1].running) PrepareInstrument(instrument, channel);
}

bool ImpedanceMeasurement::CanSample(uint32_t channel) {
  uint32_t caps = 0;
  return qzGetAinpCaps(channel, &caps, nullptr, nullptr) == 0 && (caps & qzAINP_SAMPLING) != 0;
}

// Block gives zero-based indexes lo to hi - 1, so the block's channels are lo + 1 to hi and a
// local number is channel - lo: with lo = 256, channel 300 is local 44. A single channel outside
// the block leaves both lists empty, so this instrument measures nothing.
void ImpedanceMeasurement::PrepareInstrument(uint32_t instrument, uint32_t channel) {
  const auto [lo, hi] = channels_.Block(instrument);
  std::vector<uint16_t>& waiting = waiting_[instrument - 1];
  instruments_[instrument - 1].measured.clear();
  waiting.clear();

  QuietInstrumentChannels(instrument, lo, hi);

  if (channel != 0) {
    uint32_t chanCaps = 0;
    if (channel > lo && channel <= hi && qzGetChanCaps(channel, &chanCaps) == 0 && (chanCaps & qzCHAN_FRONTEND) &&
        CanSample(channel))
      waiting.push_back(uint16_t(channel - lo));
  } else {
    for (uint32_t index = lo; index < hi && index < cells_.size(); ++index)
      if (cells_[index] && CanSample(index + 1)) waiting.push_back(uint16_t(index + 1 - lo));
  }
  TakeNextGroup(instrument);
}

// A sample group lists at most 272 channels: the first of those still waiting go into
// it, the rest wait for a further pass.
void ImpedanceMeasurement::TakeNextGroup(uint32_t instrument) {
  const uint32_t lo = channels_.Block(instrument).first;
  std::vector<uint16_t>& waiting = waiting_[instrument - 1];
  std::vector<uint16_t>& measured = instruments_[instrument - 1].measured;
  // The minimum keeps the iterator inside the list: of 300 waiting channels 272 are taken and 28
  // stay for the next pass. With none waiting, measured becomes empty and the instrument sits out
  // the pass.
  const auto taken = waiting.begin() + std::ptrdiff_t(std::min<std::size_t>(waiting.size(), qzMAX_GROUP_CHANS));
  measured.assign(waiting.begin(), taken);
  waiting.erase(waiting.begin(), taken);
  for (uint16_t local : measured) qzSetAinpSamplingPreset(lo + local, kMeasuringPreset);
}

bool ImpedanceMeasurement::PrepareNextPass() {
  if (std::all_of(waiting_.begin(), waiting_.end(), [](const auto& waiting) { return waiting.empty(); })) return false;
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument) {
    if (!channels_.instruments[instrument - 1].running) continue;
    // The channels of the last pass leave the group before the next ones join it, so
    // that the instrument never has more than a group holds.
    const uint32_t lo = channels_.Block(instrument).first;
    for (uint16_t local : instruments_[instrument - 1].measured) qzSetAinpSamplingPreset(lo + local, kNotSampled);
    TakeNextGroup(instrument);
  }
  // The group lists are changing, so the steadiness reached in the last pass no longer counts and
  // the sample map has to be built again before samples are handed out.
  ResetStability(instruments_);
  return true;
}

std::vector<uint32_t> ImpedanceMeasurement::PassChannels() const {
  std::vector<uint32_t> pass;
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument) {
    if (!channels_.instruments[instrument - 1].running) continue;
    const uint32_t lo = channels_.Block(instrument).first;
    for (uint16_t local : instruments_[instrument - 1].measured) pass.push_back(lo + local);
  }
  return pass;
}

// A channel without a cell leaves z at 0 and so counts as not measured; a pass without channels
// counts as measured.
bool ImpedanceMeasurement::PassMeasured() const {
  for (uint32_t channel : PassChannels()) {
    double z = 0.0;
    if (const ImpedanceCell* cell = Cell(channel)) cell->GetValues(nullptr, &z);
    if (z <= 0.0) return false;
  }
  return true;
}

// ---- Results ----

double ImpedanceMeasurement::MeasureChannelRms(uint32_t channel) {
  ImpedanceCell* cell = Cell(channel);
  if (!cell) return 0.0;
  const double rms = cell->ComputeRms(kImpedanceFilter, scratch_);
  // SetReferenceRms only stores the value, so impedances computed earlier keep their old reference
  // until ComputeImpedances runs again. A reference channel without a cell has returned above, and
  // the cells keep the reference they had.
  if (channel == referenceChannel_) {
    measuredReferenceRms_ = rms;
    for (auto& each : cells_)
      if (each) each->SetReferenceRms(rms);
  }
  return rms;
}

void ImpedanceMeasurement::ComputeImpedances() {
  for (uint32_t channel : PassChannels())
    if (ImpedanceCell* cell = Cell(channel)) cell->ComputeImpedance(kImpedanceFilter, scratch_);
}

void ImpedanceMeasurement::SetConstants(const Calibration& calibration) {
  for (auto& cell : cells_)
    if (cell) cell->SetConstants(calibration);
}

void ImpedanceMeasurement::OnCollectionDone(uint32_t channel) {
  if (ImpedanceCell* cell = Cell(channel)) cell->OnCollectionDone();
}

void ImpedanceMeasurement::OnRearmTimer(uint32_t channel) {
  if (ImpedanceCell* cell = Cell(channel)) cell->OnRearmTimer();
}

// ---- The packet pump ----

void ImpedanceMeasurement::OnWait(int code) {
  if (code == 2) {
    window_.MainProgramGone();
  } else if (code == 0) {
    reader_.Drain(*this);
  }
}

bool ImpedanceMeasurement::OnDrainBegins(const instlib::client::DrainResult& plan) {
  // The maximum is kept over all drains until OnHeartbeat reports it and sets it back to 0, so a
  // short peak between two reports still shows.
  highestLevel_ = std::max(highestLevel_, plan.level);
  return true;
}

bool ImpedanceMeasurement::OnPacket(const qzPKT_HEADER& packet) {
  HandlePacket(&packet, qzPacketBytes(packet));
  return true;
}

// A packet that ReadReceivedPacket rejects is dropped here. The handlers get the size it
// established, not the caller's, and a channel id below qzCHID_CONFIG that is not the sample
// group's is ignored.
void ImpedanceMeasurement::HandlePacket(const void* packet, std::size_t size) {
  const std::optional<ReceivedPacket> received = ReadReceivedPacket(packet, size);
  if (!received) return;
  if (received->header.chid == qzCHID_GROUP) {
    OnGroupPacket(received->header, received->Samples(), received->SampleCount());
  } else if (received->header.chid >= qzCHID_CONFIG) {
    OnConfigPacket(received->header, packet, received->size);
  }
}

void ImpedanceMeasurement::OnConfigPacket(const qzPKT_HEADER& header, const void* packet, std::size_t size) {
  // Ids above qzCHID_CONFIG carry a channel number as their distance from it; of these only
  // previews are used.
  if (header.chid != qzCHID_CONFIG) {
    if (header.type == qzTYPE_PREVIEW_REPORT) OnPreview(header, packet, size);
    return;
  }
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

void ImpedanceMeasurement::OnHeartbeat() {
  if (--heartbeatCountdown_ > 0) return;
  heartbeatCountdown_ = kHeartbeatsPerReport;
  window_.ReportLoadLevel(highestLevel_);
  highestLevel_ = 0;
  // Previews come for a second after each request: the switch check asks again.
  if (SpecialHeadstage() && state_ == kHeadstageSwitchCheck) qzRequestPreview(0, qzTYPE_PREVIEW_REQUEST);
}

// The cell the sample map holds at the record's system channel takes its label; before
// a map exists no cell changes.
void ImpedanceMeasurement::OnChannelRecord(const qzPKT_HEADER& header, const void* packet, std::size_t size) {
  // Only the bytes up to the end of the label are required and copied. The fields behind it stay
  // uninitialised in record and must not be read.
  constexpr std::size_t kLabelEnd = offsetof(qzPKT_CHANINFO, label) + sizeof(qzPKT_CHANINFO::label);
  if (size < kLabelEnd) return;
  qzPKT_CHANINFO record;
  std::memcpy(&record, packet, kLabelEnd);
  // The header counts instruments from 0, qzGetSystemChan from 1. The system channel is 1-based as
  // well, hence the check for 0 before it indexes the map.
  const uint32_t system = qzGetSystemChan(uint32_t(header.instrument) + 1, record.chan);
  if (system == 0 || system > sampleMap_.size() || sampleMap_[system - 1] == kNoCell) return;
  window_.CellLabelChanged(uint32_t(sampleMap_[system - 1]) + 1, std::string(record.label, strnlen(record.label, sizeof record.label)));
}

void ImpedanceMeasurement::OnPreview(const qzPKT_HEADER& header, const void* packet, std::size_t size) {
  // The value is two bytes at offset 22, so a packet shorter than 24 bytes is ignored.
  if (!SpecialHeadstage() || size < kPreviewValueOffset + sizeof(int16_t)) return;
  const uint32_t channel = header.chid - qzCHID_CONFIG;
  ImpedanceCell* cell = Cell(channel);
  if (!cell) return;
  int16_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(packet) + kPreviewValueOffset, sizeof value);
  cell->AddSample(value, header.time);
  if (cell->Samples().size() >= kPreviewSamples && ++previewCount_ >= channels_.total) state_ = kIdle;
}

// ---- Sample groups ----

void ImpedanceMeasurement::OnGroupPacket(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count) {
  if (header.instrument >= grid::kInstruments) return;
  if (setup_.special) {
    // Only the patient-cable switch check collects in this mode: the reference channel.
    if (state_ == kCollecting && CheckReferenceStable(header)) CollectReference(header, samples, count);
    return;
  }
  GroupInstrument& instrument = instruments_[header.instrument];
  // Outside a collection each packet sets its instrument's count to zero, so a new collection must
  // see the stream hold steady afresh before it takes samples.
  if (state_ != kCollecting) {
    instrument.consistency = 0;
    instrument.lastLength = header.dlen;
    return;
  }
  if (CheckGroupStable(header)) DistributeSamples(header, samples, count);
}

bool ImpedanceMeasurement::CheckGroupStable(const qzPKT_HEADER& header) {
  GroupInstrument& instrument = instruments_[header.instrument];
  // The map and the emptied cells are prepared when an instrument's count is reached, but samples
  // pass only once all instruments are stable. PrepareCollection clears the mapped cells of every
  // instrument, so feeding earlier could lose samples when another one settles.
  if (CountStablePacket(instrument, header, kSampleGroup)) {
    BuildSampleMap();
    PrepareCollection();
  }
  return !instrument.measured.empty() && AllInstrumentsStable(instruments_, channels_);
}

// Positions are numbered across the running instruments, each a block as long as its
// channel count; within a block they follow the instrument's group list.
void ImpedanceMeasurement::BuildSampleMap() {
  std::fill(sampleMap_.begin(), sampleMap_.end(), kNoCell);
  mappedCount_ = 0;
  for (uint32_t instrument = 1; instrument <= grid::kInstruments; ++instrument) {
    if (!channels_.instruments[instrument - 1].running) continue;
    const uint32_t lo = channels_.Block(instrument).first;
    uint16_t list[qzMAX_GROUP_CHANS];
    uint32_t listed = 0;
    // An instrument whose list cannot be read keeps kNoCell throughout its block, and its samples
    // go nowhere.
    if (qzGetSampleGroupList(instrument, kSampleGroup, &listed, list) != 0) continue;
    for (uint32_t k = 0; k < listed && lo + k < sampleMap_.size(); ++k) {
      // With lo = 256 and a list of 5 and 9, entries 256 and 257 become 260 and 264, the cells of
      // channels 261 and 265. A listed 0 is refused separately: it would name the last cell of the
      // block before, or wrap when lo is 0.
      const uint32_t cellIndex = lo + list[k] - 1;
      if (list[k] >= 1 && cellIndex < sampleMap_.size()) sampleMap_[lo + k] = uint16_t(cellIndex);
    }
    mappedCount_ += listed;
  }
}

// The map's entries can index cells_ unchecked because both vectors have channels_.total elements.
// Reserving the full collection here spares the cells reallocations while packets arrive.
void ImpedanceMeasurement::PrepareCollection() {
  for (uint16_t cellIndex : sampleMap_) {
    if (cellIndex == kNoCell || !cells_[cellIndex]) continue;
    cells_[cellIndex]->ClearSamples();
    cells_[cellIndex]->ReserveSamples(kCollectionSamples);
  }
}

void ImpedanceMeasurement::FeedCell(uint16_t cellIndex, int16_t sample, uint64_t time) {
  if (cellIndex == kNoCell || cellIndex >= cells_.size() || !cells_[cellIndex]) return;
  // A packet brings one sample per position, so with 200 repeats a cell that keeps them all holds
  // 32,000 after 160 packets.
  cells_[cellIndex]->AddSamples(sample, time, setup_.simulator ? kSimulatorRepeats : 1);
}

void ImpedanceMeasurement::DistributeSamples(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count) {
  const uint32_t lo = channels_.Block(uint32_t(header.instrument) + 1).first;
  for (uint32_t k = 0; k < count && lo + k < sampleMap_.size(); ++k) {
    int16_t sample;
    std::memcpy(&sample, samples + k, sizeof sample);
    FeedCell(sampleMap_[lo + k], sample, header.time);
  }
  const std::vector<uint16_t>& measured = instruments_[header.instrument].measured;
  // The end is tested after the whole packet is handed out, so the first measured channel being
  // full does not cost the later positions their last sample.
  if (!measured.empty()) EndCollectionWhenFull(Cell(lo + measured.front()));
}

// The collection ends once the cell holds 32,000 samples (or more: a cell that already
// held samples, or repeats that overshoot, must end it as well).
void ImpedanceMeasurement::EndCollectionWhenFull(const ImpedanceCell* cell) {
  if (!cell || cell->Samples().size() < kCollectionSamples) return;
  state_ = kIdle;
  ResetStability(instruments_);
}

// The count rises while the reference channel has its preset and falls to zero otherwise. The
// packet that reaches kStablePackets prepares map and cells, and the next is the first collected.
// The count stops at its maximum, since wrapping round would reach kStablePackets again and empty
// the cells.
bool ImpedanceMeasurement::CheckReferenceStable(const qzPKT_HEADER& header) {
  GroupInstrument& instrument = instruments_[header.instrument];
  // Only read: this runs for every packet of the group, and the reference's own request
  // for its preset may not be answered yet.
  if (qzFindAinpSamplingPreset(referenceChannel_) != kReferencePreset) {
    instrument.consistency = 0;
  } else if (instrument.consistency < UINT32_MAX) {
    ++instrument.consistency;
  }
  if (instrument.consistency == kStablePackets) {
    BuildSampleMap();
    PrepareCollection();
  }
  return instrument.consistency > kStablePackets;
}

// Every position of processor 1's group list that names the reference channel feeds its
// sample (positions come from the list, so they are bounded by the packet's samples).
void ImpedanceMeasurement::CollectReference(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count) {
  if (header.type != kSampleGroup) return;
  uint16_t list[qzMAX_GROUP_CHANS];
  uint32_t listed = 0;
  if (qzGetSampleGroupList(1, kSampleGroup, &listed, list) != 0) return;
  // Stays -1 when the list does not name the reference channel; otherwise the last matching
  // position picks the cell whose fill level ends the collection.
  int64_t last = -1;
  for (uint32_t k = 0; k < listed && k < count; ++k) {
    if (list[k] != referenceChannel_) continue;
    int16_t sample;
    std::memcpy(&sample, samples + k, sizeof sample);
    if (k < sampleMap_.size()) FeedCell(sampleMap_[k], sample, header.time);
    last = k;
  }
  if (last >= 0 && uint64_t(last) < sampleMap_.size() && sampleMap_[last] != kNoCell)
    EndCollectionWhenFull(cells_[sampleMap_[last]].get());
}

}  // namespace impedance
