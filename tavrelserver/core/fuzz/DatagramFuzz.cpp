// Datagrams from anyone who reaches the emulator's socket: the input is a run level byte,
// then datagrams, each as a 16-bit length and its bytes. Whatever arrives, the records the
// server keeps stay within their bounds and every queued packet fits its datagram; while
// running, the analog-input chain filters a sample after each datagram with what it set,
// and spike detection and output run behind it with the thresholds, hoops and ellipses
// the datagrams left.

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLoop.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspSortUnits.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An image with its default configuration, and uploads allowed from this machine into a
// folder of the run's own.
bool Setup() {
  char folder[] = "tavrel_fuzz_root.XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  char* absolute = realpath(folder, nullptr);
  setenv("VELTRANE_ROOT", absolute, 1);
  free(absolute);
  g_params.uploadPeer = "127.0.0.1";
  if (init_nspmem() != 0) std::abort();
  init_nspconfig();
  InitAinpProcFunc();
  InitSortProcFunc();
  initPca();
  NspPrepareServer();
  NspPrepareLoop();
  return true;
}

// Every lane's units: behind the noise record, numbers 1..5 ascending, as many as counted,
// each a model packet of its own length.
void CheckSortingInvariants() {
  for (const SortChannelModel& channel : ClusterModel) {
    if (!channel.head) {
      if (channel.numUnits != -1) std::abort();
      continue;
    }
    if (channel.head->model.unit != SORT_NOISE_UNIT || channel.head->model.header.dlen != 21) std::abort();
    int32_t count = 0;
    uint32_t last = 0;
    for (const SortUnit* u = channel.head->next; u; u = u->next, ++count) {
      if (u->model.unit <= last || u->model.unit > uint32_t(SORT_MAX_UNITS) || u->model.header.dlen != 21) std::abort();
      last = u->model.unit;
    }
    if (count != channel.numUnits) std::abort();
  }
  for (const qzPKT_SS_NOISE_BOUNDARY& noise : m_pktSSNoiseBoundary)
    if (noise.header.dlen != 13 || noise.chan < 1 || noise.chan > uint32_t(NSP_LANES)) std::abort();
  if (m_pktSSStatistics.header.dlen != 12 || m_pktSSStatus.header.dlen != 6) std::abort();
  if (m_pktSSStatistics.updateSpikes > SORT_MAX_UPDATE_SPIKES || m_pktSSStatistics.waveBasisSize > NSP_PCA_WAVES)
    std::abort();
  if (nspmem->pcaPending > uint32_t(NSP_LANES) + 1) std::abort();
}

void CheckInvariants() {
  const NspMemory& m = *nspmem;
  if (m.sysinfo.spikelen < 2 || m.sysinfo.spikelen > NSP_MAX_SPIKE_LENGTH) std::abort();
  if (m.sysinfo.spikepre >= m.sysinfo.spikelen) std::abort();
  if (g_PktQueueLen > NSP_QUEUE_BYTES) std::abort();
  if (qzPacketBytes(fileCfgPkt.header) > sizeof fileCfgPkt) std::abort();
  for (int g = 0; g < NSP_GROUPS; ++g) {
    if (m.groupList[g].length > NSP_LANES) std::abort();
    if (qzPacketBytes(m.group[g].header) > sizeof m.group[g]) std::abort();
  }
  for (const qzPKT_FILTINFO& filter : m.filter)
    if (qzPacketBytes(filter.header) > sizeof filter) std::abort();
  for (const qzPKT_CHANINFO& chan : m.chan)
    if (chan.spkgroup > NSP_NTRODES || chan.smpgroup > NSP_GROUPS) std::abort();
  // N-trode members: at most four lanes, ascending, each naming its n-trode.
  for (int n = 0; n < NSP_NTRODES; ++n) {
    const qzPKT_NTRODEINFO& ntrode = m.ntrode[n];
    if (ntrode.site > 4) std::abort();
    for (int k = 0; k < ntrode.site; ++k)
      if (ntrode.chan[k] >= NSP_LANES || (k > 0 && ntrode.chan[k] <= ntrode.chan[k - 1]) ||
          m.chan[ntrode.chan[k]].spkgroup != uint32_t(n + 1))
        std::abort();
  }
  for (int32_t offset : m.aoutSource)
    if (offset < 0 || offset + 2 > int32_t(sizeof(NspSampleRecord))) std::abort();
  CheckSortingInvariants();
  // What reaches the analog-input chain.
  if (g_ainp.fLN != 0.0f && !NspLineFrequencyUsable(g_ainp.fLN)) std::abort();
  if (g_ainp.nLncRefChan >= uint32_t(NSP_LANES) || m.lncEnabled > uint32_t(NSP_LANES)) std::abort();
  if (m.adapt.refLane[0] >= uint32_t(NSP_LANES) || m.adapt.refLane[1] >= uint32_t(NSP_LANES)) std::abort();
  if (!(m.adapt.learningRate >= 0.0f && m.adapt.learningRate < NSP_ADAPT_RATE_LIMIT)) std::abort();
  if (qzPacketBytes(m.refElec.header) > sizeof m.refElec) std::abort();
}

// One sample of the chain on the next record of the ring, as the filter stage runs it, and
// detection and output as far behind it as the loop keeps them.
void FilterOneSample() {
  static uint32_t index = 0;
  if (nspmem->lncEnabled) proc_lnc();
  ProcessAinpSignals(&nspmem->records[index], nspmem->lncHard[nspmem->ring.lncPhase % NSP_LNC_ROWS], index);
  const uint32_t length = nspmem->sysinfo.spikelen;
  const uint32_t detect = index - NspDetectionLag(length) - 1;
  FindSpikes(detect);
  proc_spikepkts(nspmem->clock++, detect - NspOutputLag(length) - 1);
  index = (index + 1) & NSP_RING_MASK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  static const uint32_t kLevels[] = {10, 30, 50, 78};
  if (size < 1) return 0;
  nspmem->sysinfo.runlevel = kLevels[data[0] % 4];
  ++data;
  --size;
  sockaddr_in sender{};
  sender.sin_family = AF_INET;
  sender.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (size >= 2) {
    const size_t length = std::min<size_t>(size - 2, size_t(data[0] | (data[1] << 8)));
    NspHandleDatagram(data + 2, length, sender);
    // The loop would reset now; the next datagram meets the level the reset ends in.
    uint32_t& level = nspmem->sysinfo.runlevel;
    if (level == 20) level = 30;
    else if (level == 40) level = 50;
    else if (level >= 80) level = 10;
    CheckInvariants();
    if (level == qzRUNLEVEL_RUNNING) FilterOneSample();
    data += 2 + length;
    size -= 2 + length;
  }
  return 0;
}
