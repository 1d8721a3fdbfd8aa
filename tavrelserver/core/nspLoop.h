#pragma once
// The single processing loop: run levels, the data source, the receive slice, and the
// three stages over the sample-record ring (filter; detection behind it by what its feature
// windows read ahead, at least a spike length; outputs a spike length + 6 further back, or
// as far as an aligned spike window reaches back). A pass takes the datagrams waiting
// (within the receive slice) and every sample tick that is due; between passes the loop
// sleeps until samples are due or a datagram arrives.

#include <atomic>
#include <cstdint>

// Set by the interrupt and termination signals; the loop ends at its next pass.
extern std::atomic<bool> g_bStopRequested;

// The receive slice and plug-in period from the tick rate, the buffer-overflow notice and
// the statistics, before the first pass.
void NspPrepareLoop();
// Runs passes until the run level reaches 80 or a stop is requested.
void NspProcessingLoop();
// One pass, never blocking; false when the loop should end.
bool NspLoopPass();
// Records the three stages hold behind the source's write index while it waits: what a
// data source writes is sent that many records later.
uint32_t NspStageRecords(uint32_t spikeLength);

void NspResetTimingStatistics();
// The statistics block of the shut-down.
void NspPrintTimingStatistics();

// Advances the line-noise phase index (0..500, then back to 0).
void proc_lnc();
