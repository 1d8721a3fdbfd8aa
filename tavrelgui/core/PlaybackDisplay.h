#pragma once
// The numbers and texts of the playback dialog, worked out without a window: sample
// counts as clock texts, the format text of the played files, the speed slider's map,
// the rules of the "Play From" and "Play To" fields and the position slider's scale.
// Times are sample counts of 64 bits: a file of many hours never wraps.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrelgui {

// Samples per second when the library cannot tell.
constexpr uint32_t kDefaultSampleRate = 30000;

struct ClockParts {
  uint64_t hours = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
};
// Whole seconds of a sample count, split into hours, minutes and seconds.
ClockParts ClockPartsOf(uint64_t samples, uint32_t sampleRate);
// "hh:mm:ss"; hours take more digits when they need them.
std::string FormatTime(uint64_t samples, uint32_t sampleRate);

// The formats of the played files from the format flags of the playback state: the low
// byte names the continuous files, the next one the event files ("NSx2.2 + NEV2.3").
std::string FormatText(uint64_t formatFlags);

// The speed slider: positions 0 (slowest) to 11, the right end playing as fast as the
// player can (speed 0.0); position 5 plays in real time.
constexpr int kSpeedTop = 6;
constexpr int kSpeedBottom = -5;
constexpr int kSpeedSliderMax = kSpeedTop - kSpeedBottom;
constexpr int kSpeedSliderRealTime = -kSpeedBottom;
float SpeedOfPosition(int position);
// The first position whose speed reaches `speed`; kSpeedSliderMax + 1 when none does and
// for 0.0 (the slider shows both at its end).
int PositionOfSpeed(float speed);

// The number a time field holds: its leading digits, as the C library reads them (an
// empty or unreadable field is 0).
uint64_t FieldNumber(std::string_view text);
// A field left with fewer than two characters is shown with two digits ("5" -> "05").
std::string PaddedField(std::string_view text);
// Whether a field showing `text` must be rewritten to show `value` (it is empty or
// holds another number); fields the operator left alone keep what they show.
bool FieldNeedsRewrite(std::string_view text, uint64_t value);

struct ClockFields {
  std::string hours, minutes, seconds;
};
struct Range {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const Range&) const = default;
};
// Samples of the time typed into three fields.
uint64_t SamplesOfFields(const ClockFields& fields, uint32_t sampleRate);
// The play range after a "Play From" field was left: the end stays within the file and
// the start one second before the end when it was not before it (0 for an end under a
// second).
Range RangeAfterFromEdit(Range typed, uint64_t length, uint32_t sampleRate);
// The play range after a "Play To" field was left: an end not after the start becomes
// the start plus one second; the end stays within the file and after the start.
Range RangeAfterToEdit(Range typed, uint64_t length, uint32_t sampleRate);

// The position slider counts in samples divided by a power of two chosen per file, so
// that files longer than the slider's int range (about 20 hours at 30 kS/s) still fit.
class SliderScale {
 public:
  explicit SliderScale(uint64_t length);
  int ToSlider(uint64_t samples) const;
  uint64_t ToSamples(int position) const;
  int Shift() const { return shift_; }

 private:
  int shift_ = 0;
};

}  // namespace tavrelgui
