// The line model: clock, bins, comments, selection packets, building and line editing.
#include "Raster/core/RasterModel.h"
#include "Raster/core/tests/RasterTestKit.h"

#include <gtest/gtest.h>

namespace raster::testing {
namespace {

// At rate 25 one beat reaches column 1 and 75 more reach column 4; another 24 must not close a
// further column. The 500 columns keep the sweep from wrapping meanwhile.
TEST(RasterClock, ReferenceHeartbeatsCloseAColumnEveryRateBeats) {
  for (int rate : {1, 2, 25}) {
    RasterFixture f(500);
    f.M().SetRate(rate);
    f.Beats(1);  // the first beat closes column 0 (the countdown starts at 1)
    ASSERT_EQ(f.M().Column(), 1);
    f.Beats(rate * 3);
    EXPECT_EQ(f.M().Column(), 4) << "rate " << rate;
    f.Beats(rate - 1);
    EXPECT_EQ(f.M().Column(), 4) << "rate " << rate;
  }
}

// The second instrument also runs, but only the reference instrument's heartbeats move the column.
// With none running there is no reference, yet a spike is still collected in column 0.
TEST(RasterClock, OtherInstrumentsAndNoRunningInstrumentNeverAdvance) {
  RasterFixture f;
  f.channels.states = {kInstrumentRunning, kInstrumentRunning, 0};
  f.Restart();
  // Packets count instruments from 0, so 1 is the second instrument, which FakeChannels numbers 2.
  f.Beats(50, 1);
  EXPECT_EQ(f.M().Column(), 0);
  f.channels.states = {0, 0, 0};
  f.Restart();
  EXPECT_EQ(f.M().ReferenceInstrument(), -1);
  f.Beats(50, 0);
  f.Feed(Spike(1, 2));
  EXPECT_EQ(f.M().Column(), 0);
  EXPECT_EQ(f.M().BinAt(1, 0).flags, 1u << 2);
}

// In a row of four columns, three beats reach column 3 and the fourth wraps to 0, leaving the old
// bin in place. When scrolling, the column stays at 3 instead and the bins shift under it.
TEST(RasterClock, SweepWrapsAndScrollingShiftsRows) {
  RasterFixture f(4);
  f.M().SetRate(1);
  f.Beats(3);
  f.Feed(Spike(1, 1));
  f.Beats(1);
  EXPECT_EQ(f.M().Column(), 0);
  EXPECT_EQ(f.host.advances.back().second, Advance::Wrapped);
  EXPECT_EQ(f.M().BinAt(1, 3).flags, 2u);
  f.M().Scroll(true);
  f.Beats(3);
  ASSERT_EQ(f.M().Column(), 3);
  f.Feed(Spike(1, 3));
  f.Beats(1);
  EXPECT_EQ(f.M().Column(), 3);
  EXPECT_EQ(f.host.advances.back().second, Advance::Scrolled);
  EXPECT_EQ(f.M().BinAt(1, 2).flags, 8u);  // moved one to the left
  EXPECT_EQ(f.M().BinAt(1, 3).flags, 0u);
  EXPECT_EQ(f.M().RowLength(), 4);
}

// Pausing stops the columns, not the data: twenty beats change nothing, while the spike still
// lands in column 0.
TEST(RasterClock, PausedKeepsCollectingInTheCurrentColumn) {
  RasterFixture f;
  f.M().Pause(true);
  f.Beats(20);
  f.Feed(Spike(2, 0));
  EXPECT_EQ(f.M().Column(), 0);
  EXPECT_EQ(f.M().BinAt(2, 0).flags, 1u);
  EXPECT_TRUE(f.M().Pause(false).pause);  // clicking Pause while paused stays paused
  EXPECT_TRUE(f.M().Paused());
}

// The level waits for the hundredth beat. Reporting it uses it up, so the next step, with no new
// level noted, reports 0 and adds no log line.
TEST(RasterClock, CriticalLevelIsReportedAndLoggedOnceAtTheStatusStep) {
  RasterFixture f;
  f.M().NoteRingLevel(3);
  f.Beats(99);
  EXPECT_TRUE(f.host.statusLevels.empty());
  f.Beats(1);
  ASSERT_EQ(f.host.statusLevels, std::vector<unsigned>{3});
  EXPECT_EQ(f.host.logLines, 1);
  f.Beats(100);
  EXPECT_EQ(f.host.statusLevels.back(), 0u);
  EXPECT_EQ(f.host.logLines, 1);
}

TEST(RasterBins, SpikeUnitsSetTheirBitOnly) {
  RasterFixture f;
  // Only units 0 to 5 have a bit; 6 and 255 must leave the flags alone.
  for (uint16_t unit : {0, 3, 5, 6, 255}) f.Feed(Spike(1, unit));
  EXPECT_EQ(f.M().BinAt(1, 0).flags, (1u << 0) | (1u << 3) | (1u << 5));
  // These two packets have no expectation of their own: the test only needs them to be passed
  // over.
  f.Feed(Spike(9, 1));   // the comment pseudo-channel carries no spikes
  f.Feed(Spike(600, 1));  // beyond the system
}

// The first event leaves min at 0, so its 0x0004 never appears. The second contributes its low 16
// bits, 0x0002 out of 0x10002, and the packet without a payload leaves that value as it was.
TEST(RasterBins, FirstDigitalEventSetsOnlyTheFlag) {
  RasterFixture f;
  f.Feed(Packet(6, 0, 3).Put<uint32_t>(20, 0x0004));
  EXPECT_EQ(f.M().BinAt(6, 0).flags, 1u);
  EXPECT_EQ(f.M().BinAt(6, 0).min, 0);
  f.Feed(Packet(6, 0, 3).Put<uint32_t>(20, 0x10002));
  f.Feed(Packet(6, 0, 0));  // no changed-bits word: flag only
  EXPECT_EQ(f.M().BinAt(6, 0).min, 0x0002);
}

TEST(RasterBins, GroupSamplesFormMinMaxAndShortPacketsAreSkipped) {
  RasterFixture f;
  Packet group(0, 5, 3);  // room for positions 0..5
  // A sample lies at byte 16 + 2 * position, after the 16-byte header: 16, 18 and 24 are positions
  // 0, 1 and 4, which the group list assigns to channels 1, 2 and 5.
  group.Put<int16_t>(16, -40).Put<int16_t>(18, 70).Put<int16_t>(24, 9);
  f.Feed(group);
  f.Feed(Packet(0, 5, 1).Put<int16_t>(16, 100));  // positions 2.. lie past its end
  EXPECT_EQ(f.M().BinAt(1, 0).min, -40);
  EXPECT_EQ(f.M().BinAt(1, 0).max, 100);
  EXPECT_EQ(f.M().BinAt(2, 0).max, 70);
  EXPECT_EQ(f.M().BinAt(5, 0).max, 9);
  f.Beats(1);
  // The closed column keeps its samples' extremes; a new bin starts at the channel's
  // newest sample.
  EXPECT_EQ(f.M().BinAt(1, 0).min, -40);
  EXPECT_EQ(f.M().BinAt(1, 0).max, 100);
  EXPECT_EQ(f.M().BinAt(1, 1).min, 100);
  EXPECT_EQ(f.M().BinAt(1, 1).max, 100);
  f.Feed(Packet(0, 7, 3).Put<int16_t>(16, 5000));  // group 7 is not drawn
  f.Feed(Packet(0, 5, 3, 3).Put<int16_t>(16, 5000));  // no such instrument
  EXPECT_EQ(f.M().BinAt(1, 1).max, 100);
}

// Channel 1 is in a continuous group and in raw group 6, and both streams arrive in every round.
// Only the stream being shown may reach the bins, so the large values of the other one would give
// a mix-up away.
TEST(RasterBins, GroupSamplesComeFromTheStreamTheChannelShows) {
  RasterFixture f;
  f.channels.channels[1].raw = true;
  f.channels.groupLists[{1, 6}] = {1};
  f.Restart();
  auto feedBoth = [&](int16_t continuous, int16_t raw) {
    f.Feed(Packet(0, 5, 3).Put<int16_t>(16, continuous));
    f.Feed(Packet(0, 6, 1).Put<int16_t>(16, raw));
  };
  feedBoth(10, 500);  // the continuous stream is shown
  EXPECT_EQ(f.M().BinAt(1, 0).max, 10);
  f.M().SelectAll();
  f.M().ToggleRaw(TriState::On);  // now the raw one
  f.Beats(1);
  feedBoth(20, -300);
  EXPECT_EQ(f.M().BinAt(1, 1).min, -300);
  // The 10 is the last continuous sample from before the switch; the 20 arrived on a stream no
  // longer shown.
  EXPECT_EQ(f.M().BinAt(1, 1).max, 10);  // the new bin starts at the newest sample read
  f.M().UpdateDisplay();                 // the lines anew: continuous again
  feedBoth(30, 700);
  EXPECT_EQ(f.M().BinAt(1, f.M().Column()).max, 30);
  EXPECT_EQ(f.M().BinAt(2, f.M().Column()).max, 0);
}

// Group lists whose members run in and out of channel order, each packet's samples
// checked against the extremes and newest sample worked out one sample at a time.
TEST(RasterBins, GroupSamplesOfEveryListLayoutFormTheirChannelsBins) {
  constexpr uint32_t kCount = 40;
  // The first list is in channel order, the second is made of broken runs, and the third names
  // channel 2 twice and then runs backwards.
  const std::vector<std::vector<uint16_t>> layouts{
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
      {3, 4, 5, 1, 2, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 7, 30, 31},
      {2, 2, 3, 40, 39, 38, 37, 36, 35, 34, 33, 32},
  };
  for (const std::vector<uint16_t>& layout : layouts) {
    RasterFixture f;
    f.channels = FakeChannels(kCount);
    // Copying channel 1 makes every channel an analog input, so each number in the lists has a bin
    // to fill.
    for (uint32_t c = 2; c <= kCount; ++c) f.channels.channels[c] = f.channels.channels[1];
    f.channels.groupLists[{1, 5}] = layout;
    f.Restart();
    // All three start at 0 because an untouched first bin holds 0, which is also what channels
    // outside the list must show.
    std::vector<int16_t> low(kCount + 1, 0), high(kCount + 1, 0), newest(kCount + 1, 0);
    // The last packet is cut in the middle of the list.
    for (uint16_t words : {uint16_t(16), uint16_t(16), uint16_t(16), uint16_t(5)}) {
      Packet group(0, 5, words);
      // A payload word holds two samples, so 16 words cover even the longest list, while 5 words
      // stop after position 9.
      for (size_t k = 0; k < layout.size() && 2 * k + 2 <= 4u * words; ++k) {
        // Samples alternate between the two ends of the 16-bit range, to catch wrong signs in the
        // comparison: with 16 words, position 0 is 32767 and position 1 is -31752.
        const int16_t s = int16_t(k % 3 == 0 ? 32767 - int(k) * words : -32768 + int(k) * 1000 + words);
        group.Put<int16_t>(16 + 2 * k, s);
        const uint16_t c = layout[k];
        low[c] = std::min(low[c], s);
        high[c] = std::max(high[c], s);
        // For a channel listed twice the later position counts as the newest sample, so channel 2
        // keeps the value of position 1.
        newest[c] = s;
      }
      f.Feed(group);
    }
    for (uint32_t c = 1; c <= kCount; ++c) {
      EXPECT_EQ(f.M().BinAt(c, 0).min, low[c]) << "channel " << c;
      EXPECT_EQ(f.M().BinAt(c, 0).max, high[c]) << "channel " << c;
    }
    f.Beats(1);
    // Closing the column must not alter its extremes, and the next bin opens with the newest
    // sample as both min and max.
    for (uint32_t c = 1; c <= kCount; ++c) {
      EXPECT_EQ(f.M().BinAt(c, 0).min, low[c]) << "channel " << c;
      EXPECT_EQ(f.M().BinAt(c, 0).max, high[c]) << "channel " << c;
      EXPECT_EQ(f.M().BinAt(c, 1).min, newest[c]) << "channel " << c;
      EXPECT_EQ(f.M().BinAt(c, 1).max, newest[c]) << "channel " << c;
    }
  }
}

// Each packet replaces the previous comment of the column, even when its own text is empty.
TEST(RasterBins, LastCommentOfAColumnWinsAndIsTerminated) {
  RasterFixture f;
  Packet first(0x8000, 0x31, 5);
  first.PutText(32, "one", 4);
  f.M().OnPacket(first.Header());
  // 36 words after the 16-byte header make 160 bytes, so the text fills bytes 32 to 159. The
  // terminator has to take the last of them, which leaves 127 of the 128 characters.
  Packet second(0x8000, 0x31, 36);
  std::string longText(128, 'x');  // no terminator within the packet
  second.PutText(32, longText.data(), 128);
  f.M().OnPacket(second.Header());
  const auto& slot = f.M().CommentAt(0);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ((*slot)[159], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*slot)[32])), std::string(127, 'x'));
  Packet shortOne(0x8000, 0x31, 0);  // header only: an empty text
  f.M().OnPacket(shortOne.Header());
  EXPECT_EQ((*f.M().CommentAt(0))[32], 0);
}

