/*
 * Checks how channel numbers are taken from a crosstalk result and what is sent to switch those
 * channels off. The parser is tested on plain text. The sending is tested against a test instance
 * whose configuration is filled by hand: the fixture describes 64 channels,
 * DisableCrosstalkChannels runs, and the packets are then drained from the global and local queues
 * and compared.
 */
#include "NexoraSim/services/CrosstalkChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nexora {
namespace {

using Channels = std::vector<uint32_t>;
const std::string kMarker = "Crosstalk Summary\r\n  The following channels have crosstalk:";

TEST(CrosstalkList, NumbersAreReadBoundedAfterTheMarkerOnly) {
  struct Case {
    std::string text;
    Channels channels;
  };
  // In the fourth text 0 and 597 fall outside the accepted numbers, while 596 is still in. The
  // minus of -4 is skipped like other text, which leaves 4. The huge number is dropped without
  // wrapping into a channel, and reading goes on to 8. In the fifth text 34 and the 8 after the
  // comma are lost, because they belong to a word whose number was already read.
  const Case cases[] = {
      {kMarker + "\r\n3 17\t42", {3, 17, 42}},
      {"Tested 96 channels\r\n" + kMarker + " 5", {5}},  // numbers before the marker are no channels
      {"Tested 96 channels, none crosstalk", {}},
      {kMarker + " 0 596 597 -4 1000000000000000000000000 8", {596, 4, 8}},
      {kMarker + " 12abc34 ch9 7,8", {12, 9, 7}},  // a number runs to the next blank or tab
      {kMarker, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCrosstalkChannels(c.text), c.channels) << c.text;
}

class CrosstalkDisable : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
    qzPKT_PROCINFO& proc = cfg->procinfo[0];
    // The length field counts the 32-bit words after the header, hence the subtraction and the
    // division by four.
    proc.header = {0, qzCHID_CONFIG, qzTYPE_PROCINFO_REPORT, uint16_t((sizeof proc - qzPKT_HEADER_SIZE) / 4), 0, 0};
    proc.proc = 1;
    proc.chanbase = 1;
    proc.chancount = 64;
    for (uint32_t chan = 1; chan <= 64; ++chan) {
      // Channels count from 1 and the array from 0, so channel 17 is described at index 16.
      qzPKT_CHANINFO& rec = cfg->chaninfo[chan - 1];
      rec.header = {0, qzCHID_CONFIG, qzTYPE_CHANINFO_REPORT, uint16_t((sizeof rec - qzPKT_HEADER_SIZE) / 4), 0, 0};
      rec.chan = chan;
      rec.proc = 1;
      rec.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND;
      rec.ainpcaps = qzAINP_SAMPLING | qzAINP_SPIKES;
      // The filter and group start nonzero, so that the zeros expected later prove a change. The
      // extra bit 0x100 beside qzSPKOPT_EXTRACT shows whether other spike options survive.
      rec.smpfilter = 6;
      rec.smpgroup = 5;
      rec.spkopts = qzSPKOPT_EXTRACT | 0x100;
      rec.spkfilter = 2;
    }
    instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  }
  instlib::testing::TestInstance instance;
  // Points into the instance's own memory, so it is set in SetUp and never freed here.
  qzCFGBUFF* cfg = nullptr;
};

TEST_F(CrosstalkDisable, ListedChannelsAreSwitchedOffAndSelectedWithOnePacket) {
  EXPECT_EQ(DisableCrosstalkChannels(kMarker + "\r\n3 17\t42", 0), (Channels{3, 17, 42}));

  Channels sampling, spikes;
  for (const auto& packet : instance.DrainGlobal()) {
    qzPKT_CHANINFO rec{};
    // Packets are held as 32-bit words, hence the factor 4. Copying the smaller size keeps a short
    // packet from being read past its end, and the rest of the record stays zero.
    std::memcpy(&rec, packet.data(), std::min(sizeof rec, packet.size() * 4));
    if (rec.header.type == qzTYPE_CHANINFO_SAMPLING_SET) {
      EXPECT_EQ(rec.smpfilter, 0u);
      EXPECT_EQ(rec.smpgroup, 0u);
      sampling.push_back(rec.chan);
    } else if (rec.header.type == qzTYPE_CHANINFO_SPIKE_SET) {
      // Only the extract bit may go: 0x100 and the spike filter 2 stay as SetUp wrote them.
      EXPECT_EQ(rec.spkopts, 0x100u);
      EXPECT_EQ(rec.spkfilter, 2u);
      spikes.push_back(rec.chan);
    }
  }
  // Comparing whole lists also catches a channel sent twice, left out or out of order.
  EXPECT_EQ(sampling, (Channels{3, 17, 42}));
  EXPECT_EQ(spikes, (Channels{3, 17, 42}));

  const auto local = instance.DrainLocal();
  ASSERT_EQ(local.size(), 1u);
  qzPKT_CHAN_SELECTION selection{};
  std::memcpy(&selection, local[0].data(), std::min(sizeof selection, local[0].size() * 4));
  EXPECT_EQ(selection.header.type, 0xE2);
  EXPECT_EQ(selection.header.instrument, 0);
  EXPECT_EQ(selection.focus, qzNO_FOCUS);
  Channels selected;
  // The selection has one slot per channel, counted from 0, so slot 2 is channel 3. Running
  // through all slots proves that no unlisted channel is selected.
  for (uint32_t i = 0; i < qzMAX_SELECTION_CHANS; ++i)
    if (selection.selected[i]) {
      EXPECT_EQ(selection.selected[i], qzCHAN_SELECTED);
      selected.push_back(i + 1);
    }
  EXPECT_EQ(selected, (Channels{3, 17, 42}));
}

// Without a list not even an empty selection goes out, so the selection in other programs is left
// alone.
TEST_F(CrosstalkDisable, AResultWithoutAListSendsNothing) {
  EXPECT_TRUE(DisableCrosstalkChannels("No crosstalk found", 0).empty());
  EXPECT_TRUE(instance.DrainGlobal().empty());
  EXPECT_TRUE(instance.DrainLocal().empty());
}

}  // namespace
}  // namespace nexora
