// The pump over packets built by the test: spikes routed by place and filter, coincident
// points, heartbeats pacing previews and idle repaints, reports of the sites, n-trode
// reports and the re-evaluation.

#include "nTrode/core/NTrodePump.h"
#include "nTrode/core/tests/NTrodeInstrument.h"

#include <gtest/gtest.h>

namespace ntrode {
namespace {

using testing::NTrodeInstrument;

// Stands in for the windows and keeps what the pump asks of them. It also answers the pump:
// DrawnCount returns the counts that DrawSpike raises and RestartWindow clears, so the pump's
// full-window decision runs against real counts.
class RecordingView : public INTrodeView {
 public:
  uint32_t DrawnCount(int window) override { return drawnCount[size_t(window)]; }
  void RestartWindow(int window) override {
    restarts.push_back(window);
    // The count must fall to 0 here, or the pump would find the window still full and restart it
    // before each further spike.
    drawnCount[size_t(window)] = 0;
  }
  void DrawSpike(int window, const qzPKT_SPIKE&, uint32_t unit) override {
    drawn.push_back({window, int(unit)});
    ++drawnCount[size_t(window)];
  }
  void AddPlotPoints(const std::vector<PlotPoint>& p) override { points += int(p.size()); }
  void ClearIdleWindow(int window) override { idle.push_back(window); }
  void RequestPreview() override { ++previewRequests; }
  void AddPreview(const qzPKT_PREVIEW&, bool gridMark) override { previews.push_back(gridMark); }
  void ScheduleReevaluation() override { ++reevaluations; }
  void ApplyChannelReport(int window, const qzPKT_CHANINFO&, uint16_t type) override {
    reports.push_back({window, int(type)});
  }
  void ReapplySpikeRanges() override { ++rangeReapplies; }

  std::array<uint32_t, 4> drawnCount{};
  std::vector<std::pair<int, int>> drawn, reports;
  std::vector<int> restarts, idle;
  std::vector<bool> previews;
  int points = 0, previewRequests = 0, reevaluations = 0, rangeReapplies = 0;
};

// Builds a bare header on the configuration channel 0x8000. Type 0 is the heartbeat, and
// instrument counts from 0, so 1 is the second instrument. A dlen of 0 means no payload follows,
// so a test of a report's contents must build the whole packet instead.
qzPKT_HEADER Config(uint16_t type, uint16_t dlen = 0, uint8_t instrument = 0) {
  qzPKT_HEADER h{};
  h.chid = 0x8000;
  h.type = type;
  h.dlen = dlen;
  h.instrument = instrument;
  return h;
}

// N-trode 1 has channels 2, 3, 5 and 6 in windows 0 to 3, so a window number never equals its
// channel number and a mix-up of the two shows. Channels 1 and 4 belong to another n-trode, 7 and
// 8 to none.
class NTrodePumpTest : public ::testing::Test {
 protected:
  NTrodePumpTest() {
    world.AddNTrode(1, "tet", {2, 3, 5, 6});
    world.AddNTrode(2, "other", {1, 4});
    Show(1);
  }
  // Recomputes the places from the current groups before the pump takes the n-trode. A test that
  // needs the places to stay out of date calls pump.Show directly.
  void Show(int n) {
    const NTrodeMembers members = ReadNTrode(n, 0);
    SiteCaches caches{};
    // Entries past siteCount stay null, as the n-trode has no channel for them.
    for (int i = 0; i < members.siteCount; ++i) caches[size_t(i)] = world.Cache(members.channels[size_t(i)]);
    pump.Positions().Recompute(0);
    pump.Show(members, caches);
  }
  void Feed(const qzPKT_SPIKE& spike) {
    // The spike is cached before the pump hears of it, the order in which the main program
    // delivers spikes.
    world.Cache(spike);
    pump.OnPacket(spike.header);
  }