qzPKT_CHAN_SELECTION SelectionPacket(uint8_t instrument, uint32_t focus, uint16_t dlen) {
  qzPKT_CHAN_SELECTION p{};
  p.header.chid = 0x8000;
  p.header.type = 0x62;
  p.header.dlen = dlen;
  p.header.instrument = instrument;
  p.focus = focus;
  // All the masks are set whatever dlen says, so a reader that goes past the payload selects
  // channels it should not.
  for (auto& m : p.selected) m = 0xFFFF;
  return p;
}

TEST(RasterSelection, PacketsApplyOnlyToRunningInstrumentsAndTheirPayload) {
  RasterFixture f;
  // Instrument 1 is not running and 7 does not exist, so neither packet may touch a mask.
  auto other = SelectionPacket(1, 0, 503);
  f.M().OnPacket(other.header);
  auto bad = SelectionPacket(7, 0, 503);
  f.M().OnPacket(bad.header);
  for (uint32_t c = 1; c <= 9; ++c) EXPECT_EQ(f.M().Mask(c), 0) << c;
  // Two payload words are the focus and a pair of 16-bit masks. Channel 3 is set in the structure
  // but lies beyond the payload, so it stays unselected.
  auto shortened = SelectionPacket(0, 2, 2);  // the focus word and two masks
  f.M().OnPacket(shortened.header);
  EXPECT_EQ(f.M().Mask(1), 0xFFFF);
  EXPECT_EQ(f.M().Mask(2), 0xFFFF);
  EXPECT_EQ(f.M().Mask(3), 0);
  EXPECT_EQ(f.M().CurrentChannel(), 2u);
  EXPECT_EQ(f.host.selectedText, "Multiple");
}

