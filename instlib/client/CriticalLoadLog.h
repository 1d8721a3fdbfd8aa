#pragma once
// The line a display program appends to the suite's log file when the receive ring's
// load became critical ("<date>\t<time>\t<Program>: Load Level became critical!").

#include <ctime>
#include <string>

namespace instlib::client {

std::string CriticalLoadLine(const std::string& program, const std::tm& local);
// The file the line goes to: the setting names a file, or a folder (a trailing
// separator or no '.' in its last part), which gets `fileName`.
std::string CriticalLoadLogPath(const std::string& setting, const std::string& fileName);
// Creates the missing folders and appends; false on any failure.
bool AppendCriticalLoad(const std::string& path, const std::string& line);

}  // namespace instlib::client
