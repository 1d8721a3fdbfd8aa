#pragma once
// The suite's diagnostic lines: one line per call on standard error, "<source>: <text>",
// written whole so lines of several threads never mix. Tests can catch the lines with a
// sink of their own. For what goes wrong where no window can tell it (a dropped ring
// slot, a refused request, a file that could not be written); never for what the user
// must see, and never for secrets.
//
//   platform::LogWarning("instlib", "transmit ring: %s", why);

#include <functional>
#include <string>

namespace platform {

enum class LogLevel { kInfo, kWarning, kError };

// `source` names the part that writes ("instlib", "Nexora"); null writes the text alone.
void LogInfo(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogWarning(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogError(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Receives every line (without its newline) in place of standard error; an empty sink
// restores standard error. Returns the sink before.
using LogSink = std::function<void(LogLevel level, const std::string& line)>;
LogSink SetLogSink(LogSink sink);

}  // namespace platform
