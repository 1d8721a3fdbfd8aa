/*
 * Turns option words and numbers into display texts. The functions keep no state; where options
 * are bits, they either name one bit through LastSet or join the names of all set bits in table
 * order. Names that can be joined carry their own separator, and WithoutTrailingComma takes off
 * the last one. Unknown or unset options mostly give an empty text. AoutFunctionText is the one
 * that also changes an argument of its caller.
 */
#include "Rigtree/core/CellText.h"
#include "Rigtree/core/TextFields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace rigtree {
namespace {

struct BitName {
  uint32_t bit;
  const char* name;
};

// The name of the last listed bit that is set, "" when none.
template <std::size_t N>
std::string LastSet(uint32_t value, const BitName (&table)[N]) {
  // Later entries overwrite earlier ones, so a table's order is its priority: 0x300 gives "8 " in
  // DinpBitsText, not "1 ".
  const char* name = "";
  for (const BitName& entry : table)
    if (value & entry.bit) name = entry.name;
  return name;
}

std::string WithoutTrailingComma(std::string text) {
  // The size test comes first because size() - 2 would wrap round for a shorter text.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) text.resize(text.size() - 2);
  return text;
}

}  // namespace

std::string SignalTypeText(bool raw, bool spikes, bool continuous) {
  std::string text = raw ? "raw " : "";
  for (auto [on, part] : {std::pair{spikes, "spikes"}, std::pair{continuous, "continuous"}}) {
    if (!on) continue;
    if (!text.empty()) text += " + ";
    text += part;
  }
  return text;
}

std::string LncModeText(uint32_t ainpopts) {
  // The low three bits are the mode: 1 and 2 adapt, 4 to 7 hold, 0 and 3 give no text.
  const uint32_t mode = ainpopts & 7;
  if (mode == 1 || mode == 2) return "adapting";
  return mode >= 4 ? "hold" : "";
}

std::string LncRateText(uint32_t ainpopts, uint32_t rate) {
  const uint32_t mode = ainpopts & 7;
  if (mode >= 4) return "hold";
  if (mode != 1 && mode != 2) return "";
  static constexpr std::pair<uint32_t, const char*> kRates[] = {
      {0, "inst"}, {1000, "1s"}, {10000, "10s"}, {30000, "30s"}, {60000, "60s"}, {1000000, "hold"}};
  const char* best = "inst";
  uint64_t bestDistance = 99999;
  for (auto [entry, name] : kRates) {
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping. On a
    // tie the earlier entry stays: a rate of 20000 is 10000 away from both 10000 and 30000 and
    // reads "10s".
    const uint64_t distance = entry > rate ? entry - rate : rate - entry;
    if (distance < bestDistance) bestDistance = distance, best = name;
  }
  return best;
}

std::string SortingAlgorithmText(uint32_t spkopts) {
  // Bits outside the mask are ignored, but two algorithm bits together match no case: 0x3000 gives
  // an empty text.
  switch (spkopts & 0x1FF000) {
    case 0: return "No sorting";
    case 0x1000: return "Auto spread";
    case 0x2000: return "Auto Hist Correlation";
    case 0x4000: return "Histogram Peak Count";
    case 0x8000: return "Auto Hist Peak Fish";
    case 0x10000: return "Hoops";
    case 0x20000: return "Manual PCA";
    case 0x40000: return "K-means PCA";
    case 0x80000: return "EM-clustering PCA";
    case 0x100000: return "DBSCAN PCA";
    default: return "";
  }
}

std::string SortingMethodText(uint32_t algorithm) {
  static constexpr const char* kNames[] = {"No sorting", "Auto spread", "Auto Hist Correlation",
                                           "Histogram Peak Count", "Auto Hist Peak Fish", "Manual PCA", "",
                                           "K-means PCA", "EM-clustering PCA", "DBSCAN PCA"};
  // Takes a position from 0 to 9, not the option bits SortingAlgorithmText reads. The empty name
  // at 6 keeps the later names in place, and larger numbers give an empty text.
  return algorithm < std::size(kNames) ? kNames[algorithm] : "";
}

std::string AmplitudeRejectText(bool enabled, int negative, int positive) {
  return enabled ? Format("less than %duV, greater than %duV", negative, positive) : "";
}

std::string RangeText(int32_t minimum, int32_t maximum, const char* unit, std::size_t unitSize) {
  // The unit may fill its buffer without a terminator, so its length is bounded by unitSize. The
  // temporary string lives until Format has returned.
  return Format("%d - %d %s", minimum, maximum, std::string(unit, strnlen(unit, unitSize)).c_str());
}

std::string AoutFunctionText(uint32_t aoutopts, uint32_t& monitor) {
  static constexpr BitName kPlain[] = {{0x1, "audio, "}, {0x2, "scaled, "}, {0x4, "tracking, "}, {0x8, "static output, "}};
  static constexpr BitName kMonitor[] = {
      {0x10, "monitor raw, "}, {0x20, "monitor LNC, "}, {0x40, "monitor continuous, "}, {0x80, "monitor spike, "}};
  std::string text;
  for (const BitName& entry : kPlain)
    if (aoutopts & entry.bit) text += entry.name;
  // The monitor bits count only while a channel is monitored, so this has to run before the loop
  // below can clear monitor.
  if (monitor != 0)
    for (const BitName& entry : kMonitor)
      if (aoutopts & entry.bit) text += entry.name;
  for (const BitName& entry : {BitName{0x400, "extension, "}, BitName{0x200, "custom analog waveform, "}})
    if (aoutopts & entry.bit) {
      text += entry.name;
      // Clears the caller's variable as well: options 0x210 with monitor 5 give "monitor raw,
      // custom analog waveform" and leave monitor at 0.
      monitor = 0;
    }
  if (aoutopts & 0x100) text += "stimulation, ";
  return WithoutTrailingComma(text);
}

