// Allocation of the processor memory image and the ring rules every data source follows.

#include "tavrelserver/core/nspImage.h"

#include "tavrelserver/core/nspDefaults.h"

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

NspMemory* nspmem = nullptr;
uint32_t g_nRingOverruns = 0;

namespace {

bool m_startingFresh = false;

// Zeros the image from `from` up to (not including) `to`.
void ClearSpan(const void* from, const void* to) {
  memset(const_cast<void*>(from), 0, size_t(static_cast<const char*>(to) - static_cast<const char*>(from)));
}

}  // namespace

int init_nspmem() {
  // Anonymous memory comes zeroed and page-aligned from the kernel: nothing to clear.
  void* block = mmap(nullptr, sizeof(NspMemory), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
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
  // Refused under a small memory limit: it still works.
  if (nspmem && mlock(nspmem, sizeof(NspMemory)) != 0) NspMapIn(nspmem, sizeof(NspMemory));
  return 0;
}

void NspMapIn(void* block, size_t bytes) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes + page - 1) & ~(page - 1);
  if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) return;
  // A kernel without it: each page written with the value it holds.
  volatile char* bytesOf = static_cast<volatile char*>(block);
  for (size_t at = 0; at < bytes; at += page) bytesOf[at] = bytesOf[at];
}

void free_nspmem() {
  if (!nspmem) return;
  munlock(nspmem, sizeof(NspMemory));
  munmap(nspmem, sizeof(NspMemory));
  nspmem = nullptr;
}

NspFreshStart::NspFreshStart() { m_startingFresh = true; }
NspFreshStart::~NspFreshStart() { m_startingFresh = false; }

bool NspStartingFresh() { return m_startingFresh; }

void NspClearImage() {
  NspMemory& m = *nspmem;
  if (!m_startingFresh) {
    memset(static_cast<void*>(&m), 0, sizeof m);
    return;
  }
  ClearSpan(&m.ring, m.records);
  ClearSpan(&m.adapt, &m.pca);
  ClearSpan(&m.pcaPending, m.spare);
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
