// .ocf files: the exact bytes a save writes, what a load applies (defaults for absent
// keys, the file's own spellings), the clamps on hostile values, and the refusals that
// leave the settings as they were.

#include "Oscilloscope/core/ScopeSettings.h"
#include "platform/kernel/testing/Fifo.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace oscilloscope {
namespace {

// Binary mode keeps the CR LF line ends for the byte comparison. A file that cannot be opened
// reads as an empty text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the file is complete before a test
// loads it.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

ScopeSettings SavedSettings() {
  // Fields not set below keep their startup values, among them the marker positions and the second
  // trace's frequency range. The saved file shows those too.
  ScopeSettings s = StartupScopeSettings(601);
  s.traceEnabled = {true, true};
  s.traceChannel = {129, 3};
  // Colours are written in decimal: 0x00ecf9 appears in the file as 60665 and 0xf80189 as
  // 16253321.
  s.traceColor = {0x00ecf9, 0xf80189};
  s.timeInverted = {true, false};
  s.freqInverted = {false, true};
  s.timeRange[1] = {12.5f, 100.0f, 2.0f};
  s.freqRange[0] = {3.5f, 20.0f, 0.5f};
  s.timeBase = {2.5f, 100.0f, 0.5f};
  s.traceDelayText = "-1.5";
  s.displayMode = kScopeFrequencyMode;
  s.triggerMode = kScopeTriggerSingle;
  s.triggerTrace = 1;
  s.triggerDelay = -12.5f;
  s.triggerRising = false;
  s.triggerLevel = -75;
  s.freqMin = 100;
  s.freqMax = 7500;
  s.frameWidth = 1000;
  s.frameHeight = 650;
  s.toolBarVisible = false;
  s.toolTips = false;
  return s;
}

// The keys in byte order of their names, CR LF line ends, no declaration.
constexpr const char kSavedFile[] =
    "<Oscilloscope>\r\n"
    "<Channel0OffsetFreq>100</Channel0OffsetFreq>\r\n"
    "<Channel0OffsetTime>300</Channel0OffsetTime>\r\n"
    "<Channel1Channel>129</Channel1Channel>\r\n"
    "<Channel1Color>60665</Channel1Color>\r\n"
    "<Channel1Enabled>TRUE</Channel1Enabled>\r\n"
    "<Channel1FreqVRange> 3.5</Channel1FreqVRange>\r\n"
    "<Channel1FreqVRangeMax>20.0</Channel1FreqVRangeMax>\r\n"
    "<Channel1FreqVRangeMin> 0.5</Channel1FreqVRangeMin>\r\n"
    "<Channel1InvertedFreq>FALSE</Channel1InvertedFreq>\r\n"
    "<Channel1OffsetFreq>100</Channel1OffsetFreq>\r\n"
    "<Channel1OffsetTime>200</Channel1OffsetTime>\r\n"
    "<Channel1VRange>90.0</Channel1VRange>\r\n"
    "<Channel1VRangeMax>8191.0</Channel1VRangeMax>\r\n"
    "<Channel1VRangeMin> 1.0</Channel1VRangeMin>\r\n"
    "<Channel2Channel>3</Channel2Channel>\r\n"
    "<Channel2Color>16253321</Channel2Color>\r\n"
    "<Channel2Delay>-1.5</Channel2Delay>\r\n"
    "<Channel2Enabled>TRUE</Channel2Enabled>\r\n"
    "<Channel2FreqVRange> 7.0</Channel2FreqVRange>\r\n"
    "<Channel2FreqVRangeMax>40.0</Channel2FreqVRangeMax>\r\n"
    "<Channel2FreqVRangeMin> 0.2</Channel2FreqVRangeMin>\r\n"
    "<Channel2InvertedFreq>TRUE</Channel2InvertedFreq>\r\n"
    "<Channel2InvertedTime>FALSE</Channel2InvertedTime>\r\n"
    "<Channel2OffsetFreq>200</Channel2OffsetFreq>\r\n"
    "<Channel2OffsetTime>400</Channel2OffsetTime>\r\n"
    "<Channel2VRange>12.5</Channel2VRange>\r\n"
    "<Channel2VRangeMax>100.0</Channel2VRangeMax>\r\n"
    "<Channel2VRangeMin> 2.0</Channel2VRangeMin>\r\n"
    "<ChannellInvertedTime>TRUE</ChannellInvertedTime>\r\n"
    "<DisplayMode>Frequency</DisplayMode>\r\n"
    "<FrameHeight>650</FrameHeight>\r\n"
    "<FrameWidth>1000</FrameWidth>\r\n"
    "<FreqMax>7500</FreqMax>\r\n"
    "<FreqMin>100</FreqMin>\r\n"
    "<MsPerDiv> 2.5</MsPerDiv>\r\n"
    "<MsPerDivMax>100.0</MsPerDivMax>\r\n"
    "<MsPerDivMin> 0.5</MsPerDivMin>\r\n"
    "<StatusBar>True</StatusBar>\r\n"
    "<ToolBar>False</ToolBar>\r\n"
    "<ToolTip>False</ToolTip>\r\n"
    "<TriggerChannel>2</TriggerChannel>\r\n"
    "<TriggerDelay>-12.5</TriggerDelay>\r\n"
    "<TriggerEdge>Falling</TriggerEdge>\r\n"
    "<TriggerLevel>-75</TriggerLevel>\r\n"
    "<TriggerMode>Single</TriggerMode>\r\n"
    "</Oscilloscope>\r\n";

TEST(OcfFile, SaveWritesTheExactBytesAndLoadReadsThemBack) {
  platform::testing::TestEnvironment env;
  const std::string path = env.folder() + "/scope.ocf";
  std::string error;
  ASSERT_TRUE(SaveOcfFile(path, SavedSettings(), error)) << error;
  // The file is compared with a literal and not just with FormatOcf, so a change made to the
  // writer and the reader together still fails here.
  EXPECT_EQ(ReadAll(path), kSavedFile);
  EXPECT_EQ(FormatOcf(SavedSettings()), kSavedFile);

  // The load starts from other settings than the ones saved, so a field that the reader skips can
  // show up as a difference.
  ScopeSettings loaded = StartupScopeSettings(401);
  ASSERT_TRUE(LoadOcfFile(path, loaded, error)) << error;
  ScopeSettings expected = SavedSettings();
  expected.freqRange[1].minimum = 0.2f;  // "%4.1f" keeps tenths: 0.16 is written as 0.2
  EXPECT_EQ(loaded, expected);
}

TEST(OcfFile, SavePathGetsTheExtensionUnlessItHasOne) {
  EXPECT_EQ(OcfSavePath("/data/rig"), "/data/rig.ocf");
  EXPECT_EQ(OcfSavePath("/data/rig.ocf"), "/data/rig.ocf");
  EXPECT_EQ(OcfSavePath("/data/a.ocf.old"), "/data/a.ocf.old") << "\".ocf\" anywhere counts";
  // An extension is added and not exchanged, so another one stays in the name.
  EXPECT_EQ(OcfSavePath("/data/rig.txt"), "/data/rig.txt.ocf");
}

TEST(OcfFile, AnEmptyRootGivesEveryKeysDefault) {
  // The settings before the load differ from the defaults in many fields, so the loop also shows
  // that absent keys reset their fields instead of leaving them alone.
  ScopeSettings current = SavedSettings();
  for (const char* text : {"<Oscilloscope></Oscilloscope>", "<Oscilloscope/>", "<?xml version=\"1.0\"?>\n<Oscilloscope>\n</Oscilloscope>\n"}) {
    ScopeSettings loaded = current;
    std::string error;
    ASSERT_TRUE(ParseOcf(text, loaded, error)) << text << ": " << error;
    EXPECT_EQ(loaded, OcfDefaultSettings(current)) << text;
  }
  // The current settings are an argument because the channels have no default and are taken over
  // from them; the values below do not depend on them.
  const ScopeSettings d = OcfDefaultSettings(current);
  EXPECT_TRUE(d.traceEnabled[0]);
  EXPECT_FALSE(d.traceEnabled[1]);
  EXPECT_EQ(d.traceChannel, current.traceChannel) << "the channel default is no number: the lists stay";
  EXPECT_EQ(d.displayMode, kScopeTimeMode);
  EXPECT_EQ(d.timeBase, (ScopeSliderValues{1000.0f, 1000.0f, 0.1f}));
  EXPECT_EQ(d.triggerMode, kScopeTriggerOff);
  EXPECT_EQ(d.triggerTrace, 0);
  EXPECT_TRUE(d.triggerRising);
  EXPECT_EQ(d.triggerDelay, 0.0f);
  EXPECT_EQ(d.triggerLevel, 50);
  EXPECT_EQ(d.freqMin, 0u);
  EXPECT_EQ(d.freqMax, 15000u);
  EXPECT_TRUE(d.toolBarVisible && d.statusBarVisible && d.toolTips);
  EXPECT_EQ(d.frameWidth, 800);
  EXPECT_EQ(d.frameHeight, 700);
  EXPECT_EQ(d.traceColor[0], 0x00FF00u);
  EXPECT_EQ(d.traceColor[1], 0xFFFF00u);
  EXPECT_EQ(d.timeRange[0], (ScopeSliderValues{90.0f, 8191.0f, 1.0f}));
  // The default minimum is 0.2 itself, while the startup settings hold 0.16, which only prints as
  // 0.2.
  EXPECT_EQ(d.freqRange[1], (ScopeSliderValues{7.0f, 40.0f, 0.2f}));
  EXPECT_EQ(d.traceDelayText, "0.0");
  // Absent marker positions become 0, not the 300, 200 and 400 that the startup settings put into
  // the saved file.
  EXPECT_EQ(d.timePositions, (ScopeMarkerPositions{0, 0, 0}));
  EXPECT_FALSE(d.timeInverted[0] || d.timeInverted[1] || d.freqInverted[0] || d.freqInverted[1]);
}

// One key of a file and what it gives.
ScopeSettings LoadKeys(const std::string& keys) {
  // Keys that are not given take the file's defaults. Only a channel that is absent or out of
  // range keeps the value from these startup settings.
  ScopeSettings s = StartupScopeSettings(601);
  std::string error;
  // This has to be EXPECT: ASSERT returns without a value and does not compile in a function that
  // returns settings.
  EXPECT_TRUE(ParseOcf("<Oscilloscope>" + keys + "</Oscilloscope>", s, error)) << keys << ": " << error;
  return s;
}

TEST(OcfFile, KeysAreReadTheWayTheFileSpellsThem) {
  // TriggerChannel stands before Channel2Enabled here, so the check cannot be made while the keys
  // are met in file order; it needs both values.
  EXPECT_EQ(LoadKeys("<TriggerChannel>2</TriggerChannel><Channel2Enabled>FALSE</Channel2Enabled>").triggerTrace, 0)
      << "trace 2 triggers only while it is enabled";
  // The enabled flag ignores case: "true" works as well as the "TRUE" that a save writes.
  EXPECT_EQ(LoadKeys("<TriggerChannel>2</TriggerChannel><Channel2Enabled>true</Channel2Enabled>").triggerTrace, 1);
  EXPECT_TRUE(LoadKeys("<ChannellInvertedTime>TRUE</ChannellInvertedTime>").timeInverted[0]);
  EXPECT_FALSE(LoadKeys("<Channel1InvertedTime>TRUE</Channel1InvertedTime>").timeInverted[0])
      << "trace 1's time inversion has only the key with the letter l";
  // 0x00F94A and 63818 are the same colour, so both spellings of a colour are covered.
  EXPECT_EQ(LoadKeys("<Channel2Color>0x00F94A</Channel2Color>").traceColor[1], 0x00f94au);
  EXPECT_EQ(LoadKeys("<Channel2Color>63818</Channel2Color>").traceColor[1], 63818u);
  EXPECT_EQ(LoadKeys("").traceColor[0], 0x00FF00u) << "a missing colour is green";
  // A number is read up to the first character that is no digit, so "17abc" selects channel 17.
  EXPECT_EQ(LoadKeys("<Channel1Channel>17abc</Channel1Channel>").traceChannel[0], 17u);
  EXPECT_EQ(LoadKeys("<Channel1Channel>597</Channel1Channel>").traceChannel[0], 1u) << "outside: unchanged";
  EXPECT_EQ(LoadKeys("<Channel1Channel>-3</Channel1Channel>").traceChannel[0], 1u);
  // The mode names are compared exactly, unlike the flags, and every text other than "Time" means
  // frequency mode.
  EXPECT_EQ(LoadKeys("<DisplayMode>time</DisplayMode>").displayMode, kScopeFrequencyMode) << "only \"Time\" exactly";
  EXPECT_EQ(LoadKeys("<TriggerMode>Normal</TriggerMode>").triggerMode, kScopeTriggerNormal);
  // An unknown trigger mode turns the trigger off and does not refuse the file.
  EXPECT_EQ(LoadKeys("<TriggerMode>Sometimes</TriggerMode>").triggerMode, kScopeTriggerOff);
  // The edge is compared exactly too: "rising" in lower case gives a falling edge.
  EXPECT_FALSE(LoadKeys("<TriggerEdge>rising</TriggerEdge>").triggerRising);
  // A flag is on only for "true" in some mix of cases, so "yes" switches the tool bar off.
  EXPECT_FALSE(LoadKeys("<ToolBar>yes</ToolBar>").toolBarVisible);
  EXPECT_TRUE(LoadKeys("<StatusBar>TRUE</StatusBar>").statusBarVisible);
  // The blank in front is skipped and the one behind ends the number.
  EXPECT_EQ(LoadKeys("<TriggerLevel> 120 </TriggerLevel>").triggerLevel, 120);
  EXPECT_EQ(LoadKeys("<MsPerDiv>25.5</MsPerDiv>").timeBase.value, 25.5f);

  // Any XML the parameter store maps to the same paths: a declaration, comments, blanks.
  ScopeSettings s = StartupScopeSettings(601);
  std::string error;
  ASSERT_TRUE(ParseOcf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved by hand -->\n"
                       "<Oscilloscope>\n  <FreqMax>9000</FreqMax>\n  <TriggerMode>Auto</TriggerMode>\n</Oscilloscope>\n",
                       s, error))
      << error;
  EXPECT_EQ(s.freqMax, 9000u);
  EXPECT_EQ(s.triggerMode, kScopeTriggerAuto);
}

