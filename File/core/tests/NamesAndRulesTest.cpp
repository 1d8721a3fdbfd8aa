// The recorder's small rules: its command line, the names of its files, the layout of
// its window, remote-control rules, its event-log lines and the storage arithmetic.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "File/core/CommandLine.h"
#include "File/core/EventLog.h"
#include "File/core/FileNames.h"
#include "File/core/FileSettings.h"
#include "File/core/RemoteControl.h"
#include "File/core/StorageOptions.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/testing/TestEnvironment.h"

namespace filecore {
namespace {

// Each row is a whole argument list with the program name first. A plain argument goes to the kind
// named last, and that kind stays pending, so "a" is replaced by "b".
TEST(FileCommandLine, TakesStartNameAndCommentAsTheMainProgramGivesThem) {
  struct Case {
    std::vector<std::string> argv;
    bool start;
    std::string name, comment;
  } cases[] = {
      {{"File", "--start", "--filename", "/rec/x", "--comment", "test"}, true, "/rec/x", "test"},
      {{"File", "--filename", "a", "b"}, false, "b", ""},             // a later plain argument wins
      {{"File", "-start", "-comment", "one two"}, true, "", "one two"}, // a single dash does too
      {{"File", "--instance", "1", "--filename", "x"}, false, "x", ""}, // other flags end a pending kind
      {{"File", "--filename", "--start", "y"}, true, "y", ""},         // --start keeps the pending kind
      {{"File", "--comment", "c", "--bogus", "z"}, false, "", "c"},
      {{"File"}, false, "", ""},
  };
  for (const Case& c : cases) {
    // The row holding only the program name has no argv[1], hence the size check before indexing.
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "none");
    const FileCommandLine line = FileCommandLine::Parse(c.argv);
    EXPECT_EQ(line.start, c.start);
    EXPECT_EQ(line.fileName, c.name);
    EXPECT_EQ(line.comment, c.comment);
  }
}

// Case does not matter, and only an ending of the last component goes: "a.b/run.nev" keeps the dot
// in its folder. "ev" is too short to hold an extension, and ".nev" leaves an empty name.
TEST(FileNames, DataExtensionsAreCutOthersKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"run.ns3", "run"},       {"run.NS5", "run"},   {"run.ns6", "run.ns6"}, {"run.nev", "run"},
      {"run.NXX", "run"},       {"run.ns*", "run"},   {"run.nsx", "run"},     {"run.tcf", "run.tcf"},
      {"a.b/run.nev", "a.b/run"}, {".nev", ""},       {"ev", "ev"},
  };
  for (const auto& [name, cut] : cases) EXPECT_EQ(CutDataExtension(name), cut) << name;
}

TEST(FileNames, NamesBecomeAbsoluteWithDatafileWhereNoFileIsLeft) {
  platform::testing::TestEnvironment env;
  // Asked of the platform because the drive-letter name below is expected under this folder, not
  // under "/data".
  const std::string root = platform::VeltraneRoot();
  EXPECT_EQ(NormalizeFileName("run.ns5", "/data"), "/data/run");
  // The "." component disappears, and the base's trailing slash must not lead to a double one.
  EXPECT_EQ(NormalizeFileName("sub/./run", "/data/"), "/data/sub/run");
  EXPECT_EQ(NormalizeFileName("/abs//x.nev", "/data"), "/abs/x");
  EXPECT_EQ(NormalizeFileName("", "/data"), "/data/datafile");
  EXPECT_EQ(NormalizeFileName("/rec/", "/data"), "/rec/datafile");
  EXPECT_EQ(NormalizeFileName("c:\\rec\\x", "/data"), root + "/rec/x");
}

