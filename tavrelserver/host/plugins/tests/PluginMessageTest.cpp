// The 512-byte messages: where each field lies, the plug-in names a container may load,
// the object names, and the framing on a pipe, where any other size is told apart.

#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/plugins/pluginMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Checks the message layout byte by byte, the name rules, and the framing over a real pipe. The
// layout test fills records, passes them through PluginMessage::Of and compares raw offsets, so a
// moved field fails even where a round trip would still agree. The framing test uses a fixture
// that opens its pipe in SetUp and closes it in TearDown; Write sends one block of a chosen size
// and Read returns how it was classified.
uint32_t U32At(const PluginMessage& m, size_t at) {
  uint32_t v;
  memcpy(&v, m.bytes + at, 4);
  return v;
}

TEST(PluginMessages, FieldsLieWhereThePeerExpectsThem) {
  PluginSetupMsg setup{};
  setup.header.type = PLUGIN_MSG_SETUP;
  setup.sampleCount = 0x11223344;
  setup.spikeCount = 5;
  setup.commentCount = 6;
  setup.logCount = 7;
  setup.triggerCount = 8;
  setup.analogOutCount = 0xA0B0C0D0;
  const PluginMessage m = PluginMessage::Of(setup);
  EXPECT_EQ(m.Type(), PLUGIN_MSG_SETUP);
  EXPECT_EQ(U32At(m, 12), 0x11223344u);
  EXPECT_EQ(U32At(m, 16), 5u);
  EXPECT_EQ(m.bytes[20], 6);
  EXPECT_EQ(m.bytes[22], 7);
  EXPECT_EQ(m.bytes[24], 8);
  // The packed record puts this field at 26, off a 4-byte boundary; U32At copies the bytes, so
  // alignment does not matter.
  EXPECT_EQ(U32At(m, 26), 0xA0B0C0D0u);
  // The record ends at byte 30, and Of leaves the rest zero.
  for (size_t k = sizeof setup; k < PLUGIN_MESSAGE_BYTES; ++k) ASSERT_EQ(m.bytes[k], 0) << k;

  PluginControlTextMsg text{};
  text.header.type = PLUGIN_MSG_TEXT;
  text.length = sizeof text;
  text.code = PLUGIN_CODE_RINGS_READY;
  memcpy(text.text, "hi", 3);
  const PluginMessage t = PluginMessage::Of(text);
  // 141 is 8 header bytes, 4 of length, 1 of code and 128 of text.
  EXPECT_EQ(U32At(t, 8), 141u);
  EXPECT_EQ(t.bytes[12], 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(t.bytes + 13), "hi");

  PluginFeedSettings feeds{};
  feeds.feedsEnabled = 1;
  feeds.frontEndDivisor = 3;
  feeds.spikes = 1;
  const PluginMessage f = PluginMessage::Of(feeds);
  EXPECT_EQ(U32At(f, 8), 1u);
  EXPECT_EQ(f.bytes[12], 3);
  EXPECT_EQ(f.bytes[15], 1);
}

// The refused names cover an empty remainder, a prefix that is absent or in the wrong case, and
// characters outside the allowed set.
TEST(PluginMessages, OnlyPlainPluginNamesAreSafe) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"nspext_echo", true},     {"nspext_A_9", true},       {"nspext_", false},
      {"nspext_../x", false},    {"nspext_a/b", false},      {"nspext_a.so", false},
      {"nspext_a-b", false},     {"NSPEXT_a", false},        {"echo", false},
      {"nspext_a b", false},     {"", false},                {"nspext_\x01", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PluginNameIsSafe(c.name), c.safe) << c.name;
  EXPECT_FALSE(PluginNameIsSafe(nullptr));
}

