/*
 * Builds the image that the configuration tests start from. AddChannels writes one processor with
 * its channels, recounts the channel kinds and sets the instrument running; AddSystemRecords adds
 * the records that belong to no single channel. Both write through pointers into the instance's
 * own buffers, so the instance must outlive them. Several values are chosen to be recognisable, so
 * that tests can tell a copied field from a replaced one.
 */
#pragma once
// A small instrument configuration written straight into a test instance's image, as the
// pump would have stored it: one processor with front-end, analog-input, output, digital
// and serial channels, filters, sorting records, n-trodes and a waveform.

#include <cstring>

#include "instlib/qzConfigImage.h"
#include "instlib/qzRecords.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

namespace tcftest {

struct ChanCaps {
  uint32_t chancaps;
  uint32_t aoutcaps = 0;
  uint32_t dinpcaps = 0;
};

constexpr uint32_t kFE = 0x107, kAI = 0x103, kAO = 0x203, kDI = 0x403, kDO = 0x803;

inline qzCFGBUFF* Image(instlib::testing::TestInstance& instance) {
  return reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
}
inline qzSTATUSBUFF* Status(instlib::testing::TestInstance& instance) {
  return reinterpret_cast<qzSTATUSBUFF*>(instance.views().status);
}

// Marks a record as present by its chid and sets its length in 32-bit words after the 16-byte
// header: 136 bytes give (136 - 16) / 4 = 30. A size below 16 would wrap around.
inline void Header(qzPKT_HEADER& h, uint16_t type, uint32_t bytes, uint8_t instrument = 0) {
  h.chid = qzCHID_CONFIG;
  h.type = type;
  h.dlen = static_cast<uint16_t>((bytes - 16) / 4);
  h.instrument = instrument;
}

// Channels of processor `proc` starting at system channel `first`; recounts the kinds.
inline void AddChannels(instlib::testing::TestInstance& instance, uint32_t proc, uint32_t first,
                        std::initializer_list<ChanCaps> channels) {
  qzCFGBUFF* cfg = Image(instance);
  uint32_t local = 1;
  for (const ChanCaps& caps : channels) {
    // Both numbers count from 1. With first = 12, local channel 1 lands in slot 11, yet its chan
    // field is 1. The caller must keep the last slot inside the table.
    qzPKT_CHANINFO& c = cfg->chaninfo[first - 1 + local - 1];
    std::memset(&c, 0, sizeof c);
    Header(c.header, qzTYPE_CHANINFO_REPORT, sizeof c, static_cast<uint8_t>(proc - 1));
    c.chan = local++;
    c.proc = proc;
    c.chancaps = caps.chancaps;
    c.aoutcaps = caps.aoutcaps;
    c.dinpcaps = caps.dinpcaps;
    // Gives each channel of a processor a different threshold, -1 for channel 1 and -11 for
    // channel 11, so mixed-up records are noticed.
    c.spkthrlevel = -static_cast<int32_t>(c.chan);
    std::snprintf(c.label, sizeof c.label, "p%uc%u", proc, c.chan);
  }
  qzPKT_PROCINFO& p = cfg->procinfo[proc - 1];
  Header(p.header, qzTYPE_PROCINFO_REPORT, sizeof p, static_cast<uint8_t>(proc - 1));
  p.proc = proc;
  p.chancount = local - 1;
  p.idcode = 0x00030507;
  std::strcpy(p.ident, "NSP simulated");
  // Counts over the full table, so channels added earlier for another processor are included. It
  // has to follow the loop that fills in the kinds.
  qzWriteChanCounts(Status(instance), qzCountChanKinds(*cfg, qzMAX_CHANS));
  instance.SetInstrumentState(proc, qzINSTRUMENT_RUNNING);
}

// The records beside the channels.
inline void AddSystemRecords(instlib::testing::TestInstance& instance) {
  qzCFGBUFF* cfg = Image(instance);
  Header(cfg->sysinfo.header, qzTYPE_SYSINFO_REPORT, sizeof cfg->sysinfo);
  cfg->sysinfo.sysfreq = 30000;
  cfg->sysinfo.spikelen = 48;
  cfg->sysinfo.spikepre = 10;
  for (uint32_t f = 0; f < 32; ++f) {
    qzPKT_FILTINFO& filter = cfg->filtinfo[0][f];
    Header(filter.header, qzTYPE_FILTINFO_REPORT, sizeof filter);
    filter.proc = 1;
    filter.filter = f + 1;
    filter.sos1a1 = 0.25 * f;
    std::snprintf(filter.desc.label, sizeof filter.desc.label, "filter %u", f + 1);
  }
  Header(cfg->statistics.header, qzTYPE_SS_STATISTICS_REPORT, sizeof cfg->statistics);
  cfg->statistics.waveBasisSize = 250;
  Header(cfg->status.header, qzTYPE_SS_STATUS_REPORT, sizeof cfg->status);
  // These two values are deliberately different from what capturing and sending put in their
  // place, 0 and 99.
  cfg->status.cntlNumUnits.mode = 2;
  cfg->status.cntlUnitStats.elapsedMinutes = 3.5f;
  Header(cfg->detect.header, qzTYPE_SS_DETECT_REPORT, sizeof cfg->detect);
  cfg->detect.multiplier = 1.5f;
  Header(cfg->artifReject.header, qzTYPE_SS_ARTIF_REJECT_REPORT, sizeof cfg->artifReject);
  Header(cfg->lnc[0].header, qzTYPE_LNC_REPORT, sizeof cfg->lnc[0]);
  cfg->lnc[0].frequency = 60;
  Header(cfg->adaptinfo[0].header, qzTYPE_ADAPTFILTINFO_REPORT, sizeof cfg->adaptinfo[0]);
  cfg->adaptinfo[0].learningRate = 5e-10f;
  for (uint32_t c = 1; c <= 2; ++c) {
    qzPKT_SS_NOISE_BOUNDARY& n = cfg->noiseBoundary[c - 1];
    Header(n.header, qzTYPE_SS_NOISE_BOUNDARY_REPORT, sizeof n);
    n.chan = c;
    n.axes[2][2] = 50.0f;
  }
  qzPKT_NTRODEINFO& t = cfg->ntrodeinfo[0];
  Header(t.header, qzTYPE_NTRODEINFO_REPORT, sizeof t);
  t.ntrode = 1;
  std::strcpy(t.label, "stereo 1");
  t.site = 2;
  t.chan[0] = 1;
  t.chan[1] = 2;
  qzPKT_AOUT_WAVEFORM& w = cfg->waveform[0][1];
  Header(w.header, qzTYPE_AOUT_WAVEFORM_REPORT, sizeof w);
  w.chan = 9;
  w.trigNum = 1;
  w.active = 1;
  w.mode = qzWAVEMODE_SINE;
  w.wave.sine.frequency = 100;
}

}  // namespace tcftest
