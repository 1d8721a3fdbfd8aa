#pragma once
// The main program's log file: its name per instance, where it is kept for the other
// programs of the instance, and appending lines to it.

#include <ctime>
#include <string>

namespace nexora {

// The log folder as the user sees it on this machine.
std::string LogFolder();

// "<log folder>LogFile.log" for instance 0, "<log folder>LogFile-Instance<N>.log" otherwise.
std::string LogFileNameFor(unsigned instance);

// The log file of this instance as the shared settings name it (the log folder when
// nothing is stored).
std::string ProgramLogFileName();

// "%m/%d/%Y\t%H:%M:%S" in local time, followed by `separator`.
std::string LogTimeStamp(std::time_t when, const char* separator = "\t");

// Creates the file's folder and appends the text; false when the file cannot be opened.
bool AppendToLogFile(const std::string& fileName, const std::string& text);

// One line of the main program: time stamp, "Nexora: ", the text.
void WriteProgramLog(const std::string& text);

}  // namespace nexora
