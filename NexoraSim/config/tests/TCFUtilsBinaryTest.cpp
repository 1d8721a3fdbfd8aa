/*
 * Checks the reader of binary TCF files over the twelve file versions it knows. A builder composes
 * a file from a version header, 160 channel records of a given size and a stream of packets; the
 * reader turns these into records of the current form, which the tests inspect. The layout of a
 * channel record depends on the version, and so does the treatment of the sorting packets. Records
 * that are absent, cut short or have channel 0 come out as defaults, and a damaged packet stream
 * does not make the read fail. The last tests call the conversion helpers directly.
 */
#include "NexoraSim/config/TCFUtilsBinary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "NexoraSim/config/tests/LegacyTcfBuilder.h"
#include "NexoraSim/config/tests/TempDir.h"
#include "instlib/qzSystemRecords.h"

namespace {

class LegacyTcf : public ::testing::Test {
protected:
  // Each call makes a new file name, so one test can write many files without overwriting any.
  std::string Write(const std::string& bytes) {
    const std::string path = dir.File("file" + std::to_string(serial++) + ".tcf");
    TempDir::Write(path, bytes);
    return path;
  }
  // Reads with conversion allowed into a fresh reader.
  std::unique_ptr<TCFUtilsBinary> Read(const LegacyTcfBuilder& builder, int expected = 0) {
    auto reader = std::make_unique<TCFUtilsBinary>();
    EXPECT_EQ(reader->ReadTCF(Write(builder.Bytes()).c_str(), true), expected);
    return reader;
  }

