#pragma once
// A process's anonymous memory, sampled at even times over its life: whether it rises at
// every sample (a leak, or a cache that has not levelled off yet), or has come to rest.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace randomuser {

class MemoryTrend {
 public:
  // Rising at `samples` samples on end counts as growing.
  explicit MemoryTrend(int samples) : samples_(samples) {}

  void Add(uint64_t kilobytes);
  // Whether the last `samples` samples each rose above the one before.
  bool RisesAtEverySample() const;
  // The longest run of samples each above the one before, over the whole life.
  int LongestRise() const { return longest_; }
  const std::vector<uint64_t>& Samples() const { return values_; }
  // "3712 -> 4105 kB over 36 samples, rising at each of the last 12".
  std::string Summary() const;

 private:
  int samples_;
  std::vector<uint64_t> values_;
  int rising_ = 0;
  int longest_ = 0;
};

// The anonymous resident memory of a process (RssAnon of /proc/<pid>/status), in kB; none
// when it has ended.
std::optional<uint64_t> AnonymousKilobytes(int pid);

}  // namespace randomuser
