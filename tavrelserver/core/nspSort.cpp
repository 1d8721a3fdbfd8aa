// The sorting control packets: the sorter's parameters, noise boundaries and unit models
// as clients set and read them, the resets, and the two adaptation switches (unit
// statistics, number of units) with their half-second clock.

#include "tavrelserver/core/nspSort.h"

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspSortHist.h"
#include "tavrelserver/core/nspSortUnits.h"
#include "tavrelserver/core/nspTransport.h"

#include <algorithm>
#include <cmath>

// Keeps the sorter's settings in the same report packets that clients receive, so a stored record
// can be queued as it stands. The handlers that set parameters copy the request over the stored
// record, put the report header back, correct the values the server decides itself and queue the
// result as the answer. Two switches hold the real on/off state and the elapsed half-seconds,
// while the status packet holds the requested modes and time limits. InitSortProcFunc has to come
// first, because it fills the records, the switches and the Gaussian template that the rest relies
// on.
qzPKT_SS_STATISTICS m_pktSSStatistics;
qzPKT_SS_STATUS m_pktSSStatus;
qzPKT_SS_NOISE_BOUNDARY m_pktSSNoiseBoundary[NSP_LANES];
SortAdaptSwitch asUnitStats;
SortAdaptSwitch asNumUnits;

namespace {

constexpr double kTicksPerMinute = 120;  // the tick comes every 0.5 s
constexpr uint32_t kModeHold = 0;
constexpr uint32_t kModeAdapt = 1;
constexpr uint32_t kModeTimed = 2;
constexpr uint32_t kImposeMethod = 1;
constexpr float kNoiseAxis = 50;
constexpr uint32_t kMaxWaveBasisSize = NSP_PCA_WAVES;

template <typename Record>
void SetReportHeader(Record* record, uint16_t type) {
  record->header.chid = qzCHID_CONFIG;
  record->header.type = type;
  // The length counts 32-bit words behind the header, so a record with 32 bytes of payload gets
  // dlen 8.
  record->header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
}

void DefaultNoiseBoundaries() {
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    qzPKT_SS_NOISE_BOUNDARY& noise = m_pktSSNoiseBoundary[lane];
    noise = qzPKT_SS_NOISE_BOUNDARY{};
    SetReportHeader(&noise, qzTYPE_SS_NOISE_BOUNDARY_REPORT);
    // Channels in a noise boundary count from 1, so lane 0 is stored as chan 1. The unit models
    // count their channels from 0.
    noise.chan = uint32_t(lane + 1);
    for (int axis = 0; axis < 3; ++axis) noise.axes[axis][axis] = kNoiseAxis;
  }
}

void DefaultStatistics() {
  qzPKT_SS_STATISTICS& s = m_pktSSStatistics;
  s = qzPKT_SS_STATISTICS{};
  SetReportHeader(&s, qzTYPE_SS_STATISTICS_REPORT);
  s.updateSpikes = 300;
  s.autoalg = 5;
  s.mode = 0;
  s.minClusterPairSpreadFactor = 9.0f;
  s.maxSubclusterSpreadFactor = 125.0f;
  s.minClusterHistCorrMajMeasure = 0.8f;
  s.maxClusterPairHistCorrMajMeasure = 0.94f;
  s.clusterHistValleyPercentage = 0.5f;
  s.clusterHistClosePeakPercentage = 0.5f;
  s.clusterHistMinPeakPercentage = 0.016f;
  s.waveBasisSize = 250;
  s.waveSampleSize = 0;
}

void DefaultStatus() {
  m_pktSSStatus = qzPKT_SS_STATUS{};
  SetReportHeader(&m_pktSSStatus, qzTYPE_SS_STATUS_REPORT);
  m_pktSSStatus.cntlUnitStats = {kModeAdapt, 0.0f, 0.0f};
  m_pktSSStatus.cntlNumUnits = {kModeHold, 4.0f, 0.0f};
}

