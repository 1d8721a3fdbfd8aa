#pragma once
// Names of the files of a recording set and small path and time helpers.

#include <time.h>

#include <array>
#include <cstdint>
#include <string>

namespace filewriters {

class InstrumentConfig;

// Base path with the per-instrument prefix of instrument (1..3) put before its file-name
// part: "NSP-"/"Hub%d-" with the multi-instrument flag, "NSP%d-" when several instruments
// run or for instruments 2 and 3, none otherwise; never twice.
std::string PerInstrumentPath(const std::string& basePath, unsigned instrument,
                              const InstrumentConfig& config);

// Splits after the last '/' or '\': {folder with its separator, file name}.
std::pair<std::string, std::string> SplitFolder(const std::string& path);

// Creates every folder of the chain leading to the last separator of `path`.
// False when a folder cannot be made because its parent is missing.
bool CreateDirectoryTree(const std::string& path);

// "YYYYMMDD-HHMMSS" of the local time.
std::string MakeTimeStamp(const timespec& now);

// The eight 16-bit creation-time fields in UTC: year, month, day of week (0 = Sunday),
// day, hour, minute, second, milliseconds.
std::array<uint16_t, 8> SystemTimeUtc(const timespec& now);

}  // namespace filewriters
