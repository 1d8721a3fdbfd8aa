/*
 * Builds repeatable signals for the crosstalk tests and logs the callbacks they lead to. Tone and
 * Noise make series of doubles, Sum mixes them and ToSamples turns the mix into 16-bit records.
 * PacketClock numbers packets and feeds them to a measurement, which reports to the window it was
 * given.
 */
#pragma once
// A window that records what the crosstalk measurement asked of it, and records of
// tones and noise at 30 kS/s.

#include "Crosstalk/core/CrosstalkMeasurement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace crosstalk::testing {

class RecordingWindow : public ICrosstalkWindow {
 public:
  std::vector<uint32_t> results;
  std::vector<std::pair<uint32_t, std::string>> labels;
  std::vector<unsigned> levels;
  std::vector<std::string> maps;
  std::vector<std::size_t> selections;
  bool gone = false;

  void CellResultChanged(uint32_t channel) override { results.push_back(channel); }
  void CellLabelChanged(uint32_t channel, const std::string& label) override { labels.emplace_back(channel, label); }
  void ReportLoadLevel(unsigned level) override { levels.push_back(level); }
  // Keeps the size alone; the pointer is neither read nor stored.
  void ApplySelection(const void*, std::size_t size) override { selections.push_back(size); }
  void MapAnnounced(const std::string& path) override { maps.push_back(path); }
  void MainProgramGone() override { gone = true; }
};

// Hands packets to a measurement as the instrument sends them: one sample period after
// another.
struct PacketClock {
  // Carries on across Send calls, so packets from one clock never repeat a number; a new clock
  // starts at 1000 again.
  uint64_t next = 1000;
  void Send(CrosstalkMeasurement& m, std::vector<uint8_t> packet, int times = 1) {
    for (int k = 0; k < times; ++k) {
      // Stamps the by-value copy, leaving the caller's packet unchanged; the packet must hold at
      // least eight bytes.
      std::memcpy(packet.data(), &next, sizeof next);
      ++next;
      m.HandlePacket(packet.data(), packet.size());
    }
  }
};

inline constexpr double kRate = 30000.0;

inline std::vector<double> Tone(double hz, double amplitude, uint32_t count, double phase = 0.0) {
  std::vector<double> x(count);
  // At 750 Hz a period is 30000 / 750 = 40 samples.
  for (uint32_t i = 0; i < count; ++i) x[i] = amplitude * std::sin(2.0 * M_PI * hz * i / kRate + phase);
  return x;
}

inline std::vector<double> Noise(double amplitude, uint32_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, amplitude);
  std::vector<double> x(count);
  for (double& v : x) v = normal(random);
  return x;
}

inline std::vector<double> Sum(std::vector<double> a, const std::vector<double>& b, double scale = 1.0) {
  // The result keeps a's length: a shorter b leaves the tail of a unchanged, and a longer one is
  // cut off.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += scale * b[i];
  return a;
}

inline std::vector<int16_t> ToSamples(const std::vector<double>& x) {
  std::vector<int16_t> samples(x.size());
  // Clamping comes first because int16_t cannot hold larger values: 40000.0 becomes 32767.
  for (size_t i = 0; i < x.size(); ++i) samples[i] = int16_t(std::lround(std::clamp(x[i], -32768.0, 32767.0)));
  return samples;
}

}  // namespace crosstalk::testing