float ElapsedMinutes(const SortAdaptSwitch& s) { return float(double(s.elapsed) / kTicksPerMinute); }
// Kept as a double so that limits shorter than a tick are not lost: 4 minutes give 480 ticks,
// 0.005 minutes give 0.6.
double LimitTicks(const qzAdaptControl& control) { return double(control.timeOutMinutes) * kTicksPerMinute; }

void QueueStatus() { QueueTesPkt(&m_pktSSStatus.header); }

// The spike-option bit of a sorting method index (Autoalg); 0 for none.
uint32_t MethodBit(uint32_t autoalg) {
  // The bits are not in index order: 5 gives 0x20000 and 6 gives 0x10000, so the table cannot be
  // replaced by a shift.
  static const uint32_t kBits[] = {0, 0x1000, 0x2000, 0x4000, 0x8000, 0x20000, 0x10000, 0x40000, 0x80000, 0x100000};
  return autoalg < std::size(kBits) ? kBits[autoalg] : 0;
}

void ImposeMethod(uint32_t autoalg) {
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    qzPKT_CHANINFO& chan = nspmem->chan[lane];
    // The old method bits are cleared first, so a lane never has two methods from here. An index
    // of 0 or above 9 leaves the lane with none.
    chan.spkopts = (chan.spkopts & ~qzSPKOPT_SORT_MASK) | MethodBit(autoalg);
    chan.header.type = qzTYPE_CHANINFO_REPORT;
    QueueTesPkt(&chan.header);
  }
}

void ReschedulePca(uint32_t oldBasis, uint32_t oldSample) {
  const uint32_t basis = m_pktSSStatistics.waveBasisSize;
  const uint32_t sample = m_pktSSStatistics.waveSampleSize;
  // Called after the new sizes are stored, with the old ones passed in. Only a growing basis or a
  // sample size switched on or off schedules work: 250 to 300 with sample size 0 takes the manual
  // path, while 300 to 250 alone does nothing.
  const bool larger = oldBasis < basis;
  if (sample != 0 && (oldSample == 0 || larger)) reSchedulePcaRecalcAll();
  else if (sample == 0 && (oldSample != 0 || larger)) reSchedulePcaManual();
}

// A switch under a status packet: it stops in hold mode or when its time is up, and
// starts in adapt mode or when time is left.
void ApplyControl(SortAdaptSwitch& s, const qzAdaptControl& control) {
  // In timed mode the stop and start tests are exact opposites, so a switch at its limit still
  // runs: with 4 minutes it may be on at 480 ticks and is off at 481. The elapsed count is not
  // cleared here, so a stopped switch resumes where it was if the client sends a longer limit.
  const double limit = LimitTicks(control);
  if (s.active) {
    if (control.mode == kModeHold || (control.mode == kModeTimed && s.elapsed > limit)) {
      s.active = 0;
      UpdateElapsedThenQueue();
    }
  } else if (control.mode == kModeAdapt || (control.mode == kModeTimed && limit >= s.elapsed)) {
    s.active = 1;
    UpdateElapsedThenQueue();
  }
}

SortUnit* FindUnit(int chan, uint32_t number) {
  for (SortUnit* r = ClusterModel[chan].head; r; r = r->next)
    if (r->model.unit == number) return r;
  return nullptr;
}

// A unit that took a client's number moves to its place, so numbers keep ascending.
void PlaceByNumber(int chan, SortUnit* unit) {
  SortChannelModel& channel = ClusterModel[chan];
  // The head keeps its place whatever its number. For any other unit prev is therefore set and can
  // be followed without a test.
  if (unit == channel.head) return;
  unit->prev->next = unit->next;
  if (unit->next) unit->next->prev = unit->prev;
  // The unit is already unlinked, so the search cannot meet it. With 1, 2 and 4 behind the head, a
  // unit numbered 3 stops the walk at 2 and is linked between 2 and 4.
  SortUnit* before = channel.head;
  while (before->next && before->next->model.unit < unit->model.unit) before = before->next;
  unit->prev = before;
  unit->next = before->next;
  if (before->next) before->next->prev = unit;
  before->next = unit;
}