TEST(FileNames, OnlyPlainPathsWithoutParentFoldersAreAccepted) {
  EXPECT_TRUE(IsAcceptablePath("/home/me/rec/x"));
  // Two dots are refused only as a whole path component, with either kind of slash; inside a name
  // they are ordinary characters.
  EXPECT_TRUE(IsAcceptablePath("relative/x..y"));
  EXPECT_TRUE(IsAcceptablePath("c:\\data\\run"));
  EXPECT_FALSE(IsAcceptablePath("/data/../etc/x"));
  EXPECT_FALSE(IsAcceptablePath("..\\x"));
  EXPECT_FALSE(IsAcceptablePath(".."));
  EXPECT_FALSE(IsAcceptablePath("run\nnext"));
  // The explicit length of 5 keeps the NUL and the "x" after it. Without it the string would end
  // at "run", which holds nothing to refuse.
  EXPECT_FALSE(IsAcceptablePath(std::string("run\0x", 5)));
  // Bounded at a character boundary.
  EXPECT_EQ(Bounded("ab\xC3\xA9", 3), "ab");
  // With one-byte characters the cut lands exactly on the limit, so the result is the full
  // kFileNameChars long.
  EXPECT_EQ(Bounded(std::string(300, 'a'), kFileNameChars).size(), kFileNameChars);
}

