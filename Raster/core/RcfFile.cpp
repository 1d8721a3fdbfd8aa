/*
 * Moves the raster's line settings between a model, their byte form and a file. Loading runs
 * LoadRcfFile, ParseRcf, then ApplyRcf; saving runs EncodeRcf, then SaveRcfFile. ParseRcf checks
 * only the header and the record lengths, so the values inside the records are judged in ApplyRcf
 * and by the model's AddLine.
 */
#include "Raster/core/RcfFile.h"
#include "platform/kernel/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace raster {

namespace {

constexpr char kMagic[4] = {'T', 'R', 'C', 'F'};
constexpr uint16_t kVersion = 1;

std::string WithPath(const char* format, const std::string& path) {
  // The 64 spare bytes hold the fixed wording around the path and the terminator.
  std::vector<char> text(path.size() + 64);
  std::snprintf(text.data(), text.size(), format, path.c_str());
  return text.data();
}

}  // namespace

RcfStatus ParseRcf(std::span<const uint8_t> bytes, RcfContents& contents) {
  contents = {};
  if (bytes.size() < kRcfHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0) return RcfStatus::NotRcf;
  if (uint16_t(bytes[4] | bytes[5] << 8) != kVersion) return RcfStatus::WrongVersion;
  contents.mode = bytes[6];
  // Only whole records are read: in 20 bytes they start at 7 and 13, and the byte at 19 is left
  // over.
  for (size_t at = kRcfHeaderBytes; at + kRcfRecordBytes <= bytes.size(); at += kRcfRecordBytes) {
    RcfRecord record;
    record.channel = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                     uint32_t(bytes[at + 3]) << 24;
    record.kind = bytes[at + 4];
    record.size = bytes[at + 5];
    contents.records.push_back(record);
  }
  return RcfStatus::Ok;
}

const char* RcfStatusMessage(RcfStatus status) {
  switch (status) {
    case RcfStatus::NotRcf:
      return "This does not appear to be a valid file type.";
    case RcfStatus::WrongVersion:
      return "Incorrect version of the file.";
    case RcfStatus::Ok:
      break;
  }
  return "";
}

std::vector<uint8_t> EncodeRcf(const RasterModel& model) {
  std::vector<uint8_t> bytes(kMagic, kMagic + 4);
  bytes.push_back(uint8_t(kVersion));
  bytes.push_back(uint8_t(kVersion >> 8));
  bytes.push_back(model.SingleLine() ? 0 : 1);
  for (int id : model.Order()) {
    const uint32_t channel = LineChannel(id);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(channel >> shift));
    bytes.push_back(uint8_t(LineKind(id)));
    bytes.push_back(uint8_t(model.Size(id)));
  }
  return bytes;
}

int ApplyRcf(RasterModel& model, const RcfContents& contents) {
  model.ClearLines();
  // The mode is set before the lines are added because it decides which kinds AddLine accepts.
  model.SetSingleLineFlag(contents.mode == 0);
  // A kind above 16 would run into the next channel's ids: LineId(1, 17) is 17, the same as
  // LineId(2, 0).
  for (const RcfRecord& record : contents.records)
    if (record.kind <= kLastKind) model.AddLine(record.channel, record.kind, record.size);
  model.BuildGroupLists();
  return contents.mode <= 1 ? contents.mode : 2;
}

std::string LoadRcfFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const std::string failure = WithPath("Unable to open\n%s\n\nLoading aborted.", path);
  const std::optional<std::string> content = platform::ReadRegularFile(path, kRcfMaxBytes);
  if (!content) return failure;
  bytes.assign(content->begin(), content->end());
  return {};
}

std::string SaveRcfFile(const std::string& path, std::span<const uint8_t> bytes) {
  // The temporary file lies beside the target, so the rename stays within one folder and swaps the
  // file in a single step.
  const std::string temporary = path + ".saving";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return WithPath("Unable to open\n%s\n\nSaving aborted.", path);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is repeated, a short one continues after the bytes already taken, and a
    // result of 0 ends the loop instead of spinning.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += size_t(n);
  }
  // The data is flushed to the disk before the rename, so the final name does not point at content
  // still waiting to be written.
  const bool complete = written == bytes.size() && ::fsync(fd) == 0;
  // Closing is separate from the test above so that the descriptor is released after a failed
  // write too.
  const bool closed = ::close(fd) == 0;
  if (!complete || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return WithPath("Unable to write\n%s\n\nSaving aborted.", path);
  }
  return {};
}

}  // namespace raster
