#include "NexoraSim/services/SystemSummaryText.h"

#include "NexoraSim/services/DiagnosticsChain.h"
#include "instlib/app/OvoProfile.h"

namespace nexora {

namespace {

constexpr const char* kParagraphEnd = "\r\n\r\n";

std::string Result(const COvoProfile& profile, const char* entry) {
  CString text;
  profile.GetGlobalProfileString(text, "Summary", entry, "");
  return std::string(text);
}

}  // namespace

SummaryResults ReadSummaryResults(const COvoProfile& profile) {
  return {Result(profile, "SpikeSort"), Result(profile, "Crosstalk"), Result(profile, "Signal To Noise"),
          Result(profile, "Impedance")};
}

std::string SystemSummaryText(uint32_t state, unsigned snrSeconds, const SummaryResults& results) {
  std::string text;
  auto paragraph = [&](uint32_t bit, const std::string& body) {
    if (state & bit) text += body + kParagraphEnd;
  };
  if (state == 0) text += std::string("Spike Sorting has not yet been configured.") + kParagraphEnd;
  paragraph(kDiagSortingDone, results.spikeSort);
  paragraph(kDiagCrosstalkRunning, "Crosstalk calculation is in process, please wait...");
  // The two other tests report a failed start; the crosstalk test does the same.
  paragraph(kDiagCrosstalkFailed, "There was an error starting Crosstalk");
  paragraph(kDiagCrosstalkDone, results.crosstalk);
  paragraph(kDiagSnrRunning, "Signal to Noise calculation is in process, approximately " +
                                 std::to_string(kSnrExpectedSeconds - static_cast<long long>(snrSeconds)) +
                                 " seconds remain");
  paragraph(kDiagSnrFailed, "There was an error starting Signal to Noise Ratio");
  paragraph(kDiagSnrDone, results.signalToNoise);
  paragraph(kDiagImpedanceRunning, "Impedance calculation is in process, please wait...");
  paragraph(kDiagImpedanceFailed, "There was an error starting Impedance Tester");
  paragraph(kDiagImpedanceDone, results.impedance);
  return text;
}

}  // namespace nexora