  TempDir dir;
  int serial = 0;
};

// Result 0 is a known version, -3 a file that is not recognised and -5 one that cannot be opened;
// a refused header leaves the file version at 0. Texts 3.8 and 3.9 share version 11.
TEST_F(LegacyTcf, ProbeKnowsTheTwelveVersions) {
  struct Case {
    std::string header;
    int result;
    int version;
  };
  // The header is a 6-character magic and a version text filled with zeros to 10 bytes. The text
  // is compared whole: 3.1 and 3.10 are different versions and 3.1a is none. A magic without its
  // blank shifts the text by one byte and is refused.
  auto h = [](std::string magic, std::string text) {
    text.resize(10, '\0');
    return magic + text;
  };
  const std::vector<Case> cases = {
      {"qz20031.0" + std::string(20, 'x'), 0, 1},
      {"qz20031.1" + std::string(20, 'x'), -3, 0},
      {h("qz2005", "2.5"), 0, 2},     {h("qz2005", "3.0"), 0, 3},     {h("qz2005", "3.1"), 0, 4},
      {h("qz2005", "3.2"), 0, 5},     {h("qz2005", "3.3"), 0, 6},     {h("qz2005", "3.4"), 0, 7},
      {h("qz2005", "3.1a"), -3, 0},   {h("qz2005", "3.5"), -3, 0},    {h("qzTCF ", "3.5"), 0, 8},
      {h("qzTCF ", "3.6"), 0, 9},     {h("qzTCF ", "3.7"), 0, 10},    {h("qzTCF ", "3.8"), 0, 11},
      {h("qzTCF ", "3.9"), 0, 11},    {h("qzTCF ", "3.10"), 0, 12},   {h("qzTCF ", "3.11"), -3, 0},
      {h("qzTCF ", "4.1"), -3, 0},    {h("qzTCF", "3.5"), -3, 0},     {"<?xml version=\"1.0\"?>", -3, 0},
      {"", -3, 0},
  };
  for (const Case& c : cases) {
    // A new reader for each case, so that a version number cannot be left over from the case
    // before.
    TCFUtilsBinary reader;
    EXPECT_EQ(reader.ReadVersion(Write(c.header).c_str()), c.result) << c.header;
    EXPECT_EQ(reader.GetFileVersion(), c.version) << c.header;
    EXPECT_EQ(reader.IsBinary(), c.result == 0) << c.header;
  }
  TCFUtilsBinary reader;
  EXPECT_EQ(reader.ReadVersion(dir.File("missing.tcf").c_str()), -5);
  EXPECT_EQ(reader.ReadTCF(dir.File("missing.tcf").c_str(), true), -5);
  // This number does not come from a file: both calls before it failed to open one.
  EXPECT_EQ(reader.GetVersion(), 11);
}

// Without leave to convert, versions below 12 give 1 instead of being read. The file version is
// known even then, so a caller can ask the user and call again with conversion allowed. Version 12
// needs no conversion and is read either way.
TEST_F(LegacyTcf, ConversionMustBeAllowedBeforeTheCurrentVersion) {
  TCFUtilsBinary reader;
  EXPECT_EQ(reader.ReadTCF(Write(LegacyTcfBuilder("qz2005", "2.5", 472).Bytes()).c_str(), false), 1);
  EXPECT_EQ(reader.ReadTCF(Write(LegacyTcfBuilder("qzTCF ", "3.9", 664).Bytes()).c_str(), false), 1);
  EXPECT_EQ(reader.GetFileVersion(), 11);
  EXPECT_EQ(reader.ReadTCF(Write(LegacyTcfBuilder("qzTCF ", "3.10", 680).Bytes()).c_str(), false), 0);
}

// Where each layout keeps the fields every test looks at (old offsets).
struct LayoutCase {
  const char* magic;
  const char* version;
  size_t size;
  bool oldScaling;  // 20-byte scalings of layouts A and B
  size_t label, scalin, monitorOffset, smpfilter, spkdispmax, spkopts, hoops;
};

// From C on, the unit entries account for much of the growth. D puts 5 entries of 8 bytes before
// the hoops, moving them from 332 to 372; E has entries of 36 bytes, G of 60 and H of 32, which is
// why H is smaller than G.
const std::vector<LayoutCase> kLayouts = {
    {"qz2005", "2.5", 472, true, 168, 204, 264, 276, 296, 300, 312},    // B
    {"qz2005", "3.0", 492, false, 176, 212, 280, 292, 312, 316, 332},   // C
    {"qz2005", "3.2", 532, false, 176, 212, 280, 292, 312, 316, 372},   // D
    {"qz2005", "3.4", 672, false, 176, 212, 280, 292, 312, 316, 512},   // E
    {"qzTCF ", "3.5", 676, false, 176, 212, 280, 292, 312, 316, 516},   // F
    {"qzTCF ", "3.6", 804, false, 176, 212, 280, 292, 312, 320, 644},   // G
    {"qzTCF ", "3.7", 664, false, 176, 212, 280, 292, 312, 320, 504},   // H
};

// Writes the same values at each layout's own offsets and expects the same converted record. Only
// fields put here are nonzero in the file, so the other expected values show what conversion fills
// in.
TEST_F(LegacyTcf, EachLayoutConvertsFieldByField) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.version);
    LegacyTcfBuilder b(c.magic, c.version, c.size);
    b.Put<uint32_t>(0, 8, 17);           // chan
    b.Put<uint32_t>(0, 44, 0x10001);     // spkcaps
    b.PutText(0, c.label, "elec17");
    b.Put<int16_t>(0, c.scalin, -8191);  // digmin
    b.Put<int16_t>(0, c.scalin + 2, 8191);
    b.Put<int32_t>(0, c.scalin + 4, -5000);
    b.Put<int32_t>(0, c.scalin + 8, 5000);
    // The short scaling has no gain, so the unit text follows the four limits directly at 12. With
    // the gain in place it starts at 16, and for the short form a gain of 1 is filled in.
    if (c.oldScaling) {
      b.PutText(0, c.scalin + 12, "uV");
    } else {
      b.Put<int32_t>(0, c.scalin + 12, 7);  // anagain of the current form
      b.PutText(0, c.scalin + 16, "uV");
    }
    b.Put<int32_t>(0, c.monitorOffset, -12);
    b.Put<uint32_t>(0, c.smpfilter, 3);
    b.Put<int32_t>(0, c.spkdispmax, 400);
    b.Put<uint32_t>(0, c.spkopts, 0x10001);
    b.Put<int32_t>(0, c.spkopts + 4, -65);
    b.Put<int32_t>(0, c.spkopts + 8, -300);
    b.Put<uint16_t>(0, c.hoops, 1);       // first hoop of unit 1: valid, time
    b.Put<int16_t>(0, c.hoops + 2, 9);
    // The last hoop's max is the last two bytes of the 160: 158 + 2. If the hoop area were off by
    // even one field, this value would not arrive.
    b.Put<int16_t>(0, c.hoops + 158, 77);  // last hoop's max
    // Gives record 1 some content but no channel number, to show that the channel decides whether
    // a record is used.
    b.Put<uint32_t>(1, 12, 2);             // proc of a record whose chan is 0
    const auto r = Read(b);
    const qzPKT_CHANINFO& ch = r->chaninfo[0];
    EXPECT_EQ(ch.header.chid, 0x8000);
    EXPECT_EQ(ch.header.type, 0xC0);
    EXPECT_EQ(ch.header.dlen, 164);
    EXPECT_EQ(ch.chan, 17u);
    EXPECT_EQ(ch.spkcaps, 0x10001u);
    EXPECT_STREQ(ch.label, "elec17");
    EXPECT_EQ(ch.scalin.digmin, -8191);
    EXPECT_EQ(ch.scalin.digmax, 8191);
    EXPECT_EQ(ch.scalin.anamin, -5000);
    EXPECT_EQ(ch.scalin.anamax, 5000);
    EXPECT_EQ(ch.scalin.anagain, c.oldScaling ? 1 : 7);
    EXPECT_STREQ(ch.scalin.anaunit, "uV");
    EXPECT_EQ(ch.monitorOffset, -12);
    EXPECT_EQ(ch.smpfilter, 3u);  // no sorting packets: not remapped
    EXPECT_EQ(ch.spkfilter, 0u);
    EXPECT_EQ(ch.spkdispmax, 400);
    // The test writes nothing into this field, yet 511 and not 0 must come out.
    EXPECT_EQ(ch.lncdispmax, 511);
    EXPECT_EQ(ch.spkopts, 0x10001u);
    EXPECT_EQ(ch.spkthrlevel, -65);
    EXPECT_EQ(ch.spkthrlimit, -300);
    EXPECT_EQ(ch.spkgroup, 0u);
    EXPECT_EQ(ch.spkhoops[0][0].valid, 1);
    EXPECT_EQ(ch.spkhoops[0][0].time, 9);
    EXPECT_EQ(ch.spkhoops[4][3].max, 77);
    // A record whose chan is 0 stays the default record.
    qzPKT_CHANINFO def;
    TCFUtilsBinary::DefaultChanInfo(def);
    EXPECT_EQ(std::memcmp(&r->chaninfo[1], &def, sizeof def), 0);
    EXPECT_EQ(r->chaninfo[1].unitmapping[4].nOverride, 4);
  }
}

