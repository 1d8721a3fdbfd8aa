// The live links' frame parsers and checks on bytes made here: every USB FIFO layout fed
// at every split offset, with garbage and lone sync bytes around it; the 256-channel
// interleave byte by byte; the SPI frame's CRC, header, duplicate and channel map.

#include "tavrelserver/host/links/cheetahFrame.h"
#include "tavrelserver/host/links/ftdiFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Records the parser completes, each begun filled with a marker word.
struct Collected {
  NspSampleRecord current;
  std::vector<NspSampleRecord> records;
  int begun = 0;
};

NspSampleRecord* Begin(void* context) {
  Collected* c = static_cast<Collected*>(context);
  memset(static_cast<void*>(&c->current), 0xEE, sizeof c->current);
  ++c->begun;
  return &c->current;
}

void Complete(void* context) {
  Collected* c = static_cast<Collected*>(context);
  c->records.push_back(c->current);
}

std::vector<uint8_t> RampFrame(FtdiFrameKind kind, uint32_t n) {
  std::vector<uint8_t> frame(FtdiFrameBytes(kind));
  EXPECT_EQ(FtdiBuildRampFrame(kind, n, frame.data()), frame.size());
  return frame;
}

void ExpectRamp(FtdiFrameKind kind, const NspSampleRecord& record, uint32_t n) {
  for (int c = 0; c < FtdiFrameChannels(kind); ++c)
    ASSERT_EQ(record.frontEnd[c / 32].chan[c % 32], FtdiRampWord(n, c)) << "channel " << c + 1;
  EXPECT_EQ(record.ainp[0], uint16_t(n));
  EXPECT_EQ(record.ainp[1], uint16_t(n + 1000));
  EXPECT_EQ(record.ainp[2], uint16_t(n + 2000));
  EXPECT_EQ(record.dinp, uint16_t(n));
}

const FtdiFrameKind kKinds[] = {FTDI_FRAME_128, FTDI_FRAME_256, FTDI_FRAME_SKYVO};

TEST(LinkFrames, EveryLayoutIsAssembledAtEverySplitOffsetPastGarbageAndLoneSyncBytes) {
  for (const FtdiFrameKind kind : kKinds) {
    // Garbage, a lone sync byte before another byte (twice), then two frames back to back.
    std::vector<uint8_t> stream = {0x00, 0x13, FTDI_SYNC, 0x42, 0x7F, FTDI_SYNC, 0x00};
    for (uint32_t n : {0x0101u, 0xA5A4u}) {  // the second frame's words hold sync bytes
      const std::vector<uint8_t> frame = RampFrame(kind, n);
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    for (size_t split = 0; split <= stream.size(); ++split) {
      Collected collected;
      FtdiParser parser;
      FtdiParserInit(&parser, kind, FtdiRecordSink{Begin, Complete, &collected});
      FtdiParserFeed(&parser, stream.data(), uint32_t(split));
      FtdiParserFeed(&parser, stream.data() + split, uint32_t(stream.size() - split));
      ASSERT_EQ(collected.records.size(), 2u) << "kind " << kind << " split " << split;
      ExpectRamp(kind, collected.records[0], 0x0101);
      ExpectRamp(kind, collected.records[1], 0xA5A4);
      EXPECT_EQ(parser.offset, 0u);  // hunting again after the last trailer byte
    }
  }
}

TEST(LinkFrames, OneByteAtATimeAndATruncatedFrameWaitsForTheRest) {
  for (const FtdiFrameKind kind : kKinds) {
    const std::vector<uint8_t> frame = RampFrame(kind, 77);
    Collected collected;
    FtdiParser parser;
    FtdiParserInit(&parser, kind, FtdiRecordSink{Begin, Complete, &collected});
    for (size_t k = 0; k + 1 < frame.size(); ++k) FtdiParserFeed(&parser, &frame[k], 1);
    EXPECT_TRUE(collected.records.empty());
    EXPECT_EQ(collected.begun, 1);
    FtdiParserFeed(&parser, &frame.back(), 1);
    ASSERT_EQ(collected.records.size(), 1u);
    ExpectRamp(kind, collected.records[0], 77);
  }
}

TEST(LinkFrames, ByteMapOfEachLayout) {
  struct Case {
    FtdiFrameKind kind;
    uint32_t offset;     // first byte of the pair or group set here
    std::vector<uint8_t> bytes;
    int channelA;        // 0-based front-end channel and the word expected, -1 for none
    uint16_t wordA;
    int channelB;
    uint16_t wordB;
  };
  const Case cases[] = {
      {FTDI_FRAME_128, 2, {0x34, 0x12}, 0, 0x1234, -1, 0},         // little-endian, channel 1
      {FTDI_FRAME_128, 2 + 64, {0x01, 0x80}, 32, 0x8001, -1, 0},   // bank 1, sample 0: channel 33
      {FTDI_FRAME_128, 2 + 254, {0xCD, 0xAB}, 127, 0xABCD, -1, 0},  // channel 128
      {FTDI_FRAME_256, 2, {0x11, 0x22, 0x33, 0x44}, 0, 0x3311, 128, 0x4422},  // low A, low B, high A, high B
      {FTDI_FRAME_256, 2 + 128, {0x55, 0x66, 0x77, 0x88}, 32, 0x7755, 160, 0x8866},  // bank 1: 33 and 161
      {FTDI_FRAME_SKYVO, 2 + 508, {0x01, 0x02, 0x03, 0x04}, 127, 0x0301, 255, 0x0402},  // 128 and 256
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> frame(FtdiFrameBytes(c.kind), 0);
    frame[0] = frame[1] = FTDI_SYNC;
    std::copy(c.bytes.begin(), c.bytes.end(), frame.begin() + c.offset);
    const uint32_t ainpAt = c.kind == FTDI_FRAME_128 ? 258 : 514;
    frame[ainpAt] = 0x12;  // big-endian analog input 1 and digital word
    frame[ainpAt + 1] = 0x34;
    frame[ainpAt + 6] = 0xBE;
    frame[ainpAt + 7] = 0xEF;
    Collected collected;
    FtdiParser parser;
    FtdiParserInit(&parser, c.kind, FtdiRecordSink{Begin, Complete, &collected});
    FtdiParserFeed(&parser, frame.data(), uint32_t(frame.size()));
    ASSERT_EQ(collected.records.size(), 1u);
    const NspSampleRecord& r = collected.records[0];
    EXPECT_EQ(r.frontEnd[c.channelA / 32].chan[c.channelA % 32], c.wordA) << c.offset;
    if (c.channelB >= 0) {
      EXPECT_EQ(r.frontEnd[c.channelB / 32].chan[c.channelB % 32], c.wordB) << c.offset;
    }
    EXPECT_EQ(r.ainp[0], 0x1234);
    EXPECT_EQ(r.dinp, 0xBEEF);
    EXPECT_EQ(r.ainp[3], 0xEEEE);  // nothing past the three analog inputs is written
  }
}

class SpiFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    CheetahInitCrcTable(table);
    CheetahInitChannelMap(map);
  }
  std::vector<uint8_t> Frame(uint8_t sequence, uint16_t first, uint16_t sync = 0) {
    std::vector<uint8_t> frame(CHEETAH_FRAME_BYTES);
    CheetahBuildFrame(table, sequence, first, sync, 0x0F0F, frame.data());
    return frame;
  }
  uint16_t table[256];
  uint16_t map[CHEETAH_SAMPLES];
};

