/*
 * Formats an event as one line of text and appends it to the log file, creating the folders first
 * and reopening the file for each line.
 */
#include "File/core/EventLog.h"

#include <cstdio>

#include "File/core/FileNames.h"
#include "File/writers/FileNaming.h"

namespace filecore {

std::string EventLog::Line(int code, uint64_t time, time_t when) const {
  tm local{};
  localtime_r(&when, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%m/%d/%Y\t%H:%M:%S\t", &local);
  char head[32];
  // The sample time is written in hexadecimal without a prefix: 255 becomes "FF ".
  std::snprintf(head, sizeof head, "%llX ", static_cast<unsigned long long>(time));
  return std::string(head) + stamp + "File: " + std::string(LogText(code, layout_)) + "\r\n";
}

bool EventLog::Write(int code, uint64_t time) const {
  if (fileName_.empty() || LogText(code, layout_).empty()) return false;
  // A last part with a "." names the file; otherwise the whole name is a folder.
  const bool namesFile = LastComponent(fileName_).find('.') != std::string::npos;
  filewriters::CreateDirectoryTree(namesFile ? fileName_ : fileName_ + "/");
  std::FILE* file = std::fopen(fileName_.c_str(), "a+");
  if (!file) return false;
  const std::string line = Line(code, time, std::time(nullptr));
  const bool written = std::fputs(line.c_str(), file) >= 0;
  // fclose comes first so that the file is closed even after a failed write; it also reports
  // errors that surface only when buffered text is flushed.
  return std::fclose(file) == 0 && written;
}

}  // namespace filecore