// The 256 channels are shared by two running instruments, and selecting all sends one packet to
// each. Masks are indexed within the instrument, so channel 256 is mask 127 of the second packet.
TEST(RasterSelection, BroadcastCarriesEachInstrumentsMasksAndFocus) {
  RasterFixture f;
  f.channels = FakeChannels(256);
  f.channels.counts = {128, 128, 0};
  f.channels.states = {kInstrumentRunning, kInstrumentRunning, 0};
  f.Restart();
  f.M().Click({}, ClickModifier::None);
  // Drops what the click sent, so that the count below covers SelectAll alone.
  f.host.sent.clear();
  f.M().SelectAll();
  ASSERT_EQ(f.host.sent.size(), 2u);
  // 128 masks of two bytes round up to 64 words, and the focus adds one, giving 65.
  EXPECT_EQ(f.host.sent[0].header.dlen, ((128 * 2 + 3) >> 2) + 1);
  EXPECT_EQ(f.host.sent[1].header.instrument, 1);
  EXPECT_EQ(f.host.sent[1].selected[127], 0xFFFF);
  EXPECT_EQ(f.host.sent[1].selected[128], 0);
  EXPECT_FALSE(f.host.sentToInstrument[0]);
  f.M().BroadcastSelection(1);
  EXPECT_TRUE(f.host.sentToInstrument.back());
}

