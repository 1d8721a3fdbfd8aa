#pragma once
// What a finished, locked or loaded sorting phase leaves behind: the auto sorting summary
// text (kept in the shared settings and shown by the summary dialog) and the line in the
// program's log file. The local time is passed in, so the texts do not depend on a clock.

#include <cstdint>
#include <ctime>
#include <string>

namespace nexora {

enum SortingOutcome : int {
  kSortingCompleted = 0,
  kSortingLocked = 1,
  kSortingAndStatisticsLocked = 2,
  kSortingLoadedFromRules = 3,
};

// The summary text: title, time of the run, the outcome's line (none for other values),
// then how many front-end channels were sorted into how many units on average.
std::string SortingSummaryText(int outcome, const std::tm& local, uint32_t frontEndChannels, uint32_t unitsDefined);
// The program-log line of an outcome 0..3 (ending in "\r\n"); empty for other values.
std::string SortingEventLine(int outcome, const std::tm& local);
// The units (1..5) defined on the front-end channels 1..n.
uint32_t CountDefinedUnits(uint32_t frontEndChannels, unsigned instance);
// The instance's front-end channel count from its status buffer (0 when not open).
uint32_t FrontEndChannelsOf(unsigned instance);

}  // namespace nexora
