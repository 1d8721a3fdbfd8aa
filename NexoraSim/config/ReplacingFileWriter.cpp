/*
 * Collects output in a newly created temporary file and renames it over the destination on commit.
 * The file pointer carries the state: null means that creation failed or the writer is finished,
 * so writes are then ignored and a commit fails.
 */
#include "NexoraSim/config/ReplacingFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {
std::atomic<unsigned> g_serial{0};
}  // namespace

ReplacingFileWriter::ReplacingFileWriter(const std::string& path, mode_t mode) : path_(path) {
  for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
    // The process id separates processes, the atomic serial the writers within one.
    temporary_ = path_ + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(g_serial++);
    // Never through an existing name.
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
      close(fd);
      unlink(temporary_.c_str());
      break;
    }
  }
}

ReplacingFileWriter::~ReplacingFileWriter() { Discard(); }

void ReplacingFileWriter::Write(const void* data, size_t size) {
  if (file_ == nullptr || failed_ || size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
}

bool ReplacingFileWriter::Commit() {
  if (file_ == nullptr) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  // The close stands first so that it runs even after an earlier failure; the null pointer then
  // keeps the destructor from closing again.
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temporary_.c_str(), path_.c_str()) == 0;
  if (!ok) unlink(temporary_.c_str());
  temporary_.clear();
  return ok;
}

void ReplacingFileWriter::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(temporary_.c_str());
}
