// Stand-in of the file playback: no file is read; a synthetic signal takes its place, so
// that the processing loop, the sample groups and the protocol can run. Each front-end
// channel carries a 10 Hz sine with a spike every 100 ms (at its own offset), each analog
// input a slower sine. With no playback control, it plays from every soft reset on (as a
// controller's resume would) and pauses at a hard reset.

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/host/deviceLayer.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/playback.h"
#include "tavrelserver/host/upsampling.h"

#include <cmath>
#include <cstdio>

int32_t g_nMaxFileChans = NSP_FE_LANES;

namespace {

constexpr int kPeriod = 3000;  // samples of one 10 Hz cycle, also the spike spacing
constexpr int kSpikeLength = 32;

int16_t m_sine[kPeriod];
int16_t m_spike[kSpikeLength];
uint64_t m_sample = 0;
bool m_tablesReady = false;

void MakeTables() {
  for (int k = 0; k < kPeriod; ++k) m_sine[k] = int16_t(std::lround(100.0 * std::sin(2.0 * M_PI * k / kPeriod)));
  for (int k = 0; k < kSpikeLength; ++k) {
    const double t = k / double(kSpikeLength);
    m_spike[k] = int16_t(std::lround(-400.0 * std::exp(-std::pow((t - 0.3) / 0.08, 2)) +
                                     150.0 * std::exp(-std::pow((t - 0.55) / 0.12, 2))));
  }
  m_tablesReady = true;
}

// The signal of a front-end lane at a sample: sine plus the lane's spike.
int FrontEndValue(int lane, uint64_t sample) {
  const int phase = int(sample % kPeriod);
  const int spikeAt = (lane * 23) % kPeriod;
  const int intoSpike = (phase - spikeAt + kPeriod) % kPeriod;
  return m_sine[(phase + lane * 7) % kPeriod] + (intoSpike < kSpikeLength ? m_spike[intoSpike] : 0);
}

uint16_t RawWord(int value) { return uint16_t(32768 - value); }

}  // namespace

int FileInit(const char* fileName) {
  if (!m_tablesReady) MakeTables();
  printf("No file player in this build: a synthetic signal plays in place of %s\n", fileName ? fileName : "a file");
  m_sample = 0;
  InitializeUpsampling();  // a set opens: every lane on filter 5, unlocked
  return 1;
}

void FileSample() {
  if (!NspRingCanWrite()) {
    ++g_nRingOverruns;  // never overwrite a record the stages have not released
    return;
  }
  NspSampleRecord& record = nspmem->records[nspmem->ring.write];
  for (int lane = 0; lane < NSP_FE_LANES; ++lane)
    record.frontEnd[lane / 32].chan[lane % 32] = RawWord(FrontEndValue(lane, m_sample));
  for (int k = 0; k < NSP_AINP_CHANS; ++k) record.ainp[k] = RawWord(10 * m_sine[(m_sample / 4 + 100 * k) % kPeriod]);
  record.dinp = 0;
  record.serial = record.serialSync = 0;
  NspStoreWriteIndex(nspmem->ring.write + 1);
  ++m_sample;
}

void FileReset() {
  m_sample = 0;
  DeviceSetRunning(nspmem->sysinfo.runlevel == qzRUNLEVEL_SOFTRESET);
}

void FileShutdown() {}

int FileLoad() { return 1; }  // no last file without the player

// Playback at speed 1 from now on; the other kinds are reset and brought to running.
void DeviceAutostart() {
  if (g_params.deviceType == NSP_DEVICE_PLAYER) {
    g_params.speed = 1.0f;
    DeviceClockTune();
    DeviceStart();
    DeviceSetRunning(true);
    return;
  }
  nspmem->sysinfo.header.time = 1;
  nspmem->sysinfo.header.type = qzTYPE_SYSINFO_RUNLEVEL_REPORT;
  proc_hardreset();
  proc_softreset();
  DeviceStart();
  nspmem->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
}

void ProcTavrelPkt(const qzPKT_HEADER*) {}
void TavrelFileSendMainConfigPkt() {}
int TavrelHasNsx() { return 1; }
int TavrelNevFindSpikes(int, uint32_t, int*) { return 0; }
int TavrelSortEnabled() { return 1; }
