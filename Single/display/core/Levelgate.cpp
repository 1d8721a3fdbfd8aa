#include "Single/display/core/Levelgate.h"

#include <algorithm>
#include <cmath>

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
  const size_t first = k + 5 <= n ? 5 : 0;
  double sum = 0;
  for (size_t i = first; i < first + k; ++i) sum += sorted[i];
  return std::sqrt(sum / double(k));
}
