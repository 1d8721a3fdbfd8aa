// Recording sets: the factory, table-of-contents pieces, the `.toc` and `.sif` files, and
// the naming helpers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "File/writers/FileNaming.h"
#include "File/writers/TocFile.h"
#include "File/writers/tests/WriterTestSupport.h"
#include "NexoraSim/config/XmlParamFile.h"

namespace filewriters::testing {
namespace {

// Checks how a recording becomes a set of numbered or time-stamped pieces with a `.toc` index and
// a `.sif` session file, and how paths get their names. The tests obtain writers from
// CreateWriter, cause new pieces through Resume or Split, and read the keys back through Value,
// which loads the file afresh on each call. Value answers "<missing>" for an absent key, so a key
// left out can be told from an empty one. The fixture fixes the time zone and TableConfig the
// clock, which makes the stamped names predictable.
std::string Value(const std::string& file, const char* key) {
  XmlParamFile params;
  params.Load(file.c_str());
  std::string out;
  params.GetString(key, out, "<missing>");
  return out;
}

class TocSet : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    for (unsigned g : {2u, 5u}) recorder.groupPresent[g - 1] = recorder.groupRecorded[g - 1] = true;
    config.AddGroup(1, 2, 30, {1});
    config.AddGroup(1, 5, 1, {1, 2});
  }
  TableConfig config;
  RecorderState recorder;
  TempFolder folder;
};

TEST_F(TocSet, Toc20PiecesAfterAResume) {
  const std::string base = folder / "run";
  auto writer = CreateWriter(FileLayout::TableOfContents, 0, recorder, config, base);
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->GetFileName(), base + "-001");
  EXPECT_EQ(writer->GetSplitNumber(), 1u);
  writer->WriteContinuous(GroupPacket(100, 5, 2, 1));
  writer->Pause();
  // With the 2.0 table a resume moves on to the next piece by itself; no call to Split is needed.
  writer->Resume();
  EXPECT_FALSE(writer->InError());
  EXPECT_EQ(writer->GetFileName(), base + "-002");
  EXPECT_EQ(writer->GetSplitNumber(), 2u);
  writer->WriteContinuous(GroupPacket(250, 5, 2, 5));
  writer.reset();

  const std::string toc = base + ".toc";
  // The digit after NS is the file's place within its piece, not its group: ns2 is the first
  // continuous file and ns5 the second. The last three digits are the piece.
  const std::pair<const char*, const char*> entries[] = {
      {"TOC:File:NEV001", "./run-001.nev"}, {"TOC:File:NS1001", "./run-001.ns2"},
      {"TOC:File:NS2001", "./run-001.ns5"}, {"TOC:File:NEV002", "./run-002.nev"},
      {"TOC:File:NS1002", "./run-002.ns2"}, {"TOC:File:NS2002", "./run-002.ns5"},
      {"TOC:Global:SpecVersion", "2.0"},    {"TOC:Global:SessionInfo", "./run.sif"}};
  for (auto [key, value] : entries) EXPECT_EQ(Value(toc, key), value) << key;
  EXPECT_TRUE(std::regex_match(Value(toc, "TOC:Global:AppVersion"), std::regex("[0-9]+\\.[0-9]+ Build [0-9]+")));
  // Each piece is a whole 2.3 set; the second one's packet starts at its first sample.
  Bytes second{ReadFile(base + "-002.ns5")};
  // Headers for two channels, 9 bytes before the samples and one frame of 4 bytes, 459 in all:
  // nothing of the first piece may carry over.
  ASSERT_EQ(second.data.size(), 314u + 2 * 66 + 9 + 4);
  EXPECT_EQ(second.data[9], 3);
  EXPECT_EQ(second.U32(314 + 2 * 66 + 1), 250u);
  EXPECT_EQ(second.U32(314 + 2 * 66 + 5), 1u);
  EXPECT_EQ(ReadFile(base + "-001.nev").size(), 336u);
}

TEST_F(TocSet, Toc30CountsItsSectionWhenThePieceOpens) {
  auto writer = CreateWriter(FileLayout::TableOfContents, 1, recorder, config, folder / "run");
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->GetSectionCount(), 1u);
  writer->WriteContinuous(GroupPacket(100, 5, 2, 1));
  writer->Split();
  writer->WriteContinuous(GroupPacket(200, 5, 2, 1));
  EXPECT_EQ(writer->GetSectionCount(), 1u);
  // The split number stays 0 although a second piece exists, so it cannot tell 3.0 pieces apart;
  // the 2.0 table reports 1, then 2.
  EXPECT_EQ(writer->GetSplitNumber(), 0u);
  EXPECT_EQ(Value(folder / "run.toc", "TOC:Global:SpecVersion"), "3.0");
  EXPECT_EQ(Value(folder / "run.toc", "TOC:File:NS2002"), "./run-002.ns5");
}