// Version 1 covers two record layouts under the same version text, so the reader has to tell them
// apart by the size of the data. Only the three exact sizes are accepted; 4 stray bytes, or the
// larger records without the 28-byte packet, match none of them.
TEST_F(LegacyTcf, LayoutAOfVersionOneWithItsSizes) {
  struct Case {
    size_t recordSize;
    size_t extraBytes;
    int result;
  };
  // 160 x 476 = 76,160 (A); + 28 bytes of stream (A); 160 x 492 + 28 = 78,748 (C); else refused.
  const std::vector<Case> cases = {{476, 0, 0}, {476, 28, 0}, {492, 28, 0}, {476, 4, -3}, {492, 0, -3}};
  for (const Case& c : cases) {
    LegacyTcfBuilder b("qz2003", "1.0", c.recordSize);
    b.Put<uint32_t>(0, 8, 3);
    if (c.recordSize == 476) {
      // The scaling at 48 is the short form, so here too the gain has to come out as 1.
      b.Put<int16_t>(0, 48, -100);  // physcalin, old form
      b.PutText(0, 168, "one");
      b.Put<uint32_t>(0, 312, 9);  // spike group
      b.Put<uint16_t>(0, 316, 1);  // first hoop
    } else {
      b.PutText(0, 176, "one");
    }
    if (c.extraBytes == 28) b.Packet(0x25, {0, 1, 2, 3, 4});  // adaptive filter: 8 + 20 bytes
    if (c.extraBytes == 4) b.RawStream("abcd");
    const auto r = Read(b, c.result);
    // A refused file has no records worth checking.
    if (c.result != 0) continue;
    EXPECT_EQ(r->GetFileVersion(), 1);
    EXPECT_STREQ(r->chaninfo[0].label, "one");
    if (c.recordSize == 476) {
      EXPECT_EQ(r->chaninfo[0].physcalin.digmin, -100);
      EXPECT_EQ(r->chaninfo[0].physcalin.anagain, 1);
      EXPECT_EQ(r->chaninfo[0].spkgroup, 9u);
      EXPECT_EQ(r->chaninfo[0].spkhoops[0][0].valid, 1);
    }
    EXPECT_EQ(r->adaptinfo.header.type, c.extraBytes == 28 ? 0xA5 : 0);
  }
}

// Returns a copy of one unit entry of the first channel, the only channel the unit tests fill.
qzMANUALUNITMAPPING UnitOf(const TCFUtilsBinary& r, unsigned unit) { return r.chaninfo[0].unitmapping[unit]; }