TEST(RasterSelection, ClicksWithModifiers) {
  RasterFixture f;
  // Single-line lines: 1..5 analog, 6 digital, 7 serial, 9 comment (8 has no input).
  ASSERT_EQ(f.M().Order().size(), 8u);
  f.M().Click({2}, ClickModifier::Shift);  // no current channel: nothing
  EXPECT_EQ(f.M().Mask(3), 0);
  f.M().Click({1}, ClickModifier::None);
  // Shift extends from the current line at position 1 to position 3, which selects channels 2 to
  // 4.
  f.M().Click({3}, ClickModifier::Shift);
  EXPECT_EQ(f.host.selectedText, "Multiple");
  for (uint32_t c : {2u, 3u, 4u}) EXPECT_EQ(f.M().Mask(c), 0xFFFF) << c;
  EXPECT_EQ(f.M().Mask(1), 0);
  // Ctrl toggles a single line: channel 3 is already selected, so it is taken out while 2 and 4
  // remain.
  f.M().Click({2}, ClickModifier::Ctrl);
  EXPECT_EQ(f.M().Mask(3), 0);
  f.M().Click({0}, ClickModifier::None);
  EXPECT_EQ(f.host.selectedText, "chan1");
  EXPECT_EQ(f.M().Mask(2), 0);
}

