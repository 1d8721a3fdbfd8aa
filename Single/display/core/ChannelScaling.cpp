/*
 * Converts between digital and physical values through one ratio, analogRange / digitalMax, which
 * From derives from the channel record. When either is 0, both directions return the value
 * unchanged.
 */
#include "Single/display/core/ChannelScaling.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace display {
namespace {

int32_t Held(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

ChannelScaling ChannelScaling::From(const qzSCALING& scaling) {
  ChannelScaling result;
  result.digitalMax = scaling.digmax;
  result.digitalMin = scaling.digmin;
  result.analogRange = scaling.anagain != 0 ? scaling.anamax / scaling.anagain : 0;
  result.units = UnitsText(scaling.anaunit);
  return result;
}

int32_t ChannelScaling::Physical(int32_t digital) const {
  if (!Converts()) return digital;
  // With digitalMax 2048 and analogRange 5000, digital 100 gives 244 and Digital turns 244 back
  // into 99: truncation makes a round trip lossy.
  return Held(int64_t(digital) * analogRange / digitalMax);
}

int32_t ChannelScaling::Digital(int32_t physical) const {
  if (!Converts()) return physical;
  return Held(int64_t(digitalMax) * physical / analogRange);
}

std::string UnitsText(const char (&anaunit)[8]) {
  // The search ends at the eighth byte, so a field without a terminator is read whole.
  const std::string text(anaunit, std::find(anaunit, anaunit + 8, '\0'));
  if (text.rfind("uV", 0) == 0) return "\xC2\xB5" + text.substr(1);
  return text;
}

int NearestStep(const int32_t* steps, int count, int32_t value) {
  int best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < count; ++i) {
    const int64_t distance = std::llabs(int64_t(steps[i]) - value);
    // The strict comparison keeps the lower index: steps 10 and 20 with value 15 give 0.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace display
