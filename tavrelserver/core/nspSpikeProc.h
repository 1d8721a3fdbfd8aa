#pragma once
// Spike extraction and classification: detection on the record at the detection index,
// spike packets from the record at the output index.

#include <cstdint>

void FindSpikes(uint32_t detectIndex);
void proc_spikepkts(uint64_t clock, uint32_t outputIndex);
// The lane joined n-trode `ntrode` (1..136), or left its n-trode (0).
void updateChanNtrode(int lane, uint32_t ntrode);
