// The sync-pulse train on a fake clock: what the digital output shows over time.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "File/core/RecorderTexts.h"
#include "File/core/SyncPulse.h"

namespace filecore {
namespace {

// The two timers of the recorder over a clock in milliseconds: the step first after
// 1000 ms then every 30 ms, the arming every 14,063 ms. The output's level at each time
// it is set.
std::map<unsigned, uint8_t> RunTrains(unsigned untilMs) {
  SyncPulseTrain train;
  train.Start();
  std::map<unsigned, uint8_t> levels;
  unsigned nextStep = kPulseFirstStepMs, nextArm = kPulseTrainMs;
  for (unsigned now = 0; now <= untilMs; ++now) {
    if (now == nextArm) {
      train.Arm();
      nextArm += kPulseTrainMs;
    }
    if (now == nextStep) {
      if (auto level = train.Step()) levels[now] = *level;
      nextStep += kPulseStepMs;
    }
  }
  return levels;
}

// The word a train sends from its start time: bit b is the level at start + 60 b ms,
// with 0 on the line 30 ms after each bit; the last bit (always 0) ends the train.
uint16_t WordAt(const std::map<unsigned, uint8_t>& levels, unsigned start) {
  uint16_t word = 0;
  for (unsigned bit = 0; bit < SyncPulseTrain::kBits; ++bit) {
    const unsigned shown = start + 60 * bit;
    EXPECT_EQ(levels.count(shown), 1u) << "bit " << bit;
    if (levels.count(shown) && levels.at(shown)) word |= uint16_t(1u << bit);
    if (bit + 1 < SyncPulseTrain::kBits) {
      EXPECT_EQ(levels.count(shown + 30) ? levels.at(shown + 30) : 1, 0) << "the gap after bit " << bit;
    }
  }
  return word;
}

TEST(SyncPulse, TrainsCarryTheirNumberLowestBitFirst) {
  EXPECT_EQ(SyncPulseTrain::CodeWord(0), 0x3FF);
  EXPECT_EQ(SyncPulseTrain::CodeWord(255), 0x201);
  EXPECT_EQ(SyncPulseTrain::CodeWord(256), 0x3FF);
  const auto levels = RunTrains(3 * kPulseTrainMs + 1000);
  // The first train begins with the first step; later ones with the step after their
  // arming (one gap step first).
  EXPECT_EQ(WordAt(levels, kPulseFirstStepMs), 0x3FF);
  unsigned trainStart = 0;
  for (unsigned k = 2; k <= 3; ++k) {
    const unsigned arm = (k - 1) * kPulseTrainMs;
    unsigned step = kPulseFirstStepMs;
    while (step < arm) step += kPulseStepMs;
    trainStart = step + kPulseStepMs;
    EXPECT_EQ(WordAt(levels, trainStart), 1023 - 2 * (k - 1)) << "train " << k;
  }
  // Between trains the line stays at 0.
  for (const auto& [time, level] : levels) {
    if (time > kPulseFirstStepMs + 11 * 60 && time < kPulseTrainMs) {
      EXPECT_EQ(level, 0) << time;
    }
  }
  // Bit 10 is always 0 and bit 9 always 1.
  for (unsigned k = 0; k < 256; ++k) {
    EXPECT_EQ(SyncPulseTrain::CodeWord(k) & 0x400, 0);
    EXPECT_EQ(SyncPulseTrain::CodeWord(k) & 0x201, 0x201);
    EXPECT_EQ((SyncPulseTrain::CodeWord(k) >> 1) & 0xFF, 255 - k);
  }
}

TEST(SyncPulse, AStoppedTrainPutsNothingOut) {
  SyncPulseTrain train;
  train.Start();
  EXPECT_TRUE(train.Step());
  train.Stop();
  EXPECT_FALSE(train.Step());
  train.Start();  // a new recording numbers from 0 again
  EXPECT_EQ(train.Step(), uint8_t(1));
}

}  // namespace
}  // namespace filecore
