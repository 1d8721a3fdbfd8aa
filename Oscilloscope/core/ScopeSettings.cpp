#include "Oscilloscope/core/ScopeSettings.h"

#include "Oscilloscope/core/ScopeSettingsText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace oscilloscope {
namespace {

float ClampFinite(float value, float low, float high, float fallback) {
  if (std::isnan(value)) return fallback;
  return std::clamp(value, low, high);
}

// Each number into the control's limits, and the working range the right way round.
void ClampSlider(ScopeSliderValues& slider, float low, float high, const ScopeSliderValues& fallback) {
  slider.value = ClampFinite(slider.value, low, high, fallback.value);
  slider.maximum = ClampFinite(slider.maximum, low, high, fallback.maximum);
  slider.minimum = ClampFinite(slider.minimum, low, high, fallback.minimum);
  if (slider.maximum < slider.minimum) std::swap(slider.maximum, slider.minimum);
}

void ClampFrequencyWindow(uint32_t& low, uint32_t& high) {
  low = std::min(low, kScopeFreqLimit);
  high = std::min(high, kScopeFreqLimit);
  if (high < low) std::swap(low, high);
  // The window is divided by its width: it is never empty.
  if (high == low) {
    if (high < kScopeFreqLimit) ++high;
    else --low;
  }
}

// The inter-trace delay edit allows +-5 divisions. A text that is a number within them
// is kept as it is; anything else is read as the edit reads it and written back clamped.
void ClampTraceDelayText(std::string& text, float msPerDiv) {
  const float limit = 5.0f * msPerDiv;
  const float value = ParseFloatPrefix(text);
  if (IsWholeNumber(text) && value >= -limit && value <= limit) return;
  // Cut to tenths towards zero: the written text never rounds out of the limits.
  text = FormatTenths(std::trunc(std::clamp(value, -limit, limit) * 10.0f) / 10.0f);
}

}  // namespace

ScopeMarkerPositions StartupTimePositions(int displayHeight) {
  const int h = std::max(displayHeight, 0);
  return {h / 2, h / 3, 2 * h / 3};
}

ScopeMarkerPositions StartupFreqPositions(int displayHeight) {
  const int h = std::max(displayHeight, 0);
  return {h / 6, h / 6, 2 * (h / 6)};
}

ScopeSettings StartupScopeSettings(int displayHeight) {
  ScopeSettings settings;
  settings.timePositions = StartupTimePositions(displayHeight);
  settings.freqPositions = StartupFreqPositions(displayHeight);
  return settings;
}

void ClampScopeSettings(ScopeSettings& s) {
  const ScopeSettings startup;
  for (uint32_t& channel : s.traceChannel) {
    if (channel > kScopeMaxChannel) channel = 0;
  }
  for (uint32_t& color : s.traceColor) color &= 0xFFFFFFu;
  for (ScopeMarkerPositions* positions : {&s.timePositions, &s.freqPositions}) {
    for (int& position : *positions) position = std::clamp(position, 0, kMarkerPositionMax);
  }
  for (int trace = 0; trace < kScopeTraces; ++trace) {
    ClampSlider(s.timeRange[size_t(trace)], kTimeRangeMin, kTimeRangeMax, startup.timeRange[size_t(trace)]);
    ClampSlider(s.freqRange[size_t(trace)], kFreqRangeMin, kFreqRangeMax, startup.freqRange[size_t(trace)]);
  }
  ClampSlider(s.timeBase, kMsPerDivMin, kMsPerDivMax, startup.timeBase);
  ClampTraceDelayText(s.traceDelayText, s.timeBase.value);

  if (s.displayMode != kScopeTimeMode) s.displayMode = kScopeFrequencyMode;
  if (s.triggerMode < kScopeTriggerOff || s.triggerMode > kScopeTriggerSingle) s.triggerMode = kScopeTriggerOff;
  // The trigger follows trace 2 only while trace 2 is there to follow.
  s.triggerTrace = (s.triggerTrace == 1 && s.traceEnabled[1]) ? 1 : 0;
  s.triggerDelay = ClampFinite(s.triggerDelay, -kTriggerDelayLimit, kTriggerDelayLimit, 0.0f);
  s.triggerLevel = std::clamp(s.triggerLevel, -kTriggerLevelLimit, kTriggerLevelLimit);

  ClampFrequencyWindow(s.freqMin, s.freqMax);
  s.frameWidth = std::clamp(s.frameWidth, kFrameMinSize, kFrameMaxSize);
  s.frameHeight = std::clamp(s.frameHeight, kFrameMinSize, kFrameMaxSize);
}

void FitFrameToScreen(ScopeSettings& s, int screenWidth, int screenHeight) {
  if (screenWidth > 0) s.frameWidth = std::min(s.frameWidth, screenWidth);
  if (screenHeight > 0) s.frameHeight = std::min(s.frameHeight, screenHeight);
}

}  // namespace oscilloscope
