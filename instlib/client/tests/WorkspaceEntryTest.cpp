// A program's workspace entry on a real instance: claimed, moved, freed, and never held
// when the table is full or no instance is open.

#include "instlib/client/WorkspaceEntry.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using instlib::client::WorkspaceEntry;

struct Stored {
  uint32_t number = 0, app = 0, chan = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Reads entry n through instance 0; the tests take a returned number of 0 as a free entry.
Stored Read(uint32_t n) {
  Stored s;
  s.number = qzGetWorkspaceWindow(qzGetStatusBuffer(0), n, &s.app, &s.chan, &s.left, &s.top, &s.right, &s.bottom);
  return s;
}

TEST(WorkspaceEntry, IsClaimedMovedAndFreedWithTheWindow) {
  instlib::testing::TestInstance instance;
  // Occupies entry 1, so the entry under test must get number 2.
  qzSetWorkspaceWindow(qzGetStatusBuffer(0), 1, 3, 5, 0, 0, 10, 10);  // another program's
  {
    WorkspaceEntry entry;
    ASSERT_EQ(entry.Register(19, -1, 10, 20, 310, 220), 2u);
    Stored stored = Read(2);
    EXPECT_EQ(stored.app, 19u);
    // The channel is stored unsigned, so -1 has to come back as the same bit pattern.
    EXPECT_EQ(stored.chan, uint32_t(-1));
    EXPECT_EQ(stored.right, 310);
    // Registering again moves the same entry.
    EXPECT_EQ(entry.Register(19, -1, 40, 50, 340, 250), 2u);
    stored = Read(2);
    EXPECT_EQ(stored.left, 40);
    EXPECT_EQ(stored.bottom, 250);
    entry.Release();
    EXPECT_EQ(entry.Number(), 0u);
    EXPECT_EQ(Read(2).number, 0u);
    // Claimed once more after the release, so that the destructor at the end of this block has an
    // entry to free.
    EXPECT_EQ(entry.Register(6, -1, 0, 0, 1, 1), 2u);
  }
  EXPECT_EQ(Read(2).number, 0u) << "the destructor frees the entry";
  EXPECT_EQ(Read(1).number, 1u) << "and only its own";
}

TEST(WorkspaceEntry, AFullTableOrNoInstanceHoldsNothing) {
  {
    instlib::testing::TestInstance instance;
    // Held by pointer because an entry can be neither copied nor moved. Declared after the
    // instance, they are destroyed before it, while the table is still there to release into.
    std::vector<std::unique_ptr<WorkspaceEntry>> others;
    for (int i = 0; i < 10; ++i) {
      others.push_back(std::make_unique<WorkspaceEntry>());
      ASSERT_EQ(others.back()->Register(7, -1, 0, 0, 1, 1), uint32_t(i + 1));
    }
    WorkspaceEntry late;
    // All ten entries are taken, so the claim returns 0 and the object holds nothing.
    EXPECT_EQ(late.Register(18, -1, 0, 0, 1, 1), 0u);
    // With number 0 this returns before it reaches the table, which the loop below confirms: all
    // ten entries still read back their own number.
    late.Release();  // frees nobody else's entry
    for (uint32_t n = 1; n <= 10; ++n) EXPECT_EQ(Read(n).number, n);
  }
  // The block above has ended and its instance with it, so registering finds no status buffer and
  // returns 0.
  platform::testing::TestEnvironment env;
  WorkspaceEntry closed;
  EXPECT_EQ(closed.Register(7, -1, 0, 0, 1, 1), 0u);
}

}  // namespace
