#pragma once
// The coded sync-pulse train on the first digital output while recording: a train of 11
// bits every 14,063 ms, each bit shown for 30 ms and followed by 30 ms at 0, lowest bit
// first. Train n (0 to 255 from the start of the recording, then again from 0) sends the
// word 1023 - 2n: bits 1 to 8 hold 255 - n, bit 0 and bit 9 are always 1, bit 10 is 0.
//
// The train only keeps the sequence; the recorder runs its two timers (a step every
// 30 ms, an arming every 14,063 ms) and puts the levels out.

#include <cstdint>
#include <optional>

namespace filecore {

class SyncPulseTrain {
 public:
  static constexpr unsigned kWords = 256;
  static constexpr unsigned kBits = 11;
  static constexpr uint16_t CodeWord(unsigned index) { return static_cast<uint16_t>(1023 - 2 * (index % kWords)); }

  // A recording starts: the first train is due at once, numbering from 0.
  void Start();
  // The recording stopped: no train is due.
  void Stop() { armed_ = false; }
  // The train timer: the next train is due.
  void Arm() { armed_ = true; }
  bool Armed() const { return armed_; }

  // One step of 30 ms: the level to put out, nothing when no train is due.
  std::optional<uint8_t> Step();

 private:
  bool shown_ = false;  // a bit is being shown; otherwise the gap after it
  unsigned word_ = 0;
  unsigned bit_ = 0;
  bool armed_ = false;
};

}  // namespace filecore
