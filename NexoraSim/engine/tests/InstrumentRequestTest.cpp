/*
 * Checks how the simulated instrument answers configuration requests, and what it stores for them.
 * Each test builds a packet, passes it to HandleRequest and compares the drained replies and the
 * configuration image with what the request should cause. A report's type is usually the request's
 * type with bit 7 cleared, so 0xC1 is answered by 0x41. The image keeps changes from one request
 * to the next within a test, so table-driven tests that need defaults call Open before each case,
 * while others build on the earlier steps on purpose.
 */
#include "NexoraSim/engine/Instrument.h"
#include "NexoraSim/engine/tests/InstrumentTesting.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzRecordText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// GoogleTest constructs a new fixture for each test, so no instrument state passes from one test
// to another.
class InstrumentRequest : public ::testing::Test {
 protected:
  void SetUp() override { instrument.Open(); }

  // Sends one request and empties the output afterwards, so the returned packets belong to this
  // request alone as long as nothing was left queued before. The request must begin with its
  // header, whose dlen tells how long the packet is.
  template <class R>
  std::vector<Packet> Send(const R& request) {
    instrument.HandleRequest(&request);
    return Drain(instrument);
  }

  // Both accessors return references into the live image, not copies. A reference held across Send
  // therefore shows the new values, and a test that needs the old ones has to copy them first.
  const qzCFGBUFF& image() { return instrument.Image(); }
  // Channel numbers start at 1 while the array starts at 0, so number must be at least 1.
  const qzPKT_CHANINFO& chan(uint32_t number) { return instrument.Image().chaninfo[number - 1]; }

  Instrument instrument;
};

// Run-length form of a packet sequence: (type, count) per run.
std::vector<std::pair<uint16_t, uint32_t>> Runs(const std::vector<Packet>& packets) {
  std::vector<std::pair<uint16_t, uint32_t>> runs;
  for (const Packet& p : packets) {
    // Only neighbours are merged: types 0x30, 0x30, 0x23 give (0x30, 2), (0x23, 1), and a type
    // that comes back later opens a new run. That makes a comparison of runs check the order as
    // well as the counts.
    if (!runs.empty() && runs.back().first == p.type()) ++runs.back().second;
    else runs.emplace_back(p.type(), 1);
  }
  return runs;
}

// A client reading the configuration sees the system record (0x10) last, so it can serve as the
// end of the answer. The counts in the table add up to the 1,180 packets asserted first, and a
// change to the number of records sent must be made in both places.
TEST_F(InstrumentRequest, WholeConfigurationInOrderSystemLast) {
  const auto packets = Send(HeaderRequest(qzCHID_CONFIG, qzTYPE_CONFIG_ALL_REQUEST));
  ASSERT_EQ(packets.size(), 1180u);
  const std::vector<std::pair<uint16_t, uint32_t>> expected = {
      {0x21, 1}, {0x22, 22}, {0x30, 5},  {0x23, 12}, {0x40, 540}, {0x27, 64}, {0x25, 1}, {0x26, 1},
      {0x57, 1}, {0x53, 1},  {0x52, 1},  {0x54, 528}, {0x55, 1},  {0x28, 1},  {0x10, 1}};
  EXPECT_EQ(Runs(packets), expected);
  // Every record goes out whole, as a configuration packet.
  for (const Packet& p : packets) {
    EXPECT_EQ(p.chid(), qzCHID_CONFIG);
    EXPECT_EQ(p.bytes.size(), qzPacketBytes(p.header()));
  }
  EXPECT_EQ(packets[1].as<qzPKT_BANKINFO>().bank, 1u);
  // The index skips the 1 + 22 + 5 + 12 records sent earlier and then 539 channels, which lands on
  // packet 579, the last of the 540 channel records.
  EXPECT_EQ(packets[1 + 22 + 5 + 12 + 539].as<qzPKT_CHANINFO>().chan, 540u);
  EXPECT_EQ(packets.back().bytes.size(), 40u);
}

// The spike length is stored as an even number from 2 to 128: 49 becomes 50, 0 becomes 2, and 129
// and 5000 both become 128. Each request type stores only its own setting, so the length requests
// leave the run level at 10 although they carry 0, and the run level request leaves the length at
// 48 although it carries 49.
TEST_F(InstrumentRequest, SystemRequests) {
  struct Case {
    uint16_t type;
    uint32_t length, pretrigger, runlevel;
    uint32_t storedLength, storedRunlevel;
    uint16_t report;
  };
  const Case cases[] = {
      {qzTYPE_SYSINFO_SPKLEN_SET, 49, 12, 0, 50, 10, 0x11},
      {qzTYPE_SYSINFO_SPKLEN_SET, 48, 12, 0, 48, 10, 0x11},
      {qzTYPE_SYSINFO_SPKLEN_SET, 0, 0, 0, 2, 10, 0x11},
      {qzTYPE_SYSINFO_SPKLEN_SET, 129, 0, 0, 128, 10, 0x11},
      {qzTYPE_SYSINFO_SPKLEN_SET, 5000, 0, 0, 128, 10, 0x11},
      {qzTYPE_SYSINFO_RUNLEVEL_SET, 49, 0, 40, 48, 40, 0x12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Open brings back the defaults. Without it the last case would find the length 128 stored by
    // the case before it, not 48.
    instrument.Open();
    auto set = MakeRequest<qzPKT_SYSINFO>(c.type);
    set.spikelen = c.length;
    set.spikepre = c.pretrigger;
    set.runlevel = c.runlevel;
    set.runflags = 7;
    const auto out = Send(set);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type(), c.report);
    const auto reported = out[0].as<qzPKT_SYSINFO>();
    EXPECT_EQ(reported.spikelen, c.storedLength);
    EXPECT_EQ(reported.runlevel, c.storedRunlevel);
    EXPECT_EQ(image().sysinfo.spikelen, c.storedLength);
    EXPECT_EQ(image().sysinfo.header.type, c.report);
  }
}

