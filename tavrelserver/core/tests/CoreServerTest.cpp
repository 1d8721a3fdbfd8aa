// Requests handed to the protocol server one datagram at a time, and what it stores and
// reports.

#include "tavrelserver/core/tests/CoreTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using coretest::Core;
using coretest::Packet;

// Drives the protocol server through the Core fixture. A test copies a stored record, changes some
// fields and hands it over with Request, or builds raw bytes for Deliver, then compares the shared
// image nspmem with what arrived on the fixture's receiving socket. Sent, SentOf and SentDatagrams
// empty that socket, and SentOf drops the packets it does not return, so the order of these calls
// decides which requests a count covers. SetRunLevel writes the level straight into the image,
// which lets a test start from a level without going through the server's rules. Records are
// numbered from 1 in requests and from 0 in the image, so channel 10 is chan[9].
qzPKT_CHANINFO ChannelRequest(uint32_t chan) {
  qzPKT_CHANINFO request = nspmem->chan[chan - 1];  // as a dialog does: the stored record, changed
  return request;
}

// Each row starts from a level set directly, asks for another and names the level that must hold
// afterwards. A request that the rules turn down is still answered, and its one report carries the
// unchanged level.
TEST_F(Core, RunLevelRequestsFollowTheirRules) {
  struct Case {
    uint32_t from;
    uint32_t requested;
    uint32_t to;
  };
  // Level 40 is reached from 30, 50 and 60 but not from 10. Level 78 is reached from 10 and 30 but
  // not from 50. The numbers 79 and 7 change nothing from the levels tried here.
  const Case cases[] = {
      {10, 40, 10}, {30, 40, 40}, {50, 40, 40}, {60, 40, 40}, {10, 20, 20}, {50, 20, 20}, {10, 80, 80},
      {10, 50, 10}, {30, 79, 30}, {10, 78, 78}, {30, 78, 78}, {50, 78, 50}, {20, 7, 20},
  };
  for (const Case& c : cases) {
    SetRunLevel(c.from);
    qzPKT_SYSINFO request{};
    request.runlevel = c.requested;
    request.runflags = 0x55;
    Request(request, qzTYPE_SYSINFO_RUNLEVEL_SET);
    EXPECT_EQ(nspmem->sysinfo.runlevel, c.to) << c.from << " asked " << c.requested;
    // SentOf empties the socket, so the count of one belongs to this row alone.
    const auto reports = SentOf(qzTYPE_SYSINFO_RUNLEVEL_REPORT);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].As<qzPKT_SYSINFO>().runlevel, c.to);
  }
  EXPECT_EQ(nspmem->sysinfo.runflags, 0x55u);  // stored with 40 and 50 requests
}

// The fixture sets g_nProcNumber to -1 before each test, which stands for a number not learned
// yet. The first request carries 2, so the core keeps 2 and procinfo holds the same number counted
// from 1, which is 3.
TEST_F(Core, TheInstrumentNumberIsLearnedOnceFromTheFirstSystemRequest) {
  qzPKT_SYSINFO request{};
  request.header.instrument = 2;
  request.runlevel = 10;
  Request(request, qzTYPE_SYSINFO_RUNLEVEL_SET);
  EXPECT_EQ(g_nProcNumber, 2);
  EXPECT_EQ(nspmem->procinfo.proc, 3u);
  // A later request with another number must not replace the learned one, and the report to it
  // still carries 2 in its header.
  request.header.instrument = 1;
  Request(request, qzTYPE_SYSINFO_SET);
  EXPECT_EQ(g_nProcNumber, 2);
  const auto reports = SentOf(qzTYPE_SYSINFO_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].header.instrument, 2);
}

// The bytes are laid out by hand: a 32-bit time at 0, the chid at 4, the type at 6 and the payload
// length in words at 7. Six words after the 8-byte header make 32 bytes, and the run level is the
// fifth of them, at byte 8 + 4 * 4 = 24.
TEST_F(Core, OldHeaderRunLevelRequestsEnterAndLeaveTheUpdateMode) {
  uint8_t old[32] = {};
  const uint16_t chid = qzCHID_CONFIG;
  memcpy(old + 4, &chid, 2);
  old[6] = 0x92;
  old[7] = 6;
  const uint32_t update = 78;
  memcpy(old + 24, &update, 4);
  // The clock is set above 32 bits so that the answer shows how it is cut down: 0x100000005 must
  // arrive as 5.
  nspmem->clock = 0x100000005ull;
  Deliver(old, sizeof old);
  EXPECT_EQ(nspmem->sysinfo.runlevel, 78u);
  auto datagrams = SentDatagrams();
  ASSERT_EQ(datagrams.size(), 1u);
  ASSERT_EQ(datagrams[0].size(), 32u);  // the old form: 8-byte header and the six words
  uint32_t time;
  memcpy(&time, datagrams[0].data(), 4);
  EXPECT_EQ(time, 5u);  // the clock's low 32 bits
  // The report type is the request type without its top bit: 0x92 is answered by 0x12.
  EXPECT_EQ(datagrams[0][6], 0x12);
  EXPECT_EQ(datagrams[0][7], 6);
  uint32_t level;
  memcpy(&level, datagrams[0].data() + 24, 4);
  EXPECT_EQ(level, 78u);

  // Only the level word changes, so the second request is otherwise the same datagram. At level 80
  // a loop pass returns false, whereas the pass after a hard reset returns true.
  const uint32_t leave = 80;
  memcpy(old + 24, &leave, 4);
  Deliver(old, sizeof old);
  EXPECT_EQ(nspmem->sysinfo.runlevel, 80u);
  EXPECT_FALSE(NspLoopPass());
}

