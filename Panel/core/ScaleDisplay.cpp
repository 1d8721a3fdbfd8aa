/*
 * Converts between digital display maxima and the microvolt values shown to the user. ScaleDisplay
 * goes from the selected cells to a text and slider position, and SliderDisplayMax goes back from
 * a slider position to a digital maximum. The functions keep no state.
 */
#include "Panel/core/ScaleDisplay.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace panel {
namespace {

constexpr const char* kPlusMinus = "\xC2\xB1";
constexpr const char* kMicro = "\xC2\xB5";

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

std::string ScaleText(int32_t value, const char* tail) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %d %sV%s", kPlusMinus, value, kMicro, tail);
  return text;
}

}  // namespace

int32_t ScaleDigitalToAnalog(const ChannelScaling& s, int32_t value) {
  if (s.anagain == 0 || s.digmax == 0) return value;
  // With digmax 32764, anamax 8191 and gain 1, a value of 400 gives 400 x 8191 / 32764 = 100.
  return Saturate(int64_t(value) * (int64_t(s.anamax) / s.anagain) / s.digmax);
}

int NearestScaleStep(const ScaleSteps& steps, int32_t value) {
  int best = 0;
  for (int i = 1; i < kScaleSteps; ++i)
    if (std::llabs(int64_t(steps[size_t(i)]) - value) < std::llabs(int64_t(steps[size_t(best)]) - value)) best = i;
  return best;
}

ScaleDisplayState ScaleDisplay(bool selectionOn, const std::vector<int32_t>& selectedDispMax,
                               const ChannelScaling& focused, const ScaleSteps& steps) {
  ScaleDisplayState state;
  if (!selectionOn) return state;
  const int32_t value = selectedDispMax.empty() ? 0 : ScaleDigitalToAnalog(focused, selectedDispMax.front());
  // Converted values are compared, not the raw maxima: in the example above 400 and 401 both give
  // 100 and count as equal.
  for (int32_t dispMax : selectedDispMax)
    if (ScaleDigitalToAnalog(focused, dispMax) != value) {
      state.text = "Multiple";
      return state;
    }
  state.text = ScaleText(value, "");
  state.moveSlider = true;
  state.position = NearestScaleStep(steps, value);
  return state;
}

std::optional<int32_t> SliderDisplayMax(const ChannelScaling& s, const ScaleSteps& steps, int position) {
  if (position < 0 || position >= kScaleSteps || s.anagain == 0) return std::nullopt;
  const int64_t perGain = int64_t(s.anamax) / s.anagain;
  if (perGain == 0) return std::nullopt;
  // The reverse of the example above: step 100 gives 100 x 32764 / 8191 = 400.
  return Saturate(int64_t(s.digmax) * steps[size_t(position)] / perGain);
}

std::string SliderScaleText(int32_t analogValue) { return ScaleText(analogValue, " "); }

}  // namespace panel
