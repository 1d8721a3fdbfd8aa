// The configuration of a freshly started processor.

#include "tavrelserver/core/tests/CoreTestSupport.h"

#include "tavrelserver/core/nspFilterDesign.h"

#include <cmath>

namespace {

using coretest::Core;

// Expected values of one channel. The number counts from 1, as in the packets, while the records
// in nspmem->chan count from 0. The label also names the row in failure messages.
struct ChannelCase {
  uint32_t chan;
  uint32_t chancaps, ainpcaps, spkcaps, aoutcaps, dinpcaps, doutcaps;
  const char* label;
  uint32_t bank, term;
  int32_t smpdispmin;
  uint32_t spkfilter, spkopts, ainpopts, dinpopts, doutopts;
  int16_t scaleDigmax;  // input scaling, or output scaling for the outputs
  int32_t scaleAnamax;
  const char* unit;
};

// Kinds with many channels are checked at their first and last one, which also pins down where
// each range begins and ends: 256 is terminal 32 of bank 8, and 257 is terminal 1 of bank 9.
const ChannelCase kChannels[] = {
    {1, 0x107, 0x1F77, 0x1FF00F, 0, 0, 0, "chan1", 1, 1, -2047, 2, 0x10101, 0x100, 0, 0, 32764, 8191, "uV"},
    {256, 0x107, 0x1F77, 0x1FF00F, 0, 0, 0, "chan256", 8, 32, -2047, 2, 0x10101, 0x100, 0, 0, 32764, 8191, "uV"},
    {257, 0x103, 0x1F77, 0x1FF00F, 0, 0, 0, "ainp1", 9, 1, -32767, 0, 0x100, 0, 0, 0, 32767, 5000, "mV"},
    {272, 0x103, 0x1F77, 0x1FF00F, 0, 0, 0, "ainp16", 9, 16, -32767, 0, 0x100, 0, 0, 0, 32767, 5000, "mV"},
    {273, 0x203, 0, 0, 0x6C4, 0, 0, "aout1", 10, 1, 0, 0, 0, 0, 0, 0, 32767, 5000, "mV"},
    {276, 0x203, 0, 0, 0x6C4, 0, 0, "aout4", 10, 4, 0, 0, 0, 0, 0, 0, 32767, 5000, "mV"},
    {277, 0x203, 0, 0, 0x6C7, 0, 0, "audio1", 11, 1, 0, 0, 0, 0, 0, 0, 32767, 1500, "mV"},
    {279, 0x403, 0, 0, 0, 0x3400, 0, "digin1", 12, 1, 0, 0, 0, 0, 0x1400, 0, 0, 0, ""},
    {280, 0x403, 0, 0, 0, 0x20, 0, "serial1", 13, 1, 0, 0, 0, 0, 0x20, 0, 0, 0, ""},
    {284, 0x803, 0, 0, 0, 0, 0x3F0F0100, "dout4", 14, 4, 0, 0, 0, 0, 0, 0x3F000100, 0, 0, ""},
};

// Walks the table and compares each record field by field. Only the scaling depends on the
// direction: outputs are checked through physcalout, the rest through physcalin, which is all zero
// for the digital and serial channels.
TEST_F(Core, EveryKindOfChannelGetsItsDefaultRecord) {
  for (const ChannelCase& c : kChannels) {
    const qzPKT_CHANINFO& r = nspmem->chan[c.chan - 1];
    SCOPED_TRACE(c.label);
    EXPECT_EQ(r.header.chid, qzCHID_CONFIG);
    EXPECT_EQ(r.header.type, qzTYPE_CHANINFO_REPORT);
    EXPECT_EQ(r.header.dlen, 166);
    EXPECT_EQ(r.chan, c.chan);
    EXPECT_EQ(r.proc, 1u);
    EXPECT_EQ(r.chancaps, c.chancaps);
    EXPECT_EQ(r.ainpcaps, c.ainpcaps);
    EXPECT_EQ(r.spkcaps, c.spkcaps);
    EXPECT_EQ(r.aoutcaps, c.aoutcaps);
    EXPECT_EQ(r.dinpcaps, c.dinpcaps);
    EXPECT_EQ(r.doutcaps, c.doutcaps);
    EXPECT_STREQ(r.label, c.label);
    EXPECT_EQ(r.bank, c.bank);
    EXPECT_EQ(r.term, c.term);
    EXPECT_EQ(r.smpdispmin, c.smpdispmin);
    EXPECT_EQ(r.spkfilter, c.spkfilter);
    EXPECT_EQ(r.spkopts, c.spkopts);
    EXPECT_EQ(r.ainpopts, c.ainpopts);
    EXPECT_EQ(r.dinpopts, c.dinpopts);
    EXPECT_EQ(r.doutopts, c.doutopts);
    const bool output = c.chancaps & qzCHAN_AOUT;
    const qzSCALING& scaling = output ? r.physcalout : r.physcalin;
    EXPECT_EQ(scaling.digmax, c.scaleDigmax);
    EXPECT_EQ(scaling.digmin, -c.scaleDigmax);
    EXPECT_EQ(scaling.anamax, c.scaleAnamax);
    EXPECT_STREQ(scaling.anaunit, c.unit);
    // Compares raw bytes, so it also covers scaling fields not checked above, and any bytes behind
    // the end of the unit text.
    EXPECT_EQ(0, memcmp(output ? &r.scalout : &r.scalin, &scaling, sizeof scaling));  // as the physical one
    if (c.chancaps & qzCHAN_AINP) {
      for (int unit = 0; unit < 5; ++unit) EXPECT_EQ(r.unitmapping[unit].nOverride, unit);
    }
  }
  const qzPKT_CHANINFO& frontEnd = nspmem->chan[0];
  EXPECT_STREQ(frontEnd.phyfiltin.label, "Front End");
  EXPECT_EQ(frontEnd.phyfiltin.hpfreq, 300u);
  EXPECT_EQ(frontEnd.phyfiltin.lpfreq, 7500000u);
  EXPECT_EQ(frontEnd.spkthrlevel, -255);
  EXPECT_EQ(frontEnd.lncrate, 10000u);
  EXPECT_EQ(nspmem->chan[272].monitorHigh, 1);  // outputs: monitor words 0 and 1
}

// The totals follow from the channel kinds: 256 front-end channels, 16 analog inputs, 4 analog and
// 2 audio outputs, 1 digital and 1 serial input and 4 digital outputs make 284. Eight front-end
// banks and one for each of the six other kinds make 14.
TEST_F(Core, SystemProcessorBanksGroupsAndNTrodes) {
  const qzPKT_SYSINFO& sys = nspmem->sysinfo;
  EXPECT_EQ(sys.sysfreq, 30000u);
  EXPECT_EQ(sys.spikelen, 48u);
  EXPECT_EQ(sys.spikepre, 10u);
  EXPECT_EQ(sys.runlevel, 10u);
  const qzPKT_PROCINFO& proc = nspmem->procinfo;
  EXPECT_EQ(proc.idcode, 0x707u);
  EXPECT_STREQ(proc.ident, "256-Channel player with Experiment I/O");
  EXPECT_EQ(proc.chancount, 284u);
  EXPECT_EQ(proc.bankcount, 14u);
  EXPECT_EQ(proc.version, 0x40001u);
  EXPECT_STREQ(nspmem->bank[0].ident, "32-Channel Wideband Extracellular Recording Module");
  EXPECT_STREQ(nspmem->bank[8].ident, "16-channel 16-bit Analog Input Module");
  EXPECT_EQ(nspmem->bank[8].firstchan, 257u);
  EXPECT_STREQ(nspmem->bank[13].ident, "4-channel Single Bit Digital Output Module");
  // The last four channels are 281 to 284, counted from 1.
  EXPECT_EQ(nspmem->bank[13].firstchan, 281u);
  // Periods are in samples at 30000 per second, so 60 gives 500 S/s and 3 gives 10 kS/s. The last
  // two groups share period 1 and differ by label.
  const uint32_t periods[] = {60, 30, 15, 3, 1, 1};
  const char* labels[] = {"500 S/s", "1 kS/s", "2 kS/s", "10 kS/s", "30 kS/s", "raw"};
  for (int g = 0; g < 6; ++g) {
    EXPECT_EQ(nspmem->group[g].period, periods[g]);
    EXPECT_STREQ(nspmem->group[g].label, labels[g]);
    EXPECT_EQ(nspmem->group[g].header.dlen, 8);
  }
  EXPECT_EQ(nspmem->group[6].header.chid, 0);  // groups 7 and 8 absent
  EXPECT_EQ(nspmem->ntrode[135].ntrode, 136u);
  EXPECT_STREQ(nspmem->ntrode[135].label, "N-Trode136");
  EXPECT_EQ(nspmem->filter[12].header.chid, 0);  // filters 13..16 absent
  EXPECT_EQ(nspmem->preview[9].header.chid, qzCHID_PREVIEW_BASE + 10);
}

// Decibels of an amplitude ratio: 1 gives 0, 0.1 gives -20 and 1/sqrt(2) gives -3.01, the value a
// Butterworth filter has at its corner.
double Db(double magnitude) { return 20 * std::log10(magnitude); }

// Takes the coefficients from the configuration records and measures the response at chosen
// frequencies, so a changed design fails here even if record and table still agree with each
// other.
TEST_F(Core, TheTwelveFiltersAreButterworthWithTheirCorners) {
  struct Expect {
    double passHz;    // well inside the pass band
    double stopHz;    // well inside the stop band, attenuation at least 20 dB
    double cornerHz;  // -3 dB (0 for the band passes, checked at their two corners)
  };
  // Rows follow the filter numbers, so row f belongs to filter f + 1. A pass frequency above the
  // corner means a high pass, one below it a low pass.
  const Expect expect[] = {
      {5000, 150, 750}, {3000, 50, 250}, {2000, 20, 100}, {5, 500, 50},     {10, 1250, 125}, {20, 2500, 250},
      {50, 5000, 500},  {10, 1500, 150}, {50, 1, 0},      {100, 10000, 2500}, {100, 10000, 2000}, {1100, 20, 0},
  };
  for (int f = 0; f < 12; ++f) {
    const qzPKT_FILTINFO& r = nspmem->filter[f];
    SCOPED_TRACE(r.desc.label);
    EXPECT_EQ(r.filter, uint32_t(f + 1));
    EXPECT_EQ(r.header.dlen, 30);
    // The record keeps the coefficients section by section, while NspFilterCoefs wants each
    // coefficient for both sections together, so the order changes here.
    NspFilterCoefs c{r.gain, {r.sos1a1, r.sos2a1}, {r.sos1a2, r.sos2a2}, {r.sos1b1, r.sos2b1}, {r.sos1b2, r.sos2b2}};
    // The single-precision table holds the same values, the gain last.
    const float* table = nspmem->filterCoefs[f];
    // A row holds a1, a2, b1, b2 of the first section, the same four of the second, then the gain.
    // Entry 5 is therefore the second section's a2.
    EXPECT_FLOAT_EQ(table[0], float(r.sos1a1));
    EXPECT_FLOAT_EQ(table[5], float(r.sos2a2));
    EXPECT_FLOAT_EQ(table[8], float(r.gain));
    EXPECT_NEAR(Db(NspFilterMagnitude(c, expect[f].passHz, 30000)), 0.0, 0.5);
    EXPECT_LT(Db(NspFilterMagnitude(c, expect[f].stopHz, 30000)), -20.0);
    if (expect[f].cornerHz > 0) {
      EXPECT_NEAR(Db(NspFilterMagnitude(c, expect[f].cornerHz, 30000)), -3.01, 0.05);
    } else {
      // The description gives its corners in thousandths of a hertz, hence the division. Band
      // passes are allowed 0.3 dB here, against 0.05 dB for filters with a single corner.
      EXPECT_NEAR(Db(NspFilterMagnitude(c, r.desc.hpfreq / 1000.0, 30000)), -3.01, 0.3);
      EXPECT_NEAR(Db(NspFilterMagnitude(c, r.desc.lpfreq / 1000.0, 30000)), -3.01, 0.3);
    }
  }
  EXPECT_STREQ(nspmem->filter[8].desc.label, "BP 10Hz-250Hz");
  EXPECT_EQ(nspmem->filter[8].desc.hporder, 2u);
  EXPECT_EQ(nspmem->filter[8].desc.lptype, 258u);
}

// Runs init_nspconfig again over the image of the default set-up, so it checks both the smaller
// layout and the removal of the larger one. Both globals have to be set before that call.
TEST_F(Core, TheHalvixDirectHasItsOwnCountsAndKindsBeyondThemAreCleared) {
  g_params.deviceType = NSP_DEVICE_HALVIX;
  g_bSetFEChans = 1;
  init_nspconfig();
  EXPECT_EQ(g_nFEChanCountMax, 96);
  EXPECT_EQ(nspmem->procinfo.chancount, 96u + 3 + 2 + 1);
  EXPECT_STREQ(nspmem->procinfo.ident, "96-Channel Halvix with Experiment I/O");
  EXPECT_EQ(g_nFirstChanIndexAinp, 96);
  // Analog inputs take indices 96 to 98, audio outputs 99 and 100 and the digital input 101, 102
  // channels in all.
  EXPECT_STREQ(nspmem->chan[98].label, "ainp3");
  EXPECT_STREQ(nspmem->chan[99].label, "audio1");  // no analog outputs: the audio outputs follow
  EXPECT_STREQ(nspmem->chan[101].label, "digin1");
  EXPECT_EQ(nspmem->chan[101].dinpcaps, 0x1400u);
  // These indices were front-end channels in the default layout, so capabilities or spike options
  // left over from it would show here.
  for (int index = 102; index < NSP_FE_LANES; ++index) {
    EXPECT_EQ(nspmem->chan[index].chancaps, 0u) << index;  // no serial input, no digital outputs
    EXPECT_EQ(nspmem->chan[index].spkopts, 0u) << index;
  }
  EXPECT_EQ(nspmem->chan[256].header.chid, 0);
  // The limit is the front-end count and the index counts from 0: 95 is the last front-end
  // channel, and 96 is already outside although it is an analog input.
  EXPECT_TRUE(IsOutsideChanCount(96));
  EXPECT_FALSE(IsOutsideChanCount(95));
}

// 66 is not a multiple of four, yet the analog inputs follow directly at index 66 without rounding
// up. The other kinds add 16 + 4 + 2 + 1 + 1 + 4 = 28 channels.
TEST_F(Core, AFrontEndCountOffTheQuadsMovesTheAnalogInputsAlong) {
  g_nMaxFileChans = 66;
  g_bSetFEChans = 1;
  init_nspconfig();
  EXPECT_EQ(g_nFirstChanIndexAinp, 66);
  EXPECT_EQ(nspmem->procinfo.chancount, 66u + 28);
  EXPECT_STREQ(nspmem->chan[65].label, "chan66");
  EXPECT_STREQ(nspmem->chan[66].label, "ainp1");
  EXPECT_EQ(nspmem->bank[2].chancount, 2u);  // the third front-end bank holds channels 65 and 66
  // The analog inputs keep bank 9 even though fewer front-end banks are filled; only their first
  // channel moves, to 67.
  EXPECT_EQ(nspmem->bank[8].firstchan, 67u);
  // A lane's raw word comes from its own kind.
  NspSampleRecord record{};
  // Lane 66 is analog input 0, and lane 65 is channel 1 of front-end block 2, as 65 = 2 * 32 + 1.
  // Different values show that the lookup follows the moved boundary and not a fixed 256.
  record.ainp[0] = 111;
  record.frontEnd[2].chan[1] = 222;
  EXPECT_EQ(NspRawWord(record, 66), 111);
  EXPECT_EQ(NspRawWord(record, 65), 222);
  // A count that is not a count is the full front end.
  g_nMaxFileChans = 0;
  // Set again so that this second init takes up the new count; the 66 from before must not
  // survive.
  g_bSetFEChans = 1;
  init_nspconfig();
  EXPECT_EQ(g_nFEChanCountMax, 256);
}

}  // namespace