bool ModelIsFinite(const qzPKT_SS_MODEL& m) {
  // The handler copies the whole record into the live model, so a NaN or infinity has to be caught
  // before that.
  const float values[] = {m.mean[0],         m.mean[1],         m.sigma[0],        m.sigma[1],
                          m.sigma[2],        m.sigma[3],        m.determinant,     m.invCovariance[0],
                          m.invCovariance[1], m.invCovariance[2], m.invCovariance[3], m.logDeterminant,
                          m.spread,          m.determinantSum};
  return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
}

bool AcceptableModel(const qzPKT_SS_MODEL& m) {
  const bool unitNumber = (m.unit >= 1 && m.unit <= SORT_MAX_UNITS) || m.unit == SORT_NOISE_UNIT;
  // The channel is an index here, from 0, and is checked before anything uses it to reach
  // ClusterModel.
  return m.chan < uint32_t(NSP_LANES) && unitNumber && ModelIsFinite(m);
}

void Refuse(const qzPKT_HEADER* request, const char* why) {
  // The client gets no answer to a refused request; only the counter and the log show it.
  ++g_nRefusedRequests;
  lprintf(false, "Request 0x%02X refused: %s\n", request->type, why);
}

}  // namespace

void UpdateElapsedThenQueue() {
  m_pktSSStatus.cntlUnitStats.elapsedMinutes = ElapsedMinutes(asUnitStats);
  m_pktSSStatus.cntlNumUnits.elapsedMinutes = ElapsedMinutes(asNumUnits);
  QueueStatus();
}

void FreezeSortUnitStats() {
  // The elapsed count stays, so a later start continues from it instead of beginning a new period.
  asUnitStats.active = 0;
  UpdateElapsedThenQueue();
}

void FreezeNumberSortUnits() {
  asNumUnits.active = 0;
  UpdateElapsedThenQueue();
}

void AdaptNumberSortUnits() {
  asNumUnits.active = 1;
  UpdateElapsedThenQueue();
}

void SortRestartAdaptation() {
  // The old states are read before the switches are overwritten, because a report is queued only
  // for a switch that was off. The zero elapsed count sends the next tick into its first-tick
  // branch.
  const bool unitStatsWasActive = asUnitStats.active;
  const bool numUnitsWasActive = asNumUnits.active;
  asUnitStats = {1, 0, 0};
  asNumUnits = {1, 0, 0};
  if (!unitStatsWasActive) UpdateElapsedThenQueue();
  if (!numUnitsWasActive) UpdateElapsedThenQueue();
}

void InitSortProcFunc() {
  DefaultNoiseBoundaries();
  DefaultStatistics();
  DefaultStatus();
  asUnitStats = {1, 0, 0};
  asNumUnits = {1, 0, 0};
  ResetClusterModel();
  // Set again after the reset, so the number of units starts on hold whatever the reset left in
  // the switch.
  asNumUnits = {0, 0, 0};
  // Until this has run the template is all zeros and each correlation comes out as 0, which the
  // split test would take for a batch that is not Gaussian.
  ConstructGaussianHist();
}

void sort_ReplyConfigAll() {
  for (int lane = 0; lane < NSP_LANES; ++lane) SortSendNoiseBoundary(lane);
  SortSendStatisticsAndStatus();
}

void SortSendNoiseBoundary(int lane) { QueueTesPkt(&m_pktSSNoiseBoundary[lane].header); }

void SortSendStatisticsAndStatus() {
  QueueTesPkt(&m_pktSSStatistics.header);
  QueueStatus();
}

void SortSendModel() {
  for (int chan = 0; chan < NSP_LANES; ++chan) SortSendModel(chan);
}

