#pragma once
// One data file written through a large buffer, with every write checked.
//
// Appends go through the buffer; a count that becomes known later is patched in place
// with a positioned write after the buffer is flushed. The first failing write, flush,
// patch or close puts the file in its error state: from then on it accepts nothing, so
// the bytes on disk stay exactly those written before the failure.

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
  // Appends bytes; false once the file is in error.
  bool Append(const void* data, size_t n);
  bool AppendZeros(size_t n);
  // Writes n bytes at an earlier position of the file (flushes first).
  bool Patch(uint64_t position, const void* data, size_t n);
  // After a failure: rewrites bytes that already reached the file (position + n within
  // BytesWritten()), so a count can still be made to match what is really there.
  bool PatchWritten(uint64_t position, const void* data, size_t n);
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
  // Byte position at which the next appended byte lands.
  uint64_t Position() const { return flushed_ + used_; }
  // Bytes the system accepted for this file; also added to *counter when one is set.
  uint64_t BytesWritten() const { return flushed_; }
  void SetByteCounter(uint64_t* counter) { counter_ = counter; }

 private:
  bool WriteAll(const uint8_t* data, size_t n);
  bool Fail(const char* what);

  int fd_ = -1;
  bool failed_ = false;
  std::string path_;
  std::string error_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  uint64_t* counter_ = nullptr;
};

}  // namespace filewriters
