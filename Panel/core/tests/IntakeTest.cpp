// The panel's packet pump on packets built here: the heartbeat clock, the clear periods,
// the load report, channel reports, the spike length and the announcements.
#include "Panel/core/PanelIntake.h"

#include "instlib/qzChanRecord.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzSystemRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace panel {
namespace {

// Stands in for the view: each call the intake makes is counted or kept with its arguments in
// order, so a test can check what was reported, how often, and that nothing else was.
struct RecordingHost : IPanelHost {
  std::vector<uint32_t> spikes;
  int clears = 0;
  std::vector<unsigned> loads;
  int criticalLogs = 0;
  std::vector<std::pair<uint32_t, int32_t>> scales;
  int scaleDisplays = 0;
  std::vector<std::pair<uint32_t, bool>> enabled;
  std::vector<std::pair<uint32_t, std::string>> labels;
  std::vector<std::pair<uint32_t, uint32_t>> ntrodes;
  int selections = 0;
  std::vector<uint32_t> lengths;
  std::vector<std::string> maps;
  int gone = 0;

  void DrawSpike(uint32_t channel, const void*, std::size_t) override { spikes.push_back(channel); }
  void ClearCells() override { ++clears; }
  void ReportLoad(unsigned level) override { loads.push_back(level); }
  void LogCriticalLoad() override { ++criticalLogs; }
  void ChannelScaleChanged(uint32_t c, int32_t d) override { scales.emplace_back(c, d); }
  void UpdateScaleDisplay() override { ++scaleDisplays; }
  void ChannelEnabled(uint32_t c, bool e) override { enabled.emplace_back(c, e); }
  void ChannelLabel(uint32_t c, const std::string& l) override { labels.emplace_back(c, l); }
  void ChannelNTrode(uint32_t c, uint32_t g) override { ntrodes.emplace_back(c, g); }
  void ApplySelection(const void*, std::size_t) override { ++selections; }
  void SpikeLengthChanged(uint32_t l) override { lengths.push_back(l); }
  void MapAnnounced(const std::string& name) override { maps.push_back(name); }
  void MainProgramGone() override { ++gone; }
};

// The length dlen counts 4-byte words after the header, not bytes, and the instrument is
// zero-based, so 0 is the first one.
qzPKT_HEADER Header(uint16_t chid, uint16_t type, uint16_t dlen, uint8_t instrument = 0) {
  qzPKT_HEADER h{};
  h.chid = chid;
  h.type = type;
  h.dlen = dlen;
  h.instrument = instrument;
  return h;
}

// Two instruments: 8 channels of which 1..6 are front-end, then 4 (front-end 9..12).
grid::GridChannels TwoInstruments() {
  // A report names a channel by its number within its instrument. The last value of each
  // instruments entry is added to get the system channel: channel 2 of the second instrument is 8
  // + 2 = 10. The proc numbers start at 1, unlike the instrument in a packet header.
  grid::GridChannels c;
  c.total = 12;
  c.frontEnd = {true, true, true, true, true, true, false, false, true, true, true, true};
  c.labels.assign(12, "x");
  c.proc = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
  c.local = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
  c.instruments[0] = {true, 8, 0};
  c.instruments[1] = {true, 4, 8};
  return c;
}

// The intake reports to host by reference, so host is declared first and is built before it. All
// twelve display maxima start at 100, and instrument 0 is the clock.
struct Intake : ::testing::Test {
  RecordingHost host;
  PanelIntake intake{TwoInstruments(), std::vector<int32_t>(12, 100), {}, 0, host};

