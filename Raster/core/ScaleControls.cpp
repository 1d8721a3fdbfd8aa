/*
 * Turns the view's scale report into the state of the edit and the slider. Kinds 0 and 1 carry one
 * value, whose nearest step places the slider; the other kinds leave it at 0, and an unknown kind
 * leaves both controls disabled and the text empty.
 */
#include "Raster/core/ScaleControls.h"

#include <cstdio>
#include <cstdlib>

namespace raster {

int NearestStep(const StepTable& steps, int32_t value) {
  int best = 0;
  // The strict comparison keeps the lower index on a tie, and 64-bit differences cannot overflow
  // for int32 inputs.
  for (int i = 1; i < int(steps.size()); ++i)
    if (std::llabs(int64_t(steps[size_t(i)]) - value) < std::llabs(int64_t(steps[size_t(best)]) - value)) best = i;
  return best;
}

ScaleControlsState ScaleControls(const ContinuousScale& scale, const StepTable& steps, const char* unit) {
  ScaleControlsState s;
  switch (scale.kind) {
    case 0:
    case 1: {
      char text[64];
      std::snprintf(text, sizeof text, "\xC2\xB1 %i %s", scale.value, unit ? unit : "");
      s.text = text;
      s.frontEnd = scale.kind == 0;
      s.refreshSteps = true;
      s.sliderPosition = NearestStep(steps, scale.value);
      s.editEnabled = s.sliderEnabled = true;
      break;
    }
    case 2: s.text = "None"; break;
    case 3:
    case 4:
      s.text = "Multiple";
      s.frontEnd = scale.kind == 3;
      s.editEnabled = s.sliderEnabled = true;
      break;
    case 5:
      s.text = "Mixed types";
      s.sliderEnabled = true;
      break;
    default: break;
  }
  return s;
}

}  // namespace raster
