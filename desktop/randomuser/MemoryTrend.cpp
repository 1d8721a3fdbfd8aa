/*
 * Keeps a process's memory samples with the length of the current and the longest rise, and reads
 * such a sample from /proc.
 */
#include "desktop/randomuser/MemoryTrend.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace randomuser {

void MemoryTrend::Add(uint64_t kilobytes) {
  // An equal or lower sample starts the count again: 10, 12, 15, 15 counts 0, 1, 2, 0, and the
  // longest stays 2.
  rising_ = !values_.empty() && kilobytes > values_.back() ? rising_ + 1 : 0;
  longest_ = std::max(longest_, rising_);
  values_.push_back(kilobytes);
}

bool MemoryTrend::RisesAtEverySample() const { return rising_ >= samples_; }

std::string MemoryTrend::Summary() const {
  std::ostringstream text;
  if (values_.empty()) return "no sample";
  text << values_.front() << " -> " << values_.back() << " kB over " << values_.size() << " samples";
  if (RisesAtEverySample()) text << ", rising at each of the last " << rising_;
  text << " (the longest rise " << longest_ << " samples)";
  return text.str();
}

std::optional<uint64_t> AnonymousKilobytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) != 0) continue;
    std::istringstream fields(line.substr(8));
    uint64_t kilobytes = 0;
    // No readable RssAnon line, as for an ended process, falls through to no value.
    if (fields >> kilobytes) return kilobytes;
  }
  return std::nullopt;
}

}  // namespace randomuser
