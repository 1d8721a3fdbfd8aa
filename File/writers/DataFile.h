#pragma once
// One data file written through a large buffer, with every write checked.
//
// Each append is one whole piece of the file (a header, an event packet, a sample frame):
// the buffer goes out between appends, never inside one. The owner tells the file how
// its data is laid out (records of a fixed size from some position on) and, while a data
// packet is open, where its record count lives; the count on disk is brought up to date
// before each batch of records goes out, so it never names fewer records than the file
// holds.
//
// The first failing write, flush or close puts the file in its error state: from then on
// it accepts nothing. A write the disk took only in part is cut back to the last whole
// record and the count is made to name exactly the records on disk, so the file stays
// readable by any reader of its layout.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace filewriters {

class DataFile {
 public:
  static constexpr size_t kBufferBytes = 1 << 20;

  DataFile() = default;
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Creates or truncates the file. Returns false (and keeps the errno text) on failure.
  bool Create(const std::string& path, mode_t mode = 0666);
  // Appends one whole piece; false once the file is in error.
  bool Append(const void* data, size_t n);
  // From `recordsStart` on, the file holds records of `recordBytes` each, after a lead-in
  // that begins at `leadIn` (a data packet's header) and is kept only when it is whole.
  // Until the first call nothing is whole: a failed write cuts the file back to empty.
  void SetRecords(uint64_t leadIn, uint64_t recordsStart, uint32_t recordBytes);
  // The u32 at `position` counts the records from `recordsStart` on (its lead-in holds
  // the field). Kept current at every flush until StopCounting.
  void CountRecordsAt(uint64_t position);
  void StopCounting() { counting_ = false; }
  // Hands the buffered bytes to the system.
  bool Flush();
  // Flushes and commits the file to the disk.
  bool Commit();
  // Flushes and closes; false when any byte could not be written.
  bool Close();

  bool IsOpen() const { return fd_ >= 0; }
  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }
  const std::string& ErrorText() const { return error_; }
  // Byte position at which the next appended byte lands: every byte the file accepted.
  uint64_t Position() const { return accepted_; }
  // Bytes the system holds for this file.
  uint64_t BytesOnDisk() const { return onDisk_; }
  // Adds every accepted byte to *counter, and takes back the bytes a failure lost.
  void SetByteCounter(uint64_t* counter) { counter_ = counter; }

 private:
  bool WriteOut(const uint8_t* data, size_t n);
  // Brings the count up to the records before `end`, in the buffer or on disk.
  bool WriteCount(uint64_t end);
  bool PatchCountOnDisk(uint32_t value);
  uint32_t CountValue(uint64_t end) const;
  uint64_t RecordsBefore(uint64_t end) const;
  uint64_t WholeLength(uint64_t length) const;
  void CutBackToWholeRecords();
  bool Fail(const char* what);

  int fd_ = -1;
  bool failed_ = false;
  std::string path_;
  std::string error_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  uint64_t onDisk_ = 0;
  uint64_t accepted_ = 0;
  uint64_t* counter_ = nullptr;
  bool haveRecords_ = false;
  uint64_t leadIn_ = 0;
  uint64_t recordsStart_ = 0;
  uint32_t recordBytes_ = 0;
  bool counting_ = false;
  uint64_t countPosition_ = 0;
  uint32_t countOnDisk_ = 0;
};

}  // namespace filewriters
