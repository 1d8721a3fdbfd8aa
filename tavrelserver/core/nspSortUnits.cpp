// Unit records of automatic sorting: making and removing them, their Gaussian models,
// and the classification of each spike with the learning that follows it.

#include "tavrelserver/core/nspSortUnits.h"

#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspSortSplit.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

// Turns two-dimensional spike points into unit numbers and keeps a Gaussian model per unit that
// follows the data. AnalyzeClustersAndSort drops noise points, picks the unit with the smallest
// discriminant once the lane is established, and adds the point to that unit's current batch. A
// full batch becomes the record's previous statistics, from which the first model is fitted; later
// batches go to the split and combine decisions. All of this works on the per-lane lists in
// ClusterModel, which need a noise record and at least one unit before any point can be sorted.
const SortStats aNullStatParams{};
SortChannelModel ClusterModel[NSP_LANES];

namespace {

// Both gains scale the inverse covariance times the offset. With a variance of 10000 on an axis,
// the mean moves 100/10000 = 1 % of the offset, or 0.25 % towards the runner-up.
constexpr float kGainTowardsRunnerUp = 25;
constexpr float kGain = 100;
constexpr uint16_t kModelDlen = (sizeof(qzPKT_SS_MODEL) - qzPKT_HEADER_SIZE) / 4;
static_assert(kModelDlen == 21);

bool ValidLane(int chan) { return chan >= 0 && chan < NSP_LANES; }

// The record and its two buffers share one block: with n = 100 each buffer holds 200 points,
// buffer B starts 200 points after A, and AddUnitLink must have allocated room for 400.
void InitRecord(SortUnit* unit, int chan, int32_t n) {
  unit->model.header.chid = qzCHID_CONFIG;
  unit->model.header.type = qzTYPE_SS_MODEL_REPORT;
  unit->model.header.dlen = kModelDlen;
  unit->model.chan = uint32_t(chan);
  unit->updateCount = n;
  unit->bufferLength = 2 * n;
  unit->buffer[0] = reinterpret_cast<SortPoint*>(unit + 1);
  unit->buffer[1] = unit->buffer[0] + 2 * n;
  unit->completed = -1;
  unit->writing = 0;
}

// Links a new record in front of the first unit whose number differs from its place, or
// at the end, under the number of that place.
void LinkAtFirstFreeNumber(SortChannelModel& channel, SortUnit* unit) {
  // With units 1, 2 and 4 present the loop stops at 2, so the new record becomes 3 and is linked
  // before 4. The list must already have its noise record.
  uint32_t number = 1;
  SortUnit* before = channel.head;
  while (before->next && before->next->model.unit == number) {
    before = before->next;
    ++number;
  }
  unit->model.unit = number;
  unit->prev = before;
  unit->next = before->next;
  if (before->next) before->next->prev = unit;
  before->next = unit;
}

// Compares addresses only, so a record that is not in the list is never read.
bool InList(const SortChannelModel& channel, const SortUnit* record) {
  for (const SortUnit* r = channel.head; r; r = r->next)
    if (r == record) return true;
  return false;
}

// Numbers ascend along the list, so this is the highest unit, the noise record when there are no
// units, or null for an empty list.
SortUnit* LastRecord(int chan) {
  SortUnit* last = ClusterModel[chan].head;
  while (last && last->next) last = last->next;
  return last;
}

// The unit with the smallest discriminant d'Σ⁻¹d + ln det (the earlier on a tie), and the
// one that held the minimum before it; null when no discriminant is finite.
SortUnit* Classify(int chan, float x, float y, SortUnit** runnerUp) {
  SortUnit* winner = nullptr;
  float best = FLT_MAX;
  for (SortUnit* u = SortFirstUnit(chan); u; u = u->next) {
    const float dx = x - u->model.mean[0];
    const float dy = y - u->model.mean[1];
    const float* m = u->model.invCovariance;
    const float d = (m[0] * dx + m[1] * dy) * dx + (m[2] * dx + m[3] * dy) * dy + u->model.logDeterminant;
    // A not-a-number discriminant fails this test and is passed over. For values 5, 3, 4 the
    // winner is the second unit and the runner-up the first.
    if (d < best) {
      *runnerUp = winner;
      winner = u;
      best = d;
    }
  }
  return winner;
}

// The learning unit's mean follows the point, more slowly towards the runner-up; the
// point joins the half of the current batch on its side of the major axis.
void TrackMean(SortUnit* unit, const SortUnit* runnerUp, const SortPoint& p) {
  float* mean = unit->model.mean;
  const float dx = p.x - mean[0];
  const float dy = p.y - mean[1];
  float gain = kGain;
  if (runnerUp) {
    // Negative when the point lies on the runner-up's side of the mean: mean (10,0), runner-up
    // (0,0) and point (8,0) give 10 * -2 = -20, hence the small gain.
    const float towards = (mean[0] - runnerUp->model.mean[0]) * dx + (mean[1] - runnerUp->model.mean[1]) * dy;
    if (towards < 0) gain = kGainTowardsRunnerUp;
  }
  const float* m = unit->model.invCovariance;
  mean[0] += gain * (m[0] * dx + m[1] * dy);
  mean[1] += gain * (m[2] * dx + m[3] * dy);
  // The side is judged by the offset from the mean before it moved. While the direction is still
  // zero the projection is 0, and the point goes to halfA.
  AddStatBuffers(dx * unit->direction[0] + dy * unit->direction[1] >= 0 ? &unit->halfA : &unit->halfB, p);
}

void AppendPoint(SortUnit* unit, const SortPoint& p) {
  // The index is the count before this point is added. Beyond the buffer only the sums and count
  // go on, which is why SortBatchSize clamps the count.
  const int at = unit->current.count;
  if (at >= 0 && at < unit->bufferLength) SortCurrentPoints(*unit)[at] = p;
  AddStatBuffers(&unit->current, p);
}

void Vote(SortUnit* unit, float* vote) {
  // The caller's vote is weighed in at a tenth and then overwritten with the unit's own sign: 0.05
  // with an incoming -1 becomes -0.05, so the caller gets -1 and polarity turns 0.
  unit->vote = float(double(unit->vote) + 0.1 * double(*vote));
  const bool positive = !(unit->vote < 0);
  *vote = positive ? 1.0f : -1.0f;
  unit->polarity = positive ? 1 : 0;
}

// A full batch: the first model of the unit, or the split and combine decisions.
void AnalyzeBatch(int chan, SortUnit* record) {
  // The sums must be moved before they are cleared, because the model is computed from previous.
  record->previous = record->current;
  record->current = aNullStatParams;
  if (record->completed < 0) {
    if (ComputeClassificationModel(chan, record)) {
      record->model.valid = 1;
      record->completed = 0;
      record->writing = 1;
      SortQueueModel(record);
    } else {
      record->writing = 0;  // the batch is dropped and collected again
    }
  } else {
    // The buffers swap roles, so the finished batch stays intact while new points fill the other
    // one.
    record->completed = record->writing;
    record->writing = 1 - record->writing;
    if (!asNumUnits.active) {
      CombineClusters(chan, record);
    } else if (!SplitCluster(chan, record)) {
      // A merge may leave another record as the survivor, so the lines below must use the returned
      // pointer. A successful split skips the merge for this batch.
      record = CombineClusters(chan, record);
    }
  }
  // Until this is set, points go to the lane's first unit and are reported as 0; afterwards
  // Classify chooses the learner.
  ClusterModel[chan].established = 1;
  record->halfA = aNullStatParams;
  record->halfB = aNullStatParams;
  SortQueueModel(record);
}

}  // namespace

