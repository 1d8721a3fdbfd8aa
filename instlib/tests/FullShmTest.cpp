// A shared-memory file system that fills up after the instance started (another
// program took the rest) may refuse packets, but never kills the main program or a
// client with SIGBUS; one too small refuses the start. Each case runs in a process with
// a small /dev/shm of its own.
#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"
#include "instlib/qzSpikeCache.h"
#include "instlib/qzBuffers.h"
#include "instlib/testing/ChildProcess.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/testing/PrivateShm.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

using instlib::testing::Header;
using instlib::testing::MakePacket;
using instlib::testing::RunInChild;

constexpr int kNoPrivateShm = 77;

enum Result { kFine = 0, kNoCreate = 1, kNotFilled = 2, kNoRefusal = 3, kClient = 4, kLost = 5 };

// Writes receive-ring packets until the ring cannot grow: true when it said so.
bool WriteUntilRefused() {
  auto p = MakePacket(0, 5, 1000, {}, 1);
  for (int k = 0; k < 20000; ++k) {
    const int result = qzWriteRecPacket(Header(p), 0);
    if (result == qzRESULT_RING_FULL) return true;
    if (result != 0) return false;
  }
  return false;
}

// Sends local packets until the ring cannot grow: true when it said so (4).
bool SendUntilRefused() {
  auto p = MakePacket(0x8000, 0xE5, 1000, {7});
  for (int k = 0; k < 20000; ++k) {
    const int result = qzSendLocalPacket(Header(p), 0);
    if (result == qzRESULT_RING_FULL) return true;
    if (result != 0) return false;
  }
  return false;
}

int RunFullCase(const platform::testing::TestEnvironment& env) {
  std::string why;
  if (!platform::testing::MountPrivateShm("1000m", &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return kNoPrivateShm;
  }
  if (qzOpen(1, 0) != 0) return kNoCreate;
  std::fprintf(stderr, "Shmem of a new instance: %.1f MiB\n",
               env.CommittedBytes() / 1048576.0);
  if (!platform::testing::FillShm()) return kNotFilled;
  // A client writes what any program may write without asking: spikes, status words.
  const int client = RunInChild([] {
    if (qzOpen(0, 0) != 0) return 1;
    qzSPKBUFF* spk = qzGetSpikeBuffer(0);
    auto spike = MakePacket(1, 0, 48, {1});
    for (uint32_t chan = 1; chan <= qzMAX_CHANS; ++chan)
      for (uint32_t k = 0; k < qzSPIKE_SLOTS; ++k) {
        Header(spike)->chid = static_cast<uint16_t>(chan);
        qzStoreSpike(spk, chan, Header(spike));
      }
    return SendUntilRefused() ? 0 : 2;
  });
  if (client != 0) return client == 128 + SIGBUS ? 128 + SIGBUS : kClient;
  if (!WriteUntilRefused()) return kNoRefusal;
  // What was accepted before the refusal is all there.
  return qzTakeLocalPacket(0) ? kFine : kLost;
}

TEST(FullShm, AFullSharedMemoryRefusesPacketsAndKillsNobody) {
  platform::testing::TestEnvironment env;
  const int result = RunInChild([&env] { return RunFullCase(env); });
  if (result == kNoPrivateShm) GTEST_SKIP() << "this system gives a test no /dev/shm of its own";
  EXPECT_EQ(result, kFine) << "1 not created, 2 not filled, 3 the pump was never refused, 4 the client failed, "
                              "5 a packet lost, 135 killed by SIGBUS";
}

TEST(FullShm, TooLittleRoomRefusesTheStartAndLeavesNothing) {
  platform::testing::TestEnvironment env;
  const int result = RunInChild([&env] {
    std::string why;
    if (!platform::testing::MountPrivateShm("600m", &why)) return kNoPrivateShm;
    const int open = qzOpen(1, 0);
    if (open < qzRESULT_REC_BUFFER || open > qzRESULT_SPK_BUFFER) return 1;
    return env.SharedObjects().empty() ? 0 : 2;
  });
  if (result == kNoPrivateShm) GTEST_SKIP() << "this system gives a test no /dev/shm of its own";
  EXPECT_EQ(result, 0) << "1 not refused with an object's code, 2 objects left behind";
}

}  // namespace
