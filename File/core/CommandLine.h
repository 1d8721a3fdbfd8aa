#pragma once
// The recording program's command line: "--start" records at the first data message,
// "--filename" and "--comment" are each followed by their text (a single dash also does).
// --instance belongs to the application base and is ignored here.

#include <string>
#include <vector>

namespace filecore {

class FileCommandLine {
 public:
  // One argument as the framework hands it: a flag arrives without its first "-".
  void ParseParam(const char* param, bool flag, bool last);
  // Every argument after the program's own name.
  static FileCommandLine Parse(const std::vector<std::string>& argv);

  bool start = false;
  std::string fileName;
  std::string comment;

 private:
  enum Pending { kNone = 0, kFileName = 1, kComment = 2 };
  int pending_ = kNone;
};

}  // namespace filecore
