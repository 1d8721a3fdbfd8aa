#pragma once
// What the analysis programs' saved reports share: the date line under the title, the
// channel label as a report prints it, and writing the whole text to a file.

#include <cstdint>
#include <ctime>
#include <string>

namespace listener {

// "* %2d %s %4d     %2d:%02d:%02d\n*\n": day of the month, English month name, year,
// hour, minute, second of `now`.
std::string ReportDateLines(const std::tm& now);

// The label of a system-wide channel of the attached instance; the record's 16 bytes
// need not be terminated. Empty for a channel the instance does not have.
std::string ChannelLabel(uint32_t channel);

// Writes a whole text file (truncating, or appending); false when it could not be
// opened or written completely.
bool WriteTextFile(const std::string& path, const std::string& text, bool append = false);

}  // namespace listener
