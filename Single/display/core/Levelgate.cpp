/*
 * Estimates noise from a low slice of sorted energy readings, and separately parses a typed
 * multiplier. Start empties the collector and AddSample fills it; ComputeRms works on whatever is
 * held and keeps the arrival order by sorting a copy.
 */
#include "Single/display/core/Levelgate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

void Levelgate::Start() {
  m_readings.clear();
  m_readings.reserve(kReadings);
  m_bCollecting = true;
}

void Levelgate::AddSample(uint32_t reading) {
  m_readings.push_back(reading);
  if (m_readings.size() >= kReadings) m_bCollecting = false;
}

std::optional<double> Levelgate::ComputeRms() const {
  const size_t n = m_readings.size();
  const size_t k = n / 5;
  if (k == 0) return std::nullopt;
  std::vector<uint32_t> sorted = m_readings;
  std::sort(sorted.begin(), sorted.end());
  // With 100 readings k is 20 and indexes 5 to 24 are averaged; with 5 readings k is 1 and only
  // index 0 counts.
  const size_t first = k + 5 <= n ? 5 : 0;
  double sum = 0;
  for (size_t i = first; i < first + k; ++i) sum += sorted[i];
  return std::sqrt(sum / double(k));
}

std::optional<float> ParseRmsMultiplier(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // A leading '+' is allowed (the number parser takes none), but only before digits.
  if (text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would pass as -5.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The parser accepts "inf" and "nan", and 1e300 fits a double but not a float, so the range is
  // checked before narrowing.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
  return float(value);
}
