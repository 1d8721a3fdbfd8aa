/*
 * Checks the readers that copy an open XML document into configuration records, both single ones
 * and arrays. Array readers choose a slot for each entry from its key fields, and in several cases
 * fall back to the entry's position when the key is missing or out of range; channel keys also
 * depend on the processor records in the shared image, which tests set up before reading. The
 * value tests separate a missing element, which leaves a field alone, from one with unusable text.
 * The last test writes records out as items, reads them back and compares the bytes.
 */
#include "NexoraSim/config/XmlRecordReaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NexoraSim/config/XmlItemMakers.h"
#include "instlib/qzConfigImage.h"
#include "instlib/testing/TestInstance.h"

namespace {

// A document parsed from text, with its root element open as the readers expect.
struct Doc {
  XmlDocument doc{QString()};
  // The root group is opened here and stays open, so readers find the body's elements by name
  // directly below it.
  explicit Doc(const QString& body) {
    EXPECT_TRUE(doc.SetContentText("<TCF>" + body + "</TCF>"));
    doc.BeginGroup("TCF");
  }
};

QString Chan(int proc, int chan, const QString& extra = {}) {
  return QStringLiteral("<ChanInfo_item><proc>%1</proc><chan>%2</chan>%3</ChanInfo_item>").arg(proc).arg(chan).arg(extra);
}

// Channel and n-trode keys read the processor records of the image.
class Readers : public ::testing::Test {
 protected:
  // Takes a processor number counted from 1. The chid marks the processor as present, and
  // chancount is what moves the channels of later processors up.
  void SetProcessor(int proc, uint32_t chancount) {
    auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance_.views().cfg);
    cfg->procinfo[proc - 1].header.chid = qzCHID_CONFIG;
    cfg->procinfo[proc - 1].chancount = chancount;
  }
  instlib::testing::TestInstance instance_;
};

TEST_F(Readers, ChannelsLandInTheSlotOfTheirSystemChannel) {
  struct Case {
    const char* what;
    bool processor1;
    QString entries;
    std::vector<int> filled;  // slots with chan set afterwards
  };
  // Channel 5 of processor 2 lands in slot 272 + 5 - 1 = 276, or in slot 4 when processor 1 is not
  // there to be counted. In the last two cases channel 3 takes slot 2, and the second entry, whose
  // channel is unusable, takes slot 1 from its position.
  const std::vector<Case> cases = {
      {"second processor after 272 channels", true, Chan(2, 5), {276}},
      {"second processor without the first", false, Chan(2, 5), {4}},
      {"chan 0 goes by position", true, Chan(1, 3) + Chan(1, 0), {1, 2}},
      {"chan 700 goes by position", true, Chan(1, 3) + Chan(1, 700), {1, 2}},
  };
  for (const Case& c : cases) {
    if (c.processor1) SetProcessor(1, 272);
    else reinterpret_cast<qzCFGBUFF*>(instance_.views().cfg)->procinfo[0].header.chid = 0;
    auto chans = std::make_unique<qzPKT_CHANINFO[]>(qzMAX_CHANS);
    Doc d("<ChanInfo>" + c.entries + "</ChanInfo>");
    ReadChanInfoArray(d.doc, chans.get(), qzMAX_CHANS, "ChanInfo");
    std::vector<int> filled;
    // An entry placed by position may have chan 0, so proc is checked too; otherwise the third
    // case would miss slot 1.
    for (int i = 0; i < static_cast<int>(qzMAX_CHANS); ++i)
      if (chans[i].chan != 0 || chans[i].proc != 0) filled.push_back(i);
    EXPECT_EQ(filled, c.filled) << c.what;
  }
}

TEST_F(Readers, AnEntryWithoutKeyFieldsGoesByPosition) {
  SetProcessor(1, 272);
  auto chans = std::make_unique<qzPKT_CHANINFO[]>(qzMAX_CHANS);
  // The first entry goes to slot 8 by its key. The second has neither proc nor chan, and its
  // position, counted from 0, is 1.
  Doc d("<ChanInfo>" + Chan(1, 9) + "<ChanInfo_item><userflags>5</userflags></ChanInfo_item></ChanInfo>");
  ReadChanInfoArray(d.doc, chans.get(), qzMAX_CHANS, "ChanInfo");
  EXPECT_EQ(chans[1].userflags, 5u);  // not where the entry before it pointed
  EXPECT_EQ(chans[8].userflags, 0u);
  EXPECT_EQ(chans[8].chan, 9u);
}