// The entry is 8 bytes: override, two center values and a radius. A radius of 0 makes the entry
// not valid. Radius 1 gives a diagonal of 1, and the larger radii tested give 0 while the entry
// stays valid.
TEST_F(LegacyTcf, UnitEntriesOfLayoutD) {
  LegacyTcfBuilder b("qz2005", "3.1", 532);
  b.Put<uint32_t>(0, 8, 1);
  const uint16_t radii[5] = {0, 1, 2, 300, 65535};
  for (unsigned k = 0; k < 5; ++k) {
    b.Put<int16_t>(0, 332 + 8 * k, static_cast<int16_t>(k + 10));
    b.Put<int16_t>(0, 334 + 8 * k, -20);
    b.Put<int16_t>(0, 336 + 8 * k, 30);
    b.Put<uint16_t>(0, 338 + 8 * k, radii[k]);
  }
  const auto r = Read(b);
  for (unsigned k = 0; k < 5; ++k) {
    const qzMANUALUNITMAPPING u = UnitOf(*r, k);
    EXPECT_EQ(u.nOverride, static_cast<int16_t>(k + 10));
    EXPECT_EQ(u.center[0], -20);
    EXPECT_EQ(u.center[1], 30);
    EXPECT_EQ(u.center[2], 0);
    EXPECT_EQ(u.valid, radii[k] == 0 ? 0u : 1u) << k;
    const int16_t diagonal = radii[k] == 1 ? 1 : 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(u.axes[i][i], diagonal) << k;
    EXPECT_EQ(u.axes[0][1], 0);
    EXPECT_EQ(u.phi, 0);
  }
}

// The later layouts store the ellipsoid itself, as floats in E to G and as 16-bit integers in H.
// Floats lose their fraction toward zero and are held within the 16-bit range.
TEST_F(LegacyTcf, UnitEntriesOfLayoutsEToH) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // E and F: (override, -, cx, cy, a00, a01, a10, a11, phi, valid i16).
  for (const auto& [version, at] : std::vector<std::pair<const char*, size_t>>{{"3.4", 332}, {"3.5", 336}}) {
    SCOPED_TRACE(version);
    LegacyTcfBuilder b(std::string(version) == "3.4" ? "qz2005" : "qzTCF ", version,
                       std::string(version) == "3.4" ? 672 : 676);
    b.Put<uint32_t>(0, 8, 1);
    b.Put<int16_t>(0, at, 3);
    // Chosen to hit each conversion rule: 12.9 becomes 12 and -12.9 becomes -12, the two huge
    // values stop at 32767 and -32768, and NaN becomes 0.
    const float values[7] = {12.9f, -12.9f, 1e9f, -1e9f, nan, 7.5f, 2.2f};
    for (int i = 0; i < 7; ++i) b.Put<float>(0, at + 4 + 4 * i, values[i]);
    b.Put<int16_t>(0, at + 32, -1);
    const auto r = Read(b);
    const qzMANUALUNITMAPPING u = UnitOf(*r, 0);
    EXPECT_EQ(u.nOverride, 3);
    EXPECT_EQ(u.center[0], 12);
    EXPECT_EQ(u.center[1], -12);
    EXPECT_EQ(u.center[2], 0);
    // The file has a 2 x 2 matrix. Its rows fill the first two rows here with 0 in the third
    // column, and the third row is expected to equal the second.
    const int16_t rows[3][3] = {{32767, -32768, 0}, {0, 7, 0}, {0, 7, 0}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(u.axes[i / 3][i % 3], rows[i / 3][i % 3]) << i;
    EXPECT_EQ(u.phi, 2);
    // The 16-bit -1 is widened with its sign, which gives all ones in the 32-bit field and not
    // 65535.
    EXPECT_EQ(u.valid, 0xFFFFFFFFu);
    EXPECT_EQ(UnitOf(*r, 1).nOverride, 0);  // an old entry replaces the default one whole
  }
  {
    LegacyTcfBuilder b("qzTCF ", "3.6", 804);  // G: 60-byte entries at 344
    b.Put<uint32_t>(0, 8, 1);
    const size_t at = 344 + 60;  // second unit
    b.Put<int16_t>(0, at, 1);
    // The 13 floats are 3 for the center, 9 for the axes and 1 for phi. Float i holds i - 6.5, so
    // axes[2][2], number 11, is 4.5 and becomes 4, while center[0] is -6.5 and becomes -6.
    for (int i = 0; i < 13; ++i) b.Put<float>(0, at + 4 + 4 * i, static_cast<float>(i) - 6.5f);
    b.Put<int16_t>(0, at + 56, 1);
    const auto r = Read(b);
    const qzMANUALUNITMAPPING u = UnitOf(*r, 1);
    EXPECT_EQ(u.nOverride, 1);
    EXPECT_EQ(u.center[0], -6);
    EXPECT_EQ(u.center[2], -4);
    EXPECT_EQ(u.axes[0][0], -3);
    EXPECT_EQ(u.axes[2][2], 4);
    EXPECT_EQ(u.phi, 5);
    EXPECT_EQ(u.valid, 1u);
  }
  {
    LegacyTcfBuilder b("qzTCF ", "3.8", 664);  // H: 32-byte entries at 344
    b.Put<uint32_t>(0, 8, 1);
    // Fourteen integers in a row: override, center, axes, phi. Each holds 100 plus its position,
    // so the expected value names the slot it came from; axes[2][2] is position 12 and reads 112.
    for (int i = 0; i < 14; ++i) b.Put<int16_t>(0, 344 + 2 * i, static_cast<int16_t>(100 + i));
    b.Put<int16_t>(0, 344 + 28, -2);
    b.Put<int16_t>(0, 344 + 30, 0x5555);  // unused
    const auto r = Read(b);
    const qzMANUALUNITMAPPING u = UnitOf(*r, 0);
    EXPECT_EQ(u.nOverride, 100);
    EXPECT_EQ(u.center[2], 103);
    EXPECT_EQ(u.axes[2][2], 112);
    EXPECT_EQ(u.phi, 113);
    EXPECT_EQ(u.valid, 0xFFFFFFFEu);
  }
}

