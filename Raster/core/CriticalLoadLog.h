#pragma once
// The line the raster appends to the suite's log file when the receive ring's load
// became critical (the display programs' shared log line, instlib/client).

#include "instlib/client/CriticalLoadLog.h"

#include <ctime>
#include <string>

namespace raster {

inline std::string CriticalLoadLine(const std::tm& local) {
  return instlib::client::CriticalLoadLine("Raster", local);
}
// The setting names a file, or a folder, which gets "RasterLogFile.log".
inline std::string CriticalLoadLogPath(const std::string& setting) {
  return instlib::client::CriticalLoadLogPath(setting, "RasterLogFile.log");
}
using instlib::client::AppendCriticalLoad;

}  // namespace raster
