// Spike extraction and classification. Not built yet apart from the ellipsoid tests the
// sorting and PCA stages use: the interface is in place for the processing loop and the
// protocol server.

#include "tavrelserver/core/nspSpikeProc.h"

#include <cmath>

void FindSpikes(uint32_t) {}
void proc_spikepkts(uint64_t, uint32_t) {}
void updateChanNtrode(int, uint32_t) {}

namespace {

// Truncated toward zero and held to the 16-bit range; not a number reads as 0.
int16_t TruncateToInt16(float value) {
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return int16_t(value);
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
