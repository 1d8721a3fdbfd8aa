#pragma once
// A channel's input scaling as the display programs show it: values are kept in the
// instrument's digital units and shown in physical units (digital x analog range /
// digital maximum, analog range = anamax / anagain). A scaling with a zero gain, range or
// digital maximum cannot convert: such a channel is shown unscaled (physical = digital)
// and nothing computed from it is sent.

#include "instlib/qzChanRecord.h"

#include <cstdint>
#include <string>

namespace display {

struct ChannelScaling {
  int16_t digitalMax = 0;
  int16_t digitalMin = 0;
  int32_t analogRange = 0;  // anamax / anagain
  std::string units;        // "uV" shown with the micro sign

  static ChannelScaling From(const qzSCALING& scaling);
  bool Converts() const { return digitalMax != 0 && analogRange != 0; }
  // Products in 64 bits, quotients truncated toward zero and held to 32 bits.
  int32_t Physical(int32_t digital) const;
  int32_t Digital(int32_t physical) const;
};

// The units text of a scaling: at most 8 bytes, "uV..." with the micro sign for the u.
std::string UnitsText(const char (&anaunit)[8]);

// The index of the step nearest to `value` (the lower index on a tie); 0 for no steps.
int NearestStep(const int32_t* steps, int count, int32_t value);

}  // namespace display
