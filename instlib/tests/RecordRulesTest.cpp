/*
 * Checks the rules for interpreting stored records: how a channel's kind follows from its
 * capability bits, which unit a waveform belongs to, how text fields are read and written within
 * their bounds, and how counts and unit numbers map to table rows. Each test builds records in
 * memory and calls the helper directly, so no ring, shared memory or open instance is involved.
 * Where many inputs share one rule, a local table of cases is looped over.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "instlib/qzRecords.h"

namespace {

// Everything but the three capability words is zero, so the kind has to follow from these words
// alone.
qzPKT_CHANINFO Channel(uint32_t chancaps, uint32_t dinpcaps = 0, uint32_t aoutcaps = 0) {
  qzPKT_CHANINFO rec{};
  rec.chancaps = chancaps;
  rec.dinpcaps = dinpcaps;
  rec.aoutcaps = aoutcaps;
  return rec;
}

TEST(ChanKind, EachRecordHasOneKind) {
  struct Case {
    uint32_t chancaps, dinpcaps, aoutcaps;
    qzChanKind kind;
  };
  // Neighbouring rows differ in few bits, to pin what decides: 0x107 and 0x103 differ only in bit
  // 0x4, the two 0x203 rows only in the low bits of aoutcaps, and 0x101 lacks bit 0x2 of 0x103.
  const Case cases[] = {
      {0x107, 0, 0, qzChanKind::FrontEnd},
      {0x103, 0, 0, qzChanKind::AnalogIn},  // analog input without the front-end bit
      {0x203, 0, 0xC4, qzChanKind::AnalogOut},
      {0x203, 0, 0xC7, qzChanKind::AudioOut},
      {0x403, 0x1400, 0, qzChanKind::DigitalIn},
      {0x403, 0x3F, 0, qzChanKind::Serial},
      {0x403, 0x403F, 0, qzChanKind::Serial},  // digital-input bits too: still serial only
      {0x403, 0x08, 0, qzChanKind::Serial},
      {0x803, 0, 0, qzChanKind::DigitalOut},
      {0x101, 0, 0, qzChanKind::None},  // lacks the "connected" bit
      {0x003, 0, 0, qzChanKind::None},
      {0, 0, 0, qzChanKind::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qzChanKindOf(Channel(c.chancaps, c.dinpcaps, c.aoutcaps)), c.kind)
        << std::hex << "chancaps 0x" << c.chancaps << " dinpcaps 0x" << c.dinpcaps
        << " aoutcaps 0x" << c.aoutcaps;
  }
}

TEST(Hoops, FirstFittingUnitWins) {
  int16_t wave[48] = {};
  wave[10] = -100;
  wave[20] = 50;
  struct Case {
    const char* what;
    qzHOOP unit1[4];
    qzHOOP unit2[4];
    uint32_t unit;
  };
  // A hoop is valid flag, sample index, lower and upper bound. In "one valid hoop misses",
  // wave[20] is 50, outside 60..90, so unit 1 fails although its first hoop holds; unit 2 accepts
  // 0..60 and the answer is 2. The last two rows use the full int16 range, so only the sample
  // index can reject them.
  const Case cases[] = {
      {"no hoops", {}, {}, 0},
      {"one hoop holds", {{1, 10, -150, -50}}, {}, 1},
      {"all valid hoops hold", {{1, 10, -150, -50}, {0}, {1, 20, 0, 60}}, {}, 1},
      {"one valid hoop misses", {{1, 10, -150, -50}, {1, 20, 60, 90}}, {{1, 20, 0, 60}}, 2},
      {"first hoop invalid, second valid", {{0}, {1, 10, -150, -50}}, {}, 0},
      {"bounds are inclusive", {{1, 20, 50, 50}}, {}, 1},
      {"time past the waveform", {{1, 48, -32768, 32767}}, {}, 0},
      {"negative time", {{1, -1, -32768, 32767}}, {}, 0},
  };
  for (const Case& c : cases) {
    // Zeroed for each case, so units 3 and up have no valid hoop and nothing is left from the case
    // before.
    qzHOOP hoops[qzMAX_UNITS][qzMAX_HOOPS] = {};
    std::memcpy(hoops[0], c.unit1, sizeof c.unit1);
    std::memcpy(hoops[1], c.unit2, sizeof c.unit2);
    EXPECT_EQ(qzHoopUnit(hoops, wave, 48), c.unit) << c.what;
  }
}

TEST(RecordText, ReadsStopAtTheField) {
  qzPKT_CHANINFO rec{};
  std::memset(rec.label, 'A', sizeof rec.label);  // no NUL inside the field
  // These bytes are 'B', so a read that ran on into this word would show in the result.
  rec.userflags = 0x42424242;
  EXPECT_EQ(qzFieldText(rec.label), std::string(16, 'A'));

  std::strcpy(rec.label, "elec1");
  EXPECT_EQ(qzFieldText(rec.label), "elec1");
}

TEST(RecordText, WritesCutAtACharacterAndTerminate) {
  char field[8];
  // The filler shows that a write also zeroes the tail behind the text, not just one terminator.
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(qzSetFieldText(field, "abc"), 3u);
  EXPECT_EQ(std::string(field, 8), std::string("abc\0\0\0\0\0", 8));

  EXPECT_EQ(qzSetFieldText(field, "abcdefghij"), 7u);
  EXPECT_EQ(qzFieldText(field), "abcdefg");

  // "abcdef" then a two-byte character: it would need bytes 6 and 7, leaving no NUL.
  EXPECT_EQ(qzSetFieldText(field, "abcdef\xC2\xB5"), 6u);
  EXPECT_EQ(qzFieldText(field), "abcdef");

  // No text at all (a request that names no file): the field is cleared, and nothing is
  // copied from a text that has no bytes.
  EXPECT_EQ(qzSetFieldText(field, std::string_view()), 0u);
  EXPECT_EQ(std::string(field, 8), std::string(8, '\0'));
}

TEST(RecordText, LogTextEndsWithThePacket) {
  qzPKT_LOG log{};
  log.header.dlen = qzLOG_DLEN;
  std::memset(log.desc, 'L', sizeof log.desc);  // the two bytes past the packet too
  // The record is 162 bytes and the text starts at 34, but the packet ends at 160, which leaves
  // 126 bytes of text.
  EXPECT_EQ(qzLogText(log).size(), qzLOG_WIRE_TEXT);

  std::strcpy(log.desc, "short");
  EXPECT_EQ(qzLogText(log), "short");

  // 16 header bytes and 4 words end at byte 32, before the text at 34.
  log.header.dlen = 4;  // a packet that ends before the text
  EXPECT_EQ(qzLogText(log), "");
}

TEST(RecordText, ProgramQueryTakesOnlyAPlainFileName) {
  struct Case {
    const char* name;
    const char* accepted;
  };
  const Case cases[] = {
      {"Pulsewire", "Pulsewire"}, {"File.exe", "File.exe"}, {"", ""},
      {"..", ""}, {".", ""}, {"../secret", ""}, {"/etc/passwd", ""}, {"a\\b", ""},
  };
  qzPKT_APP_QUERY query{};
  for (const Case& c : cases) {
    qzSetFieldText(query.appname, c.name);
    EXPECT_EQ(qzAppQueryFileName(query), c.accepted) << c.name;
  }
  std::memset(query.appname, 'x', sizeof query.appname);  // no NUL: bounded by the field
  EXPECT_EQ(qzAppQueryFileName(query).size(), sizeof query.appname);
}

TEST(Waveform, PhaseCountIsClampedToTheTables) {
  qzWaveformData wave{};
  wave.parameters.phases = 12;
  EXPECT_EQ(qzWavePhaseCount(wave), 12);
  wave.parameters.phases = 247;
  EXPECT_EQ(qzWavePhaseCount(wave), 246);
  // Read as a signed 16-bit number this would be -1 and slip under an upper limit.
  wave.parameters.phases = 0xFFFF;
  EXPECT_EQ(qzWavePhaseCount(wave), 246);
}

// Units 0 to 5 are their own rows, 255 takes the seventh row, and numbers between have none.
TEST(UnitModel, RowOfEachUnit) {
  EXPECT_EQ(qzUnitModelRow(0), 0);
  EXPECT_EQ(qzUnitModelRow(5), 5);
  EXPECT_EQ(qzUnitModelRow(255), 6);
  EXPECT_EQ(qzUnitModelRow(6), -1);
  EXPECT_EQ(qzUnitModelRow(254), -1);
}

}  // namespace
