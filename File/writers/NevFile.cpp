/*
 * Builds the event files of a recording set: a header block for each running instrument, then
 * packets of one fixed size. A write method starts a packet with BeginPacket, appends its fields
 * and hands it to FinishPacket, and since all packets share one buffer, one must be finished
 * before the next is begun. Finished packets wait in a map sorted by time until the instrument's
 * clock moves far enough on, and then Append sends them to the event file and a spike's features
 * to the side file. Packets stamped by the recorder itself can wait separately until the stream
 * shows where it continues. The continuous files belong to the base class and are opened, flushed
 * and closed along with these.
 */
#include "File/writers/NevFile.h"

#include <algorithm>
#include <cstdio>

#include "File/writers/DigitalScaling.h"
#include "File/writers/FieldWriter.h"
#include "File/writers/FileNaming.h"

namespace filewriters {

namespace {

constexpr uint32_t kBasicHeaderBytes = 336;
constexpr uint32_t kExtendedHeaderBytes = 32;
constexpr size_t kHeaderBytesOffset = 12;
constexpr size_t kExtendedCountOffset = 332;
constexpr unsigned kTrackObjects = 20;
constexpr uint32_t kSpikeDetection = 0x1;
constexpr uint32_t kDigitalCaptureOptions = 0x1000 | 0x2000;
constexpr uint8_t kSerialReason = 129;
constexpr uint16_t kCommentId = 0xFFFF;
constexpr uint16_t kVideoSyncId = 0xFFFE;
constexpr uint16_t kTrackingId = 0xFFFD;
constexpr uint16_t kButtonId = 0xFFFC;
constexpr uint16_t kLogId = 0xFFFB;
constexpr uint16_t kRecordingStateId = 0xFFF9;
constexpr size_t kTrackingCoordinates = 128;
constexpr uint64_t kReorderMs = 20;  // two ticks of the instrument

// Clamps instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
uint16_t Saturate16(int64_t v) {
  return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Lowest byte first: 336 is stored as 50 01 00 00 in hexadecimal. The four bytes must already
// exist.
void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) {
  for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<uint8_t>(v >> (8 * b));
}

// Turns the 0-based instrument into a 1-based processor number. Values 0 to 2 become 1 to 3, and
// anything higher falls back to 1.
unsigned ProcessorOf(const ChannelView& view) { return view.instrument >= 3 ? 1 : view.instrument + 1u; }

}  // namespace

// The reorder window is in the unit of the packet times: 20,000,000 nanoseconds with the
// multi-instrument flag, otherwise clock ticks, 600 of them at 30000 Hz.
CNevFile::CNevFile(FileVersion version, const RecorderState& recorder, const InstrumentConfig& config)
    : NsxWriter(version, recorder, config),
      pcaEnabled_(config.PcaEnabled()),
      reorderWindow_(multi_ ? kReorderMs * 1000000 : config.SysFreq().value_or(30000) * kReorderMs / 1000) {
  // Event and side files add to one shared counter, which gives the byte total of the set.
  for (auto& f : nev_) f.SetByteCounter(&bytesAccepted_);
  for (auto& f : pca_) f.SetByteCounter(&bytesAccepted_);
}

CNevFile::~CNevFile() {
  // This has to come before CloseAll, which closes the continuous files as well.
  if (version_ != FileVersion::V21) EndAllDataPackets();
  CloseAll();
}

void CNevFile::Reset(const std::string& basePath) {
  // Closing writes out held packets, which still count for the old set, so the counter is zeroed
  // only afterwards. An error found while closing stays set.
  CloseAll();
  bytesAccepted_ = 0;
  paused_ = false;
  fileName_ = basePath;
}

bool CNevFile::Open(const std::string& basePath) {
  Reset(basePath);
  bool ok = OpenEventFiles(basePath + ".nev");
  if (ok && pcaEnabled_) ok = OpenPcaFiles(basePath + ".pca");
  if (ok) ok = OpenGroupFiles(basePath);
  // Creating a file can succeed while writing its headers fails, so the streams are checked once
  // more before the set counts as open.
  if (ok) ok = !AnyRunningStreamFailed();
  if (!ok) {
    CloseAll();
    return false;
  }
  if (version_ != FileVersion::V21) SetWriteState(2);
  return true;
}

bool CNevFile::OpenEventFiles(const std::string& path, std::vector<std::string>* created) {
  // With neither spikes nor events recorded there is nothing to create, and that counts as
  // success.
  if (!recorder_.recordSpikes && !recorder_.recordEvents) return true;
  // Time stamp, packet id and two single bytes: 8 + 2 + 2 bytes in 3.0, 4 + 2 + 2 in the older
  // versions.
  const uint32_t extra = Is30() ? 12 : 8;
  // Events alone get 28 bytes of data, so 40 bytes a packet in 3.0 and 36 before. Once spikes are
  // recorded the waveform sets the size: 48 samples of two bytes give 108 or 104. Headers writes
  // this value, so it must be fixed before the loop.
  packetBytes_ = recorder_.recordEvents && !recorder_.recordSpikes ? 28 + extra
                                                                     : 2 * spikeLength_ + extra;
  for (unsigned i = 1; i <= kInstruments; ++i) {
    if (!config_.InstrumentRunning(i)) continue;
    DataFile& file = nev_[i - 1];
    if (!file.Create(PerInstrumentPath(path, i, config_))) return false;
    if (created) created->push_back(file.Path());
    std::vector<uint8_t> headers = Headers(i);
    file.SetRecords(0, headers.size(), packetBytes_);
    file.Append(headers.data(), headers.size());
    // The headers go out at once: the file is readable from its creation on.
    file.Flush();
  }
  return true;
}

bool CNevFile::OpenPcaFiles(const std::string& path) {
  if (!recorder_.recordSpikes && !recorder_.recordEvents) return true;
  // Each instrument's side file carries its prefix like the other files of the set.
  for (unsigned i = 1; i <= kInstruments; ++i) {
    if (!config_.InstrumentRunning(i)) continue;
    if (!pca_[i - 1].Create(PerInstrumentPath(path, i, config_))) return false;
    // The side file has no header; it consists of feature records from its first byte.
    pca_[i - 1].SetRecords(0, 0, kFeatureBytes);
  }
  return true;
}

// Composes the headers in memory: 336 basic bytes, then blocks of 32 bytes each. The total size
// and the block count are known only at the end, so zeros hold their places until then. Each block
// written below must come to exactly 32 bytes, or the count and every later block would be off.
std::vector<uint8_t> CNevFile::Headers(unsigned instrument) {
  const uint32_t clock = config_.SysFreq().value_or(30000);
  char text[64];
  std::snprintf(text, sizeof text, "File Dialog v%d.%d.%d", 7, 7, 0);
  std::string application = text;
  if (config_.InstanceNumber() != 0) {
    std::snprintf(text, sizeof text, " Inst %u", config_.InstanceNumber());
    application += text;
  }

  std::vector<uint8_t> out;
  FieldWriter w(out);
  w.Tag(Is30() ? "QVEVENTS" : "NEURALEV");
  w.U8(Is30() ? 3 : 2);
  w.U8(version_ == FileVersion::V21 ? 1 : version_ == FileVersion::V22 ? 2 : version_ == FileVersion::V23 ? 3 : 0);
  w.U16(1).U32(0).U32(packetBytes_);
  // The first value is the resolution of the time stamps, nanoseconds with the multi-instrument
  // flag and clock ticks otherwise. The second is the sample clock in both cases.
  w.U32(multi_ ? 1000000000u : clock).U32(clock);
  for (uint16_t field : SystemTimeUtc(config_.Now())) w.U16(field);
  w.Text(application, 32, 32);
  w.Text(recorder_.description, 256, 256);
  w.U32(0);

  const bool v22 = version_ != FileVersion::V21;
  for (unsigned c = 1; c <= config_.ChannelTotal(); ++c) {
    auto view = config_.Channel(c);
    // A channel that cannot be read or belongs to another instrument is passed over, so channel
    // numbers in the headers may have gaps.
    if (!view || !SpikeChannelOf(c, instrument, *view)) continue;
    WriteWaveformHeader(w, c, *view);
    if (!v22) continue;
    WriteLabelHeader(w, c, *view);
    WriteFilterHeader(w, c, *view);
  }
  if (v22) {
    // Each input header carries that input's own label.
    auto inputLabel = [&](unsigned chan, uint8_t mode) {
      auto view = config_.Channel(chan);
      if (!view || ProcessorOf(*view) != instrument) return;
      // A digital input needs one of the two capture bits to be listed, while for a serial input
      // any option bit is enough.
      bool capture = mode == 1 ? (view->dinpOptions & kDigitalCaptureOptions) != 0
                               : view->dinpOptions != 0;
      if (!capture) return;
      w.Tag("DIGLABEL").Label(FixedText(view->label.data(), 16), 16).U8(mode).Zeros(7);
    };
    for (unsigned d : config_.DigitalInputs()) inputLabel(d, 1);
    for (unsigned s : config_.SerialInputs()) inputLabel(s, 0);
  }
  if (HasEventPackets()) {
    if (auto video = config_.Video()) {
      w.Tag("VIDEOSYN").U16(1).Label(FixedText(video->name.data(), 16), 16);
      w.F32(video->framesPerSecond).U16(0);
    }
    for (unsigned id = 1; id <= kTrackObjects; ++id) {
      // Track ids may have gaps, so a missing one does not end the search.
      auto track = config_.Track(id);
      if (!track) continue;
      w.Tag("TRACKOBJ").U16(track->type).U16(static_cast<uint16_t>(id)).U16(track->points);
      w.Label(FixedText(track->name.data(), 16), 16).U16(0);
    }
  }
  // Ten blocks after the basic header make 656 bytes, and (656 - 336) / 32 gives 10.
  const uint32_t extended = static_cast<uint32_t>((out.size() - kBasicHeaderBytes) / kExtendedHeaderBytes);
  PatchU32(out, kHeaderBytesOffset, static_cast<uint32_t>(out.size()));
  PatchU32(out, kExtendedCountOffset, extended);
  return out;
}

bool CNevFile::SpikeChannelOf(unsigned /*chan*/, unsigned instrument, const ChannelView& view) const {
  if ((view.spikeCaps & kSpikeDetection) == 0) return false;
  // The two tests differ only for instrument values of 3 and above: 2.3 files leave such channels
  // out, the other versions list them with the first instrument.
  if (version_ == FileVersion::V23) return view.instrument == instrument - 1;
  return ProcessorOf(view) == instrument;
}

// Nanovolts per digital unit, taken from the user scaling. With anamax 8191, anagain 1 and digmax
// 32764 in microvolts, 8191 * 1000 / 32764 gives 250. Multiplying before the division by digmax
// matters, because 8191 / 32764 alone would be 0 in integers. A zero gain or digmax, and a unit
// that is not recognised, give 1000.
uint16_t CNevFile::DigitisationFactor(const ChannelView& view) const {
  const Scaling& s = view.user;
  std::string_view unit = FixedText(s.unit.data(), s.unit.size());
  // The micro sign is accepted as a plain u, as the single Latin-1 byte and as the two UTF-8
  // bytes.
  if (StartsWith(unit, "uV") || StartsWith(unit, "\xB5V") || StartsWith(unit, "\xC2\xB5V")) {
    if (s.anagain == 0 || s.digmax == 0) return 1000;
    return Saturate16(static_cast<int64_t>(s.anamax) / s.anagain * 1000 / s.digmax);
  }
  if (StartsWith(unit, "mV")) {
    // Nanovolts per unit of a millivolt scaling rarely fit 16 bits: saturated, never wrapped.
    constexpr int64_t kNanoPerMilli = 1000000;
    return Saturate16(ScaleDigitalToAnalog(s, kNanoPerMilli));
  }
  return 1000;
}

void CNevFile::WriteWaveformHeader(FieldWriter& w, unsigned chan, const ChannelView& view) {
  const int16_t level = static_cast<int16_t>(view.thresholdLevel);
  uint8_t units = 0;
  if (view.hasHoops)
    for (uint16_t valid : view.firstHoopValid) units += valid != 0 ? 1 : 0;
  w.Tag("NEUEVWAV").U16(static_cast<uint16_t>(chan));
  w.U8(static_cast<uint8_t>(view.bank)).U8(static_cast<uint8_t>(view.term));
  w.U16(DigitisationFactor(view)).U16(0);
  // One signed level fills two fields, and its sign decides which: -65 is written as 0 and -65, 65
  // as 65 and 0.
  w.I16(level > 0 ? level : 0).I16(level < 0 ? level : 0);
  w.U8(units).U8(2);
  // Both branches write 10 bytes after the first 22, which keeps the block at 32.
  if (HasEventPackets())
    w.U16(static_cast<uint16_t>(spikeLength_)).Zeros(8);
  else
    w.Zeros(10);
}

void CNevFile::WriteLabelHeader(FieldWriter& w, unsigned chan, const ChannelView& view) {
  w.Tag("NEUEVLBL").U16(static_cast<uint16_t>(chan));
  w.Label(FixedText(view.label.data(), 16), 16).Zeros(6);
}

void CNevFile::WriteFilterHeader(FieldWriter& w, unsigned chan, const ChannelView& view) {
  w.Tag("NEUEVFLT").U16(static_cast<uint16_t>(chan));
  // The tag, channel and closing zero take 12 of the 32 bytes, which leaves 20 for the filter
  // fields.
  WriteFilterFields(w, view.hardwareFilter, view.spikeFilter);
  w.U16(0);
}

// The instrument is 0-based here. The returned writer appends to the shared buffer, so it is good
// only until the next call.
FieldWriter* CNevFile::BeginPacket(unsigned instrument, uint64_t time, uint16_t id) {
  if (instrument >= kInstruments || !nev_[instrument].IsOpen()) return nullptr;
  packet_.clear();
  // The full 64-bit time is kept for sorting, although files before 3.0 store only its low 32
  // bits.
  packetTime_ = time;
  if (Is30())
    packetWriter_.U64(time);
  else
    packetWriter_.U32(static_cast<uint32_t>(time));
  packetWriter_.U16(id);
  return &packetWriter_;
}

uint32_t CNevFile::FinishPacket(unsigned instrument, const uint8_t* features, bool fromInstrument) {
  if (nev_[instrument].Failed()) return 0;
  // Every packet of a file has exactly P bytes: what does not fit is cut, the rest zeroed.
  packet_.resize(packetBytes_, 0);
  // The bytes are copied because the shared buffer is used again for the next packet.
  HeldPacket held{packet_, features != nullptr, {}};
  if (features) std::copy(features, features + kFeatureBytes, held.features.begin());
  // While marks are pending, the final time of a recorder packet is unknown, so it cannot enter
  // the sorted map yet.
  if (!fromInstrument && markPending_[instrument]) {
    marks_[instrument].push_back(std::move(held));
    return packetBytes_;
  }
  // Behind the packets of the same time that came before it.
  held_[instrument].emplace(packetTime_, std::move(held));
  // A packet the recorder stamps itself tells nothing of where the instrument's stream is.
  if (fromInstrument) clock_[instrument] = std::max(clock_[instrument], packetTime_);
  ReleaseHeld(instrument, false);
  return packetBytes_;
}

// With a window of 600 and the clock at 90000, a time of 89500 is merely late and leaves the clock
// alone. A time of 89000 lies more than a window back and counts as a jump.
void CNevFile::AdvanceClock(unsigned instrument, uint64_t time) {
  if (instrument >= kInstruments) return;
  uint64_t& clock = clock_[instrument];
  // The window is added to the time and not subtracted from the clock, because the values are
  // unsigned and a small clock would wrap.
  if (time + reorderWindow_ < clock) {
    // The clock went back (a playback that jumped): what is held belongs before it.
    ReleaseHeld(instrument, true);
    clock = time;
    // Otherwise RecorderTime would lift later recorder packets to the old, higher time, beyond the
    // data that now follows.
    newestWritten_[instrument] = 0;
    return;
  }
  clock = std::max(clock, time);
  ReleaseHeld(instrument, false);
}

void CNevFile::ReleaseHeld(unsigned instrument, bool all) {
  auto& held = held_[instrument];
  const uint64_t clock = clock_[instrument];
  const std::optional<uint64_t>& frame = markFrame_[instrument];
  while (!held.empty()) {
    const auto first = held.begin();
    // With a window of 600 a packet of time 1000 goes out once the clock reaches 1600. The map is
    // sorted, so the first packet that must wait ends the loop.
    if (!all && first->first + reorderWindow_ > clock) break;
    // Pending marks go ahead of the first packet and take the earlier of its time and that of the
    // first continuous frame. RecorderTime then keeps them from falling behind what the file
    // already holds.
    if (markPending_[instrument])
      WriteMarks(instrument, RecorderTime(instrument, frame ? std::min(*frame, first->first) : first->first));
    Append(instrument, first->first, first->second);
    held.erase(first);
  }
  // A frame came first, and the clock has passed it as it passes held packets.
  if (markPending_[instrument] && frame && (all || *frame + reorderWindow_ <= clock))
    WriteMarks(instrument, RecorderTime(instrument, *frame));
  // No data of the stream came before the pause, split or close: the marks keep their time.
  if (all && markPending_[instrument]) WriteMarks(instrument, std::nullopt);
}

void CNevFile::Append(unsigned instrument, uint64_t time, const HeldPacket& packet) {
  // The maximum keeps a late packet from lowering the value that RecorderTime relies on.
  newestWritten_[instrument] = std::max(newestWritten_[instrument], time);
  nev_[instrument].Append(packet.bytes.data(), packet.bytes.size());
  // Features are written in the same step as their packet, so the side file keeps the order of the
  // spikes in the event file.
  if (packet.hasFeatures && pca_[instrument].IsOpen()) pca_[instrument].Append(packet.features.data(), kFeatureBytes);
}

void CNevFile::MarkAtNextData() {
  markPending_.fill(true);
  // A frame noted for an earlier stretch must not date the new marks.
  markFrame_.fill(std::nullopt);
}

void CNevFile::NoteContinuousData(unsigned instrument, uint64_t time) {
  if (instrument >= kInstruments || !markPending_[instrument]) return;
  std::optional<uint64_t>& frame = markFrame_[instrument];
  // Keeps the earliest frame time since the marks were requested.
  frame = frame ? std::min(*frame, time) : time;
}

void CNevFile::WriteMarks(unsigned instrument, std::optional<uint64_t> at) {
  // Clearing the flag first ends the waiting: recorder packets finished after this go into the
  // sorted map again.
  markPending_[instrument] = false;
  markFrame_[instrument].reset();
  const unsigned timeBytes = Is30() ? 8 : 4;
  for (HeldPacket& mark : marks_[instrument]) {
    uint64_t time = 0;
    // The mark's own stamp is read back from its leading bytes, lowest first, since a waiting mark
    // keeps no separate time. Append needs it when no new time is given.
    for (unsigned b = 0; b < timeBytes; ++b) time |= uint64_t(mark.bytes[b]) << (8 * b);
    if (at) {
      time = *at;
      for (unsigned b = 0; b < timeBytes; ++b) mark.bytes[b] = static_cast<uint8_t>(time >> (8 * b));
    }
    Append(instrument, time, mark);
  }
  marks_[instrument].clear();
}

void CNevFile::ReleaseAllHeld() {
  for (unsigned i = 0; i < kInstruments; ++i) ReleaseHeld(i, true);
}

void CNevFile::WriteSpike(const qzPKT_HEADER& packet) {
  FieldWriter* w = BeginPacket(packet.instrument, packet.time, packet.chid);
  if (!w) return;
  Payload payload(packet);
  constexpr size_t kWaveformOffset = 16;
  w->U8(static_cast<uint8_t>(packet.type)).U8(0);
  // Copies at most one waveform and no more than the payload holds; FinishPacket fills the
  // remainder with zeros.
  w->Bytes(payload.Data() + kWaveformOffset,
           payload.Available(kWaveformOffset, 2 * size_t{spikeLength_}));
  // A payload shorter than the three features leaves the missing bytes zero.
  uint8_t features[kFeatureBytes] = {};
  const size_t n = payload.Available(0, sizeof features);
  if (n) std::copy(payload.Data(), payload.Data() + n, features);
  FinishPacket(packet.instrument, features);
}

uint32_t CNevFile::WriteDigital(uint64_t time, const qzPKT_HEADER& packet) {
  FieldWriter* w = BeginPacket(packet.instrument, time, 0);
  if (!w) return 0;
  Payload payload(packet);
  constexpr uint32_t kBitEvent = 2;
  // Only 3.0 files tell a bit event apart, with reason 3; everything else gets 1.
  w->U8(Is30() && payload.U32(8) == kBitEvent ? 3 : 1).U8(0).U32(payload.U32(0));
  if (Is30()) w->U32(payload.U32(4));
  return FinishPacket(packet.instrument);
}

uint32_t CNevFile::WriteSerial(uint64_t time, const qzPKT_HEADER& packet) {
  FieldWriter* w = BeginPacket(packet.instrument, time, 0);
  if (!w) return 0;
  // Serial and digital input share packet id 0, and the reason byte is what separates them.
  w->U8(kSerialReason).U8(0).U32(Payload(packet).U32(0));
  return FinishPacket(packet.instrument);
}

void CNevFile::WriteComment(const qzPKT_HEADER& packet, bool fromInstrument) {
  if (!HasEventPackets() || packet.instrument >= kInstruments) return;
  // A comment the recorder makes is moved up to the newest packet already written, so the file
  // stays in time order.
  const uint64_t time = fromInstrument ? packet.time : RecorderTime(packet.instrument, packet.time);
  Payload payload(packet);
  const uint8_t charset = static_cast<uint8_t>(payload.Unsigned(0, 1));
  const uint64_t start = payload.U64(4);
  std::string_view text = payload.Text(16, 128);
  const size_t textOffset = Is30() ? 16 : 12;
  const size_t room = RoomFrom(textOffset);
  // The cut falls between whole UTF-8 characters. A 104-byte packet before 3.0 has 104 - 12 = 92
  // bytes for text.
  text = text.substr(0, qzUtf8PrefixLength(text, room));
  // With the multi-instrument flag the nanoseconds since the start become microseconds. Otherwise
  // the difference is in clock ticks, and 32-bit subtraction stays right when the counter wraps in
  // between.
  const uint32_t elapsed = multi_ ? static_cast<uint32_t>((time - start) / 1000)
                                 : static_cast<uint32_t>(time) - static_cast<uint32_t>(start);
  const uint32_t data[2] = {payload.U32(12), elapsed};
  // Each comment becomes two packets with the same text: flag 0 carries the payload's data word,
  // flag 1 the elapsed time. Packets of equal time keep their order of insertion, so flag 0 stays
  // first.
  for (uint8_t flag = 0; flag < 2; ++flag) {
    FieldWriter* w = BeginPacket(packet.instrument, time, kCommentId);
    if (!w) return;
    w->U8(charset).U8(flag).U32(data[flag]).Bytes(text.data(), text.size());
    FinishPacket(packet.instrument, nullptr, fromInstrument);
  }
}

void CNevFile::WriteVideoSync(const qzPKT_HEADER& packet) {
  if (!HasEventPackets()) return;
  FieldWriter* w = BeginPacket(packet.instrument, packet.time, kVideoSyncId);
  if (!w) return;
  Payload p(packet);
  // The last value is 16 bits wide in the payload but takes 32 in the file.
  w->U16(p.U16(0)).U32(p.U32(2)).U32(p.U32(6)).U32(p.U16(10));
  FinishPacket(packet.instrument);
}

void CNevFile::WriteTracking(const qzPKT_HEADER& packet) {
  if (!HasEventPackets()) return;
  FieldWriter* w = BeginPacket(packet.instrument, packet.time, kTrackingId);
  if (!w) return;
  Payload p(packet);
  w->U16(p.U16(0)).U16(p.U16(2)).U16(p.U16(4)).U16(p.U16(6));
  const size_t coordinatesOffset = Is30() ? 18 : 14;
  // As many whole 16-bit coordinates as the packet has room for: 45 with 104 bytes before 3.0,
  // (104 - 14) / 2. More than 128 are never written.
  size_t fit = RoomFrom(coordinatesOffset) / 2;
  if (fit > kTrackingCoordinates) fit = kTrackingCoordinates;
  for (size_t k = 0; k < fit; ++k) w->U16(p.U16(8 + 2 * k));
  FinishPacket(packet.instrument);
}

void CNevFile::WriteButtonTrigger(const qzPKT_HEADER& packet) {
  if (!HasEventPackets()) return;
  FieldWriter* w = BeginPacket(packet.instrument, packet.time, kButtonId);
  if (!w) return;
  w->U16(Payload(packet).U16(0));
  FinishPacket(packet.instrument);
}

void CNevFile::WriteLog(const qzPKT_HEADER& packet) {
  if (!HasEventPackets()) return;
  FieldWriter* w = BeginPacket(packet.instrument, packet.time, kLogId);
  if (!w) return;
  Payload p(packet);
  w->U16(p.U16(0)).Label(p.Text(2, 16), 16);
  // Time stamp, id, mode word and the 16-byte label come before the text: 8 + 2 + 2 + 16 in 3.0,
  // four fewer before.
  const size_t textOffset = Is30() ? 28 : 24;
  const size_t room = RoomFrom(textOffset);
  std::string_view text = p.Text(18, 128);
  w->Bytes(text.data(), qzUtf8PrefixLength(text, room));
  FinishPacket(packet.instrument);
}

void CNevFile::WriteRecordingState(uint64_t time, int state) {
  if (!Is30()) return;
  for (unsigned i = 1; i <= kInstruments; ++i) {
    if (!config_.InstrumentRunning(i)) continue;
    // The configuration counts instruments from 1, the packet functions from 0.
    FieldWriter* w = BeginPacket(i - 1, RecorderTime(i - 1, time), kRecordingStateId);
    if (!w) continue;
    w->U8(static_cast<uint8_t>(state));
    FinishPacket(i - 1, nullptr, false);
  }
}

void CNevFile::Pause() {
  // The groups are paused before the flush, so that whatever this adds to their files goes out
  // with it.
  if (version_ != FileVersion::V21) PauseGroups();
  FlushFiles();
}

void CNevFile::FlushIfDue(int64_t monotonicNs) {
  // The first call has no earlier flush to measure from, so it always writes out. After that at
  // least half a second must pass.
  if (flushedOnce_ && monotonicNs - lastFlushNs_ < kFlushPeriodNs) return;
  flushedOnce_ = true;
  lastFlushNs_ = monotonicNs;
  // Packets still inside the reorder window stay held: a later one may come before them.
  FlushWritten();
}

void CNevFile::FlushFiles() {
  ReleaseAllHeld();
  FlushWritten();
}

void CNevFile::FlushWritten() {
  for (auto* files : {&nev_, &pca_})
    for (auto& f : *files)
      if (f.IsOpen() && !f.Failed()) f.Flush();
  FlushGroupFiles();
}

void CNevFile::Resume() {
  if (version_ != FileVersion::V21) ResumeGroups();
}

void CNevFile::RaiseError(const std::string& text) {
  // The first error is kept, since later ones are often only its consequences.
  if (error_.empty()) error_ = text;
}

void CNevFile::CloseAll() {
  // Held packets need files that are still open, so they go out before anything is closed.
  ReleaseAllHeld();
  std::string error;
  for (auto* files : {&nev_, &pca_})
    for (auto& f : *files)
      if (!f.Close() && error.empty()) error = f.ErrorText();
  // Close stands first in the condition above, so each file is closed even after an error is
  // known. The group files follow and share the same error text.
  CloseGroupFiles(&error);
  if (!error.empty()) RaiseError(error);
}

bool CNevFile::AnyRunningStreamFailed() const {
  for (unsigned i = 1; i <= kInstruments; ++i) {
    if (!config_.InstrumentRunning(i)) continue;
    // A file that is not open does not count as failed, as side files are when the PCA setting is
    // off.
    if ((nev_[i - 1].IsOpen() && nev_[i - 1].Failed()) ||
        (pca_[i - 1].IsOpen() && pca_[i - 1].Failed()) || GroupFileFailed(i))
      return true;
  }
  return false;
}

bool CNevFile::InError() const { return !ErrorText().empty(); }

std::string CNevFile::ErrorText() const {
  // The kept error comes first. Without one, the answer follows the files now open, so ClearError
  // alone does not hide a file that is still failing.
  if (!error_.empty()) return error_;
  for (auto* files : {&nev_, &pca_})
    for (const auto& f : *files)
      if (f.IsOpen() && f.Failed()) return f.ErrorText();
  return FirstGroupFileError();
}

}  // namespace filewriters
