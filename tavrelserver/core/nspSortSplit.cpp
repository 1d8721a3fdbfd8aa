// Split, merge and re-partition of the units of a lane, by the spread of sub-cluster
// means, by the correlation of a projection histogram with a Gaussian, or by the peaks of
// a projection histogram.

#include "tavrelserver/core/nspSortSplit.h"

#include "tavrelserver/core/nspSortHist.h"
#include "tavrelserver/core/nspSortUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Decides whether a unit's last completed batch is really two units, and whether two units are
// really one. SplitCluster and CombineClusters pick the test from the lane's sorting method:
// distances against covariance determinants, likeness to a Gaussian, or the number of peaks. For
// the peak methods the points themselves are divided or joined and the models computed from them,
// while the other methods work on the stored sums and restart the buffers. CombineClusters may
// remove the record it was given, so callers must go on with the unit it returns.
constexpr int kMinBatchPoints = 10;
constexpr int kCorrelationBins = SORT_GAUSS_BINS;
constexpr float kCorrelationSpread = 12;  // the template spans the mean +- 6 standard deviations
constexpr int kPeakBins = 20;
// Only a starting value: whenever the peak count is above 1, a real valley bin has replaced it.
constexpr float kNoValley = -1000;
constexpr int kCorridorAttempts = 3;
constexpr uint32_t kHistogramMethods = SORT_METHOD_CORRELATION | SORT_METHOD_PEAKS | SORT_METHOD_PEAKS_FISHER;
constexpr uint32_t kPeakMethods = SORT_METHOD_PEAKS | SORT_METHOD_PEAKS_FISHER;

const qzPKT_SS_STATISTICS& Params() { return m_pktSSStatistics; }

float Mean(float sum, float inverse) { return sum * inverse; }

// Mean and biased covariance of one half of a batch; false for a half that cannot be a
// unit (no points, det <= 0, cov00 <= 0 or det below trace).
struct HalfModel {
  float mean[2];
  float cov[4];
  float det;
};
// Each covariance term is the mean of a product minus the product of the means. The test against
// the trace also turns away very small clusters: uncorrelated variances of 4 and 4 pass with 16
// against 8, while 1.5 and 1.5 fail with 2.25 against 3.
bool HalfModelOf(const SortStats& s, HalfModel* half) {
  if (s.count <= 0) return false;
  const float inv = float(1.0 / s.count);
  const float mx = Mean(s.sumX, inv);
  const float my = Mean(s.sumY, inv);
  half->mean[0] = mx;
  half->mean[1] = my;
  half->cov[0] = s.sumXX * inv - mx * mx;
  half->cov[1] = s.sumXY * inv - mx * my;
  half->cov[2] = s.sumYX * inv - mx * my;
  half->cov[3] = s.sumYY * inv - my * my;
  half->det = half->cov[3] * half->cov[0] - half->cov[2] * half->cov[1];
  const float trace = half->cov[0] + half->cov[3];
  return half->det > 0 && half->cov[0] > 0 && half->det >= trace;
}

// The unbiased covariance of a set of statistics (count at least 2).
void CentredCovariance(const SortStats& s, float cov[4]) {
  // The caller has to make sure of two points, because a count of 1 would divide by zero below.
  const float inv = float(1.0 / s.count);
  const float inv1 = float(1.0 / (s.count - 1));
  cov[0] = (s.sumXX - s.sumX * s.sumX * inv) * inv1;
  cov[1] = (s.sumXY - s.sumX * s.sumY * inv) * inv1;
  cov[2] = (s.sumYX - s.sumY * s.sumX * inv) * inv1;
  cov[3] = (s.sumYY - s.sumY * s.sumY * inv) * inv1;
}

float SquaredDistance(const float a[2], const float b[2]) {
  const float dx = a[0] - b[0];
  const float dy = a[1] - b[1];
  return dx * dx + dy * dy;
}

// A new unit for a split: none when the lane has 5 units or no record can be made.
SortUnit* NewUnit(int chan) {
  if (ClusterModel[chan].numUnits > SORT_MAX_UNITS - 1) return nullptr;
  return AddUnitLink(chan, SortUpdateSpikes());
}

void TakeHalf(SortUnit* unit, const HalfModel& half, const SortStats& stats) {
  unit->model.mean[0] = half.mean[0];
  unit->model.mean[1] = half.mean[1];
  SortSetModelCovariance(unit, half.cov);
  SortPrincipalDirection(half.cov, unit->direction);
  unit->model.points = uint32_t(stats.count);
  // Later combine tests add up these sums, so they have to describe the same points as the model.
  unit->previous = stats;
}

