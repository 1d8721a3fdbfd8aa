/*
 * Checks the channel and settings lists cell by cell against a small rig that RigFixture sets up.
 * A test first alters records through the rig, then calls BuildList with a category value and
 * compares texts, icons and identifiers. The order matters, because a list is a snapshot and later
 * changes to the rig do not reach it. Expected identifiers are written as numbers, so a shifted
 * identifier base makes a test fail.
 */
#include "Rigtree/core/CategoryTree.h"
#include "Rigtree/core/ListFill.h"
#include "Rigtree/core/SamplingPreset.h"
#include "Rigtree/core/SettingsLists.h"
#include "Rigtree/core/tests/RigFixture.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"

#include <gmock/gmock.h>

namespace rigtree {
namespace {

using ::testing::ElementsAre;

// The two settings lead to different layouts: with this one the filter list shows the presets and
// the analog input list has a "Spike Extraction" column, while kResearch gives the ten-column
// analog input list.
const BrowserSettings kAcqGroups{"Meridane", "AcqGroup"};
const BrowserSettings kResearch{"Research", "AcqGroup"};

std::vector<std::string> Texts(const ListContents& list) {
  std::vector<std::string> texts;
  for (const ListRow& row : list.rows) texts.push_back(row.text);
  return texts;
}

// Returns a reference into the list, so the list must outlive it; callers keep the list in a local
// variable. A missing row throws, which fails the test at once.
const ListRow& RowOf(const ListContents& list, uint32_t id) {
  for (const ListRow& row : list.rows)
    if (row.id == id) return row;
  throw std::runtime_error("no row");
}

using ChannelLists = RigFixture;

// The expected texts also fix the row order: "ainp1" stands between the front-end channels of the
// two processors, as channels appear in system order.
TEST_F(ChannelLists, EachKindListsItsChannels) {
  const struct {
    int value;
    std::vector<std::string> rows;
  } cases[] = {
      {kAllAnalogIn, {"elec1", "elec2", "ainp1", "elec3", "elec4"}},
      {kFrontEnd, {"elec1", "elec2", "elec3", "elec4"}},
      {kOtherAnalogIn, {"ainp1"}},
      {kAllOutputs, {"audio1", "aout1"}},
      {kAnalogOut, {"aout1"}},
      {kAudio, {"audio1"}},
      {kDigitalIn, {"din1"}},
      {kDigitalOut, {"dout1"}},
      {kSerial, {"serial1"}},
  };
  for (const auto& c : cases) {
    const ListContents list = BuildList(c.value, kResearch);
    EXPECT_EQ(Texts(list), c.rows) << c.value;
    EXPECT_FALSE(list.settings);
    // The row text takes the first column, hence the 1 added to the cell count. A row with a
    // missing or extra cell would put its values under the wrong headings.
    for (const ListRow& row : list.rows) EXPECT_EQ(row.cells.size() + 1, list.columns.size()) << row.text;
  }
  // A value that belongs to no list gives contents without columns.
  EXPECT_TRUE(BuildList(17, kResearch).columns.empty());
}

// Compares channels in different states: elec1 has spikes, continuous sampling and an n-trode,
// elec2 is continuous only, and elec3 has its streams off. The icon is checked along with the
// cells because it depends on the same state.
TEST_F(ChannelLists, AnalogInputFullLayout) {
  const ListContents list = BuildList(kFrontEnd, kResearch);
  EXPECT_EQ(list.columns.size(), 10u);
  EXPECT_TRUE(list.sortAgain);
  const ListRow& e1 = RowOf(list, elec1);
  EXPECT_EQ(e1.icon, kIconSpikeContNTrode);
  EXPECT_THAT(e1.cells, ElementsAre("Bank 1, Pin 1", "raw  + spikes + continuous", "1 kS/s", "LFP", "250 Hz HP",
                                    "adapting", "N-Trode", "", "tetrode A"));
  const ListRow& e2 = RowOf(list, elec2);
  EXPECT_EQ(e2.icon, kIconContOnly);
  // The rejection limits share one cell, the lower limit first, and the n-trode cell after it
  // stays empty because elec2 belongs to none.
  EXPECT_THAT(e2.cells, ElementsAre("Bank 1, Pin 2", "continuous", "", "250 Hz HP", "", "", "No sorting",
                                    "less than -400uV, greater than 300uV", ""));
  EXPECT_EQ(RowOf(list, elec3).icon, kIconStreamsOff);
  EXPECT_EQ(RowOf(list, elec3).cells[0], "Bank 1, Pin 1");  // its own processor's bank
}

TEST_F(ChannelLists, AnalogInputAcquisitionGroupLayoutNeverChangesSampling) {
  const ListContents list = BuildList(kAllAnalogIn, kAcqGroups);
  EXPECT_EQ(list.columns[2], "Spike Extraction");
  EXPECT_THAT(RowOf(list, elec1).cells, ElementsAre("Bank 1, Pin 1", "yes", qzGetSamplingPresetLabel(2), "yes", "10s",
                                                    "N-Trode", "", "tetrode A"));
  // Filter 2 at group 1 matches no preset: an empty cell, the channel left as it is.
  EXPECT_EQ(RowOf(list, elec2).cells[2], "");
  // Reads the sampling back after the list was built: the filter and group must still be the pair
  // that matches no preset.
  uint32_t filter = 0, group = 0;
  ASSERT_EQ(qzGetAinpSampling(elec2, &filter, &group), 0);
  EXPECT_EQ(filter, 2u);
  EXPECT_EQ(group, 1u);
  EXPECT_TRUE(instance.DrainGlobal().empty());
  EXPECT_FALSE(FindSamplingPreset(2, 1).has_value());
  // Filter 0 is a valid part of a match, so a preset without a filter is found by its group.
  EXPECT_EQ(FindSamplingPreset(0, 5), 6u);
}

// Gives both outputs the option bit 0x10 and expects "monitor raw" in both, each beside the text
// of its other option.
TEST_F(ChannelLists, OutputsShowRangesFunctionsAndTheMonitoredChannel) {
  auto& audio = rig.Chan(audio1);
  audio.aoutopts = 0x1 | 0x10;
  audio.monitorLow = 0;   // processor 1
  audio.monitorHigh = 2;  // elec2
  auto& aout = rig.Chan(aout1);
  aout.aoutopts = 0x200 | 0x10;
  aout.monitorHigh = 1;
  const ListContents list = BuildList(kAllOutputs, kResearch);
  EXPECT_EQ(RowOf(list, audio1).icon, kIconAudio);
  EXPECT_THAT(RowOf(list, audio1).cells, ElementsAre("Bank 1, Pin 4", "audio output", "-5000 - 5000 mV",
                                                     "-8000 - 8000 mV", " 30 kHz", "audio, monitor raw", "elec2"));
  EXPECT_EQ(RowOf(list, aout1).icon, kIconAnalogOut);
  EXPECT_EQ(RowOf(list, aout1).cells[5], "monitor raw, custom analog waveform");
  // aout1 has a channel number set as well, yet its last cell must stay empty: the monitored
  // channel is expected for the audio output only.
  EXPECT_EQ(RowOf(list, aout1).cells[6], "");
}

// Sets options on one channel of each kind before its list is built. The digital input and the
// serial channel are both digital inputs by kind, so this also checks that each lands in its own
// list with its own text.
TEST_F(ChannelLists, DigitalAndSerialRows) {
  rig.Chan(din1).dinpopts = 0x200 | 0x4000;
  rig.Chan(din1).eopchar = 13;
  rig.Chan(dout1).doutopts = 0x40000 | 0x200;
  // Two equal counts of 15 make a period of 30 samples; at 30000 samples a second that is 1000 Hz
  // with a duty cycle of 50%.
  rig.Chan(dout1).monitorHigh = 15;
  rig.Chan(dout1).monitorLow = 15;
  rig.Chan(serial1).dinpopts = 0x2;
  EXPECT_THAT(BuildList(kDigitalIn, kResearch).rows[0].cells,
              ElementsAre("Bank 1, Pin 6", "parallel digital input", "8 ", "on EOP character 13"));
  // Copied and not bound by reference to the element, since the list it comes from is a temporary
  // that ends with this statement.
  const ListRow dout = BuildList(kDigitalOut, kResearch).rows[0];
  EXPECT_EQ(dout.icon, kIconDigitalOut);
  EXPECT_THAT(dout.cells, ElementsAre("Bank 1, Pin 7", "parallel digital output", "8 ",
                                      "frequency- 1000Hz duty cycle-50% offset-0"));
  const ListRow serial = BuildList(kSerial, kResearch).rows[0];
  EXPECT_THAT(serial.cells, ElementsAre("Bank 1, Pin 8", "serial I/O", "9600", "Yes"));
}

using SettingsLists = RigFixture;

TEST_F(SettingsLists, GlobalLncAndAdaptiveRowsPerRunningProcessor) {
  // Pretrigger, length and system rate, in that order: the values the TestRig constructor stores.
  EXPECT_THAT(BuildList(kGlobalSettings, kResearch).rows[0].cells, ElementsAre("10", "48", "30000"));
  rig.SetLnc(1, 60, 2);
  rig.SetLnc(2, 50, 0);  // no reference: an empty cell, not the previous processor's last channel
  const ListContents lnc = BuildList(kLncSettings, kResearch);
  ASSERT_EQ(lnc.rows.size(), 2u);
  EXPECT_EQ(lnc.rows[0].id, 100500u);
  EXPECT_THAT(lnc.rows[0].cells, ElementsAre("Proc 1", "60", "elec2"));
  EXPECT_THAT(lnc.rows[1].cells, ElementsAre("Proc 2", "50", ""));
  // Only processor 2 is set, so the row of processor 1 shows what an untouched record gives:
  // disabled, no references and a rate of zero.
  rig.SetAdaptive(2, 2, 0.00125f, 1, 2);
  const ListContents adaptive = BuildList(kAdaptiveFiltering, kResearch);
  EXPECT_THAT(Texts(adaptive), ElementsAre("2-Channel", "2-Channel"));
  EXPECT_THAT(adaptive.rows[0].cells, ElementsAre("Proc 1", "Disabled", "", "", "0.00e+00"));
  // References 1 and 2 are local to processor 2 and so name elec3 and elec4, not elec1 and elec2.
  // They differ, which gives "2 Chan", and 0.00125 prints as 1.25e-03.
  EXPECT_THAT(adaptive.rows[1].cells, ElementsAre("Proc 2", "2 Chan Spike data", "elec3", "elec4", "1.25e-03"));
  EXPECT_EQ(adaptive.rows[1].id, 100201u);
}

// Stops both processors of the rig. The global list is checked at the end as the contrast: it does
// not depend on a running processor and keeps its row.
TEST_F(SettingsLists, WithoutARunningProcessorTheProcessorListsAreEmpty) {
  instance.SetInstrumentState(1, 0);
  instance.SetInstrumentState(2, 0);
  for (int value : {kLncSettings, kAdaptiveFiltering, kFilters, kSampling}) {
    const ListContents list = BuildList(value, kResearch);
    EXPECT_TRUE(list.rows.empty()) << value;
    EXPECT_TRUE(list.columns.empty()) << value;
    EXPECT_TRUE(list.settings);
  }
  EXPECT_EQ(BuildList(kGlobalSettings, kResearch).rows.size(), 1u);
}

TEST_F(SettingsLists, PresetFiltersDescribeEachPresetsOwnFilter) {
  const ListContents list = BuildList(kFilters, kAcqGroups);
  ASSERT_EQ(list.rows.size(), 8u);
  for (uint32_t j = 1; j <= 8; ++j) {
    EXPECT_EQ(list.rows[j - 1].text, qzGetSamplingPresetLabel(j));
    // Identifiers begin at 100000 for preset 1, so row index and preset number differ by one:
    // rows[1] below is preset 2 and rows[5] is preset 6.
    EXPECT_EQ(list.rows[j - 1].id, 99999 + j);
  }
  // Preset 2 uses filter 6, preset 6 no filter at all, preset 7 filter 2.
  EXPECT_THAT(list.rows[1].cells, ElementsAre("digital Butterworth ", "0 Hz", "1", "digital Butterworth ", "250 Hz", "3"));
  EXPECT_TRUE(list.rows[5].cells.empty());
  EXPECT_EQ(list.rows[6].cells[1], "250 Hz");
}

// The second setting alone moves the list from presets to the processor's filters, as the first is
// the same as in kAcqGroups. Numbers without a readable filter leave gaps: filter 9 is the third
// row but keeps 99999 + 9 = 100008.
TEST_F(SettingsLists, ResearchFiltersAreIdentifiedByTheirNumber) {
  const ListContents list = BuildList(kFilters, {"Meridane", "FilterRate"});
  EXPECT_THAT(Texts(list), ElementsAre("250 Hz HP", "LFP", "10-250"));
  EXPECT_EQ(list.rows[0].id, 100001u);  // filter 2
  EXPECT_EQ(list.rows[2].id, 100008u);  // filter 9
  EXPECT_EQ(list.rows[2].cells[1], "10 Hz");
}

TEST_F(SettingsLists, SamplingGroupsListTheirChannels) {
  // Twelve entries made by repeating two channels: enough to pass the limit of ten names. The text
  // must stop after the tenth and end in dots, with no comma before them.
  std::initializer_list<uint16_t> twelve{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
  rig.SetGroup(1, 3, "rawdata", twelve);
  const ListContents list = BuildList(kSampling, kResearch);
  EXPECT_THAT(Texts(list), ElementsAre("1 kS/s", "rawdata", "30 kS/s"));  // "raw" is left out
  EXPECT_EQ(list.rows[0].id, 100100u);
  // The omitted "raw" group uses up no identifier, so the three rows run from 100100 to 100102.
  EXPECT_EQ(list.rows[2].id, 100102u);
  EXPECT_THAT(list.rows[0].cells, ElementsAre("continuous analog", "elec1"));
  EXPECT_EQ(list.rows[1].cells[1], "elec1, elec2, elec1, elec2, elec1, elec2, elec1, elec2, elec1, elec2...");
  EXPECT_EQ(list.rows[2].cells[1], "elec1, elec2, elec3");  // both processors
}

// "tetrode A" comes from the fixture; the three calls add one with sites on the second processor,
// one without sites and one without a label. The last must not appear although it has a site.
TEST_F(SettingsLists, NTrodesShowTheirSites) {
  rig.SetNTrode(2, 2, "stereo B", {0, 1});
  rig.SetNTrode(3, 1, "empty", {});
  rig.SetNTrode(4, 1, "", {0});
  const ListContents list = BuildList(kNTrodeGroups, kResearch);
  EXPECT_THAT(Texts(list), ElementsAre("tetrode A", "stereo B", "empty"));
  EXPECT_THAT(list.rows[0].cells, ElementsAre("2", "elec1, elec2"));
  // Sites 0 and 1 of processor 2 come out as elec3 and elec4 only if all channels of processor 1
  // are counted ahead of them.
  EXPECT_THAT(list.rows[1].cells, ElementsAre("2", "elec3, elec4"));
  EXPECT_EQ(list.rows[1].id, 100801u);
  EXPECT_EQ(list.rows[2].icon, kIconNTrodeEmpty);
  EXPECT_TRUE(list.rows[2].cells.empty());
}

TEST_F(SettingsLists, SortingRows) {
  // Marked by hand because TestRig has no method for the detection record, whereas its setters
  // stamp the header themselves.
  rig.Cfg().detect.header.chid = qzCHID_CONFIG;
  rig.Cfg().detect.threshold = 4.5f;
  rig.Cfg().statistics.autoalg = 7;
  rig.Cfg().artifReject.maxSimulChans = 6;
  rig.Cfg().artifReject.refractoryCount = 10;
  // "4.50" appears only if the float survives its passage through the getter's integer output.
  EXPECT_THAT(BuildList(kAutoThresholding, kResearch).rows[0].cells, ElementsAre("4.50"));
  EXPECT_THAT(BuildList(kSpikeSorting, kResearch).rows[0].cells, ElementsAre("K-means PCA", "6", "10"));
}

}  // namespace
}  // namespace rigtree
