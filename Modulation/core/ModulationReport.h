#pragma once
// The texts of the modulation program: the saved report (the global index as the frame
// shows it, then one line per list row with its stored index) and the heading of the
// histogram column.

#include "Modulation/core/ModulationSettings.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace modulation {

struct IndexRow {
  std::string label;  // the channel's label
  uint32_t unit = 0;
  double index = 0;   // the stored modulation index
};

// `globalIndex` is the text of the frame's index counter, also when it is empty.
std::string ModulationReportText(const std::tm& now, const std::string& globalIndex, const std::vector<IndexRow>& rows);

// "Modulation:  L to H Hz in n Bins - sample size of S ms" at start, "window size" once
// the settings were changed.
std::string HistogramHeading(const Settings& settings, int slotMs, bool changed);

// The mean of the rows' indices; none without rows.
std::optional<double> MeanIndex(const std::vector<double>& indices);

}  // namespace modulation