void SortSendModel(int lane) {
  for (SortUnit* r = ClusterModel[lane].head; r; r = r->next) {
    r->model.header.type = qzTYPE_SS_MODEL_REPORT;
    // Clients see the polarity in the realign field, and ProcessPktSSModifyUnit reads it back from
    // there, so a model that is read and returned unchanged keeps its polarity.
    r->model.realign = r->polarity;
    SortQueueModel(r);
  }
}

void ProcessPktSSModifyUnit(const qzPKT_HEADER* request) {
  const qzPKT_SS_MODEL& model = *reinterpret_cast<const qzPKT_SS_MODEL*>(request);
  if (!AcceptableModel(model)) return Refuse(request, "no such channel or unit, or a value that is not finite");
  const int chan = int(model.chan);
  SortUnit* unit = FindUnit(chan, model.unit);
  if (!unit) {
    // A unit stands behind the lane's noise record; with no record to make, nothing changes.
    if (model.unit != SORT_NOISE_UNIT && !ClusterModel[chan].head) return;
    unit = AddUnitLink(chan, SortUpdateSpikes());
    if (!unit) return;
  }
  unit->polarity = model.realign != 0 ? 1 : 0;
  ClusterModel[chan].established = 1;
  // The number has to be saved before the copy replaces it. A changed number means that the unit
  // may stand in the wrong place in the list.
  const uint32_t oldNumber = unit->model.unit;
  unit->model = model;
  // The copy also brought in the request's header, which must not go out in a report.
  SetReportHeader(&unit->model, qzTYPE_SS_MODEL_REPORT);
  if (unit->model.unit != oldNumber) PlaceByNumber(chan, unit);
  SortQueueModel(unit);
}

void ProcessPktSSNoiseBoundary(const qzPKT_HEADER* request) {
  const auto& noise = *reinterpret_cast<const qzPKT_SS_NOISE_BOUNDARY*>(request);
  if (noise.chan < 1 || noise.chan > uint32_t(NSP_LANES)) return Refuse(request, "no such channel");
  qzPKT_SS_NOISE_BOUNDARY& stored = m_pktSSNoiseBoundary[noise.chan - 1];
  stored = noise;
  SetReportHeader(&stored, qzTYPE_SS_NOISE_BOUNDARY_REPORT);
  QueueTesPkt(&stored.header);
}

void ProcessPktSSStatistics(const qzPKT_HEADER* request) {
  // The old sizes are read first, because the copy below overwrites them and ReschedulePca needs
  // both.
  const uint32_t oldBasis = m_pktSSStatistics.waveBasisSize;
  const uint32_t oldSample = m_pktSSStatistics.waveSampleSize;
  qzPKT_SS_STATISTICS& s = m_pktSSStatistics;
  s = *reinterpret_cast<const qzPKT_SS_STATISTICS*>(request);
  SetReportHeader(&s, qzTYPE_SS_STATISTICS_REPORT);
  s.updateSpikes = std::min(s.updateSpikes, SORT_MAX_UPDATE_SPIKES);
  // The lower limit is applied last, so the basis is never shorter than a spike. Both limits come
  // before ReschedulePca, so a request above the maximum does not count as growth when the basis
  // is already there.
  s.waveBasisSize = std::max(std::min(s.waveBasisSize, kMaxWaveBasisSize), nspmem->sysinfo.spikelen);
  ReschedulePca(oldBasis, oldSample);
  if (s.mode == kImposeMethod) ImposeMethod(s.autoalg);
  QueueTesPkt(&s.header);
}

void ProcessPktSSReset(const qzPKT_HEADER* request) {
  ResetClusterModel();
  // This is what sets it apart from ProcessPktSSResetModel: unit statistics adapt without a limit,
  // and the number of units adapts until its time is up.
  m_pktSSStatus.cntlUnitStats.mode = kModeAdapt;
  m_pktSSStatus.cntlNumUnits.mode = kModeTimed;
  NspQueueEcho(request);
}

void ProcessPktSSResetModel(const qzPKT_HEADER* request) {
  ResetClusterModel();
  NspQueueEcho(request);
}

