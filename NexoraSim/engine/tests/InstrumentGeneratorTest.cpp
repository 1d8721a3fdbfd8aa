#include "NexoraSim/engine/Instrument.h"
#include "NexoraSim/engine/tests/InstrumentTesting.h"
#include "instlib/qzConfigImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    instrument.Open();
    instrument.Random().Seed(20240601);
  }

  void Request(const void* packet) {
    instrument.HandleRequest(packet);
    Drain(instrument);
  }

  void SetRunLevel(uint32_t level) {
    auto set = MakeRequest<qzPKT_SYSINFO>(qzTYPE_SYSINFO_RUNLEVEL_SET);
    set.runlevel = level;
    Request(&set);
  }

  template <class Fill>
  void ChangeChannel(uint16_t type, uint32_t channel, Fill fill) {
    auto set = ChannelSet(instrument, type, channel);
    fill(set);
    Request(&set);
  }

  std::vector<Packet> Tick() {
    instrument.GenerateTick();
    return Drain(instrument);
  }

  // Spikes of one channel over `ticks` ticks.
  std::vector<Packet> SpikesOf(uint16_t channel, int ticks) {
    std::vector<Packet> spikes;
    for (int t = 0; t < ticks; ++t)
      for (Packet& p : Tick())
        if (p.chid() == channel) spikes.push_back(std::move(p));
    return spikes;
  }

  Instrument instrument;
};

TEST_F(Generator, RunLevels) {
  EXPECT_TRUE(Tick().empty());  // 10 after open: silent
  SetRunLevel(40);
  auto out = Tick();
  ASSERT_EQ(out.size(), 1u);  // the system record, stamped 0, and nothing else
  EXPECT_EQ(out[0].chid(), qzCHID_CONFIG);
  EXPECT_EQ(out[0].header().time, 0u);
  EXPECT_EQ(out[0].as<qzPKT_SYSINFO>().runlevel, 50u);
  out = Tick();
  EXPECT_EQ(instrument.TickCounter(), 1u);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().type(), qzTYPE_HEARTBEAT);
  EXPECT_EQ(out.back().header().time, 300u);
  EXPECT_EQ(out.back().bytes.size(), 20u);

  SetRunLevel(20);
  out = Tick();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].as<qzPKT_SYSINFO>().runlevel, 30u);
  EXPECT_TRUE(Tick().empty());

  // Asking for 50 directly starts data without a reset of the clock.
  SetRunLevel(50);
  Tick();
  out = Tick();
  EXPECT_EQ(instrument.TickCounter(), 3u);
  EXPECT_EQ(out.back().header().time, 900u);
}

