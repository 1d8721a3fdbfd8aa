#pragma once
// The sorter's modes and the requests that change them, without the window (the
// window's side is SortingCommands): the sorter's two adaptive steps and how the
// commands change them, the menu states that follow every status report, the
// first-report question, the PCA recalculation requests and the stop-recording request
// that comes before a restart.
//
// Sorter modes are state of the instrument: every change reads the stored status first
// and writes both steps back together.

#include "instlib/qzMessageRecords.h"
#include "instlib/qzSortingRecords.h"

#include <cstdint>
#include <optional>

namespace nexora {

constexpr uint32_t kAdaptOff = 0;         // locked
constexpr uint32_t kAdaptContinuous = 1;
constexpr uint32_t kAdaptTimed = 2;       // until the elapsed minutes pass the time-out

struct SorterStatus {
  qzAdaptControl unitStats{};  // adaptation of the unit statistics
  qzAdaptControl numUnits{};   // adaptation of the number of units
};

// Nothing when the instance is not open or no status was reported.
std::optional<SorterStatus> ReadSorterStatus(unsigned instance);
int WriteSorterStatus(const SorterStatus& status, unsigned instance);

// The commands' changes (only the modes change).
SorterStatus ToggledContinuousSorting(SorterStatus status);  // both to 1, or units to 0
SorterStatus ToggledUnitStatisticsLock(SorterStatus status);
SorterStatus WithUnitCountLocked(SorterStatus status);       // units 0
SorterStatus WithAdaptationStopped(SorterStatus status);     // both 0
SorterStatus WithTimedSorting(SorterStatus status);          // units 2

// Menu states after a status report.
struct SortingMenuState {
  std::optional<bool> lockUnitStatisticsChecked;  // nothing: leave the check as it is
  bool continuousSortingChecked = false;
  // Rebuild, load and save sorting rules, lock and continuous are grayed while a timed
  // sorting run is in progress.
  bool sortingCommandsEnabled = true;
};
SortingMenuState MenuStateFor(const SorterStatus& status);

// What the first status report of a run of the program leads to.
enum class FirstStatusAction {
  kNothing,       // no question, progress stays as it is
  kAsk,           // ask "Sort ?"
  kShowProgress,  // a sorting phase is already under way
};
FirstStatusAction FirstStatusActionFor(const qzAdaptControl& numUnits, uint32_t autoalg);
// While the "Sort ?" question is open: whether this report ends it as "No".
bool EndsOpenSortQuestion(const qzAdaptControl& numUnits);

// Asks the instrument to recalculate the PCA basis of every channel whose sorting
// method shares a bit with the mask (one request per channel); returns their number.
uint32_t RequestPcaRecalculation(uint32_t methodMask, unsigned instance);
// Asks every running instrument to recalculate all its channels.
void RequestPcaRecalculationEverywhere(unsigned instance);
// Asks every running instrument to stop recording; `options` says why
// (qzFILECFG_TIMEDOUT when the recording program went quiet).
void SendStopRecording(unsigned instance, uint32_t options = qzFILECFG_COMMAND);

// The RMS multiplier another program sends: a number that is not finite is refused.
bool AcceptableRmsMultiplier(float multiplier);

}  // namespace nexora
