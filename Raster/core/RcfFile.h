#pragma once
// The raster's settings: which lines, in which order, at which size, in which mode.
// Little-endian, no padding: "TRCF", version u16 = 1, the mode byte, then one 6-byte
// record {u32 channel, u8 kind, u8 size} per displayed line in display order. The same
// bytes are a ".rcf" file and the "Config" value of the program's "General" section.
// Both come from outside the program: every field is checked before it is used.

#include "Raster/core/RasterModel.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace raster {

constexpr size_t kRcfHeaderBytes = 7;
constexpr size_t kRcfRecordBytes = 6;
// A settings file is a few kilobytes; anything far above is not one.
constexpr size_t kRcfMaxBytes = 1 << 20;

struct RcfRecord {
  uint32_t channel = 0;
  uint8_t kind = 0;
  uint8_t size = 0;
  bool operator==(const RcfRecord&) const = default;
};

struct RcfContents {
  uint8_t mode = 0;
  std::vector<RcfRecord> records;
};

enum class RcfStatus { Ok, NotRcf, WrongVersion };

// Reads the header and every whole record; a partial record at the end is ignored.
RcfStatus ParseRcf(std::span<const uint8_t> bytes, RcfContents& contents);
// The message the operator sees for a refused header.
const char* RcfStatusMessage(RcfStatus status);

std::vector<uint8_t> EncodeRcf(const RasterModel& model);

// Replaces the model's lines with the records: mode byte 0 single-line, anything else
// split mode. Records that name no line of this system (channel 0 or beyond the comment
// line, a channel without analog or digital input, a kind above 16 or not of the mode)
// and repeats of a line are skipped; sizes are held to 1..9. Returns the line mode the
// frame shows: 0 single, 1 split, 2 for any other mode byte.
int ApplyRcf(RasterModel& model, const RcfContents& contents);

// Files. An empty result is success, else the message to show.
std::string LoadRcfFile(const std::string& path, std::vector<uint8_t>& bytes);
// The old file is replaced only when the new one is completely written.
std::string SaveRcfFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace raster
