// Producer and consumer of the rings on two threads of one process, where ThreadSanitizer
// sees every access: the indices publish the copied bytes to the other side.

#include "tavrelserver/host/plugins/tests/PluginRingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(PluginRingThreads, ElementsPassBetweenThreadsInOrder) {
  constexpr uint32_t kElements = 200000;
  ringtest::LocalRing fixed(4000), strings(1501);
  ringtest::Doorbell doorbell;
  std::atomic<bool> produced{false};
  std::thread producer([&] {
    produced = ringtest::Produce(fixed.block(), fixed.size(), strings.block(), strings.size(), kElements, doorbell);
  });
  const uint32_t consumed =
      ringtest::Consume(fixed.block(), fixed.size(), strings.block(), strings.size(), kElements, doorbell);
  producer.join();
  EXPECT_TRUE(produced);
  EXPECT_EQ(consumed, kElements);
}

}  // namespace
