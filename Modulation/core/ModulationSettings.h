#pragma once
// The modulation program's settings as stored in the registry, and what they mean for
// the measurement: the rate range and its bins, and the slot timing from the number of
// 50 ms windows per slot. Stored values are checked when read: a value out of its range
// (or a range whose top is not at least 2 Hz above its bottom) gives the default, so a
// value edited outside the program can neither divide by zero nor overrun the bins.

#include <cstdint>

namespace modulation {

constexpr uint32_t kMaxBins = 500;
constexpr uint32_t kMinBins = 2;
constexpr uint32_t kMaxLowHz = 498;
constexpr uint32_t kMinHighHz = 2;
constexpr uint32_t kMaxHighHz = 500;
constexpr uint32_t kMinWindows = 1;
constexpr uint32_t kMaxWindows = 20;
constexpr int kWindowMs = 50;
constexpr int kHeartbeatMs = 10;

struct Settings {
  uint32_t lowHz = 0;
  uint32_t highHz = 50;
  uint32_t bins = 10;
  uint32_t windows = 1;  // 50 ms windows per slot
  uint32_t autoPause = 1;
  uint32_t pauseSeconds = 60;
};

// The dialog's rule for a range: the top at least 2 Hz above the bottom.
constexpr bool IsFrequencyRangeAccepted(int64_t lowHz, int64_t highHz) { return lowHz + 1 < highHz; }

// Stored values made sound: each out of its range takes its default; a range the dialog
// would refuse takes the default range.
Settings ValidSettings(const Settings& stored);

struct SlotTiming {
  int slotsPerRefresh = 20;
  int slotMs = kWindowMs;
  int heartbeatsPerSlot = kWindowMs / kHeartbeatMs;
  bool operator==(const SlotTiming&) const = default;
};

// w windows: slots of 50 x w ms, 20 / w slots per refresh, 5 x w heartbeats
// per slot. A w out of 1..20 counts as 1.
SlotTiming TimingForWindows(uint32_t windows);

}  // namespace modulation