TEST(FileNames, ArchiveNamesKeepPatientDataInsideTheArchiveFolder) {
  platform::testing::TestEnvironment env;
  const time_t day = 1767323045;  // 2026-01-02 in every time zone's morning or evening
  tm local{};
  // The expected date is built in local time, so the comparison holds whatever time zone the test
  // runs in.
  localtime_r(&day, &local);
  char date[48];
  std::snprintf(date, sizeof date, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string archives = platform::MapFixedFolder("c:\\data.archives\\");
  auto names = ArchiveNaming("MINDARA", "../../etc/p 1", "SN7", day);
  ASSERT_TRUE(names);
  // Dots, slashes and the space each turn into one underscore: the six characters "../../" give
  // six underscores, then "etc/p 1" gives "etc_p_1". No separator survives that could lead out of
  // the archive folder.
  EXPECT_EQ(names->storageFolder, archives + "______etc_p_1." + date + "/Data");
  EXPECT_EQ(names->fileName, names->storageFolder + "/datafile");
  // There is no archive name for this other first argument, nor when the third one is empty.
  EXPECT_FALSE(ArchiveNaming("meridane", "p", "SN7", day));
  EXPECT_FALSE(ArchiveNaming("mindara", "p", "", day));
}

TEST(FileNames, AnExistingSetIsFoundEvenWithPatternCharactersInItsName) {
  platform::testing::TestEnvironment env;
  const std::string folder = env.folder();
  // Read as a pattern, "[1]" would match only the character 1 and miss this very file, so the
  // lookup has to compare the name literally.
  std::ofstream(folder + "/run[1]*.ns5") << "x";
  EXPECT_TRUE(SetExists(folder + "/run[1]*"));
  EXPECT_FALSE(SetExists(folder + "/run1"));  // the pattern is not a pattern
  std::ofstream(folder + "/conf.tcf") << "x";
  EXPECT_TRUE(SetExists(folder + "/conf"));
  // A .tcf file alone makes the set exist but does not count as a data file.
  EXPECT_FALSE(DataFilesExist(folder + "/conf"));
}

// "meridane" in either case selects sessions whatever the second argument is. Otherwise that
// argument decides, and it must be "toc" as a whole: "TOCx" is not enough.
TEST(FileLayout, MeridaneCartsAndTocUseSessions) {
  EXPECT_EQ(ChooseLayout("meridane", "2x"), Layout::Sessions);
  EXPECT_EQ(ChooseLayout("MERIDANE", ""), Layout::Sessions);
  EXPECT_EQ(ChooseLayout("research", "toc"), Layout::Sessions);
  EXPECT_EQ(ChooseLayout("research", "2x"), Layout::Files);
  EXPECT_EQ(ChooseLayout("mindara", "TOCx"), Layout::Files);
}

TEST(FileSettings, MissingValuesTakeDefaultsAndFormatsAreClamped) {
  platform::testing::TestEnvironment env;
  ProfileSettingsStore store("File", 2);
  // Nothing has been stored yet, so these values are the defaults.
  FileSettings loaded = LoadFileSettings(store);
  EXPECT_EQ(loaded.remote.start.mask, 0xFFFF);
  EXPECT_EQ(loaded.fileSplitInterval, 7200u);
  EXPECT_EQ(loaded.fileType, 3);
  EXPECT_TRUE(loaded.kinetraSync);
  store.WriteInt("Options", "FileType", 9);
  store.WriteInt("Options", "TocType", 4);
  loaded = LoadFileSettings(store);
  // A stored number that is too high is lowered to 2 here, which differs from the 3 used when the
  // value is missing.
  EXPECT_EQ(loaded.fileType, 2);
  EXPECT_EQ(loaded.tocType, 1);

  loaded.remote.enabled = true;
  loaded.remote.pauseOff = {0x00F0, 0x0030, kRemoteSerial};
  loaded.rs232FileName = "/dev/ttyS3";
  // Zero has to survive the round trip as a stored value; taking it for a missing one would bring
  // back 7200.
  loaded.fileSplitInterval = 0;
  SaveFileSettings(store, loaded, Layout::Sessions);
  const FileSettings again = LoadFileSettings(store);
  EXPECT_TRUE(again.remote.enabled);
  EXPECT_EQ(again.remote.pauseOff.mask, 0x00F0);
  EXPECT_EQ(again.remote.pauseOff.value, 0x0030);
  EXPECT_EQ(again.remote.pauseOff.mode, kRemoteSerial);
  EXPECT_EQ(again.rs232FileName, "/dev/ttyS3");
  EXPECT_EQ(again.fileSplitInterval, 0u);
  // Instance 2 keeps its own values.
  EXPECT_FALSE(LoadFileSettings(ProfileSettingsStore("File", 0)).remote.enabled);
}

TEST(RemoteControl, RulesMatchByKindMaskAndValue) {
  const RemoteRule digital{0x0001, 0x0001, kRemoteDigital};
  // The input is masked before it is compared with the rule's value: 0x0003 & 0x0001 is 0x0001 and
  // matches, while 0x0002 leaves 0. The kind of input must agree as well.
  EXPECT_TRUE(RuleMatches(digital, InputKind::Digital, 0x0003));
  EXPECT_FALSE(RuleMatches(digital, InputKind::Digital, 0x0002));
  EXPECT_FALSE(RuleMatches(digital, InputKind::Serial, 0x0003));
  const RemoteRule serial{0x00FF, 0x0041, kRemoteSerial};
  // Only the low byte is under the mask, so 0x1241 counts as 0x41.
  EXPECT_TRUE(RuleMatches(serial, InputKind::Serial, 0x1241));
  EXPECT_FALSE(RuleMatches(serial, InputKind::Digital, 0x0041));
  // Mask and value alone would match an input of 0, so it is the off mode that prevents it.
  EXPECT_FALSE(RuleMatches(RemoteRule{0xFFFF, 0, kRemoteOff}, InputKind::Digital, 0));

  RemoteRule bit{0, 0, kRemoteDigitalBit};
  // Bit 3 gives the mask 1 << 3 = 0x0008. Asking for a high level sets the same bit in the value,
  // asking for a low one clears it.
  SetBit(bit, {3, true});
  EXPECT_EQ(HexText(bit.mask), "0008");
  EXPECT_EQ(HexText(bit.value), "0008");
  EXPECT_TRUE(RuleMatches(bit, InputKind::Digital, 0x000C));
  SetBit(bit, {3, false});
  EXPECT_EQ(HexText(bit.value), "0000");
  // The mask 0x0030 covers bits 4 and 5, and the lower one is reported. It is high because 0x0010
  // is set in the value.
  const BitRule read = BitOf({0x0030, 0x0010, kRemoteDigitalBit});
  EXPECT_EQ(read.bit, 4);
  EXPECT_TRUE(read.high);
  EXPECT_EQ(ParseHex("00fF"), 0x00FF);
  // Parsing stops at the first character that is not a hex digit and keeps what came before; with
  // no digit at all the result is 0.
  EXPECT_EQ(ParseHex("1234x"), 0x1234);
  EXPECT_EQ(ParseHex("g"), 0);
}

TEST(EventLog, LinesCarryTheSampleTimeTheLocalTimeAndTheText) {
  platform::testing::TestEnvironment env;
  tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 2 January 2026.
  when.tm_year = 126;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 5;
  // A negative value lets mktime work out daylight saving itself, so the hour printed is the 3 set
  // above.
  when.tm_isdst = -1;
  const EventLog log(env.folder() + "/logs/LogFile.log", Layout::Sessions);
  // The sample time is written in upper-case hex without padding, so 0x1A2B gives "1A2B" and zero
  // a single "0".
  EXPECT_EQ(log.Line(kLogStarted, 0x1A2B, mktime(&when)),
            "1A2B 01/02/2026\t03:04:05\tFile: Patient Data Save started!\r\n");
  EXPECT_EQ(log.Line(kLogCriticalRestart, 0, mktime(&when)),
            "0 01/02/2026\t03:04:05\tFile: Load Level became critical while recording! Recording Restarted\r\n");
  EXPECT_TRUE(log.Write(kLogSplit, 0x10));  // the folder is made first
  std::ifstream in(env.folder() + "/logs/LogFile.log");
  std::string line;
  std::getline(in, line);
  // The line carries the time of writing, which the test cannot know, so only its start and its
  // text are checked. getline removes the "\n" but leaves the "\r".
  EXPECT_EQ(line.rfind("10 ", 0), 0u);
  EXPECT_NE(line.find("File: NXX files Split!\r"), std::string::npos);
  // A name that is a folder gets no lines.
  EXPECT_FALSE(EventLog(env.folder() + "/Log", Layout::Files).Write(kLogStarted, 1));
  EXPECT_FALSE(EventLog(env.folder() + "/x.log", Layout::Files).Write(6, 1));  // no such code
}

TEST(StorageOptions, RatesAndSplitSizesAsTheOptionsWindowComputesThem) {
  const SpikeLoad load{6000, 600};  // 1000 packets a second
  // 599 heartbeats are one short of the 600 needed.
  EXPECT_FALSE((SpikeLoad{100, 599}).Usable());
  EXPECT_TRUE(load.Usable());
  const uint64_t spikesOnly = RecordingBytesPerSecond(load, 48, {});
  // 6000 packets * 100 / 600 heartbeats are 1000 a second, each counted as 48 + 8 = 56 units of
  // two bytes: 112000 bytes.
  EXPECT_EQ(spikesOnly, 1000u * 56 * 2);
  const uint64_t withGroups = RecordingBytesPerSecond(load, 48, {{5, true}, {2, false}, {9, false}});
  // Group 5 and its raw stream add 61440 each, group 2 adds 2048, and the unknown group 9 adds
  // nothing.
  EXPECT_EQ(withGroups, spikesOnly + 61440 + 61440 + 2048);
  // An empty load has zero heartbeats, so only the channel's share remains.
  EXPECT_EQ(RecordingBytesPerSecond({}, 48, {{1, false}}), 1024u);
  // 236928 bytes shifted down by 10 give 231 kB, the fraction being dropped. From that, 7200
  // seconds make 1624 MB, and 100 MB last 102400 / 231 = 443 seconds.
  const uint32_t rate = RateKilobytes(withGroups);
  EXPECT_EQ(rate, withGroups >> 10);
  EXPECT_EQ(PieceMegabytes(rate, 7200), (rate * 7200) >> 10);
  EXPECT_EQ(PieceSeconds(rate, 100), (100u << 10) / rate);
  // With no rate the division is skipped and the 102400 kB come back as they are.
  EXPECT_EQ(PieceSeconds(0, 100), 100u << 10);
}

}  // namespace
}  // namespace filecore