SortUnit* Announce(SortUnit* unit) {
  // Set before queueing, so that the report already shows the unit as valid.
  unit->model.valid = 1;
  SortQueueModel(unit);
  return unit;
}

// Spread and correlation methods: the two halves of the batch, split on the major axis.
SortUnit* SplitByHalves(int chan, SortUnit* record, uint32_t method) {
  HalfModel a;
  HalfModel b;
  // Both halves are checked before anything changes, so a refused split leaves no half-made unit
  // behind.
  if (!HalfModelOf(record->halfA, &a) || !HalfModelOf(record->halfB, &b)) return nullptr;
  if (method & SORT_METHOD_CORRELATION) {
    const int k = SortBatchSize(*record);
    if (k < kMinBatchPoints) return nullptr;
    const uint32_t* hist = ConstructProjectHist(kCorrelationBins, kCorrelationSpread, record->direction,
                                                SortBatch(*record), k, nullptr, 0, nullptr, nullptr);
    // A batch that correlates well enough with the template counts as one cluster and stays whole.
    // A failed histogram also means no split.
    if (!hist || !(ComputeGaussianHistCorr(hist) < Params().minClusterHistCorrMajMeasure)) return nullptr;
  } else if (method & SORT_METHOD_SPREAD) {
    const float d2 = SquaredDistance(a.mean, b.mean);
    // Squared twice to match the determinants, which are products of two variances. Means 10 apart
    // give 10,000; with determinants of 30 and 30 and the default factor 125 the limit is 7,500,
    // so the unit splits.
    const float spread = d2 * d2;
    const float determinants = a.det + b.det;
    // Stored in the model before the test, so later reports show the measured values even when the
    // unit stays whole.
    record->model.spread = spread;
    record->model.determinantSum = determinants;
    if (!(spread > determinants * Params().maxSubclusterSpreadFactor)) return nullptr;
  } else {
    return nullptr;
  }
  SortUnit* unit = NewUnit(chan);
  if (!unit) return nullptr;
  // The new unit takes half A and the old record keeps half B. Both are used before the record's
  // buffers restart.
  TakeHalf(unit, a, record->halfA);
  TakeHalf(record, b, record->halfB);
  SortRestartBuffers(record);
  return Announce(unit);
}

// Peak-count methods: a batch whose histogram on the major axis has two or more peaks is
// cut at the valley; the points above it make the new unit.
SortUnit* SplitAtValley(int chan, SortUnit* record) {
  const int k = SortBatchSize(*record);
  if (k < kMinBatchPoints) return nullptr;
  // The index is valid because SplitCluster has already turned away units without a completed
  // batch.
  SortPoint* batch = record->buffer[record->completed];
  float scale = 0;
  float offset = 0;
  const uint32_t* hist =
      ConstructProjectHist(kPeakBins, 0, record->direction, batch, k, nullptr, 0, &scale, &offset);
  if (!hist) return nullptr;
  const qzPKT_SS_STATISTICS& p = Params();
  float valley = kNoValley;
  if (DetermineHistPeakCount(kPeakBins, k, hist, p.clusterHistValleyPercentage, p.clusterHistClosePeakPercentage,
                             p.clusterHistMinPeakPercentage, &valley) <= 1)
    return nullptr;
  // Undoes the histogram's mapping, which gives the projection at the lower edge of the valley
  // bin. With scale 0.5, offset 5 and valley 10 the cut is at 10.
  const float v = (valley - offset) / scale;
  SortUnit* unit = NewUnit(chan);
  if (!unit) return nullptr;

  record->previous = aNullStatParams;
  // Only the sums are divided here. The batch stays as it was until both models are known to work.
  for (int i = 0; i < k; ++i)
    AddStatBuffers(SortProject(batch[i], record->direction) < v ? &record->previous : &unit->previous, batch[i]);
  const bool oldModelled = ComputeClassificationModel(chan, record);
  const bool newModelled = ComputeClassificationModel(chan, unit);
  if (!oldModelled || !newModelled) {
    // The batch is still complete, so the old sums can be rebuilt from it before the new unit is
    // removed.
    record->previous = SortStatsOf(batch, k);
    ComputeClassificationModel(chan, record);
    RemoveUnitLinkByPointer(chan, unit);
    return nullptr;
  }
  int kept = 0;
  int moved = 0;
  SortPoint* into = unit->buffer[1];
  for (int i = 0; i < k; ++i) {
    // Packing in place is possible because kept never passes i, so no unread point is overwritten.
    if (SortProject(batch[i], record->direction) < v) batch[kept++] = batch[i];
    else if (moved < unit->bufferLength) into[moved++] = batch[i];
  }
  // Names buffer 1, filled just above, as the new unit's completed batch.
  unit->completed = 1;
  return Announce(unit);
}