TEST_F(TocSet, EventEntryWithoutEventFileAndOneEntryPerInstrumentFile) {
  // With neither spikes nor events recorded no `.nev` is created, yet the index still names it.
  // Whoever reads the index must allow for an entry without a file.
  recorder.recordSpikes = recorder.recordEvents = false;
  {
    auto writer = CreateWriter(FileLayout::TableOfContents, 0, recorder, config, folder / "quiet");
    ASSERT_TRUE(writer);
  }
  EXPECT_EQ(Value(folder / "quiet.toc", "TOC:File:NEV001"), "./quiet-001.nev");
  EXPECT_FALSE(Exists(folder / "quiet-001.nev"));

  recorder.recordSpikes = true;
  config.running = {true, true, false};
  config.AddGroup(2, 2, 30, {});
  config.AddGroup(2, 5, 1, {});
  {
    auto writer = CreateWriter(FileLayout::TableOfContents, 0, recorder, config, folder / "two");
    ASSERT_TRUE(writer);
  }
  EXPECT_EQ(Value(folder / "two.toc", "TOC:File:NEV001"), "./NSP1-two-001.nev");
  EXPECT_EQ(Value(folder / "two.toc", "TOC:File:NEV001_2"), "./NSP2-two-001.nev");
  EXPECT_TRUE(Exists(folder / "NSP2-two-001.nev"));
}

TEST_F(TocSet, TimeStampedPiecesKeepTheFolderAndNeverShareAName) {
  config.systemFlags = 1;
  std::filesystem::create_directory(folder / "data-2024");
  const std::string base = folder / "data-2024/sess-x";
  auto writer = CreateWriter(FileLayout::TableOfContents, 0, recorder, config, base);
  ASSERT_TRUE(writer);
  // The stamp goes in at the dash of the file name; the dash in data-2024 must not be taken for
  // it. No piece number is added.
  EXPECT_EQ(writer->GetFileName(), folder / "data-2024/sess-20231114-221320-x");
  // The configured clock stands still, so the second piece gets the same stamp and needs the _2 to
  // keep clear of the first.
  ASSERT_TRUE(writer->Split());  // the same second
  EXPECT_EQ(writer->GetFileName(), folder / "data-2024/sess-20231114-221320_2-x");
  EXPECT_TRUE(Exists(folder / "data-2024/sess-20231114-221320-x.ns5"));
  EXPECT_TRUE(Exists(folder / "data-2024/sess-20231114-221320_2-x.ns5"));

  auto plain = CreateWriter(FileLayout::TableOfContents, 0, recorder, config, folder / "run");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetFileName(), folder / "-20231114-221320-run");
}

TEST_F(TocSet, PieceThatCannotOpenWholeIsClosed) {
  config.groups.erase({1, 5});  // a recorded group whose record cannot be read
  // The recorder still asks for group 5, so the opening fails after the event file exists, and the
  // factory returns null instead of a writer for only some of the groups.
  EXPECT_FALSE(CreateWriter(FileLayout::TableOfContents, 0, recorder, config, folder / "run"));
  // The event file had been created; it was closed with its header complete.
  EXPECT_EQ(ReadFile(folder / "run-001.nev").size(), 336u);
}

TEST_F(TocSet, IndexThatCannotBeSavedPutsTheSetInError) {
  // A folder where the index should be: no entry can be saved, and a file missing from
  // the index would be lost to its readers.
  std::filesystem::create_directory(folder / "run.toc");
  auto writer = CreateWriter(FileLayout::TableOfContents, 0, recorder, config, folder / "run");
  // A failed index does not make the factory return null: the caller gets a writer and has to ask
  // InError to learn of it.
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->InError());
  EXPECT_NE(writer->ErrorText().find("run-001.nev"), std::string::npos) << writer->ErrorText();
}

