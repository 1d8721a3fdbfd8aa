/*
 * Fills the cells' extra texts from a values file and reports the outcome as an enum that maps to
 * an operator message. ShowImpedances counts the front-end cells, has the file read for that count
 * and passes the result to ApplyImpedanceTexts. The texts are changed in place in the caller's
 * vector, and no state is kept between calls.
 */
#include "Panel/core/ImpedanceTexts.h"

namespace panel {

const char* ImpedanceMessage(ImpedanceOutcome outcome) {
  switch (outcome) {
    case ImpedanceOutcome::kCancelled: return "No Impedance file chosen, None will be shown";
    case ImpedanceOutcome::kCannotOpen: return "Unable to open the file";
    case ImpedanceOutcome::kNotValuesFile: return "Improper file format for Ohmsweep";
    case ImpedanceOutcome::kTooFewLines: return "Electrode Configuration doesn't match Impedance File";
    // Success leaves the switch and yields nullptr, so callers must test the pointer before using
    // it as text.
    case ImpedanceOutcome::kApplied: break;
  }
  return nullptr;
}

ImpedanceOutcome ApplyImpedanceTexts(const impedance::ValuesFileContent& content, const std::vector<bool>& frontEnd,
                                     std::vector<std::string>& extraTexts) {
  if (content.result == impedance::ValuesFileContent::kCannotOpen) return ImpedanceOutcome::kCannotOpen;
  if (content.result == impedance::ValuesFileContent::kNotValuesFile) return ImpedanceOutcome::kNotValuesFile;
  std::size_t line = 0;
  for (std::size_t index = 0; index < frontEnd.size() && index < extraTexts.size(); ++index) {
    if (!frontEnd[index]) continue;
    // Tested before the read, so `line` never runs past the texts. With front-end flags {1, 0, 1}
    // and one text, cell 0 is set and cell 2 ends the loop; surplus texts are ignored.
    if (line == content.cellTexts.size()) return ImpedanceOutcome::kTooFewLines;
    extraTexts[index] = content.cellTexts[line++];
  }
  return ImpedanceOutcome::kApplied;
}

void BlankExtraTexts(std::vector<std::string>& extraTexts) {
  for (std::string& text : extraTexts) text = " ";
}

ImpedanceOutcome ShowImpedances(const std::string& path, const std::vector<bool>& frontEnd,
                                std::vector<std::string>& extraTexts) {
  std::size_t cells = 0;
  for (bool f : frontEnd) cells += f ? 1 : 0;
  return ApplyImpedanceTexts(impedance::ReadValuesFile(path, cells), frontEnd, extraTexts);
}

}  // namespace panel