// The partner of the first combine attempts: rather a unit off the line towards the
// nearest one. Null when no other unit is a candidate.
SortUnit* CorridorPartner(int chan, const SortUnit* record, const SortUnit* nearest) {
  const double dx = double(nearest->model.mean[0]) - record->model.mean[0];
  const double dy = double(nearest->model.mean[1]) - record->model.mean[1];
  const double d2 = dx * dx + dy * dy;
  SortUnit* best = nullptr;
  double bestE2 = 0;
  bool metOutside = false;
  for (SortUnit* c = SortFirstUnit(chan); c; c = c->next) {
    if (c == record || c == nearest) continue;
    const double ex = double(c->model.mean[0]) - record->model.mean[0];
    const double ey = double(c->model.mean[1]) - record->model.mean[1];
    const double e2 = ex * ex + ey * ey;
    const double dot = ex * dx + ey * dy;
    const bool inCorridor = dot >= 0 && dot <= 0.25 * d2 * e2;
    if (!inCorridor && !metOutside) {
      // The first unit found outside the corridor discards the best one found inside it. From then
      // on only units outside compete.
      metOutside = true;
      best = nullptr;
    }
    // Skips corridor units once one outside has been met. Among those that remain, the one closest
    // to the record wins.
    if (inCorridor == metOutside) continue;
    if (!best || e2 < bestE2) {
      best = c;
      bestE2 = e2;
    }
  }
  return best;
}

