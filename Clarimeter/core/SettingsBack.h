#pragma once
// A background run measures the units on the channels as the user set them. When it
// takes the instance's turn, an electrode test may have ended just before: one that
// ended by itself has queued its settings back, one that was killed left them for
// whoever takes the turn next (qzKeptSettings.h), and the turn has sent them. Either way
// the instrument has yet to take them. The run waits, looking now and then without
// blocking its window, until the instrument has answered every request queued before
// and every channel holds again what the ended tests kept for the user.
//
// The wait is counted in the instrument's heartbeats, not by the clock: a main program
// that is slow to take the requests also sends its heartbeats slowly. One that sends
// none at all is the run's own quiet limit's to end.

#include "instlib/qzRings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace clarimeter {

class SettingsBack {
 public:
  enum class Look { kBack, kWaiting, kNotBack };

  // Heartbeats (10 ms of the instrument each) after the last request went back within
  // which the settings must be back: the instrument takes several hundred requests a
  // second.
  static constexpr uint32_t kHeartbeatLimit = 3000;

  // Marks the requests queued now (what the turn sent back among them).
  explicit SettingsBack(unsigned instance);

  // Sends back what ended tests still keep (a ring that was full before) and looks.
  Look Check();
  void OnHeartbeat() { ++heartbeats_; }

  // The channels that did not hold the user's settings at the last look.
  const std::vector<uint32_t>& NotBack() const { return notBack_; }
  // Why a run that gave up waiting could not measure.
  std::string NotBackText() const;

 private:
  void Mark();

  unsigned instance_;
  qzQueuedRequestsMark mark_;
  uint32_t heartbeats_ = 0;
  std::vector<uint32_t> notBack_;
};

}  // namespace clarimeter
