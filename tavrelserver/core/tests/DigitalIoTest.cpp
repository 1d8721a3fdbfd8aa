// The digital and serial inputs and the digital outputs, sample by sample on real sample
// records: word events, strobed words, the clock handshake, and the output levels.

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspDinpProc.h"
#include "tavrelserver/core/nspSerialProcFunc.h"
#include "tavrelserver/core/tests/CoreTestSupport.h"

#include <vector>

namespace {

class DigitalIo : public coretest::Core {
 protected:
  void SetUp() override {
    Core::SetUp();
    nspmem->clock = 1;
    nspmem->dinpSync = 0;
    nspmem->sysinfo.spikelen = 48;
    for (int k = 0; k < 4; ++k) SetDigitalOutput(k, false, 0, 0, 0, 0, 0);
    Sent();
  }
  NspSampleRecord& Record() { return nspmem->records[7]; }

  // One sample of the digital input with this word; the events it sent.
  std::vector<qzPKT_DINP_EVENT> Input(uint16_t word) {
    Record().dinp = word;
    ProcessDinpData(&Record(), nspmem->clock);
    std::vector<qzPKT_DINP_EVENT> events;
    for (const auto& p : SentOf(0, uint16_t(g_nFirstChanIndexDinp + 1))) events.push_back(p.As<qzPKT_DINP_EVENT>());
    return events;
  }
  // A mode, its first word already taken.
  void Mode(uint32_t mode, uint16_t first) {
    EXPECT_EQ(SetDinpProcOptions(mode | 0x1), mode | 0x1);
    Input(first);
  }
  // One handshake step with a received character (0 for none); the character sent.
  static char Exchange(char received) {
    NspSampleRecord& record = nspmem->records[3];
    record.serialSync = received ? uint16_t((uint8_t(received) << 8) | 1) : 0;
    Synchronize(&record);
    return record.serialOut ? char(record.serialOut - 256) : 0;
  }
  // The level of output k over `samples` samples.
  static std::vector<int> Levels(int k, int samples) {
    std::vector<int> levels;
    for (int s = 0; s < samples; ++s) {
      NspSampleRecord& record = nspmem->records[9];
      record.dout = 0;
      ProcessDigitalOutputs(&record);
      levels.push_back((record.dout >> k) & 1);
      ++nspmem->clock;
    }
    return levels;
  }
  // Lengths of the runs of equal levels.
  static std::vector<int> Runs(const std::vector<int>& levels) {
    std::vector<int> runs{1};
    for (size_t k = 1; k < levels.size(); ++k) {
      if (levels[k] == levels[k - 1]) ++runs.back();
      else runs.push_back(1);
    }
    return runs;
  }
  static qzPKT_CHANINFO& Output(int k) { return nspmem->chan[g_nFirstChanIndexDout + k]; }
};

TEST_F(DigitalIo, WordEventsFollowTheInputMode) {
  Mode(0x20000, 0x0001);  // 16-bit on rising edge
  auto events = Input(0x0003);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].value, 0x2u);
  EXPECT_EQ(events[0].changedBits, 0x2u);
  EXPECT_EQ(events[0].kind, 1u);
  EXPECT_TRUE(Input(0x0001).empty());

  Mode(0x1000, 0x1234);  // every change
  events = Input(0x1235);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].value, 0x1235u);
  EXPECT_EQ(events[0].changedBits, 0x1u);

  Mode(0x80000, 0x0100);  // 8-bit changes of the high byte
  EXPECT_TRUE(Input(0x0105).empty());
  events = Input(0x0305);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].value, 0x0300u);
  EXPECT_EQ(events[0].changedBits, 0x0200u);

  EXPECT_EQ(SetDinpProcOptions(0x40000 | 0x20000 | 0x4), 0x20000u | 0x4);  // the first mode bit only
  SetDinpProcOptions(0);  // disabled: no events
  EXPECT_TRUE(Input(0x7777).empty());
}

TEST_F(DigitalIo, EdgesArmTheOutputsAndOnlyRisingEdgesRunWhenBothOccur) {
  SetDigitalOutput(0, false, (5u << 16) | 5, 0, 1, 2, 0);  // rising, bit 1
  SetDigitalOutput(1, false, (5u << 16) | 5, 0, 2, 1, 0);  // falling, bit 0
  Mode(0x1000, 0x0001);
  Input(0x0002);  // bit 1 rises while bit 0 falls
  EXPECT_TRUE(DigitalOutArmed(0));
  EXPECT_FALSE(DigitalOutArmed(1));
  Input(0x0003);
  Input(0x0002);  // bit 0 falls alone
  EXPECT_TRUE(DigitalOutArmed(1));
}

