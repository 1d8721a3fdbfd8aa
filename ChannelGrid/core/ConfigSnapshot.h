#pragma once
// A private copy of an instance's configuration image, taken before a test changes the
// channels' sampling and filters, and sent back channel record by channel record when
// the test ends. Only the first Take copies: every later restore returns to the
// configuration before the first test of the program's life.
//
// Take first sends back what tests that ended without restoring left in the instrument,
// and waits until the instrument has answered every request queued before it (another
// program's restore, say), so the copy holds the settings those requests set; what tests
// still running keep for the user (qzKeptSettings.h) stands in the copy for what they
// set. A test never takes another test's settings for the user's.
//
// Restore re-sends each present channel record as a set-everything request with the
// channel's current label field, all 16 bytes as the instrument holds them (a label
// changed during the test stays, an unchanged one goes back byte for byte), then each
// running instrument's adaptive-filter record as its request. Every send is checked: a
// full transmit ring is retried, and a packet that still cannot go makes the restore
// fail, so the caller can say the instrument keeps the test's settings.

#include "instlib/qzConfigImage.h"
#include "instlib/qzKeptSettings.h"

#include <functional>
#include <memory>

namespace grid {

class ConfigSnapshot {
 public:
  // Sends one packet: qzSendPacket's result (0 sent, 4 transmit ring full, ...).
  using Send = qzSendRequest;
  // Reads a channel's current label field whole (16 bytes, not always terminated):
  // false when there is none.
  using CurrentLabel = qzCurrentLabel;
  // Whether instrument 1..3 runs now.
  using IsRunning = qzInstrumentRunning;

  ConfigSnapshot() = default;

  bool HasCopy() const { return copy_ != nullptr; }
  // The copy, or null.
  const qzCFGBUFF* Copy() const { return copy_.get(); }
  // Copies the instance's image unless a copy exists: true.
  bool Take(unsigned instance = 0);
  bool Take(const qzCFGBUFF& image);
  // False without a copy or when a packet could not be sent.
  bool Restore(unsigned instance = 0);
  bool Restore(const Send& send, const CurrentLabel& label, const IsRunning& running) const;

  // A send is tried this often while the transmit ring stays full.
  static constexpr int kSendAttempts = qzSEND_BACK_ATTEMPTS;
  // How long Take waits for requests queued before it: several thousand at most (the
  // instrument takes four every 10 ms), sent by a program that has just ended.
  static constexpr unsigned kQueuedRequestsWaitMs = 20000;

 private:
  std::unique_ptr<qzCFGBUFF> copy_;
};

}  // namespace grid
