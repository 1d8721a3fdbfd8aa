#pragma once
// Spike extraction and classification: detection on the record at the detection index
// (triggers, alignment, feature space, detection records), spike packets from the record
// at the output index (refractory time, amplitude rejection, classification, outputs), and
// the member lists of the n-trodes.

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspImage.h"

#include "instlib/qzRecords.h"

#include <cstdint>

// Records the detection index stays behind the filter index: a manual spike's test and a
// late manual spike's waveform read up to the spike length + 4 records ahead. A lane that
// triggers automatically aligns its window up to 21 records ahead, and its two-template
// correlation reads 15 kHz rows up to 73 records ahead: only then is the lag that long.
constexpr uint32_t NSP_ALIGNMENT_LEAD = 22;
constexpr uint32_t NSP_FEATURE_LEAD = 80;
uint32_t NspDetectionLag(uint32_t spikeLength);
// Records the output index stays behind the detection index: a manual spike's window
// starts up to the spike length + 6 records before the test that reports it; an automatic
// one's aligned window up to 38 records before its trigger's start, which lies some records
// before that test.
constexpr uint32_t NSP_ALIGNMENT_REACH = 64;
uint32_t NspOutputLag(uint32_t spikeLength);
// Looks at the lanes' spike options once: what the two lags above need follows them.
void NspNoteSpikeOptions();

// The output step's memory: the last detection time of each lane and the hold of each
// n-trode (samples before it may fire again).
struct NspSpikeState {
  uint64_t lastSpike[NSP_LANES];  // NSP_NO_SPIKE_YET before a lane's first spike
  int16_t ntrodeHold[NSP_NTRODES];
};
extern NspSpikeState g_spikes;
// A lane without a spike yet: no refractory time holds its first one, whatever its clock.
constexpr uint64_t NSP_NO_SPIKE_YET = UINT64_MAX;

// Start-up, and a played set at another position (a seek, after which nothing of the
// position left is sent): no last spikes, no holds (the detection records are cleared by the
// chain), so no refractory time or hold of what was played before keeps a spike out.
void InitSpikeProc();

void FindSpikes(uint32_t detectIndex);
void proc_spikepkts(uint64_t clock, uint32_t outputIndex);

// The lane joined n-trode `ntrode` (1..136), or left the n-trode its channel record names
// (0). False when the lane could not join: the n-trode has four members already, or the
// lane or n-trode does not exist.
bool updateChanNtrode(int lane, uint32_t ntrode);
// The channel record's n-trode (1..136), 0 for none or a number outside the table.
uint32_t NTrodeOfLane(int lane);

// The ellipsoid test of feature space: with d = point - centre, the point is inside when
// the sum over the three axis vectors a of ((a . d) / |a|^2)^2 is at most 1. An axis of
// length 0 leaves every point outside.
bool isInsideEllipsoid(float x, float y, float z, const int16_t center[3], const int16_t axes[3][3]);
// The same with centre and axes given as floats, each first read as a 16-bit integer
// (truncated toward zero, held to the 16-bit range).
bool isInsideEllipsoidf(float x, float y, float z, const float center[3], const float axes[3][3]);
// Whether the spike's waveform passes the hoops of unit index `unit` (0..4) of the lane:
// hoop 0 must be in use; every hoop with a time above 0 must hold its sample within
// [min, max]. A hoop whose time lies beyond the waveform fails the unit.
bool isInsideHoopsFS(int unit, int lane, const qzPKT_SPIKE& spike);
// Whether the members' detection records of sample record `records` lie inside the pair
// ellipses of unit index `unit` (0..4) of n-trode index `ntrode` (0..135).
bool isInsideNtrodeFS(int unit, int ntrode, const NspDetection* records);