TEST_F(Readers, OnlyTheSlotsTheFileNamesChange) {
  SetProcessor(1, 272);
  auto chans = std::make_unique<qzPKT_CHANINFO[]>(qzMAX_CHANS);
  // The marker 77 tells untouched slots from written ones. Channels 1 to 272 overwrite slots 0 to
  // 271, and slot 272 onwards has to keep it.
  for (uint32_t i = 0; i < qzMAX_CHANS; ++i) chans[i].userflags = 77;
  QString entries;
  for (int c = 1; c <= 272; ++c) entries += Chan(1, c, "<userflags>1</userflags>");
  Doc d("<ChanInfo Type='Array'>" + entries + "</ChanInfo>");
  ReadChanInfoArray(d.doc, chans.get(), qzMAX_CHANS, "ChanInfo");
  EXPECT_EQ(chans[0].userflags, 1u);
  EXPECT_EQ(chans[271].userflags, 1u);
  EXPECT_EQ(chans[271].chan, 272u);
  EXPECT_EQ(chans[272].userflags, 77u);
  EXPECT_EQ(chans[595].userflags, 77u);
}

TEST_F(Readers, KeyedRecordsFindTheirSlots) {
  SetProcessor(1, 272);
  qzPKT_LNC lnc[3] = {};
  // The entries are out of order, so position alone would misplace them. Instrument 3 has no slot
  // among three, and its 70 must not replace the 50 that instrument 2 put in slot 2.
  Doc lncDoc("<LNC>"
             "<LNC_item><instrument>2</instrument><frequency>50</frequency></LNC_item>"
             "<LNC_item><instrument>0</instrument><frequency>60</frequency></LNC_item>"
             "<LNC_item><instrument>3</instrument><frequency>70</frequency></LNC_item>"
             "<LNC_item><instrument>1</instrument><frequency>55</frequency></LNC_item></LNC>");
  ReadLncArray(lncDoc.doc, lnc, 3, "LNC");
  EXPECT_EQ(lnc[0].frequency, 60u);
  EXPECT_EQ(lnc[1].frequency, 55u);
  EXPECT_EQ(lnc[2].frequency, 50u);

  auto waves = std::make_unique<qzPKT_AOUT_WAVEFORM[]>(5);
  Doc waveDoc("<W><Waveform_item><number>4</number><chan>1</chan></Waveform_item>"
              "<Waveform_item><number>7</number><chan>2</chan></Waveform_item></W>");
  ReadAoutWaveformArray(waveDoc.doc, waves.get(), 5, "W");
  EXPECT_EQ(waves[4].chan, 1);
  EXPECT_EQ(waves[1].chan, 2);  // number 7 is no key: its position

  auto noise = std::make_unique<qzPKT_SS_NOISE_BOUNDARY[]>(560);
  // The second entry names no instrument and counts as instrument 0, so it goes to slot 3 - 1 = 2
  // although it stands at position 1. Instrument 1 adds the 272 channels before it: 272 + 3 - 1 =
  // 274.
  Doc noiseDoc("<N><N_item><instrument>1</instrument><chan>3</chan></N_item>"
               "<N_item><chan>3</chan></N_item></N>");
  ReadNoiseBoundaryArray(noiseDoc.doc, noise.get(), 560, "N");
  EXPECT_EQ(noise[2].chan, 3u);
  EXPECT_EQ(noise[274].chan, 3u);
  EXPECT_EQ(noise[274].header.instrument, 1);

  SetProcessor(2, 64);
  auto ntrodes = std::make_unique<qzPKT_NTRODEINFO[]>(qzMAX_NTRODES);
  Doc ntrodeDoc("<T><T_item><instrument>1</instrument><ntrode>2</ntrode></T_item></T>");
  ReadNTrodeInfoArray(ntrodeDoc.doc, ntrodes.get(), qzMAX_NTRODES, "T");
  // N-trode 2 of instrument 1 lands at 136 + 2 - 1 = 137, where 136 is half of the first
  // processor's 272 channels.
  EXPECT_EQ(ntrodes[137].ntrode, 2u);
}

