/*
 * Checks the calls that read and change a status block shared by several programs: the numbered
 * table of workspace windows, the recording block count, the system flags, the channel counts and
 * the stored channel selections. Each test works on its own zero-filled block, so a table starts
 * empty and a count starts at 0. Results are checked through the matching read call, through the
 * block's fields, or by comparing the block's bytes with an earlier copy. Two tests run the same
 * calls from several threads at once, because a claim or a count must hold without the callers
 * taking a lock.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "instlib/qzStatusBuffer.h"
#include "instlib/tests/ZeroedBuffer.h"

namespace {

// The entry member holds what the read call returned, not the number asked for, so 0 here means
// that the entry is free or the number was refused.
struct Window {
  uint32_t entry, app, chan;
  int32_t left, top, right, bottom;
};

// The window starts zeroed, so members the call leaves alone on a refusal read as 0 instead of
// stray memory.
Window Read(const qzSTATUSBUFF* status, uint32_t n) {
  Window w{};
  w.entry = qzGetWorkspaceWindow(status, n, &w.app, &w.chan, &w.left, &w.top, &w.right, &w.bottom);
  return w;
}

TEST(WorkspaceTable, ClaimsFreeEntriesInOrder) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  EXPECT_EQ(qzSetWorkspaceWindow(status.get(), 0, 15, 3, 10, 20, 300, 400), 1u);
  EXPECT_EQ(qzSetWorkspaceWindow(status.get(), 3, 6, 0, 1, 2, 3, 4), 3u);
  // Number 0 asks for the lowest free entry: with 1 and 3 taken this gives 2, and the next claim
  // skips 3 and gives 4.
  EXPECT_EQ(qzSetWorkspaceWindow(status.get(), 0, 7, 0, 1, 2, 3, 4), 2u);
  EXPECT_EQ(qzSetWorkspaceWindow(status.get(), 0, 8, 0, 1, 2, 3, 4), 4u);

  const Window first = Read(status.get(), 1);
  EXPECT_EQ(first.entry, 1u);
  EXPECT_EQ(first.app, 15u);
  EXPECT_EQ(first.chan, 3u);
  EXPECT_EQ(first.left, 10);
  EXPECT_EQ(first.bottom, 400);

  EXPECT_EQ(qzClearWorkspaceWindow(status.get(), 1), 0u);
  EXPECT_EQ(Read(status.get(), 1).entry, 0u);
  EXPECT_EQ(qzSetWorkspaceWindow(status.get(), 0, 9, 0, 1, 2, 3, 4), 1u);  // reused
}

TEST(WorkspaceTable, MinusOneKeepsACoordinate) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  qzSetWorkspaceWindow(status.get(), 5, 15, 3, 10, 20, 300, 400);
  // Writing to a taken entry by its number replaces it; only top has a new value here, so 20
  // becomes 25 while left, right and bottom stay 10, 300 and 400.
  EXPECT_EQ(qzSetWorkspaceWindow(status.get(), 5, 16, 4, -1, 25, -1, -1), 5u);
  const Window w = Read(status.get(), 5);
  EXPECT_EQ(w.app, 16u);
  EXPECT_EQ(w.chan, 4u);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.top, 25);
  EXPECT_EQ(w.right, 300);
  EXPECT_EQ(w.bottom, 400);
}

TEST(WorkspaceTable, RefusesWithoutWritingAnything) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  // With the ten entries taken, number 0 has nothing left to claim and must be refused like a
  // number out of range.
  for (uint32_t n = 1; n <= 10; ++n) qzSetWorkspaceWindow(status.get(), n, n, n, 1, 2, 3, 4);
  auto before = ZeroedBuffer<qzSTATUSBUFF>();
  std::memcpy(before.get(), status.get(), sizeof(qzSTATUSBUFF));

  for (uint32_t n : {0u, 11u, 12u, 200u, 0xFFFFFFFFu}) {
    EXPECT_EQ(qzSetWorkspaceWindow(status.get(), n, 99, 99, 9, 9, 9, 9), 0u) << "n " << n;
    EXPECT_EQ(std::memcmp(before.get(), status.get(), sizeof(qzSTATUSBUFF)), 0) << "n " << n;
  }
  for (uint32_t n : {0u, 11u, 0xFFFFFFFFu}) {
    // The 77 is a marker: a refused read must leave the caller's variable as it was, not set it to
    // 0.
    uint32_t app = 77;
    EXPECT_EQ(qzGetWorkspaceWindow(status.get(), n, &app, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(app, 77u);
    qzClearWorkspaceWindow(status.get(), n);
  }
  EXPECT_EQ(std::memcmp(before.get(), status.get(), sizeof(qzSTATUSBUFF)), 0);
}

TEST(WorkspaceTable, ConcurrentClaimsGetDistinctEntries) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  std::vector<uint32_t> got(16);
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < got.size(); ++t) {
    // The loop counter is captured by value, since it moves on while the thread runs; each thread
    // writes only its own element, so the results need no lock before the joins.
    threads.emplace_back([&, t] { got[t] = qzSetWorkspaceWindow(status.get(), 0, t, 0, 0, 0, 0, 0); });
  }
  for (auto& thread : threads) thread.join();
  // Index 0 counts the refusals and 1 to 10 the claims of each entry, hence eleven counters.
  std::vector<int> claims(11);
  for (uint32_t n : got) ++claims[n];
  EXPECT_EQ(claims[0], 6);  // sixteen programs, ten entries
  for (uint32_t n = 1; n <= 10; ++n) EXPECT_EQ(claims[n], 1) << "entry " << n;
}

TEST(StatusWords, RecordingBlockNeverGoesBelowZero) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  // Lowering at 0 is accepted and returns 0, so a surplus lower can't cancel a later raise: the
  // next raise still gives 1.
  EXPECT_EQ(qzLowerRecordingBlock(status.get()), 0);
  EXPECT_EQ(qzGetRecordingBlock(status.get()), 0);
  EXPECT_EQ(qzRaiseRecordingBlock(status.get()), 1);
  EXPECT_EQ(qzRaiseRecordingBlock(status.get()), 2);
  EXPECT_EQ(qzLowerRecordingBlock(status.get()), 1);
  EXPECT_EQ(qzLowerRecordingBlock(status.get()), 0);
  EXPECT_EQ(qzLowerRecordingBlock(status.get()), 0);
  EXPECT_EQ(status->recordingBlocked, 0);
}

TEST(StatusWords, RecordingBlockCountsEveryRaiseFromManyThreads) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) qzRaiseRecordingBlock(status.get());
      // Every thread lowers more often than it raised, and only after its own raises, so the count
      // ends at 0 in whatever order the threads run; without the stop at zero, 4000 raises and
      // 6000 lowers would leave -2000.
      for (int i = 0; i < 1500; ++i) qzLowerRecordingBlock(status.get());
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(qzGetRecordingBlock(status.get()), 0);
}

TEST(StatusWords, SystemFlagsChangeBitByBit) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  EXPECT_EQ(qzSetSystemFlags(status.get(), qzSYSFLAG_LUMIVO_SYSTEM), 0u);
  // Setting and clearing return the word as it was before the change, which is why the clear below
  // still reports both bits, 0x3.
  EXPECT_EQ(qzSetSystemFlags(status.get(), qzSYSFLAG_RAWSTREAM_OFF), qzSYSFLAG_LUMIVO_SYSTEM);
  EXPECT_EQ(qzClearSystemFlags(status.get(), qzSYSFLAG_LUMIVO_SYSTEM), 0x3u);
  EXPECT_EQ(qzGetSystemFlags(status.get()), qzSYSFLAG_RAWSTREAM_OFF);
}

TEST(StatusWords, ChannelCountsAndTheMultiInstrumentWordReadBack) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  const qzCHANCOUNTS written{96, 16, 112, 4, 2, 6, 1, 1, 1, 121};
  qzWriteChanCounts(status.get(), written);
  const qzCHANCOUNTS read = qzReadChanCounts(status.get());
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
  EXPECT_FALSE(qzIsMultiInstrument(status.get()));
  status->multiInstrument = 1;
  EXPECT_TRUE(qzIsMultiInstrument(status.get()));
  status->multiInstrument = 2;  // any value set counts, as for every reader of the word
  EXPECT_TRUE(qzIsMultiInstrument(status.get()));
}

TEST(ChanSelection, KeptPerInstrument) {
  auto status = ZeroedBuffer<qzSTATUSBUFF>();
  qzPKT_CHAN_SELECTION sel{};
  sel.header.chid = qzCHID_CONFIG;
  sel.header.type = 0xE2;
  sel.header.dlen = 503;
  sel.focus = 7;
  struct Case {
    uint8_t instrument;
    uint16_t dlen;
    bool kept;
  };
  // Instruments count from 0, so 2 is the last slot and 3 is refused; the last case has a valid
  // instrument but a length one over 503, so slot 1 must stay zeroed.
  const Case cases[] = {{0, 503, true}, {2, 503, true}, {3, 503, false}, {1, 504, false}};
  for (const Case& c : cases) {
    sel.header.instrument = c.instrument;
    sel.header.dlen = c.dlen;
    EXPECT_EQ(qzStoreChanSelection(status.get(), &sel), c.kept) << int(c.instrument) << "/" << c.dlen;
  }
  EXPECT_EQ(status->selection[0].focus, 7u);
  EXPECT_EQ(status->selection[2].focus, 7u);
  EXPECT_EQ(status->selection[1].header.chid, 0);
  EXPECT_EQ(status->recordingBlocked, 0);  // nothing spilled past the three slots
}

}  // namespace