  void Feed(const void* packet, std::size_t size) { intake.HandlePacket(packet, size); }
  void Heartbeats(int count, uint8_t instrument = 0) {
    // A configuration packet of type 0 is the heartbeat.
    const qzPKT_HEADER beat = Header(qzCHID_CONFIG, 0, 0, instrument);
    for (int i = 0; i < count; ++i) Feed(&beat, sizeof beat);
  }
  qzPKT_CHANINFO Report(uint16_t type, uint8_t instrument, uint32_t local) {
    qzPKT_CHANINFO r{};
    // The header claims the whole record; tests that need a shorter one lower dlen afterwards. The
    // display maximum equals the stored 100, so an unedited report causes no rescale.
    r.header = Header(qzCHID_CONFIG, type, (sizeof r - qzPKT_HEADER_SIZE) / 4, instrument);
    r.chan = local;
    r.spkdispmax = 100;
    r.spkopts = qzSPKOPT_EXTRACT;
    std::memcpy(r.label, "elec01", 6);
    return r;
  }
};

TEST_F(Intake, OnlyTheClockInstrumentsHeartbeatsCountAndPeriodsClear) {
  intake.SetClearTimer(2, true);
  Heartbeats(99, 1);  // the second instrument: nothing
  EXPECT_EQ(host.clears, 0);
  EXPECT_TRUE(host.loads.empty());
  // The first countdown is 100 heartbeats whatever the period. After it the 2 s period counts in
  // full, at 100 heartbeats a second: 199 do not clear, the 200th does.
  Heartbeats(100);  // the first 100-heartbeat countdown
  EXPECT_EQ(host.clears, 1);
  EXPECT_EQ(host.loads.size(), 1u);
  Heartbeats(199);
  EXPECT_EQ(host.clears, 1);
  Heartbeats(1);  // 2 s later
  EXPECT_EQ(host.clears, 2);
  // A new choice starts with the next heartbeat.
  intake.ChooseClearEntry(3);
  EXPECT_EQ(intake.ClearCountdown(), 1);
  Heartbeats(1);
  EXPECT_EQ(host.clears, 3);
  EXPECT_EQ(intake.ClearPeriod(), 20);
  // Entry 3 is 20 s, thus 2000 heartbeats from the clear just made.
  Heartbeats(1999);
  EXPECT_EQ(host.clears, 3);
  Heartbeats(1);
  EXPECT_EQ(host.clears, 4);
  // "Never" keeps the period and never clears.
  intake.ChooseClearEntry(kClearNeverEntry);
  // Enough heartbeats for two periods of 20 s, so a timer still running would show.
  Heartbeats(5000);
  EXPECT_EQ(host.clears, 4);
  EXPECT_FALSE(intake.ClearTimerOn());
  EXPECT_EQ(intake.ClearPeriod(), 20);
  // A stored period of 0 or less would never clear again: at least 1 s.
  intake.SetClearTimer(0, true);
  intake.ChooseClearEntry(-1);  // no entry: only the countdown restarts
  // The restarted countdown clears on this heartbeat, the fifth clear. The period of 0 was raised
  // to 1 s, so the next 100 heartbeats bring the sixth.
  Heartbeats(1);
  Heartbeats(100);
  EXPECT_EQ(host.clears, 6);
}

TEST_F(Intake, NoClockInstrumentNoClearAndNoLoadReport) {
  RecordingHost quiet;
  // With -1 as the clock instrument no heartbeat matches, not even those of instrument 0, and 300
  // of them would otherwise have given three load reports.
  PanelIntake none(TwoInstruments(), {}, {}, -1, quiet);
  const qzPKT_HEADER beat = Header(qzCHID_CONFIG, 0, 0, 0);
  for (int i = 0; i < 300; ++i) none.HandlePacket(&beat, sizeof beat);
  EXPECT_EQ(quiet.clears, 0);
  EXPECT_TRUE(quiet.loads.empty());
}

TEST_F(Intake, LoadReportShowsTheWorstLevelOnceASecondAndLogsCritical) {
  intake.NoteLevel(1);
  intake.NoteLevel(3);
  intake.NoteLevel(2);
  Heartbeats(100);
  // Of the levels 1, 3 and 2 only the highest is reported. Reporting resets it, so the next
  // second, with no level noted, gives 0 and no further critical log.
  ASSERT_EQ(host.loads, std::vector<unsigned>{3});
  EXPECT_EQ(host.criticalLogs, 1);
  Heartbeats(100);
  EXPECT_EQ(host.loads, (std::vector<unsigned>{3, 0}));
  EXPECT_EQ(host.criticalLogs, 1);
}

TEST_F(Intake, SpikesGoToFrontEndCellsOnly) {
  // Channel 7 exists but is not a front end, 13 and 0x7FFF lie past the twelve channels, and 0 is
  // no channel because numbering starts at 1.
  for (uint16_t chid : {1, 6, 7, 9, 12, 13, 0x7FFF, 0}) {
    const qzPKT_HEADER spike = Header(chid, 1, 4);
    Feed(&spike, sizeof spike);
  }
  EXPECT_EQ(host.spikes, (std::vector<uint32_t>{1, 6, 9, 12}));
}

TEST_F(Intake, ChannelReportForAnotherChannelChangesNothingAndTheBatchGoesOn) {
  qzPKT_CHANINFO analog = Report(0x40, 0, 7);  // channel 7: not front-end
  analog.spkdispmax = 999;
  Feed(&analog, sizeof analog);
  const qzPKT_HEADER spike = Header(2, 0, 4);
  // This spike must still be drawn: a report that is passed over may not stop the packets behind
  // it.
  Feed(&spike, sizeof spike);
  EXPECT_TRUE(host.scales.empty());
  EXPECT_TRUE(host.labels.empty());
  EXPECT_EQ(host.scaleDisplays, 0);
  EXPECT_EQ(host.spikes, std::vector<uint32_t>{2});
}

TEST_F(Intake, NewDisplayMaximumRescalesAndAnUnchangedOneDoesNot) {
  qzPKT_CHANINFO report = Report(0x42, 1, 2);  // instrument 2, its channel 2: system 10
  Feed(&report, sizeof report);
  EXPECT_TRUE(host.scales.empty());
  // The tool bar's scale is refreshed even though the maximum is unchanged; only the rescaling of
  // the cell is skipped.
  EXPECT_EQ(host.scaleDisplays, 1);
  report.spkdispmax = 250;
  Feed(&report, sizeof report);
  ASSERT_EQ(host.scales.size(), 1u);
  EXPECT_EQ(host.scales[0], (std::pair<uint32_t, int32_t>{10, 250}));
  EXPECT_EQ(intake.DispMax(10), 250);
  EXPECT_EQ(host.scaleDisplays, 2);
  EXPECT_TRUE(host.labels.empty());  // 0x42 carries no label
}

TEST_F(Intake, FullReportSetsLabelNTrodeAndEnabledState) {
  qzPKT_CHANINFO report = Report(0x40, 0, 3);
  // Extraction is off here, yet the channel counts as enabled because its n-trode group is not 0.
  // Once the group is 0 as well, the next report disables it.
  report.spkopts = 0;
  report.spkgroup = 4;
  Feed(&report, sizeof report);
  EXPECT_EQ(host.labels, (std::vector<std::pair<uint32_t, std::string>>{{3, "elec01"}}));
  EXPECT_EQ(host.ntrodes, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 4}}));
  EXPECT_EQ(host.enabled, (std::vector<std::pair<uint32_t, bool>>{{3, true}}));  // in an n-trode
  report.header.type = 0x4D;
  report.spkgroup = 0;
  Feed(&report, sizeof report);
  EXPECT_EQ(host.enabled.back(), (std::pair<uint32_t, bool>{3, false}));
  report.header.type = 0x4A;  // leaves the enabled state
  Feed(&report, sizeof report);
  EXPECT_EQ(host.enabled.size(), 2u);
  // A 16-character label without its terminating zero.
  report.header.type = 0x41;
  std::memcpy(report.label, "ABCDEFGHIJKLMNOP", 16);
  Feed(&report, sizeof report);
  EXPECT_EQ(host.labels.back().second, "ABCDEFGHIJKLMNOP");
}

