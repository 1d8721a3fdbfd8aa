#include "File/core/SyncPulse.h"

namespace filecore {

void SyncPulseTrain::Start() {
  shown_ = false;
  word_ = 0;
  bit_ = 0;
  armed_ = true;
}

std::optional<uint8_t> SyncPulseTrain::Step() {
  if (!armed_) return std::nullopt;
  if (shown_) {
    shown_ = false;
    return 0;
  }
  uint8_t level = static_cast<uint8_t>((CodeWord(word_) >> bit_) & 1u);
  ++bit_;
  shown_ = true;
  if (bit_ >= kBits) {
    // The train is complete: the line returns to 0 and the next word waits for its turn.
    level = 0;
    word_ = (word_ + 1) % kWords;
    bit_ = 0;
    armed_ = false;
  }
  return level;
}

}  // namespace filecore