TEST_F(Readers, ValuesAndTextsFollowTheField) {
  qzMANUALUNITMAPPING mapping{};
  mapping.phi = 9;
  auto chan = std::make_unique<qzPKT_CHANINFO>();
  std::memcpy(chan->scalin.anaunit, "mV", 3);
  // Two sibling groups share one document, and each reader picks its own by name. The elements
  // left out matter as much as those present: phi and the scalin unit are missing on purpose.
  Doc d("<m><center><c>1</c><c>2</c><c>3</c><c>4</c></center><axes><axis><a>5</a></axis></axes></m>"
        "<c><dlen>abc</dlen><label>ABCDEFGHIJKLMNOPQRST</label><userflags>7</userflags>"
        "<scale><physcalin><anaunit></anaunit></physcalin></scale>"
        "<caps><chancaps> 12 </chancaps></caps><spike><threshold><level>-65</level></threshold></spike>"
        "<chid><x/></chid></c>");
  ReadUnitMapping(d.doc, mapping, "m");
  EXPECT_EQ(mapping.center[0], 1);
  EXPECT_EQ(mapping.center[2], 3);
  EXPECT_EQ(mapping.axes[0][0], 5);
  EXPECT_EQ(mapping.phi, 9);  // missing: unchanged

  // Both header fields start nonzero, so the zeros below prove that unusable content is written as
  // 0 and not skipped.
  chan->header.dlen = 5;
  chan->header.chid = 5;
  // Filled with x to show that an empty element clears the full field, whereas the missing scalin
  // unit keeps its mV.
  std::memset(chan->physcalin.anaunit, 'x', sizeof chan->physcalin.anaunit);
  ReadChanInfo(d.doc, *chan, "c");
  EXPECT_EQ(chan->header.dlen, 0);  // not a number
  EXPECT_EQ(chan->header.chid, 0);  // markup is no number either
  EXPECT_EQ(std::string(chan->label), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(chan->userflags, 7u);
  EXPECT_EQ(std::string(chan->scalin.anaunit), "mV");
  EXPECT_EQ(std::memcmp(chan->physcalin.anaunit, "\0\0\0\0\0\0\0\0", 8), 0);
  EXPECT_EQ(chan->chancaps, 12u);
  EXPECT_EQ(chan->spkthrlevel, -65);

  char label[16];
  // Eight characters of two UTF-8 bytes each need 16 bytes, but only 15 are free before the
  // terminator. Seven characters, 14 bytes, are kept because the eighth would be split.
  Doc utf("<l>" + QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9") + "</l>");
  ReadText(utf.doc, label, 16, "l");
  EXPECT_EQ(std::string(label), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // never half a character
}

TEST_F(Readers, WaveformBodyReadsByItsOwnMode) {
  qzWaveformData wave{};
  wave.sine.frequency = 11;
  // The document gives no mode and the record is zeroed, so the sine element is passed over and 11
  // survives. The offset does not depend on the mode and is read anyway.
  Doc d("<wave><offset>-3</offset><sine><frequency>99</frequency></sine></wave>");
  ReadWaveformData(d.doc, wave, "wave");
  EXPECT_EQ(wave.offset, -3);
  EXPECT_EQ(wave.sine.frequency, 11);
}

// Fills a record with bytes that make finite numbers, then clears what files do not keep.
template <class R>
void Fill(R& r, std::mt19937& random) {
  auto* bytes = reinterpret_cast<uint8_t*>(&r);
  // Masking with 0x3F clears the top two bits of each byte. A float or double built from such
  // bytes has a clear sign and an exponent that is never all ones, so it cannot be infinite or
  // NaN.
  for (size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<uint8_t>(random() & 0x3F);
}
// The record read back starts zeroed, so a value the file does not carry has to be zero in the
// original too, or the byte comparison would fail.
void Clear(qzPKT_HEADER& h) {
  h.time = 0;
  h.reserved = 0;
}
// Zeroing first matters because bytes after the terminator are compared as well. Copying at most
// width - 1 characters leaves the last byte as the terminator.
void SetText(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  std::strncpy(field, text, width - 1);
}

// Works on a copy because building an item takes a mutable record and can write into it, as with
// the last byte of a label. The record read back starts zeroed, so a nonzero field that is not
// written or not read shows up as a difference. The comparison covers the whole record, padding
// included.
template <class R, class Make, class Read>
void ExpectRoundTrip(const char* what, const R& original, Make make, Read read) {
  auto copy = std::make_unique<R>(original);
  QVariant item;
  XmlDocument doc(QStringLiteral("/nonexistent/x.xml"), false);
  doc.BeginGroup("TCF", QString(), QVariant(), QVariantList{make(item, *copy)});
  auto back = std::make_unique<R>();
  read(doc, *back);
  EXPECT_EQ(std::memcmp(back.get(), &original, sizeof(R)), 0) << what;
}

TEST_F(Readers, EveryRecordReadsBackAsWritten) {
  // A fixed seed gives the same bytes on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  auto chan = std::make_unique<qzPKT_CHANINFO>();
  Fill(*chan, random);
  Clear(chan->header);
  chan->douttrigProc = 0;
  chan->reserved293[0] = chan->reserved293[1] = 0;
  // Random bytes are no usable text: they can hold control characters and may lack a terminator.
  // Text fields therefore get short strings after the fill.
  for (char* text : {chan->label}) SetText(text, 16, "chan label");
  for (qzFILTDESC* f : {&chan->phyfiltin, &chan->phyfiltout}) SetText(f->label, 16, "filter");
  for (qzSCALING* s : {&chan->physcalin, &chan->physcalout, &chan->scalin, &chan->scalout}) SetText(s->anaunit, 8, "uV");
  ExpectRoundTrip("channel", *chan, [](QVariant& o, qzPKT_CHANINFO& r) { return tcfxml::MakeItem(o, r, "c"); },
                  [](XmlDocument& d, qzPKT_CHANINFO& r) { ReadChanInfo(d, r, "c"); });

  auto ntrode = std::make_unique<qzPKT_NTRODEINFO>();
  Fill(*ntrode, random);
  Clear(ntrode->header);
  SetText(ntrode->label, 16, "tetrode");
  ExpectRoundTrip("n-trode", *ntrode, [](QVariant& o, qzPKT_NTRODEINFO& r) { return tcfxml::MakeItem(o, r, "n"); },
                  [](XmlDocument& d, qzPKT_NTRODEINFO& r) { ReadNTrodeInfo(d, r, "n"); });

  auto wave = std::make_unique<qzPKT_AOUT_WAVEFORM>();
  Fill(*wave, random);
  Clear(wave->header);
  wave->trigProc = 0;
  // Set after the fill, because a random mode could select no body, and the wave bytes would then
  // not be written.
  wave->mode = qzWAVEMODE_PHASES;
  ExpectRoundTrip("waveform", *wave, [](QVariant& o, qzPKT_AOUT_WAVEFORM& r) { return tcfxml::MakeItem(o, r, "w"); },
                  [](XmlDocument& d, qzPKT_AOUT_WAVEFORM& r) { ReadAoutWaveform(d, r, "w"); });

  qzPKT_FILTINFO filter;
  Fill(filter, random);
  Clear(filter.header);
  SetText(filter.desc.label, 16, "digital");
  ExpectRoundTrip("filter", filter, [](QVariant& o, qzPKT_FILTINFO& r) { return tcfxml::MakeItem(o, r, "f"); },
                  [](XmlDocument& d, qzPKT_FILTINFO& r) { ReadFiltInfo(d, r, "f"); });

// For records that need nothing beyond the fill and a cleared header. The braces give each use its
// own record variable, and the stringised type name labels a failure.
#define SIMPLE_ROUND_TRIP(T, READER)                                                                    \
  {                                                                                                     \
    T record;                                                                                           \
    Fill(record, random);                                                                               \
    Clear(record.header);                                                                               \
    ExpectRoundTrip(#T, record, [](QVariant& o, T& r) { return tcfxml::MakeItem(o, r, "x"); },          \
                    [](XmlDocument& d, T& r) { READER(d, r, "x"); });                                   \
  }
  // These share one generator with the records above, so adding or reordering a record changes the
  // bytes that later ones receive.
  SIMPLE_ROUND_TRIP(qzPKT_ADAPTFILTINFO, ReadAdaptFiltInfo)
  SIMPLE_ROUND_TRIP(qzPKT_LNC, ReadLnc)
  SIMPLE_ROUND_TRIP(qzPKT_SS_ARTIF_REJECT, ReadArtifReject)
  SIMPLE_ROUND_TRIP(qzPKT_SS_DETECT, ReadDetect)
  SIMPLE_ROUND_TRIP(qzPKT_SS_NOISE_BOUNDARY, ReadNoiseBoundary)
  SIMPLE_ROUND_TRIP(qzPKT_SS_STATISTICS, ReadStatistics)
  SIMPLE_ROUND_TRIP(qzPKT_SS_STATUS, ReadSSStatus)
  SIMPLE_ROUND_TRIP(qzPKT_SYSINFO, ReadSysInfo)
#undef SIMPLE_ROUND_TRIP
}

}  // namespace
