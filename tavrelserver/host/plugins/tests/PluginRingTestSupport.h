#pragma once
// A ring block in ordinary memory for the edge cases, and the producer and consumer of the
// stress runs: a fixed-size ring and a string ring fed with elements drawn from one seeded
// generator, so the consumer knows every element it must see, in order.

#include "tavrelserver/host/plugins/pluginRing.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ringtest {

class LocalRing {
 public:
  explicit LocalRing(uint32_t capacity) : words_((capacity + PLUGIN_RING_HEADER + 3) / 4, 0), size_(capacity + PLUGIN_RING_HEADER) {
    PluginRingFormat(block(), size_);
  }
  uint8_t* block() { return reinterpret_cast<uint8_t*>(words_.data()); }
  uint32_t size() const { return size_; }
  uint32_t capacity() const { return size_ - PLUGIN_RING_HEADER; }
  PluginRingControl& control() { return *reinterpret_cast<PluginRingControl*>(block()); }
  uint8_t* data() { return block() + PLUGIN_RING_HEADER; }
  // Both indices at `at`: an empty ring whose next element starts there.
  void Place(uint32_t at) { control().head = control().tail = at; }

 private:
  std::vector<uint32_t> words_;
  uint32_t size_;
};

struct Fixed {
  uint32_t sequence;
  uint32_t value[3];
};

// Element `n` of the run: a fixed element or a string of 0..127 characters.
struct Draw {
  explicit Draw(uint32_t seed) : random(seed) {}
  bool IsString() { return random() % 2 == 0; }
  Fixed NextFixed(uint32_t sequence) { return Fixed{sequence, {uint32_t(random()), uint32_t(random()), sequence * 7}}; }
  std::string NextText(uint32_t sequence) {
    const size_t length = random() % 128;
    std::string text(length, ' ');
    for (size_t k = 0; k < length; ++k) text[k] = char('!' + (sequence + k * 13) % 90);
    return text;
  }
  std::mt19937 random;
};

constexpr uint32_t kSeed = 20261213;

// Produces `count` elements over the two rings; false when a ring reports a violation.
inline bool Produce(uint8_t* fixedRing, uint32_t fixedSize, uint8_t* stringRing, uint32_t stringSize, uint32_t count) {
  Draw draw(kSeed);
  uint32_t fixedSequence = 0, stringSequence = 0;
  for (uint32_t n = 0; n < count; ++n) {
    if (draw.IsString()) {
      const std::string text = draw.NextText(stringSequence);
      PluginStringElement header{};
      header.value = stringSequence++;
      int result;
      while ((result = AddStringElementToBuffer(&header, text.c_str(), stringRing, stringSize)) == 1) std::this_thread::yield();
      if (result != 0) return false;
    } else {
      const Fixed element = draw.NextFixed(fixedSequence++);
      int result;
      while ((result = AddElementToBuffer(&element, sizeof element, fixedRing, fixedSize)) == 1) std::this_thread::yield();
      if (result != 0) return false;
    }
  }
  return true;
}

// Consumes what Produce makes and checks every element; the number of elements that were
// right, which is `count` for a sound run.
inline uint32_t Consume(uint8_t* fixedRing, uint32_t fixedSize, uint8_t* stringRing, uint32_t stringSize, uint32_t count) {
  Draw draw(kSeed);
  uint32_t fixedSequence = 0, stringSequence = 0;
  for (uint32_t n = 0; n < count; ++n) {
    int result;
    if (draw.IsString()) {
      const std::string expected = draw.NextText(stringSequence);
      PluginStringElement header{};
      char text[PLUGIN_TEXT_BYTES];
      while ((result = GetStringElementFromBuffer(&header, text, stringRing, stringSize)) == 1) std::this_thread::yield();
      if (result != 0 || header.value != stringSequence++ || expected != text ||
          header.length != expected.size() + sizeof header + 1)
        return n;
    } else {
      const Fixed expected = draw.NextFixed(fixedSequence++);
      Fixed element{};
      while ((result = GetElementFromBuffer(&element, sizeof element, fixedRing, fixedSize)) == 1) std::this_thread::yield();
      if (result != 0 || memcmp(&element, &expected, sizeof element) != 0) return n;
    }
  }
  return count;
}

}  // namespace ringtest