// A malformed datagram moves the level to 20 at once, but the reset itself waits for the next loop
// pass. The first half of the test therefore looks at the stored level after each datagram, and
// the second half runs one pass and looks at the result.
TEST_F(Core, MalformedDatagramsAskForAHardReset) {
  const uint32_t malformedBefore = g_nMalformedDatagrams;
  // The lengths 1, 7 and 15 cannot hold the 16-byte header. The others hold a header, but their
  // length does not agree with it.
  const size_t lengths[] = {1, 7, 15, 17, 1025, 1400};
  for (size_t length : lengths) {
    // The level goes back to 50 before each length, so a 20 below can only come from the datagram
    // just delivered.
    SetRunLevel(50);
    std::vector<uint8_t> datagram(length, 0);
    if (length >= 16) {
      qzPKT_HEADER header{};
      header.chid = qzCHID_CONFIG;
      header.type = qzTYPE_CONFIG_ALL_REQUEST;
      // A dlen of 0 describes a packet of 16 bytes, so a datagram of 17 has 1 byte too many and
      // one of 1400 has 1384.
      header.dlen = length > 16 ? 0 : 1;
      memcpy(datagram.data(), &header, sizeof header);
    }
    Deliver(datagram.data(), datagram.size());
    EXPECT_EQ(nspmem->sysinfo.runlevel, 20u) << length;
    EXPECT_EQ(nspmem->sysinfo.header.type, qzTYPE_SYSINFO_RUNLEVEL_REPORT);
  }
  // The counter is compared as a difference because it may already have counted in earlier tests
  // of the same process.
  EXPECT_EQ(g_nMalformedDatagrams - malformedBefore, std::size(lengths));
  // Reports sent while the datagrams came in are thrown away here, so the one counted below is
  // from the loop pass.
  Sent();
  EXPECT_TRUE(NspLoopPass());  // the reset runs and reports
  const auto reports = SentOf(qzTYPE_SYSINFO_RUNLEVEL_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].As<qzPKT_SYSINFO>().runlevel, 30u);
  EXPECT_EQ(nspmem->ring.lncPhase, 639u);
  // After the reset the trail index stands 2 * 48 + 16 = 112 records before the end of the ring.
  EXPECT_EQ(nspmem->ring.trail, NSP_RING_RECORDS - (2 * 48 + 16));
}

// The dumps in what was sent: each from its first packet (0x08) to its system report.
std::vector<std::vector<Packet>> Dumps(const std::vector<Packet>& packets) {
  std::vector<std::vector<Packet>> dumps;
  for (const Packet& p : packets) {
    // Packets on other chids can arrive between those of a dump and are left out, because they
    // would make two equal dumps look different.
    if (p.header.chid != qzCHID_CONFIG) continue;
    if (p.header.type == qzTYPE_CONFIG_ALL_REPORT) dumps.emplace_back();
    // Packets ahead of the first dump are dropped. Whatever follows a dump stays with it until the
    // next one begins, so a caller that finds the system report at the back also knows that
    // nothing on this chid came after it.
    if (!dumps.empty()) dumps.back().push_back(p);
  }
  return dumps;
}

