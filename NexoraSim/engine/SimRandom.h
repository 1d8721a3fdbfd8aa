#pragma once
// The simulated instrument's own random numbers: 15-bit values (0..32767) from a
// linear congruential generator, so that the generator's arithmetic, which assumes
// that range, behaves the same on every platform and a seed makes a run repeatable.

#include <cstdint>

class SimRandom {
 public:
  static constexpr int kMax = 32767;

  explicit SimRandom(uint32_t seed = 1) : m_state(seed) {}

  void Seed(uint32_t seed) { m_state = seed; }

  // Next value in 0..32767.
  int Next() {
    m_state = m_state * 1103515245u + 12345u;
    return static_cast<int>((m_state >> 16) & 0x7FFFu);
  }

 private:
  uint32_t m_state;
};
