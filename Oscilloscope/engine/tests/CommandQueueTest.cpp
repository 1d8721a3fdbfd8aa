#include "Oscilloscope/engine/ScopeCommands.h"

#include <gtest/gtest.h>

namespace scope {
namespace {

ScopeCommand Command(ScopeCommandType type, int tag = 0) {
  ScopeCommand c;
  c.type = type;
  c.x1 = tag;
  return c;
}

ScopeCommand Polyline(int tag, int vertices = 4) {
  ScopeCommand c = Command(ScopeCommandType::Polyline, tag);
  c.vertices = MakeVertexList(vertices);
  c.count = vertices;
  return c;
}

TEST(ScopeCommandRing, Holds3999CommandsAndDropsTheNextReleasingItsVertices) {
  const long live = LiveVertexLists();
  {
    ScopeCommandRing ring;
    for (int i = 0; i < 3999; ++i) ASSERT_TRUE(ring.Push(Polyline(i))) << i;
    EXPECT_EQ(ring.Size(), 3999);
    EXPECT_FALSE(ring.Push(Polyline(9999)));
    EXPECT_EQ(LiveVertexLists(), live + 3999);
    // After a wrap: write at the last slot, read at 0 is full as well.
    auto first = ring.Take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x1, 0);
    EXPECT_TRUE(ring.Push(Polyline(4000)));
    EXPECT_FALSE(ring.Push(Polyline(4001)));
  }
  EXPECT_EQ(LiveVertexLists(), live);  // destroyed rings release what they held
}

TEST(ScopeCommandRing, TheLastSlotBeforeReadIndexZeroStaysFree) {
  ScopeCommandRing ring;
  for (int i = 0; i < 3999; ++i) ring.Push(Command(ScopeCommandType::StepMarker, i));
  EXPECT_FALSE(ring.Push(Command(ScopeCommandType::StepMarker)));  // write 3999, read 0
  for (int i = 0; i < 3999; ++i) EXPECT_EQ(ring.Take()->x1, i);
  EXPECT_TRUE(ring.Empty());
  EXPECT_FALSE(ring.Take());
}

TEST(ScopeCommandRing, ABacklogCollapsesToWhatFollowsTheNewestSkipMarker) {
  const long live = LiveVertexLists();
  ScopeCommandRing ring;
  // Two steps queued while the reader was busy.
  ring.Push(Command(ScopeCommandType::SkipMarker, 1));
  ring.Push(Polyline(2));
  ring.Push(Command(ScopeCommandType::StepMarker, 3));
  ring.Push(Command(ScopeCommandType::SkipMarker, 4));
  ring.Push(Polyline(5));
  ring.Push(Command(ScopeCommandType::StepMarker, 6));
  auto taken = ring.Take();
  EXPECT_EQ(taken->type, ScopeCommandType::SkipMarker);
  EXPECT_EQ(taken->x1, 4);
  EXPECT_EQ(LiveVertexLists(), live + 1);  // the dropped step's polyline is released
  EXPECT_EQ(ring.LastMarker(), -1);
  EXPECT_EQ(ring.Take()->x1, 5);
  EXPECT_EQ(ring.Take()->x1, 6);
  EXPECT_TRUE(ring.Empty());
}

TEST(ScopeCommandRing, ASingleMarkerIsTakenAlone) {
  ScopeCommandRing ring;
  ring.Push(Command(ScopeCommandType::SkipMarker, 1));
  ring.Push(Polyline(2));
  EXPECT_EQ(ring.Take()->x1, 1);
  EXPECT_EQ(ring.Take()->x1, 2);
}

TEST(ScopeCommandQueues, ControlCommandsGoFirstAndDiscardReleasesEveryArray) {
  const long live = LiveVertexLists();
  ScopeCommandQueues queues;
  queues.QueueDraw(Polyline(1));
  queues.QueueControl(Command(ScopeCommandType::Resize, 2));
  queues.QueueDraw(Polyline(3));
  EXPECT_EQ(queues.TakeNext()->x1, 2);
  EXPECT_EQ(queues.TakeNext()->x1, 1);
  queues.QueueControl(Command(ScopeCommandType::TriggerLine, 4));
  queues.DiscardDrawing();
  EXPECT_EQ(LiveVertexLists(), live);
  EXPECT_EQ(queues.DrawSize(), 0);
  EXPECT_EQ(queues.ControlSize(), 1);
  queues.QueueDraw(Polyline(5));
  queues.DiscardAll();
  EXPECT_EQ(LiveVertexLists(), live);
  EXPECT_FALSE(queues.TakeNext());
}

// The reader sleeps while both rings are empty: every command that went in wakes it, and
// it finds it there when woken; a dropped command does not wake it.
TEST(ScopeCommandQueues, EachQueuedCommandCallsTheWakeAfterItIsInTheRing) {
  ScopeCommandQueues queues;
  int wakes = 0;
  bool foundQueued = true;
  queues.SetOnQueued([&] {
    ++wakes;
    foundQueued = foundQueued && !queues.Empty();
  });
  EXPECT_TRUE(queues.Empty());
  queues.QueueControl(Command(ScopeCommandType::Resize));
  queues.QueueDraw(Polyline(1));
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(foundQueued);
  for (int i = 1; i < ScopeCommandRing::kSlots - 1; ++i) queues.QueueDraw(Command(ScopeCommandType::StepMarker));
  EXPECT_EQ(wakes, ScopeCommandRing::kSlots);
  EXPECT_FALSE(queues.QueueDraw(Polyline(2)));  // the drawing ring is full
  EXPECT_EQ(wakes, ScopeCommandRing::kSlots);
  queues.DiscardAll();
  EXPECT_TRUE(queues.Empty());
}

}  // namespace
}  // namespace scope
