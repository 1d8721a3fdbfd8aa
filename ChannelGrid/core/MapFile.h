#pragma once
// Electrode map files (.cmp): plain text that tells where each electrode lies on the
// array. Comment lines ("//") come first, then one description line, then one entry per
// electrode: column, row, bank (A..P or 1..16), pin (1..32) and an optional label,
// separated by blanks, commas, tabs or carriage returns. The first line with fewer than
// four fields ends the entries.
//
// A map file is outside input (the operator's file, or a name received from another PC):
// only regular files are read, at most kMapFileMaxBytes; a line longer than 255
// characters is cut there and reading goes on with the next line; numbers saturate;
// labels lose control characters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grid {

constexpr std::size_t kMapFileMaxBytes = 1 << 20;
constexpr std::size_t kMapLineMax = 255;
constexpr std::size_t kMapDescriptionMax = 45;
constexpr std::size_t kMapLabelMax = 16;
constexpr int kMapBanks = 16;
constexpr int kMapPins = 32;

struct MapEntry {
  int32_t column = 0;
  int32_t row = 0;
  int32_t bank = 0;  // 1..16 when valid
  int32_t pin = 0;   // 1..32 when valid
  std::optional<std::string> label;

  // Valid on a system of `channels` channels (column and row are below it).
  bool IsValid(uint32_t channels) const;
  // 0-based channel index: (bank - 1) * 32 + (pin - 1). Only for a valid entry.
  uint32_t Index() const { return uint32_t(bank - 1) * kMapPins + uint32_t(pin - 1); }
  bool operator==(const MapEntry&) const = default;
};

struct MapFileText {
  bool hasDescription = false;
  std::string description;
  std::vector<MapEntry> entries;  // every entry line, valid or not, in file order
};

// Parses the text of a map file.
MapFileText ParseMapText(std::string_view text);

// Reads a map file: its text, or nothing when it cannot be opened, is not a regular file
// (a FIFO, a device, a folder) or cannot be read. Bytes beyond kMapFileMaxBytes are not read.
std::optional<std::string> ReadMapFile(const std::string& path);

// atoi with saturation to the 32-bit range: optional blanks and sign, then the leading
// digits; no digits gives 0.
int32_t SaturatingAtoi(std::string_view text);

// A text cut to at most `limit` bytes at a character boundary, control characters dropped.
std::string CleanMapText(std::string_view text, std::size_t limit);

}  // namespace grid