// Requests answered with the request itself (echo) or a stored record, with what they store.
TEST_F(InstrumentRequest, SettingsRequestsStoreAndAnswer) {
  {
    auto set = MakeRequest<qzPKT_FILTINFO>(qzTYPE_FILTINFO_SET);
    set.proc = 1;
    set.filter = 32;  // the last filter exists too
    // Sixteen letters fill the label and leave no room for a terminator. The stored copy must
    // still be a terminated string, so it keeps the first fifteen, up to O.
    std::memcpy(set.desc.label, "ABCDEFGHIJKLMNOP", 16);
    set.desc.hpfreq = 1234;
    set.desc.hptype = 258;
    set.gain = 2.5;
    set.sos1a1 = 0.25;
    const auto out = Send(set);
    ASSERT_EQ(Types(out), std::vector<uint16_t>{0x23});
    EXPECT_DOUBLE_EQ(out[0].as<qzPKT_FILTINFO>().sos1a1, 0.25);  // the echo carries the coefficients
    // Processor 1 and filter 32 are stored at indexes 0 and 31, as both numbers count from 1.
    const qzPKT_FILTINFO& stored = image().filtinfo[0][31];
    EXPECT_EQ(stored.header.chid, qzCHID_CONFIG);
    EXPECT_EQ(stored.header.type, 0x23);
    EXPECT_STREQ(stored.desc.label, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(stored.desc.hpfreq, 1234u);
    // The image keeps the filter's description but not its gain or coefficients, which stay 0 here
    // even though the echo carried them.
    EXPECT_EQ(stored.gain, 0.0);
    EXPECT_EQ(stored.sos1a1, 0.0);
    // These are the numbers just outside the range 1 to 32. Such a request gets no answer at all,
    // not even an echo.
    for (uint32_t bad : {0u, 33u}) {
      set.filter = bad;
      EXPECT_TRUE(Send(set).empty()) << bad;
    }
  }
  {
    auto set = MakeRequest<qzPKT_ADAPTFILTINFO>(qzTYPE_ADAPTFILTINFO_SET);
    set.chan = 9;
    set.mode = 2;
    set.refchan[1] = 520;
    const auto out = Send(set);
    ASSERT_EQ(Types(out), std::vector<uint16_t>{0x25});
    EXPECT_EQ(image().adaptinfo[0].mode, 2u);
    EXPECT_EQ(image().adaptinfo[0].refchan[1], 520u);
    // The request named channel 9, but the stored record keeps channel 0: the mode and the
    // reference channels are taken over, the channel number is not. The reference electrode record
    // below behaves the same way.
    EXPECT_EQ(image().adaptinfo[0].chan, 0u);
  }
  {
    auto set = MakeRequest<qzPKT_REFELECFILTINFO>(qzTYPE_REFELECFILTINFO_SET);
    set.chan = 3;
    set.mode = 1;
    set.refchan = 600;
    ASSERT_EQ(Types(Send(set)), std::vector<uint16_t>{0x26});
    EXPECT_EQ(image().refelecinfo[0].refchan, 600u);
    EXPECT_EQ(image().refelecinfo[0].chan, 0u);
  }
  {
    auto set = MakeRequest<qzPKT_LNC>(qzTYPE_LNC_SET);
    set.frequency = 50;
    ASSERT_EQ(Types(Send(set)), std::vector<uint16_t>{0x28});
    EXPECT_EQ(image().lnc[0].frequency, 50u);
    EXPECT_EQ(image().lnc[0].header.type, 0x28);
  }
  {
    auto set = MakeRequest<qzPKT_SS_NOISE_BOUNDARY>(qzTYPE_SS_NOISE_BOUNDARY_SET);
    // 596 is the highest channel with a noise boundary and is stored at index 595. The channels 0
    // and 597 tried below lie just outside the table and are dropped without an answer.
    set.chan = 596;
    set.center[0] = 7.0f;
    ASSERT_EQ(Types(Send(set)), std::vector<uint16_t>{0x54});
    EXPECT_FLOAT_EQ(image().noiseBoundary[595].center[0], 7.0f);
    EXPECT_EQ(image().noiseBoundary[595].header.type, 0x54);
    for (uint32_t bad : {0u, 597u}) {
      set.chan = bad;
      EXPECT_TRUE(Send(set).empty()) << bad;
    }
  }
  {
    auto set = MakeRequest<qzPKT_SS_DETECT>(qzTYPE_SS_DETECT_SET);
    set.threshold = 3.5f;
    ASSERT_EQ(Types(Send(set)), std::vector<uint16_t>{0x52});
    EXPECT_FLOAT_EQ(image().detect.threshold, 3.5f);
    auto artif = MakeRequest<qzPKT_SS_ARTIF_REJECT>(qzTYPE_SS_ARTIF_REJECT_SET);
    artif.refractoryCount = 12;
    ASSERT_EQ(Types(Send(artif)), std::vector<uint16_t>{0x53});
    EXPECT_EQ(image().artifReject.refractoryCount, 12u);
    auto stats = MakeRequest<qzPKT_SS_STATISTICS>(qzTYPE_SS_STATISTICS_SET);
    stats.autoalg = 3;
    ASSERT_EQ(Types(Send(stats)), std::vector<uint16_t>{0x55});
    EXPECT_EQ(image().statistics.autoalg, 3u);
    auto status = MakeRequest<qzPKT_SS_STATUS>(qzTYPE_SS_STATUS_SET);
    // Mode 1 is stored first so that the reset further down has something to change: it must put
    // the mode at 2 and the elapsed time at 0.
    status.cntlNumUnits = {1, 9.0f, 2.0f};
    ASSERT_EQ(Types(Send(status)), std::vector<uint16_t>{0x57});
    EXPECT_FLOAT_EQ(image().status.cntlNumUnits.timeOutMinutes, 9.0f);
    ASSERT_EQ(Types(Send(HeaderRequest(qzCHID_CONFIG, qzTYPE_SS_RESET_SET))), std::vector<uint16_t>{0x56});
    EXPECT_EQ(image().status.cntlNumUnits.mode, 2u);
    EXPECT_EQ(image().status.cntlNumUnits.elapsedMinutes, 0.0f);
  }
}

TEST_F(InstrumentRequest, MessagesAreEchoedUpToThePacketLimit) {
  auto comment = MakeRequest<qzPKT_COMMENT>(qzTYPE_COMMENT_SET);
  EXPECT_EQ(Types(Send(comment)), std::vector<uint16_t>{0x31});
  // All sixteen types of this range are echoed alike, 0xE0 as 0x60 up to 0xEF as 0x6F, even when
  // the packet is a bare header.
  for (uint16_t type = 0xE0; type <= 0xEF; ++type) {
    auto packet = HeaderRequest(qzCHID_CONFIG, type);
    EXPECT_EQ(Types(Send(packet)), std::vector<uint16_t>{static_cast<uint16_t>(type & 0x7F)});
  }
  auto fileConfig = MakeRequest<qzPKT_FILECFG>(qzTYPE_FILECFG_SET);
  fileConfig.options = 3;
  const auto out = Send(fileConfig);
  ASSERT_EQ(out.size(), 1u);
  // At 800 bytes this echo still fits the output, in contrast to the channel selection below.
  EXPECT_EQ(out[0].bytes.size(), 800u);
  EXPECT_EQ(out[0].as<qzPKT_FILECFG>().options, 3u);
  // A channel selection (2,028 bytes) cannot travel through the instrument's output.
  auto selection = MakeRequest<qzPKT_CHAN_SELECTION>(qzTYPE_CHAN_SELECTION);
  EXPECT_TRUE(Send(selection).empty());
}

// A comment or log entry goes into the recordings among the data, so its echo carries the
// time of the newest sample the instrument has sent: not the sender's stamp, which may lie
// ticks behind the data already sent, nor the tick's start, which lies before the samples of
// the tick that a sender may have read from the ring just before sending. Every other byte
// stays as sent, the time the comment refers to among them. Other echoes keep the sender's
// stamp. Running seven ticks, with channel 1 in no group, at 1 kS/s or at 30 kS/s.
TEST_F(InstrumentRequest, EventsForTheRecordingsCarryTheTimeOfTheNewestDataSent) {
  struct Case {
    uint32_t group;
    uint64_t newest;  // the tick starts at 2,100
  };
  // A tick covers 300 time units, so the seventh tick after the reset starts at 2,100. Group 2
  // sends one packet every 30 units, ten per tick, the last at 9 * 30 = 270 past the start. Group
  // 5 sends one every unit, the last at 299. With no group, the newest time is the tick's start
  // itself.
  for (const Case c : {Case{0, 2100}, Case{2, 2100 + 270}, Case{5, 2100 + 299}}) {
    SCOPED_TRACE("group " + std::to_string(c.group));
    // Each case runs its own instrument, so the clock and the sampling groups start from the same
    // state whatever the case before it did.
    Instrument sim;
    sim.Open();
    auto running = MakeRequest<qzPKT_SYSINFO>(qzTYPE_SYSINFO_RUNLEVEL_SET);
    running.runlevel = qzRUNLEVEL_SOFTRESET;
    sim.HandleRequest(&running);
    sim.GenerateTick();  // the reset: the clock starts at 0
    if (c.group != 0) {
      auto sampling = ChannelSet(sim, qzTYPE_CHANINFO_SAMPLING_SET, 1);
      sampling.smpgroup = c.group;
      // The group is set after the reset tick and before the seven data ticks, so every one of
      // those ticks carries the group's samples.
      sim.HandleRequest(&sampling);
    }
    for (int tick = 0; tick < 7; ++tick) sim.GenerateTick();
    ASSERT_EQ(sim.TimeStamp(), 2100u);
    uint64_t newest = 0;
    // Draining here does two jobs: it confirms which time is the newest one sent, and it empties
    // the output so that check finds nothing but its own echo.
    for (const Packet& p : Drain(sim)) newest = std::max(newest, p.header().time);
    ASSERT_EQ(newest, c.newest);
    constexpr uint64_t kQueuedAt = 600;  // five ticks ago

    // The echo as it must come: the request with the report type and `time`.
    auto check = [&](auto request, uint16_t report, uint64_t time) {
      SCOPED_TRACE(report);
      // The request is a copy, so the lambda can send it with the old stamp and then turn the same
      // copy into the expected answer by replacing the type and the time. Comparing all the bytes
      // also covers fields such as timeStarted and rgba, which must come back untouched.
      request.header.time = kQueuedAt;
      sim.HandleRequest(&request);
      const auto out = Drain(sim);
      ASSERT_EQ(out.size(), 1u);
      request.header.type = report;
      request.header.time = time;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&request);
      EXPECT_EQ(out[0].bytes, std::vector<uint8_t>(bytes, bytes + qzPacketBytes(request.header)));
    };
    auto comment = MakeRequest<qzPKT_COMMENT>(qzTYPE_COMMENT_SET);
    comment.charset = 1;
    comment.timeStarted = 450;
    comment.rgba = 0xFF00FF00;
    qzSetFieldText(comment.comment, "typed a while ago");
    check(comment, qzTYPE_COMMENT_REPORT, c.newest);
    auto log = MakeRequest<qzPKT_LOG>(qzTYPE_LOG_SET);
    log.mode = qzLOG_MODE_CONSOLE;
    qzSetFieldText(log.name, "Script");
    qzSetFieldText(log.desc, "queued behind others");
    check(log, qzTYPE_LOG_REPORT, c.newest);
    auto fileConfig = MakeRequest<qzPKT_FILECFG>(qzTYPE_FILECFG_SET);
    fileConfig.options = 3;
    // A file configuration is not a comment or log entry, so its echo keeps the sender's 600 in
    // all three cases.
    check(fileConfig, qzTYPE_FILECFG_REPORT, kQueuedAt);
  }
}

