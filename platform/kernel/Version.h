#pragma once
// The suite's version: major, minor and build, compiled into every program that reads it
// (the project's version), and found again in another program file of the suite by the
// version mark that the compiled-in text carries.

#include <string>

namespace platform {

struct FileVersion {
  int major = 0;
  int minor = 0;
  int build = 0;
  bool valid = false;
};

// The running program's version.
FileVersion ProgramVersion();

// The version a program file carries; invalid when the file cannot be read or has no mark.
FileVersion ReadFileVersion(const std::string& path);

// "major.minor.build" with anything after it; invalid when the three numbers are not there.
FileVersion ParseVersionText(const char* text);

}  // namespace platform
