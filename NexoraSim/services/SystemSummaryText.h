#pragma once
// The text of the system summary: what the diagnostics chain is doing and the results
// the sorting and the test programs left in the shared "Summary" section.

#include "NexoraSim/services/DiagnosticsChain.h"

#include <cstdint>
#include <string>

class COvoProfile;

namespace nexora {

struct SummaryResults {
  std::string spikeSort;      // "SpikeSort"
  std::string crosstalk;      // "Crosstalk"
  std::string signalToNoise;  // "Signal To Noise"
  std::string impedance;      // "Impedance"
};

// The seconds the signal-to-noise test is expected to take once it measures. The
// countdown never goes below zero: a test that takes longer, or waits for an electrode
// test to give the channels back, is said to.
constexpr int kSnrExpectedSeconds = 70;

// The four results of the program's instance (per-instance "Summary" section).
SummaryResults ReadSummaryResults(const COvoProfile& profile);

// The summary for what the chain does: its state (DiagnosticsBit), the seconds the
// signal-to-noise test has measured or whose turn it waits for, and why a test could not
// start (the line it printed, below the sentence that says it could not).
std::string SystemSummaryText(const ChainStatus& chain, const SummaryResults& results);

}  // namespace nexora