TEST_F(InstrumentRequest, OtherRequestsAreDroppedWithoutChange) {
  // A full copy of the image is taken before the first request. The byte comparison at the end
  // then catches a change to any record, not only to the one a request names.
  const auto before = std::make_unique<qzCFGBUFF>(image());
  for (uint16_t type : {0x90, 0xA4, 0xA7, 0xA9, 0xB2, 0xB3, 0xD0, 0xD1, 0xD8, 0xD9, 0xDB, 0xDC, 0xDD, 0xDE,
                        0xDF, 0xF1, 0x40, 0x10, 0x00}) {
    auto packet = MakeRequest<qzPKT_CHANINFO>(type);  // 680 bytes, whatever the type
    packet.chan = 1;
    EXPECT_TRUE(Send(packet).empty()) << std::hex << type;
  }
  // Data channel ids are not requests at all.
  auto data = MakeRequest<qzPKT_SYSINFO>(qzTYPE_SYSINFO_RUNLEVEL_SET);
  // Apart from its channel id this is a valid request for run level 50, so the id alone must cause
  // it to be dropped.
  data.header.chid = 5;
  data.runlevel = 50;
  EXPECT_TRUE(Send(data).empty());
  EXPECT_EQ(std::memcmp(before.get(), &image(), sizeof(qzCFGBUFF)), 0);
}

