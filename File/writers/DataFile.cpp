#include "File/writers/DataFile.h"

#include "platform/kernel/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace filewriters {

DataFile::~DataFile() { Close(); }

bool DataFile::Create(const std::string& path, mode_t mode) {
  Close();
  path_ = path;
  failed_ = false;
  error_.clear();
  used_ = 0;
  flushed_ = 0;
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

bool DataFile::WriteAll(const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd_, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return Fail("write failed");
    }
    if (done == 0) {
      errno = EIO;
      return Fail("write failed");
    }
    data += done;
    n -= static_cast<size_t>(done);
    flushed_ += static_cast<uint64_t>(done);
    if (counter_) *counter_ += static_cast<uint64_t>(done);
  }
  return true;
}

bool DataFile::Append(const void* data, size_t n) {
  if (fd_ < 0 || failed_) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  if (used_ + n > kBufferBytes) {
    if (!Flush()) return false;
    if (n >= kBufferBytes) return WriteAll(p, n);
  }
  std::memcpy(buffer_.get() + used_, p, n);
  used_ += n;
  return true;
}

bool DataFile::AppendZeros(size_t n) {
  static const uint8_t zeros[4096] = {};
  while (n > 0) {
    size_t part = n < sizeof zeros ? n : sizeof zeros;
    if (!Append(zeros, part)) return false;
    n -= part;
  }
  return true;
}

bool DataFile::Flush() {
  if (fd_ < 0 || failed_) return false;
  size_t n = used_;
  used_ = 0;
  return WriteAll(buffer_.get(), n);
}

bool DataFile::Patch(uint64_t position, const void* data, size_t n) {
  if (!Flush()) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t done = ::pwrite(fd_, p, n, static_cast<off_t>(position));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return Fail("count update failed");
    }
    p += done;
    n -= static_cast<size_t>(done);
    position += static_cast<uint64_t>(done);
  }
  return true;
}

bool DataFile::PatchWritten(uint64_t position, const void* data, size_t n) {
  if (fd_ < 0 || position + n > flushed_) return false;
  return ::pwrite(fd_, data, n, static_cast<off_t>(position)) == static_cast<ssize_t>(n);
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