TEST_F(Core, TheWholeConfigurationGoesOutInSmallStepsAndADumpAskedForMeanwhileFollowsWhole) {
  RequestHeader(qzTYPE_CONFIG_ALL_REQUEST);
  // The request itself may already send the first part of the dump. It has to be kept, because
  // Dumps needs the opening packet to recognise a dump.
  std::vector<Packet> packets = Sent();
  ASSERT_TRUE(NspConfigurationDumpPending());
  // Asked for twice more while it goes out: one more whole dump answers both.
  RequestHeader(qzTYPE_CONFIG_ALL_REQUEST);
  RequestHeader(qzTYPE_CONFIG_ALL_REQUEST);
  // A pass of the loop sends a few datagrams of it at most, however long the pass before
  // took: a client's default receive buffer (some 90 datagrams) never takes a burst.
  size_t largestStep = 0;
  // The limit of 60,000 rounds ends the loop if the dump never finishes, and the assertion after
  // it then fails instead of the test hanging.
  for (int waited = 0; NspConfigurationDumpPending() && waited < 60000; ++waited) {
    tavreltest::SleepMs(1);
    NspServeConfigurationDump();
    // Only what arrived since the previous step is added up, since Sent empties the socket every
    // round. The largest sum is the one held against the limit of 8192 bytes.
    size_t bytes = 0;
    for (Packet& p : Sent()) {
      bytes += p.bytes.size();
      packets.push_back(std::move(p));
    }
    largestStep = std::max(largestStep, bytes);
  }
  ASSERT_FALSE(NspConfigurationDumpPending());
  EXPECT_LT(largestStep, 8192u);

  const auto dumps = Dumps(packets);
  ASSERT_EQ(dumps.size(), 2u);
  std::vector<std::vector<uint16_t>> kinds;
  for (const auto& dump : dumps) {
    EXPECT_EQ(dump.back().header.type, qzTYPE_SYSINFO_REPORT);
    // The count moves on only when the next number in line arrives, so 284 means that channels 1
    // to 284 came in rising order. If channel 5 were missing, it would stop at 4.
    uint32_t channels = 0;
    for (const Packet& p : dump)
      if (p.header.type == qzTYPE_CHANINFO_REPORT && p.As<qzPKT_CHANINFO>().chan == channels + 1) ++channels;
    EXPECT_EQ(channels, 284u);
    kinds.emplace_back();
    for (const Packet& p : dump) kinds.back().push_back(p.header.type);
  }
  // Both dumps must hold the same packet types in the same order. A second dump that began in the
  // middle, or was mixed with the first, would differ here.
  EXPECT_EQ(kinds[0], kinds[1]);
}

// A request is judged by its own length, not by what the receive buffer still holds from the one
// before. The test sends a complete record, then a shorter one of the same type, and checks that
// the stored value does not move.
TEST_F(Core, RequestsShorterThanTheirRecordAreNeverReadFromEarlierBytes) {
  const uint32_t refusedBefore = g_nRefusedRequests;
  // A whole channel set first, so the receive buffer holds a complete record.
  qzPKT_CHANINFO full = ChannelRequest(5);
  full.spkthrlevel = -99;
  Request(full, qzTYPE_CHANINFO_SET);
  EXPECT_EQ(nspmem->chan[4].spkthrlevel, -99);
  Sent();
  // The same request again, cut short: refused, nothing changed or answered.
  full.spkthrlevel = -11;
  full.header.type = qzTYPE_CHANINFO_SET;
  full.header.dlen = 126;
  // The datagram is 16 + 4 * 126 = 520 bytes long and agrees with its dlen, so it is not
  // malformed. It is refused because a channel set needs the whole record.
  Deliver(&full, 16 + 4 * 126);
  EXPECT_EQ(nspmem->chan[4].spkthrlevel, -99);
  EXPECT_TRUE(Sent().empty());
  // The short form of the analog-input options is whole at 126 words.
  full.ainpopts = 0;
  full.header.type = qzTYPE_CHANINFO_AINP_SET;
  Deliver(&full, 16 + 4 * 126);
  EXPECT_EQ(nspmem->chan[4].ainpopts, 0u);
  EXPECT_EQ(SentOf(qzTYPE_CHANINFO_AINP_REPORT).size(), 1u);
  // Each of these types needs a record, and RequestHeader sends the 16-byte header alone. None of
  // them may be answered.
  for (uint16_t type : {qzTYPE_SYSINFO_SET, qzTYPE_FILTINFO_SET, qzTYPE_NTRODEINFO_SET, qzTYPE_UPDATE_SET}) {
    RequestHeader(type);
    EXPECT_TRUE(Sent().empty()) << type;
  }
  // The five are the shortened channel set and the four bare headers. The short analog-input
  // request is accepted and adds nothing.
  EXPECT_EQ(g_nRefusedRequests - refusedBefore, 5u);
}