TEST_F(DigitalIo, StrobedWordsAreReportedInOrderAcrossTheWrap) {
  SetDinpProcOptions(0x2000);
  NspSampleRecord& record = Record();
  record.dinpStrobeIndex = 10;
  nspmem->dinpSync = 0xFFFF;  // synchronising: the read position only follows
  ProcessDinpData(&record, 0);
  nspmem->dinpSync = 0;
  Sent();
  record.dinpStrobed[10] = 0x1111;
  record.dinpStrobed[11] = 0x2222;
  record.dinpStrobed[0] = 0x3333;
  record.dinpStrobeIndex = 0xFFF1;  // only the low 4 bits count
  auto events = Input(record.dinp);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].value, 0x1111u);
  EXPECT_EQ(events[1].value, 0x2222u);
  EXPECT_EQ(events[1].changedBits, 0x1111u ^ 0x2222u);
  EXPECT_EQ(events[2].value, 0x3333u);
  for (const auto& e : events) EXPECT_EQ(e.kind, 2u);
  // A write index of 12 to 15 names no slot: nothing is read and the loop ends.
  for (uint16_t bad : {12, 13, 15}) {
    record.dinpStrobeIndex = bad;
    EXPECT_TRUE(Input(record.dinp).empty());
  }
  record.dinpStrobeIndex = 1;
  EXPECT_TRUE(Input(record.dinp).empty());
}

TEST_F(DigitalIo, SerialCharactersAreEventsWhenSwitchedOn) {
  NspSampleRecord& record = Record();
  record.serial = uint16_t(('Q' << 8) | 1);
  const uint16_t chid = uint16_t(g_nFirstChanIndexSerial + 1);
  SetSerialInputOptions(0);
  ProcessSerialInputData(&record, 0);
  EXPECT_TRUE(SentOf(0, chid).empty());
  EXPECT_EQ(SetSerialInputOptions(0xFF), 0x20u);
  ProcessSerialInputData(&record, 0);
  const auto events = SentOf(0, chid);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].As<qzPKT_SERIAL_EVENT>().value, uint32_t('Q'));
  record.serial = 0;
}

TEST_F(DigitalIo, TheClockHandshakeOfBothSides) {
  ClearSerialSynchState();
  // The answering side.
  nspmem->clock = 5000;
  EXPECT_EQ(Exchange('a'), 'i');
  EXPECT_EQ(Exchange('w'), 'r');
  EXPECT_EQ(Exchange('g'), 's');
  EXPECT_EQ(nspmem->clock, 0u);
  EXPECT_EQ(SerialSyncState(), 12u);
  EXPECT_EQ(Exchange('t'), 'y');
  EXPECT_EQ(Exchange('x'), 0);  // no entry matches: back to the start
  EXPECT_EQ(SerialSyncState(), 0u);
  // The calling side.
  EXPECT_EQ(Exchange('i'), 'w');
  EXPECT_EQ(Exchange('r'), 'g');
  EXPECT_EQ(Exchange('s'), 0);
  EXPECT_EQ(SerialSyncState(), 3u);
  EXPECT_EQ(nspmem->clock, 2u * 48 + 19);
  nspmem->clock = 120000;
  EXPECT_EQ(Exchange(0), 't');
  // 90,000 samples without a matching character end it.
  for (int s = 0; s < 89999; ++s) {
    nspmem->clock = 1;
    Exchange(0);
  }
  EXPECT_EQ(SerialSyncState(), 3u);
  Exchange(0);
  EXPECT_EQ(SerialSyncState(), 0u);
}

TEST_F(DigitalIo, ATimedOutputKeepsItsLengthsAndItsPhaseWhileATriggeredOneFires) {
  Output(0).doutopts = 0x40000;
  SetDigitalOutput(0, false, (100u << 16) | 50, 0, 0, 0, 0);
  Output(1).doutopts = 0x80000;
  SetDigitalOutput(1, false, (30u << 16) | 1, 0, 5, 0, 0);  // recording start
  Levels(0, 200);
  ProcessDigitalOutRecordingStart();
  const std::vector<int> levels = Levels(0, 400);
  const std::vector<int> runs = Runs(levels);
  ASSERT_GE(runs.size(), 6u);
  for (size_t k = 1; k + 1 < runs.size(); ++k) {
    const bool high = (k % 2 == 0) == (levels[0] == 1);
    EXPECT_EQ(runs[k], high ? 100 : 50) << k;
  }
}

