#pragma once
// Spike-sorting and feature-space records. Whole packets, packed to 4 bytes.

#include <cstddef>
#include <cstdint>

#include "instlib/qzLimits.h"
#include "instlib/qzPacket.h"

#pragma pack(push, 4)

struct qzPKT_SS_DETECT {
  qzPKT_HEADER header;
  float threshold;
  float multiplier;
};
static_assert(sizeof(qzPKT_SS_DETECT) == 24);
static_assert(offsetof(qzPKT_SS_DETECT, multiplier) == 20);

struct qzPKT_SS_ARTIF_REJECT {
  qzPKT_HEADER header;
  uint32_t maxSimulChans;
  uint32_t refractoryCount;  // samples
};
static_assert(sizeof(qzPKT_SS_ARTIF_REJECT) == 24);
static_assert(offsetof(qzPKT_SS_ARTIF_REJECT, refractoryCount) == 20);

// The ellipsoid in feature space that encloses the noise of one channel.
struct qzPKT_SS_NOISE_BOUNDARY {
  qzPKT_HEADER header;
  uint32_t chan;  // within the processor named by the instrument byte
  float center[3];
  float axes[3][3];  // one semi-axis vector per row
};
static_assert(sizeof(qzPKT_SS_NOISE_BOUNDARY) == 68);
static_assert(offsetof(qzPKT_SS_NOISE_BOUNDARY, center) == 20);
static_assert(offsetof(qzPKT_SS_NOISE_BOUNDARY, axes) == 32);

// Parameters of the automatic sorter.
struct qzPKT_SS_STATISTICS {
  qzPKT_HEADER header;
  uint32_t updateSpikes;
  uint32_t autoalg;
  uint32_t mode;
  float minClusterPairSpreadFactor;
  float maxSubclusterSpreadFactor;
  float minClusterHistCorrMajMeasure;
  float maxClusterPairHistCorrMajMeasure;
  float clusterHistValleyPercentage;
  float clusterHistClosePeakPercentage;
  float clusterHistMinPeakPercentage;
  uint32_t waveBasisSize;   // waveforms used to compute the basis vectors
  uint32_t waveSampleSize;
};
static_assert(sizeof(qzPKT_SS_STATISTICS) == 64);
static_assert(offsetof(qzPKT_SS_STATISTICS, mode) == 24);
static_assert(offsetof(qzPKT_SS_STATISTICS, minClusterPairSpreadFactor) == 28);
static_assert(offsetof(qzPKT_SS_STATISTICS, clusterHistMinPeakPercentage) == 52);
static_assert(offsetof(qzPKT_SS_STATISTICS, waveBasisSize) == 56);
static_assert(offsetof(qzPKT_SS_STATISTICS, waveSampleSize) == 60);

// Control of one adaptive step of the sorter.
struct qzAdaptControl {
  uint32_t mode;  // 0 off, 1 continuous, 2 until elapsedMinutes passes timeOutMinutes
  float timeOutMinutes;
  float elapsedMinutes;
};
static_assert(sizeof(qzAdaptControl) == 12);

struct qzPKT_SS_STATUS {
  qzPKT_HEADER header;
  qzAdaptControl cntlUnitStats;
  qzAdaptControl cntlNumUnits;
};
static_assert(sizeof(qzPKT_SS_STATUS) == 40);
static_assert(offsetof(qzPKT_SS_STATUS, cntlUnitStats) == 16);
static_assert(offsetof(qzPKT_SS_STATUS, cntlNumUnits) == 28);

// The model of one unit of one channel. The fields after the means are carried whole.
struct qzPKT_SS_MODEL {
  qzPKT_HEADER header;
  uint32_t chan;   // channel number - 1
  uint32_t unit;   // 0..5, or qzNOISE_UNIT
  uint32_t valid;  // 1: valid
  uint32_t realign;
  uint32_t points;
  float mean[2];
  float sigma[4];  // covariance, row by row
  float determinant;
  float invCovariance[4];
  float logDeterminant;
  float spread;
  float determinantSum;
  uint32_t carried[2];
};
static_assert(sizeof(qzPKT_SS_MODEL) == 100);
static_assert(offsetof(qzPKT_SS_MODEL, unit) == 20);
static_assert(offsetof(qzPKT_SS_MODEL, valid) == 24);
static_assert(offsetof(qzPKT_SS_MODEL, mean) == 36);
static_assert(offsetof(qzPKT_SS_MODEL, sigma) == 44);
static_assert(offsetof(qzPKT_SS_MODEL, determinant) == 60);
static_assert(offsetof(qzPKT_SS_MODEL, carried) == 92);

// Row of the configuration image's model table for a unit: 0..5 as they are, the noise
// model in row 6; -1 for any other unit.
constexpr int qzUnitModelRow(uint32_t unit) {
  if (unit == qzNOISE_UNIT) return static_cast<int>(qzNOISE_UNIT_ROW);
  return unit < qzNOISE_UNIT_ROW ? static_cast<int>(unit) : -1;
}

struct qzPKT_SS_RECALC {
  qzPKT_HEADER header;
  uint32_t chan;  // within the processor; 0 = all
  uint32_t mode;
};
static_assert(sizeof(qzPKT_SS_RECALC) == 24);
static_assert(offsetof(qzPKT_SS_RECALC, mode) == 20);

// The feature-space basis of one channel: three basis vectors, one component triple
// per waveform sample. Only 3 x spike length of the triples travel.
struct qzPKT_FS_BASIS {
  qzPKT_HEADER header;
  uint32_t chan;  // within the processor; 0 in a request = all
  uint32_t mode;
  uint32_t fs;
  float basis[qzMAX_SPIKE_LENGTH][3];
};
static_assert(sizeof(qzPKT_FS_BASIS) == 1564);
static_assert(offsetof(qzPKT_FS_BASIS, mode) == 20);
static_assert(offsetof(qzPKT_FS_BASIS, fs) == 24);
static_assert(offsetof(qzPKT_FS_BASIS, basis) == 28);

#pragma pack(pop)

constexpr uint16_t qzFsBasisDlen(uint32_t spikeLength) {
  return static_cast<uint16_t>(3 + 3 * spikeLength);
}
constexpr uint32_t qzFsBasisBytes(uint32_t spikeLength) {
  return qzPKT_HEADER_SIZE + 4u * qzFsBasisDlen(spikeLength);
}
static_assert(qzFsBasisBytes(48) == 604);
static_assert(qzFsBasisBytes(qzMAX_SPIKE_LENGTH) == sizeof(qzPKT_FS_BASIS));

// The request for every basis: channel 0, mode 3, feature space 5, header and three words.
constexpr uint32_t qzFS_BASIS_ALL_MODE = 3;
constexpr uint32_t qzFS_BASIS_ALL_FS = 5;