// The header is 16 bytes here, so the channel sits at 16 and not at 8. The reader still rewrites
// chid, type and length, whatever the file has in them, but keeps the instrument byte.
TEST_F(LegacyTcf, CurrentLayoutIsReadAsItStands) {
  LegacyTcfBuilder b("qzTCF ", "3.10", 680);
  b.Put<uint16_t>(0, 8, 0x1234);  // chid as stored
  b.Put<uint8_t>(0, 14, 2);       // instrument byte
  b.Put<uint32_t>(0, 16, 44);
  b.Put<int32_t>(0, 332, 1000);   // lnc display maximum
  b.Put<uint32_t>(1, 20, 3);      // proc of a record whose chan is 0
  const auto r = Read(b);
  EXPECT_EQ(r->chaninfo[0].header.chid, 0x8000);
  EXPECT_EQ(r->chaninfo[0].header.type, 0xC0);
  EXPECT_EQ(r->chaninfo[0].header.dlen, 164);
  EXPECT_EQ(r->chaninfo[0].header.instrument, 2);
  EXPECT_EQ(r->chaninfo[0].chan, 44u);
  EXPECT_EQ(r->chaninfo[0].lncdispmax, 1000);
  EXPECT_EQ(r->chaninfo[1].proc, 0u);
  EXPECT_EQ(r->chaninfo[1].lncdispmax, 511);
}

