/*
 * Feeds map texts and real files to the parser and the reader. The text tests need no disk: they
 * compare the description and entries, then check which entries are valid and what channel index
 * they give. The file tests work in a test folder and check the size cap and the kinds of path
 * that are refused.
 */
#include "ChannelGrid/core/MapFile.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace grid {
namespace {

using Label = std::optional<std::string>;

MapEntry Entry(int32_t column, int32_t row, int32_t bank, int32_t pin, Label label = std::nullopt) {
  return {column, row, bank, pin, std::move(label)};
}

TEST(MapText, CommentsDescriptionAndTheEndOfTheEntries) {
  struct Case {
    const char* name;
    std::string text;
    std::string description;
    std::vector<MapEntry> entries;
  };
  // The line has 308 characters. If the rest after the cut were read as a line of its own, its
  // single field would end the entries and the one after it would be lost.
  const std::string longLine = "0 0 A 1 " + std::string(300, 'x') + "\n";
  // In the four-word comment "//" has no digits, so its column reads as 0. The literal after \x7F
  // is split because the hex escape would otherwise swallow the letters that follow. In the
  // boundary case 15 letters and a two-byte character make 17 bytes, so the whole character goes
  // and 15 bytes stay.
  const Case cases[] = {
      {"comments then description", "// a\n//b\nUtah 96\n0 0 A 1 e1\n1 2 B 3\n", "Utah 96",
       {Entry(0, 0, 1, 1, "e1"), Entry(1, 2, 2, 3)}},
      {"an entry right after the comments is the description", "// a\n0 0 A 1\n1 0 A 2\n", "0 0 A 1",
       {Entry(1, 0, 1, 2)}},
      {"a comment after the description ends the entries", "d\n0 0 A 1\n// later\n1 0 A 2\n", "d",
       {Entry(0, 0, 1, 1)}},
      {"a comment of four words after the description is an entry line", "d\n// 1 2 3\n", "d",
       {Entry(0, 1, 2, 3)}},
      {"an empty line ends the entries", "d\n0 0 A 1\n\n1 0 A 2\n", "d", {Entry(0, 0, 1, 1)}},
      {"separators: blanks, commas, tabs", "d\n 3,,4\t\tc  5 ,lab\n", "d", {Entry(3, 4, 3, 5, "lab")}},
      {"CRLF line ends", "d\r\n0 0 A 1 e1\r\n\r\n1 0 A 2\r\n", "d", {Entry(0, 0, 1, 1, "e1")}},
      {"byte-order mark", "\xEF\xBB\xBF// c\nd\n0 0 A 1\n", "d", {Entry(0, 0, 1, 1)}},
      {"description cut at 45", std::string(60, 'D') + "\n", std::string(45, 'D'), {}},
      {"a long line is cut at 255 and reading goes on", "d\n" + longLine + "1 0 A 2\n", "d",
       {Entry(0, 0, 1, 1, std::string(16, 'x')), Entry(1, 0, 1, 2)}},
      {"huge and signed numbers saturate", "d\n99999999999999999999 -99999999999999 +7 0012\n", "d",
       {Entry(INT32_MAX, INT32_MIN, 7, 12)}},
      {"numbers as atoi reads them", "d\n3x 4.5 A 7pin\n", "d", {Entry(3, 4, 1, 7)}},
      {"labels lose control characters and keep 16 bytes", "d\n0 0 A 1 ab\x01\x7F" "cdefghijklmnopqrstu\n", "d",
       {Entry(0, 0, 1, 1, "abcdefghijklmnop")}},
      {"a label is cut at a character boundary", "d\n0 0 A 1 abcdefghijklmno\xC3\xA9\n", "d",
       {Entry(0, 0, 1, 1, "abcdefghijklmno")}},
      {"only comments", "// a\n// b\n", "", {}},
      {"empty file", "", "", {}},
      {"no final line end", "d\n0 0 A 1", "d", {Entry(0, 0, 1, 1)}},
  };
  for (const Case& c : cases) {
    const MapFileText map = ParseMapText(c.text);
    EXPECT_EQ(map.description, c.description) << c.name;
    EXPECT_EQ(map.entries, c.entries) << c.name;
  }
}

TEST(MapText, BanksPinsAndColumnsDecideValidity) {
  struct Case {
    const char* line;
    uint32_t channels;
    bool valid;
    uint32_t index;
  };
  // P 32 gives 15 * 32 + 31 = 511. D 1 is valid on 96 channels although its index is 96: validity
  // covers the fields only, and callers compare the index themselves.
  const Case cases[] = {
      {"0 0 a 1", 96, true, 0},     {"0 0 A 1", 96, true, 0},    {"0 0 1 1", 96, true, 0},
      {"0 0 P 32", 596, true, 511}, {"0 0 16 32", 596, true, 511}, {"0 0 Q 1", 96, false, 0},
      {"0 0 0 1", 96, false, 0},    {"0 0 A 33", 96, false, 0},  {"0 0 A 0", 96, false, 0},
      {"96 0 A 1", 96, false, 0},   {"0 96 A 1", 96, false, 0},  {"95 95 A 1", 96, true, 0},
      {"-1 0 A 1", 96, false, 0},   {"0 0 D 1", 96, true, 96},   {"0 0 17 1", 96, false, 0},
      {"0 0 ! 1", 96, false, 0},
  };
  for (const Case& c : cases) {
    const MapFileText map = ParseMapText(std::string("d\n") + c.line + "\n");
    // Stops the test here, since the checks below read the first entry.
    ASSERT_EQ(map.entries.size(), 1u) << c.line;
    EXPECT_EQ(map.entries[0].IsValid(c.channels), c.valid) << c.line;
    if (c.valid) {
      EXPECT_EQ(map.entries[0].Index(), c.index) << c.line;
    }
  }
}

class MapFileRead : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return env.folder() + "/" + name; }
  platform::testing::TestEnvironment env;
};

TEST_F(MapFileRead, RegularFilesAreReadWithinTheCap) {
  const std::string path = Path("map.cmp");
  // The temporary stream closes at the end of the statement, so the text is on file before it is
  // read.
  std::ofstream(path) << "d\n0 0 A 1\n";
  EXPECT_EQ(ReadMapFile(path), "d\n0 0 A 1\n");

  const std::string big = Path("big.cmp");
  std::ofstream(big) << std::string(kMapFileMaxBytes + 100, 'x');
  // A file above the cap is cut, not refused.
  EXPECT_EQ(ReadMapFile(big)->size(), kMapFileMaxBytes);
}

TEST_F(MapFileRead, FifosFoldersDevicesAndMissingFilesAreRefused) {
  const std::string fifo = Path("pipe.cmp");
  // Must succeed, or the refusal below would pass merely because the path is missing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadMapFile(fifo));  // returns at once: nobody writes to it
  EXPECT_FALSE(ReadMapFile(env.folder()));
  // This device opens and reads without end, so only its kind can rule it out.
  EXPECT_FALSE(ReadMapFile("/dev/zero"));
  EXPECT_FALSE(ReadMapFile(Path("missing.cmp")));
}

}  // namespace
}  // namespace grid
