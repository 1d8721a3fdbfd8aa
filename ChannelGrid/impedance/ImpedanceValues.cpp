/*
 * Turns one measurement into its report text, its drawn text and its cell background. Both text
 * functions decide in the same order: a headstage value first, then RMS with impedance when
 * showRms is set, then RMS alone for the channels ShowsRmsOnly picks, and otherwise the impedance.
 * No state is kept between calls.
 */
#include "ChannelGrid/impedance/ImpedanceValues.h"

#include <cstdarg>
#include <cstdio>

namespace impedance {
namespace {

constexpr double kHeadstageFloor = 15.0;     // kOhm shown as "<= 15kOhm"
constexpr double kPatientCableFloor = 50.0;  // kOhm shown as "<= 50kOhm"

// "%.0f" of a huge double can run past 300 digits; vsnprintf cuts the text to 127 characters and
// its terminator.
std::string Format(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Channels 97 to 128 and from 225 on of a processor are inputs whose impedance means
// nothing: they show only their RMS.
bool ShowsRmsOnly(uint32_t localNumber) { return (localNumber >= 97 && localNumber <= 128) || localNumber >= 225; }

}  // namespace

std::string ValueText(const ShownValue& v) {
  if (!v.patientCable) return v.impedance <= kHeadstageFloor ? "<= 15kOhm" : Format("%.0f kOhm", v.impedance);
  if (v.showRms)
    return v.impedance <= kPatientCableFloor ? Format("%.02f uV\t<= 50kOhm", v.rms)
                                              : Format("%.02f uV\t%.0f kOhm", v.rms, v.impedance);
  // Reached only with showRms off: channel 97 at 1.5 uV gives "1.50 uV".
  if (ShowsRmsOnly(v.localNumber)) return Format("%.02f uV", v.rms);
  return v.impedance <= kPatientCableFloor ? " <= 50kOhm" : Format("%.0f kOhm", v.impedance);
}

std::string DrawnValueText(const ShownValue& v) {
  // Must come before the floor tests, where 0 would pass as a small measured value.
  if (v.impedance == 0.0) return {};
  if (!v.patientCable) return v.impedance <= kHeadstageFloor ? "<= 15\nkOhm" : Format("%.0f\nkOhm", v.impedance);
  if (v.showRms) return Format("%.02f\nuV\n%.0f\nkOhm", v.rms, v.impedance);
  if (ShowsRmsOnly(v.localNumber)) return Format("%.02f\nuV", v.rms);
  return v.impedance <= kPatientCableFloor ? " <= 50\nkOhm" : Format("%.0f\nkOhm", v.impedance);
}

uint32_t ValueBackground(double impedance, double minimum, double maximum) {
  // Tested first, as 0 would otherwise count as below a positive minimum. Both bounds are in
  // range: with 50 and 500, so are 50 and 500 themselves.
  if (impedance == 0.0) return kNoValueColour;
  if (impedance > maximum) return kAboveMaximumColour;
  if (impedance < minimum) return kBelowMinimumColour;
  return kInRangeColour;
}

}  // namespace impedance