TEST(OcfFile, HostileValuesAreClampedIntoTheControlsLimits) {
  // All the bad values go into one file, and the load still succeeds: a value out of range is
  // corrected, while only a file that cannot be read as a whole is refused.
  const ScopeSettings s = LoadKeys(
      "<MsPerDiv>0</MsPerDiv><MsPerDivMin>-1</MsPerDivMin><MsPerDivMax>1e9</MsPerDivMax>"
      "<FreqMin>12000</FreqMin><FreqMax>300</FreqMax>"
      "<Channel1VRange>0</Channel1VRange><Channel1VRangeMax>5</Channel1VRangeMax><Channel1VRangeMin>50</Channel1VRangeMin>"
      "<Channel2FreqVRange>nan</Channel2FreqVRange>"
      "<FrameWidth>-20</FrameWidth><FrameHeight>99999999999</FrameHeight>"
      "<TriggerDelay>-1e40</TriggerDelay><TriggerLevel>999999999999</TriggerLevel>"
      "<Channel2Delay>&lt;script&gt;</Channel2Delay>"
      "<Channel0OffsetTime>-7</Channel0OffsetTime>");
  // The minimum of -1 and the value of 0 are both raised to 0.1, and the maximum of 1e9 drops to
  // 1000. A time base of 0 would otherwise end up as a divisor.
  EXPECT_EQ(s.timeBase, (ScopeSliderValues{0.1f, 1000.0f, 0.1f}));
  // Limits in the wrong order are exchanged, so 12000 and 300 become a range from 300 to 12000.
  EXPECT_EQ(s.freqMin, 300u);
  EXPECT_EQ(s.freqMax, 12000u);
  // The range 50 to 5 is exchanged as well. The value 0 becomes 1, which is below the new minimum
  // of 5: it is held to a fixed limit and not to the range in the file.
  EXPECT_EQ(s.timeRange[0], (ScopeSliderValues{1.0f, 50.0f, 5.0f}));
  EXPECT_EQ(s.freqRange[1].value, kFreqRangeMin) << "a value that is no number reads as 0";
  EXPECT_EQ(s.frameWidth, kFrameMinSize);
  // 99999999999 first saturates at the largest int while it is parsed and is then cut to the
  // frame's limit. Wrapping could have given a small or negative height instead.
  EXPECT_EQ(s.frameHeight, kFrameMaxSize);
  // -1e40 does not fit a float; the parser stops it at -3.0e38, and the clamp then brings it to
  // the trigger's limit.
  EXPECT_EQ(s.triggerDelay, -kTriggerDelayLimit);
  EXPECT_EQ(s.triggerLevel, kTriggerLevelLimit);
  // A delay text that is no number is replaced by a formatted 0, so it has the leading blank of
  // "%4.1f" that the default for an absent key, "0.0", lacks.
  EXPECT_EQ(s.traceDelayText, " 0.0");
  EXPECT_EQ(s.timePositions[0], 0);
}