TEST(RasterLines, DefaultLinesFollowTheConfiguration) {
  RasterFixture f;
  std::vector<uint32_t> channels;
  for (int id : f.M().Order()) channels.push_back(LineChannel(id));
  // Channel 8 has no input and gets no line; 9 is the comment line, one past the eight channels.
  EXPECT_EQ(channels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 9}));
  EXPECT_TRUE(f.M().Channel(6).perBit);
  EXPECT_TRUE(f.M().Channel(1).spikesOn);
  EXPECT_EQ(f.M().Channel(9).contRange, 1023);
  // Every analog input was converted: 8191 digital at +-8191 uV is 8191 uV; the
  // module's 8191 at 5000 mV over 32767 is 1249 mV.
  EXPECT_EQ(f.M().Channel(1).contRange, 8191);
  EXPECT_EQ(f.M().Channel(5).contRange, 1249);
}

// A report repeating the known maximum of 8191 changes nothing. Doubling it to 16382 gives 5000 *
// 16382 / 32767 = 2499 mV and a single rescale.
TEST(RasterLines, ChannelReportsRescaleOnlyOnANewRawMaximum) {
  RasterFixture f;
  // Forgets any rescaling noted while the fixture started.
  f.host.rescaled.clear();
  Packet report(0x8000, 0x42, 160);
  report.Put<uint32_t>(16, 5).Put<int32_t>(320, 8191);
  f.M().OnPacket(report.Header());
  EXPECT_TRUE(f.host.rescaled.empty());
  report.Put<int32_t>(320, 16382);
  f.M().OnPacket(report.Header());
  EXPECT_EQ(f.host.rescaled, std::vector<uint32_t>{5});
  EXPECT_EQ(f.M().Channel(5).contRange, 2499);
  report.Put<uint32_t>(16, 10);  // beyond N
  f.M().OnPacket(report.Header());
  // Twenty words end at byte 96, well before the maximum at byte 320, so the packet must be
  // ignored.
  Packet cut(0x8000, 0x42, 20);
  f.M().OnPacket(cut.Header());
  EXPECT_EQ(f.host.rescaled.size(), 1u);
}