// Each case fills some fields, sends the request for channel 7 and checks the stored record.
// Several cases also set a field that their type does not cover, to show that it is left alone:
// 0xC1 carries position 9 but the record keeps 0, 0xC2 leaves physcalin.anamax at 8191, and 0xC6
// leaves lncdispmax at 2047.
TEST_F(InstrumentRequest, ChannelRequestsStoreTheirFieldsAndReport) {
  struct Case {
    uint16_t type;
    std::function<void(qzPKT_CHANINFO&)> fill;
    std::function<void(const qzPKT_CHANINFO&)> check;
  };
  const Case cases[] = {
      {0xC1, [](auto& s) { std::strcpy(s.label, "left"); s.userflags = 3; s.position[0] = 9; },
       [](auto& c) { EXPECT_STREQ(c.label, "left"); EXPECT_EQ(c.userflags, 3u); EXPECT_EQ(c.position[0], 0); }},
      {0xC2, [](auto& s) { s.scalin.anamax = 100; s.scalout.anamax = 200; s.physcalin.anamax = 1; },
       [](auto& c) { EXPECT_EQ(c.scalin.anamax, 100); EXPECT_EQ(c.scalout.anamax, 200); EXPECT_EQ(c.physcalin.anamax, 8191); }},
      {0xC3, [](auto& s) { s.doutopts = 0x100; s.monitorLow = 4; s.monitorHigh = 5; s.monitorOffset = -6; },
       [](auto& c) { EXPECT_EQ(c.doutopts, 0x100u); EXPECT_EQ(c.monitorLow, 4); EXPECT_EQ(c.monitorHigh, 5); EXPECT_EQ(c.monitorOffset, -6); }},
      {0xC4, [](auto& s) { s.dinpopts = 0x81; s.eopchar = 13; },
       [](auto& c) { EXPECT_EQ(c.dinpopts, 0x81u); EXPECT_EQ(c.eopchar, 13u); }},
      {0xC6, [](auto& s) { s.smpdispmin = -10; s.smpdispmax = 10; s.spkdispmax = 20; s.lncdispmax = 1; },
       [](auto& c) { EXPECT_EQ(c.smpdispmin, -10); EXPECT_EQ(c.smpdispmax, 10); EXPECT_EQ(c.spkdispmax, 20); EXPECT_EQ(c.lncdispmax, 2047); }},
      {0xC7, [](auto& s) { s.ainpopts = 0x40; s.lncrate = 5; s.refelecchan = 7; },
       [](auto& c) { EXPECT_EQ(c.ainpopts, 0x40u); EXPECT_EQ(c.lncrate, 5u); EXPECT_EQ(c.refelecchan, 7u); }},
      {0xC9, [](auto& s) { s.spkfilter = 4; s.spkopts = 0x1; },
       [](auto& c) { EXPECT_EQ(c.spkfilter, 4u); EXPECT_EQ(c.spkopts, 0x1u); }},
      {0xCA, [](auto& s) { s.spkthrlevel = -300; }, [](auto& c) { EXPECT_EQ(c.spkthrlevel, -300); }},
      {0xCB, [](auto& s) { s.spkhoops[4][3] = {1, 5, -1, 1}; },
       [](auto& c) { EXPECT_EQ(c.spkhoops[4][3].time, 5); EXPECT_EQ(c.spkhoops[0][0].min, 192); }},
      {0xCC, [](auto& s) { s.unitmapping[2].valid = 1; s.unitmapping[2].center[1] = 40; },
       [](auto& c) { EXPECT_EQ(c.unitmapping[2].valid, 1u); EXPECT_EQ(c.unitmapping[2].center[1], 40); }},
      {0xCE, [](auto& s) { s.spkopts = 0x10111; s.amplrejpos = 900; s.amplrejneg = -900; },
       [](auto& c) { EXPECT_EQ(c.spkopts, 0x10111u); EXPECT_EQ(c.amplrejpos, 900); EXPECT_EQ(c.amplrejneg, -900); }},
      {0xCF, [](auto& s) { s.spkopts = 0x10501; }, [](auto& c) { EXPECT_EQ(c.spkopts, 0x10501u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    instrument.Open();
    auto set = ChannelSet(instrument, c.type, 7);
    // A stamp the instrument would not produce here, so the last check of the loop can tell that
    // the stored record has the instrument's time and not the sender's.
    set.header.time = 99;
    c.fill(set);
    const auto out = Send(set);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type(), c.type & 0x7F);
    EXPECT_EQ(out[0].bytes.size(), 680u);
    EXPECT_EQ(out[0].as<qzPKT_CHANINFO>().chan, 7u);
    c.check(chan(7));
    EXPECT_EQ(chan(7).header.type, c.type & 0x7F);
    // The dlen counts 4-byte words after the 16-byte header: (680 - 16) / 4 = 166.
    EXPECT_EQ(chan(7).header.dlen, 166);
    EXPECT_EQ(chan(7).header.time, instrument.TimeStamp());
  }
}

// Channels 541 to 596 have places in the numbering but no channel record in use, and 0, 597 and
// 60000 are outside it. Both the single-field and the whole-record request must ignore them all.
TEST_F(InstrumentRequest, ChannelRequestsOnMissingChannelsAreIgnored) {
  for (uint32_t channel : {0u, 541u, 596u, 597u, 60000u}) {
    // The request is built from channel 1, which exists, and only then pointed at the missing
    // channel.
    auto set = ChannelSet(instrument, qzTYPE_CHANINFO_THRESHOLD_SET, 1);
    set.chan = channel;
    EXPECT_TRUE(Send(set).empty()) << channel;
    set.header.type = qzTYPE_CHANINFO_SET;
    EXPECT_TRUE(Send(set).empty()) << channel;
  }
  // Index 540 belongs to channel 541. Its header still being empty shows that the ignored requests
  // did not create a record there.
  EXPECT_EQ(image().chaninfo[540].header.chid, 0);
}

TEST_F(InstrumentRequest, WholeChannelRecordKeepsItsHeaderAndRegroups) {
  auto set = ChannelSet(instrument, qzTYPE_CHANINFO_SET, 3);
  // A dlen of 200 makes a packet of 16 + 4 * 200 = 816 bytes. The 136 bytes after the 680-byte
  // record are filled with 0xEE and must reach neither the image nor the answer.
  set.header.dlen = 200;  // claims more than a channel record holds
  set.header.time = 5;
  set.header.chid = qzCHID_CONFIG;
  set.smpgroup = 4;
  std::strcpy(set.label, "whole");
  std::vector<uint8_t> packet(qzPacketBytes(set.header), 0xEE);
  std::memcpy(packet.data(), &set, sizeof set);
  instrument.HandleRequest(packet.data());
  const auto out = Drain(instrument);
  // One channel report comes first, followed by the five group records, because the new group
  // changes the membership lists.
  ASSERT_EQ(out.size(), 1u + 5u);
  EXPECT_EQ(out[0].type(), 0x40);
  EXPECT_EQ(out[0].bytes.size(), 680u);
  EXPECT_EQ(chan(3).header.dlen, 166);
  EXPECT_EQ(chan(3).header.chid, qzCHID_CONFIG);
  // A whole record keeps the sender's time, while the single-field requests tested above are
  // stamped with the instrument's.
  EXPECT_EQ(chan(3).header.time, 5u);
  EXPECT_STREQ(chan(3).label, "whole");
  EXPECT_EQ(image().groupinfo[0][3].length, 1u);
  EXPECT_EQ(image().groupinfo[0][3].list[0], 3);
  // A short whole-record request replaces only the start of the record.
  auto shortSet = ChannelSet(instrument, qzTYPE_CHANINFO_SET, 3);
  // This packet is 16 + 4 * 126 = 520 bytes long and ends before the hoops, so the 1 written below
  // is never applied and the default 192 remains.
  shortSet.header.dlen = 126;
  shortSet.spkhoops[0][0].min = 1;
  Send(shortSet);
  EXPECT_EQ(chan(3).spkhoops[0][0].min, 192);
}

TEST_F(InstrumentRequest, SamplingRequestReportsTheGroups) {
  auto set = ChannelSet(instrument, qzTYPE_CHANINFO_SAMPLING_SET, 10);
  set.smpgroup = 2;
  set.smpfilter = 32;
  auto out = Send(set);
  ASSERT_EQ(Types(out), (std::vector<uint16_t>{0x48, 0x30, 0x30, 0x30, 0x30, 0x30}));
  EXPECT_EQ(chan(10).smpfilter, 32u);
  // Index 0 is the channel report and indexes 1 to 5 are the groups in order, so group 2 is at
  // index 2.
  const auto group2 = out[2].as<qzPKT_GROUPINFO>();
  EXPECT_EQ(group2.group, 2u);
  EXPECT_EQ(group2.length, 1u);
  EXPECT_EQ(group2.list[0], 10);

  // Group 9 and filter 33 are each one past the last valid number. Both fields keep their earlier
  // values, and as no membership changed, the channel report comes without the group records.
  set.smpgroup = 9;
  set.smpfilter = 33;
  out = Send(set);
  ASSERT_EQ(Types(out), std::vector<uint16_t>{0x48});
  EXPECT_EQ(chan(10).smpgroup, 2u);
  EXPECT_EQ(chan(10).smpfilter, 32u);

  set.smpgroup = 8;  // group 8 exists in the numbering, though it has no record
  out = Send(set);
  EXPECT_EQ(out.size(), 1u + 5u);
  EXPECT_EQ(chan(10).smpgroup, 8u);
}

TEST_F(InstrumentRequest, AFullGroupRefusesNewMembers) {
  // The reference stays bound to group 5 in the live image, so the later checks of its length see
  // the effect of each request.
  const qzPKT_GROUPINFO& group = image().groupinfo[0][4];
  auto ask = [&](uint16_t type, uint32_t channel, uint32_t smpgroup) {
    auto set = ChannelSet(instrument, type, channel);
    set.smpgroup = smpgroup;
    return Send(set);
  };
  // The group holds 272 channels. Channels 1 to 272 get in and are answered with six packets, and
  // channels 273 to 300 are turned away and answered with one.
  for (uint32_t channel = 1; channel <= 300; ++channel) {
    SCOPED_TRACE(channel);
    const auto out = ask(qzTYPE_CHANINFO_SAMPLING_SET, channel, 5);
    // A refused channel is still answered, with the group it stays in, and the group
    // lists, which did not change, are not reported again.
    ASSERT_EQ(out.size(), channel <= 272 ? 6u : 1u);
    EXPECT_EQ(out[0].as<qzPKT_CHANINFO>().smpgroup, channel <= 272 ? 5u : 0u);
  }
  EXPECT_EQ(group.length, 272u);
  EXPECT_EQ(group.list[271], 272);
  EXPECT_EQ(chan(273).smpgroup, 0u);
  // A member asked into its own group stays; one that leaves makes room for another.
  EXPECT_EQ(ask(qzTYPE_CHANINFO_SAMPLING_SET, 7, 5).size(), 6u);
  // Moving channel 7 to group 4 frees one place, which channel 299, refused in the loop, takes
  // next. The length is therefore back at 272 and the group is full again for the whole-record
  // request.
  EXPECT_EQ(ask(qzTYPE_CHANINFO_SAMPLING_SET, 7, 4).size(), 6u);
  EXPECT_EQ(ask(qzTYPE_CHANINFO_SAMPLING_SET, 299, 5).size(), 6u);
  EXPECT_EQ(chan(299).smpgroup, 5u);
  EXPECT_EQ(group.length, 272u);
  // A whole record naming the full group is stored except for its group.
  auto whole = ChannelSet(instrument, qzTYPE_CHANINFO_SET, 300);
  whole.smpgroup = 5;
  std::strcpy(whole.label, "refused");
  const auto out = Send(whole);
  // Unlike a refused sampling request, a whole record is followed by the five group records even
  // when its group was refused.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].as<qzPKT_CHANINFO>().smpgroup, 0u);
  EXPECT_STREQ(chan(300).label, "refused");
  EXPECT_EQ(chan(300).smpgroup, 0u);
  EXPECT_EQ(group.length, 272u);
  // Channel 7 is still the first member of group 4, so the refused record did not disturb the
  // other lists.
  EXPECT_EQ(image().groupinfo[0][3].list[0], 7);
}

// The request cleans up its options before storing them. Bit 0x200 is dropped in both cases that
// send it, and 0x80 is kept beside 0x4 but dropped beside 0x40, so 0x4 | 0x80 | 0x200 is stored as
// 0x84. Monitor channel 600 ends up as 1, while 528, 3 and 5 are stored as asked.
TEST_F(InstrumentRequest, AnalogOutputRequest) {
  struct Case {
    uint16_t monitor;
    uint32_t options, stored;
    uint16_t storedMonitor;
  };
  const Case cases[] = {{600, 0x40 | 0x80, 0x40, 1}, {528, 0x4 | 0x80 | 0x200, 0x84, 528},
                        {3, 0x4, 0x4, 3},           {5, 0x200 | 0x10, 0x10, 5}};
  for (const Case& c : cases) {
    auto set = ChannelSet(instrument, qzTYPE_CHANINFO_AOUT_SET, 529);
    set.monitorHigh = c.monitor;
    set.monitorLow = 2;
    set.monitorOffset = 77;
    set.aoutopts = c.options;
    const auto out = Send(set);
    ASSERT_EQ(Types(out), std::vector<uint16_t>{0x45});
    EXPECT_EQ(chan(529).monitorHigh, c.storedMonitor);
    // The request carried 2 here, but monitorLow is stored as 0 in every case.
    EXPECT_EQ(chan(529).monitorLow, 0);
    EXPECT_EQ(chan(529).monitorOffset, 77);
    EXPECT_EQ(chan(529).aoutopts, c.stored);
    EXPECT_EQ(chan(529).header.time, 1u);  // this request does not stamp the record
  }
}

TEST_F(InstrumentRequest, NTrodeGroupTogglesMembership) {
  auto join = [&](uint32_t channel, uint32_t ntrode) {
    auto set = ChannelSet(instrument, qzTYPE_CHANINFO_NTRODE_GROUP_SET, channel);
    set.spkgroup = ntrode;
    return Send(set);
  };
  // Members are the processor's channels counted from 0, in ascending order.
  const auto members = [&] {
    const qzPKT_NTRODEINFO& n = image().ntrodeinfo[2];
    // The minimum keeps the copy inside the four places even if site held a larger number, so a
    // wrong count fails a comparison instead of reading past the array.
    return std::vector<uint16_t>(n.chan, n.chan + std::min<uint16_t>(n.site, 4));
  };
  const auto places = [&] {
    const qzPKT_NTRODEINFO& n = image().ntrodeinfo[2];
    // Copies all four places whatever site says, which shows whether a place left by a member was
    // set back to 0.
    return std::vector<uint16_t>(n.chan, n.chan + 4);
  };
  auto out = join(2, 3);
  // The n-trode record is reported before the channel's own record, which is why the checks below
  // read the n-trode from out[0].
  ASSERT_EQ(Types(out), (std::vector<uint16_t>{0x27, 0x4D}));
  EXPECT_EQ(out[0].bytes.size(), 1008u);
  EXPECT_EQ(image().ntrodeinfo[2].site, 1);
  // Channel 2 is listed as 1, since members count from 0 while channel numbers count from 1.
  EXPECT_EQ(members(), std::vector<uint16_t>{1});
  EXPECT_EQ(chan(2).spkgroup, 3u);
  join(2, 3);  // again: leaves
  EXPECT_EQ(image().ntrodeinfo[2].site, 0);
  EXPECT_EQ(places(), (std::vector<uint16_t>{0, 0, 0, 0}));

  // The channels join in the order 3, 1, 4, 2 and the list must still come out ascending, so
  // members are placed by number and not by arrival.
  for (uint32_t channel : {3u, 1u, 4u, 2u}) join(channel, 3);
  EXPECT_EQ(members(), (std::vector<uint16_t>{0, 1, 2, 3}));
  out = join(5, 3);  // a fifth channel: the n-trode is full but still reported
  ASSERT_EQ(Types(out), (std::vector<uint16_t>{0x27, 0x4D}));
  const auto full = out[0].as<qzPKT_NTRODEINFO>();
  EXPECT_EQ(full.site, 4);
  EXPECT_EQ(full.chan[3], 3);
  // Asking for n-trode 0 leaves the one the channel is in; the later members move up.
  out = join(2, 0);
  EXPECT_EQ(out[0].as<qzPKT_NTRODEINFO>().ntrode, 3u);
  EXPECT_EQ(image().ntrodeinfo[2].site, 4 - 1);
  // Channel 2 was member 1 of {0, 1, 2, 3}. Taking it out moves 2 and 3 up one place and clears
  // the last.
  EXPECT_EQ(places(), (std::vector<uint16_t>{0, 2, 3, 0}));
  EXPECT_EQ(chan(2).spkgroup, 0u);
  // Asked again (a second regrouping sent before the first was answered), the channel in
  // no n-trode leaves nothing and joins none.
  const qzPKT_NTRODEINFO first = image().ntrodeinfo[0];
  out = join(2, 0);
  EXPECT_EQ(Types(out), std::vector<uint16_t>{0x4D});
  // The first n-trode is compared byte for byte because a request for n-trode 0 from a channel in
  // none must not end up changing a real record.
  EXPECT_EQ(std::memcmp(&image().ntrodeinfo[0], &first, sizeof first), 0);
  EXPECT_EQ(places(), (std::vector<uint16_t>{0, 2, 3, 0}));
  EXPECT_EQ(chan(2).spkgroup, 0u);
  // An n-trode beyond the defaults comes into being as a whole record.
  out = join(9, 200);
  EXPECT_EQ(out[0].chid(), qzCHID_CONFIG);
  EXPECT_EQ(out[0].as<qzPKT_NTRODEINFO>().ntrode, 200u);
  EXPECT_EQ(out[0].bytes.size(), 1008u);
  // Beyond the table: no n-trode change, but the channel still answers.
  EXPECT_EQ(Types(join(9, 257)), std::vector<uint16_t>{0x4D});
}

// The low bits of the channel id name the channel. The request for all previews both sends the
// line noise waveform at once and starts a countdown of 50, the plain preview request only starts
// the countdown, and the line noise request for one channel only sends the waveform.
TEST_F(InstrumentRequest, PreviewRequests) {
  auto out = Send(HeaderRequest(qzCHID_CONFIG | 5, qzTYPE_PREVIEW_ALL_REQUEST));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type(), qzTYPE_LNC_PREVIEW_REPORT);
  EXPECT_EQ(out[0].chid(), qzCHID_CONFIG | 5);
  ASSERT_EQ(out[0].bytes.size(), 520u);
  const auto preview = out[0].as<qzPKT_LNC_PREVIEW>();
  for (int i : {0, 1, 10, 100, 249})
    EXPECT_EQ(preview.wave[i], static_cast<int16_t>(250.0 * std::sin(0.07539 * i) + 500.0 * std::sin(0.02513 * i))) << i;
  EXPECT_EQ(instrument.PreviewCountdown(5), 50);
  EXPECT_EQ(instrument.PreviewCountdown(6), 0);

  EXPECT_EQ(Send(HeaderRequest(qzCHID_CONFIG | 6, qzTYPE_PREVIEW_REQUEST)).size(), 0u);
  EXPECT_EQ(instrument.PreviewCountdown(6), 50);
  EXPECT_EQ(Send(HeaderRequest(qzCHID_CONFIG | 7, qzTYPE_LNC_PREVIEW_REQUEST)).size(), 1u);
  EXPECT_EQ(instrument.PreviewCountdown(7), 0);
  // Channel 600 does not exist, and type 0x84 on channel 8 is not a preview request. Neither gets
  // an answer.
  EXPECT_TRUE(Send(HeaderRequest(qzCHID_CONFIG | 600, qzTYPE_PREVIEW_ALL_REQUEST)).empty());
  EXPECT_TRUE(Send(HeaderRequest(qzCHID_CONFIG | 8, 0x84)).empty());

  // Without a channel: every analog input previews, and nothing is sent.
  EXPECT_TRUE(Send(HeaderRequest(qzCHID_CONFIG, qzTYPE_LNC_PREVIEW_REQUEST)).empty());
  // Channel 528 is the last analog input, so the countdown must have started there and must not
  // have started on 529.
  EXPECT_EQ(instrument.PreviewCountdown(528), 50);
  EXPECT_EQ(instrument.PreviewCountdown(529), 0);
}

// A request longer than any record is applied from the bytes a record takes; only an
// echo of it would be too long for the output and is dropped.
TEST_F(InstrumentRequest, OverlongRequestsApplyTheirRecord) {
  auto set = ChannelSet(instrument, qzTYPE_CHANINFO_LABEL_SET, 2);
  std::strcpy(set.label, "long");
  set.header.dlen = 400;
  // The buffer is as long as the header claims, 16 + 4 * 400 = 1,616 bytes, so that reading the
  // packet by its dlen stays inside it.
  std::vector<uint8_t> packet(qzPacketBytes(set.header), 0);
  std::memcpy(packet.data(), &set, sizeof set);
  instrument.HandleRequest(packet.data());
  const auto out = Drain(instrument);
  ASSERT_EQ(Types(out), std::vector<uint16_t>{0x41});
  EXPECT_EQ(out[0].bytes.size(), 680u);
  EXPECT_STREQ(chan(2).label, "long");

  auto lnc = MakeRequest<qzPKT_LNC>(qzTYPE_LNC_SET);
  lnc.header.dlen = 400;
  lnc.frequency = 50;
  std::vector<uint8_t> longLnc(qzPacketBytes(lnc.header), 0);
  std::memcpy(longLnc.data(), &lnc, sizeof lnc);
  instrument.HandleRequest(longLnc.data());
  // The setting is stored even though no echo comes back, so a sender cannot take silence to mean
  // that the request was ignored.
  EXPECT_TRUE(Drain(instrument).empty());
  EXPECT_EQ(image().lnc[0].frequency, 50u);
  // The stored header has the record's own dlen of 3, not the 400 that was sent. Otherwise a later
  // report of this record would claim far more bytes than it has.
  EXPECT_EQ(image().lnc[0].header.dlen, 3);
}

}  // namespace
