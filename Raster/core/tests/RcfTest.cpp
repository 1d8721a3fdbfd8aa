// Settings bytes and files: the header, the records, refusals, saves.
#include "Raster/core/RcfFile.h"
#include "Raster/core/tests/RasterTestKit.h"
#include "platform/kernel/testing/Fifo.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace raster::testing {
namespace {

// Lays out a 7-byte header, then 6 bytes per record: the channel in four bytes, low byte first,
// then kind and size. One record makes 13 bytes. Nothing is checked, so tests can also build bytes
// that must be refused.
std::vector<uint8_t> Bytes(uint8_t mode, std::vector<RcfRecord> records, uint16_t version = 1) {
  std::vector<uint8_t> b{'T', 'R', 'C', 'F', uint8_t(version), uint8_t(version >> 8), mode};
  for (const auto& r : records) {
    for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(r.channel >> s));
    b.push_back(r.kind);
    b.push_back(r.size);
  }
  return b;
}

// Copies the model's lines, in display order, into records that can be compared with ==.
std::vector<RcfRecord> Lines(const RasterModel& m) {
  std::vector<RcfRecord> lines;
  for (int id : m.Order()) lines.push_back({LineChannel(id), uint8_t(LineKind(id)), uint8_t(m.Size(id))});
  return lines;
}

TEST(RasterRcf, SplitModeRoundTrip) {
  RasterFixture f;
  f.M().SetLineMode(false);
  f.M().Click({0}, ClickModifier::None);
  f.M().SetLineSizes(4);
  const auto before = Lines(f.M());
  const auto bytes = EncodeRcf(f.M());
  EXPECT_EQ(bytes.size(), kRcfHeaderBytes + kRcfRecordBytes * before.size());
  EXPECT_EQ(bytes[6], 1);
  // Leaving split mode first means ApplyRcf has to restore the mode, the lines and their sizes
  // from the bytes, not find them already in place.
  f.M().SetLineMode(true);
  RcfContents contents;
  ASSERT_EQ(ParseRcf(bytes, contents), RcfStatus::Ok);
  EXPECT_EQ(ApplyRcf(f.M(), contents), 1);
  EXPECT_FALSE(f.M().SingleLine());
  EXPECT_EQ(Lines(f.M()), before);
}

TEST(RasterRcf, HeaderCases) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    RcfStatus status;
    size_t records;
  };
  auto partial = Bytes(0, {{1, 0, 2}});
  // The total is 7 + 6 + 5 = 18 bytes. One complete record is read and the short tail is dropped
  // without an error.
  partial.insert(partial.end(), {1, 0, 0, 0, 0});  // a 5-byte tail
  const Case cases[] = {
      {"header only", Bytes(0, {}), RcfStatus::Ok, 0},
      {"wrong magic", {'T', 'R', 'C', 'G', 1, 0, 0}, RcfStatus::NotRcf, 0},
      {"version 2", Bytes(0, {}, 2), RcfStatus::WrongVersion, 0},
      {"six bytes", {'T', 'R', 'C', 'F', 1, 0}, RcfStatus::NotRcf, 0},
      {"empty", {}, RcfStatus::NotRcf, 0},
      {"partial record", partial, RcfStatus::Ok, 1},
  };
  for (const Case& c : cases) {
    // Fresh contents for each case, so a refused input cannot show records left by the one before.
    // Six bytes with the right letters are still refused, one short of the header.
    RcfContents contents;
    EXPECT_EQ(ParseRcf(c.bytes, contents), c.status) << c.name;
    EXPECT_EQ(contents.records.size(), c.records) << c.name;
  }
  EXPECT_STREQ(RcfStatusMessage(RcfStatus::NotRcf), "This does not appear to be a valid file type.");
  EXPECT_STREQ(RcfStatusMessage(RcfStatus::WrongVersion), "Incorrect version of the file.");
}

