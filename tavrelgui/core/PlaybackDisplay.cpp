/*
 * Converts sample counts, speeds and typed clock fields into what the dialog shows, and back
 * again. Nothing is kept between calls apart from the shift inside a SliderScale. Typed fields
 * pass through FieldNumber and SamplesOfFields into a Range, which one of the two range rules then
 * corrects against the file's length. A rate of 0 is replaced by the default before it divides or
 * multiplies.
 */
#include "tavrelgui/core/PlaybackDisplay.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

namespace tavrelgui {

namespace {

uint32_t UsableRate(uint32_t sampleRate) { return sampleRate != 0 ? sampleRate : kDefaultSampleRate; }

// The speed of a position below the right end, computed as the player's own table is:
// the exponent a single-precision product, the exponential in double precision.
float ExponentialSpeed(int position) {
  // Position 5 gives exponent 0 and so a speed of exactly 1; position 0 gives exp(-2.5), about
  // 0.082.
  const float exponent = static_cast<float>(position + kSpeedBottom) * 0.5f;
  return static_cast<float>(std::exp(static_cast<double>(exponent)));
}

// One second of samples, or all of `end` when it is shorter.
uint64_t OneSecondBefore(uint64_t end, uint32_t sampleRate) { return end >= sampleRate ? end - sampleRate : 0; }

}  // namespace

ClockParts ClockPartsOf(uint64_t samples, uint32_t sampleRate) {
  const uint64_t seconds = samples / UsableRate(sampleRate);
  return {seconds / 3600, static_cast<uint32_t>(seconds / 60 % 60), static_cast<uint32_t>(seconds % 60)};
}

std::string FormatTime(uint64_t samples, uint32_t sampleRate) {
  const ClockParts parts = ClockPartsOf(samples, sampleRate);
  char text[40];
  std::snprintf(text, sizeof text, "%02llu:%02u:%02u", static_cast<unsigned long long>(parts.hours), parts.minutes,
                parts.seconds);
  return text;
}

std::string FormatText(uint64_t formatFlags) {
  std::string continuous, events;
  switch (formatFlags & 0xFF) {
    case 1: continuous = "NSx2.1"; break;
    case 2: continuous = "NSx2.2"; break;
    default: break;
  }
  switch (formatFlags & 0xFF00) {
    case 0x100: events = "NEV2.1"; break;
    case 0x200: events = "NEV2.2"; break;
    case 0x300: events = "NEV2.3"; break;
    default: break;
  }
  if (!continuous.empty() && !events.empty()) return continuous + " + " + events;
  return continuous + events;
}

float SpeedOfPosition(int position) {
  if (position >= kSpeedSliderMax) return 0.0f;
  return ExponentialSpeed(std::max(position, 0));
}

int PositionOfSpeed(float speed) {
  // Written as a negated comparison so that NaN, which compares false with everything, leaves here
  // too.
  if (!(speed > 0.0f)) return kSpeedSliderMax + 1;
  // Searches through position 11, whose table value exp(3), about 20.09, is used here although
  // SpeedOfPosition returns 0 there. A speed of 15 therefore gives 11, while 25 passes the whole
  // table and gives 12.
  for (int position = 0; position <= kSpeedSliderMax; ++position)
    if (speed <= ExponentialSpeed(position)) return position;
  return kSpeedSliderMax + 1;
}

uint64_t FieldNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  uint64_t number = 0;
  // Saturates far above anything a two-digit field holds, so no product below wraps.
  constexpr uint64_t kLimit = 999999999;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
    number = std::min(kLimit, number * 10 + static_cast<uint64_t>(text[at] - '0'));
  return number;
}

std::string PaddedField(std::string_view text) {
  if (text.size() >= 2) return std::string(text);
  char padded[24];
  std::snprintf(padded, sizeof padded, "%02llu", static_cast<unsigned long long>(FieldNumber(text)));
  return padded;
}

bool FieldNeedsRewrite(std::string_view text, uint64_t value) { return text.empty() || FieldNumber(text) != value; }

uint64_t SamplesOfFields(const ClockFields& fields, uint32_t sampleRate) {
  const uint64_t seconds = FieldNumber(fields.hours) * 3600 + FieldNumber(fields.minutes) * 60 + FieldNumber(fields.seconds);
  return seconds * UsableRate(sampleRate);
}

Range RangeAfterFromEdit(Range typed, uint64_t length, uint32_t sampleRate) {
  Range range = typed;
  range.end = std::min(range.end, length);
  // With both fields at 10 s the range becomes 9 s to 10 s. For a length of 0 both ends become 0,
  // the one case where the start is not before the end.
  if (range.start >= range.end) range.start = OneSecondBefore(range.end, UsableRate(sampleRate));
  return range;
}

Range RangeAfterToEdit(Range typed, uint64_t length, uint32_t sampleRate) {
  const uint32_t rate = UsableRate(sampleRate);
  Range range = typed;
  // The end is raised first and cut to the file second, so the start may need moving last. From
  // 150 s and To 3 s in a file of 100 s: the end becomes 151 s, then 100 s, and the start 99 s.
  if (range.start >= range.end) range.end = range.start + rate;
  range.end = std::min(range.end, length);
  if (range.start >= range.end) range.start = OneSecondBefore(range.end, rate);
  return range;
}

SliderScale::SliderScale(uint64_t length) {
  while ((length >> shift_) > static_cast<uint64_t>(INT_MAX)) ++shift_;
}

int SliderScale::ToSlider(uint64_t samples) const {
  // The cap matters for a sample count beyond the length the shift was chosen for. The shift drops
  // the low bits, so a round trip through the slider rounds down to a multiple of 2^shift.
  return static_cast<int>(std::min<uint64_t>(samples >> shift_, INT_MAX));
}

uint64_t SliderScale::ToSamples(int position) const { return static_cast<uint64_t>(std::max(position, 0)) << shift_; }

}  // namespace tavrelgui
