// The audio ring between two threads, as between the processing loop and the sound
// library's callback: the reader sees every frame whole, in order, and never one that went
// back in time.

#include "tavrelserver/host/tests/HostTestSupport.h"

#include "tavrelserver/host/audioOut.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using hosttest::Host;

TEST_F(Host, TheCallbackReadsTheRingWhileTheLoopWritesItFramesWholeAndInOrder) {
  ASSERT_EQ(InitAudioOut("none"), 0);
  ASSERT_EQ(OpenAudioOut(), 0);
  constexpr uint32_t kFrames = 400000;
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (uint32_t k = 1; k <= kFrames; ++k) {
      AudioOutSample(int16_t(k & 0xFFFF), int16_t(k >> 16));  // the frame's two halves give k
      AudioOutClock(0, 0);
      if (k % 1000 == 0) std::this_thread::yield();
    }
    written = true;
  });
  uint32_t last = 0;
  uint64_t taken = 0;
  bool ordered = true;
  std::vector<int16_t> out(2 * 700);
  for (unsigned long frames = 1; ordered; frames = frames % 700 + 1) {
    const bool done = written.load();
    const uint64_t before = taken;
    paCallback(nullptr, out.data(), frames, nullptr, 0, nullptr);
    for (unsigned long n = 0; n < frames; ++n) {
      const uint32_t k = uint32_t(uint16_t(out[2 * n])) | uint32_t(uint16_t(out[2 * n + 1])) << 16;
      if (k < last) ordered = false;
      taken += k != last;
      last = k;
    }
    if (done && taken == before) break;  // all written, all read
  }
  writer.join();
  EXPECT_TRUE(ordered) << "frame " << last;
  EXPECT_GT(taken, 1000u);
  EXPECT_LE(last, kFrames);
}

}  // namespace