  // The members are built in this order and the pump is handed the view, so the view must stay
  // declared before it.
  NTrodeInstrument world{8};
  RecordingView view;
  NTrodePump pump{view, 0};
};

TEST_F(NTrodePumpTest, SpikesGoToTheWindowOfTheirSiteAndOthersAreIgnored) {
  Feed(NTrodeInstrument::Spike(5, 2, 100, 1, -1));
  Feed(NTrodeInstrument::Spike(4, 2, 100, 1, -1));  // another n-trode
  Feed(NTrodeInstrument::Spike(8, 2, 100, 1, -1));  // in no n-trode
  // Channel 5 is the third of 2, 3, 5, 6, hence window 2; the second number is the spike's unit.
  EXPECT_EQ(view.drawn, (std::vector<std::pair<int, int>>{{2, 2}}));
  EXPECT_EQ(pump.IdleCountdown(2), NTrodePump::kIdleCount);
  // A full window is repainted before the next spike is drawn.
  pump.spikeCount = 2;
  // Window 2 already holds one spike, so this one makes it full at 2 and the next one causes the
  // single restart.
  Feed(NTrodeInstrument::Spike(5, 1, 200, 1, -1));
  Feed(NTrodeInstrument::Spike(5, 1, 300, 1, -1));
  EXPECT_EQ(view.restarts, std::vector<int>{2});
}

TEST_F(NTrodePumpTest, ARegroupedChannelsSpikesNeverLandInTheWindowOfAnotherChannel) {
  world.AddNTrode(3, "third", {7, 8});
  Show(1);
  // Each channel joins the shown n-trode after the windows took their channels; its place
  // in its former n-trode is the place of another channel's window here.
  for (uint32_t channel : {1u, 4u, 8u}) {
    // Setting the group without recomputing the places leaves them stale: channel 1 keeps place 0,
    // channels 4 and 8 keep place 1. Group and place together would then point at the windows of
    // channels 2 and 3, so the pump has to check the window's own channel as well.
    const uint16_t former = world.cfg()->chaninfo[channel - 1].spkgroup;
    world.cfg()->chaninfo[channel - 1].spkgroup = 1;
    view.drawn.clear();
    view.points = 0;
    pump.Show(pump.Shown(), pump.Caches());
    Feed(NTrodeInstrument::Spike(channel, 1, 100 + channel, 1, -1));
    // The message reads drawn[0] without a check, which holds because it is evaluated just when
    // the expectation fails, that is, when drawn is not empty.
    EXPECT_TRUE(view.drawn.empty()) << "channel " << channel << " drawn in window " << view.drawn[0].first;
    for (int window = 0; window < 4; ++window) EXPECT_EQ(pump.IdleCountdown(window), 0u) << channel;
    // The former group comes back so that the next round has a single regrouped channel.
    world.cfg()->chaninfo[channel - 1].spkgroup = former;
  }
  // A channel of the shown windows still reaches its own.
  view.drawn.clear();
  Feed(NTrodeInstrument::Spike(6, 1, 500, 1, -1));
  EXPECT_EQ(view.drawn, (std::vector<std::pair<int, int>>{{3, 1}}));
}

TEST_F(NTrodePumpTest, NoiseSpikesReachTheWindowsOnlyWithNoiseShown) {
  struct Case {
    uint32_t mask;
    bool noise;
    bool drawn;
    bool counted;  // the idle countdown restarts and the plots get the features
  };
  // Unit 255 marks a noise spike. In these rows the mask's top bit and the noise flag agree: the
  // first row sets all bits but that one, and the last shows unit 1 alone.
  const Case cases[] = {{0x7FFFFFFFu, false, false, false},
                        {0x80000000u, true, true, true},
                        {0xFFFFFFFFu, true, true, true},
                        {1u << 1, false, false, false}};
  for (const Case& c : cases) {
    view.drawn.clear();
    // Showing the n-trode again sets the idle countdowns to 0. Without it the countdown started by
    // the third row would still run in the fourth, which expects 0.
    pump.Show(pump.Shown(), pump.Caches());
    pump.filter = {c.mask, c.noise};
    Feed(NTrodeInstrument::Spike(2, 255, 100, 1, -1));
    EXPECT_EQ(!view.drawn.empty(), c.drawn) << c.mask;
    EXPECT_EQ(pump.IdleCountdown(0) != 0, c.counted) << c.mask;
  }
  // A unit the filter hides still restarts the countdown.
  pump.filter = {1u << 1, false};
  view.drawn.clear();
  Feed(NTrodeInstrument::Spike(3, 4, 100, 1, -1));
  EXPECT_TRUE(view.drawn.empty());
  EXPECT_EQ(pump.IdleCountdown(1), NTrodePump::kIdleCount);
}

TEST_F(NTrodePumpTest, ACoincidentTetrodeEventAddsOnePointPerPlot) {
  const uint16_t chans[] = {2, 3, 5, 6};
  for (uint64_t time : {777u, 778u}) {
    // All four spikes of an event are in the caches before the first header arrives, so the pump
    // can meet the same event four times. It must still add six points for it, one per pair of
    // sites, and not six per packet.
    for (uint16_t c : chans) world.Cache(NTrodeInstrument::Spike(c, 1, time, 50, -50));
    for (uint16_t c : chans) pump.OnPacket(NTrodeInstrument::Spike(c, 1, time, 50, -50).header);
  }
  EXPECT_EQ(view.points, 12) << "six plots, two events";
}

TEST_F(NTrodePumpTest, EveryTwentySixthHeartbeatRequestsAPreviewWhileTheContinuousViewShows) {
  const qzPKT_HEADER beat = Config(0);
  // The first heartbeat asks at once; the next 25 are silent and the one after them asks again.
  pump.OnPacket(beat);
  EXPECT_EQ(view.previewRequests, 1);
  for (int i = 0; i < 25; ++i) pump.OnPacket(beat);
  EXPECT_EQ(view.previewRequests, 1);
  pump.OnPacket(beat);
  EXPECT_EQ(view.previewRequests, 2) << "the 26th heartbeat after the request";
  // A heartbeat of another instrument paces nothing.
  for (int i = 0; i < 60; ++i) pump.OnPacket(Config(0, 0, 1));
  EXPECT_EQ(view.previewRequests, 2);
  // Sixty beats span more than two periods of 26, so a request that slipped through while hidden
  // would show in the count.
  pump.continuousShown = false;
  for (int i = 0; i < 60; ++i) pump.OnPacket(beat);
  EXPECT_EQ(view.previewRequests, 2);
  EXPECT_EQ(pump.PreviewCountdown(), 0u) << "held at 0 while hidden";
}

TEST_F(NTrodePumpTest, AnIdleWindowIsRepaintedAfterItsCountdownAndEvery100BeatsAfter) {
  // The idle repaint does not depend on the continuous view; hiding it keeps preview requests out
  // of this test.
  pump.continuousShown = false;
  Feed(NTrodeInstrument::Spike(6, 1, 1, 1, -1));
  for (uint32_t i = 0; i < NTrodePump::kIdleCount - 1; ++i) pump.OnPacket(Config(0));
  EXPECT_TRUE(view.idle.empty());
  pump.OnPacket(Config(0));
  // Channel 6 is the fourth site, window 3. The other windows received no spike, so their
  // countdowns never started and they are not repainted.
  EXPECT_EQ(view.idle, std::vector<int>{3});
  for (uint32_t i = 0; i < NTrodePump::kIdleRestart; ++i) pump.OnPacket(Config(0));
  EXPECT_EQ(view.idle, (std::vector<int>{3, 3}));
}

TEST_F(NTrodePumpTest, PreviewsOfTheFirstChannelWithTheMarkOnWholeSeconds) {
  qzPKT_PREVIEW preview{};
  // Channel 2 is the first site, and the 0x8000 bit marks the packet as configuration rather than
  // a spike.
  preview.header.chid = 0x8000 | 2;
  preview.header.type = 2;
  preview.header.dlen = (sizeof preview - 16) / 4;
  // At 30000 ticks a second, 60000 is exactly two seconds and gets the mark; 60001 is one tick
  // past and does not.
  preview.header.time = 60000;
  pump.OnPacket(preview.header);
  preview.header.time = 60001;
  pump.OnPacket(preview.header);
  preview.header.chid = 0x8000 | 3;  // not the first channel
  pump.OnPacket(preview.header);
  EXPECT_EQ(view.previews, (std::vector<bool>{true, false}));
  // The same packet of channel 3 that was just ignored is now accepted, so the choice rests on the
  // channel set here and not on the first site.
  pump.SetFirstChannel(3);
  pump.OnPacket(preview.header);
  EXPECT_EQ(view.previews.size(), 3u);
}

TEST_F(NTrodePumpTest, ReportsReachTheirSitesWindowAndMembershipChangesReevaluate) {
  // Index 4 is channel 5, the third site, hence window 2 in the expected reports.
  qzPKT_CHANINFO report = world.cfg()->chaninfo[4];
  report.header = Config(0x4A, (sizeof report - 16) / 4);
  report.chan = 5;
  pump.OnPacket(report.header);
  EXPECT_EQ(view.reports, (std::vector<std::pair<int, int>>{{2, 0x4A}}));
  EXPECT_EQ(view.reevaluations, 0);
  // Type 0x4D can change the membership, so it reaches the window like 0x4A and also schedules a
  // re-evaluation.
  report.header.type = 0x4D;
  pump.OnPacket(report.header);
  EXPECT_EQ(view.reevaluations, 1);
  // Four words are far less than a channel record, so its contents must not be used. The type
  // alone still schedules the re-evaluation, which reads the stored records.
  report.header.dlen = 4;  // cut short: reaches no window
  pump.OnPacket(report.header);
  EXPECT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reevaluations, 2);
  EXPECT_TRUE(pump.OnPacket(Config(0x11)));
  EXPECT_EQ(view.rangeReapplies, 1);
  EXPECT_FALSE(pump.OnPacket(Config(0x27))) << "an n-trode report ends the batch";
  EXPECT_EQ(view.reevaluations, 3);
}

TEST_F(NTrodePumpTest, WithoutAnNTrodeOnlyNTrodeReportsCount) {
  pump.Show(NTrodeMembers{}, SiteCaches{});
  Feed(NTrodeInstrument::Spike(2, 1, 1, 1, -1));
  pump.OnPacket(Config(0));
  // With no n-trode shown the batch goes on, unlike above, but the re-evaluation is still
  // scheduled so that a newly made n-trode can appear.
  EXPECT_TRUE(pump.OnPacket(Config(0x27)));
  EXPECT_TRUE(view.drawn.empty());
  EXPECT_EQ(view.previewRequests, 0);
  EXPECT_EQ(view.reevaluations, 1);
}

TEST(NTrodeReevaluation, SwitchesOnlyWhenTheNTrodeOrItsChannelsChanged) {
  NTrodeMembers shown;
  shown.number = 4;
  shown.siteCount = 2;
  shown.channels = {3, 7, 0, 0};
  // A changed label alone needs no switch; a different number does, even when the channels are the
  // same, and so does one changed channel or an added site.
  NTrodeMembers now = shown;
  now.label = "renamed";
  EXPECT_FALSE(NeedsSwitch(4, shown, now));
  EXPECT_TRUE(NeedsSwitch(5, shown, now));
  now.channels = {3, 8, 0, 0};
  EXPECT_TRUE(NeedsSwitch(4, shown, now));
  now = shown;
  now.siteCount = 3;
  now.channels[2] = 9;
  EXPECT_TRUE(NeedsSwitch(4, shown, now));
}

TEST(NTrodeSecondInstrument, SpikesAreFoundByTheirSystemWideChannel) {
  NTrodeInstrument world(4);
  // A second instrument whose channel 2 is system channel 6, in n-trode 1.
  qzCFGBUFF* cfg = world.cfg();
  cfg->procinfo[1] = cfg->procinfo[0];
  cfg->procinfo[1].proc = 2;
  cfg->procinfo[1].chancount = 4;
  // Fills entries 5 to 8 of the system with local channels 1 to 4. The header's instrument counts
  // from 0 and proc from 1, so the second instrument is 1 in one and 2 in the other.
  for (uint32_t local = 1; local <= 4; ++local) {
    qzPKT_CHANINFO& rec = cfg->chaninfo[4 + local - 1];
    rec = cfg->chaninfo[0];
    rec.header.instrument = 1;
    rec.proc = 2;
    rec.chan = local;
  }
  // Its n-trode 1 is system n-trode 3 (after the first instrument's 4 / 2).
  world.AddNTrode(3, "mixed", {6, 7});
  // AddNTrode wrote the system number 3 as the group, but a channel's record carries the n-trode
  // number within its own instrument, which is 1 here.
  cfg->chaninfo[5].spkgroup = cfg->chaninfo[6].spkgroup = 1;
  ASSERT_EQ(qzGetSystemChan(2, 2), 6u);
  RecordingView view;
  NTrodePump pump(view, 0);
  pump.Positions().Recompute(0);
  pump.Show(ReadNTrode(3, 0), SiteCaches{});
  ASSERT_EQ(pump.Shown().siteCount, 2);
  qzPKT_SPIKE spike = NTrodeInstrument::Spike(2, 1, 1, 1, -1);
  // Spike fills in instrument 0, where channel 2 would be system channel 2, which is no site of
  // this n-trode.
  spike.header.instrument = 1;
  pump.OnPacket(spike.header);
  EXPECT_EQ(view.drawn, (std::vector<std::pair<int, int>>{{0, 1}})) << "instrument 2's channel 2 is site 1";
}

}  // namespace
}  // namespace ntrode