void AddStatBuffers(SortStats* stats, const SortPoint& p) {
  stats->count += 1;
  stats->sumX += p.x;
  stats->sumY += p.y;
  stats->sumXX += p.x * p.x;
  stats->sumXY += p.x * p.y;
  stats->sumYX += p.y * p.x;
  stats->sumYY += p.y * p.y;
}

// Float rounding means that taking a point out may not restore the earlier sums exactly;
// SortStatsOf builds them afresh.
void SubStatBuffers(SortStats* stats, const SortPoint& p) {
  stats->count -= 1;
  stats->sumX -= p.x;
  stats->sumY -= p.y;
  stats->sumXX -= p.x * p.x;
  stats->sumXY -= p.x * p.y;
  stats->sumYX -= p.y * p.x;
  stats->sumYY -= p.y * p.y;
}

// Gives the statistics of the union only if the two sets share no point, since a shared one would
// count twice.
void AddStatTotals(SortStats* stats, const SortStats& other) {
  stats->count += other.count;
  stats->sumX += other.sumX;
  stats->sumY += other.sumY;
  stats->sumXX += other.sumXX;
  stats->sumXY += other.sumXY;
  stats->sumYX += other.sumYX;
  stats->sumYY += other.sumYY;
}

SortStats SortStatsOf(const SortPoint* points, int count) {
  SortStats stats = aNullStatParams;
  for (int i = 0; i < count; ++i) AddStatBuffers(&stats, points[i]);
  return stats;
}