TEST_F(SpiFrames, TheCrcOfAWholeGoodFrameIsZeroAndTheTableFollowsThePolynomial) {
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0x8005);
  const std::vector<uint8_t> frame = Frame(9, 100);
  EXPECT_EQ(CheetahCrc(table, frame.data(), frame.size()), 0);
  // CRC-16/BUYPASS check value: the same polynomial, register and bit order.
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(CheetahCrc(table, check, sizeof check), 0xFEE8);
}

TEST_F(SpiFrames, VerdictsFollowHeaderSequenceAndCrc) {
  struct Case {
    const char* what;
    uint8_t header;
    uint8_t sequence;
    bool breakCrc;
    CheetahVerdict verdict;
    bool duplicate;
    uint8_t previousAfter;
  };
  const uint8_t previous = 41;
  const Case cases[] = {
      {"a new frame", CHEETAH_HEADER, 42, false, CHEETAH_GOOD, false, 42},
      {"a repeated sequence number", CHEETAH_HEADER, 41, false, CHEETAH_DUPLICATE, true, 41},
      {"a repeat with a bad CRC", CHEETAH_HEADER, 41, true, CHEETAH_DISCREPANCY, true, 41},
      {"a bad CRC", CHEETAH_HEADER, 42, true, CHEETAH_DISCREPANCY, false, 42},
      {"header 0x00 with a good CRC", 0x00, 42, false, CHEETAH_DISCREPANCY, false, 41},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> frame = Frame(c.sequence, 1);
    frame[0] = c.header;
    const uint16_t crc = CheetahCrc(table, frame.data(), CHEETAH_FRAME_BYTES - 2);
    frame[204] = uint8_t(crc >> 8);
    frame[205] = uint8_t(crc);
    if (c.breakCrc) frame[100] ^= 0x40;
    uint8_t sequence = previous;
    bool duplicate = false;
    EXPECT_EQ(CheetahJudgeFrame(frame.data(), table, &sequence, &duplicate), c.verdict) << c.what;
    EXPECT_EQ(duplicate, c.duplicate) << c.what;
    EXPECT_EQ(sequence, c.previousAfter) << c.what;
  }
}

TEST_F(SpiFrames, SamplesGoThroughTheChannelMapAndTheInputWordsAfterTheDigitalWordAreCleared) {
  const std::vector<uint8_t> frame = Frame(1, 1000, CHEETAH_VIDEO_SYNC);
  NspSampleRecord record;
  memset(static_cast<void*>(&record), 0x77, sizeof record);
  CheetahStoreFrame(frame.data(), map, &record);
  for (int k = 0; k < 96; ++k) ASSERT_EQ(record.frontEnd[k / 32].chan[k % 32], 1000 + k) << k;
  EXPECT_EQ(record.frontEnd[3].chan[0], 0x7777);  // channel 97 is not the headstage's
  EXPECT_EQ(record.ainp[0], 1096);
  EXPECT_EQ(record.ainp[2], 1098);
  EXPECT_EQ(record.ainp[3], 0x7777);
  EXPECT_EQ(record.dinp, 0x0F0F);
  EXPECT_EQ(record.dinpStrobeIndex, 0);
  EXPECT_EQ(record.dinpStrobed[11], 0);
  EXPECT_EQ(record.serial, 0);
  EXPECT_EQ(record.serialSync, 0x7777);  // the fourteenth word is kept
  EXPECT_EQ(CheetahSyncWord(frame.data()), CHEETAH_VIDEO_SYNC);
}

}  // namespace