// The direction a pair is looked at: Fisher's discriminant, or the major axis of the two
// batches together. False when it is not finite.
bool PairDirection(uint32_t method, const SortUnit* record, const SortUnit* partner, const SortStats& both,
                   float w[2]) {
  if (method & SORT_METHOD_PEAKS_FISHER) {
    const float* a = record->model.sigma;
    const float* b = partner->model.sigma;
    // Fisher's direction is the inverse of the summed covariances times the difference of the
    // means. For a sum of 4, 0, 0, 1 and a difference of (8, 2) the result is (2, 2): the tighter
    // axis gets more weight. It need not have unit length, because the histogram's scale and the
    // cut are both taken in the same projection.
    const float m[4] = {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
    const float det = m[3] * m[0] - m[2] * m[1];
    const float dx = record->model.mean[0] - partner->model.mean[0];
    const float dy = record->model.mean[1] - partner->model.mean[1];
    w[0] = (m[3] * dx - m[1] * dy) / det;
    w[1] = (-m[2] * dx + m[0] * dy) / det;
  } else {
    // CentredCovariance divides by the count less 1.
    if (both.count < 2) return false;
    float cov[4];
    CentredCovariance(both, cov);
    SortPrincipalDirection(cov, w);
  }
  // Catches the zero determinant of the Fisher branch, which was divided by without a test.
  return std::isfinite(w[0]) && std::isfinite(w[1]);
}

// Spread and correlation methods: the survivor's model becomes that of both batches and
// its buffers start again.
void MergeModels(SortUnit* survivor, const SortStats& both) {
  if (both.count >= 2) {
    float cov[4];
    CentredCovariance(both, cov);
    // Mean and point count change only if the covariance was accepted, so the model is never a
    // mixture of old and new values.
    if (SortSetModelCovariance(survivor, cov)) {
      const float inv = float(1.0 / both.count);
      survivor->model.points = uint32_t(both.count);
      survivor->model.mean[0] = Mean(both.sumX, inv);
      survivor->model.mean[1] = Mean(both.sumY, inv);
    }
  }
  survivor->previous = both;
  SortRestartBuffers(survivor);
}

// Peak-count methods: the survivor's batch and current points take in the removed unit's,
// scaled down to what its buffers hold.
void MergePoints(int chan, SortUnit* survivor, SortUnit* removed, const SortStats& both) {
  int ks = SortBatchSize(*survivor);
  int kr = SortBatchSize(*removed);
  const int length = survivor->bufferLength;
  if (ks + kr > length) {
    // Shares the room in proportion to the batch sizes and keeps the front of each batch: 200 and
    // 200 points in a buffer of 300 become 150 and 150.
    ks = ks * length / (ks + kr);
    kr = length - ks;
  }
  if (kr > 0) memcpy(survivor->buffer[survivor->completed] + ks, SortBatch(*removed), size_t(kr) * sizeof(SortPoint));
  // The sums come from both units in full, so the model also reflects points that found no room in
  // the buffer.
  survivor->previous = both;
  ComputeClassificationModel(chan, survivor);

  int cs = std::min(survivor->current.count, survivor->bufferLength);
  int cr = std::min(removed->current.count, removed->bufferLength);
  const int n = survivor->updateCount;
  // The joined current points must stay below updateCount. With 300 and 200 points on each side,
  // 149 and 150 are kept, 299 together.
  if (cs + cr >= n) {
    const int total = cs + cr;
    cs = (n - 1) * cs / total;
    cr = (n - 1) - cs;
  }
  SortPoint* current = SortCurrentPoints(*survivor);
  memcpy(current + cs, SortCurrentPoints(*removed), size_t(cr) * sizeof(SortPoint));
  // Counted again from the points, since some may have been left out above.
  survivor->current = SortStatsOf(current, cs + cr);
}

SortUnit* Merge(int chan, SortUnit* record, SortUnit* partner, const SortStats& both) {
  // With the number of units on hold, nothing is merged. Repartition does not pass through here,
  // so boundaries can still move.
  if (!asNumUnits.active) return record;
  // The lower unit number survives, which may be the partner's. The removed unit's points are
  // taken over before it is unlinked.
  SortUnit* survivor = partner->model.unit < record->model.unit ? partner : record;
  SortUnit* removed = survivor == record ? partner : record;
  if (SortMethod(chan) & kPeakMethods) MergePoints(chan, survivor, removed, both);
  else MergeModels(survivor, both);
  RemoveUnitLinkByPointer(chan, removed);
  return survivor;
}

// Points of two units, cut at v: each keeps its own points on its side at the front,
// followed by what it receives from the other while it has room.
struct PointSet {
  SortPoint* points;
  int count;
  int room;
};
void SwapAcross(PointSet& low, PointSet& high, const float w[2], float v) {
  // Fixed before points arrive from the low side, so the second loop handles only the points that
  // were there at the start.
  const int highOwn = high.count;
  int lowKept = 0;
  for (int i = 0; i < low.count; ++i) {
    // Copied first, because the slot may be written while the kept points are packed to the front.
    // A point that has to change sides while the other side is full is dropped.
    const SortPoint p = low.points[i];
    if (SortProject(p, w) < v) low.points[lowKept++] = p;
    else if (high.count < high.room) high.points[high.count++] = p;
  }
  low.count = lowKept;
  int highKept = 0;
  for (int i = 0; i < highOwn; ++i) {
    const SortPoint p = high.points[i];
    if (!(SortProject(p, w) < v)) high.points[highKept++] = p;
    else if (low.count < low.room) low.points[low.count++] = p;
  }
  const int received = high.count - highOwn;
  // Closes the gap between the kept and the received points. With 5 own points, 3 kept and 2
  // received, slots 5 and 6 move to 3 and 4. The ranges can overlap, hence memmove.
  memmove(high.points + highKept, high.points + highOwn, size_t(received) * sizeof(SortPoint));
  high.count = highKept + received;
}

// Two distinct units whose boundary is wrong: their points are re-partitioned at v.
SortUnit* Repartition(int chan, SortUnit* record, SortUnit* partner, const float w[2], float v) {
  // The direction may point either way, so the projected means decide which unit takes the points
  // below the cut.
  const bool recordLow = SortProject({record->model.mean[0], record->model.mean[1]}, w) <
                         SortProject({partner->model.mean[0], partner->model.mean[1]}, w);
  SortUnit* low = recordLow ? record : partner;
  SortUnit* high = recordLow ? partner : record;
  PointSet lowBatch{low->buffer[low->completed], SortBatchSize(*low), low->bufferLength};
  PointSet highBatch{high->buffer[high->completed], SortBatchSize(*high), high->bufferLength};

  // Both sets of sums are rebuilt by side of the cut, while the points stay where they are until
  // both models succeed.
  low->previous = aNullStatParams;
  high->previous = aNullStatParams;
  for (const PointSet* set : {&lowBatch, &highBatch})
    for (int i = 0; i < set->count; ++i)
      AddStatBuffers(SortProject(set->points[i], w) < v ? &low->previous : &high->previous, set->points[i]);
  const bool recordModelled = ComputeClassificationModel(chan, record);
  const bool partnerModelled = ComputeClassificationModel(chan, partner);
  if (!recordModelled || !partnerModelled) {
    // No point has moved yet, so each unit gets back the sums and the model of its own batch.
    low->previous = SortStatsOf(lowBatch.points, lowBatch.count);
    high->previous = SortStatsOf(highBatch.points, highBatch.count);
    ComputeClassificationModel(chan, record);
    ComputeClassificationModel(chan, partner);
    return record;
  }
  SwapAcross(lowBatch, highBatch, w, v);

  // The room is one less than updateCount, so the exchange cannot fill up a current batch.
  PointSet lowCurrent{SortCurrentPoints(*low), std::min(low->current.count, low->bufferLength), low->updateCount - 1};
  PointSet highCurrent{SortCurrentPoints(*high), std::min(high->current.count, high->bufferLength),
                       high->updateCount - 1};
  SwapAcross(lowCurrent, highCurrent, w, v);
  // The sums must match the points now held, including the loss of any that found no room.
  low->current = SortStatsOf(lowCurrent.points, lowCurrent.count);
  high->current = SortStatsOf(highCurrent.points, highCurrent.count);
  return record;
}

}  // namespace

