#pragma once
// Unit records of automatic sorting: per lane a list headed by the noise record (255) and
// followed by units 1..5 in ascending number, each a two-dimensional Gaussian that
// classifies spikes and learns from them batch by batch. What the split and combine
// decisions and the control packets share with the classification.

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspSortHist.h"

#include "instlib/qzRecords.h"

#include <cstdint>

constexpr int SORT_MAX_UNITS = 5;
constexpr uint32_t SORT_NOISE_UNIT = 255;
// A unit record holds 4 x its update count points: an update count that comes in a
// statistics packet is held to this, so no packet can make a record without bounds.
constexpr uint32_t SORT_MAX_UPDATE_SPIKES = 2000;
constexpr int SORT_MAX_BUFFER_POINTS = 2 * int(SORT_MAX_UPDATE_SPIKES);

// The channel's sorting method bits of the spike options.
constexpr uint32_t SORT_METHOD_SPREAD = 0x1000;
constexpr uint32_t SORT_METHOD_CORRELATION = 0x2000;
constexpr uint32_t SORT_METHOD_PEAKS = 0x4000;
constexpr uint32_t SORT_METHOD_PEAKS_FISHER = 0x8000;

// Count and sums of a set of points; Σxy is kept twice, as Σyx too.
struct SortStats {
  int32_t count;
  float sumX;
  float sumY;
  float sumXX;
  float sumXY;
  float sumYX;
  float sumYY;
};
static_assert(sizeof(SortStats) == 28);

extern const SortStats aNullStatParams;

// One unit of one lane. Its model is a whole packet, so it can be queued as it stands.
struct SortUnit {
  qzPKT_SS_MODEL model;
  float vote;            // polarity vote
  uint8_t polarity;      // 1 while the vote is not negative
  int32_t updateCount;   // n: points of a batch
  int32_t combineAttempts;
  int32_t bufferLength;  // 2n points in each buffer
  SortPoint* buffer[2];  // A and B, behind the record in the same block
  int completed;         // buffer of the last analysed batch: 0 A, 1 B, -1 none yet
  int writing;           // buffer of the batch being collected; its points are current.count
  SortStats previous;    // the points of the completed buffer
  SortStats current;     // the points of the batch being collected
  float direction[2];    // unit-length major axis of the model (x not negative)
  SortStats halfA;       // current points on the positive side of the major axis
  SortStats halfB;
  SortUnit* prev;
  SortUnit* next;
};

struct SortChannelModel {
  int32_t established;  // tested as its low byte
  int32_t numUnits;     // -1 empty list, 0 only the noise record
  SortUnit* head;       // the noise record
};

extern SortChannelModel ClusterModel[NSP_LANES];

// The two adaptation switches (only their active flags matter to classification).
struct SortAdaptSwitch {
  uint8_t active;
  uint32_t elapsed;     // ticks of 0.5 s while running
  uint32_t lastReport;  // tick of the last periodic report
};
extern SortAdaptSwitch asUnitStats;
extern SortAdaptSwitch asNumUnits;

extern qzPKT_SS_STATISTICS m_pktSSStatistics;
extern qzPKT_SS_NOISE_BOUNDARY m_pktSSNoiseBoundary[NSP_LANES];

void AddStatBuffers(SortStats* stats, const SortPoint& point);
void SubStatBuffers(SortStats* stats, const SortPoint& point);
void AddStatTotals(SortStats* stats, const SortStats& other);

// Makes a record for the lane with update count n: the noise record of an empty list, else
// the first free unit number. Null when n is below 2 or above the limit, or no memory.
SortUnit* AddUnitLink(int chan, int32_t n);
// Null when removed (after reporting the renumbered records and the dropped number);
// the record itself when the lane has no list or the record is not in it.
SortUnit* RemoveUnitLinkByPointer(int chan, SortUnit* record);
// Every lane back to the noise record and unit 1, both adaptations running from 0.
void ResetClusterModel();
// Clones or removes units until the lane has `count` (0..5); the count afterwards.
int SetNumberSortUnits(int chan, int count);
// The model from the record's previous statistics; false (nothing written) when they
// cannot make one (fewer than 2 points, det <= 0 or trace > det).
bool ComputeClassificationModel(int chan, SortUnit* record);

// The status record and its reports (the switches' elapsed minutes brought up to date).
extern qzPKT_SS_STATUS m_pktSSStatus;
void UpdateElapsedThenQueue();
void FreezeSortUnitStats();
void FreezeNumberSortUnits();
void AdaptNumberSortUnits();
// Both switches running from 0; a status report for each that was stopped.
void SortRestartAdaptation();

// --- shared with the split and combine decisions -------------------------------------

// The unit records behind the noise record.
inline SortUnit* SortFirstUnit(int chan) {
  SortUnit* head = ClusterModel[chan].head;
  return head ? head->next : nullptr;
}
// Points of the last analysed batch: min(previous count, buffer length), 0 with none.
int SortBatchSize(const SortUnit& unit);
inline const SortPoint* SortBatch(const SortUnit& unit) {
  return unit.completed < 0 ? nullptr : unit.buffer[unit.completed];
}
inline SortPoint* SortCurrentPoints(SortUnit& unit) { return unit.buffer[unit.writing]; }
// Writing starts again at buffer A with no completed buffer and an empty current batch.
void SortRestartBuffers(SortUnit* unit);
// Recomputes the statistics of exactly these points.
SortStats SortStatsOf(const SortPoint* points, int count);

inline float SortProject(const SortPoint& p, const float w[2]) { return p.x * w[0] + p.y * w[1]; }
// Sets the model's covariance, determinant, inverse and ln det from `cov` (row by row);
// false (nothing written) when det is not positive and finite.
bool SortSetModelCovariance(SortUnit* unit, const float cov[4]);
// The unit-length major axis of a covariance (x not negative).
void SortPrincipalDirection(const float cov[4], float direction[2]);
// Queues the record's model packet.
void SortQueueModel(const SortUnit* unit);
// The lane's spike options (sorting method bits).
uint32_t SortMethod(int chan);
// The update count of new records (UpdateSpikes, never above the limit).
int32_t SortUpdateSpikes();
