// A million elements between two processes: the child produces on its own mappings of two
// named blocks, the parent consumes on its mappings and checks every element in order.

#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/plugins/tests/PluginRingTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>

namespace {

constexpr uint32_t kElements = 1000000;
constexpr uint32_t kFixedCapacity = 4000;   // not a multiple of the element size: elements wrap
constexpr uint32_t kStringCapacity = 1501;  // odd: the header skip meets every remainder

struct Block {
  UtilSharedMemory memory{};
  uint8_t* view = nullptr;
};

bool Map(Block* block, const char* name, uint32_t size, bool create) {
  if (UtilSharedMemoryInit(&block->memory, name, reinterpret_cast<void**>(&block->view), size, false) != 0) return false;
  return (create ? UtilSharedMemoryCreate(&block->memory) : UtilSharedMemoryMap(&block->memory)) == 0;
}

TEST(PluginRingStress, MillionMixedElementsBetweenTwoProcesses) {
  platform::testing::TestEnvironment env;
  const uint32_t fixedSize = kFixedCapacity + PLUGIN_RING_HEADER;
  const uint32_t stringSize = kStringCapacity + PLUGIN_RING_HEADER;
  Block fixed, strings;
  ASSERT_TRUE(Map(&fixed, "stress_fixed", fixedSize, true));
  ASSERT_TRUE(Map(&strings, "stress_strings", stringSize, true));
  PluginRingFormat(fixed.view, fixedSize);
  PluginRingFormat(strings.view, stringSize);
  void* shared = mmap(nullptr, sizeof(ringtest::Doorbell), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* doorbell = new (shared) ringtest::Doorbell;

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Block childFixed, childStrings;  // the producer's own mappings
    const bool mapped = Map(&childFixed, "stress_fixed", fixedSize, false) && Map(&childStrings, "stress_strings", stringSize, false);
    if (!mapped) {
      doorbell->Close();  // the consumer stops waiting
      _exit(1);
    }
    const bool produced =
        ringtest::Produce(childFixed.view, fixedSize, childStrings.view, stringSize, kElements, *doorbell);
    _exit(produced ? 0 : 1);
  }
  const uint32_t consumed = ringtest::Consume(fixed.view, fixedSize, strings.view, stringSize, kElements, *doorbell);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(consumed, kElements);
  uint8_t leftover[16];
  EXPECT_EQ(GetElementFromBuffer(leftover, sizeof leftover, fixed.view, fixedSize), 1);
  UtilSharedMemoryRelease(&fixed.memory);
  UtilSharedMemoryRelease(&strings.memory);
  munmap(shared, sizeof(ringtest::Doorbell));
}

}  // namespace