SortUnit* AddUnitLink(int chan, int32_t n) {
  if (!ValidLane(chan) || n < 2 || uint32_t(n) > SORT_MAX_UPDATE_SPIKES) return nullptr;
  // Two buffers of 2n points each make the 4n.
  const size_t bytes = sizeof(SortUnit) + 4 * size_t(n) * sizeof(SortPoint);
  void* block = std::calloc(1, bytes);
  if (!block) return nullptr;
  SortUnit* unit = new (block) SortUnit{};
  InitRecord(unit, chan, n);
  SortChannelModel& channel = ClusterModel[chan];
  if (!channel.head) {
    // The first record of an empty list is the noise record, which numUnits does not count.
    unit->model.unit = SORT_NOISE_UNIT;
    channel.head = unit;
    channel.numUnits = 0;
    return unit;
  }
  LinkAtFirstFreeNumber(channel, unit);
  channel.numUnits += 1;
  return unit;
}

SortUnit* RemoveUnitLinkByPointer(int chan, SortUnit* record) {
  if (!ValidLane(chan)) return record;
  SortChannelModel& channel = ClusterModel[chan];
  if (!channel.head || !InList(channel, record)) return record;
  if (record->prev) record->prev->next = record->next;
  else channel.head = record->next;
  if (record->next) record->next->prev = record->prev;
  // Closes the gap in the numbers: removing 2 from 1, 2, 3 turns 3 into 2 and reports it, then 3
  // is reported as no longer valid.
  for (SortUnit* r = record->next; r; r = r->next) {
    r->model.unit -= 1;
    SortQueueModel(r);
  }
  // Listeners drop the highest number the lane had.
  record->model.valid = 0;
  // numUnits still counts the removed record here, so it equals the highest number before the
  // removal; the decrement has to come later.
  record->model.unit = uint32_t(channel.numUnits);
  SortQueueModel(record);
  // The record was constructed in a calloc block, so it takes an explicit destructor call and
  // free, not delete.
  record->~SortUnit();
  std::free(record);
  channel.numUnits -= 1;
  return nullptr;
}

void ResetClusterModel() {
  const int32_t n = SortUpdateSpikes();
  for (int chan = 0; chan < NSP_LANES; ++chan) {
    SortChannelModel& channel = ClusterModel[chan];
    while (channel.head) {
      // A non-null result means nothing was removed, and without the break the loop would never
      // end.
      if (RemoveUnitLinkByPointer(chan, channel.head)) {
        perror("Unit link not found in linked list.");
        break;
      }
    }
    channel.numUnits = -1;
    // The first pass makes the noise record and the second makes unit 1.
    for (int record = 0; record < 2; ++record)
      if (!AddUnitLink(chan, n)) perror("Error allocating memory for cluster model.");
    channel.established = 0;
  }
  SortRestartAdaptation();
}

