#pragma once
// A ring block in ordinary memory for the edge cases, and the producer and consumer of the
// stress runs: a fixed-size ring and a string ring fed with elements drawn from one seeded
// generator, so the consumer knows every element it must see, in order. A side that finds
// its ring full or empty sleeps on a doorbell the other side rings after each element: a
// side that only yielded would keep its core while the other waits for one, and on a
// machine with more runnable processes than cores the run would crawl.

#include "tavrelserver/host/plugins/pluginRing.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <random>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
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

// Rung by either side after each element it moved; the side that waits sleeps until a ring
// it did not see. Lives in memory both sides share (a shared mapping across a fork, or an
// object both threads see), so the futex is not process-private.
class Doorbell {
 public:
  // Repeats `attempt` until it no longer answers 1 (ring full or empty); its last answer,
  // which stays 1 when the producer has stopped and nothing more will come.
  template <typename Attempt>
  int Retry(Attempt attempt) {
    int result;
    while ((result = attempt()) == 1 && !closed_.load()) {
      waiters_.fetch_add(1);
      const uint32_t seen = rings_.load();
      // A ring after `seen` makes the wait return at once; one before it left its element
      // for this attempt to find.
      if ((result = attempt()) == 1) Wait(seen);
      waiters_.fetch_sub(1);
      if (result != 1) break;
    }
    return result;
  }
  void Ring() {
    rings_.fetch_add(1);
    if (waiters_.load() > 0) syscall(SYS_futex, Word(), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
  }
  // The producer has ended, whether it made every element or not.
  void Close() {
    closed_.store(true);
    Ring();
  }

 private:
  void Wait(uint32_t seen) {
    const timespec aSecond{1, 0};  // only a bound: every ring wakes the waiter
    syscall(SYS_futex, Word(), FUTEX_WAIT, seen, &aSecond, nullptr, 0);
  }
  uint32_t* Word() { return reinterpret_cast<uint32_t*>(&rings_); }

  std::atomic<uint32_t> rings_{0};
  std::atomic<uint32_t> waiters_{0};
  std::atomic<bool> closed_{false};
};
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

// Produces `count` elements over the two rings; false when a ring reports a violation.
inline bool ProduceAll(uint8_t* fixedRing, uint32_t fixedSize, uint8_t* stringRing, uint32_t stringSize, uint32_t count,
                       Doorbell& doorbell) {
  Draw draw(kSeed);
  uint32_t fixedSequence = 0, stringSequence = 0;
  for (uint32_t n = 0; n < count; ++n) {
    int result;
    if (draw.IsString()) {
      const std::string text = draw.NextText(stringSequence);
      PluginStringElement header{};
      header.value = stringSequence++;
      result = doorbell.Retry([&] { return AddStringElementToBuffer(&header, text.c_str(), stringRing, stringSize); });
    } else {
      const Fixed element = draw.NextFixed(fixedSequence++);
      result = doorbell.Retry([&] { return AddElementToBuffer(&element, sizeof element, fixedRing, fixedSize); });
    }
    if (result != 0) return false;
    doorbell.Ring();
  }
  return true;
}

inline bool Produce(uint8_t* fixedRing, uint32_t fixedSize, uint8_t* stringRing, uint32_t stringSize, uint32_t count,
                    Doorbell& doorbell) {
  const bool produced = ProduceAll(fixedRing, fixedSize, stringRing, stringSize, count, doorbell);
  doorbell.Close();
  return produced;
}

// Consumes what Produce makes and checks every element; the number of elements that were
// right, which is `count` for a sound run.
inline uint32_t Consume(uint8_t* fixedRing, uint32_t fixedSize, uint8_t* stringRing, uint32_t stringSize,
                        uint32_t count, Doorbell& doorbell) {
  Draw draw(kSeed);
  uint32_t fixedSequence = 0, stringSequence = 0;
  for (uint32_t n = 0; n < count; ++n) {
    int result;
    if (draw.IsString()) {
      const std::string expected = draw.NextText(stringSequence);
      PluginStringElement header{};
      char text[PLUGIN_TEXT_BYTES];
      result = doorbell.Retry([&] { return GetStringElementFromBuffer(&header, text, stringRing, stringSize); });
      if (result != 0 || header.value != stringSequence++ || expected != text ||
          header.length != expected.size() + sizeof header + 1)
        return n;
    } else {
      const Fixed expected = draw.NextFixed(fixedSequence++);
      Fixed element{};
      result = doorbell.Retry([&] { return GetElementFromBuffer(&element, sizeof element, fixedRing, fixedSize); });
      if (result != 0 || memcmp(&element, &expected, sizeof element) != 0) return n;
    }
    doorbell.Ring();
  }
  return count;
}

}  // namespace ringtest
