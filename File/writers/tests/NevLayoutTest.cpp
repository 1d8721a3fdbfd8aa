// Byte layouts of the event files of every version: the basic header, the extended
// headers in their order, and every kind of data packet.

#include <gtest/gtest.h>

#include "File/writers/NevFile.h"
#include "File/writers/tests/WriterTestSupport.h"

namespace filewriters::testing {
namespace {

// A configuration with two spike channels, a channel without spike processing, a digital
// input that does not capture followed by one that does, a serial input that captures, a video source and a
// tracked object.
void FillEventConfig(TableConfig& config) {
  config.instance = 3;
  ChannelView& one = config.AddSpikeChannel(1);  // uV, 8191 / 1 over 32764: 250 nV per unit
  // A negative threshold goes to the low field at offset 18 and leaves the high field at 0;
  // channel 2's positive 150 does the reverse.
  one.thresholdLevel = -200;
  // Two valid first hoops give a unit count of 2 in the NEUEVWAV header.
  one.firstHoopValid = {1, 0, 1, 0, 0};
  ChannelView& two = config.AddSpikeChannel(2);
  two.thresholdLevel = 150;
  two.user = {-32767, 32767, -5000, 5000, 1, Chars<8>("mV")};  // 152,590 nV: saturates
  two.spikeFilter = 2;
  // The zero low-pass half makes the filter header fall back to the hardware filter's 7500000 and
  // order 3, while the high-pass half comes from here. The third number, 2, does not reach the
  // header, whose type field is 1 for both channels.
  config.filters[{1, 2}] = {250000, 4, 2, 0, 0, 0};  // high-pass only
  // Without spike capabilities channel 3 gets no extended header at all.
  config.AddSpikeChannel(3).spikeCaps = 0;
  // The first digital input does not capture; the header names the one that does.
  config.channels[4].label = Chars<16>("idle-in");
  ChannelView& dig = config.channels[6];
  dig.label = Chars<16>("digital-in");
  dig.dinpOptions = 0x2000;
  ChannelView& ser = config.channels[5];
  ser.label = Chars<16>("serial-in");
  ser.dinpOptions = 0x1;
  // Channel 4 comes first on purpose: a writer that simply took the first input would name
  // "idle-in" in the header.
  config.digitalInputs = {4, 6};
  config.serialInputs = {5};
  config.video = VideoSource{Chars<16>("camera"), 29.97f};
  // The index 2 is written too, at offset 10, between the 3 at offset 8 and the 4 at offset 12.
  config.tracks[2] = TrackObject{Chars<16>("rat-head"), 3, 4};
}

// Layouts are built from integers, so a float is compared by its bit pattern; 1.5f gives
// 0x3FC00000. Copying the bytes avoids reading a float through an integer pointer, which C++ does
// not allow.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// The packet size is 8 bytes plus 48 samples of 2 bytes, 104 in all; 3.0 adds 4 for its 64-bit
// time.
struct NevVersionCase {
  FileVersion version;
  const char* magic;
  uint8_t major, minor;
  uint32_t packetBytes;
};

class NevHeaders : public ::testing::TestWithParam<NevVersionCase> {};

// Compares the whole file with bytes built from the layout, so a header that is missing, extra or
// out of order fails as surely as a wrong field.
TEST_P(NevHeaders, BasicAndExtendedHeadersInOrder) {
  const auto& v = GetParam();
  TableConfig config;
  FillEventConfig(config);
  RecorderState recorder;
  recorder.description = std::string(300, 'c');  // fills the field, no terminator
  TempFolder folder;
  {
    auto writer = MakeWriter(v.version, recorder, config);
    ASSERT_TRUE(writer->Open(folder / "run"));
    EXPECT_EQ(writer->PacketBytes(), v.packetBytes);
  }
  // Both flags mean "this version or later": 2.2 brings the label, filter and digital headers, 2.3
  // the video and tracking headers and the spike length at offset 22, which is 0 before that.
  const bool v22 = v.version != FileVersion::V21;
  const bool v23 = v.version == FileVersion::V23 || v.version == FileVersion::V30;
  auto wav = [&](uint16_t chan, uint16_t factor, int16_t high, int16_t low, uint8_t units) {
    return Layout(32, {Txt(0, 8, "NEUEVWAV"), Num(8, 2, chan), Num(10, 1, 1), Num(11, 1, chan),
                       Num(12, 2, factor), Num(16, 2, uint16_t(high)), Num(18, 2, uint16_t(low)),
                       Num(20, 1, units), Num(21, 1, 2), Num(22, 2, v23 ? 48 : 0)});
  };
  auto lbl = [](uint16_t chan, const std::string& label) {
    return Layout(32, {Txt(0, 8, "NEUEVLBL"), Num(8, 2, chan), Txt(10, 16, label)});
  };
  auto flt = [](uint16_t chan, uint32_t hp, uint32_t hpOrder, uint32_t lp, uint32_t lpOrder) {
    return Layout(32, {Txt(0, 8, "NEUEVFLT"), Num(8, 2, chan), Num(10, 4, hp), Num(14, 4, hpOrder),
                       Num(18, 2, 1), Num(20, 4, lp), Num(24, 4, lpOrder), Num(28, 2, 1)});
  };
  auto dig = [](const std::string& label, uint8_t mode) {
    return Layout(32, {Txt(0, 8, "DIGLABEL"), Txt(8, 16, label), Num(24, 1, mode)});
  };
  // Headers are grouped by channel, not by kind: waveform, label and filter of channel 1 come
  // before anything of channel 2.
  std::vector<std::vector<uint8_t>> extended = {wav(1, 250, 0, -200, 2)};
  if (v22) extended.insert(extended.end(), {lbl(1, "elec1"), flt(1, 300, 1, 7500000, 3)});
  extended.push_back(wav(2, 65535, 150, 0, 0));
  if (v22)
    extended.insert(extended.end(), {lbl(2, "elec2"), flt(2, 250000, 4, 7500000, 3),
                                     dig("digital-in", 1), dig("serial-in", 0)});
  if (v23) {
    extended.push_back(Layout(32, {Txt(0, 8, "VIDEOSYN"), Num(8, 2, 1), Txt(10, 16, "camera"),
                                   Num(26, 4, FloatBits(29.97f))}));
    extended.push_back(Layout(32, {Txt(0, 8, "TRACKOBJ"), Num(8, 2, 3), Num(10, 2, 2), Num(12, 2, 4),
                                   Txt(14, 16, "rat-head")}));
  }
  // Also the offset of the first data packet: 400 for 2.1 with 2 headers, 592 for 2.2 with 8, and
  // 656 for 2.3 and 3.0 with 10.
  const uint32_t headerBytes = 336 + 32 * static_cast<uint32_t>(extended.size());
  // The time runs year, month, day of week, day, so the 2 before the 14 is a Tuesday. The
  // 300-character description is cut to its 256-byte field.
  std::vector<uint8_t> expected =
      Layout(336, {Txt(0, 8, v.magic), Num(8, 1, v.major), Num(9, 1, v.minor), Num(10, 2, 1),
                   Num(12, 4, headerBytes), Num(16, 4, v.packetBytes), Num(20, 4, 30000), Num(24, 4, 30000),
                   Num(28, 2, 2023), Num(30, 2, 11), Num(32, 2, 2), Num(34, 2, 14), Num(36, 2, 22),
                   Num(38, 2, 13), Num(40, 2, 20), Num(42, 2, 123), Txt(44, 32, "File Dialog v7.7.0 Inst 3"),
                   Txt(76, 256, std::string(256, 'c')), Num(332, 4, extended.size())});
  for (const auto& e : extended) expected.insert(expected.end(), e.begin(), e.end());
  EXPECT_EQ(ReadFile(folder / "run.nev"), expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, NevHeaders,
                         ::testing::Values(NevVersionCase{FileVersion::V21, "NEURALEV", 2, 1, 104},
                                           NevVersionCase{FileVersion::V22, "NEURALEV", 2, 2, 104},
                                           NevVersionCase{FileVersion::V23, "NEURALEV", 2, 3, 104},
                                           NevVersionCase{FileVersion::V30, "QVEVENTS", 3, 0, 108}));

TEST(NevHeaders, PacketSizeForEventsOnlyAndMultiInstrumentResolution) {
  struct Case {
    FileVersion version;
    bool spikes, events, multi;
    uint32_t packetBytes, resolution;
  };
  // Without spikes a packet shrinks to 36 bytes, or 40 with the 64-bit time of 3.0. Several
  // instruments change the time resolution to 1,000,000,000 per second and put "Hub1-" before the
  // file name.
  for (const Case& c : {Case{FileVersion::V22, false, true, false, 36, 30000},
                        Case{FileVersion::V30, false, true, false, 40, 30000},
                        Case{FileVersion::V22, true, false, false, 104, 30000},
                        Case{FileVersion::V30, true, true, true, 108, 1000000000}}) {
    TableConfig config;
    config.multi = c.multi;
    RecorderState recorder;
    recorder.recordSpikes = c.spikes;
    recorder.recordEvents = c.events;
    TempFolder folder;
    { ASSERT_TRUE(MakeWriter(c.version, recorder, config)->Open(folder / "run")); }
    Bytes nev{ReadFile(folder / (c.multi ? "Hub1-run.nev" : "run.nev"))};
    ASSERT_EQ(nev.data.size(), 336u);
    EXPECT_EQ(nev.U32(16), c.packetBytes);
    EXPECT_EQ(nev.U32(20), c.resolution);
    EXPECT_EQ(nev.Slice(44, 32), Layout(32, {Txt(0, 32, "File Dialog v7.7.0")}));
  }
}

// The factor is nanovolts per digital unit: the unit's size in nV x anamax / digmax, cut to a
// whole number and capped at 65535. So 1000 x 8191 / 32764 is 250, and 1,000,000 x 5 / 32767 is
// 152. A zero gain or digital maximum leaves the unit's size undivided.
TEST(NevHeaders, DigitisationFactorPerUnit) {
  struct Case {
    const char* unit;
    int32_t anamax, gain;
    int16_t digmax;
    uint16_t factor;
  };
  const Case cases[] = {
      {"uV", 8191, 1, 32764, 250},          // the front end's default: readers recognise 250
      {"\xB5V", 8191, 1, 32764, 250},       // micro sign of the older character set
      {"\xC2\xB5V", 8191, 1, 32764, 250},   // the same in UTF-8
      {"uV", 8191, 0, 32764, 1000},         // no gain: never divides
      {"uV", 8191, 1, 0, 1000},             // no digital maximum
      {"mV", 5, 1, 32767, 152},             // 1,000,000 x 5 / 32767 nV
      {"mV", 5000, 1, 32767, 65535},        // 152,590 nV saturates, never wraps
      {"mV", 5000, 0, 32767, 65535},        // unscaled 1,000,000 saturates
      {"V", 5, 1, 32767, 1000},             // any other unit
  };
  TableConfig config;
  unsigned chan = 1;
  for (const Case& c : cases) config.AddSpikeChannel(chan++).user = {0, c.digmax, 0, c.anamax, c.gain, Chars<8>(c.unit)};
  RecorderState recorder;
  TempFolder folder;
  { ASSERT_TRUE(CNevFile21(recorder, config).Open(folder / "run")); }
  Bytes nev{ReadFile(folder / "run.nev")};
  // Version 2.1 writes just the waveform header for a spike channel, so header k belongs to case
  // k. From 2.2 on, label and filter headers would come in between and break the 32-byte stride.
  ASSERT_EQ(nev.U32(332), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(nev.U16(336 + 32 * k + 12), cases[k].factor) << k;
}

TEST(NevHeaders, NoEventFileWithoutSpikesOrEvents) {
  TableConfig config;
  RecorderState recorder;
  recorder.recordSpikes = recorder.recordEvents = false;
  TempFolder folder;
  CNevFile23 writer(recorder, config);
  // Open still succeeds when there is nothing to record; the file is simply not created.
  ASSERT_TRUE(writer.Open(folder / "run"));
  EXPECT_FALSE(Exists(folder / "run.nev"));
}

// Every kind of data packet, 2.3 and 3.0, after the 336-byte header of an instance
// without extended headers. P = 104 (2.3) / 108 (3.0).
class NevPackets : public ::testing::TestWithParam<bool /*v30*/> {
 protected:
  void SetUp() override {
    // Must be set before Open for the side file to be there when the spike is written.
    config.pca = true;
    // The first branch is converted to the base pointer explicitly because pointers to the two
    // writer classes have no common type for the conditional.
    writer = GetParam() ? std::unique_ptr<CNevFile>(std::make_unique<CNevFile30>(recorder, config))
                        : std::make_unique<CNevFile23>(recorder, config);
    ASSERT_TRUE(writer->Open(folder / "run"));
  }
  // Expected packet: time, id and the fields at their 2.x offsets (shifted by 4 in 3.0).
  std::vector<uint8_t> Packet(uint64_t time, uint16_t id, std::initializer_list<LayoutField> fields) {
    const size_t shift = GetParam() ? 4 : 0;
    std::vector<uint8_t> out = Layout(P(), {Num(0, GetParam() ? 8 : 4, time), Num(4 + shift, 2, id)});
    for (LayoutField f : fields) {
      f.offset += shift;
      // Each field is laid out alone and just its own bytes are copied, so fields set earlier
      // survive. The bound at P() drops whatever would run past the packet.
      auto one = Layout(P(), {f});
      for (size_t b = f.offset; b < f.offset + f.size && b < P(); ++b) out[b] = one[b];
    }
    return out;
  }
  size_t P() const { return GetParam() ? 108 : 104; }
  // Destroys the writer so that the file is complete before it is read, so a test can call this
  // once and write nothing afterwards. Splitting starts at the header size stored in the file, and
  // the remainder check catches a partial packet at the end.
  std::vector<std::vector<uint8_t>> Written() {
    writer.reset();
    Bytes nev{ReadFile(folder / "run.nev")};
    std::vector<std::vector<uint8_t>> packets;
    for (size_t at = nev.U32(12); at + P() <= nev.data.size(); at += P()) packets.push_back(nev.Slice(at, P()));
    EXPECT_EQ((nev.data.size() - nev.U32(12)) % P(), 0u);
    return packets;
  }

  TableConfig config;
  RecorderState recorder;
  TempFolder folder;
  // Declared last, so it is destroyed first, while the configuration, recorder state and folder it
  // was made with still exist.
  std::unique_ptr<CNevFile> writer;
};

TEST_P(NevPackets, EveryKindAtItsOffsets) {
  const bool v30 = GetParam();
  const uint64_t big = 0x123456789ull;  // 3.0 keeps all 64 bits, 2.x the low 32

  // The data is 16 bytes that begin with the three features, then 48 samples of 2 bytes. Only the
  // samples go to the event file.
  TestPacket spike(big, 7, 2, 16 + 96);
  spike.Put<float>(0, 1.5f).Put<float>(4, -2.0f).Put<float>(8, 0.25f);
  for (int s = 0; s < 48; ++s) spike.Put<int16_t>(16 + 2 * s, static_cast<int16_t>(s - 24));
  writer->WriteSpike(spike);

  // The packet's own time is 0, so the expected time shows that the time passed to the call is the
  // one written.
  TestPacket digital(0, 4, 0, 12);
  digital.Put<uint32_t>(0, 0xBEEF).Put<uint32_t>(4, 0x0F).Put<uint32_t>(8, 2);
  EXPECT_EQ(writer->WriteDigital(big, digital), P());
  TestPacket serial(0, 5, 0, 4);
  serial.Put<uint32_t>(0, 'A');
  EXPECT_EQ(writer->WriteSerial(big, serial), P());

  TestPacket comment(big, 0x8000, 0x31, 16 + 128);
  const std::string text(128, 'x');
  // One comment becomes two packets, the first with the colour and the second with the ticks since
  // the earlier time given here: big - (big - 30000) = 30000.
  comment.Put<uint8_t>(0, 1).Put<uint64_t>(4, big - 30000).Put<uint32_t>(12, 0xFF00FF00).PutText(16, text);
  writer->WriteComment(comment);

  TestPacket video(big, 0x8000, 0x29, 12);
  video.Put<uint16_t>(0, 3).Put<uint32_t>(2, 1234).Put<uint32_t>(6, 5678).Put<uint16_t>(10, 1);
  writer->WriteVideoSync(video);

  TestPacket tracking(big, 0x8000, 0x5F, 8 + 256);
  tracking.Put<uint16_t>(0, 1).Put<uint16_t>(2, 2).Put<uint16_t>(4, 3).Put<uint16_t>(6, 4);
  // More coordinates than a packet holds, each with its own value, so that the cut and the order
  // both show.
  for (int k = 0; k < 128; ++k) tracking.Put<uint16_t>(8 + 2 * k, static_cast<uint16_t>(1000 + k));
  writer->WriteTracking(tracking);

  TestPacket button(big, 0x8000, 0x5E, 4);
  button.Put<uint16_t>(0, 9);
  writer->WriteButtonTrigger(button);

  TestPacket log(big, 0x8000, 0x63, 144);
  // The source fills its 16 bytes without a terminator; the file keeps 15 characters, leaving the
  // last byte for the NUL.
  log.Put<uint16_t>(0, 1).PutText(2, "a-source-of-16ch").PutText(18, std::string(126, 'L'));
  writer->WriteLog(log);
  // Only 3.0 has a packet for this, so for 2.3 the call must add nothing.
  writer->WriteRecordingState(big, kStatePaused);

  // For 2.x the high half is lost: 0x123456789 becomes 0x23456789.
  const uint64_t t = v30 ? big : (big & 0xFFFFFFFF);
  std::vector<LayoutField> wave;
  for (int s = 0; s < 48; ++s) wave.push_back(Num(8 + 2 * s, 2, uint16_t(s - 24)));
  std::vector<uint8_t> spikeExpected = Packet(t, 7, {Num(6, 1, 2)});
  {
    // Lays the samples over the packet two bytes at a time, moved by 4 in 3.0, leaving the time,
    // id and unit in place.
    for (auto f : wave) {
      f.offset += v30 ? 4 : 0;
      auto one = Layout(P(), {f});
      spikeExpected[f.offset] = one[f.offset];
      spikeExpected[f.offset + 1] = one[f.offset + 1];
    }
  }
  // 92 bytes in both versions, 104 - 12 or 108 - 16, so the 128-character text is cut at the same
  // place.
  const size_t textRoom = P() - (v30 ? 16 : 12);
  std::vector<std::vector<uint8_t>> expected = {
      spikeExpected,
      Packet(t, 0, {Num(6, 1, v30 ? 3 : 1), Num(8, 4, 0xBEEF), Num(12, 4, v30 ? 0x0F : 0)}),
      Packet(t, 0, {Num(6, 1, 129), Num(8, 4, 'A')}),
      Packet(t, 0xFFFF, {Num(6, 1, 1), Num(7, 1, 0), Num(8, 4, 0xFF00FF00), Txt(12, textRoom, text)}),
      Packet(t, 0xFFFF, {Num(6, 1, 1), Num(7, 1, 1), Num(8, 4, 30000), Txt(12, textRoom, text)}),
      Packet(t, 0xFFFE, {Num(6, 2, 3), Num(8, 4, 1234), Num(12, 4, 5678), Num(16, 4, 1)}),
  };
  std::initializer_list<LayoutField> trackHead = {Num(6, 2, 1), Num(8, 2, 2), Num(10, 2, 3), Num(12, 2, 4)};
  std::vector<uint8_t> track = Packet(t, 0xFFFD, trackHead);
  // Room for 45 coordinates in both versions, 90 / 2, out of the 128 sent. Each is stored low byte
  // first: 1000 is E8 03.
  const size_t coords = (P() - (v30 ? 18 : 14)) / 2;
  for (size_t k = 0; k < coords; ++k) {
    size_t at = (v30 ? 18 : 14) + 2 * k;
    track[at] = static_cast<uint8_t>(1000 + k);
    track[at + 1] = static_cast<uint8_t>((1000 + k) >> 8);
  }
  expected.push_back(track);
  expected.push_back(Packet(t, 0xFFFC, {Num(6, 2, 9)}));
  expected.push_back(Packet(t, 0xFFFB, {Num(6, 2, 1), Txt(8, 15, "a-source-of-16c"),
                                        Txt(24, P() - (v30 ? 28 : 24), std::string(126, 'L'))}));
  // Built directly at its 3.0 offsets because there is no 2.x form for Packet to shift.
  if (v30) expected.push_back(Layout(P(), {Num(0, 8, big), Num(8, 2, 0xFFF9), Num(10, 1, 2)}));

  auto packets = Written();
  ASSERT_EQ(packets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(packets[i], expected[i]) << "packet " << i;

  // The spike's feature triple went to the side file.
  Bytes pca{ReadFile(folder / "run.pca")};
  // One spike leaves three 4-byte floats and no header.
  ASSERT_EQ(pca.data.size(), 12u);
  EXPECT_EQ(pca.U32(0), FloatBits(1.5f));
  EXPECT_EQ(pca.U32(8), FloatBits(0.25f));
}

INSTANTIATE_TEST_SUITE_P(Versions, NevPackets, ::testing::Values(false, true));

TEST(NevPackets, OlderVersionsDropEventKindsTheyDoNotHaveAndBadInstruments) {
  for (FileVersion v : {FileVersion::V21, FileVersion::V22, FileVersion::V23}) {
    TableConfig config;
    RecorderState recorder;
    TempFolder folder;
    {
      auto writer = MakeWriter(v, recorder, config);
      ASSERT_TRUE(writer->Open(folder / "run"));
      TestPacket comment(1, 0x8000, 0x31, 144);
      writer->WriteComment(comment);
      TestPacket log(1, 0x8000, 0x63, 144);
      writer->WriteLog(log);
      writer->WriteRecordingState(1, kStateStarted);
      // Instrument bytes count from 0. Both 3 and the stopped instrument's 1 must return 0 bytes
      // and leave the file as it was.
      TestPacket foreign(1, 0, 0, 12, 3);  // instrument byte 3
      EXPECT_EQ(writer->WriteDigital(1, foreign), 0u);
      TestPacket absent(1, 0, 0, 12, 1);  // instrument 2 is not running
      EXPECT_EQ(writer->WriteDigital(1, absent), 0u);
    }
    // For 2.3 the file is 336 + 3 x 104 = 648 bytes; the recording state adds nothing to it. For
    // 2.1 and 2.2 it stays at the bare header.
    const size_t comments = v == FileVersion::V23 ? 3 : 0;  // two comment packets and the log
    EXPECT_EQ(ReadFile(folder / "run.nev").size(), 336 + comments * 104) << int(v);
  }
}

TEST(NevPackets, CommentTextCutAtPacketEndWithoutTerminator) {
  TableConfig config;
  RecorderState recorder;
  recorder.recordSpikes = false;  // P = 36: 24 bytes of text fit
  TempFolder folder;
  {
    CNevFile23 writer(recorder, config);
    ASSERT_TRUE(writer.Open(folder / "run"));
    TestPacket comment(100, 0x8000, 0x31, 16 + 32);
    comment.PutText(16, "0123456789abcdefghijklmnopqrstuv");
    writer.WriteComment(comment);
  }
  Bytes nev{ReadFile(folder / "run.nev")};
  // Both packets of the comment are there at 36 bytes each. In the first, text starts at 12 and
  // runs to the packet's end, so its 24th character, "n", takes the last byte.
  ASSERT_EQ(nev.data.size(), 336u + 2 * 36);
  EXPECT_EQ(nev.Slice(336 + 12, 24), Layout(24, {Txt(0, 24, "0123456789abcdefghijklmn")}));
}

}  // namespace
}  // namespace filewriters::testing