int SetNumberSortUnits(int chan, int count) {
  if (!ValidLane(chan)) return -1;
  count = std::clamp(count, 0, SORT_MAX_UNITS);
  SortChannelModel& channel = ClusterModel[chan];
  const int32_t n = SortUpdateSpikes();
  while (channel.numUnits < count && n >= 2) {
    SortUnit* unit = AddUnitLink(chan, n);
    if (!unit) break;
    if (unit->prev) {
      const uint32_t number = unit->model.unit;
      // The copied model carries its source's number, so the record's own number is put back. Only
      // the model is cloned; the batch starts empty.
      unit->model = unit->prev->model;
      unit->model.unit = number;
    }
  }
  // Removing from the end needs no renumbering, and as count is at least 0 the noise record stays.
  while (channel.numUnits > count)
    if (RemoveUnitLinkByPointer(chan, LastRecord(chan))) break;
  return channel.numUnits;
}

void SortPrincipalDirection(const float cov[4], float direction[2]) {
  const float cxx = cov[0];
  const float cxy = cov[1];
  const float cyy = cov[3];
  const float trace = cxx + cyy;
  const float det = cyy * cxx - cov[2] * cxy;
  const float disc = trace * trace - 4 * det;
  const float root = disc > 0 ? std::sqrt(disc) : 0;
  // Equal variances in all directions leave no major axis, so the x axis stands in; this also
  // catches statistics that are not finite.
  if (root < 1e-5f || !std::isfinite(root)) {
    direction[0] = 1;
    direction[1] = 0;
  } else if (cxy == 0) {
    // Already diagonal: the axis of the larger variance.
    direction[0] = cxx >= cyy ? 1 : 0;
    direction[1] = cxx >= cyy ? 0 : 1;
  } else {
    // (trace + root) / 2 is the larger eigenvalue and (cxy, t) its eigenvector, scaled to unit
    // length with x positive. For {2, 1, 1, 2} the root is 2, the eigenvalue 3 and t 1, giving
    // (0.707, 0.707).
    const float t = (trace + root) / 2 - cxx;
    const float ux = std::sqrt(cxy * cxy / (t * t + cxy * cxy));
    direction[0] = ux;
    direction[1] = t * ux / cxy;
  }
}

bool SortSetModelCovariance(SortUnit* unit, const float cov[4]) {
  // Tested before the first write, so a refused covariance leaves the old model whole.
  const float det = cov[3] * cov[0] - cov[2] * cov[1];
  if (!(det > 0) || !std::isfinite(det)) return false;
  qzPKT_SS_MODEL& model = unit->model;
  for (int i = 0; i < 4; ++i) model.sigma[i] = cov[i];
  model.determinant = det;
  model.invCovariance[0] = cov[3] / det;
  model.invCovariance[1] = -cov[1] / det;
  model.invCovariance[2] = -cov[2] / det;
  model.invCovariance[3] = cov[0] / det;
  model.logDeterminant = float(std::log(double(det)));
  return true;
}

bool ComputeClassificationModel(int, SortUnit* record) {
  const SortStats& s = record->previous;
  if (s.count < 2) return false;
  const float inv = float(1.0 / s.count);
  const float inv1 = float(1.0 / (s.count - 1));
  // Sample covariance from the sums: x values 1, 2, 3 give sumX 6 and sumXX 14, so (14 - 36/3) / 2
  // = 1.
  const float cov[4] = {(s.sumXX - s.sumX * s.sumX * inv) * inv1, (s.sumXY - s.sumX * s.sumY * inv) * inv1,
                        (s.sumYX - s.sumY * s.sumX * inv) * inv1, (s.sumYY - s.sumY * s.sumY * inv) * inv1};
  const float det = cov[3] * cov[0] - cov[2] * cov[1];
  // trace <= det refuses clusters that are too narrow: variances 2 and 2 just pass (4 <= 4), while
  // 1 and 100 fail (101 > 100).
  const float trace = cov[0] + cov[3];
  // Written so that a not-a-number statistic refuses too.
  if (!(det > 0 && trace <= det)) return false;
  if (!SortSetModelCovariance(record, cov)) return false;
  SortPrincipalDirection(cov, record->direction);
  record->model.points = uint32_t(s.count);
  record->model.mean[0] = s.sumX * inv;
  record->model.mean[1] = s.sumY * inv;
  return true;
}