// Values that later serve as an index are tried on both sides of their limit. A value past the
// limit leaves the stored one as it was, and the last value within it is stored.
TEST_F(Core, ChannelSetsCheckEveryValueThatIndexesSomething) {
  SetRunLevel(30);
  // N-trode group: 0..136.
  qzPKT_CHANINFO request = ChannelRequest(10);
  request.spkgroup = 136;
  Request(request, qzTYPE_CHANINFO_NTRODE_GROUP_SET);
  EXPECT_EQ(nspmem->chan[9].spkgroup, 136u);
  request.spkgroup = 137;
  Request(request, qzTYPE_CHANINFO_NTRODE_GROUP_SET);
  EXPECT_EQ(nspmem->chan[9].spkgroup, 136u);

  // A referenced channel must name an analog channel.
  request = ChannelRequest(10);
  request.ainpopts = qzAINPOPT_REFELEC_CONT;
  // Analog channels end at 272, so 273 is the first number past them; it names an analog output.
  request.refelecchan = 273;
  Request(request, qzTYPE_CHANINFO_AINP_SET);
  EXPECT_EQ(nspmem->chan[9].ainpopts, 0x100u);
  request.refelecchan = 272;
  Request(request, qzTYPE_CHANINFO_AINP_SET);
  EXPECT_EQ(nspmem->chan[9].refelecchan, 272u);

  // Hoops in use must lie inside the spike (48 samples).
  request = ChannelRequest(10);
  // Samples are counted from 0, so the last time inside a spike of 48 samples is 47 and a hoop at
  // 48 lies just outside.
  request.spkhoops[1][2] = qzHOOP{1, 48, -10, 10};
  Request(request, qzTYPE_CHANINFO_HOOPS_SET);
  EXPECT_EQ(nspmem->chan[9].spkhoops[1][2].valid, 0);
  request.spkhoops[1][2].time = 47;
  request.spkhoops[2][0] = qzHOOP{1, 5, -3, 3};
  Request(request, qzTYPE_CHANINFO_HOOPS_SET);
  EXPECT_EQ(nspmem->chan[9].spkhoops[1][2].time, 47);
  // Hoop sorting: each unit's mapping follows its first hoop.
  EXPECT_EQ(nspmem->chan[9].unitmapping[2].valid, 1u);
  // Row 1 uses only its third hoop, [1][2], so its first is not in use and its mapping is not
  // valid. Row 2 uses [2][0], and its mapping is.
  EXPECT_EQ(nspmem->chan[9].unitmapping[1].valid, 0u);

  // Filters above 16 change nothing.
  request = ChannelRequest(10);
  request.spkfilter = 17;
  Request(request, qzTYPE_CHANINFO_SPIKE_SET);
  // The stored filter is still 2, the value it had before the request for 17.
  EXPECT_EQ(nspmem->chan[9].spkfilter, 2u);
  request.spkfilter = 16;
  Request(request, qzTYPE_CHANINFO_SPIKE_SET);
  EXPECT_EQ(nspmem->chan[9].spkfilter, 16u);

  // Reports carry the request's report type; 0xC0 answers 0x40.
  const auto sent = Sent();
  // Four fields were tried twice each, once with a value that was turned down. Eight packets show
  // that the refused requests are answered as well, with a report of the record as it stands.
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[0].header.type, qzTYPE_CHANINFO_NTRODE_GROUP_REPORT);
  EXPECT_EQ(sent[7].header.type, qzTYPE_CHANINFO_SPIKE_REPORT);
  Request(ChannelRequest(10), qzTYPE_CHANINFO_SET);
  EXPECT_EQ(SentOf(qzTYPE_CHANINFO_REPORT).size(), 1u);
}

