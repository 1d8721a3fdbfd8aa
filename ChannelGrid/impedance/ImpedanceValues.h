#pragma once
// How a cell shows its measurement: the one-line text of the reports, the text drawn in
// the cell and the cell's colours. Pure functions of the values, so the window draws
// and the reports write exactly what these say.

#include <cstdint>
#include <string>

namespace impedance {

// COLORREF values (0x00BBGGRR).
inline constexpr uint32_t kNoValueColour = 0x282828;
inline constexpr uint32_t kAboveMaximumColour = 0x0000FF;
inline constexpr uint32_t kBelowMinimumColour = 0x80FFFF;
inline constexpr uint32_t kInRangeColour = 0x000000;

struct ShownValue {
  bool patientCable = false;  // else a headstage measurement
  bool showRms = false;       // "Calculations" / "DisplayRms"
  uint32_t localNumber = 0;   // the channel's number within its processor
  double rms = 0.0;           // uV; 0 no value
  double impedance = 0.0;     // kOhm; 0 no value
};

// The report's text ("%.0f kOhm", "<= 15kOhm", ...); a missing value reads as a small one.
std::string ValueText(const ShownValue& value);
// The text drawn in the cell, lines split by '\n'; empty when there is no impedance.
std::string DrawnValueText(const ShownValue& value);

// The cell's background by the impedance and the configured minimum and maximum, and
// the text colour that stands out on it.
uint32_t ValueBackground(double impedance, double minimum, double maximum);
constexpr uint32_t TextColourOn(uint32_t background) { return background ^ 0xFFFFFF; }

}  // namespace impedance
