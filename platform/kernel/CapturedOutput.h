#pragma once
// What a started program writes on its standard error, kept for the program that
// started it: an anonymous file (nothing on disk, gone once both have closed it) that the
// child writes to in place of its standard error and the parent reads back whenever it
// looks. Writing never fails or blocks the child, whether the parent reads or has ended.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class CapturedOutput {
 public:
  // An invalid capture when no anonymous file can be made (Descriptor() is -1).
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // What to give the child as its standard error.
  int Descriptor() const { return fd_; }
  // The whole lines written since the last call, without their line ends; with
  // `evenUnfinished`, a last line not ended yet too (the child has ended).
  std::vector<std::string> TakeLines(bool evenUnfinished = false);

 private:
  int fd_ = -1;
  uint64_t read_ = 0;  // what has been read so far
  std::string partial_;
};

}  // namespace platform
