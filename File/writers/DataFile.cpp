#include "File/writers/DataFile.h"

#include "platform/kernel/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace filewriters {

namespace {

void EncodeU32(uint8_t* out, uint32_t v) {
  for (int b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(v >> (8 * b));
}

bool PositionedWrite(int fd, const uint8_t* data, size_t n, uint64_t position) {
  while (n > 0) {
    ssize_t done = ::pwrite(fd, data, n, static_cast<off_t>(position));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    data += done;
    n -= static_cast<size_t>(done);
    position += static_cast<uint64_t>(done);
  }
  return true;
}

}  // namespace

DataFile::~DataFile() { Close(); }

bool DataFile::Create(const std::string& path, mode_t mode) {
  Close();
  path_ = path;
  failed_ = false;
  error_.clear();
  used_ = 0;
  onDisk_ = 0;
  accepted_ = 0;
  haveRecords_ = false;
  counting_ = false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd_ < 0) return Fail("cannot create");
  if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(kBufferBytes);
  return true;
}

bool DataFile::Fail(const char* what) {
  if (!failed_) {
    int err = errno;
    failed_ = true;
    error_ = path_ + ": " + what + ": " + std::strerror(err);
    platform::LogError(nullptr, "%s", error_.c_str());
  }
  return false;
}

void DataFile::SetRecords(uint64_t leadIn, uint64_t recordsStart, uint32_t recordBytes) {
  haveRecords_ = true;
  leadIn_ = leadIn;
  recordsStart_ = recordsStart;
  recordBytes_ = recordBytes;
}

void DataFile::CountRecordsAt(uint64_t position) {
  counting_ = true;
  countPosition_ = position;
  countOnDisk_ = 0;  // the lead-in is written with a count of 0
}

uint64_t DataFile::RecordsBefore(uint64_t end) const {
  if (!haveRecords_ || recordBytes_ == 0 || end < recordsStart_) return 0;
  return (end - recordsStart_) / recordBytes_;
}

uint64_t DataFile::WholeLength(uint64_t length) const {
  if (!haveRecords_) return 0;  // not even the header went out whole
  if (length < leadIn_) return length;
  if (length < recordsStart_) return leadIn_;
  if (recordBytes_ == 0) return recordsStart_;
  return recordsStart_ + (length - recordsStart_) / recordBytes_ * recordBytes_;
}

uint32_t DataFile::CountValue(uint64_t end) const {
  const uint64_t records = RecordsBefore(end);
  return records > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(records);
}

bool DataFile::PatchCountOnDisk(uint32_t value) {
  uint8_t bytes[4];
  EncodeU32(bytes, value);
  return PositionedWrite(fd_, bytes, 4, countPosition_);
}

bool DataFile::WriteCount(uint64_t end) {
  const uint32_t value = CountValue(end);
  if (value == countOnDisk_) return true;
  if (countPosition_ >= onDisk_ && countPosition_ + 4 <= onDisk_ + used_) {
    // The field has not gone out yet: it goes out with the records it counts.
    EncodeU32(buffer_.get() + (countPosition_ - onDisk_), value);
  } else if (countPosition_ + 4 <= onDisk_) {
    if (!PatchCountOnDisk(value)) return false;
  } else {
    return true;  // not a field of this file's bytes
  }
  countOnDisk_ = value;
  return true;
}

bool DataFile::WriteOut(const uint8_t* data, size_t n) {
  // The count goes first: a crash between the two writes leaves a count that the file
  // size bounds, never records the count does not name.
  if (counting_ && !WriteCount(onDisk_ + n)) {
    Fail("count update failed");
    CutBackToWholeRecords();
    return false;
  }
  while (n > 0) {
    ssize_t done = ::write(fd_, data, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      Fail("write failed");
      CutBackToWholeRecords();
      return false;
    }
    data += done;
    n -= static_cast<size_t>(done);
    onDisk_ += static_cast<uint64_t>(done);
  }
  return true;
}

void DataFile::CutBackToWholeRecords() {
  used_ = 0;
  const uint64_t keep = WholeLength(onDisk_);
  // Devices cannot be cut; what they took stays counted as on disk.
  if (keep < onDisk_ && ::ftruncate(fd_, static_cast<off_t>(keep)) == 0) onDisk_ = keep;
  if (counter_) *counter_ -= accepted_ - onDisk_;
  accepted_ = onDisk_;
  if (!counting_) return;
  counting_ = false;
  if (countPosition_ + 4 > onDisk_) return;  // the packet's header went too
  // Best effort: the file is in error already, and an earlier count never names more
  // than one buffer beyond what is there.
  PatchCountOnDisk(CountValue(onDisk_));
}

bool DataFile::Append(const void* data, size_t n) {
  if (fd_ < 0 || failed_) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  if (used_ + n > kBufferBytes) {
    if (!Flush()) return false;
    if (n >= kBufferBytes) {
      // Accepted first, so that a failure takes back what did not reach the disk.
      accepted_ += n;
      if (counter_) *counter_ += n;
      return WriteOut(p, n);
    }
  }
  std::memcpy(buffer_.get() + used_, p, n);
  used_ += n;
  accepted_ += n;
  if (counter_) *counter_ += n;
  return true;
}

bool DataFile::Flush() {
  if (fd_ < 0 || failed_) return false;
  if (used_ == 0) return true;
  const size_t n = used_;
  if (!WriteOut(buffer_.get(), n)) return false;
  used_ = 0;
  return true;
}

bool DataFile::Commit() {
  if (!Flush()) return false;
  // Descriptors that cannot be synchronised (pipes, character devices) have nothing to commit.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return Fail("commit failed");
  return true;
}

bool DataFile::Close() {
  if (fd_ < 0) return !failed_;
  if (!failed_) Flush();
  if (::close(fd_) != 0 && !failed_) Fail("close failed");
  fd_ = -1;
  return !failed_;
}

}  // namespace filewriters
