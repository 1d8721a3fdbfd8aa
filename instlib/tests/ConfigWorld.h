#pragma once
// A real instance, created in a private namespace, whose configuration image holds a
// small two-processor system written the way the pump stores reports. Tests change the
// records they need, call the library and read what it queued into the global
// transmit ring.
//
// Processor 1 (8 channels):        Processor 2 (2 channels):
//   1 front end, full capabilities   9 front end (local 1)
//   2 front end, no spike caps      10 front end (local 2)
//   3 analog-input module
//   4 analog output (follows the selection, continuous source, monitors 1)
//   5 audio output (follows the selection, spike source)
//   6 digital input   7 serial input   8 digital output (enabled, follows the selection)
// N-trodes 1 and 3 are present; instruments 1 and 2 run.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzSetters.h"
#include "instlib/testing/TestInstance.h"

namespace getset_test {

using Bytes = std::vector<uint8_t>;

template <typename Record>
void SetConfigHeader(Record& rec, uint16_t type, uint8_t instrument) {
  rec.header.chid = qzCHID_CONFIG;
  rec.header.type = type;
  rec.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  rec.header.instrument = instrument;
}

template <size_t N>
void SetText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

// Names the rows of a table test by their position, and prints them by what they test.
struct RowName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return "row" + std::to_string(info.index);
  }
};

class ConfigWorld : public ::testing::Test {
 public:
  void SetUp() override {
    instance = std::make_unique<instlib::testing::TestInstance>(0);
    cfg = reinterpret_cast<qzCFGBUFF*>(instance->views().cfg);
    status = reinterpret_cast<qzSTATUSBUFF*>(instance->views().status);
    BuildSystem();
  }
  void TearDown() override { instance.reset(); }

  qzPKT_CHANINFO& Chan(uint32_t sysChan) { return cfg->chaninfo[sysChan - 1]; }

  // Every packet queued into the global transmit ring since the last call, whole.
  std::vector<Bytes> TakeSent() {
    std::vector<Bytes> out;
    for (const instlib::testing::Packet& p : instance->DrainGlobal()) {
      const auto* b = reinterpret_cast<const uint8_t*>(p.data());
      out.emplace_back(b, b + qzPacketBytes(*instlib::testing::Header(p)));
    }
    return out;
  }

  std::unique_ptr<instlib::testing::TestInstance> instance;
  qzCFGBUFF* cfg = nullptr;
  qzSTATUSBUFF* status = nullptr;

