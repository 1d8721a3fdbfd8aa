/*
 * Checks how a browser selection becomes the choice of a properties dialog. Each test passes row
 * ids and the two browser settings through Choose, or straight to ChooseDialog, and reads the
 * returned kind, title, channels, number or message. Channel ids come from a rig rebuilt for each
 * test, while ids from 100000 up stand for settings rows. Refused selections come back as a
 * message instead of an exception.
 */
#include "Rigtree/core/Properties.h"
#include "Rigtree/core/tests/RigFixture.h"

#include <gmock/gmock.h>

namespace rigtree {
namespace properties_test {

using ::testing::ElementsAre;
using Properties = RigFixture;

const BrowserSettings kAcqGroups{"Meridane", "AcqGroup"};
const BrowserSettings kResearch{"Research", "AcqGroup"};

// The lookup hands back the fallback for every entry, so results depend on the ids and the
// settings argument, not on stored values.
DialogChoice Choose(std::vector<uint32_t> ids, const BrowserSettings& settings = kAcqGroups) {
  return ChooseDialog(ids, settings, InstanceFacts([](const char*, const char* fallback) { return fallback; }));
}

TEST_F(Properties, ChannelSelectionsOpenTheirKindsDialog) {
  EXPECT_EQ(Choose({elec1, elec3}).kind, DialogKind::AnalogInAuto);
  EXPECT_EQ(Choose({elec1}, kResearch).kind, DialogKind::AnalogInManual);
  EXPECT_EQ(Choose({elec1}, {"Meridane", "FilterRate"}).kind, DialogKind::AnalogInManual);
  EXPECT_THAT(Choose({elec1, elec3}).channels, ElementsAre(int(elec1), int(elec3)));
  EXPECT_EQ(Choose({din1}).kind, DialogKind::DigIn);
  EXPECT_EQ(Choose({serial1}).kind, DialogKind::Serial);
  EXPECT_EQ(Choose({dout1}).kind, DialogKind::Pinwriter);
  // Channels of different kinds share the general dialog, and their ids keep the order of the
  // selection.
  const DialogChoice mixed = Choose({elec1, dout1});
  EXPECT_EQ(mixed.kind, DialogKind::General);
  EXPECT_THAT(mixed.channels, ElementsAre(int(elec1), int(dout1)));
}

TEST_F(Properties, OutputTitlesFollowTheAudioBit) {
  EXPECT_EQ(Choose({audio1}).title, "Audio Output Properties");
  EXPECT_EQ(Choose({audio1, aout1}).title, "Analog/Audio Output Properties");
  EXPECT_EQ(Choose({aout1}).title, "");
  EXPECT_EQ(Choose({aout1}).kind, DialogKind::AnalogOut);
}

TEST_F(Properties, RefusalsAndTheEmptySelection) {
  const uint32_t serial2 = rig.AddSerial(2, "serial2");
  EXPECT_EQ(Choose({serial1, serial2}).message, "Serial I/O Settings can only be set for 1 NSP at a time.");
  EXPECT_EQ(Choose({serial1, serial2}).kind, DialogKind::None);
  // Entries are counted without merging duplicates: one id given twice is refused.
  EXPECT_EQ(Choose({din1, din1}).message, "Digital In Settings can only be set for 1 NSP at a time.");
  EXPECT_EQ(Choose({100500, 100501}).message, "LNC Settings can only be set for 1 NSP at a time.");
  EXPECT_EQ(Choose({}).message, "Please make a selection first");
}

TEST_F(Properties, SettingsRowsOpenTheirDialogWithTheirNumber) {
  const struct {
    std::vector<uint32_t> ids;
    BrowserSettings settings;
    DialogKind kind;
    // What it counts depends on the kind. Under kAcqGroups, filter row 100007 gives its plain
    // offset 7; under kResearch, 100011 gives 11 + 1 = 12. Two n-trode rows yield the number of
    // the first, 1.
    int number;
    const char* mode;
  } cases[] = {
      {{100000}, kAcqGroups, DialogKind::Filter, 0, "Meridane"},   // preset row 1
      {{100007}, kAcqGroups, DialogKind::Filter, 7, "Meridane"},   // preset row 8
      {{100011}, kResearch, DialogKind::Filter, 12, "Research"},   // filter 12
      {{100100}, kResearch, DialogKind::SampleGroups, 1, ""},
      {{100107}, kResearch, DialogKind::SampleGroups, 8, ""},      // the eighth group row too
      {{100202}, kResearch, DialogKind::AdaptFilter, 3, ""},
      {{100700}, kResearch, DialogKind::AutoThreshold, 0, ""},
      {{100400}, kResearch, DialogKind::GlobalSettings, 0, ""},
      {{100501}, kResearch, DialogKind::LncSettings, 2, ""},
      {{100800, 100805}, kResearch, DialogKind::NTrodeGroupings, 1, ""},
      {{100400, 100700}, kResearch, DialogKind::None, 0, ""},      // settings never go to the general dialog
  };
  for (const auto& c : cases) {
    const DialogChoice choice = Choose(c.ids, c.settings);
    EXPECT_EQ(choice.kind, c.kind) << c.ids[0];
    EXPECT_EQ(choice.number, c.number) << c.ids[0];
    EXPECT_EQ(choice.mode, c.mode) << c.ids[0];
    EXPECT_TRUE(choice.channels.empty()) << c.ids[0];
  }
}

TEST_F(Properties, SpikeSortingTakesItsClusteringTextsFromTheSettings) {
  EXPECT_THAT(Choose({100300}).clustering, ElementsAre("5", "1.0", "20", "3.0"));
  // Only MinGroupSize is overridden, so just the third text moves from 20 to 35. The entry is
  // wrapped in std::string because == on two char pointers would compare addresses.
  const DialogChoice stored = ChooseDialog({100300}, kResearch, InstanceFacts([](const char* entry, const char* fallback) {
                                             return std::string(entry) == "MinGroupSize" ? "35" : fallback;
                                           }));
  EXPECT_THAT(stored.clustering, ElementsAre("5", "1.0", "35", "3.0"));
}

}  // namespace properties_test
}  // namespace rigtree
