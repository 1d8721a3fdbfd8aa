/*
 * Exercises the ring that stores one trace's samples, first alone and then inside the acquisition
 * object that owns a ring per trace. Samples go in at a write index and come out at a read index
 * that follows it, so most cases append a known ramp and then check indices, counts and values
 * against each other. Settings of rate, step and offset are given in ticks or milliseconds and
 * checked as sample counts. The acquisition cases check which ring a trigger setting or a delay
 * reaches. Each test builds its own objects on the heap, so no state passes between them.
 */
#include "Oscilloscope/engine/CScopeAcquisition.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>

namespace scope {
namespace {

// Memory this process holds in RAM, in MiB.
double ResidentMiB() {
  // The first two fields of statm are total and resident size in pages, hence the multiplication
  // by the page size.
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

TEST(TraceHistory, HoldsMemoryOnlyForWhatIsWrittenAndAClearGivesItBackAsZeros) {
  const double start = ResidentMiB();
  auto h = std::make_unique<CTraceHistory>();  // 36 MB of slots
  // Measured before any slot is touched: the 36 MB may be reserved but must not yet be resident.
  EXPECT_LT(ResidentMiB() - start, 4.0);
  EXPECT_EQ(h->SampleAt(0), 0);
  EXPECT_EQ(h->SampleAt(CTraceHistory::kSlots - 1), 0);
  for (int32_t i = 1; i <= 3'000'000; ++i) h->Append(i);  // 12 MB
  EXPECT_GT(ResidentMiB() - start, 10.0);
  EXPECT_EQ(h->SampleAt(2'999'999), 3'000'000);
  h->Clear();
  EXPECT_LT(ResidentMiB() - start, 4.0);
  EXPECT_EQ(h->Count(), 0);
  // First, middle and last slot of the written stretch, which held 1, 1500001 and 3000000 before
  // the clear.
  for (int32_t slot : {0, 1'500'000, 2'999'999}) EXPECT_EQ(h->SampleAt(slot), 0) << slot;
  h->Append(5);
  EXPECT_EQ(h->SampleAt(0), 5);
}

TEST(TraceHistory, NineMillionAppendsWrapToSlotZero) {
  auto h = std::make_unique<CTraceHistory>();
  for (int32_t i = 0; i < CTraceHistory::kSlots; ++i) h->Append(i);
  EXPECT_EQ(h->Count(), CTraceHistory::kSlots);
  EXPECT_EQ(h->WriteIndex(), 0);
  // The write index is back at 0 as in an empty ring, so the counts are what tell full from empty.
  EXPECT_EQ(h->Unread(), CTraceHistory::kSlots);
  h->Append(-7);
  EXPECT_EQ(h->SampleAt(0), -7);
  EXPECT_EQ(h->Count(), CTraceHistory::kSlots);
  // The lapped read position moved on with the overwritten sample: reading yields the
  // oldest sample still stored, and the count of unread samples stays right.
  EXPECT_EQ(h->ReadIndex(), 1);
  int32_t value = 0;
  ASSERT_TRUE(h->ReadOne(value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(h->Unread(), CTraceHistory::kSlots - 1);
  // Counted back from write index 1: one back is slot 0, where -7 went, and two back wraps to the
  // last slot.
  EXPECT_EQ(h->IndexBack(1), 0);
  EXPECT_EQ(h->IndexBack(2), CTraceHistory::kSlots - 1);
}

TEST(TraceHistory, CrossingTable) {
  struct Case { bool armed, rising; int32_t previous, next; bool crossing; };
  // A sample equal to the level counts as above it: rising needs previous < 100 <= next, falling
  // needs previous >= 100 > next.
  const Case cases[] = {
      {true, true, 99, 100, true},   {true, true, 100, 101, false}, {true, true, 50, 99, false},
      {true, false, 100, 99, true},  {true, false, 99, 50, false},  {true, false, 101, 100, false},
      {false, true, 99, 100, false}, {true, true, -200, 150, true},
  };
  auto h = std::make_unique<CTraceHistory>();
  for (const Case& c : cases) {
    // One ring serves all the cases, so the arming left by the case before has to go first.
    h->Disarm();
    if (c.armed) h->Arm(c.rising, 100);
    h->Append(c.previous);
    EXPECT_EQ(h->AppendAndTest(c.next), c.crossing)
        << (c.rising ? "rising " : "falling ") << c.previous << " -> " << c.next;
  }
}

TEST(TraceHistory, ReadsMinMaxOnlyWhenEnoughIsUnread) {
  auto h = std::make_unique<CTraceHistory>();
  for (int32_t v : {5, -3, 9, 1}) h->Append(v);
  // 42 is in none of the samples, so it shows whether a call wrote its outputs.
  int32_t high = 42, low = 42;
  EXPECT_FALSE(h->ReadMinMax(5, high, low));
  EXPECT_EQ(high, 42);
  EXPECT_TRUE(h->ReadMinMax(0, high, low));
  EXPECT_EQ(high, 42);
  // Takes the three oldest, 5, -3 and 9, and leaves the 1 unread.
  EXPECT_TRUE(h->ReadMinMax(3, high, low));
  EXPECT_EQ(high, 9);
  EXPECT_EQ(low, -3);
  EXPECT_EQ(h->Unread(), 1);
}

TEST(TraceHistory, AStepShorterThanASampleYieldsEverySampleTwice) {
  auto h = std::make_unique<CTraceHistory>();
  h->SetRate(2000);
  // At 2000 samples a second a sample lasts 15 ticks, so 7.5 ticks are half of one.
  h->SetStepTicks(7.5f);  // half a sample period per step
  EXPECT_FLOAT_EQ(h->SamplesPerStep(), 0.5f);
  h->Append(101);
  int32_t a = 0, b = 0, c = 0;
  EXPECT_TRUE(h->ReadOne(a));
  EXPECT_TRUE(h->ReadOne(b));
  EXPECT_FALSE(h->ReadOne(c));
  EXPECT_EQ(a, 101);
  // The second reading is no plain copy: 101 / 2 is 50 in whole numbers, which leaves 51.
  EXPECT_EQ(b, 101 - 50);
}

TEST(TraceHistory, SeekBackCountsTicksInSamplesAndFailsWithoutHistory) {
  auto h = std::make_unique<CTraceHistory>();
  h->SetRate(500);  // 60 ticks per sample
  for (int i = 0; i < 100; ++i) h->Append(i);
  // 600 / 60 is 10 samples back from the newest, so reading resumes at 90 of 0 to 99.
  EXPECT_TRUE(h->SeekBack(600));
  EXPECT_EQ(h->Unread(), 10);
  int32_t v = 0;
  h->ReadOne(v);
  EXPECT_EQ(v, 90);
  EXPECT_FALSE(h->SeekBack(6060));  // 101 samples
  EXPECT_EQ(h->Unread(), 9);        // a failed seek changes nothing
  EXPECT_FALSE(h->SeekBack(-1));
}

TEST(TraceHistory, OffsetsAreWholeSamplesPerMillisecond) {
  auto slow = std::make_unique<CTraceHistory>();
  slow->SetRate(500);
  for (int i = 0; i < 1000; ++i) slow->Append(i);
  slow->SetOffsetMs(100.0f);
  EXPECT_EQ(slow->Offset(), 0);  // 0 samples per millisecond in whole numbers

  auto fast = std::make_unique<CTraceHistory>();
  for (int i = 0; i < 1000; ++i) fast->Append(i);
  int32_t high = 0, low = 0;
  // Leaves 500 unread at read index 500; the offset of 300 then gives index 200 and 800 unread, of
  // which 800 - 300 can be drawn.
  fast->ReadMinMax(500, high, low);
  fast->SetOffsetMs(10.0f);  // 300 samples later: the read position moves back with it
  EXPECT_EQ(fast->Offset(), 300);
  EXPECT_EQ(fast->Unread(), 800);
  EXPECT_EQ(fast->Drawable(), 500);
  EXPECT_EQ(fast->ReadIndex(), 200);
  fast->SetOffsetMs(100.0f);  // 3000 samples: more than stored, nothing changes
  EXPECT_EQ(fast->Offset(), 300);
  EXPECT_EQ(fast->Unread(), 800);
}

TEST(ScopeAcquisition, TriggerSettingsGoToTheArmedRingOnly) {
  auto a = std::make_unique<CScopeAcquisition>();
  a->SetTrigger(true, 100, 0);
  EXPECT_FALSE(a->TriggerOn());  // trace 1 is not enabled
  a->EnableTrace(0);
  a->EnableTrace(1);
  a->SetTrigger(false, 100, 1);
  EXPECT_TRUE(a->TriggerOn());
  EXPECT_TRUE(a->History(1).Armed());
  EXPECT_FALSE(a->History(0).Armed());
  EXPECT_FALSE(a->History(1).Rising());
  a->SetTriggerLevel(-20);
  EXPECT_EQ(a->History(1).Level(), -20);
  // Moving the source carries the current level to the new ring and disarms the old one.
  a->SetTriggerSource(0);
  EXPECT_TRUE(a->History(0).Armed());
  EXPECT_EQ(a->History(0).Level(), -20);
  EXPECT_FALSE(a->History(1).Armed());
  a->DisarmAll();
  a->SetTriggerEdge(true);  // only while on
  EXPECT_FALSE(a->TriggerRising());
}

TEST(ScopeAcquisition, TraceDelayOffsetsTheLaterTraceAndHistoryTicksIsTheShortest) {
  auto a = std::make_unique<CScopeAcquisition>();
  a->EnableTrace(0);
  a->EnableTrace(1);
  a->History(1).SetRate(1000);
  a->SetStepTicks(3000.0f);
  for (int i = 0; i < 3000; ++i) a->History(0).Append(i);
  for (int i = 0; i < 100; ++i) a->History(1).Append(i);
  int32_t high = 0, low = 0;
  // Leaves 50 of 100 unread; the 20 ms delay at one sample per millisecond adds 20, giving 70.
  a->History(1).ReadMinMax(50, high, low);
  a->SetTraceDelay(-20.0f);
  EXPECT_EQ(a->History(0).Offset(), 0);
  EXPECT_EQ(a->History(1).Offset(), 20);
  EXPECT_EQ(a->History(1).Unread(), 70);
  EXPECT_EQ(a->HistoryTicks(), 100 * 30 - 20);
  a->DisableTrace(1);
  EXPECT_EQ(a->TraceDelay(), 0.0f);
  EXPECT_EQ(a->History(1).Count(), 0);
  EXPECT_EQ(a->HistoryTicks(), 3000);
  a->SetTraceDelay(5.0f);  // only with both traces
  EXPECT_EQ(a->TraceDelay(), 0.0f);
  // Trace index 0 alone now sets the limit: 3000 samples of one tick each, so 3001 is one too
  // many.
  EXPECT_FALSE(a->SeekBack(3001));
  EXPECT_TRUE(a->SeekBack(3000));
}

}  // namespace
}  // namespace scope
