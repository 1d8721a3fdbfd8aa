#pragma once
// The spike scale on the frame's tool bar: the text and the slider position for the
// selected cells, and the display maximum that a slider position asks for. Values are
// converted with the focused channel's scaling (texts in UTF-8).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace panel {

constexpr int kScaleSteps = 23;
using ScaleSteps = std::array<int32_t, kScaleSteps>;

struct ChannelScaling {
  int32_t digmax = 0;
  int32_t anamax = 0;
  int32_t anagain = 0;
};

// value x (analog max / analog gain) / digital max, integer divisions in that order;
// unconverted when the gain or the digital maximum is 0. Saturated to 32 bits.
int32_t ScaleDigitalToAnalog(const ChannelScaling& scaling, int32_t value);
// The index of the step nearest to `value`, the lowest on a tie.
int NearestScaleStep(const ScaleSteps& steps, int32_t value);

struct ScaleDisplayState {
  std::string text;
  bool moveSlider = false;  // enable it and move it to `position`
  int position = 0;
};

// Selection off: an empty text, the slider left alone. On: "Multiple" (nothing else) when
// the selected cells' maxima convert to different values, else "± v µV" and the nearest
// step; with no cell selected the value is 0.
ScaleDisplayState ScaleDisplay(bool selectionOn, const std::vector<int32_t>& selectedDispMax,
                               const ChannelScaling& focused, const ScaleSteps& steps);

// The display maximum (digital) for the slider's step: digmax x step / (anamax / anagain),
// the inner division first. Nothing when that divisor is 0 (no scaling, or a gain above
// the analog maximum) or the position is outside the steps.
std::optional<int32_t> SliderDisplayMax(const ChannelScaling& scaling, const ScaleSteps& steps, int position);
// The text after a slider release (note its trailing blank).
std::string SliderScaleText(int32_t analogValue);

}  // namespace panel
