#pragma once
// The line the raster appends to the suite's log file when the receive ring's load
// became critical.

#include <ctime>
#include <string>

namespace raster {

std::string CriticalLoadLine(const std::tm& local);
// The file the line goes to: the setting names a file, or a folder (a trailing
// separator or no '.'), which gets "RasterLogFile.log".
std::string CriticalLoadLogPath(const std::string& setting);
// Creates the missing folders and appends; false on any failure.
bool AppendCriticalLoad(const std::string& path, const std::string& line);

}  // namespace raster