// Sends packets of each kind through one stream and checks where they end up. In the results
// shown, the stored types gain 0x80, as 0x25 becomes 0xA5, except that the system packet 0x10
// becomes 0x91.
TEST_F(LegacyTcf, PacketStreamAreas) {
  LegacyTcfBuilder b("qzTCF ", "3.6", 804);  // version 9
  b.Put<uint32_t>(0, 8, 1);
  b.Put<uint32_t>(0, 292, 3);
  b.Packet(0x10, {1, 2, 3, 4, 5, 6, 7, 8});  // system: first 32 bytes, type 0x91
  // The first payload word is the n-trode number, counted from 1, so 72 lands in the last entry,
  // 71, and 73 has none.
  b.Packet(0x27, {72, 0xAB});                // n-trode 72 kept
  b.Packet(0x27, {73, 0xCD});                // n-trode 73 dropped
  b.Packet(0x25, {0, 2});
  b.Packet(0x25, {0, 1});                    // a later packet replaces the earlier
  b.Packet(0x52, {FloatBits(1.5f), FloatBits(2.5f)});
  b.Packet(0x53, {4, 5});
  b.Packet(0x57, {1, FloatBits(3.0f), FloatBits(4.0f), 2, FloatBits(5.0f), FloatBits(6.0f)});
  b.Packet(0x55, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
  b.Packet(0x54, {7, FloatBits(1.0f)});      // version 9: stored as it is in entry 7
  b.Packet(0x54, {145, FloatBits(1.0f)});    // no such entry
  b.Packet(0x00, {});                        // type 0 ends the stream
  // Comes after the end mark. Were it read, the second word of adaptinfo would be 9 and not 1.
  b.Packet(0x25, {0, 9});
  const auto r = Read(b);
  EXPECT_EQ(r->sysinfo.header.type, 0x91);
  // Byte 20 starts payload word 5, whose value is 6.
  EXPECT_EQ(r->sysinfo.payload[20], 6);
  EXPECT_EQ(r->ntrodeinfo[71].header.type, 0xA7);
  EXPECT_EQ(r->ntrodeinfo[71].payload[4], 0xAB);
  for (unsigned i = 0; i < 71; ++i) EXPECT_EQ(r->ntrodeinfo[i].header.type, 0);
  EXPECT_EQ(r->adaptinfo.payload[4], 1);
  EXPECT_EQ(r->detect.header.type, 0xD2);
  EXPECT_EQ(r->artifReject.payload[4], 5);
  EXPECT_EQ(r->status.cntlUnitStats.mode, 1u);
  EXPECT_EQ(r->status.cntlUnitStats.timeOutMinutes, 3.0f);
  // The file says 4 and 6 minutes elapsed, but both are set to 99 on reading; mode and time-out
  // are kept.
  EXPECT_EQ(r->status.cntlUnitStats.elapsedMinutes, 99.0f);
  EXPECT_EQ(r->status.cntlNumUnits.elapsedMinutes, 99.0f);
  EXPECT_EQ(r->statistics.header.type, 0xD5);
  EXPECT_EQ(r->statistics.waveSampleSize, 21u);
  EXPECT_EQ(r->noiseBoundary[6].header.type, 0xD4);
  EXPECT_EQ(r->noiseBoundary[6].center[0], 1.0f);
  EXPECT_TRUE(r->HadSortingPackets());
  // Layout G keeps its filters even with sorting packets.
  EXPECT_EQ(r->chaninfo[0].smpfilter, 3u);
}

// The same packet types mean different things by version. Older statistics packets have fewer
// words, and the fields they lack are filled with fixed values. Noise boundaries go from a reset
// of all entries, to one boundary shared by all, to one per entry, and version 12 takes neither
// kind.
TEST_F(LegacyTcf, SortingPacketsByVersion) {
  const std::vector<uint32_t> stats = {10, 11, FloatBits(0.25f), FloatBits(0.75f), FloatBits(0.1f), FloatBits(0.2f),
                                       FloatBits(0.3f), FloatBits(0.4f)};
  const std::vector<uint32_t> boundary6 = {FloatBits(1), FloatBits(2), FloatBits(3), FloatBits(4), FloatBits(5),
                                           FloatBits(6)};
  // Writes filter 3 at both old offsets so that one builder serves several layouts. In the version
  // 12 layout these offsets mean something else, so that block checks no channel fields.
  auto build = [&](const char* magic, const char* version, size_t size) {
    LegacyTcfBuilder b(magic, version, size);
    b.Put<uint32_t>(0, 8, 1);
    b.Put<uint32_t>(0, 292, 3);  // sample filter 3 of layouts C to F
    b.Put<uint32_t>(0, 276, 3);  // and of layouts A and B
    b.Packet(0x55, stats);
    return b;
  };
  {  // Version 2: three statistics words; any noise boundary resets all entries.
    LegacyTcfBuilder b = build("qz2005", "2.5", 472);
    b.Packet(0x54, boundary6);
    const auto r = Read(b);
    EXPECT_EQ(r->statistics.header.chid, 0x8000);
    EXPECT_EQ(r->statistics.header.dlen, 12);
    EXPECT_EQ(r->statistics.updateSpikes, 10u);
    EXPECT_EQ(r->statistics.autoalg, 3u);
    EXPECT_EQ(r->statistics.mode, 1u);
    // Version 2 has no autoalg word: its second word is already this factor, so the integer 11
    // shows up as the bits of a float. In version 5 the same word is autoalg.
    EXPECT_EQ(r->statistics.minClusterPairSpreadFactor, std::bit_cast<float>(11u));
    EXPECT_EQ(r->statistics.maxSubclusterSpreadFactor, 0.25f);
    EXPECT_EQ(r->statistics.maxClusterPairHistCorrMajMeasure, 0.94f);
    EXPECT_EQ(r->statistics.clusterHistMinPeakPercentage, 0.016f);
    EXPECT_EQ(r->statistics.waveBasisSize, 250u);
    for (unsigned i : {0u, 143u}) {
      EXPECT_EQ(r->noiseBoundary[i].chan, i + 1);
      EXPECT_EQ(r->noiseBoundary[i].axes[0][0], 1.0f / 90000.0f);
      EXPECT_EQ(r->noiseBoundary[i].axes[1][1], 1.0f / 90000.0f);
      EXPECT_EQ(r->noiseBoundary[i].axes[2][2], 50.0f);
      EXPECT_EQ(r->noiseBoundary[i].center[0], 0.0f);
    }
    // Sorting packets in the stream are what triggers the remapping; without them the earlier
    // layout test finds filter 3 unchanged. The mapped number also goes into the spike filter.
    EXPECT_EQ(r->chaninfo[0].smpfilter, 2u);  // 3 maps to 2
    EXPECT_EQ(r->chaninfo[0].spkfilter, 2u);
  }
  {  // Version 5: eight statistics words; one boundary for every entry.
    LegacyTcfBuilder b = build("qz2005", "3.2", 532);
    b.Packet(0x54, boundary6);
    const auto r = Read(b);
    EXPECT_EQ(r->statistics.autoalg, 11u);
    EXPECT_EQ(r->statistics.mode, 1u);
    EXPECT_EQ(r->statistics.minClusterPairSpreadFactor, 0.25f);
    EXPECT_EQ(r->statistics.clusterHistClosePeakPercentage, 0.4f);
    EXPECT_EQ(r->statistics.clusterHistMinPeakPercentage, 0.016f);
    // The six floats are two center values and a 2 x 2 matrix. The third dimension is filled in
    // with center 0 and axis 50. The length of 13 words is 1 for the channel, 3 for the center and
    // 9 for the axes.
    const qzOLD_SS_NOISE_BOUNDARY& e = r->noiseBoundary[99];
    EXPECT_EQ(e.chan, 100u);
    EXPECT_EQ(e.header.type, 0xD4);
    EXPECT_EQ(e.header.dlen, 13);
    EXPECT_EQ(e.center[1], 2.0f);
    EXPECT_EQ(e.center[2], 0.0f);
    EXPECT_EQ(e.axes[0][1], 4.0f);
    EXPECT_EQ(e.axes[1][1], 6.0f);
    EXPECT_EQ(e.axes[2][2], 50.0f);
  }
  {  // Version 7: the boundary names its entry.
    LegacyTcfBuilder b = build("qz2005", "3.4", 672);
    // With the entry number in front the packet has seven words. Number 5 goes to index 4, and its
    // neighbour must stay empty, unlike in version 5.
    std::vector<uint32_t> p = {5};
    p.insert(p.end(), boundary6.begin(), boundary6.end());
    b.Packet(0x54, p);
    const auto r = Read(b);
    EXPECT_EQ(r->noiseBoundary[4].chan, 5u);
    EXPECT_EQ(r->noiseBoundary[4].center[0], 1.0f);
    EXPECT_EQ(r->noiseBoundary[3].header.type, 0);
  }
  {  // Version 12: statistics and noise boundaries are not taken; detection is.
    LegacyTcfBuilder b = build("qzTCF ", "3.10", 680);
    b.Packet(0x54, {1, FloatBits(1)});
    b.Packet(0x52, {FloatBits(1.5f), FloatBits(2.5f)});
    const auto r = Read(b);
    EXPECT_EQ(r->statistics.header.type, 0);
    EXPECT_EQ(r->noiseBoundary[0].header.type, 0);
    EXPECT_EQ(r->detect.header.type, 0xD2);
  }
}

// Files older than version 8 get a sorting status even when the stream holds none. From version 8
// on the record stays empty, so a type of 0 means that the file brought no status. The length of 6
// covers two groups of 3 words.
TEST_F(LegacyTcf, DefaultStatusBelowVersionEightOnly) {
  const auto old = Read(LegacyTcfBuilder("qz2005", "2.5", 472));
  EXPECT_EQ(old->status.header.chid, 0x8000);
  EXPECT_EQ(old->status.header.type, 0xD7);
  EXPECT_EQ(old->status.header.dlen, 6);
  EXPECT_EQ(old->status.cntlUnitStats.elapsedMinutes, 99.0f);
  EXPECT_EQ(old->status.cntlNumUnits.elapsedMinutes, 99.0f);
  const auto v8 = Read(LegacyTcfBuilder("qzTCF ", "3.5", 676));
  EXPECT_EQ(v8->status.header.type, 0);
}

// A packet that claims more than the file holds ends the stream without an error. What was read
// before it stays, and nothing of the packet itself is taken.
TEST_F(LegacyTcf, DamagedStreamsEndQuietly) {
  LegacyTcfBuilder b("qzTCF ", "3.7", 664);
  b.Packet(0x52, {FloatBits(1.5f), FloatBits(2.5f)});
  b.Packet(0x25, {1, 2, 3}, 255);  // claims 1,020 bytes the file does not hold
  const auto r = Read(b);
  EXPECT_EQ(r->detect.header.type, 0xD2);
  EXPECT_EQ(r->adaptinfo.header.type, 0);

  LegacyTcfBuilder shortFile("qzTCF ", "3.7", 664);
  // The 16-byte header, one full record and 100 bytes of the second. The read still succeeds, and
  // the last channel holds a default record, so callers can use the whole array.
  std::string bytes = shortFile.Bytes().substr(0, 16 + 664 + 100);
  TCFUtilsBinary reader;
  EXPECT_EQ(reader.ReadTCF(Write(bytes).c_str(), true), 0);
  EXPECT_EQ(reader.chaninfo[159].header.chid, 0x8000);
}

// The number of bytes copied is the smallest of three: what the length byte claims, what the
// source area holds and what fits the target record. The new header's length is set from the bytes
// copied, not from the claim.
TEST(LegacyPacket, ConversionIsBoundedByAreaAndRecord) {
  qzOLD_PACKET<28> adapt{};
  adapt.header = {77, 0x8000, 0xA5, 255};  // a damaged length byte
  for (size_t i = 0; i < sizeof adapt.payload; ++i) adapt.payload[i] = static_cast<uint8_t>(i + 1);
  struct {
    qzPKT_ADAPTFILTINFO record;
    uint32_t guard;
  } out;
  std::memset(&out, 0xEE, sizeof out);
  // The claim is 255 * 4 = 1,020 bytes, but the source holds only 28 - 8 = 20 after its header.
  // That gives 5 words, and the guard behind the record must keep its pattern.
  EXPECT_EQ(ConvertLegacyPacket(&adapt, sizeof adapt, &out.record, sizeof out.record), 20u);
  EXPECT_EQ(out.record.header.dlen, 5);
  EXPECT_EQ(out.record.header.time, 77u);
  EXPECT_EQ(out.record.header.type, 0xA5);
  EXPECT_EQ(out.record.header.instrument, 0);
  EXPECT_EQ(out.guard, 0xEEEEEEEEu);

  qzOLD_PACKET<1000> ntrode{};
  ntrode.header = {0, 0x8000, 0xA7, 255};
  qzPKT_SS_DETECT small;
  // Now the target is the limit: the source has plenty, but the record has room for 8 bytes of
  // payload, or 2 words.
  EXPECT_EQ(ConvertLegacyPacket(&ntrode, sizeof ntrode, &small, sizeof small), 8u);
  EXPECT_EQ(small.header.dlen, 2);

  ntrode.header.dlen = 1;
  std::memset(&small, 0xEE, sizeof small);
  EXPECT_EQ(ConvertLegacyPacket(&ntrode, sizeof ntrode, &small, sizeof small), 4u);
  // Only the first word was copied. The pattern put into the record beforehand must not survive in
  // the second, or a short packet would leave chance values behind.
  EXPECT_EQ(small.multiplier, 0.0f);  // the rest of the record is cleared
}

// The range check has to come before the cast, since converting an out-of-range float or NaN to an
// integer is undefined in C++. 32766.9 gives 32766, so values are cut and not rounded even next to
// the limit.
TEST(LegacyPacket, FloatsSaturateToSixteenBits) {
  const std::vector<std::pair<float, int16_t>> cases = {
      {0.9f, 0}, {-0.9f, 0}, {32766.9f, 32766}, {40000.0f, 32767}, {-40000.0f, -32768},
      {std::numeric_limits<float>::infinity(), 32767}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(SaturateToInt16(value), expected) << value;
}

// Entry 3 giving 2 is the mapping seen in the version 2 file above. Numbers past the end of the
// table, up to the largest 32-bit value, give 0 and must not index it.
TEST(LegacyFilter, OldFilterNumbersMap) {
  const uint32_t expected[] = {0, 6, 7, 2, 9, 8, 10, 0, 0};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(TCFUtilsBinary::MapOldFilter(i), expected[i]) << i;
  EXPECT_EQ(TCFUtilsBinary::MapOldFilter(0xFFFFFFFF), 0u);
}

}  // namespace
