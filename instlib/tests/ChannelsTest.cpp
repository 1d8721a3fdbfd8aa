// Channel numbering, channel kinds, instrument states and kinds, sampling presets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "instlib/qzChannels.h"
#include "instlib/tests/ConfigWorld.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/WindowMessages.h"

#include <unistd.h>

namespace getset_test {
namespace {

using Channels = ConfigWorld;

// (what, setup, value read, expected)
struct NumberCase {
  const char* what;
  // Changes the small system before the value is read. A null entry becomes an empty
  // std::function, which throws bad_function_call when called, so the test checks it first.
  std::function<void(ConfigWorld&)> setup;
  // Takes no ConfigWorld, because the library calls reach the open instance by themselves.
  // Whatever a row wants different has to be written into the image by setup.
  std::function<uint32_t()> read;
  uint32_t expected;
};
// gtest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.what; }


// Joins the two-processor system with one table row. gtest builds a new fixture object for each
// row, so a setup that damages the image cannot reach the next row.
class Numbering : public ConfigWorld, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(Numbering, GivesTheExpectedNumber) {
  const NumberCase& c = GetParam();
  if (c.setup) c.setup(*this);
  EXPECT_EQ(c.read(), c.expected) << c.what;
}

// A system-wide number is the processor's own number plus what the processors before it hold.
// Processor 1 has 8 channels, so channel 1 of processor 2 is 8 + 1 = 9, and its n-trode 3 is 8 / 2
// + 3 = 7. With processor 1 absent the base is 0 and the answer 1. Some answers are sentinels: 0
// for a number out of range or an ordinal with no match, and 6 from the checked local number, the
// value the getters return for a refused channel.
const NumberCase kNumberCases[] = {
    {"processor 2's first channel follows processor 1's", nullptr, [] { return qzGetSystemChan(2, 1); }, 9},
    {"an absent processor 1 counts 0 channels",
     [](ConfigWorld& w) { w.cfg->procinfo[0].header.chid = 0; }, [] { return qzGetSystemChan(2, 1); }, 1},
    {"channel 0 within a processor", nullptr, [] { return qzGetSystemChan(2, 0); }, 0},
    {"channel 597 within a processor", nullptr, [] { return qzGetSystemChan(1, 597); }, 0},
    {"processor 5 leaves the channel", nullptr, [] { return qzGetSystemChan(5, 17); }, 17},
    {"processor 0 leaves the channel", nullptr, [] { return qzGetSystemChan(0, 17); }, 17},
    {"n-trodes of processor 2 follow half of processor 1's channels", nullptr,
     [] { return qzGetSystemNTrode(2, 3); }, 7},
    {"n-trode of processor 0", nullptr, [] { return qzGetSystemNTrode(0, 3); }, 0},
    {"processor of a processor-2 channel", nullptr, [] { return qzGetChanProc(9); }, 2},
    {"processor of an absent channel", nullptr, [] { return qzGetChanProc(11); }, 1},
    {"processor of channel 0", nullptr, [] { return qzGetChanProc(0); }, 0},
    {"processor from an instrument byte of 3", [](ConfigWorld& w) { w.Chan(9).header.instrument = 3; },
     [] { return qzGetChanProc(9); }, 1},
    {"processor of an n-trode", [](ConfigWorld& w) { w.cfg->ntrodeinfo[2].header.instrument = 1; },
     [] { return qzGetNTrodeProc(3); }, 2},
    {"processor of n-trode 257", nullptr, [] { return qzGetNTrodeProc(257); }, 0},
    {"local number of a processor-2 channel", nullptr, [] { return qzGetLocalChan(10); }, 2},
    {"local number of channel 597", nullptr, [] { return qzGetLocalChan(597); }, 0},
    {"checked local number of an absent channel", nullptr, [] { return qzGetLocalChanChecked(11); }, 6},
    {"checked local number of channel 9", nullptr, [] { return qzGetLocalChanChecked(9); }, 1},
    {"first front end", nullptr, [] { return qzGetNthFrontEndChan(1); }, 1},
    {"third front end is processor 2's", nullptr, [] { return qzGetNthFrontEndChan(3); }, 9},
    {"fifth front end of four", nullptr, [] { return qzGetNthFrontEndChan(5); }, 0},
    {"0th digital output", nullptr, [] { return qzGetNthDigitalOutChan(0); }, 0},
    {"first digital output", nullptr, [] { return qzGetNthDigitalOutChan(1); }, 8},
    {"second digital output of one", nullptr, [] { return qzGetNthDigitalOutChan(2); }, 0},
    {"second analog or audio output", nullptr, [] { return qzGetNthAoutChan(2); }, 5},
    {"first analog output", nullptr, [] { return qzGetNthAnalogOutChan(1); }, 4},
    {"first audio output", nullptr, [] { return qzGetNthAudioOutChan(1); }, 5},
    {"first analog-input-module channel", nullptr, [] { return qzGetNthAnalogInChan(1); }, 3},
    {"first digital input", nullptr, [] { return qzGetNthDigitalInChan(1); }, 6},
    {"first serial input", nullptr, [] { return qzGetNthSerialChan(1); }, 7},
    {"channels beyond the total count are not scanned",
     [](ConfigWorld& w) { w.status->counts.total = 7; }, [] { return qzGetNthDigitalOutChan(1); }, 0},
    {"state of instrument 0 is out of range, not the channel total", nullptr,
     [] { return qzGetInstrumentState(0); }, qzINSTRUMENT_OUT_OF_RANGE},
    {"state of instrument 4", nullptr, [] { return qzGetInstrumentState(4); }, qzINSTRUMENT_OUT_OF_RANGE},
    {"state of instrument 2", nullptr, [] { return qzGetInstrumentState(2); }, qzINSTRUMENT_RUNNING},
    {"running instruments", nullptr, [] { return qzCountRunningInstruments(); }, 2},
    {"library version", nullptr, [] { return qzGetLibraryVersion(); }, 0x40001},
    {"unit mask of unit 0", nullptr, [] { return qzMakeUnitMask(0); }, 1},
    {"unit mask of unit 5", nullptr, [] { return qzMakeUnitMask(5); }, 32},
    {"unit mask wraps at 32", nullptr, [] { return qzMakeUnitMask(33); }, 2},
    {"preset of a channel sampled as preset 2", nullptr, [] { return qzGetAinpSamplingPreset(1); }, 2},
    {"preset filter of index 9 is preset 0's", nullptr, [] { return qzGetSamplingPresetFilter(9); }, 6},
    {"preset group of index 9 is preset 0's", nullptr, [] { return qzGetSamplingPresetGroup(9); }, 0},
    {"preset 7's filter", nullptr, [] { return qzGetSamplingPresetFilter(7); }, 2},
    {"setting preset 9", nullptr, [] { return uint32_t(qzSetAinpSamplingPreset(1, 9)); }, 7},
    {"valid unit models from row 1",
     [](ConfigWorld& w) {
       w.cfg->models[0][0].valid = 1;  // unclassified: not counted
       // Units 2 and 5 lie in the counted range 1 to 5 and give the expected 2. If row 0 or row 6
       // were counted as well, the answer would be 3 or 4.
       w.cfg->models[0][2].valid = 1;
       w.cfg->models[0][5].valid = 1;
       w.cfg->models[0][6].valid = 1;  // noise: not counted
     },
     [] { return qzCountValidUnitModels(1); }, 2},
};
// RowName names the rows by position because the texts in what hold spaces and apostrophes, which
// gtest does not accept in test names. Inserting a row in the middle therefore renames the rows
// after it.
INSTANTIATE_TEST_SUITE_P(Table, Numbering, ::testing::ValuesIn(kNumberCases), RowName());

// Every channel against every kind predicate: one bit per predicate, in this order.
TEST_F(Channels, KindPredicatesTellEachChannelApart) {
  using Predicate = bool (*)(uint32_t, unsigned);
  // The order here is the order of the digits in expected, so a predicate added or moved needs the
  // same change in each string. Channel 3 reads 10100000: it answers to qzIsChanAinp and
  // qzIsChanAnalogIn and to no other.
  const Predicate predicates[] = {qzIsChanAinp,      qzIsChanFrontEnd, qzIsChanAnalogIn, qzIsChanAnalogOut,
                                  qzIsChanAudioOut,  qzIsChanDigitalIn, qzIsChanSerial,  qzIsChanDigitalOut};
  // chan: Ainp FrontEnd AnalogIn AnalogOut AudioOut DigitalIn Serial DigitalOut
  const char* expected[] = {"00000000", "11000000", "11000000", "10100000", "00010000", "00001000",
                            "00000100", "00000010", "00000001", "11000000", "11000000", "00000000"};
  // Runs from 0 to 11 to take in one number on either side of the ten channels. expected needs one
  // string for each pass, 12 in all.
  for (uint32_t chan = 0; chan <= 11; ++chan) {
    std::string bits;
    // The second argument is written out because a call through a function pointer cannot use the
    // default argument that the plain calls in this file rely on.
    for (Predicate p : predicates) bits += p(chan, 0) ? '1' : '0';
    EXPECT_EQ(bits, expected[chan]) << "channel " << chan;
  }
}

TEST_F(Channels, OptionPredicatesFollowTheStoredOptions) {
  struct Case {
    const char* what;
    std::function<void(ConfigWorld&)> setup;
    std::function<bool()> ask;
    bool expected;
  };
  // Rows with a null setup lean on the records of BuildSystem. Channel 1 has qzSPKOPT_SORT_HOOPS,
  // so sorting method 0 is false for it, while channel 3 has no sorting bit and answers true.
  // Method 0 thus means that no method is set; it is not a bit to test.
  const Case cases[] = {
      {"continuous while in a group", nullptr, [] { return qzIsChanContinuous(1); }, true},
      {"not continuous in group 0", [](ConfigWorld& w) { w.Chan(1).smpgroup = 0; },
       [] { return qzIsContStreamEnabled(1); }, false},
      {"raw stream option", [](ConfigWorld& w) { w.Chan(1).ainpopts = qzAINPOPT_RAWSTREAM; },
       [] { return qzIsRawStreamEnabled(1); }, true},
      {"spike extraction", nullptr, [] { return qzIsSpikeExtractionEnabled(1); }, true},
      {"spike extraction without the capability", nullptr, [] { return qzIsSpikeExtractionEnabled(2); }, false},
      {"sorting method 0 when a method is set", nullptr, [] { return qzIsChanSortingMethod(1, 0); }, false},
      {"the hoops method", nullptr, [] { return qzIsChanSortingMethod(1, qzSPKOPT_SORT_HOOPS); }, true},
      {"no method: method 0", nullptr, [] { return qzIsChanSortingMethod(3, 0); }, true},
      {"serial input off", nullptr, [] { return qzIsSerialEnabled(7); }, false},
      {"serial input on", [](ConfigWorld& w) { w.Chan(7).dinpopts = 0x01; }, [] { return qzIsSerialEnabled(7); },
       true},
      {"digital output enabled", nullptr, [] { return qzIsDigitalOutEnabled(8); }, true},
      {"enabled: analog input", nullptr, [] { return qzIsChanEnabled(1); }, true},
      {"enabled: analog output", nullptr, [] { return qzIsChanEnabled(4); }, true},
      {"enabled: digital input", nullptr, [] { return qzIsChanEnabled(6); }, true},
      {"enabled: serial input follows its option", nullptr, [] { return qzIsChanEnabled(7); }, false},
      {"enabled: digital output follows its option", [](ConfigWorld& w) { w.Chan(8).doutopts = 0; },
       [] { return qzIsChanEnabled(8); }, false},
      {"enabled: absent channel", nullptr, [] { return qzIsChanEnabled(11); }, false},
      {"unit model valid", [](ConfigWorld& w) { w.cfg->models[0][3].valid = 1; },
       [] { return qzIsUnitModelValid(1, 3); }, true},
      {"unit model 6 is out of range", [](ConfigWorld& w) { w.cfg->models[0][6].valid = 1; },
       [] { return qzIsUnitModelValid(1, 6); }, false},
      {"unit defined by a valid ellipsoid",
       [](ConfigWorld& w) {
         // unitmapping counts from unit 1, so index 1 is unit 2. This row leaves the models alone,
         // so the ellipsoid by itself defines the unit.
         w.Chan(1).unitmapping[1].nOverride = 1;
         w.Chan(1).unitmapping[1].valid = 1;
       },
       [] { return qzIsUnitDefined(1, 2); }, true},
      {"unit defined by its valid model",
       [](ConfigWorld& w) {
         // Index 2 is unit 3 here, but in models unit 3 is row 3, since row 0 there belongs to the
         // unclassified spikes. With nOverride 2 the valid model decides: the next row leaves it
         // out and expects false.
         w.Chan(1).unitmapping[2].nOverride = 2;
         w.cfg->models[0][3].valid = 1;
       },
       [] { return qzIsUnitDefined(1, 3); }, true},
      {"unit with neither", [](ConfigWorld& w) { w.Chan(1).unitmapping[2].nOverride = 2; },
       [] { return qzIsUnitDefined(1, 3); }, false},
      {"no hoops", nullptr, [] { return qzHasSpikeHoops(1); }, false},
      {"a unit's first hoop", [](ConfigWorld& w) { w.Chan(1).spkhoops[3][0].valid = 1; },
       [] { return qzHasSpikeHoops(1) && qzHasUnitHoops(1, 3) && !qzHasUnitHoops(1, 2); }, true},
      {"a second hoop alone does not count", [](ConfigWorld& w) { w.Chan(1).spkhoops[3][1].valid = 1; },
       [] { return qzHasUnitHoops(1, 3); }, false},
      {"recording", [](ConfigWorld& w) {
         // The image starts without a file report, so the header is filled in to make the record
         // present. This row and the next differ only in options: 2 is answered as recording, 3 as
         // stopped.
         SetConfigHeader(w.cfg->fileinfo, qzTYPE_FILECFG_REPORT, 0);
         w.cfg->fileinfo.options = 2;
       },
       [] { return qzIsRecording(); }, true},
      {"stopped", [](ConfigWorld& w) {
         SetConfigHeader(w.cfg->fileinfo, qzTYPE_FILECFG_REPORT, 0);
         w.cfg->fileinfo.options = 3;
       },
       [] { return qzIsRecording(); }, false},
  };
  for (const Case& c : cases) {
    // The cases share one test, so the world is rebuilt by hand before each one and no change
    // carries over. TearDown comes first because SetUp creates instance 0 anew, and the old one
    // must be gone by then. On the first pass it removes the instance gtest had set up.
    TearDown();
    SetUp();
    if (c.setup) c.setup(*this);
    EXPECT_EQ(c.ask(), c.expected) << c.what;
  }
}

TEST_F(Channels, InstrumentKindComesFromTheFirstWordFound) {
  struct Case {
    const char* ident;
    uint32_t kind;
  };
  // Some texts hold more than one known word, and then the order of probing decides. "Zephon NSP
  // 7.0" and "file player NSP " both contain NSP, yet neither is qzINSTTYPE_NSP, so the plain NSP
  // has to be tried after the more specific words.
  const Case cases[] = {{"Zephon NSP 7.0", qzINSTTYPE_ZEPHON_NSP}, {"Zephon Hub 1.0", qzINSTTYPE_ZEPHON_HUB},
                        {"NSP 5", qzINSTTYPE_NSP},                  {"file player NSP ", qzINSTTYPE_PLAYER},
                        {"Halvix Direct", qzINSTTYPE_HALVIX},       {"Emulator", qzINSTTYPE_EMULATOR},
                        {"Skyvo link", qzINSTTYPE_SKYVO},           {"unknown", 0}};
  for (const Case& c : cases) {
    SetText(cfg->procinfo[0].ident, c.ident);
    // Starts with bits set, so the comparison below fails if the call merely adds its findings to
    // the caller's word instead of overwriting it.
    uint32_t flags = 0xFFFF;
    EXPECT_EQ(qzGetInstrumentType(1, &flags), 0) << c.ident;
    // qzINSTTYPE_SYSINFO joins each kind because the image holds a system record. The text
    // "unknown" leaves just that bit.
    EXPECT_EQ(flags, c.kind | qzINSTTYPE_SYSINFO) << c.ident;
  }
}

TEST_F(Channels, InstrumentTypeReportsThePlaybackServerAndAMissingSystemRecord) {
  uint32_t flags = 0;
  EXPECT_EQ(qzGetInstrumentType(4, &flags), qzRESULT_BAD_PROCESSOR);
  int handle = 0;
  // The playback server is recognised by the existence of this named mutex, so the test plays the
  // server by holding it until the last check.
  ASSERT_EQ(qzCreateMutex("qzTavrelMutex", &handle), 0);
  cfg->sysinfo.header.chid = 0;
  // The missing system record decides the result code, yet the flags are still filled from the
  // other sources: the hub from the text of processor 2, the playback server from the mutex. An
  // error code here does not mean that flags is empty.
  EXPECT_EQ(qzGetInstrumentType(2, &flags), qzRESULT_NO_RECORD);
  EXPECT_EQ(flags, qzINSTTYPE_ZEPHON_HUB | qzINSTTYPE_PLAYBACK_SERVER);
  EXPECT_EQ(qzGetInstrumentType(0, &flags), qzRESULT_NO_RECORD);  // processor 0: no text to probe
  EXPECT_EQ(flags, uint32_t(qzINSTTYPE_PLAYBACK_SERVER));
  qzCloseMutex("qzTavrelMutex", &handle);
}

TEST_F(Channels, PresetLabelsAndAChannelOutsideEveryPresetIsSwitchedToPresetZero) {
  EXPECT_STREQ(qzGetSamplingPresetLabel(9), "");
  EXPECT_STREQ(qzGetSamplingPresetLabel(0), "");
  EXPECT_STREQ(qzGetSamplingPresetLabel(5), "0.3 Hz - 2.5 kHz  -  10 kS/s");
  // Empties the ring, so that the single packet expected below can only come from the next call.
  TakeSent();
  // This getter can write. When no preset matches, it answers 0 and also queues a packet that asks
  // for filter 6 and group 0, the values of preset 0.
  EXPECT_EQ(qzGetAinpSamplingPreset(2), 0u);  // filter 2, group 1: no preset
  const auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  qzPKT_CHANINFO pkt;
  std::memcpy(&pkt, sent[0].data(), sizeof pkt);
  EXPECT_EQ(pkt.header.type, qzTYPE_CHANINFO_SAMPLING_SET);
  EXPECT_EQ(pkt.smpfilter, 6u);
  EXPECT_EQ(pkt.smpgroup, 0u);
  EXPECT_EQ(qzGetAinpSamplingPreset(1), 2u);  // a matching channel sends nothing
  EXPECT_TRUE(TakeSent().empty());
}

// The counterpart without the side effect. Its 0 stands both for no matching preset and for a
// channel out of range. The ring is checked once after the three calls, so a packet from any of
// them fails the test.
TEST_F(Channels, FindingAChannelsPresetOnlyReadsIt) {
  EXPECT_EQ(qzFindAinpSamplingPreset(1), 2u);
  EXPECT_EQ(qzFindAinpSamplingPreset(2), 0u);  // filter 2, group 1: no preset, and left so
  EXPECT_EQ(qzFindAinpSamplingPreset(597), 0u);
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(Channels, DisplayStepsFollowTheInputScaling) {
  int32_t s23[23], a[17], b[17];
  ASSERT_EQ(qzGetAinpDisplaySteps(1, s23, a, b), 0);  // front end, r = 8191
  EXPECT_EQ(a[16], 8191);
  // Each step down from the top multiplies by exp(-0.3467), about 0.707, and only the final
  // product is cut to an integer. With r = 8191, a[15] is 5791 and a[0], 16 steps down, is 31.
  EXPECT_EQ(a[15], int32_t(std::trunc(8191 * std::exp(-0.3467))));
  EXPECT_EQ(a[0], int32_t(std::trunc(8191 * std::exp(-0.3467 * 16))));
  // Copied into vectors because comparing the arrays directly would compare their addresses.
  EXPECT_EQ(std::vector<int32_t>(a, a + 17), std::vector<int32_t>(b, b + 17));
  EXPECT_EQ(s23[22], 8191);
  // A front end halves its first two steps: 8191 / 2 = 4095.5 gives 4095 and 8191 / 4 = 2047.75
  // gives 2047. s23[19] then takes a quarter of r with the exponent counted from the top, 3 steps,
  // which gives 1217.
  EXPECT_EQ(s23[21], 4095);
  EXPECT_EQ(s23[20], 2047);
  EXPECT_EQ(s23[19], int32_t(std::trunc(0.25 * 8191 * std::exp(-0.17335 * 3))));
  ASSERT_EQ(qzGetAinpDisplaySteps(3, s23, a, b), 0);  // analog-input module, r = 5000
  EXPECT_EQ(s23[22], 5000);
  // An analog-input module has no halving: the exponential applies from the first step down, so
  // 5000 gives 4204.
  EXPECT_EQ(s23[21], int32_t(std::trunc(5000 * std::exp(-0.17335))));
  EXPECT_EQ(qzGetAinpDisplaySteps(4, s23, a, b), qzRESULT_BAD_CHANNEL);
  Chan(3).scalin.anagain = 0;  // a gain of 0 counts as 1
  ASSERT_EQ(qzGetAinpDisplaySteps(3, s23, a, b), 0);
  EXPECT_EQ(s23[22], 5000);
}

TEST_F(Channels, TheInstrumentIsSimulatedWhileItsCreatorLives) {
  EXPECT_TRUE(qzIsSimulator());
  // The child reports through its exit code, since a failed expectation inside it would not count
  // in this process. 10 means that it could not attach, 11 that it saw no simulator.
  const int child = instlib::testing::RunInChild([] {
    if (qzOpen(0, 0) != 0) return 10;
    const int rc = qzIsSimulator() ? 0 : 11;
    qzClose(0, 0);
    return rc;
  });
  EXPECT_EQ(child, 0);
}

TEST_F(Channels, TheMainWindowsTitleTellsASimulatedInstrument) {
  const platform::WindowHandle handle = (uint64_t(getpid()) << 32) | 7;
  cfg->mainWindow = handle;
  // A main window named in the image takes over from the test of the living creator: this process
  // is still alive, yet the answer turns false.
  EXPECT_FALSE(qzIsSimulator());  // the handle names no window
  ASSERT_TRUE(platform::RegisterTopLevelWindow(handle, "Nexora - SIM - Instance 0"));
  EXPECT_TRUE(qzIsSimulator());
  // Registering the same handle again replaces its title, as the changed answer below shows.
  ASSERT_TRUE(platform::RegisterTopLevelWindow(handle, "Nexora"));
  EXPECT_FALSE(qzIsSimulator());
  platform::UnregisterTopLevelWindow(handle);
}

TEST_F(Channels, TheTotalChannelCountStopsAtTheLastChannelOfTheImage) {
  EXPECT_EQ(qzGetTotalChanCount(), 10u);
  status->counts.total = 5000;  // a word of shared memory: never trusted beyond the image
  EXPECT_EQ(qzGetTotalChanCount(), qzMAX_CHANS);
}

TEST_F(Channels, TheMainWindowIsTheOneTheImageNames) {
  EXPECT_EQ(qzGetMainWindow(), 0u);
  cfg->mainWindow = (uint64_t(getpid()) << 32) | 9;
  EXPECT_EQ(qzGetMainWindow(), cfg->mainWindow);
}

TEST_F(Channels, InstrumentZeroIsNeitherReadNorWritten) {
  qzSetInstrumentState(0, 77);
  qzSetInstrumentState(4, 77);
  EXPECT_EQ(status->counts.total, 10u);  // the word before instrument 1's state
  EXPECT_EQ(status->instrumentState[2], qzINSTRUMENT_ABSENT);
  // Shows that the setter does write for a number in range, so the two checks above cannot pass
  // merely because it does nothing.
  qzSetInstrumentState(3, qzINSTRUMENT_RUNNING);
  EXPECT_EQ(qzGetInstrumentState(3), qzINSTRUMENT_RUNNING);
}

// Uses TEST and not the fixture, so there is a private environment but no instance. Some answers
// differ from those of an open instance: qzGetSystemChan(0, 5) is 0 here, although processor 0
// otherwise leaves the channel as it is.
TEST(ChannelsClosed, OperationsWithoutAnOpenInstanceAnswerEmpty) {
  platform::testing::TestEnvironment env;
  EXPECT_EQ(qzGetInstrumentState(1), qzINSTRUMENT_UNANSWERED);
  EXPECT_EQ(qzCountRunningInstruments(), 0u);
  // Returns nothing to check. The call is here to show that it comes back without an image to
  // write to.
  qzSetInstrumentState(1, 3);
  EXPECT_EQ(qzGetChanProc(1), 0u);
  EXPECT_EQ(qzGetLocalChan(1), 0u);
  EXPECT_EQ(qzGetSystemChan(2, 5), 0u);
  EXPECT_EQ(qzGetSystemChan(0, 5), 0u);
  EXPECT_EQ(qzGetSystemNTrode(2, 3), 0u);
  EXPECT_EQ(qzGetTotalChanCount(), 0u);
  EXPECT_EQ(qzGetMainWindow(), 0u);
  EXPECT_FALSE(qzIsChanAinp(1));
  EXPECT_FALSE(qzIsSimulator());
  EXPECT_FALSE(qzIsRecording());
}

}  // namespace
}  // namespace getset_test