// A thousand ticks of a running instrument with two sampled groups, a preview request
// and timed sorting: every packet checked against what the configuration asks for.
TEST_F(Generator, ThousandTicks) {
  for (uint32_t channel = 1; channel <= 3; ++channel)
    ChangeChannel(qzTYPE_CHANINFO_SAMPLING_SET, channel, [](auto& s) { s.smpgroup = 2; });
  for (uint32_t channel = 4; channel <= 8; ++channel)
    ChangeChannel(qzTYPE_CHANINFO_SAMPLING_SET, channel, [](auto& s) { s.smpgroup = 5; });
  Request(&static_cast<const qzPKT_HEADER&>(HeaderRequest(qzCHID_CONFIG | 5, qzTYPE_PREVIEW_REQUEST)));
  Request(&static_cast<const qzPKT_HEADER&>(HeaderRequest(qzCHID_CONFIG, qzTYPE_SS_RESET_SET)));
  SetRunLevel(50);

  const qzPKT_CHANINFO channelOne = instrument.Image().chaninfo[0];
  std::map<uint32_t, uint32_t> units;
  uint32_t spikes = 0, previews = 0, statuses = 0;
  int16_t previewedLow = 0;
  float lastElapsed = 0.0f;
  for (uint64_t tick = 1; tick <= 1000; ++tick) {
    const auto out = Tick();
    const uint64_t now = tick * 300;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().type(), qzTYPE_HEARTBEAT);
    EXPECT_EQ(out.back().header().time, now);
    std::map<uint16_t, uint32_t> groupPackets;
    for (const Packet& p : out) {
      ASSERT_EQ(p.bytes.size(), qzPacketBytes(p.header()));
      if (p.chid() == 0) {
        const uint32_t period = p.type() == 2 ? 30 : 1;
        const uint32_t count = p.type() == 2 ? 3 : 5;
        ASSERT_TRUE(p.type() == 2 || p.type() == 5) << p.type();
        EXPECT_EQ(p.header().dlen, (count + 1) / 2);
        EXPECT_EQ(p.header().time, now + groupPackets[p.type()]++ * period);
        const auto group = p.as<qzPKT_GROUP>();
        for (uint32_t k = 0; k < count; ++k) EXPECT_EQ(group.data[k], instrument.ContinuousValue(k));
        if (count % 2) { EXPECT_EQ(group.data[count], 0); }
      } else if (p.chid() <= 512) {
        ++spikes;
        ASSERT_EQ(p.bytes.size(), 16u + 4u * 28u);  // 48 samples
        const auto spike = p.as<qzPKT_SPIKE>();
        EXPECT_GE(spike.header.time, now - 300);
        EXPECT_LE(spike.header.time, now - 300 + 3 * 32767 / 512);
        // The threshold crossing sits at waveform sample 12.
        EXPECT_LT(spike.wave[12], channelOne.spkthrlevel);
        // Every channel sorts by the default hoops; the unit decides the features.
        const uint32_t unit = qzHoopUnit(channelOne.spkhoops, spike.wave, 48);
        EXPECT_EQ(p.type(), unit);
        ++units[unit];
        if (unit == 0) {
          EXPECT_EQ(spike.fPattern[0], 0.0f);
        } else {
          const float x0[] = {300, 600, 900}, y0[] = {30, 120, 90};
          EXPECT_GE(spike.fPattern[0], x0[unit - 1]);
          EXPECT_LT(spike.fPattern[0], x0[unit - 1] + 256);
          EXPECT_GE(spike.fPattern[1], y0[unit - 1]);
          EXPECT_LT(spike.fPattern[1], y0[unit - 1] + 256);
        }
        if (p.chid() == 5) previewedLow = std::min(previewedLow, *std::min_element(spike.wave, spike.wave + 48));
      } else if (p.chid() == (qzCHID_CONFIG | 5)) {
        ++previews;
        EXPECT_EQ(tick % 2, 0u);
        ASSERT_EQ(p.bytes.size(), 56u);
        const auto preview = p.as<qzPKT_PREVIEW>();
        EXPECT_EQ(preview.header.type, qzTYPE_PREVIEW_REPORT);
        EXPECT_EQ(preview.energy, 100u);
        EXPECT_LE(preview.rawMin, preview.spikeMin);
        EXPECT_GE(preview.rawMax, preview.spikeMax);
        EXPECT_LE(preview.contMin, preview.contMax);
        EXPECT_LE(preview.spikeMin, previewedLow);  // extremes cover the whole period
        previewedLow = 0;
      } else if (p.type() == qzTYPE_SS_STATUS_REPORT) {
        ++statuses;
        EXPECT_EQ(tick % 10, 0u);
        const auto status = p.as<qzPKT_SS_STATUS>();
        EXPECT_EQ(status.cntlNumUnits.mode, 2u);
        EXPECT_GT(status.cntlNumUnits.elapsedMinutes, lastElapsed);
        lastElapsed = status.cntlNumUnits.elapsedMinutes;
      } else {
        ASSERT_EQ(p.type(), qzTYPE_HEARTBEAT) << "unexpected packet, chid " << p.chid();
      }
    }
    EXPECT_EQ(groupPackets[2], 10u);
    EXPECT_EQ(groupPackets[5], 300u);
    // The spike rate sweeps: its centre is 3 at the ends of a 1,000-tick period, 28 mid-way.
    if (tick == 100) { EXPECT_EQ(instrument.RateLimit(8), 10000); }
    if (tick == 500) {
      EXPECT_EQ(instrument.RateLimit(8), 500);
      EXPECT_EQ(instrument.RateLimit(28), 10000);
    }
    if (tick == 999 || tick == 1000) {
      EXPECT_EQ(instrument.RateLimit(3), 10000);
      EXPECT_EQ(instrument.RateLimit(8), 500);
    }
  }
  EXPECT_EQ(previews, 50u);
  EXPECT_EQ(statuses, 100u);
  EXPECT_NEAR(lastElapsed, 100.0f / 600.0f, 1e-4);
  // Over ten seconds every default unit shows up.
  EXPECT_GT(spikes, 10000u);
  for (uint32_t unit : {1u, 2u, 3u}) EXPECT_GT(units[unit], 1000u) << unit;
  EXPECT_EQ(units.count(4) + units.count(5) + units.count(255), 0u);
}

