/*
 * Composes the summary text from the state bits of the test chain and the results kept in the
 * profile. ReadSummaryResults fetches the four results, and SystemSummaryText adds one paragraph
 * for each bit that is set. The order of the paragraphs is fixed in the code and does not depend
 * on which test ended first.
 */
#include "NexoraSim/services/SystemSummaryText.h"

#include "NexoraSim/services/DiagnosticsChain.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzKeptSettings.h"

namespace nexora {

namespace {

constexpr const char* kParagraphEnd = "\r\n\r\n";

// An entry that is not set reads as empty text, so its paragraph is just the blank line.
std::string Result(const COvoProfile& profile, const char* entry) {
  CString text;
  profile.GetGlobalProfileString(text, "Summary", entry, "");
  return std::string(text);
}

}  // namespace

SummaryResults ReadSummaryResults(const COvoProfile& profile) {
  // Filled by position: the order must match the fields of SummaryResults.
  return {Result(profile, "SpikeSort"), Result(profile, "Crosstalk"), Result(profile, "Signal To Noise"),
          Result(profile, "Impedance")};
}

namespace {

std::string SnrRunningText(const ChainStatus& chain) {
  // Waiting goes first, as the chain holds the seconds at 0 meanwhile and the countdown would
  // stand at 70.
  if (!chain.snrWaitsFor.empty())
    return "Signal to Noise calculation waits: " + qzTestRunningText(chain.snrWaitsFor);
  // Signed arithmetic lets the difference fall below zero instead of wrapping. After 25 seconds 45
  // remain; from 70 seconds on the text says it takes longer.
  const long long remain = kSnrExpectedSeconds - static_cast<long long>(chain.snrSeconds);
  if (remain <= 0) return "Signal to Noise calculation is in process and takes longer than expected, please wait...";
  return "Signal to Noise calculation is in process, approximately " + std::to_string(remain) + " seconds remain";
}

std::string FailedText(const char* test, const std::string& why) {
  return std::string("There was an error starting ") + test + (why.empty() ? "" : "\r\n" + why);
}

}  // namespace

std::string SystemSummaryText(const ChainStatus& chain, const SummaryResults& results) {
  std::string text;
  // The body is built before the bit is tested, so the text functions also run for tests that are
  // in another state.
  auto paragraph = [&](uint32_t bit, const std::string& body) {
    if (chain.state & bit) text += body + kParagraphEnd;
  };
  // Holds only while no bit at all is set, so this sentence never stands beside another paragraph.
  if (chain.state == 0) text += std::string("Spike Sorting has not yet been configured.") + kParagraphEnd;
  paragraph(kDiagSortingDone, results.spikeSort);
  paragraph(kDiagCrosstalkRunning, "Crosstalk calculation is in process, please wait...");
  // The two other tests report a failed start; the crosstalk test does the same.
  paragraph(kDiagCrosstalkFailed, FailedText("Crosstalk", chain.crosstalkWhy));
  paragraph(kDiagCrosstalkDone, results.crosstalk);
  paragraph(kDiagSnrRunning, SnrRunningText(chain));
  paragraph(kDiagSnrFailed, FailedText("Signal to Noise Ratio", chain.snrWhy));
  paragraph(kDiagSnrDone, results.signalToNoise);
  paragraph(kDiagImpedanceRunning, "Impedance calculation is in process, please wait...");
  paragraph(kDiagImpedanceFailed, FailedText("Impedance Tester", chain.impedanceWhy));
  paragraph(kDiagImpedanceDone, results.impedance);
  return text;
}

}  // namespace nexora