TEST(PluginMessages, ObjectNamesComeFromTheLockName) {
  char name[UTIL_NAME_CHARS];
  ASSERT_EQ(PluginObjectName(name, "qzTavrelMutex", PluginRingSuffix(PLUGIN_RING_FRONT_END)), 0);
  EXPECT_STREQ(name, "qzTavrelMutex_samples_fe");
  ASSERT_EQ(PluginObjectName(name, "L", PLUGIN_UPLINK_SUFFIX), 0);
  EXPECT_STREQ(name, "L_cnt_uplink");
  // 250 letters and the 13 of the suffix make 263 characters, more than the buffer holds.
  EXPECT_EQ(PluginObjectName(name, std::string(250, 'a').c_str(), PLUGIN_DOWNLINK_SUFFIX), -1);
  const struct {
    int ring;
    const char* suffix;
    uint32_t bytes;
  } rings[] = {{PLUGIN_RING_COMMENT, "_samples_comment", 142}, {PLUGIN_RING_LOG, "_extsamples_log", 142},
               {PLUGIN_RING_TRIGGER, "_extsamples_trig", 4},    {PLUGIN_RING_ANALOG_OUT, "_extsamples_ao", 16},
               {PLUGIN_RING_FRONT_END, "_samples_fe", 1028},    {PLUGIN_RING_ANALOG_IN, "_samples_ai", 68},
               {PLUGIN_RING_DIGITAL_IN, "_samples_di", 6},      {PLUGIN_RING_SPIKES, "_spikes", 264}};
  // The expected sizes are literals, not sizeof, so an element struct that changes size fails
  // here.
  for (const auto& r : rings) {
    EXPECT_STREQ(PluginRingSuffix(r.ring), r.suffix);
    EXPECT_EQ(PluginRingElementBytes(r.ring), r.bytes);
  }
  EXPECT_EQ(PluginRingBytes(0xFFFFFFFFu, 1028), 0xFFFFFFFFull * 1028 + 20);  // no 32-bit wrap
}

class PluginFraming : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(UtilPipeInit(&pipe_, false, true, nullptr, false), 0);
    ASSERT_EQ(UtilPipeCreate(&pipe_), 0);
  }
  void TearDown() override { UtilPipeClose(&pipe_); }
  void Write(size_t bytes) {
    std::vector<uint8_t> data(bytes, 0);
    // The type follows the 32-bit time and its low byte comes first, so one byte sets it; blocks
    // too short for a header stay all zero.
    if (bytes >= 8) data[4] = PLUGIN_MSG_FEEDS;
    uint32_t count = uint32_t(bytes);
    ASSERT_EQ(UtilPipeWrite(&pipe_, data.data(), &count), 0);
  }
  int Read(uint32_t* length) {
    PluginMessage message{};
    return PluginReadMessage(&pipe_, &message, length);
  }
  UtilPipe pipe_{};
};

TEST_F(PluginFraming, WholeMessagesAreReadOneByOneAndOtherSizesAreToldApart) {
  uint32_t length = 99;
  EXPECT_EQ(Read(&length), 1);
  Write(512);
  Write(512);
  EXPECT_EQ(Read(&length), 0);
  EXPECT_EQ(length, 512u);
  EXPECT_EQ(Read(&length), 0);
  EXPECT_EQ(Read(&length), 1);
  Write(300);
  EXPECT_EQ(Read(&length), 2);
  EXPECT_EQ(length, 300u);
  EXPECT_EQ(Read(&length), 1);  // the odd bytes were dropped, nothing is misaligned after them
  Write(512);
  Write(100);
  // Both blocks are waiting, 612 bytes, and 612 % 512 gives 100; the whole message ahead of the
  // odd one is discarded with it.
  EXPECT_EQ(Read(&length), 2);
  EXPECT_EQ(length, 100u);
  Write(512);
  EXPECT_EQ(Read(&length), 0);
  close(pipe_.writeEnd);
  // The closed descriptor must not stay in pipe_, which TearDown still hands to UtilPipeClose.
  pipe_.writeEnd = -1;
  EXPECT_EQ(Read(&length), -1);  // the writer has gone
}

}  // namespace
