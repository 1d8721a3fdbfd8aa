#pragma once
// What the end-to-end tests of the electrode-test programs share: a copy of the
// instance's configuration image to compare the image with record by record, the wait
// until the instrument has taken every request sent so far, the ways a program is ended
// from outside (SIGTERM, SIGINT, the close box of its main window) and what a program
// that has ended must not leave behind.

#include "instlib/qzConfigImage.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grid::testing {

// The attached instance's configuration image as it was when the copy was made.
class ConfigImageCopy {
 public:
  ConfigImageCopy();
  ~ConfigImageCopy();

  const qzCFGBUFF& Image() const { return *copy_; }
  // Every record of the image now that differs from the copy, time stamps and report
  // types left aside: "chaninfo[12] (channel 13): label spkopts smpgroup" for a channel,
  // the record's name and index for the others.
  std::vector<std::string> Differences() const;
  // Sends the copy's channel records (labels too) and adaptive filters back and waits
  // until the instrument has taken them: what a test does after a program that failed
  // it left the configuration changed, so the next case starts as the first did.
  void PutBack() const;

 private:
  std::unique_ptr<qzCFGBUFF> copy_;
};

// Sends a request nobody else sends and waits until the instrument has answered it:
// by then it has taken every request sent before. False at the deadline.
bool WaitUntilRequestsTaken(int timeoutMs = 120000);

enum class Ending { kSigterm, kSigint, kCloseBox };
const char* NameOf(Ending ending);

// Ends a program as the desktop would: a signal, or WM_CLOSE to its main window (the
// first top-level window of the process with that title).
bool EndProgram(platform::ChildProcess& program, Ending ending, const std::string& mainTitle);

// Waits for the program to end: its exit code, or nothing when it still runs at the deadline.
std::optional<int> WaitForEnd(platform::ChildProcess& program, int timeoutMs);

// The lock files and shared objects of the test's namespace whose name contains `name`
// (a program's single-copy guards are named after its application mutex).
std::vector<std::string> ObjectsNamed(const platform::testing::TestEnvironment& env, const std::string& name);

// The channels of the attached instance's first instrument in sample group `group`.
uint32_t GroupLength(uint32_t group);

}  // namespace grid::testing
