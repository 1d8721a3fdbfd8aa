#include "File/core/CommandLine.h"

#include <string_view>

namespace filecore {

void FileCommandLine::ParseParam(const char* param, bool flag, bool /*last*/) {
  const std::string_view text = param ? param : "";
  if (!flag) {
    // The kind stays: a later plain argument overwrites the earlier one.
    if (pending_ == kFileName) fileName = text;
    if (pending_ == kComment) comment = text;
    return;
  }
  // "--start" arrives as "-start", "-start" as "start".
  if (text == "-start" || text == "start") {
    start = true;
  } else if (text == "-filename" || text == "filename") {
    pending_ = kFileName;
  } else if (text == "-comment" || text == "comment") {
    pending_ = kComment;
  } else {
    pending_ = kNone;
  }
}

FileCommandLine FileCommandLine::Parse(const std::vector<std::string>& argv) {
  FileCommandLine line;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // Only "-" marks a flag: "/" begins the absolute paths of this system.
    const bool flag = arg.size() > 1 && arg[0] == '-';
    line.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag, i + 1 == argv.size());
  }
  return line;
}

}  // namespace filecore
