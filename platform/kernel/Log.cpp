/*
 * Formats printf-style messages into one line each and passes the line, under one lock, to the
 * installed sink or else to standard error.
 */
#include "platform/kernel/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

void WriteLine(LogLevel level, const char* source, const char* format, va_list args) {
  char text[1024];
  // Text beyond 1023 characters is cut off, as the terminator takes the last byte.
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = source ? std::string(source) + ": " + text : std::string(text);
  // Held while the sink runs, so a sink must not log or call SetLogSink itself: the mutex is not
  // recursive.
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(level, line);
    return;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

#define VELTRANE_LOG_AT(level)             \
  va_list args;                            \
  va_start(args, format);                  \
  WriteLine(level, source, format, args);  \
  va_end(args)

void LogInfo(const char* source, const char* format, ...) { VELTRANE_LOG_AT(LogLevel::kInfo); }
void LogWarning(const char* source, const char* format, ...) { VELTRANE_LOG_AT(LogLevel::kWarning); }
void LogError(const char* source, const char* format, ...) { VELTRANE_LOG_AT(LogLevel::kError); }

#undef VELTRANE_LOG_AT

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  // The swap leaves the previous sink in the parameter, which is then returned.
  std::swap(Sink(), sink);
  return sink;
}

}  // namespace platform
