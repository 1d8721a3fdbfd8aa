// Spike extraction and classification. Not built yet: the interface is in place for the
// processing loop and the protocol server.

#include "tavrelserver/core/nspSpikeProc.h"

void FindSpikes(uint32_t) {}
void proc_spikepkts(uint64_t, uint32_t) {}
void updateChanNtrode(int, uint32_t) {}
