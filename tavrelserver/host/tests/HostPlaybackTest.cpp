// The file playback in the test process: sets written by the recording program's own
// writers in every version, and hand-made files for the section index, the refusals of
// damaged headers, seeking, looping and the words written.

#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/host/tests/HostTestSupport.h"
#include "tavrelserver/tests/RecordingWriter.h"

#include "File/writers/tests/WriterTestSupport.h"

#include <cstdio>

namespace {

using hosttest::Printed;
using tavreltest::NsxChannelSpec;
using tavreltest::NsxPacketSpec;
using tavreltest::WriteNsx;
using tavreltest::WriteNsx21;

// The fixture stands in for the processing loop: Open() loads a set, Play() writes one record into
// the ring and takes it straight out again. No thread is started here, so each check sees exactly
// the sample just played.
class Playback : public hosttest::Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    g_params.playOnce = 0;
    g_params.maxDigital = 0;
    g_PktQueueLen = 0;
  }
  void TearDown() override {
    FileShutdown();
    // The playback state is global and outlives the test; Open() clears the pause again for the
    // next set.
    g_playback.paused = true;
    Host::TearDown();
  }
  std::string Path(const std::string& name) { return env.folder() + "/" + name; }

  // Opens a set and lets it play from its start.
  int Open(const std::string& path) {
    int result = 0;
    output = Printed([&] { result = FileInit(path.c_str()); });
    // The ring is global too. Clearing its header puts the indexes left by an earlier Open() back
    // to the start, which matters to tests that open several files in a row.
    nspmem->ring = NspRingHeader{};
    nspmem->clock = 0;
    // Opening a file leaves the playback paused, so this has to follow FileInit. It is cleared
    // after a failed open as well, so a pause left from before cannot be why Play() then returns
    // null.
    g_playback.paused = false;
    return result;
  }
  // Plays one sample as the processing keeps pace: the record goes out as it is written,
  // the clock taking its time and its packets queued. The record written, or null when none was.
  const NspSampleRecord* Play() {
    // The slot of the coming record is the write index before FileSample, which moves the index
    // on. An index that has not moved means nothing was written.
    const uint32_t write = nspmem->ring.write;
    FileSample();
    // Setting the output index level with the write index marks the record as taken. The ring thus
    // never fills, even over the 12,000 samples one test plays.
    NspStoreOutputIndex(nspmem->ring.write);
    if (nspmem->ring.write == write) return nullptr;
    const NspSampleRecord& record = nspmem->records[write];
    // The clock has to move before the events are sent, because a comment packet is stamped with
    // it. Records without the timed flag leave the clock alone.
    if (record.sourceFlags & NSP_RECORD_TIMED) nspmem->clock = NspRecordTime(record);
    // Silent records, the run-up after a seek, move the clock but queue no packets.
    if (!(record.sourceFlags & NSP_RECORD_SILENT)) {
      TavrelSendRecordEvents(write);
      TavrelSendRecordEventsBehindInputs(write);
    }
    // This points into the ring, not to a copy: the slot is written again once the ring has gone
    // round.
    return &record;
  }
  static int16_t FrontEnd(const NspSampleRecord* record, int lane) {
    // Front-end words are stored inverted around 32,768, so the same subtraction gives the value
    // back: word 32,767 is 1 and word 65,535 is -32,767. Lanes count from 0 in banks of 32, so
    // lane 33 is bank 1, channel 1.
    return int16_t(32768 - record->frontEnd[lane / 32].chan[lane % 32]);
  }
  std::vector<qzPKT_HEADER> Queued() {
    std::vector<qzPKT_HEADER> packets;
    // Packets lie end to end, each a 16-byte header and dlen words of 4 bytes: a dlen of 252 makes
    // a step of 1,024 bytes. The loop stops when less than a whole header is left.
    for (uint32_t at = 0; at + 16 <= g_PktQueueLen;) {
      qzPKT_HEADER h;
      memcpy(&h, g_PktQueue + at, sizeof h);
      packets.push_back(h);
      at += 16 + 4 * h.dlen;
    }
    return packets;
  }

  std::string output;
};

// ---- Sets of the recording program's writers ------------------------------------------

