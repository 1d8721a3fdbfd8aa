#pragma once
// Writes a file beside its destination and puts it in place only when every write and
// the close succeeded: a failed save (a full disk) never leaves a truncated file where
// the old one was.

#include <cstddef>
#include <sys/types.h>

#include <cstdio>
#include <string>

class ReplacingFileWriter {
public:
  // `mode` is that of the new file (the umask applies); 0600 keeps it to its owner.
  explicit ReplacingFileWriter(const std::string& path, mode_t mode = 0666);
  ~ReplacingFileWriter();  // a writer that was not committed removes its temporary file
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // A failed write is remembered and makes Commit fail.
  void Write(const void* data, size_t size);
  void WriteText(const std::string& text) { Write(text.data(), text.size()); }
  // Flushes, closes and renames over the destination; false when anything failed.
  bool Commit();

private:
  void Discard();

  std::string path_;
  std::string temporary_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};