TEST_F(TocSet, SessionFileKeysAndOwnerOnlyMode) {
  // The empty third field is the middle initial. Its key is left out of the file, not stored as an
  // empty text.
  recorder.session = {"ID-7", "Ada", "", "Byron", "12", "10", "1815", "Institute"};
  ASSERT_TRUE(CreateWriter(FileLayout::TableOfContents, 0, recorder, config, folder / "run"));
  const std::string sif = folder / "run.sif";
  const std::pair<const char*, const char*> keys[] = {
      {"SIF:Patient:Id", "ID-7"},         {"SIF:Patient:Name:First", "Ada"},
      {"SIF:Patient:Name:Last", "Byron"}, {"SIF:Patient:Name:MI", "<missing>"},
      {"SIF:Patient:Birthday:Month", "12"}, {"SIF:Patient:Birthday:Day", "10"},
      {"SIF:Patient:Birthday:Year", "1815"}, {"SIF:Institution:Name", "Institute"}};
  for (auto [key, value] : keys) EXPECT_EQ(Value(sif, key), value) << key;
  struct stat st{};
  ASSERT_EQ(stat(sif.c_str(), &st), 0);
  // The file holds a patient's name and birthday, so only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  recorder.session.middleInitial = "A";
  ASSERT_TRUE(WriteSessionFiles(folder / "run", 0, recorder.session));
  EXPECT_EQ(Value(sif, "SIF:Patient:Name:MI"), "A");
}

TEST_F(TocSet, FactoryPlainVersionsAndFailures) {
  // Pairs of factory type and minor version: types 0 to 2 give 2.1 to 2.3, and type 3 gives 3.0,
  // whose minor byte at offset 9 is 0.
  const std::pair<int, uint8_t> minors[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  for (auto [type, minor] : minors) {
    const std::string base = folder / ("plain" + std::to_string(type));
    {
      auto writer = CreateWriter(FileLayout::Plain, type, recorder, config, base);
      ASSERT_TRUE(writer);
      EXPECT_EQ(writer->GetFileName(), base);
      // Plain files have no pieces, so Split reports success and the number stays 0.
      EXPECT_TRUE(writer->Split());
      EXPECT_EQ(writer->GetSplitNumber(), 0u);
    }
    EXPECT_EQ(ReadFile(base + ".nev").at(9), minor);
    EXPECT_FALSE(Exists(base + ".toc"));
  }
  EXPECT_FALSE(CreateWriter(FileLayout::Plain, 4, recorder, config, folder / "x"));
  // Type 2 works for plain files but not with a table of contents. The missing folder below fails
  // too, as the factory does not create it.
  EXPECT_FALSE(CreateWriter(FileLayout::TableOfContents, 2, recorder, config, folder / "x"));
  EXPECT_FALSE(CreateWriter(FileLayout::Plain, 2, recorder, config, folder / "missing/x"));
}

TEST(FileNaming, PrefixesPerInstrument) {
  TableConfig config;
  EXPECT_EQ(PerInstrumentPath("/d/run", 1, config), "/d/run");
  EXPECT_EQ(PerInstrumentPath("/d/run", 2, config), "/d/NSP2-run");
  config.running = {true, true, false};
  EXPECT_EQ(PerInstrumentPath("/d/run", 1, config), "/d/NSP1-run");
  EXPECT_EQ(PerInstrumentPath("/d/NSP1-run", 1, config), "/d/NSP1-run");  // never twice
  EXPECT_EQ(PerInstrumentPath("C:\\data\\run", 1, config), "C:\\data\\NSP1-run");
  config.multi = true;
  // In the multi-instrument form the channel count picks the name: 28 gives NSP- without a number,
  // 96 gives Hub and the instrument's number.
  config.procChannels = {28, 96, 0};
  EXPECT_EQ(PerInstrumentPath("/d/run", 1, config), "/d/NSP-run");
  EXPECT_EQ(PerInstrumentPath("/d/run", 2, config), "/d/Hub2-run");
}

TEST(FileNaming, CreateDirectoryTreeAndTimeStamps) {
  TempFolder folder;
  const std::string file = folder / "a/b/file";
  EXPECT_TRUE(CreateDirectoryTree(file));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b"));
  EXPECT_FALSE(Exists(file));
  EXPECT_TRUE(CreateDirectoryTree(file));  // already there
  ASSERT_EQ(symlink((folder / "gone").c_str(), (folder / "link").c_str()), 0);
  EXPECT_FALSE(CreateDirectoryTree(folder / "link/c/file"));  // its parent is missing

  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(MakeTimeStamp({1700000000, 0}), "20231114-221320");
  // Year, month, day of the week (2 for Tuesday), day, hour, minute, second, milliseconds.
  // 999,999,999 ns gives 999: the fraction is cut, since rounding would give 1000.
  const std::array<uint16_t, 8> utc = {2023, 11, 2, 14, 22, 13, 20, 999};
  EXPECT_EQ(SystemTimeUtc({1700000000, 999999999}), utc);
}

}  // namespace
}  // namespace filewriters::testing
