// Manual classification of spikes (hoops, feature-space ellipsoids, n-trode pair
// ellipses) and the member lists of the n-trodes.

#include "tavrelserver/core/nspSpikeProc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxMembers = int(qzMAX_NTRODE_SITES);

// Truncated toward zero and held to the 16-bit range; not a number reads as 0.
int16_t TruncateToInt16(float value) {
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return int16_t(value);
}

// Members of an n-trode as its record counts them, never more than its list holds.
int MemberCount(const qzPKT_NTRODEINFO& ntrode) { return std::min<int>(ntrode.site, kMaxMembers); }

// The pair's coordinates in the n-trode's feature space, where (x, y) of a member is its
// (largest, smallest) sample. False for a feature space that has no test.
bool PairPoint(uint16_t space, const NspDetection& i, const NspDetection& j, double* p, double* q) {
  switch (space) {
    case 0: *p = i.x, *q = j.x; return true;
    case 1: *p = std::fabs(i.y), *q = std::fabs(j.y); return true;
    case 2: *p = std::fabs(i.y) + i.x, *q = std::fabs(j.y) + j.x; return true;
    default: return false;
  }
}

// The point inside the ellipse with centre (cx, cy) and semi-axis vectors (a00, a01),
// (a10, a11). A semi-axis of length 0 leaves every point outside.
bool InsideEllipse(const qzMANUALUNITMAPPING& e, double p, double q) {
  const double dp = p - e.center[0], dq = q - e.center[1];
  const double a00 = e.axes[0][0], a01 = e.axes[0][1], a10 = e.axes[1][0], a11 = e.axes[1][1];
  const double length1 = a00 * a00 + a01 * a01, length2 = a10 * a10 + a11 * a11;
  if (length1 == 0 || length2 == 0) return false;
  const double u1 = (a00 * dp + a01 * dq) / length1;
  const double u2 = (a10 * dp + a11 * dq) / length2;
  return u1 * u1 + u2 * u2 <= 1;
}

}  // namespace

bool isInsideEllipsoid(float x, float y, float z, const int16_t center[3], const int16_t axes[3][3]) {
  const float d[3] = {x - center[0], y - center[1], z - center[2]};
  float sum = 0;
  for (int m = 0; m < 3; ++m) {
    const int16_t* a = axes[m];
    const int64_t length2 = int64_t(a[0]) * a[0] + int64_t(a[1]) * a[1] + int64_t(a[2]) * a[2];
    if (length2 == 0) return false;
    const float u = (a[0] * d[0] + a[1] * d[1] + a[2] * d[2]) / float(length2);
    sum += u * u;
  }
  return sum <= 1;
}

bool isInsideEllipsoidf(float x, float y, float z, const float center[3], const float axes[3][3]) {
  int16_t c[3];
  int16_t a[3][3];
  for (int i = 0; i < 3; ++i) {
    c[i] = TruncateToInt16(center[i]);
    for (int j = 0; j < 3; ++j) a[i][j] = TruncateToInt16(axes[i][j]);
  }
  return isInsideEllipsoid(x, y, z, c, a);
}

bool isInsideHoopsFS(int unit, int lane, const qzPKT_SPIKE& spike) {
  if (unit < 0 || unit >= int(qzMAX_UNITS) || lane < 0 || lane >= NSP_LANES) return false;
  const qzHOOP* hoops = nspmem->chan[lane].spkhoops[unit];
  if (!hoops[0].valid) return false;
  const int length = std::min<int>(nspmem->sysinfo.spikelen, qzMAX_SPIKE_LENGTH);
  for (int j = 0; j < int(qzMAX_HOOPS); ++j) {
    const qzHOOP& hoop = hoops[j];
    if (hoop.time <= 0) continue;
    if (hoop.time >= length) return false;  // a spike length shortened since the hoop was set
    const int16_t sample = spike.wave[hoop.time];
    if (sample < hoop.min || sample > hoop.max) return false;
  }
  return true;
}

bool isInsideNtrodeFS(int unit, int ntrode, const NspDetection* records) {
  if (unit < 0 || unit >= int(qzMAX_UNITS) || ntrode < 0 || ntrode >= NSP_NTRODES) return false;
  const qzPKT_NTRODEINFO& n = nspmem->ntrode[ntrode];
  const int members = MemberCount(n);
  if (members < 2) return false;
  bool passed = false;
  int pair = 0;
  for (int i = 0; i < members; ++i) {
    for (int j = i + 1; j < members; ++j, ++pair) {
      const qzMANUALUNITMAPPING& ellipse = n.ellipses[pair][unit];
      if (!ellipse.valid) continue;
      if (n.chan[i] >= NSP_LANES || n.chan[j] >= NSP_LANES) return false;
      double p, q;
      if (!PairPoint(n.featurespace, records[n.chan[i]], records[n.chan[j]], &p, &q)) {
        passed = true;  // a feature space without a test passes the pair
        continue;
      }
      if (!InsideEllipse(ellipse, p, q)) return false;
      passed = true;
    }
  }
  return passed;
}

uint32_t NTrodeOfLane(int lane) {
  if (lane < 0 || lane >= NSP_LANES) return 0;
  const uint32_t group = nspmem->chan[lane].spkgroup;
  return group <= uint32_t(NSP_NTRODES) ? group : 0;
}

bool updateChanNtrode(int lane, uint32_t ntrode) {
  if (lane < 0 || lane >= NSP_LANES || ntrode > uint32_t(NSP_NTRODES)) return false;
  const bool leave = ntrode == 0;
  if (leave) ntrode = NTrodeOfLane(lane);
  if (ntrode == 0) return leave;
  qzPKT_NTRODEINFO& n = nspmem->ntrode[ntrode - 1];
  int members = MemberCount(n);
  uint16_t* chan = n.chan;
  uint16_t* at = std::find(chan, chan + members, uint16_t(lane));
  if (leave) {
    if (at == chan + members) return true;
    std::copy(at + 1, chan + members, at);
    chan[--members] = 0;
  } else {
    if (at != chan + members) return true;
    if (members == kMaxMembers) return false;
    uint16_t* place = std::upper_bound(chan, chan + members, uint16_t(lane));
    std::copy_backward(place, chan + members, chan + members + 1);
    *place = uint16_t(lane);
    ++members;
  }
  n.site = uint16_t(members);
  return true;
}
