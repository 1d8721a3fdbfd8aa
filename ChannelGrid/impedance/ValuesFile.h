#pragma once
// The impedance values file: what Ohmsweep's "Save Values" and its research-cart archive
// write, and what the grid programs read back to show each electrode's impedance text.
//
// Text, "\n" line ends: three comment lines with the time of writing, the method's
// calibration lines and column header, then one "%18s\t%9s" line per front-end channel
// (label, then the one-line value text, which holds a tab of its own when the RMS is
// shown).

#include "ChannelGrid/impedance/ImpedanceCell.h"

#include <ctime>
#include <string>
#include <vector>

namespace impedance {

struct ValuesFileHeader {
  bool patientCable = false;
  bool displayRms = false;  // "Calculations" / "DisplayRms" is 1
  Calibration calibration;
  double referenceRms = 0.0;  // the measured patient ground RMS
  std::tm written{};          // local time of writing
};

struct ValuesFileRow {
  std::string label;
  std::string valueText;
};

std::string ValuesFileText(const ValuesFileHeader& header, const std::vector<ValuesFileRow>& rows);

// Writes the text at `path` (created or truncated): false when the file could not be
// opened or not every byte reached it (a full disk never leaves a silently short file
// reported as saved).
bool WriteValuesFile(const std::string& path, const std::string& text);

// Reading a values file for the grid programs: the text each cell shows after its label.
struct ValuesFileContent {
  enum Result { kRead, kCannotOpen, kNotValuesFile };
  Result result = kCannotOpen;
  // One entry per channel line in file order: the line from its first tab on (the tab
  // and "\n" included), or the whole line with "\n" when it has no tab.
  std::vector<std::string> cellTexts;
};

// Lines are taken up to 79 characters (the rest of a longer line is dropped). The first
// line must name the program's measurements; the channel lines follow the comment lines
// ('*' first) at the top, which hold the column header and its row of stars when the
// file has them. At most `maxCells` channel lines are kept.
ValuesFileContent ReadValuesFile(const std::string& path, std::size_t maxCells = 65536);
// The same for a file's bytes.
ValuesFileContent ParseValuesText(const std::string& text, std::size_t maxCells = 65536);

}  // namespace impedance