void ProcessPktSSStatus(const qzPKT_HEADER* request) {
  m_pktSSStatus = *reinterpret_cast<const qzPKT_SS_STATUS*>(request);
  SetReportHeader(&m_pktSSStatus, qzTYPE_SS_STATUS_REPORT);
  // The client's elapsed times are discarded in favour of the server's own clocks before the new
  // modes are applied.
  m_pktSSStatus.cntlUnitStats.elapsedMinutes = ElapsedMinutes(asUnitStats);
  m_pktSSStatus.cntlNumUnits.elapsedMinutes = ElapsedMinutes(asNumUnits);
  ApplyControl(asUnitStats, m_pktSSStatus.cntlUnitStats);
  ApplyControl(asNumUnits, m_pktSSStatus.cntlNumUnits);
  // Queued even when neither switch changed, so the client gets an answer. A switch that did
  // change has already queued a report of its own.
  QueueStatus();
}

void ProcessPktSSRecalc(const qzPKT_HEADER* request) {
  const auto& recalc = *reinterpret_cast<const qzPKT_SS_RECALC*>(request);
  if (recalc.mode == 0) {
    // Channel 0 means all lanes and 1 upwards a single one, hence the minus 1. A channel beyond
    // the last lane schedules nothing, yet the request is still echoed.
    if (recalc.chan == 0) reSchedulePcaRecalcAll();
    else if (recalc.chan <= uint32_t(NSP_LANES)) reSchedulePcaRecalcChan(int(recalc.chan) - 1);
  }
  NspQueueEcho(request);
}

void sort_UpdateControl() {
  // Both clocks depend on this switch: while unit statistics are frozen, the number-of-units clock
  // stands still too.
  if (!asUnitStats.active) return;
  bool due = false;
  qzAdaptControl& unitStats = m_pktSSStatus.cntlUnitStats;
  if (asUnitStats.elapsed == 0) {
    asUnitStats.lastReport = 0;
    asUnitStats.elapsed = 1;
    if (unitStats.mode == kModeTimed) {
      unitStats.elapsedMinutes = 0;
      if (LimitTicks(unitStats) < 1) {
        FreezeSortUnitStats();
        QueueStatus();
        return;
      }
      due = true;
    }
  } else {
    asUnitStats.elapsed += 1;
    if (unitStats.mode == kModeTimed) {
      if (asUnitStats.elapsed > LimitTicks(unitStats)) return FreezeSortUnitStats();
      // Two ticks make one report a second. The first tick leaves elapsed 1 and lastReport 0, so
      // the next periodic report comes at 2, then at 4, 6 and so on.
      if (asUnitStats.elapsed - asUnitStats.lastReport >= 2) {
        asUnitStats.lastReport = asUnitStats.elapsed;
        unitStats.elapsedMinutes = ElapsedMinutes(asUnitStats);
        due = true;
      }
    }
  }

  qzAdaptControl& numUnits = m_pktSSStatus.cntlNumUnits;
  if (asNumUnits.active) {
    if (asNumUnits.elapsed == 0) {
      asNumUnits.lastReport = 0;
      asNumUnits.elapsed = 1;
      if (numUnits.mode == kModeTimed) {
        numUnits.elapsedMinutes = 0;
        due = true;
      }
    } else {
      asNumUnits.elapsed += 1;
      if (numUnits.mode == kModeTimed) {
        if (asNumUnits.elapsed > LimitTicks(numUnits)) {
          // The freeze queues its own report, so due is not set for it.
          FreezeNumberSortUnits();
        } else if (asNumUnits.elapsed - asNumUnits.lastReport >= 2) {
          asNumUnits.lastReport = asNumUnits.elapsed;
          numUnits.elapsedMinutes = ElapsedMinutes(asNumUnits);
          due = true;
        }
      }
    }
  }
  // One packet carries both controls, so a tick on which both are due still queues a single
  // report.
  if (due) QueueStatus();
}