 private:
  void BuildSystem() {
    qzPKT_SYSINFO& sys = cfg->sysinfo;
    SetConfigHeader(sys, qzTYPE_SYSINFO_REPORT, 0);
    sys.sysfreq = 30000;
    sys.spikelen = 48;
    sys.spikepre = 10;
    sys.runlevel = 50;

    AddProc(1, 8, 4, "Zephon NSP 7.0");
    AddProc(2, 2, 1, "Zephon Hub 1.0");
    const char* bankLabels[4] = {"Front End A", "Analog In", "Audio Out", "Digital Out"};
    for (uint32_t b = 1; b <= 4; ++b) {
      qzPKT_BANKINFO& bank = cfg->bankinfo[0][b - 1];
      SetConfigHeader(bank, qzTYPE_BANKINFO_REPORT, 0);
      bank.proc = 1;
      bank.bank = b;
      SetText(bank.label, bankLabels[b - 1]);
    }

    constexpr uint32_t exists = qzCHAN_EXISTS | qzCHAN_CONNECTED;
    AddChan(1, 1, exists | qzCHAN_AINP | qzCHAN_FRONTEND, "FE1");
    Chan(1).ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING | qzAINP_SPIKES;
    Chan(1).spkcaps = qzSPK_THRESHOLD | qzSPK_HOOPS;
    Chan(1).scalin = {-32764, 32764, -8191, 8191, 1, "uV"};
    Chan(1).smpfilter = 6;
    Chan(1).smpgroup = 2;
    Chan(1).smpdispmin = -2000;
    Chan(1).smpdispmax = 2000;
    Chan(1).spkdispmax = 600;
    Chan(1).lncdispmax = 300;
    Chan(1).spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_SORT_HOOPS;
    Chan(1).spkthrlevel = -250;
    Chan(1).spkfilter = 2;
    Chan(1).bank = 1;
    Chan(1).term = 1;

    AddChan(2, 2, exists | qzCHAN_AINP | qzCHAN_FRONTEND, "FE2");
    Chan(2).ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING;
    Chan(2).scalin = Chan(1).scalin;
    Chan(2).smpfilter = 2;
    Chan(2).smpgroup = 1;  // matches no sampling preset

    AddChan(3, 3, exists | qzCHAN_AINP, "AIN3");
    Chan(3).ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING | qzAINP_SPIKES;
    Chan(3).spkcaps = qzSPK_THRESHOLD;
    Chan(3).scalin = {-32764, 32764, -5000, 5000, 1, "mV"};
    Chan(3).smpdispmax = 16382;
    Chan(3).spkdispmax = 8191;
    Chan(3).bank = 2;

    AddChan(4, 4, exists | qzCHAN_AOUT, "AOUT4");
    Chan(4).aoutcaps = qzAOUT_WAVEFORMS;
    Chan(4).aoutopts = qzAOUTOPT_FOLLOW_SELECTION | qzAOUTOPT_CONTINUOUS;
    Chan(4).monitorLow = 0;
    Chan(4).monitorHigh = 1;
    Chan(4).scalout = {-1000, 1000, -5000, 5000, 3, "mV"};

    AddChan(5, 5, exists | qzCHAN_AOUT, "AUD5");
    Chan(5).aoutcaps = qzAOUT_AUDIO;
    Chan(5).aoutopts = qzAOUTOPT_FOLLOW_SELECTION | qzAOUTOPT_SPIKES;
    Chan(5).scalout = {-2000, 2000, -400, 400, 1, "mV"};

    AddChan(6, 6, exists | qzCHAN_DINP, "DIN6");
    Chan(6).dinpcaps = 0x1400;
    AddChan(7, 7, exists | qzCHAN_DINP, "SER7");
    Chan(7).dinpcaps = 0x08;
    AddChan(8, 8, exists | qzCHAN_DOUT, "DOUT8");
    Chan(8).doutopts = qzDOUTOPT_ENABLED | 0x20000;

    AddChan(9, 1, exists | qzCHAN_AINP | qzCHAN_FRONTEND, "P2FE1", 1);
    AddChan(10, 2, exists | qzCHAN_AINP | qzCHAN_FRONTEND, "P2FE2", 1);

    for (uint32_t n : {1u, 3u}) {
      qzPKT_NTRODEINFO& nt = cfg->ntrodeinfo[n - 1];
      SetConfigHeader(nt, qzTYPE_NTRODEINFO_REPORT, 0);
      nt.ntrode = n;
      SetText(nt.label, n == 1 ? "tetrode 1" : "tetrode 3");
      nt.site = 2;
      nt.featurespace = 1;
      nt.chan[0] = 1;
      nt.chan[1] = 2;
      nt.ellipses[1][0].valid = 1;
      nt.ellipses[1][0].center[0] = 11;
    }

    status->counts.total = 10;
    status->instrumentState[0] = qzINSTRUMENT_RUNNING;
    status->instrumentState[1] = qzINSTRUMENT_RUNNING;
    status->instrumentState[2] = qzINSTRUMENT_ABSENT;
  }

  void AddProc(uint32_t proc, uint32_t chans, uint32_t banks, const char* ident) {
    qzPKT_PROCINFO& p = cfg->procinfo[proc - 1];
    SetConfigHeader(p, qzTYPE_PROCINFO_REPORT, uint8_t(proc - 1));
    p.proc = proc;
    p.idcode = 0x0707;
    SetText(p.ident, ident);
    p.chanbase = 1;
    p.chancount = chans;
    p.bankcount = banks;
    p.groupcount = 8;
    p.filtcount = 32;
    p.version = 0x40001;
  }

  void AddChan(uint32_t sysChan, uint32_t local, uint32_t chancaps, const char* label, uint8_t instrument = 0) {
    qzPKT_CHANINFO& c = Chan(sysChan);
    SetConfigHeader(c, qzTYPE_CHANINFO_REPORT, instrument);
    c.chan = local;
    c.proc = instrument + 1u;
    c.chancaps = chancaps;
    SetText(c.label, label);
  }
};

}  // namespace getset_test