// Ten records go in and three lines come out. Channel 1, kind 2 appears twice: the first has its
// size raised from 0 to 1 and stays, and the later one with size 5 is ignored.
TEST(RasterRcf, MalformedRecordsAreSkippedOrClamped) {
  RasterFixture f;
  RcfContents contents;
  ASSERT_EQ(ParseRcf(Bytes(1, {{0, 1, 1},          // channel 0
                                {10, 1, 1},         // beyond the comment line
                                {0xFFFFFFFF, 1, 1}, // far beyond
                                {8, 1, 1},          // no input capability
                                {1, 17, 1},         // kind beyond 16
                                {1, 0, 1},          // kind 0 in split mode
                                {1, 2, 0},          // size 0 -> 1
                                {1, 3, 10},         // size 10 -> 9
                                {1, 2, 5},          // repeat
                                {9, 1, 255}}),      // comment line, size 255 -> 9
                     contents),
            RcfStatus::Ok);
  EXPECT_EQ(ApplyRcf(f.M(), contents), 1);
  EXPECT_EQ(Lines(f.M()), (std::vector<RcfRecord>{{1, 2, 1}, {1, 3, 9}, {9, 1, 9}}));
  // The same contents object is parsed into again, and earlier records must not survive. Kind 0 is
  // dropped here too, which shows that mode 2 treats records as split mode does.
  ASSERT_EQ(ParseRcf(Bytes(2, {{1, 0, 2}, {2, 1, 1}}), contents), RcfStatus::Ok);
  EXPECT_EQ(ApplyRcf(f.M(), contents), 2);  // mode 2: split mode, the frame is told 2
  EXPECT_EQ(Lines(f.M()), (std::vector<RcfRecord>{{2, 1, 1}}));
  // A header without records is a valid set: applying it removes the existing lines, and encoding
  // the model again gives just the header.
  ASSERT_EQ(ParseRcf(Bytes(0, {}), contents), RcfStatus::Ok);
  EXPECT_EQ(ApplyRcf(f.M(), contents), 0);
  EXPECT_TRUE(f.M().Order().empty());
  EXPECT_EQ(EncodeRcf(f.M()).size(), kRcfHeaderBytes);
}

TEST(RasterRcf, FilesAreReplacedOnlyWhenCompletelyWritten) {
  platform::testing::TestEnvironment env;
  const std::string folder = env.rootFolder() + "/rcf";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/lines.rcf";
  RasterFixture f;
  const auto bytes = EncodeRcf(f.M());
  EXPECT_EQ(SaveRcfFile(path, bytes), "");
  std::vector<uint8_t> read;
  EXPECT_EQ(LoadRcfFile(path, read), "");
  EXPECT_EQ(read, bytes);
  // The save goes through a neighbouring file with this suffix, which must be gone once the save
  // succeeds.
  EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
  EXPECT_EQ(LoadRcfFile(folder + "/missing.rcf", read),
            "Unable to open\n" + folder + "/missing.rcf\n\nLoading aborted.");
  const std::string blocked = folder + "/no/such/folder/x.rcf";
  EXPECT_EQ(SaveRcfFile(blocked, bytes), "Unable to open\n" + blocked + "\n\nSaving aborted.");
  // Writes to /dev/full fail for lack of space, and the device does not exist on every platform,
  // hence the condition. The link puts it where the save writes its temporary file.
  if (std::filesystem::exists("/dev/full")) {
    // A disk that fills up: the old file stays as it was.
    std::filesystem::create_symlink("/dev/full", path + ".saving");
    // These 100 bytes differ from the saved ones, so a replacement despite the failed write would
    // show in the comparison below.
    EXPECT_NE(SaveRcfFile(path, std::vector<uint8_t>(100, 1)), "");
    EXPECT_EQ(LoadRcfFile(path, read), "");
    EXPECT_EQ(read, bytes);
  }
}

// Opening a FIFO for reading normally waits for a writer, so the load runs under a helper that
// checks it returns without one. The folder is the second path that is not a regular file, and
// both must give the ordinary open error.
TEST(RasterRcf, OnlyARegularFileIsLoadedAndAFifoNeverBlocks) {
  platform::testing::TestEnvironment env;
  const std::string fifo = env.folder() + "/lines.rcf";
  ASSERT_TRUE(platform::testing::MakeFifo(fifo));
  for (const std::string& path : {fifo, env.folder()}) {
    // Starts with data in it to prove that a failed load empties the buffer.
    std::vector<uint8_t> read{1, 2, 3};
    std::string error;
    ASSERT_TRUE(platform::testing::ReturnsWithoutAWriter(fifo, [&] { error = LoadRcfFile(path, read); })) << path;
    EXPECT_EQ(error, "Unable to open\n" + path + "\n\nLoading aborted.");
    EXPECT_TRUE(read.empty());
  }
}

}  // namespace
}  // namespace raster::testing
