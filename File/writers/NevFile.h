#pragma once
// Event files: one NEV file per running instrument (spikes, digital and serial inputs,
// comments, video and tracking events, log entries, recording states), optional feature
// side files, and through the continuous part the NSx files of the same set.
//
// Every event packet of a file has the same size P, fixed in its header, so a reader can
// step through the file; nothing but whole packets follows the headers.
//
// Each event file is written in time order, as readers expect: the instrument sends a
// tick's spikes channel by channel, each channel's spread over the tick, so packets are
// held back until the instrument's clock has passed them by a reorder window of two ticks
// (20 ms), and go out sorted by time (packets of the same time in the order they came).
// Pause, split and close write out every packet still held.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "File/writers/FieldWriter.h"
#include "File/writers/NsxFile.h"

namespace filewriters {

// Recording states written to 3.0 event files.
enum RecordingState { kStateStarted = 0, kStateStopped = 1, kStatePaused = 2, kStateResumed = 3 };

class CNevFile : public NsxWriter {
 public:
  ~CNevFile() override;

  // Creates the whole set for the base path (no extension); false closes what it opened.
  virtual bool Open(const std::string& basePath);
  uint32_t WriteSerial(uint64_t time, const qzPKT_HEADER& packet);
  uint32_t WriteDigital(uint64_t time, const qzPKT_HEADER& packet);
  void WriteSpike(const qzPKT_HEADER& packet);
  bool WriteContinuous(const qzPKT_HEADER& packet) {
    AdvanceClock(packet.instrument, packet.time);
    const bool written = NsxWriter::WriteContinuous(packet);
    if (written) NoteContinuousData(packet.instrument, packet.time);
    return written;
  }
  // The instrument (0-based) has reached `time` (its heartbeat, a continuous frame): the
  // event packets the clock has passed by the reorder window go to its file.
  void AdvanceClock(unsigned instrument, uint64_t time);
  // Bytes the writer has accepted for the set's files, headers included, whether still
  // buffered or already on disk; bytes that a failed write lost are taken back.
  uint64_t GetBytesWritten() const { return BytesAccepted(); }
  uint64_t GetSectionCount() const { return SectionCount(); }
  const std::string& GetFileName() const { return fileName_; }
  virtual void Pause();
  virtual void Resume();
  // A comment of the instrument's stream, or (fromInstrument false) one the recorder
  // makes itself and stamps as it stamps its recording states.
  void WriteComment(const qzPKT_HEADER& packet, bool fromInstrument = true);
  void WriteVideoSync(const qzPKT_HEADER& packet);
  void WriteTracking(const qzPKT_HEADER& packet);
  void WriteButtonTrigger(const qzPKT_HEADER& packet);
  void WriteLog(const qzPKT_HEADER& packet);
  // A recording state at `time`, or later when its file already holds later packets.
  void WriteRecordingState(uint64_t time, int state);
  // The packets the recorder stamps itself from now on (a resumed state, its comment) mark
  // where the next stretch of the instrument's stream starts, which the recorder does not
  // know yet (a restart skipped what its reader fell behind on): each instrument's are held
  // and go out with the time of the first data of its stream written after them, an event
  // packet (just before it) or a continuous frame. A pause, split or close writes them out
  // at their own time when no data came.
  void MarkAtNextData();
  // A plain set is not split; its files are still written out.
  virtual bool Split() {
    FlushFiles();
    return true;
  }
  virtual uint32_t GetSplitNumber() const { return 0; }
  virtual void AddTocEntry(const std::string& /*name*/, int /*kind*/) {}

  // The writer has no thread of its own: the recording's pump calls this often (every
  // pass) with the monotonic clock in nanoseconds, and every file of the set goes out
  // when the last write-out is kFlushPeriodNs old, so a killed or failing recording
  // loses at most about a second. Pause, split and close write the files out as well.
  void FlushIfDue(int64_t monotonicNs);
  static constexpr int64_t kFlushPeriodNs = 500'000'000;
  // Hands what every file of the set holds to the system, held event packets included.
  void FlushFiles();

  // A file of the set could not be written: the recording must stop or pause as on a
  // full disk. Stays set for the writer's life.
  bool InError() const;
  std::string ErrorText() const;
  // The recorder has acted on the error (the recording paused and the failed files are
  // closed) and goes on in new files: the state follows those from now on.
  void ClearError() { error_.clear(); }

  uint32_t PacketBytes() const { return packetBytes_; }
  static constexpr uint32_t kFeatureBytes = 12;  // three f32 per spike in the side file

 protected:
  CNevFile(FileVersion version, const RecorderState& recorder, const InstrumentConfig& config);

