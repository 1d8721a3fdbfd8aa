#pragma once
// Upsampling of lower-rate continuous files to the 30 kHz sample stream: the playback puts
// each data point at its sample and zeros between; every lane is then low-pass filtered
// (two cascaded second-order sections), multiplied by its period to restore the amplitude,
// rounded (ties to even) and saturated to 16 bits. A lane's filter is the instrument's
// continuous filter the file names, or a fixed default; once locked it no longer changes.
//
// Lanes are computed four at a time with 4-wide single-precision vector operations;
// UpsampleReference is the same arithmetic, in the same order, one lane at a time.

#include "tavrelserver/host/nspHost.h"

#include <cstdint>

constexpr int UPSAMPLING_LANES = 272;
constexpr uint32_t UPSAMPLING_DEFAULT_FILTER = 0;  // the built-in set
constexpr uint32_t UPSAMPLING_OPEN_FILTER = 5;     // what every lane gets when a set opens

// The built-in coefficient set: a1 a2 b1 b2 of each section, then the gain.
extern const float g_afUpsamplingDefault[9];

// A set opens: no lane locked, every period 0, every lane on filter 5 of the processor's
// coefficient table with its filter memory cleared.
void InitializeUpsampling();
void SetUpsamplingPeriod(uint32_t chanIndex, uint32_t period);
// SetUpsamplingFilter (nspHost.h) locks a lane on filter 0 (the built-in set) or 1..16 (the
// processor's table), unless it is locked already; lanes above 271, filters above 16 are ignored.
void LockUpsamplingFilter(uint32_t chanIndex);
void LockUpsamplingFilters();
// Filters one sample of every lane in place: in, 32768 minus the value (as 16 bits); out,
// the value itself.
void Upsample(int16_t samples[UPSAMPLING_LANES]);
void UpsampleReference(int16_t samples[UPSAMPLING_LANES]);
// Whether a lane's filter is locked.
bool UpsamplingLocked(uint32_t chanIndex);