TEST_F(DigitalIo, ATriggeredPulseLastsItsLengthAndCountsOnlyWhileArmed) {
  Output(2).doutopts = 0x80000;
  SetDigitalOutput(2, false, (30u << 16) | 1, 0, 1, 4, 0);  // rising edge on bit 3
  EXPECT_EQ(Levels(2, 50), std::vector<int>(50, 0));
  ProcessDigitalOutDinpRedge(0x8);
  std::vector<int> first = Levels(2, 200);
  ASSERT_EQ(first[0], 1);
  EXPECT_EQ(Runs(first).size(), 2u);  // one pulse, then low
  ProcessDigitalOutDinpRedge(0x4);  // another bit
  EXPECT_EQ(Levels(2, 10), std::vector<int>(10, 0));
  ProcessDigitalOutDinpRedge(0x8);
  const std::vector<int> second = Levels(2, 100);
  EXPECT_EQ(Runs(second), (std::vector<int>{30, 70}));
}

TEST_F(DigitalIo, OutputLengthsThatCannotRunAreRefused) {
  Output(0).doutopts = 0x40000;
  SetDigitalOutput(0, false, (0x8000u << 16) | 0x8000, 0, 0, 0, 0);  // the period would be 0
  EXPECT_EQ(Levels(0, 5).size(), 5u);
  SetDigitalOutput(0, false, (0u << 16) | 4, -1000000, 0, 0, 0);  // a high phase of 0 samples
  const std::vector<int> runs = Runs(Levels(0, 40));
  for (size_t k = 1; k + 1 < runs.size(); ++k) EXPECT_EQ(runs[k], k % 2 ? 4 : 1) << k;
}

TEST_F(DigitalIo, ASpikeOfAMonitoredUnitPulsesForASpikeLength) {
  Output(1).doutopts = 1u << 26;  // unit 2
  SetDigitalOutput(1, true, 7, 0, 0, 0, 0);
  for (uint32_t r = 0; r < 300; ++r) nspmem->records[(8100 + r) & NSP_RING_MASK].dout = 0;
  ProcessDigitalOutputSpike(8150, 7, 255);
  ProcessDigitalOutputSpike(8150, 7, 3);
  ProcessDigitalOutputSpike(8150, 6, 2);
  for (uint32_t r = 0; r < 300; ++r) EXPECT_EQ(nspmem->records[(8100 + r) & NSP_RING_MASK].dout, 0u);
  ProcessDigitalOutputSpike(8150, 7, 2);  // wraps the ring
  int high = 0;
  for (uint32_t r = 0; r < 300; ++r) high += (nspmem->records[(8100 + r) & NSP_RING_MASK].dout >> 1) & 1;
  EXPECT_EQ(high, 48);
  EXPECT_EQ(nspmem->records[(8150 + 47) & NSP_RING_MASK].dout, 2u);
}

TEST_F(DigitalIo, TheSetOutputPacketSetsAManualLevelOnlyOnAnOutput) {
  qzPKT_SET_DOUT set{};
  set.chan = uint16_t(g_nFirstChanIndexDinp + 1);
  set.value = 1;
  Request(set, qzTYPE_SET_DOUT);
  EXPECT_EQ(SentOf(qzTYPE_SET_DOUT & 0x7F).size(), 1u);
  Output(3).doutopts = 0;
  set.chan = uint16_t(g_nFirstChanIndexDout + 4);
  Request(set, qzTYPE_SET_DOUT);
  EXPECT_EQ(SentOf(qzTYPE_SET_DOUT & 0x7F).size(), 1u);
  EXPECT_TRUE(Output(3).doutopts & 0x10000);
  EXPECT_EQ(Levels(3, 1), std::vector<int>{1});
  set.value = 0;
  Request(set, qzTYPE_SET_DOUT);
  EXPECT_EQ(Levels(3, 1), std::vector<int>{0});
  Sent();
  set.chan = 999;
  Request(set, qzTYPE_SET_DOUT);
  EXPECT_EQ(SentOf(qzTYPE_SET_DOUT & 0x7F).size(), 1u);
}

}  // namespace
