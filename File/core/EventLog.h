#pragma once
// The recording program's event log: one line per event appended to the file the shared
// setting "Log File Name" names (the main program's log of the instance), opened and
// closed for each line. A name that is a folder (no "." in its last part) gets no lines.

#include <cstdint>
#include <ctime>
#include <string>

#include "File/core/RecorderTexts.h"

namespace filecore {

class EventLog {
 public:
  EventLog(std::string fileName, Layout layout) : fileName_(std::move(fileName)), layout_(layout) {}

  // "<time in samples, hex> <date>\t<time>\tFile: <text>\r\n"; false when the line could
  // not be written (it is dropped).
  bool Write(int code, uint64_t time) const;

  // The line of a code at a sample time and a local time.
  std::string Line(int code, uint64_t time, time_t when) const;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  Layout layout_;
};

}  // namespace filecore