TEST_F(Generator, ChannelSettingsDecideWhetherSpikesAppear) {
  struct Case {
    const char* what;
    uint16_t type;
    void (*fill)(qzPKT_CHANINFO&);
    uint32_t atLeast, atMost;
  };
  const Case cases[] = {
      {"defaults", 0, nullptr, 20, 400},
      {"noise crosses a zero threshold", qzTYPE_CHANINFO_THRESHOLD_SET, [](auto& s) { s.spkthrlevel = 0; }, 380, 400},
      {"threshold out of reach", qzTYPE_CHANINFO_THRESHOLD_SET, [](auto& s) { s.spkthrlevel = -30000; }, 0, 0},
      {"extraction off", qzTYPE_CHANINFO_SPIKE_SET, [](auto& s) { s.spkopts = 0x10100; }, 0, 0},
      {"amplitude rejection", qzTYPE_CHANINFO_AMPLREJ_SET,
       [](auto& s) { s.spkopts |= 0x10; s.amplrejpos = 1; s.amplrejneg = -1; }, 0, 0},
      {"amplitude rejection with wide limits", qzTYPE_CHANINFO_AMPLREJ_SET,
       [](auto& s) { s.spkopts |= 0x10; s.amplrejpos = 32000; s.amplrejneg = -32000; }, 20, 400},
      {"no input scaling", qzTYPE_CHANINFO_SCALING_SET, [](auto& s) { s.scalin.anamax = 0; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    instrument.Open();
    if (c.fill) ChangeChannel(c.type, 1, c.fill);
    SetRunLevel(50);
    const uint32_t count = static_cast<uint32_t>(SpikesOf(1, 400).size());
    EXPECT_GE(count, c.atLeast);
    EXPECT_LE(count, c.atMost);
  }
}

TEST_F(Generator, NoiseBoundaryAndUnitEllipsoidsOverruleHoops) {
  // Each step restarts the run, so channel 1 sees the same busy part of the rate sweep.
  auto sortedTypes = [&](uint32_t ticks) {
    SetRunLevel(40);
    Tick();
    std::map<uint16_t, uint32_t> types;
    for (const Packet& p : SpikesOf(1, static_cast<int>(ticks))) ++types[p.type()];
    return types;
  };
  // An ellipsoid that holds every feature point of the default units.
  qzMANUALUNITMAPPING everything{};
  everything.center[0] = 1000;
  everything.axes[0][0] = everything.axes[1][1] = everything.axes[2][2] = 2000;
  everything.valid = 1;

  ChangeChannel(qzTYPE_CHANINFO_UNITMAPPING_SET, 1, [&](auto& s) { s.unitmapping[4] = everything; s.unitmapping[4].nOverride = 4; });
  auto types = sortedTypes(300);
  EXPECT_GT(types[5], 10u);
  EXPECT_EQ(types.size(), types.count(0) + 1);  // every sorted spike is unit 5

  // The lowest valid entry that holds the point wins.
  ChangeChannel(qzTYPE_CHANINFO_UNITMAPPING_SET, 1, [&](auto& s) { s.unitmapping[1] = everything; s.unitmapping[1].nOverride = 1; });
  types = sortedTypes(300);
  EXPECT_GT(types[2], 10u);
  EXPECT_EQ(types.size(), types.count(0) + 1);

  // Inside the noise boundary a spike is noise, and the preview shows bit 31. (The
  // boundary's elements are a quadratic form: small ones reach far.)
  auto boundary = MakeRequest<qzPKT_SS_NOISE_BOUNDARY>(qzTYPE_SS_NOISE_BOUNDARY_SET);
  boundary.chan = 1;
  boundary.axes[0][0] = boundary.axes[1][1] = boundary.axes[2][2] = 1e-7f;
  Request(&boundary);
  Request(&static_cast<const qzPKT_HEADER&>(HeaderRequest(qzCHID_CONFIG | 1, qzTYPE_PREVIEW_REQUEST)));
  SetRunLevel(40);
  Tick();
  uint32_t mask = 0;
  uint32_t noise = 0;
  for (int t = 0; t < 300; ++t) {
    for (const Packet& p : Tick()) {
      if (p.chid() == 1 && p.type() != 0) noise += p.type() == 255;
      if (p.chid() == (qzCHID_CONFIG | 1)) mask |= p.as<qzPKT_PREVIEW>().unitMask;
      if (p.chid() == 1) { EXPECT_TRUE(p.type() == 0 || p.type() == 255); }
    }
  }
  EXPECT_GT(noise, 5u);
  EXPECT_NE(mask & 0x80000000u, 0u);
}

// The instrument's noise test reads the boundary's axis elements a_rc as a quadratic
// form on the first two features: with dx, dy the distance from the centre,
// q = (a11 dy + a10 dx) dy + (a01 dy + a00 dx) dx, and the spike is noise when q < 1.
// (An ellipsoid with those elements as semi-axes gives other answers for every one of
// these boundaries.)
TEST_F(Generator, TheNoiseTestIsTheBoundarysQuadraticForm) {
  struct Case {
    const char* what;
    float center[2];
    float a00, a01, a10, a11;
    bool someNoise, someNot;
  };
  // Unit 1's features fill the square x 300..555, y 30..285.
  const Case cases[] = {
      {"the default boundary, put on the square: a tiny region", {427.5f, 157.5f}, 50, 0, 0, 50, false, true},
      {"small elements reach the whole feature space", {0, 0}, 1e-7f, 0, 0, 1e-7f, true, false},
      {"a band across the square", {427.5f, 157.5f}, 1e-6f, 0, 0, 1.0f / 2500, true, true},
      {"a tilted band, uneven cross terms", {427.5f, 157.5f}, 1.0f / 2500, 2e-4f, -1e-4f, 1.0f / 1600, true, true},
      {"a negative form holds everything", {427.5f, 157.5f}, -1, 0, 0, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    instrument.Open();
    instrument.Random().Seed(20240602);
    auto boundary = MakeRequest<qzPKT_SS_NOISE_BOUNDARY>(qzTYPE_SS_NOISE_BOUNDARY_SET);
    boundary.chan = 1;
    boundary.center[0] = c.center[0];
    boundary.center[1] = c.center[1];
    boundary.axes[0][0] = c.a00;
    boundary.axes[0][1] = c.a01;
    boundary.axes[1][0] = c.a10;
    boundary.axes[1][1] = c.a11;
    boundary.axes[2][2] = 50;
    Request(&boundary);
    SetRunLevel(50);
    uint32_t noise = 0, sorted = 0;
    for (const Packet& p : SpikesOf(1, 400)) {
      if (p.type() == 0) continue;  // no hoop took it: no features
      const auto& spike = p.as<qzPKT_SPIKE>();
      const double dx = double(spike.fPattern[0]) - c.center[0];
      const double dy = double(spike.fPattern[1]) - c.center[1];
      const double q = (c.a11 * dy + c.a10 * dx) * dy + (c.a01 * dy + c.a00 * dx) * dx;
      ASSERT_EQ(p.type() == qzNOISE_UNIT, q < 1.0) << "x " << spike.fPattern[0] << " y " << spike.fPattern[1];
      ++(p.type() == qzNOISE_UNIT ? noise : sorted);
    }
    EXPECT_EQ(noise > 0, c.someNoise);
    EXPECT_EQ(sorted > 0, c.someNot);
  }
}

TEST_F(Generator, SameSeedSameData) {
  SetRunLevel(50);
  std::vector<Packet> first;
  for (int t = 0; t < 20; ++t) for (Packet& p : Tick()) first.push_back(std::move(p));
  instrument.Open();
  instrument.Random().Seed(20240601);
  SetRunLevel(50);
  std::vector<Packet> second;
  for (int t = 0; t < 20; ++t) for (Packet& p : Tick()) second.push_back(std::move(p));
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i].bytes, second[i].bytes) << i;
}

}  // namespace