// The server turns an output's options and monitored channel into a byte offset within
// NspSampleRecord and keeps it in aoutSource. Every row gives the request, the options that must
// be stored and the offset that must result.
TEST_F(Core, OutputChannelsNameTheRecordWordTheyMonitor) {
  SetRunLevel(30);
  struct Case {
    uint32_t options;
    uint16_t channel;
    uint32_t stored;
    int32_t offset;
  };
  // The filtered part has 4 bytes for each channel, so channel 3 starts 4 * 2 = 8 bytes into it.
  // The rows with 0x80 expect 2 bytes more, the second half of the same word.
  const int32_t cont3 = int32_t(offsetof(NspSampleRecord, filtered) + 4 * 2);
  // When a request names several sources, one survives: 0x10 wins over 0x40, 0x40 over 0x80, and
  // 0x200 over 0x400. The 0x4 in the second row is no source and stays, which gives 0x44.
  const Case cases[] = {
      {0x10 | 0x40, 3, 0x10, int32_t(offsetof(NspSampleRecord, frontEnd) + offsetof(NspFrontEndBlock, chan) + 4)},
      {0x40 | 0x80 | 0x4, 3, 0x44, cont3},
      {0x80, 3, 0x80, cont3 + 2},
      {0x80, 257, 0x80, int32_t(offsetof(NspSampleRecord, filtered) + 4 * 256 + 2)},
      {0x10, 257, 0x10, int32_t(offsetof(NspSampleRecord, ainp))},
      {0x200 | 0x400, 3, 0x200, 0},
      {0x400, 3, 0x400, int32_t(offsetof(NspSampleRecord, aout))},
      {0x40, 273, 0x40, 0},  // no analog channel: nothing monitored
      {0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    qzPKT_CHANINFO request = ChannelRequest(273);  // analog output 1
    request.aoutopts = c.options;
    request.monitorHigh = c.channel;
    Request(request, qzTYPE_CHANINFO_AOUT_SET);
    EXPECT_EQ(nspmem->chan[272].aoutopts, c.stored) << c.options;
    // Outputs are counted from channel 273, so that channel has entry 0 and channel 278, further
    // down, has entry 5.
    EXPECT_EQ(nspmem->aoutSource[0], c.offset) << c.options;
    // A monitored channel above 272 is stored as 0, although the options of that row are kept.
    EXPECT_EQ(nspmem->chan[272].monitorHigh, c.channel <= 272 ? c.channel : 0);
  }
  qzPKT_CHANINFO audio = ChannelRequest(278);  // audio output 2
  audio.aoutopts = 0x40;
  audio.monitorHigh = 5;
  Request(audio, qzTYPE_CHANINFO_AOUT_SET);
  EXPECT_EQ(nspmem->aoutSource[5], int32_t(offsetof(NspSampleRecord, filtered) + 4 * 4));
  // A front-end channel is no output: its options stay.
  qzPKT_CHANINFO notOutput = ChannelRequest(3);
  notOutput.aoutopts = 0x40;
  Request(notOutput, qzTYPE_CHANINFO_AOUT_SET);
  EXPECT_EQ(nspmem->chan[2].aoutopts, 0u);
}

// Group lists are derived from the channel records, so a change to one channel must show up in the
// lists. List g holds group g + 1, and its entries are channel numbers counted from 1: channel 8
// appears as 8, not 7.
TEST_F(Core, SampleGroupListsFollowTheChannels) {
  SetRunLevel(30);
  qzPKT_CHANINFO request = ChannelRequest(8);
  request.ainpopts = qzAINPOPT_RAWSTREAM;
  Request(request, qzTYPE_CHANINFO_AINP_SET);
  // A raw channel with group 0 is listed in group 6 only.
  EXPECT_EQ(nspmem->groupList[5].length, 1u);
  EXPECT_EQ(nspmem->groupList[5].chan[0], 8);
  for (int g = 0; g < 8; ++g) {
    if (g != 5) {
      EXPECT_EQ(nspmem->groupList[g].length, 0u) << g;
    }
  }
  // A raw channel is not put into the 30 kS/s group as well; into another group it is.
  request = ChannelRequest(8);
  request.smpgroup = 5;
  Request(request, qzTYPE_CHANINFO_SAMPLING_SET);
  EXPECT_EQ(nspmem->chan[7].smpgroup, 0u);
  request.smpgroup = 1;
  Request(request, qzTYPE_CHANINFO_SAMPLING_SET);
  EXPECT_EQ(nspmem->chan[7].smpgroup, 1u);
  EXPECT_EQ(nspmem->groupList[0].chan[0], 8);
  request.smpgroup = 7;  // absent group: nothing
  Request(request, qzTYPE_CHANINFO_SAMPLING_SET);
  EXPECT_EQ(nspmem->chan[7].smpgroup, 1u);
  // Group 9 lies past the eight lists, and the channel stays in group 1 just as it did with the
  // absent group 7.
  request.smpgroup = 9;
  Request(request, qzTYPE_CHANINFO_SAMPLING_SET);
  EXPECT_EQ(nspmem->chan[7].smpgroup, 1u);
  const auto groups = SentOf(qzTYPE_GROUPINFO_REPORT);
  ASSERT_EQ(groups.size(), 2u);  // group 6, then group 1: only changed lists are reported
  EXPECT_EQ(groups[1].As<qzPKT_GROUPINFO>().group, 1u);
  EXPECT_EQ(groups[1].header.dlen, 9);
}

// A filter set has two results: the record in filter and the single-precision table in
// filterCoefs. Each request gets a report, whether or not its numbers are taken over.
TEST_F(Core, FilterSetsLoadTheTableAndEchoEveryNumber) {
  SetRunLevel(30);
  qzPKT_FILTINFO filter = nspmem->filter[2];
  // The label is filled to its last byte with no ending zero. The stored copy must end in one, or
  // reading it as a string would run on into the next field.
  memset(filter.desc.label, 'x', sizeof filter.desc.label);
  filter.sos1a1 = -1.5;
  filter.gain = 0.25;
  filter.desc.hpfreq = 123000;
  Request(filter, qzTYPE_FILTINFO_SET);
  EXPECT_EQ(nspmem->filterCoefs[2][0], -1.5f);
  EXPECT_EQ(nspmem->filterCoefs[2][8], 0.25f);
  EXPECT_EQ(nspmem->filter[2].desc.hpfreq, 123000u);
  EXPECT_EQ(nspmem->filter[2].desc.label[15], '\0');
  EXPECT_NE(nspmem->filter[2].sos1a1, -1.5);  // the record keeps its coefficient words
  // Values that no single-precision coefficient holds leave the table as it was.
  filter.sos2b2 = std::numeric_limits<double>::quiet_NaN();
  // A float ends near 3.4e38, so 1e300 does not fit. One bad number keeps the whole set out of the
  // table, and the first coefficient remains -1.5.
  filter.sos1a1 = 1e300;
  Request(filter, qzTYPE_FILTINFO_SET);
  EXPECT_EQ(nspmem->filterCoefs[2][0], -1.5f);
  filter.filter = 17;
  Request(filter, qzTYPE_FILTINFO_SET);
  // All three requests are echoed, also the one with bad coefficients and the one for filter 17.
  EXPECT_EQ(SentOf(qzTYPE_FILTINFO_REPORT).size(), 3u);
}

TEST_F(Core, NTrodeVideoAndFileConfigurationRequests) {
  SetRunLevel(30);
  qzPKT_NTRODEINFO ntrode = nspmem->ntrode[4];
  strcpy(ntrode.label, "tetrode");
  // The site and the member list are sent with other values on purpose, to show that a request
  // changes the label and feature space but not the members.
  ntrode.site = 4;
  ntrode.chan[0] = 9;
  ntrode.featurespace = 2;
  Request(ntrode, qzTYPE_NTRODEINFO_SET);
  EXPECT_STREQ(nspmem->ntrode[4].label, "tetrode");
  EXPECT_EQ(nspmem->ntrode[4].featurespace, 2);
  EXPECT_EQ(nspmem->ntrode[4].site, 0);  // the members are kept
  EXPECT_EQ(nspmem->ntrode[4].chan[0], 0);
  // N-trodes end at 136. Unlike a filter set with a number out of range, this request gets no
  // answer, so one report is counted for two requests.
  ntrode.ntrode = 137;
  Request(ntrode, qzTYPE_NTRODEINFO_SET);
  EXPECT_EQ(SentOf(qzTYPE_NTRODEINFO_REPORT).size(), 1u);

  qzPKT_KINETRA video{};
  video.mode = qzKINETRA_TRACK_OBJECT;
  // Tracked objects are numbered from 1, so id 20 fills entry 19. The request for id 21 after it
  // is answered too, which is why four requests give four reports.
  video.id = 20;
  strcpy(video.name, "nose");
  Request(video, qzTYPE_KINETRA_SET);
  EXPECT_EQ(g_videoTracking[19].header.chid, qzCHID_CONFIG);
  video.id = 21;
  Request(video, qzTYPE_KINETRA_SET);
  video.mode = 5;
  video.value = 3000;
  Request(video, qzTYPE_KINETRA_SET);
  EXPECT_EQ(g_nTimestampDsiplayPeriod, 3000u);
  // A state request with value 1 clears the tracked objects, seen here by the chid of entry 19
  // going back to 0.
  video.mode = qzKINETRA_STATE;
  video.value = 1;
  Request(video, qzTYPE_KINETRA_SET);
  EXPECT_EQ(g_videoTracking[19].header.chid, 0);
  EXPECT_EQ(SentOf(qzTYPE_KINETRA_REPORT).size(), 4u);

  // A recording, its keep-alive, and a longer request than the record never reported long.
  qzPKT_FILECFG cfg{};
  cfg.options = qzFILECFG_RECORDING;
  strcpy(cfg.filename, "session");
  Request(cfg, qzTYPE_FILECFG_SET);
  EXPECT_EQ(fileCfgPkt.options, qzFILECFG_RECORDING);
  EXPECT_STREQ(fileCfgPkt.filename, "session");
  cfg.options = qzFILECFG_KEEPALIVE;
  cfg.header.time = 777;
  cfg.header.chid = qzCHID_CONFIG;
  cfg.header.type = qzTYPE_FILECFG_SET;
  cfg.header.dlen = qzFILECFG_SHORT_DLEN;
  // Deliver is used because Request would send the whole record. The short keep-alive renews the
  // stored time but leaves the recording options alone.
  Deliver(&cfg, qzFILECFG_SHORT_BYTES);
  EXPECT_EQ(fileCfgPkt.header.time, 777u);
  EXPECT_EQ(fileCfgPkt.options, qzFILECFG_RECORDING);
  std::vector<uint8_t> longer(1024, 0);
  cfg = qzPKT_FILECFG{};
  cfg.header.chid = qzCHID_CONFIG;
  cfg.header.type = qzTYPE_FILECFG_SET;
  // The request claims (1024 - 16) / 4 = 252 words, while the stored record must keep its own
  // length of 196 words.
  cfg.header.dlen = (1024 - 16) / 4;
  cfg.options = qzFILECFG_PAUSED;
  memcpy(longer.data(), &cfg, sizeof cfg);
  Deliver(longer.data(), longer.size());
  EXPECT_EQ(fileCfgPkt.header.dlen, 196);
  EXPECT_EQ(SentOf(qzTYPE_FILECFG_REPORT).size(), 3u);
}

// A preview request sets the countdown of the channel named by its chid to 50 and leaves the
// neighbours at 0. Channel 272 is the last with a countdown.
TEST_F(Core, PreviewRequestsStartTheCountdownsOfTheirChannels) {
  SetRunLevel(30);
  RequestHeader(qzTYPE_PREVIEW_ALL_REQUEST, qzCHID_PREVIEW_BASE + 7);
  EXPECT_EQ(nspmem->previewCountdown[6], 50u);
  EXPECT_EQ(nspmem->previewCountdown[7], 0u);
  RequestHeader(qzTYPE_PREVIEW_REQUEST, qzCHID_PREVIEW_BASE + 273);  // no analog channel
  RequestHeader(qzTYPE_PREVIEW_REQUEST, qzCHID_PREVIEW_BASE + 272);
  EXPECT_EQ(nspmem->previewCountdown[271], 50u);
  auto sent = Sent();
  // Only the request for channel 7 that asks for all previews is answered with packets. The two
  // plain requests after it add none, and the one for channel 272 just starts its countdown.
  ASSERT_EQ(sent.size(), 2u);  // the acknowledgement, then the channel's line-noise preview
  EXPECT_EQ(sent[0].header.chid, qzCHID_PREVIEW_BASE + 7);
  EXPECT_EQ(sent[0].header.type, qzTYPE_PREVIEW_ACK_REPORT);
  EXPECT_EQ(sent[1].header.chid, qzCHID_PREVIEW_BASE + 7);
  EXPECT_EQ(sent[1].header.type, qzTYPE_LNC_PREVIEW_REPORT);
  RequestHeader(qzTYPE_PREVIEW_REQUEST);  // every channel
  EXPECT_EQ(nspmem->previewCountdown[100], 50u);
  EXPECT_EQ(SentOf(qzTYPE_PREVIEW_REPORT).size(), 1u);  // the header-only answer
}

// Files may be created only below the upload folder, and only for the allowed peer at a suitable
// run level. A refused block gets no acknowledgement, so the number of 0x71 packets tells the
// outcome.
TEST_F(Core, AnUploadNeverLeavesTheUploadFolder) {
  SetRunLevel(30);
  g_params.uploadPeer = "127.0.0.1";
  const std::string outside = env.folder() + "/outside";
  mkdir((env.rootFolder()).c_str(), 0700);
  mkdir((env.rootFolder() + "/upload").c_str(), 0700);
  mkdir(outside.c_str(), 0700);
  // The link lies inside the upload folder but leads out of it, so a path that looks harmless as
  // text would end up elsewhere.
  ASSERT_EQ(symlink(outside.c_str(), (env.rootFolder() + "/upload/link").c_str()), 0);
  auto upload = [&](const char* name, uint32_t block, bool last, const char* data) {
    qzPKT_UPDATE request{};
    snprintf(request.filename, sizeof request.filename, "%s", name);
    request.blockseq = block;
    request.blockend = last;
    request.blocksiz = uint32_t(strlen(data));
    memcpy(request.block, data, request.blocksiz);
    Request(request, qzTYPE_UPDATE_SET);
    // Counting also empties the socket, so each call sees the acknowledgements of its own block
    // only.
    return SentOf(0x71).size();
  };
  EXPECT_EQ(upload("/link/escaped.txt", 0, true, "x"), 0u);  // through a symbolic link: refused
  struct stat st {};
  EXPECT_NE(stat((outside + "/escaped.txt").c_str(), &st), 0);
  EXPECT_EQ(upload("/zrnignored", 0, false, "x"), 1u);  // acknowledged, not written
  EXPECT_EQ(upload("/zrnignored", 1, true, "x"), 1u);
  EXPECT_NE(stat((env.rootFolder() + "/upload/zrnignored").c_str(), &st), 0);
  EXPECT_EQ(upload("/ok.txt", 0, true, "kept"), 1u);  // the decision to ignore ended with its upload
  EXPECT_EQ(tavreltest::ReadFile(env.rootFolder() + "/upload/ok.txt"), "kept");
  // The name fills all 64 bytes of its field and leaves no room for an ending zero, so it cannot
  // be read as a string and is refused.
  char unterminated[64];
  memset(unterminated, 'a', sizeof unterminated);
  qzPKT_UPDATE request{};
  memcpy(request.filename, unterminated, sizeof unterminated);
  Request(request, qzTYPE_UPDATE_SET);
  EXPECT_TRUE(SentOf(0x71).empty());
  request = qzPKT_UPDATE{};
  strcpy(request.filename, "/long.txt");
  request.blocksiz = 2000;  // more than the block carries
  Request(request, qzTYPE_UPDATE_SET);
  EXPECT_TRUE(SentOf(0x71).empty());
  sender_.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2: not the allowed peer
  EXPECT_EQ(upload("/other.txt", 0, true, "x"), 0u);
  SetRunLevel(50);  // uploads only in update mode or standby
  // The sender is put back to the allowed peer first, so that the run level is the only reason
  // left for refusing the block.
  sender_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(upload("/running.txt", 0, true, "x"), 0u);
}

}  // namespace

