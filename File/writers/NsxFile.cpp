/*
 * Routes sample-group packets to continuous-data files, one slot in files_ per group and
 * instrument. OpenGroupFiles creates the files and writes their headers; after that
 * WriteContinuous takes packets one at a time, finds the slot from type and instrument, and lets
 * state_ choose between dropping, starting and appending. Data packets open lazily in WriteSamples
 * and close on a gap, a pause or a new start, which is also where sections_ advances.
 * pendingHeader_ is one scratch buffer shared by all files, so it has to be empty again before a
 * frame for another file arrives.
 */
#include "File/writers/NsxFile.h"

#include <algorithm>
#include <cstring>

#include "File/writers/FieldWriter.h"
#include "File/writers/FileNaming.h"
#include "platform/kernel/Log.h"

namespace filewriters {

namespace {

constexpr uint32_t kNsxBasicHeaderBytes = 314;
constexpr uint32_t kChannelHeaderBytes = 66;
constexpr unsigned kRawGroup = 6;  // its times lag the spike stage by 2L + 6 samples
// With the multi-instrument flag, 2.3 tolerates clock steps of this many periods.
constexpr uint64_t kMultiInstrumentTolerancePeriods = 35000;
// A 3.0 data packet's header: the marker, the time of its first frame and its frame count.
constexpr uint32_t kPacketHeaderBytes30 = 1 + 8 + 4;

// Analog limit over gain, cut to 16 bits; a zero gain leaves the value unscaled.
int16_t AnalogLimit(int32_t value, int32_t gain) {
  // The division runs in 64 bits because INT32_MIN / -1 does not fit in 32. A limit of -5000000
  // with a gain of 1000 gives -5000.
  int64_t v = gain == 0 ? value : static_cast<int64_t>(value) / gain;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

}  // namespace

// Assembles a little-endian value byte by byte, so alignment does not matter. In a 4-byte payload,
// a 4-byte read at offset 2 yields the last two bytes as the low half and zeros above. bytes must
// not exceed 8, or the shift would pass the width of the result.
uint64_t Payload::Unsigned(size_t offset, int bytes) const {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    size_t at = offset + static_cast<size_t>(i);
    if (at < size_) v |= static_cast<uint64_t>(data_[at]) << (8 * i);
  }
  return v;
}

size_t Payload::Available(size_t offset, size_t limit) const {
  // Tested before the subtraction, which is unsigned and would wrap to a huge count for an offset
  // past the end.
  if (offset >= size_) return 0;
  return size_ - offset < limit ? size_ - offset : limit;
}

std::string_view Payload::Text(size_t offset, size_t field) const {
  size_t n = Available(offset, field);
  // With nothing available the offset is dropped, so the pointer is never moved beyond the
  // payload.
  return FixedText(reinterpret_cast<const char*>(data_) + (n ? offset : 0), n);
}

NsxWriter::NsxWriter(FileVersion version, const RecorderState& recorder,
                     const InstrumentConfig& config)
    : version_(version),
      recorder_(recorder),
      config_(config),
      multi_(config.MultiInstrument()),
      spikeLength_(config.SpikeLength()) {
  for (auto& gf : files_) gf.file.SetByteCounter(&bytesAccepted_);
  if (version_ == FileVersion::V23) {
    // Instrument 1 sets the 2.3 limits for all instruments. A period of 30 allows 30 forward and 0
    // backward normally, and 30 * 35000 = 1050000 both ways with the multi-instrument flag.
    for (unsigned g = 1; g <= kGroups; ++g) {
      auto group = config.Group(1, g);
      uint64_t period = group ? group->period : 0;
      forward_[g - 1] = multi_ ? period * kMultiInstrumentTolerancePeriods : period;
      backward_[g - 1] = multi_ ? period * kMultiInstrumentTolerancePeriods : 0;
    }
  } else if (version_ == FileVersion::V30) {
    // For 3.0 the highest running instrument is the reference, and backward_ stays 0. If none
    // runs, forward_ stays 0 too and ForwardTolerance falls back to the file's own period.
    unsigned highest = 0;
    for (unsigned i = 1; i <= kInstruments; ++i)
      if (config.InstrumentRunning(i)) highest = i;
    for (unsigned g = 1; g <= kGroups && highest; ++g) {
      auto group = config.Group(highest, g);
      forward_[g - 1] = group ? group->period : 0;
    }
  }
}

int NsxWriter::FileIndexOf(const qzPKT_HEADER& packet) {
  // The packet counts instruments from 0 but groups from 1: type 3 on instrument 1 maps to 2 + 8 =
  // 10.
  if (packet.type < 1 || packet.type > kGroups || packet.instrument >= kInstruments) return -1;
  return static_cast<int>(packet.type - 1 + kGroups * packet.instrument);
}

// On failure the files created so far stay open, and closing them is left to the caller. fileIndex
// advances only for files really created, so skipped groups and instruments leave no holes in the
// numbering.
bool NsxWriter::OpenGroupFiles(const std::string& basePath) {
  unsigned fileIndex = 1;
  const bool rawOff = (config_.SystemFlags() & 3u) == 3u;
  for (unsigned g = 1; g <= kGroups; ++g) {
    if (!recorder_.groupPresent[g - 1] || !recorder_.groupRecorded[g - 1]) continue;
    if (version_ != FileVersion::V21 && g == kRawGroup && rawOff) continue;
    for (unsigned i = 1; i <= kInstruments; ++i) {
      if (!config_.InstrumentRunning(i)) continue;
      if (!OpenGroupFile(g, i, basePath, fileIndex)) return false;
    }
  }
  return true;
}

bool NsxWriter::OpenGroupFile(unsigned g, unsigned i, const std::string& basePath,
                              unsigned& fileIndex) {
  auto group = config_.Group(i, g);
  auto clock = config_.SysFreq();
  auto procChannels = config_.ProcessorChannelCount(i);
  if (!group || !clock || !procChannels) {
    if (version_ == FileVersion::V21) return true;  // 2.1 skips the instrument
    platform::LogError(nullptr, "group %u of instrument %u cannot be read", g, i);
    return false;
  }
  // A group without channels is not an error; it simply gets no file.
  if (group->channels.empty()) return true;
  // Channel numbers in the file run on across instruments. If instrument 1 runs with 128 processor
  // channels, channel 5 of instrument 2 is stored as 133; an instrument that is not running adds
  // nothing.
  uint32_t offset = 0;
  for (unsigned j = 1; j < i; ++j)
    if (config_.InstrumentRunning(j)) offset += config_.ProcessorChannelCount(j).value_or(0);

  GroupFile& gf = files_[g - 1 + kGroups * (i - 1)];
  std::string path = PerInstrumentPath(basePath, i, config_) + ".ns" + std::to_string(g);
  if (!gf.file.Create(path)) return false;
  if (onFileCreated) onFileCreated(path, fileIndex);
  ++fileIndex;
  // One 16-bit sample per channel: 96 channels make a 192-byte frame.
  gf.frameBytes = 2u * static_cast<uint32_t>(group->channels.size());
  gf.period = group->period;
  // Slots are reused when a new piece opens, so packet state from the previous file must not carry
  // over.
  gf.packetOpen = false;
  gf.haveLast = false;
  if (version_ == FileVersion::V21)
    WriteHeader21(gf, *group, offset);
  else
    WriteHeader(gf, g, *group, offset, *clock);
  // Has to follow the header, because the current position is taken as the start of the records.
  SetGroupRecords(gf);
  // The headers go out at once: the file is readable from its creation on.
  return gf.file.Flush();
}

// Tells the file which byte runs form a whole record. For one-frame packets that is header plus
// frame, 13 + 192 = 205 bytes with 96 channels; for 2.1 it is the bare frame.
void NsxWriter::SetGroupRecords(GroupFile& gf) {
  const uint64_t headers = gf.file.Position();
  if (version_ == FileVersion::V21)
    gf.file.SetRecords(0, headers, gf.frameBytes);
  else if (MultiFramePackets())
    gf.file.SetRecords(0, headers, kPacketHeaderBytes30 + gf.frameBytes);
  else
    gf.file.SetRecords(0, headers, 0);  // data packets set their own records
}

void NsxWriter::WriteHeader21(GroupFile& gf, const GroupView& group, uint32_t offset) {
  std::vector<uint8_t> header;
  FieldWriter w(header);
  w.Tag("NEURALSG").Text(FixedText(group.label.data(), 16), 16, 16).U32(group.period);
  w.U32(static_cast<uint32_t>(group.channels.size()));
  for (uint16_t chan : group.channels) w.U32(chan + offset);
  gf.file.Append(header.data(), header.size());
}

void NsxWriter::WriteHeader(GroupFile& gf, unsigned g, const GroupView& group, uint32_t offset,
                            uint32_t clock) {
  const uint32_t n = static_cast<uint32_t>(group.channels.size());
  std::vector<uint8_t> header;
  // The basic fields written below must add up to 314 bytes and a channel header to 66, since the
  // size field is computed from these constants and not measured. For 96 channels it reads 314 +
  // 66 * 96 = 6650.
  header.reserve(kNsxBasicHeaderBytes + kChannelHeaderBytes * n);
  FieldWriter w(header);
  w.Tag(version_ == FileVersion::V30 ? "QVSMPGRP" : "NEURALCD");
  w.U8(version_ == FileVersion::V30 ? 3 : 2);
  w.U8(version_ == FileVersion::V22 ? 2 : version_ == FileVersion::V23 ? 3 : 0);
  w.U32(kNsxBasicHeaderBytes + kChannelHeaderBytes * n);
  w.Text(FixedText(group.label.data(), 16), 16, 16);
  w.Text(recorder_.description, 256, 256);
  w.U32(group.period);
  w.U32(multi_ ? 1000000000u : clock);
  for (uint16_t field : SystemTimeUtc(config_.Now())) w.U16(field);
  w.U32(n);
  for (uint16_t chan : group.channels) WriteChannelHeader(header, g, chan + offset);
  gf.file.Append(header.data(), header.size());
}

void NsxWriter::WriteChannelHeader(std::vector<uint8_t>& out, unsigned g, unsigned channel) {
  // out already holds the basic header and earlier channels, so padding is measured from here and
  // not from the start of the buffer.
  const size_t start = out.size();
  FieldWriter w(out);
  w.Tag("CC").U16(static_cast<uint16_t>(channel));
  // A channel whose record cannot be read still gets its whole header, so the packets
  // that follow stay where the header size says they are.
  auto chan = config_.Channel(channel);
  if (!chan) {
    w.PadTo(start, kChannelHeaderBytes);
    return;
  }
  w.Label(FixedText(chan->label.data(), 16), 16);
  w.U8(static_cast<uint8_t>(chan->bank)).U8(static_cast<uint8_t>(chan->term));
  const Scaling& s = chan->physical;
  w.I16(s.digmin).I16(s.digmax);
  w.I16(AnalogLimit(s.anamin, s.anagain)).I16(AnalogLimit(s.anamax, s.anagain));
  w.Text(FixedText(s.unit.data(), s.unit.size()), 16, 15);
  // The raw group passes filter 0, so its header names only the hardware filter.
  WriteFilterFields(w, chan->hardwareFilter, g != kRawGroup ? chan->sampleFilter : 0);
}

void NsxWriter::WriteFilterFields(FieldWriter& w, const FilterDesc& hardware, uint32_t filterId) const {
  std::optional<FilterDesc> digital;
  if (filterId != 0) digital = config_.Filter(1, filterId);
  // The two sides are chosen independently: a digital filter with hporder 4 and lporder 0 supplies
  // the high-pass fields while the low-pass fields come from the hardware. A failed lookup leaves
  // both to the hardware.
  const FilterDesc& hp = digital && digital->hporder ? *digital : hardware;
  const FilterDesc& lp = digital && digital->lporder ? *digital : hardware;
  w.U32(hp.hpfreq).U32(hp.hporder).U16(hp.hptype ? 1 : 0);
  w.U32(lp.lpfreq).U32(lp.lporder).U16(lp.lptype ? 1 : 0);
}

bool NsxWriter::WriteContinuous(const qzPKT_HEADER& packet) {
  // Types other than groups 1..8 and instrument bytes of 3 or more are dropped.
  const int index = FileIndexOf(packet);
  if (index < 0) return false;
  // 2.1 has no data packets, so frames go straight out without consulting state_ or packet times.
  if (version_ == FileVersion::V21) {
    if (!files_[index].file.IsOpen() || files_[index].frameBytes == 0) return false;
    AppendFrame(files_[index], packet);
    return true;
  }
  switch (state_) {
    case WriteState::Paused: return false;
    case WriteState::Start: return WriteStart(packet);
    case WriteState::Append: return WriteAppend(packet);
  }
  return false;
}

bool NsxWriter::WriteStart(const qzPKT_HEADER& packet) {
  // Whatever is still open belongs to the section before.
  EndAllDataPackets();
  // Old packets are ended first, then the first frame opens a new one. That single frame moves the
  // whole writer from Start to Append; the other groups open their packets when their own first
  // frames arrive, and the section is counted once for all of them.
  ClearLastTimes();
  WriteSamples(packet);
  if (startCountsSection_ && config_.RunningCount() > 0) ++sections_;
  SetWriteState(0);
  return true;
}

bool NsxWriter::WriteAppend(const qzPKT_HEADER& packet) {
  int index = FileIndexOf(packet);
  if (index < 0) return false;
  GroupFile& gf = files_[index];
  const uint64_t t = packet.time;
  if (MultiFramePackets()) {
    // In this mode a packet holds exactly one frame, so the previous one is closed before each
    // write and no gap test is needed.
    EndDataPacket(index);
  } else if (version_ != FileVersion::V22 && gf.packetOpen && gf.haveLast) {
    const uint64_t last = gf.lastTime;
    const uint64_t back = backward_[packet.type - 1];
    // With period 30, no backward tolerance and a last time of 3000, times 3000 to 3030 continue
    // the packet while 2999 or 3031 start a new one. back is added to t, not subtracted from last,
    // because the unsigned difference could wrap.
    if (t + back < last || t > last + ForwardTolerance(index)) {
      EndDataPacket(index);
      ++sections_;
    }
  }
  WriteSamples(packet);
  return true;
}

uint64_t NsxWriter::ForwardTolerance(unsigned index) const {
  uint64_t tolerance = forward_[index % kGroups];
  // A group the reference instrument does not define uses its own file's period.
  return tolerance ? tolerance : files_[index].period;
}

void NsxWriter::WriteSamples(const qzPKT_HEADER& packet) {
  int index = FileIndexOf(packet);
  if (index < 0) return;
  GroupFile& gf = files_[index];
  gf.lastTime = packet.time;
  gf.haveLast = true;
  // frameBytes is 0 for a slot that was never opened or has been closed, so its packets write
  // nothing.
  if (!gf.file.IsOpen() || gf.frameBytes == 0) return;
  if (!gf.packetOpen) BeginDataPacket(index, packet.time);
  AppendFrame(gf, packet);
}

void NsxWriter::AppendFrame(GroupFile& gf, const qzPKT_HEADER& packet) {
  Payload payload(packet);
  const size_t have = payload.Available(0, gf.frameBytes);
  // Common case: the frame is written directly from the packet without a copy. Payload beyond
  // frameBytes is left out; payloads come in 4-byte words, so 3 channels use 6 of 8 bytes.
  if (have == gf.frameBytes && pendingHeader_.empty()) {
    gf.file.Append(payload.Data(), have);
    return;
  }
  // A one-frame packet's header goes out with its frame, and a payload shorter than a
  // frame (the group changed since the header) is zero-padded: one whole piece either way.
  std::vector<uint8_t>& piece = pendingHeader_;
  const size_t frameStart = piece.size();
  piece.insert(piece.end(), payload.Data(), payload.Data() + have);
  piece.resize(frameStart + gf.frameBytes, 0);
  gf.file.Append(piece.data(), piece.size());
  // Left filled, the buffer would put these bytes in front of the next frame, possibly in another
  // group's file.
  piece.clear();
}

void NsxWriter::BeginDataPacket(unsigned index, uint64_t time) {
  GroupFile& gf = files_[index];
  if (!gf.file.IsOpen()) return;
  // Raw group only: with a spike length of 48 the header time moves forward by 2 * 48 + 6 = 102.
  // lastTime keeps the unshifted packet time, so gap tests still compare like with like.
  if (index % kGroups == kRawGroup - 1) time += 2ull * spikeLength_ + 6;
  std::vector<uint8_t>& header = pendingHeader_;
  header.clear();
  FieldWriter w(header);
  w.U8(1);
  if (version_ == FileVersion::V30)
    w.U64(time);
  else
    w.U32(static_cast<uint32_t>(time));
  // A one-frame packet has its final count from the start; otherwise 0 is a placeholder that is
  // updated on disk.
  w.U32(MultiFramePackets() ? 1 : 0);
  gf.packetOpen = true;
  if (MultiFramePackets()) return;  // the header waits for its one frame
  // The packet starts on a file whose bytes are all out, so a failure inside it can cut
  // back to its start; its count follows the frames that go out.
  gf.file.Flush();
  const uint64_t start = gf.file.Position();
  // Set before the header is appended, so the header belongs to the packet being tracked. The
  // count is the header's last 4 bytes: at start + 5 in the 9-byte 2.x header, at start + 9 in the
  // 13-byte 3.0 one.
  gf.file.SetRecords(start, start + header.size(), gf.frameBytes);
  gf.file.CountRecordsAt(start + header.size() - 4);
  gf.file.Append(header.data(), header.size());
  header.clear();
}

void NsxWriter::EndDataPacket(unsigned index) {
  GroupFile& gf = files_[index];
  // Makes the call harmless on slots without an open packet, which EndAllDataPackets relies on.
  if (!gf.packetOpen) return;
  gf.packetOpen = false;
  if (!gf.file.IsOpen() || MultiFramePackets()) return;
  // The flush brings the count up to the last frame; after a failure the file already
  // counts exactly the whole frames that reached it.
  gf.file.Commit();
  gf.file.StopCounting();
}

void NsxWriter::EndAllDataPackets() {
  for (unsigned index = 0; index < kGroupFiles; ++index) EndDataPacket(index);
}

void NsxWriter::ClearLastTimes() {
  for (auto& gf : files_) gf.haveLast = false;
}

void NsxWriter::PauseGroups() {
  paused_ = true;
  SetWriteState(1);
  EndAllDataPackets();
}

void NsxWriter::ResumeGroups() {
  paused_ = false;
  SetWriteState(0);
}

// Request 0 serves two steps: ResumeGroups uses it to go from Paused to Start, and WriteStart to
// go from Start to Append.
void NsxWriter::SetWriteState(int request) {
  if (request == 1)
    state_ = WriteState::Paused;
  else if (request == 2)
    state_ = WriteState::Start;
  else
    state_ = state_ == WriteState::Paused ? WriteState::Start : WriteState::Append;
}

void NsxWriter::FlushGroupFiles() {
  for (auto& gf : files_)
    if (gf.file.IsOpen() && !gf.file.Failed()) gf.file.Flush();
}

void NsxWriter::CloseGroupFiles(std::string* error) {
  // The loop goes on after a failure so that all files get closed; text already in *error is kept.
  for (auto& gf : files_) {
    if (!gf.file.Close() && error && error->empty()) *error = gf.file.ErrorText();
    gf.frameBytes = 0;
    gf.packetOpen = false;
  }
}

// instrument counts from 1 here, unlike the packet's own field; 0 would index outside files_.
bool NsxWriter::GroupFileFailed(unsigned instrument) const {
  for (unsigned g = 0; g < kGroups; ++g)
    if (files_[g + kGroups * (instrument - 1)].file.IsOpen() &&
        files_[g + kGroups * (instrument - 1)].file.Failed())
      return true;
  return false;
}

std::string NsxWriter::FirstGroupFileError() const {
  for (const auto& gf : files_)
    if (gf.file.IsOpen() && gf.file.Failed()) return gf.file.ErrorText();
  return {};
}

}  // namespace filewriters
