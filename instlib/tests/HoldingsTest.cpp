// What the programs of an instance hold of it - shares of the recording block, workspace
// entries - between real processes: a program killed with SIGKILL leaves its holdings
// until someone releases the holdings of ended programs, and then they go, once; what a
// running program holds never goes with them, also while programs raise and lower the
// block at full speed around the release; a program that closes the instance gives back
// what it still holds; what a program held of an earlier creation of the instance counts
// nothing in the next one.
#include "instlib/qzBuffers.h"
#include "instlib/qzHoldings.h"
#include "instlib/qzInstance.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace holdings_test {
namespace {

using instlib::testing::ChildProcess;

qzSTATUSBUFF* Status() { return qzGetStatusBuffer(0); }

uint32_t UsedEntries() {
  uint32_t used = 0;
  for (uint32_t n = 1; n <= qzMAX_WORKSPACE_WINDOWS; ++n)
    if (qzGetWorkspaceWindow(Status(), n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == n) ++used;
  return used;
}

// A program of the instance that raises the block `shares` times and claims `entries`
// workspace entries, then runs until it is killed.
std::unique_ptr<ChildProcess> StartHolder(int shares, int entries) {
  auto child = std::make_unique<ChildProcess>([shares, entries] {
    if (qzOpen(0, 0) != 0) return 1;
    for (int k = 0; k < shares; ++k) qzRaiseRecordingBlock(Status());
    for (int k = 0; k < entries; ++k)
      if (qzSetWorkspaceWindow(Status(), 0, 3, 5, 0, 0, 100, 100) == 0) return 2;
    ChildProcess::SignalReady();
    for (;;) pause();
  });
  return child->WaitReady() ? std::move(child) : nullptr;
}

class Holdings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qzOpen(1, 0), 0); }
  void TearDown() override { qzClose(1, 0); }
  platform::testing::TestEnvironment env;
};

TEST_F(Holdings, AKilledProgramsSharesAndEntriesGoOnceItsHoldingsAreReleasedARunningOnesStay) {
  auto killed = StartHolder(2, 2);
  auto running = StartHolder(1, 1);
  ASSERT_TRUE(killed && running);
  ASSERT_EQ(qzGetRecordingBlock(Status()), 3);
  ASSERT_EQ(UsedEntries(), 3u);
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 0);
  EXPECT_EQ(qzGetRecordingBlock(Status()), 3);

  killed->Kill(SIGKILL);
  killed->Wait();
  EXPECT_EQ(qzGetRecordingBlock(Status()), 3);  // nobody has looked yet
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 1);
  EXPECT_EQ(qzGetRecordingBlock(Status()), 1);
  EXPECT_EQ(UsedEntries(), 1u);
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 0);  // given back once
  EXPECT_EQ(qzGetRecordingBlock(Status()), 1);

  running->Kill(SIGKILL);
  running->Wait();
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 1);
  EXPECT_EQ(qzGetRecordingBlock(Status()), 0);
  EXPECT_EQ(UsedEntries(), 0u);
  EXPECT_TRUE(platform::RuntimeEntries(".held").empty());
}

TEST_F(Holdings, AProgramThatClosesTheInstanceGivesBackWhatItStillHolds) {
  ChildProcess child([] {
    if (qzOpen(0, 0) != 0) return 1;
    qzRaiseRecordingBlock(Status());
    qzRaiseRecordingBlock(Status());
    qzLowerRecordingBlock(Status());
    const uint32_t kept = qzSetWorkspaceWindow(Status(), 0, 3, 5, 0, 0, 100, 100);
    const uint32_t freed = qzSetWorkspaceWindow(Status(), 0, 3, 6, 0, 0, 100, 100);
    qzClearWorkspaceWindow(Status(), freed);
    if (kept == 0 || qzGetRecordingBlock(Status()) != 1) return 2;
    qzClose(0, 0);
    return platform::RuntimeEntries(".held").empty() ? 0 : 3;
  });
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(qzGetRecordingBlock(Status()), 0);
  EXPECT_EQ(UsedEntries(), 0u);
}

// Programs that raise and lower the block as fast as they can while the holdings of
// killed programs are released again and again: when it is over, the count is exactly
// what the running programs hold.
TEST_F(Holdings, RaisingAndLoweringAroundTheReleaseNeverLosesACount) {
  constexpr int kBusy = 4;
  constexpr int kRounds = 20000;
  std::vector<std::unique_ptr<ChildProcess>> busy;
  for (int b = 0; b < kBusy; ++b) {
    busy.push_back(std::make_unique<ChildProcess>([] {
      if (qzOpen(0, 0) != 0) return 1;
      ChildProcess::SignalReady();
      for (int k = 0; k < kRounds; ++k) {
        qzRaiseRecordingBlock(Status());
        qzRaiseRecordingBlock(Status());
        qzLowerRecordingBlock(Status());
      }
      for (int k = 0; k < kRounds - 1; ++k) qzLowerRecordingBlock(Status());
      ChildProcess::SignalReady();  // holds one share now
      for (;;) pause();
    }));
    ASSERT_TRUE(busy.back()->WaitReady());
  }
  std::vector<std::unique_ptr<ChildProcess>> killed;
  for (int k = 0; k < 6; ++k) killed.push_back(StartHolder(k % 3 + 1, 0));
  for (const auto& child : killed) ASSERT_TRUE(child);

  std::atomic<bool> sweeping{true};
  std::thread sweeper([&] {
    while (sweeping.load()) qzReleaseHoldingsOfEndedPrograms(0);
  });
  for (const auto& child : killed) {
    child->Kill(SIGKILL);
    child->Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const auto& child : busy) EXPECT_TRUE(child->WaitReady());
  sweeping = false;
  sweeper.join();
  qzReleaseHoldingsOfEndedPrograms(0);
  EXPECT_EQ(qzGetRecordingBlock(Status()), kBusy);
}

TEST_F(Holdings, WhatAProgramHeldOfAnEarlierCreationCountsNothingInTheNext) {
  auto earlier = StartHolder(1, 1);  // attached to this creation, running on past its end
  ASSERT_TRUE(earlier);
  qzClose(1, 0);
  ASSERT_EQ(qzOpen(1, 0), 0);
  auto later = StartHolder(1, 1);
  ASSERT_TRUE(later);
  earlier->Kill(SIGKILL);
  earlier->Wait();
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 1);
  EXPECT_EQ(qzGetRecordingBlock(Status()), 1);
  EXPECT_EQ(UsedEntries(), 1u);
}

}  // namespace
}  // namespace holdings_test
