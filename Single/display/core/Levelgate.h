#pragma once
// Levelgate: the noise of one channel, from the energies of its periodic previews (each
// the mean of the squared samples of a preview period). Of 100 readings it takes the
// fifth to the twenty-fourth smallest, so that neither the quietest periods nor those
// with spikes or artefacts count, and gives the square root of their mean: a robust RMS
// of the channel's noise, in digital units.
//
//   Levelgate noise;
//   noise.Start();
//   while (noise.IsCollecting()) noise.AddSample(preview.energy);
//   if (const auto rms = noise.ComputeRms()) ...

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class Levelgate {
 public:
  static constexpr size_t kReadings = 100;

  Levelgate() = default;
  virtual ~Levelgate() = default;

  // Forgets earlier readings and collects anew.
  void Start();
  // Keeps a reading; collecting ends by itself once kReadings are held.
  void AddSample(uint32_t reading);
  void Stop() { m_bCollecting = false; }
  bool IsCollecting() const { return m_bCollecting; }
  size_t Count() const { return m_readings.size(); }

  // With n readings, k = n / 5: the mean of k sorted readings from the sixth on (from the
  // first when fewer than k + 5 are held), its square root. Nothing when k is 0 (fewer
  // than 5 readings): such a collector has no RMS and callers pass over it.
  std::optional<double> ComputeRms() const;

 private:
  bool m_bCollecting = false;
  std::vector<uint32_t> m_readings;
};

// The RMS multiplier of a text typed by the user: a decimal number, with blanks around it
// allowed, that fits a float. Nothing for anything else (empty, "-", "6x", "abc", "nan",
// "0x10"): a box that holds no number gives no multiplier, never 0.
std::optional<float> ParseRmsMultiplier(std::string_view text);