// Split mode gives channel 1 lines for unclassified spikes, its two defined units and the
// continuous signal. Channel 2 has no events, and that must survive the return to single-line
// mode.
TEST(RasterLines, ExpandShowsDefinedUnitsThenCollapseRestores) {
  RasterFixture f;
  f.channels.definedUnits = {{1, 1}, {1, 3}};
  f.channels.channels[2].spikeOptions = 0;  // no events: only its continuous line
  f.Restart();
  f.M().SetLineMode(false);
  std::vector<std::string> labels;
  for (int id : f.M().Order())
    if (LineChannel(id) <= 2) labels.push_back(f.M().Label(id));
  EXPECT_EQ(labels, (std::vector<std::string>{"chan1 Unclass", "chan1 Unit 1", "chan1 Unit 3", "chan1 Cont",
                                              "chan2 Cont"}));
  // The sixteen bit lines of the digital channel are adjacent and in order.
  EXPECT_EQ(f.M().Position(LineId(6, 16)) - f.M().Position(LineId(6, 1)), 15);
  EXPECT_EQ(f.host.lineMode, 1);
  f.M().SetLineMode(true);
  EXPECT_EQ(f.M().Order().size(), 8u);
  EXPECT_TRUE(f.M().EventsShown(LineId(1, 0)));
  EXPECT_FALSE(f.M().EventsShown(LineId(2, 0)));
}

// Size 9 is the last index of kLineHeights, so 15 is held there. At the ends of the range, -1
// leaves size 1 and -2 leaves size 9 unchanged, while 0 takes the line off the display.
TEST(RasterLines, SizesStayWithinTheDefaultAndTheTable) {
  RasterFixture f;
  f.M().Click({0}, ClickModifier::None);
  const int id = LineId(1, 0);
  f.M().SetLineSizes(-1);
  EXPECT_EQ(f.M().Size(id), 1);
  f.M().SetLineSizes(15);
  EXPECT_EQ(f.M().Size(id), 9);
  f.M().SetLineSizes(-2);
  EXPECT_EQ(f.M().Size(id), 9);
  f.M().SetLineSizes(0);
  EXPECT_FALSE(f.M().IsDisplayed(id));
  EXPECT_EQ(f.M().Order().size(), 7u);
}

// At the top, moving up does nothing; moving down swaps the line with its neighbour, which brings
// channel 2 to position 0.
TEST(RasterLines, MoveUpStopsAtTheTop) {
  RasterFixture f;
  f.M().Click({0}, ClickModifier::None);
  f.M().MoveSelectedLines(true);
  EXPECT_EQ(f.M().Order()[0], LineId(1, 0));
  f.M().MoveSelectedLines(false);
  EXPECT_EQ(f.M().Order()[1], LineId(1, 0));
  EXPECT_EQ(f.M().Position(LineId(2, 0)), 0);
}

TEST(RasterLines, SortByUnitIdsGroupsKindsWithDigitalLast) {
  RasterFixture f;
  f.channels.definedUnits = {{1, 1}, {2, 1}};
  f.Restart();
  f.M().SetLineMode(false);
  f.M().SortLines(SortKind::UnitIds);
  const auto& order = f.M().Order();
  std::vector<int> kinds;
  bool digitalSeen = false;
  for (int id : order) {
    const bool digital = f.M().Channel(LineChannel(id)).digital;
    if (digital) digitalSeen = true;
    // Once a digital line has been seen, any later line that is not digital breaks the order.
    EXPECT_FALSE(digitalSeen && !digital) << "a non-digital line after the digital ones";
    if (!digital) kinds.push_back(LineKind(id));
  }
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
  // The bits of channel 6 must keep their previous sequence, as sorting must not reorder lines it
  // treats as equal.
  EXPECT_EQ(f.M().Position(LineId(6, 2)) - f.M().Position(LineId(6, 1)), 1);  // stable
  f.M().SortLines(SortKind::Channel);
  EXPECT_EQ(order.front(), LineId(1, 1));
}

TEST(RasterLines, ChooserStyleAddAndClear) {
  RasterFixture f;
  f.M().ClearLines();
  EXPECT_TRUE(f.M().Order().empty());
  EXPECT_FALSE(f.M().AddLine(8, 0, 1));  // no input capability
  EXPECT_FALSE(f.M().AddLine(0, 0, 1));
  EXPECT_TRUE(f.M().AddLine(9, 0, 1));
  EXPECT_FALSE(f.M().AddLine(9, 0, 1));  // already shown
  // Adding all the lines skips the comment line already present, so the total is 8 and not 9.
  f.M().AddAllLines();
  EXPECT_EQ(f.M().Order().size(), 8u);
}