struct WriterCase {
  filewriters::FileVersion version;
  uint64_t firstTime;  // 2.1 continuous files carry no time: their set starts at 0
  int factor;          // 2.1 files have a maximum digital value of 8,191
  uint32_t filever;
  bool comments;  // 2.1 and 2.2 event files carry none
};

class WrittenSets : public Playback, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(WrittenSets, ContinuousValuesAndDigitalSerialAndCommentEventsPlayAtTheirSamples) {
  using namespace filewriters;
  using namespace filewriters::testing;
  const WriterCase& c = GetParam();
  TableConfig config;
  RecorderState recorder;
  for (unsigned chan = 1; chan <= 3; ++chan) config.AddSpikeChannel(chan);
  config.AddGroup(1, 5, 1, {1, 2, 3});
  // The group arrays count from 0, so index 4 is group 5, the one that goes into the .ns5 file.
  // The channel table below is indexed by the channel number itself.
  recorder.groupPresent[4] = recorder.groupRecorded[4] = true;
  ChannelView& dig = config.channels[6];
  dig.dinpOptions = 0x2000;
  ChannelView& ser = config.channels[5];
  ser.dinpOptions = 0x1;
  config.digitalInputs = {6};
  config.serialInputs = {5};
  const std::string base = Path("run");
  {
    // The writer goes out of scope at the end of this block, before Open() reads the set.
    auto writer = MakeWriter(c.version, recorder, config);
    ASSERT_TRUE(writer->Open(base));
    for (int s = 0; s < 40; ++s) ASSERT_TRUE(writer->WriteContinuous(GroupPacket(c.firstTime + s, 5, 3, int16_t(10 * s))));
    TestPacket digital(0, 6, 0, 12);
    digital.Put<uint32_t>(0, 0xBEEF).Put<uint32_t>(4, 0x0F).Put<uint32_t>(8, 2);
    // The events are written after all 40 points but carry times 7, 9 and 12 samples into the set.
    // Playback has to place them by time, not by the order of writing.
    writer->WriteDigital(c.firstTime + 7, digital);
    TestPacket serial(0, 5, 0, 4);
    serial.Put<uint32_t>(0, 'A');
    writer->WriteSerial(c.firstTime + 9, serial);
    TestPacket comment(c.firstTime + 12, 0x8000, 0x31, 16 + 8);
    comment.Put<uint8_t>(0, 0).Put<uint32_t>(12, 0xFF00FF00).PutText(16, "note");
    writer->WriteComment(comment);
  }
  ASSERT_EQ(Open(base + ".ns5"), 1) << output;
  EXPECT_EQ(g_playback.filever, c.filever) << output;
  EXPECT_EQ(g_nMaxFileChans, 3);
  for (int s = 0; s < 40; ++s) {
    // Emptied for each sample, so the first packet found below belongs to this sample alone.
    g_PktQueueLen = 0;
    const NspSampleRecord* record = Play();
    ASSERT_NE(record, nullptr) << s;
    // Each lane adds its own number to the ramp: sample 12, lane 2 is 122, and 488 from a 2.1 file
    // with its factor of 4.
    for (int lane = 0; lane < 3; ++lane) ASSERT_EQ(FrontEnd(record, lane), c.factor * (10 * s + lane)) << s << " " << lane;
    // The digital word is a level: 0 before its event, then repeated in every later record.
    EXPECT_EQ(record->dinp, s >= 7 ? 0xBEEF : 0) << s;
    // A serial byte is in one record only, with 'A' (0x41) in the high byte over a low byte of 1.
    EXPECT_EQ(record->serial, s == 9 ? 0x4101 : 0) << s;
    const auto queued = Queued();
    const bool comment = !queued.empty() && queued[0].type == qzTYPE_COMMENT_REPORT;
    EXPECT_EQ(comment, c.comments && s == 12) << s;
    if (comment) {
      // The set's first sample plays at clock 0, so a comment recorded at 1,012 goes out stamped
      // 12.
      EXPECT_EQ(queued[0].time, uint64_t(s));  // stamped with the processor clock
      qzPKT_COMMENT sent;
      memcpy(&sent, g_PktQueue, sizeof sent);
      EXPECT_STREQ(sent.comment, "note");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryVersion, WrittenSets,
    ::testing::Values(WriterCase{filewriters::FileVersion::V21, 0, 4, 0x101, false},
                      WriterCase{filewriters::FileVersion::V22, 1000, 1, 0x202, false},
                      WriterCase{filewriters::FileVersion::V23, 1000, 1, 0x302, true},
                      WriterCase{filewriters::FileVersion::V30, 1000, 1, 0x403, true}));

// ---- Sections ------------------------------------------------------------------------

std::vector<std::vector<int16_t>> Points(std::initializer_list<int16_t> values) {
  std::vector<std::vector<int16_t>> points;
  for (int16_t v : values) points.push_back({v});
  return points;
}

TEST_F(Playback, AGapPlaysZerosAndTheNextSectionStartsAtItsOwnTime) {
  for (bool v30 : {false, true}) {
    WriteNsx(Path("gap.ns5"), v30, 1, {{1}},
             {{500, 3, Points({1, 2, 3})}, {510, 2, Points({4, 5})}, {600, 1, Points({6})}});
    ASSERT_EQ(Open(Path("gap.ns5")), 1) << output;
    // Times count from the first section: 500, 510 and 600 become 0, 10 and 100. The last section
    // has one point, hence 101 samples.
    EXPECT_EQ(g_playback.numOfSamples, 101u);
    std::vector<int16_t> played;
    for (int s = 0; s < 101; ++s) played.push_back(FrontEnd(Play(), 0));
    std::vector<int16_t> expected(101, 0);
    expected[0] = 1, expected[1] = 2, expected[2] = 3, expected[10] = 4, expected[11] = 5, expected[100] = 6;
    EXPECT_EQ(played, expected) << "3.0: " << v30;
  }
}

TEST_F(Playback, RestartedTimesDropTheEarlierPointsAndAShortLastPacketPlaysWhatExists) {
  std::vector<std::vector<int16_t>> hundred(100, std::vector<int16_t>{7});
  WriteNsx(Path("restart.ns5"), false, 1, {{1}},
           {{0, 100, hundred}, {0, 2, Points({1, 2})}, {2, 10, Points({3, 4, 5, 6})}});
  ASSERT_EQ(Open(Path("restart.ns5")), 1);
  EXPECT_NE(output.find("Ignoring 100 restarted sync data points at the beginning"), std::string::npos) << output;
  EXPECT_NE(output.find("Fewer trailing data points than specified by section header"), std::string::npos) << output;
  // The second section's time falls back to 0, which drops the 100 points before it. The third
  // starts at 2 and announces 10 points but holds 4, so the set ends at 2 + 4 = 6.
  EXPECT_EQ(g_playback.numOfSamples, 6u);
  for (int16_t v : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(FrontEnd(Play(), 0), v);
}

TEST_F(Playback, ALowerRateFileIsReadOncePerPeriodAndUpsampledToItsLevel) {
  std::vector<std::vector<int16_t>> constant(400, std::vector<int16_t>{1000});
  WriteNsx(Path("slow.ns2"), false, 30, {{1}}, {{0, 400, constant}});
  ASSERT_EQ(Open(Path("slow.ns2")), 1) << output;
  double sum = 0;
  int16_t low = 32767, high = -32768;
  // 400 points with a period of 30 samples last 12,000 samples. The first 9,000 are skipped while
  // the upsampled level settles, and the other 3,000 are averaged.
  for (int s = 0; s < 12000; ++s) {
    const int16_t v = FrontEnd(Play(), 0);
    if (s < 9000) continue;  // settled
    sum += v;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_NEAR(sum / 3000, 1000.0, 1.0);
  EXPECT_GE(low, 1000 - 50);  // the image of the 1 kHz point rate stays a few per cent
  EXPECT_LE(high, 1000 + 50);
}

TEST_F(Playback, ExtremeValuesSaturateInsteadOfWrapping) {
  // 2.1 files scale by 4: 8,191 fills the range, anything larger saturates.
  WriteNsx21(Path("wide.ns5"), 1, {1, 2}, {{-32768, 8191}, {32767, -8192}});
  ASSERT_EQ(Open(Path("wide.ns5")), 1) << output;
  const NspSampleRecord* first = Play();
  EXPECT_EQ(first->frontEnd[0].chan[0], 65535);  // -32,768 counts as -32,767, then saturates
  // 8,191 times 4 is 32,764, which still fits, so the word is 4.
  EXPECT_EQ(first->frontEnd[0].chan[1], 32768 - 32764);
  const NspSampleRecord* second = Play();
  EXPECT_EQ(second->frontEnd[0].chan[0], 32768 - 32767);
  // -8,192 times 4 is -32,768, one below the lowest level of -32,767, so this saturates too.
  EXPECT_EQ(second->frontEnd[0].chan[1], 65535);
}

TEST_F(Playback, TheEndOfTheRangeLoopsOrWithSinglePlayPausesWithItsReport) {
  WriteNsx(Path("short.ns5"), false, 1, {{1}}, {{0, 3, Points({1, 2, 3})}});
  ASSERT_EQ(Open(Path("short.ns5")), 1);
  std::vector<int16_t> looped;
  for (int s = 0; s < 7; ++s) looped.push_back(FrontEnd(Play(), 0));
  EXPECT_EQ(looped, (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));

  g_playback.single = true;
  g_PktQueueLen = 0;
  // The loop above stopped after a 1, so 2 and 3 are left in the range. The next call finds the
  // end: it writes no record, pauses and queues the report.
  Play(), Play();
  EXPECT_EQ(Play(), nullptr);
  EXPECT_TRUE(g_playback.paused);
  qzPKT_TAVREL report;
  memcpy(&report, g_PktQueue, sizeof report);
  EXPECT_EQ(report.header.type, qzTYPE_TAVREL_REPORT);
  EXPECT_EQ(report.mode, 1);
  EXPECT_EQ(report.flags, 2);
  EXPECT_EQ(Play(), nullptr);
}

TEST_F(Playback, ASeekPlaysTenThousandSilentSamplesBeforeTheTimeSought) {
  std::vector<std::vector<int16_t>> ramp;
  // The ramp starts again at 20,000 to stay within 16 bits, so sample 15,000 holds 15,000 and
  // sample 25,000 holds 5,000.
  for (int s = 0; s < 30000; ++s) ramp.push_back({int16_t(s % 20000)});
  WriteNsx(Path("long.ns5"), false, 1, {{1}}, {{0, 30000, ramp}});
  ASSERT_EQ(Open(Path("long.ns5")), 1);
  g_PktQueueLen = 0;
  TavrelSeek(25000);
  EXPECT_EQ(nspmem->clock, 15000u);
  qzPKT_TAVREL report;
  memcpy(&report, g_PktQueue, sizeof report);
  EXPECT_EQ(report.mode, 2);
  // The report names the time sought, although the clock already stands 10,000 samples earlier.
  EXPECT_EQ(report.value, 25000u);
  const NspSampleRecord* first = Play();
  EXPECT_EQ(FrontEnd(first, 0), 15000);
  EXPECT_EQ(NspRecordTime(*first), 15000u);
  EXPECT_EQ(first->sourceFlags, NSP_RECORD_TIMED | NSP_RECORD_SILENT);
  // The first record was 15,000. These 9,998 calls play 15,001 to 24,998, which leaves 24,999 for
  // the next check.
  for (int s = 1; s < 9999; ++s) Play();
  EXPECT_EQ(Play()->sourceFlags, NSP_RECORD_TIMED | NSP_RECORD_SILENT);  // 24,999: the last of the pre-roll
  const NspSampleRecord* sought = Play();
  EXPECT_EQ(FrontEnd(sought, 0), 25000 % 20000);
  EXPECT_EQ(NspRecordTime(*sought), 25000u);
  EXPECT_EQ(sought->sourceFlags, NSP_RECORD_TIMED);
}

// ---- Damaged files -------------------------------------------------------------------

TEST_F(Playback, DamagedHeadersAreRefusedWithTheirLineAndNothingPlays) {
  using tavreltest::Bytes;
  // Sound headers for two channels; the cases that capture this damage a fresh copy each.
  auto good = [] { return tavreltest::NsxHeaders(false, 1, {{1}, {2}}); };
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"no channels", [] { return tavreltest::NsxHeaders(false, 1, {}); }, "This data file has no channels"},
      {"too many", [] { return tavreltest::NsxHeaders(false, 1, {{1}}, 0, 273); },
       "A channel definition within the file is larger than allowed."},
      {"count beyond the file", [] { return tavreltest::NsxHeaders(false, 1, {{1}}, 0, 200); },
       "File appears to not have channel map definition."},
      {"electrode 0", [] { return tavreltest::NsxHeaders(false, 1, {{0}}); },
       "A channel definition within the file is larger than allowed."},
      {"electrode 273", [] { return tavreltest::NsxHeaders(false, 1, {{273}}); },
       "A channel definition within the file is larger than allowed."},
      {"not CC",
       [&] {
         Bytes b = good();
         // Byte 314 is where the first channel header starts, right after the basic header.
         b.Data()[314] = 'X';
         return b;
       },
       "Invalid extended header."},
      {"headers end too early", [] { return tavreltest::NsxHeaders(false, 1, {{1}}, 300); }, "Invalid extended header."},
      {"headers end past the file",
       [&] {
         Bytes b = good();
         // This raises the stated end of the headers to 65,535, far past a file that holds only
         // two channel headers.
         b.Data()[10] = 0xFF, b.Data()[11] = 0xFF;
         return b;
       },
       "Invalid extended header."},
      {"period 0", [] { return tavreltest::NsxHeaders(false, 0, {{1}}); }, "This data file has no sampling period"},
      {"cut in the basic header",
       [&] {
         Bytes b = good();
         b.Data().resize(200);
         return b;
       },
       "NSx file is invalid"},
      {"2.1 channel 0",
       [] {
         Bytes b;
         // A 2.1 header made by hand: period 1, one channel, and electrode number 0, which is the
         // fault under test.
         b.Text("NEURALSG", 8).Text("", 16).Put(1, 4).Put(1, 4).Put(0, 4);
         return b;
       },
       "A channel definition within the file is larger than allowed."},
  };
  for (const Case& c : cases) {
    c.make().Save(Path("bad.ns3"));
    EXPECT_EQ(Open(Path("bad.ns3")), 0) << c.name;
    EXPECT_NE(output.find(c.line), std::string::npos) << c.name << "\n" << output;
    // Every refusal prints this general line besides the one for its own fault.
    EXPECT_NE(output.find("NSx file is invalid"), std::string::npos) << c.name;
    EXPECT_EQ(Play(), nullptr) << c.name;
  }
}

TEST_F(Playback, AnalogInputsFollowTheFrontEndAndA272ChannelFileStandsAlone) {
  std::vector<NsxChannelSpec> channels;
  // Electrodes 1 to 256 are front-end channels and 257 to 272 the analog inputs.
  for (uint16_t e = 1; e <= 272; ++e) channels.push_back({e, e > 256 ? "mV" : "uV", 32767, 5000});
  std::vector<int16_t> point(272);
  for (int k = 0; k < 272; ++k) point[k] = int16_t(k);
  WriteNsx(Path("full.ns6"), false, 1, channels, {{0, 1, {point}}});
  WriteNsx(Path("full.ns5"), false, 1, {{1}}, {{0, 1, Points({-5})}});
  // The .ns5 file is opened by name, yet the values must come from the .ns6 file beside it. Each
  // channel there holds its own 0-based number, so a misplaced lane shows up, while the .ns5 file
  // holds only -5.
  ASSERT_EQ(Open(Path("full.ns5")), 1) << output;
  EXPECT_EQ(output.find("Loading ns5"), std::string::npos) << output;  // the full .ns6 suffices
  EXPECT_EQ(g_nMaxFileChans, 256);
  const NspSampleRecord* record = Play();
  // Lane 255 is the last front-end channel: bank 7, channel 31. The next value, 256, goes to the
  // first analog input.
  EXPECT_EQ(record->frontEnd[7].chan[31], 32768 - 255);
  EXPECT_EQ(record->ainp[0], 32768 - 256);
  EXPECT_EQ(record->ainp[15], 32768 - 271);
}

}  // namespace