TEST(OcfFile, ARefusedFileChangesNothingAndSaysWhy) {
  platform::testing::TestEnvironment env;
  // These settings differ from the file defaults, so a reader that filled in defaults before it
  // refused the file would be caught.
  const ScopeSettings before = SavedSettings();
  // Each `why` is a piece of the expected message: a line, an element or the reason. The binary
  // text is given its length, 3 control bytes plus 14 characters, because its leading NUL would
  // otherwise end it at once.
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"empty", "", "line 1"},
      {"not xml", "MsPerDiv=5\n", "line 1"},
      {"cut short", std::string(kSavedFile).substr(0, 300), "line"},
      {"other root", "<Single><MsPerDiv>5</MsPerDiv></Single>", "<Oscilloscope>"},
      {"document type",
       "<!DOCTYPE Oscilloscope [<!ENTITY a \"aaaa\">]><Oscilloscope><MsPerDiv>&a;</MsPerDiv></Oscilloscope>",
       "document type"},
      {"two roots", "<Oscilloscope></Oscilloscope><Oscilloscope></Oscilloscope>", "line"},
      {"binary", std::string("\0\1\2<Oscilloscope>", 17), "line"},
      // Well-formed, but the parameter store cannot map every element: the keys after
      // one it stops at would silently take their defaults.
      {"end tag with a blank",
       "<Oscilloscope>\r\n<MsPerDiv>5.0</MsPerDiv >\r\n<FreqMax>900</FreqMax>\r\n</Oscilloscope>\r\n",
       "line 2: the element <MsPerDiv>"},
      {"tab before an attribute", "<Oscilloscope><FreqMax\tunit=\"Hz\">900</FreqMax></Oscilloscope>", "<FreqMax>"},
      {"comment inside a value", "<Oscilloscope><MsPerDiv><!-- ms -->5.0</MsPerDiv></Oscilloscope>", "<MsPerDiv>"},
  };
  for (const Case& c : cases) {
    // The cases share one path, and each write replaces the file before it.
    const std::string path = env.folder() + "/bad.ocf";
    WriteAll(path, c.text);
    ScopeSettings s = before;
    std::string error;
    EXPECT_FALSE(LoadOcfFile(path, s, error)) << c.name;
    EXPECT_EQ(s, before) << c.name;
    // The message has to name the file as well as the reason.
    EXPECT_NE(error.find("bad.ocf"), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
  }

  // One object goes through all the refusals below, so the single comparison at the end covers
  // them together.
  ScopeSettings s = before;
  std::string error;
  EXPECT_FALSE(LoadOcfFile(env.folder() + "/missing.ocf", s, error));
  EXPECT_NE(error.find("Cannot open"), std::string::npos) << error;
  EXPECT_FALSE(LoadOcfFile(env.folder(), s, error)) << "a folder";
  // The blanks alone are as long as the limit, so the two tags push the file over it. The XML is
  // well-formed, which leaves its size as the only reason to refuse it.
  WriteAll(env.folder() + "/huge.ocf", "<Oscilloscope>" + std::string(kOcfMaxFileSize, ' ') + "</Oscilloscope>");
  EXPECT_FALSE(LoadOcfFile(env.folder() + "/huge.ocf", s, error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_EQ(s, before);
}

TEST(OcfFile, OnlyARegularFileIsLoadedAndAFifoNeverBlocks) {
  platform::testing::TestEnvironment env;
  const std::string fifo = env.folder() + "/scope.ocf";
  // Opening a FIFO for reading normally waits until something opens it for writing, so a load that
  // did not check the file type could hang here.
  ASSERT_TRUE(platform::testing::MakeFifo(fifo));
  for (const std::string& path : {fifo, env.folder()}) {
    ScopeSettings settings = SavedSettings();
    std::string error;
    // Starts as true, so the check below passes only if the load ran and returned false.
    bool loaded = true;
    // The load runs inside the helper, and the test stops here if it does not return by itself.
    // The folder goes the same way and has to give the same message.
    ASSERT_TRUE(platform::testing::ReturnsWithoutAWriter(fifo, [&] { loaded = LoadOcfFile(path, settings, error); }))
        << path;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, "Cannot open the configuration file \"" + path + "\": not a regular file.");
    EXPECT_EQ(settings, SavedSettings()) << "nothing changed";
  }
}

TEST(OcfFile, AFailedSaveIsReportedAndLeavesTheOldFile) {
  platform::testing::TestEnvironment env;
  std::string error;
  // The missing folders are not created; the save fails and says so.
  EXPECT_FALSE(SaveOcfFile(env.folder() + "/no/such/folder/x.ocf", SavedSettings(), error));
  EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;

  const std::string folder = env.folder() + "/locked";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteAll(folder + "/kept.ocf", "old");
  // Mode 0500 takes away the right to create, rename or delete files in the folder, while kept.ocf
  // itself stays as it was.
  ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
  if (!SaveOcfFile(folder + "/kept.ocf", SavedSettings(), error)) {  // root may write anyway
    // A save that fails must not have emptied or half-written the file that was there.
    EXPECT_EQ(ReadAll(folder + "/kept.ocf"), "old");
  }
  // Gives the write permission back, without which kept.ocf could not be deleted by an ordinary
  // user.
  chmod(folder.c_str(), 0700);
}

}  // namespace
}  // namespace oscilloscope