// The kind follows the selection: 0 for front-end channels sharing one range, 3 when their ranges
// differ, 5 when the module joins them, 2 without an analog channel and 1 for the module alone.
TEST(RasterToolbar, ContinuousScaleFollowsTheSelection) {
  RasterFixture f;
  f.M().Click({0}, ClickModifier::None);
  EXPECT_EQ(f.host.scale, (ContinuousScale{0, 8191}));
  EXPECT_EQ(f.host.toggles.events, TriState::On);
  f.channels.channels[2].contMax = 4000;
  // Channel 2 is given another range than channel 1, so that selecting both has no single value to
  // show.
  f.M().RescaleChannel(2, 4000);
  f.M().Click({1}, ClickModifier::Ctrl);
  EXPECT_EQ(f.host.scale, (ContinuousScale{3, -2}));
  f.M().Click({4}, ClickModifier::Ctrl);
  EXPECT_EQ(f.host.scale, (ContinuousScale{5, 0}));
  f.M().Click({5}, ClickModifier::None);  // the digital channel
  EXPECT_EQ(f.host.scale, (ContinuousScale{2, 0}));
  f.M().Click({4}, ClickModifier::None);
  EXPECT_EQ(f.host.scale, (ContinuousScale{1, 1249}));
}

// Channel 2 has no gain to divide by, and for channel 3 the quotient 8191 / 10000 truncates to 0,
// so neither gets a range. Channel 5 turns 1000 mV into 6553 digital.
TEST(RasterToolbar, DisplayRangeSkipsChannelsWithoutAQuotient) {
  RasterFixture f;
  f.channels.channels[2].scaling.anagain = 0;
  f.channels.channels[3].scaling.anagain = 10000;  // above anamax
  f.M().SelectAll();
  f.M().SetDisplayRange(1000);
  std::vector<int32_t> channels;
  for (auto& r : f.host.ranges) channels.push_back(r[0]);
  EXPECT_EQ(channels, (std::vector<int32_t>{1, 4, 5}));
  EXPECT_EQ(f.host.ranges[0][1], 1000);
  EXPECT_EQ(f.host.ranges[2][1], 1000 * 32767 / 5000);
}

TEST(RasterResize, ShrinkingNearTheRightEdgeDropsTheRightColumns) {
  RasterFixture f(10);
  f.M().SetRate(1);
  // Eight beats put the cursor in column 8, which no longer exists after shrinking to six, so the
  // sweep starts again at 0.
  f.Beats(8);
  f.Feed(Spike(1, 1));
  f.M().SetDataColumns(6);
  EXPECT_EQ(f.M().Column(), 0);
  EXPECT_EQ(f.M().RowLength(), 6);
  f.M().SetDataColumns(0);  // narrower than a column: one column, no division by zero
  EXPECT_EQ(f.M().RowLength(), 1);
  // With one column every beat wraps straight back to column 0.
  f.Beats(5);
  EXPECT_EQ(f.M().Column(), 0);
  f.M().SetDataColumns(8);
  EXPECT_EQ(f.M().RowLength(), 8);
}

// The two extra columns go in at the cursor, which stays at 2, so the bin filled there moves to 4.
// Its flag value 4 is the bit of unit 2.
TEST(RasterResize, GrowingInsertsAtTheCursor) {
  RasterFixture f(10);
  f.M().SetRate(1);
  f.Beats(2);
  f.Feed(Spike(1, 2));
  f.M().SetDataColumns(12);
  EXPECT_EQ(f.M().Column(), 2);
  EXPECT_EQ(f.M().RowLength(), 12);
  EXPECT_EQ(f.M().BinAt(1, 4).flags, 4u);  // the cursor's bin moved right with the new ones
}

}  // namespace
}  // namespace raster::testing
