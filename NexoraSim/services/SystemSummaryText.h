#pragma once
// The text of the system summary: what the diagnostics chain is doing and the results
// the sorting and the test programs left in the shared "Summary" section.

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

// The seconds the signal-to-noise test is expected to take; the countdown goes on below
// zero when it takes longer.
constexpr int kSnrExpectedSeconds = 70;

// The four results of the program's instance (per-instance "Summary" section).
SummaryResults ReadSummaryResults(const COvoProfile& profile);

// The summary for a chain state (DiagnosticsBit) and the seconds the signal-to-noise
// test has run.
std::string SystemSummaryText(uint32_t state, unsigned snrSeconds, const SummaryResults& results);

}  // namespace nexora
