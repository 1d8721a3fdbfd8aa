#pragma once
// Continuous-data files: one file per recorded sample group and running instrument.
//
// Version 2.1 writes a short header and then raw sample frames. Versions 2.2, 2.3 and 3.0
// write a basic header, one 66-byte header per channel and then data packets: a packet
// header (time of its first frame and its frame count) followed by its frames. The count
// is 0 on disk while a packet is open and is written back when the packet ends.
//
// Each group's data packet is opened at the first frame actually written to it, so its
// time is exact after a start, a resume, a split or a gap.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "File/writers/DataFile.h"
#include "File/writers/FieldWriter.h"
#include "File/writers/WriterSources.h"
#include "instlib/qzPacket.h"

namespace filewriters {

enum class FileVersion { V21, V22, V23, V30 };

constexpr unsigned kGroups = 8;
constexpr unsigned kInstruments = 3;
constexpr unsigned kGroupFiles = kGroups * kInstruments;

// Bounded reads of a packet's payload; bytes beyond the payload read as zero.
class Payload {
 public:
  explicit Payload(const qzPKT_HEADER& packet)
      : data_(reinterpret_cast<const uint8_t*>(&packet) + qzPKT_HEADER_SIZE),
        size_(4u * packet.dlen) {}
  size_t Size() const { return size_; }
  const uint8_t* Data() const { return data_; }
  uint64_t Unsigned(size_t offset, int bytes) const;
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Unsigned(offset, 2)); }
  uint32_t U32(size_t offset) const { return static_cast<uint32_t>(Unsigned(offset, 4)); }
  uint64_t U64(size_t offset) const { return Unsigned(offset, 8); }
  // Bytes available from offset, at most limit.
  size_t Available(size_t offset, size_t limit) const;
  // Bounded text at offset in a field of `field` bytes.
  std::string_view Text(size_t offset, size_t field) const;

 private:
  const uint8_t* data_;
  size_t size_;
};

class NsxWriter {
 public:
  NsxWriter(FileVersion version, const RecorderState& recorder, const InstrumentConfig& config);
  virtual ~NsxWriter() = default;
  NsxWriter(const NsxWriter&) = delete;
  NsxWriter& operator=(const NsxWriter&) = delete;

  // Creates the files of every recorded group for the base path (no extension).
  bool OpenGroupFiles(const std::string& basePath);
  // Entry for every sample-group packet; false while paused or when nothing was written.
  bool WriteContinuous(const qzPKT_HEADER& packet);
  void PauseGroups();
  void ResumeGroups();
  // 1 Paused, 2 Start, 0 Paused becomes Start and anything else Append.
  void SetWriteState(int request);
  // Ends the open data packet of every group (count written and committed).
  void EndAllDataPackets();
  void ClearLastTimes();
  // Closes every group file; the first failure seen on the way is kept in *error.
  void CloseGroupFiles(std::string* error);
  // Hands what every group file holds to the system; an open data packet's count on
  // disk names the frames that went out.
  void FlushGroupFiles();

  FileVersion Version() const { return version_; }
  uint64_t SectionCount() const { return sections_; }
  bool Paused() const { return paused_; }
  // An open group file of the instrument (1..3) is in error.
  bool GroupFileFailed(unsigned instrument) const;
  std::string FirstGroupFileError() const;
  // Bytes of the set's files taken so far, less what a failed write lost.
  uint64_t BytesAccepted() const { return bytesAccepted_; }

  // Called for each created file with its running index within the piece.
  std::function<void(const std::string& path, unsigned index)> onFileCreated;

 protected:
  enum class WriteState { Paused, Start, Append };

  struct GroupFile {
    DataFile file;
    uint32_t frameBytes = 0;
    uint32_t period = 0;
    bool packetOpen = false;
    bool haveLast = false;
    uint64_t lastTime = 0;
  };

  bool OpenGroupFile(unsigned group, unsigned instrument, const std::string& basePath,
                     unsigned& fileIndex);
  void WriteHeader21(GroupFile& gf, const GroupView& group, uint32_t offset);
  void WriteHeader(GroupFile& gf, unsigned group, const GroupView& group_view, uint32_t offset,
                   uint32_t clock);
  void WriteChannelHeader(std::vector<uint8_t>& out, unsigned group, unsigned channel);
  // The high- and low-pass fields of a channel header: each side from the digital filter
  // `filterId` (0: none) where that filter sets its order, otherwise from the hardware.
  void WriteFilterFields(FieldWriter& w, const FilterDesc& hardware, uint32_t filterId) const;
  bool WriteStart(const qzPKT_HEADER& packet);
  bool WriteAppend(const qzPKT_HEADER& packet);
  void WriteSamples(const qzPKT_HEADER& packet);
  void AppendFrame(GroupFile& gf, const qzPKT_HEADER& packet);
  // Where records begin after a group file's headers, and which are whole.
  void SetGroupRecords(GroupFile& gf);
  void BeginDataPacket(unsigned index, uint64_t time);
  void EndDataPacket(unsigned index);
  uint64_t ForwardTolerance(unsigned index) const;
  bool MultiFramePackets() const { return version_ == FileVersion::V30 && multi_; }
  static int FileIndexOf(const qzPKT_HEADER& packet);

  const FileVersion version_;
  const RecorderState& recorder_;
  const InstrumentConfig& config_;
  const bool multi_;
  const uint32_t spikeLength_;
  uint64_t bytesAccepted_ = 0;
  uint64_t sections_ = 0;
  bool paused_ = false;
  // A table-of-contents 3.0 piece counts its section when it opens, not at its first frame.
  bool startCountsSection_ = true;
  WriteState state_ = WriteState::Append;
  std::array<uint64_t, kGroups> forward_{};
  std::array<uint64_t, kGroups> backward_{};
  std::array<GroupFile, kGroupFiles> files_;
  // A data packet header not yet appended (one-frame packets), then its frame.
  std::vector<uint8_t> pendingHeader_;
};

// The continuous writers of each file version.
class CNsxFile21 : public NsxWriter {
 public:
  CNsxFile21(const RecorderState& r, const InstrumentConfig& c) : NsxWriter(FileVersion::V21, r, c) {}
};
class CNsxFile22 : public NsxWriter {
 public:
  CNsxFile22(const RecorderState& r, const InstrumentConfig& c) : NsxWriter(FileVersion::V22, r, c) {}
};
class CNsxFile23 : public NsxWriter {
 public:
  CNsxFile23(const RecorderState& r, const InstrumentConfig& c) : NsxWriter(FileVersion::V23, r, c) {}
};
class CNsxFile30 : public NsxWriter {
 public:
  CNsxFile30(const RecorderState& r, const InstrumentConfig& c) : NsxWriter(FileVersion::V30, r, c) {}
};

}  // namespace filewriters