  void Reset(const std::string& basePath);
  // Creates the NEV files; the paths actually created are listed in *created.
  bool OpenEventFiles(const std::string& path, std::vector<std::string>* created = nullptr);
  bool OpenPcaFiles(const std::string& path);
  void CloseAll();
  bool AnyRunningStreamFailed() const;
  void SetFileName(const std::string& name) { fileName_ = name; }
  void RaiseError(const std::string& text);

 private:
  std::vector<uint8_t> Headers(unsigned instrument);
  void WriteWaveformHeader(FieldWriter& w, unsigned chan, const ChannelView& view);
  void WriteLabelHeader(FieldWriter& w, unsigned chan, const ChannelView& view);
  void WriteFilterHeader(FieldWriter& w, unsigned chan, const ChannelView& view);
  uint16_t DigitisationFactor(const ChannelView& view) const;
  bool SpikeChannelOf(unsigned chan, unsigned instrument, const ChannelView& view) const;

  // Starts an event packet for an instrument; null when it has no open file.
  FieldWriter* BeginPacket(unsigned instrument, uint64_t time, uint16_t id);
  // Holds the packet (with a spike's feature triple for the side file) until its time
  // comes; its size, or 0 when its file has failed. A packet of the instrument's stream
  // moves the clock on; one the recorder stamps itself does not.
  uint32_t FinishPacket(unsigned instrument, const uint8_t* features = nullptr, bool fromInstrument = true);
  // Writes the held packets of an instrument that the clock has passed by the window, or
  // every held packet.
  void ReleaseHeld(unsigned instrument, bool all);
  // The time for a packet the recorder stamps itself at `time`: it marks a moment of the
  // recording, so it never goes before what the instrument's file already holds (a pause
  // writes out every packet held, the spikes of a tick read before its heartbeat among
  // them, and the recorder's time is that of the last heartbeat).
  uint64_t RecorderTime(unsigned instrument, uint64_t time) const { return std::max(time, newestWritten_[instrument]); }
  void ReleaseAllHeld();
  // Hands what the set's files hold to the system.
  void FlushWritten();
  // Bytes of a packet left from `offset` to its fixed end (0 past it).
  size_t RoomFrom(size_t offset) const { return packetBytes_ > offset ? packetBytes_ - offset : 0; }
  bool Is30() const { return version_ == FileVersion::V30; }
  bool HasEventPackets() const { return version_ == FileVersion::V23 || Is30(); }
  size_t PacketHeaderBytes() const { return Is30() ? 10 : 6; }

  std::array<DataFile, kInstruments> nev_;
  std::array<DataFile, kInstruments> pca_;
  const bool pcaEnabled_;
  uint32_t packetBytes_ = 0;
  std::string fileName_;
  std::string error_;
  bool flushedOnce_ = false;
  int64_t lastFlushNs_ = 0;
  std::vector<uint8_t> packet_;
  FieldWriter packetWriter_{packet_};
  uint64_t packetTime_ = 0;

  struct HeldPacket {
    std::vector<uint8_t> bytes;
    bool hasFeatures = false;
    std::array<uint8_t, kFeatureBytes> features{};
  };
  const uint64_t reorderWindow_;
  // Per instrument: the packets held, by time, the newest time its clock has shown and
  // the time of the newest packet written to its file.
  std::array<std::multimap<uint64_t, HeldPacket>, kInstruments> held_;
  std::array<uint64_t, kInstruments> clock_{};
  std::array<uint64_t, kInstruments> newestWritten_{};
  // Per instrument: whether the recorder's packets wait for the stream's next data, those
  // waiting (in the order they came), and the time of the first continuous frame written
  // since.
  std::array<bool, kInstruments> markPending_{};
  std::array<std::vector<HeldPacket>, kInstruments> marks_;
  std::array<std::optional<uint64_t>, kInstruments> markFrame_;
  void NoteContinuousData(unsigned instrument, uint64_t time);
  // Writes the waiting marks, stamped with `at` when given.
  void WriteMarks(unsigned instrument, std::optional<uint64_t> at);
  void Append(unsigned instrument, uint64_t time, const HeldPacket& packet);
};

class CNevFile21 : public CNevFile {
 public:
  CNevFile21(const RecorderState& r, const InstrumentConfig& c) : CNevFile(FileVersion::V21, r, c) {}
};
class CNevFile22 : public CNevFile {
 public:
  CNevFile22(const RecorderState& r, const InstrumentConfig& c) : CNevFile(FileVersion::V22, r, c) {}
};
class CNevFile23 : public CNevFile {
 public:
  CNevFile23(const RecorderState& r, const InstrumentConfig& c) : CNevFile(FileVersion::V23, r, c) {}
};
class CNevFile30 : public CNevFile {
 public:
  CNevFile30(const RecorderState& r, const InstrumentConfig& c) : CNevFile(FileVersion::V30, r, c) {}
};

}  // namespace filewriters
