#pragma once
// What the frame's continuous-scale edit and slider show for the view's scale report
// (texts in UTF-8).

#include "Raster/core/RasterHost.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace raster {

using StepTable = std::array<int32_t, 17>;

struct ScaleControlsState {
  std::string text;
  bool editEnabled = false;
  bool sliderEnabled = false;
  int sliderPosition = 0;
  std::optional<bool> frontEnd;  // the table the slider uses from now on, when it changes
  bool refreshSteps = false;     // kinds 0 and 1 read the step table first
};

// The index of the step nearest to value; the lower index on a tie.
int NearestStep(const StepTable& steps, int32_t value);
ScaleControlsState ScaleControls(const ContinuousScale& scale, const StepTable& steps, const char* unit);

}  // namespace raster