TEST_F(Intake, ShortChannelReportReadsOnlyTheFieldsPresent) {
  qzPKT_CHANINFO report = Report(0x40, 0, 3);
  report.spkdispmax = 555;
  // The claimed length ends exactly where spkdispmax begins. The 555 is in the buffer all the
  // same, but must be ignored, while the label is still taken.
  report.header.dlen = uint16_t((offsetof(qzPKT_CHANINFO, spkdispmax) - qzPKT_HEADER_SIZE) / 4);
  Feed(&report, sizeof report);  // the header claims less than the display maximum
  EXPECT_TRUE(host.scales.empty());
  EXPECT_EQ(host.labels.size(), 1u);
  // Here the header's claim is larger than the 18 bytes handed over, so the size of the buffer has
  // to limit the reading too.
  Feed(&report, 18);  // not even the channel
  EXPECT_EQ(host.labels.size(), 1u);
}

TEST_F(Intake, SpikeLengthReportWithinTheLongestSpike) {
  qzPKT_SYSINFO info{};
  info.header = Header(qzCHID_CONFIG, 0x11, (sizeof info - qzPKT_HEADER_SIZE) / 4);
  // Lengths from 2 to 128 are passed on. A length of 0 or 1 gives no line to draw, 129 is one too
  // many, and the largest 32-bit value must not slip through as a negative number. Refused lengths
  // produce no call at all.
  for (uint32_t length : {48u, 0u, 1u, 2u, 128u, 129u, 0xFFFFFFFFu}) {
    info.spikelen = length;
    Feed(&info, sizeof info);
  }
  EXPECT_EQ(host.lengths, (std::vector<uint32_t>{48, 2, 128}));
}

TEST_F(Intake, SelectionsAndMapAnnouncementsAreHandedOn) {
  qzPKT_CHAN_SELECTION selection{};
  selection.header = Header(qzCHID_CONFIG, 0xE2, (sizeof selection - qzPKT_HEADER_SIZE) / 4);
  Feed(&selection, sizeof selection);
  // Both type codes, 0xE2 and 0x62, lead to the same call; the map announcement below has such a
  // pair as well.
  selection.header.type = 0x62;
  Feed(&selection, sizeof selection);
  EXPECT_EQ(host.selections, 2);
  qzPKT_MAPFILE map{};
  map.header = Header(qzCHID_CONFIG, 0xE8, (sizeof map - qzPKT_HEADER_SIZE) / 4);
  std::memset(map.filename, 'a', sizeof map.filename);  // no terminating zero
  Feed(&map, sizeof map);
  map.header.type = 0x68;
  std::strcpy(map.filename, "/maps/array.cmp");
  Feed(&map, sizeof map);
  ASSERT_EQ(host.maps.size(), 2u);
  // Without a terminating zero the name ends with its field, after 512 characters.
  EXPECT_EQ(host.maps[0], std::string(512, 'a'));
  EXPECT_EQ(host.maps[1], "/maps/array.cmp");
}

TEST_F(Intake, MainProgramGoneAndQuietCodes) {
  // Code 11 is one of the quiet codes and reports nothing; code 2 reports the main program gone.
  intake.OnWait(11);
  EXPECT_EQ(host.gone, 0);
  intake.OnWait(2);
  EXPECT_EQ(host.gone, 1);
}

}  // namespace
}  // namespace panel