bool CheckNoiseBoundary(int chan, float x, float y) {
  if (!ValidLane(chan)) return false;
  const qzPKT_SS_NOISE_BOUNDARY& noise = m_pktSSNoiseBoundary[chan];
  const float dx = x - noise.center[0];
  const float dy = y - noise.center[1];
  // The upper-left 2x2 part of axes serves as the matrix of a quadratic form; a point with q
  // exactly 1 is outside.
  const float q = (noise.axes[0][0] * dx + noise.axes[0][1] * dy) * dx + (noise.axes[1][0] * dx + noise.axes[1][1] * dy) * dy;
  return q < 1;
}

bool CheckNoiseBoundary3D(int chan, float x, float y, float z) {
  if (!ValidLane(chan)) return false;
  const qzPKT_SS_NOISE_BOUNDARY& noise = m_pktSSNoiseBoundary[chan];
  // This test cuts centre and axes to 16-bit integers, reads each row of axes as a semi-axis
  // vector, and counts the surface as inside.
  return isInsideEllipsoidf(x, y, z, noise.center, noise.axes);
}

int SortBatchSize(const SortUnit& unit) {
  if (unit.completed < 0) return 0;
  return std::clamp(unit.previous.count, 0, unit.bufferLength);
}

void SortRestartBuffers(SortUnit* unit) {
  // With no completed buffer SortBatchSize reads 0, and the next full batch goes through the
  // first-model path of AnalyzeBatch again.
  unit->writing = 0;
  unit->completed = -1;
  unit->current = aNullStatParams;
}

void SortQueueModel(const SortUnit* unit) { QueueTesPkt(&unit->model.header); }

uint32_t SortMethod(int chan) { return nspmem->chan[chan].spkopts; }

// The cap also keeps the unsigned setting within int32_t. A setting of 0 or 1 passes through and
// is refused by AddUnitLink.
int32_t SortUpdateSpikes() { return int32_t(std::min(m_pktSSStatistics.updateSpikes, SORT_MAX_UPDATE_SPIKES)); }

int32_t AnalyzeClustersAndSort(float x, float y, float* vote, int chan) {
  // A point that is not finite would stay in the statistics for good.
  if (!ValidLane(chan) || !std::isfinite(x) || !std::isfinite(y)) return 0;
  if (CheckNoiseBoundary(chan, x, y)) return 0;
  SortUnit* first = SortFirstUnit(chan);
  if (!first) return 0;

  SortUnit* learner = first;
  SortUnit* runnerUp = nullptr;
  int32_t result = 0;
  if (ClusterModel[chan].established & 0xFF) {
    learner = Classify(chan, x, y, &runnerUp);
    if (!learner) return 0;
    const uint32_t unit = learner->model.unit;
    // With unit adaptation stopped the spike is still classified, but neither the model nor the
    // caller's vote changes.
    if (!asUnitStats.active) return int32_t(unit);
    if (unit == SORT_NOISE_UNIT) return int32_t(SORT_NOISE_UNIT);
    if (unit == 0) return 0;
    // The number is kept now because AnalyzeBatch may merge or renumber the learner before the
    // return.
    result = int32_t(unit);
  } else if (!asUnitStats.active) {
    return 0;
  }

  const SortPoint p{x, y};
  // With the peaks bit set, the mean and the half sums do not follow single points; the batch is
  // still collected.
  if (!(SortMethod(chan) & SORT_METHOD_PEAKS)) TrackMean(learner, runnerUp, p);
  AppendPoint(learner, p);
  Vote(learner, vote);
  if (learner->current.count >= learner->updateCount) AnalyzeBatch(chan, learner);
  return result;
}