std::string DinpBitsText(uint32_t dinpopts) {
  static constexpr BitName kBits[] = {{0x100, "1 "}, {0x200, "8 "}, {0x400, "16 "}, {0x800, "32 "}};
  return LastSet(dinpopts, kBits);
}

std::string DinpFunctionText(uint32_t dinpopts, uint32_t eopchar) {
  static constexpr BitName kFunctions[] = {
      {0x1000, "any bit change, "}, {0x2000, "write-line strobe, "}, {0x20000, "any bit rising edge, "},
      {0x40000, "any bit falling edge, "}, {0x80000, "8-bit strobe 8-bit any bit, "},
      {0x100000, "8-bit strobe 8-bit rising edge, "}, {0x200000, "8-bit strobe 8-bit falling edge, "},
      {0x4000, "\x01"}, {0x8000, "EOP logic input, "}};
  std::string text = LastSet(dinpopts, kFunctions);
  // The table holds only fixed texts, so a one-character mark stands for the text that needs a
  // number. "EOP logic input" comes later in the table and wins when both bits are set.
  if (text == "\x01") text = Format("on EOP character %d", int(eopchar));
  return WithoutTrailingComma(text);
}

std::string DoutBitsText(uint32_t doutopts) {
  static constexpr BitName kBits[] = {{0x100, "1"}, {0x200, "8 "}, {0x400, "16 "}, {0x800, "32 "}};
  return LastSet(doutopts, kBits);
}

// The first matching form wins: frequency, then trigger, then the label of the monitored channel.
// The meaning of monitor depends on it: two 16-bit counts for a frequency, one whole number for a
// label.
std::string DoutMonitorText(const DoutMonitor& d, std::string (*label)(uint32_t)) {
  if (d.options & 0x40000) {
    // With sysfreq 30000, high 100 and low 200 the period is 300, which gives 100.0 Hz and a duty
    // cycle of 33%, the fraction being dropped.
    const uint32_t high = d.monitor >> 16, low = d.monitor & 0xFFFF, period = high + low;
    // A zero period has no frequency: it shows as 0.
    const double frequency = period ? double(d.sysfreq) / period : 0.0;
    const int duty = period ? int(high * 100 / period) : 50;
    return Format(frequency < 1000 ? "frequency-%5.1fHz duty cycle-%d%% offset-%d"
                                   : "frequency-%5.0fHz duty cycle-%d%% offset-%d",
                  frequency, duty, int(d.value));
  }
  if (d.options & 0x80000) {
    switch (d.trigType) {
      // Channels count from 1 but bits are shown from 0, so trigChan 1 reads "bit-0".
      case 1: return Format("trigger-DI rising edge bit-%d", int(d.trigChan) - 1);
      case 2: return Format("trigger-DI falling edge bit-%d", int(d.trigChan) - 1);
      case 3: return Format("trigger-spike unit '%s' unit-%d", label(d.trigChan).c_str(), int(d.trigValue));
      case 4:
        // The part above the low byte tells enter from exit and the low four bits are the region:
        // 0x103 reads "roi-3 event-enter".
        if ((d.trigValue >> 8) == 1) return Format("trigger-kinetra roi-%d event-enter", d.trigValue & 0xF);
        if ((d.trigValue >> 8) == 2) return Format("trigger-kinetra roi-%d event-exit", d.trigValue & 0xF);
        return "";
      case 5: return "trigger-recording start";
      case 6: return "trigger-extension";
      default: return "";
    }
  }
  if ((d.options & 0x3F000000) && d.monitor != 0) return label(d.monitor);
  return "";
}

std::string BaudText(uint32_t dinpopts) {
  static constexpr BitName kBauds[] = {{0x1, "2400"}, {0x2, "9600"}, {0x4, "19200"},
                                       {0x8, "38400"}, {0x10, "57600"}, {0x20, "115200"}};
  return LastSet(dinpopts, kBauds);
}

std::string FilterTypeText(uint32_t type) {
  static constexpr BitName kTypes[] = {{0x1, "physical "}, {0x2, "digital "}, {0x4, "adaptive "},
                                       {0x8, "nonlinear "}, {0x100, "Butterworth "}, {0x200, "Chebychev "},
                                       {0x400, "Bessel "}, {0x800, "Elliptical "}};
  std::string text;
  // The names join in table order and keep their last blank: 0x202 gives "digital Chebychev ".
  for (const BitName& entry : kTypes)
    if (type & entry.bit) text += entry.name;
  return text;
}

// Whole hertz only: 7500 reads "7 Hz" and 500 reads "0 Hz", while 0 itself gives an empty text.
std::string CornerText(uint32_t millihertz) { return millihertz ? Format("%u Hz", millihertz / 1000) : ""; }

std::string NumberOrEmpty(uint32_t value) { return value ? Format("%u", value) : ""; }

}  // namespace rigtree