namespace {

// An old-form packet: 32-bit time, chid, 8-bit type, 8-bit dlen, then the payload.
std::vector<uint8_t> OldForm(uint8_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> packet(8 + payload.size(), 0);
  packet[5] = 0x80;
  packet[6] = type;
  // The length is counted in words and has 8 bits, so a payload may be at most 255 * 4 = 1020
  // bytes and must be a multiple of 4.
  packet[7] = uint8_t(payload.size() / 4);
  std::copy(payload.begin(), payload.end(), packet.begin() + 8);
  return packet;
}

// Builds an upload block in the old form: a 64-byte name, three words with the block number, the
// last-block flag and the data size, then the data. The payload is padded to whole words, so 2
// bytes of data give 78 bytes, rounded up to 80, and a datagram of 88.
std::vector<uint8_t> OldBlock(const char* name, uint32_t number, bool last, const std::string& data) {
  std::vector<uint8_t> payload(64 + 12, 0);
  memcpy(payload.data(), name, strlen(name));
  const uint32_t fields[3] = {number, last ? 1u : 0u, uint32_t(data.size())};
  memcpy(payload.data() + 64, fields, sizeof fields);
  payload.insert(payload.end(), data.begin(), data.end());
  payload.resize((payload.size() + 3) / 4 * 4, 0);
  return OldForm(0xF1, payload);
}

// The sender's address decides whether a playback request is served. Loopback addresses are
// accepted without any setting, others only when they equal controlPeer, and a refused request is
// counted but gets no packet back.
TEST_F(Core, PlaybackIsControlledOnlyFromThisComputerOrTheAllowedController) {
  SetRunLevel(qzRUNLEVEL_RUNNING);
  qzPKT_TAVREL state{};
  state.mode = 6;  // report the state
  auto answers = [&](uint32_t address) {
    sender_.sin_addr.s_addr = htonl(address);
    Request(state, qzTYPE_TAVREL_SET);
    return SentOf(qzTYPE_TAVREL_REPORT).size();
  };
  EXPECT_EQ(answers(INADDR_LOOPBACK), 2u);  // the echo, then the state
  EXPECT_EQ(answers(0x7F000002), 2u);       // 127.0.0.2: this computer too
  const uint32_t refused = g_nRefusedRequests;
  EXPECT_EQ(answers(0x0A010203), 0u);  // 10.1.2.3: not even echoed
  EXPECT_EQ(g_nRefusedRequests, refused + 1);
  g_params.controlPeer = "10.1.2.3";
  EXPECT_EQ(answers(0x0A010203), 2u);
  EXPECT_EQ(answers(0x0A010204), 0u);
}

TEST_F(Core, InTheUpdateModeOldFormBlocksAreAcknowledgedInTheirOwnForm) {
  g_params.uploadPeer = "127.0.0.1";
  SetRunLevel(78);
  nspmem->clock = 0x200000009ull;
  const auto first = OldBlock("/boot/image.bin", 0, false, "0123"), last = OldBlock("/boot/image.bin", 1, true, "4567");
  Deliver(first.data(), first.size());
  Deliver(last.data(), last.size());
  const auto acks = SentDatagrams();
  ASSERT_EQ(acks.size(), 2u);
  // The acknowledgement is as long as the block it answers, and its type is 0xF1 without the top
  // bit, 0x71.
  EXPECT_EQ(acks[1].size(), last.size());
  EXPECT_EQ(acks[1][6], 0x71);
  uint32_t time;
  memcpy(&time, acks[1].data(), 4);
  EXPECT_EQ(time, 9u);
  EXPECT_EQ(tavreltest::ReadFile(env.rootFolder() + "/upload/boot/image.bin"), "01234567");
  // A block that says it carries more than it does is refused.
  auto lying = OldBlock("/boot/other.bin", 0, true, "ab");
  // Byte 80 is the low byte of the data size: 8 for the header, 64 for the name and 8 for the two
  // words before it. The header's length still agrees with the datagram, so only the claimed 200
  // bytes of data are wrong.
  lying[8 + 64 + 8] = 200;
  Deliver(lying.data(), lying.size());
  EXPECT_TRUE(SentDatagrams().empty());
}

}  // namespace
