// Allocation of the processor memory image and the ring rules every data source follows.

#include "tavrelserver/core/nspImage.h"

#include "tavrelserver/core/nspDefaults.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

NspMemory* nspmem = nullptr;
uint32_t g_nRingOverruns = 0;

int init_nspmem() {
  void* block = nullptr;
  if (posix_memalign(&block, alignof(NspMemory), sizeof(NspMemory)) != 0) {
    printf("\n\n Error allocating memory on heap - most likely insufficient space\n\n");
    printf("\n\nError allocating memory on heap\n");
    nspmem = nullptr;
    return -1;
  }
  nspmem = static_cast<NspMemory*>(block);
  printf("Memory allocated %u bytes\n", unsigned(sizeof(NspMemory)));
  return 0;
}

int init_procmem() {
  if (nspmem) mlock(nspmem, sizeof(NspMemory));  // refused under a small memory limit: it still works
  return 0;
}

void free_nspmem() {
  if (!nspmem) return;
  munlock(nspmem, sizeof(NspMemory));
  free(nspmem);
  nspmem = nullptr;
}

bool NspRingCanWrite() {
  const uint32_t inUse = NspRingDistance(NspLoadOutputIndex(), nspmem->ring.write);
  const uint32_t readBehind = 2 * nspmem->sysinfo.spikelen + 16;
  return inUse + readBehind < NSP_RING_RECORDS - 1;
}

uint16_t NspRawWord(const NspSampleRecord& record, int lane) {
  const int ainp = lane - g_nFirstChanIndexAinp;
  if (ainp >= 0 && ainp < NSP_AINP_CHANS) return record.ainp[ainp];
  if (lane < 0 || lane >= NSP_FE_LANES) return 0x8000;  // zero
  return record.frontEnd[lane / 32].chan[lane % 32];
}
