#pragma once
// Spike extraction and classification: detection on the record at the detection index,
// spike packets from the record at the output index.

#include <cstdint>

void FindSpikes(uint32_t detectIndex);
void proc_spikepkts(uint64_t clock, uint32_t outputIndex);
// The lane joined n-trode `ntrode` (1..136), or left its n-trode (0).
void updateChanNtrode(int lane, uint32_t ntrode);

// The ellipsoid test of feature space: with d = point - centre, the point is inside when
// the sum over the three axis vectors a of ((a . d) / |a|^2)^2 is at most 1. An axis of
// length 0 leaves every point outside.
bool isInsideEllipsoid(float x, float y, float z, const int16_t center[3], const int16_t axes[3][3]);
// The same with centre and axes given as floats, each first read as a 16-bit integer
// (truncated toward zero, held to the 16-bit range).
bool isInsideEllipsoidf(float x, float y, float z, const float center[3], const float axes[3][3]);
