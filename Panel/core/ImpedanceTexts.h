#pragma once
// "Show Impedances": each cell's extra text from a values file Ohmsweep saved. The file
// has one channel line per front-end channel, so the lines go to the front-end cells in
// channel order; the other cells keep their texts.

#include "ChannelGrid/impedance/ValuesFile.h"

#include <string>
#include <vector>

namespace panel {

enum class ImpedanceOutcome { kApplied, kCancelled, kCannotOpen, kNotValuesFile, kTooFewLines };

// The message the operator sees, or nullptr when there is none.
const char* ImpedanceMessage(ImpedanceOutcome outcome);

// Sets `extraTexts` (index = channel - 1) from the file's content. A file with fewer
// lines than front-end cells fills the cells it has lines for; the rest keep their texts.
ImpedanceOutcome ApplyImpedanceTexts(const impedance::ValuesFileContent& content, const std::vector<bool>& frontEnd,
                                     std::vector<std::string>& extraTexts);

// A cancelled choice: every cell's extra text becomes a single blank.
void BlankExtraTexts(std::vector<std::string>& extraTexts);

// Reads the chosen file and applies it.
ImpedanceOutcome ShowImpedances(const std::string& path, const std::vector<bool>& frontEnd,
                                std::vector<std::string>& extraTexts);

}  // namespace panel
