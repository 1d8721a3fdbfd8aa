// The configuration snapshot: taken once, restored as a stream of set requests with the
// channels' current labels, every send checked.

#include "ChannelGrid/core/ConfigSnapshot.h"
#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "platform/kernel/ThreadProgress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace grid {
namespace {

struct Sent {
  uint16_t type;
  uint16_t dlen;
  uint8_t instrument;
  uint32_t chan;
  std::string label;
};

std::unique_ptr<qzCFGBUFF> Image() {
  auto image = std::make_unique<qzCFGBUFF>();
  std::memset(image.get(), 0, sizeof(qzCFGBUFF));
  for (uint32_t k : {0u, 1u, 300u}) {
    qzPKT_CHANINFO& rec = image->chaninfo[k];
    rec.header.type = 0x40;
    rec.header.instrument = k == 300 ? 1 : 0;
    rec.chan = k == 300 ? 5 : k + 1;
    rec.smpgroup = 2;
    std::snprintf(rec.label, sizeof rec.label, "old%u", k);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    image->adaptinfo[i].header.type = 0x25;
    image->adaptinfo[i].header.instrument = uint8_t(i);
  }
  return image;
}

TEST(ConfigSnapshot, RestoreSendsPresentRecordsWithCurrentLabelsThenRunningAdaptiveFilters) {
  auto image = Image();
  ConfigSnapshot snapshot;
  EXPECT_FALSE(snapshot.Restore([](qzPKT_HEADER&) { return 0; }, {}, {}));  // no copy
  ASSERT_TRUE(snapshot.Take(*image));
  image->chaninfo[0].smpgroup = 5;  // the test changes the live image
  auto later = Image();
  later->chaninfo[0].chan = 99;
  ASSERT_TRUE(snapshot.Take(*later));  // a second Take keeps the first copy

  std::vector<Sent> sent;
  const auto send = [&](qzPKT_HEADER& h) {
    Sent s{h.type, h.dlen, h.instrument, 0, ""};
    if (h.type == qzTYPE_CHANINFO_SET) {
      const auto& rec = reinterpret_cast<const qzPKT_CHANINFO&>(h);
      s.chan = rec.chan;
      s.label.assign(rec.label, strnlen(rec.label, 16));
      EXPECT_EQ(rec.smpgroup, 2u);
    }
    sent.push_back(s);
    return 0;
  };
  const auto label = [](uint32_t instrument, uint32_t chan, char text[16]) {
    if (chan == 2) return false;  // no current label: the stored one stays
    std::memset(text, 0, 16);
    std::snprintf(text, 16, "now%u.%u", instrument, chan);
    return true;
  };
  const auto running = [](uint32_t instrument) { return instrument != 2; };
  ASSERT_TRUE(snapshot.Restore(send, label, running));
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].type, 0xC0);
  EXPECT_EQ(sent[0].dlen, 166);
  EXPECT_EQ(sent[0].chan, 1u);
  EXPECT_EQ(sent[0].label, "now1.1");
  EXPECT_EQ(sent[1].label, "old1");
  EXPECT_EQ(sent[2].instrument, 1);
  EXPECT_EQ(sent[2].label, "now2.5");
  EXPECT_EQ(sent[3].type, 0xA5);
  EXPECT_EQ(sent[3].instrument, 0);
  EXPECT_EQ(sent[4].type, 0xA5);
  EXPECT_EQ(sent[4].instrument, 2);
}

// Each request the ring takes is a step forward of the thread that restores (a close that
// sends back to a slow main program is busy, not held); a refused attempt is none.
TEST(ConfigSnapshot, AFullRingIsRetriedAndAPacketThatNeverGoesFailsTheRestore) {
  auto image = Image();
  ConfigSnapshot snapshot;
  snapshot.Take(*image);
  const auto label = [](uint32_t, uint32_t, char*) { return false; };
  const auto none = [](uint32_t) { return false; };
  int calls = 0;
  const unsigned stepsBefore = platform::ProgressOfThisThread().load();
  EXPECT_TRUE(snapshot.Restore([&](qzPKT_HEADER&) { return ++calls % 3 == 0 ? 0 : 4; }, label, none));
  EXPECT_EQ(calls, 9);
  EXPECT_EQ(platform::ProgressOfThisThread().load() - stepsBefore, 3u);
  calls = 0;
  EXPECT_FALSE(snapshot.Restore(
      [&](qzPKT_HEADER& h) { return ++calls, reinterpret_cast<qzPKT_CHANINFO&>(h).chan == 2 ? 2 : 0; }, label, none));
  EXPECT_EQ(calls, 3);  // the others are still sent
  calls = 0;
  const unsigned stepsBeforeStall = platform::ProgressOfThisThread().load();
  EXPECT_FALSE(snapshot.Restore([&](qzPKT_HEADER&) { return ++calls, 4; }, label, none));
  EXPECT_EQ(calls, ConfigSnapshot::kSendAttempts);  // a ring nobody takes from: the rest are not tried
  EXPECT_EQ(platform::ProgressOfThisThread().load(), stepsBeforeStall);
}

// On an instance: each label field goes back as the instrument holds it now, all 16
// bytes (what follows a terminator, a label that fills its field), a label renamed since
// the copy as renamed; nothing of the program's own memory goes with it.
TEST(ConfigSnapshot, OnAnInstanceEachLabelFieldGoesBackWholeAsTheInstrumentHoldsIt) {
  instlib::testing::TestInstance instance;
  impedance::testing::StoredInstruments instruments(instance);
  instruments.Add(1, 4, 0);
  const char fields[4][17] = {"chan1", "ab\0cdefghijklmn", "sixteen-chars-xx", "renamed"};
  for (uint32_t chan = 1; chan <= 3; ++chan) std::memcpy(instruments.Chan(chan).label, fields[chan - 1], 16);
  ConfigSnapshot snapshot;
  ASSERT_TRUE(snapshot.Take(0));
  std::memcpy(instruments.Chan(4).label, fields[3], 16);
  ASSERT_TRUE(snapshot.Restore(0));

  uint32_t restored = 0;
  for (const instlib::testing::Packet& packet : instance.DrainGlobal()) {
    const auto& record = reinterpret_cast<const qzPKT_CHANINFO&>(*instlib::testing::Header(packet));
    if (record.header.type != qzTYPE_CHANINFO_SET) continue;
    ASSERT_GE(record.chan, 1u);
    ASSERT_LE(record.chan, 4u);
    EXPECT_EQ(std::string(record.label, 16), std::string(fields[record.chan - 1], 16)) << record.chan;
    ++restored;
  }
  EXPECT_EQ(restored, 4u);
}

}  // namespace
}  // namespace grid