SortUnit* SplitCluster(int chan, SortUnit* record) {
  // A negative index means that no batch has been completed, so there is nothing to test. Null
  // tells the caller that no split took place.
  if (record->completed < 0) return nullptr;
  const uint32_t method = SortMethod(chan);
  if (method & kPeakMethods) return SplitAtValley(chan, record);
  return SplitByHalves(chan, record, method);
}

SortUnit* CombineClusters(int chan, SortUnit* record) {
  if (ClusterModel[chan].numUnits < 2) return record;
  SortUnit* nearest = nullptr;
  float nearestD2 = 0;
  for (SortUnit* u = SortFirstUnit(chan); u; u = u->next) {
    if (u == record) continue;
    const float d2 = SquaredDistance(u->model.mean, record->model.mean);
    if (!nearest || d2 < nearestD2) {
      nearest = u;
      nearestD2 = d2;
    }
  }
  if (!nearest) return record;
  SortUnit* partner = nearest;
  // The count goes up on each call that gets this far. The first three calls prefer another unit
  // to the nearest; from the fourth on, or when there is no other, the nearest is taken.
  if (record->combineAttempts++ < kCorridorAttempts) {
    if (SortUnit* other = CorridorPartner(chan, record, nearest)) partner = other;
  }
  // Without points or a completed batch, the partner has nothing to compare.
  if (partner->model.points == 0 || partner->completed < 0) return record;

  const uint32_t method = SortMethod(chan);
  // A copy, so the record's own sums stay unchanged if no merge follows.
  SortStats both = record->previous;
  AddStatTotals(&both, partner->previous);
  if (!(method & kHistogramMethods)) {
    if (!(method & SORT_METHOD_SPREAD)) return record;
    const float determinants = record->model.determinant + partner->model.determinant;
    // Wide clusters close together are merged. With determinants of 20 and 20 and the default
    // factor 9 the left side is 360, so a squared distance of 18 (324) merges and one of 19 (361)
    // does not.
    if (determinants * Params().minClusterPairSpreadFactor > nearestD2 * nearestD2)
      return Merge(chan, record, partner, both);
    return record;
  }

  float w[2];
  if (!PairDirection(method, record, partner, both, w)) return record;
  const int recordCount = SortBatchSize(*record);
  const int partnerCount = SortBatchSize(*partner);
  const int points = recordCount + partnerCount;
  if (points < kMinBatchPoints) return record;
  const SortPoint* recordBatch = SortBatch(*record);
  const SortPoint* partnerBatch = SortBatch(*partner);
  if (method & SORT_METHOD_CORRELATION) {
    const uint32_t* hist = ConstructProjectHist(kCorrelationBins, kCorrelationSpread, w, recordBatch, recordCount,
                                                partnerBatch, partnerCount, nullptr, nullptr);
    // By default a pair merges above 0.94, while a batch splits only below 0.8. The band between
    // them keeps a unit from being merged and split in turn on small changes.
    if (hist && ComputeGaussianHistCorr(hist) > Params().maxClusterPairHistCorrMajMeasure)
      return Merge(chan, record, partner, both);
    return record;
  }
  float scale = 0;
  float offset = 0;
  const uint32_t* hist = ConstructProjectHist(kPeakBins, 0, w, recordBatch, recordCount, partnerBatch,
                                              partnerCount, &scale, &offset);
  if (!hist) return record;
  const qzPKT_SS_STATISTICS& p = Params();
  float valley = kNoValley;
  if (DetermineHistPeakCount(kPeakBins, points, hist, p.clusterHistValleyPercentage, p.clusterHistClosePeakPercentage,
                             p.clusterHistMinPeakPercentage, &valley) <= 1)
    return Merge(chan, record, partner, both);
  // Two or more peaks mean that the units are distinct. Both stay, and their points are shared out
  // again at the valley, converted from a bin to a projection.
  return Repartition(chan, record, partner, w, (valley - offset) / scale);
}
